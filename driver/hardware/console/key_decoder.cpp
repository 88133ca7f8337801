// The tty's keyboard language: xterm and VT220 (CSI and SS3 sequences, with modifier
// parameters), rxvt (its ~ ^ $ @ finals) and the Linux console (ESC [ [ A..E), decoded by table.
// Shift, Ctrl and Alt give the scan codes the PC's enhanced keyboard gives (Ctrl-F10 is not F10,
// so it never fires the F10 hot key). Sequences of no known key are swallowed.
#include "driver/hardware/console/key_decoder.h"

#include <map>

#include "driver/hardware/console/cp437.h"

namespace hw {
namespace {

std::string Extended(std::uint8_t scanCode) {
  return std::string(1, '\0') + static_cast<char>(scanCode);
}

enum Scan : std::uint8_t {
  kF1 = 0x3B,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kHome = 0x47,
  kUp = 0x48,
  kPgUp = 0x49,
  kLeft = 0x4B,
  kRight = 0x4D,
  kEnd = 0x4F,
  kDown = 0x50,
  kPgDn = 0x51,
  kIns = 0x52,
  kDel = 0x53,
  kF11 = 0x85,
  kF12 = 0x86,
  kShiftTab = 0x0F,
  kCtrl2 = 0x03,
};

// CSI number ~ (VT220, xterm) and the rxvt variants with ^ $ @ for the modifiers.
const std::map<int, std::uint8_t> kNumberedKeys = {
    {1, kHome}, {2, kIns}, {3, kDel}, {4, kEnd},  {5, kPgUp}, {6, kPgDn}, {7, kHome},
    {8, kEnd},  {11, kF1}, {12, kF2}, {13, kF3},  {14, kF4},  {15, kF5},  {17, kF6},
    {18, kF7},  {19, kF8}, {20, kF9}, {21, kF10}, {23, kF11}, {24, kF12},
};

// The Linux console's Shift-F3..Shift-F10 (VT220's F13..F20).
const std::map<int, std::uint8_t> kShiftedNumberedKeys = {
    {25, kF3}, {26, kF4}, {28, kF5}, {29, kF6}, {31, kF7}, {32, kF8}, {33, kF9}, {34, kF10},
};

// CSI letter and SS3 letter: cursor keys, Home/End and F1..F4.
const std::map<char, std::uint8_t> kLetterKeys = {
    {'A', kUp},  {'B', kDown}, {'C', kRight}, {'D', kLeft}, {'H', kHome},
    {'F', kEnd}, {'P', kF1},   {'Q', kF2},    {'R', kF3},   {'S', kF4},
};

// SS3 keypad keys in application mode: the characters they stand for.
const std::map<char, char> kKeypadKeys = {
    {'M', '\r'}, {'j', '*'}, {'k', '+'}, {'l', ','}, {'m', '-'}, {'n', '.'},
    {'o', '/'},  {'p', '0'}, {'q', '1'}, {'r', '2'}, {'s', '3'}, {'t', '4'},
    {'u', '5'},  {'v', '6'}, {'w', '7'}, {'x', '8'}, {'y', '9'}, {'X', '='},
};

// The Linux console's F1..F5: ESC [ [ A .. E.
const std::map<char, std::uint8_t> kLinuxFunctionKeys = {
    {'A', kF1}, {'B', kF2}, {'C', kF3}, {'D', kF4}, {'E', kF5},
};

// Modifier bits as xterm counts them (its parameter is 1 + these).
constexpr int kShift = 1, kAlt = 2, kCtrl = 4;

// The enhanced keyboard's scan codes of a key with Shift, Ctrl or Alt held (Alt wins over Ctrl,
// Ctrl over Shift, as in the BIOS).
struct ModifiedScan {
  std::uint8_t shift, ctrl, alt;
};
const std::map<std::uint8_t, ModifiedScan> kModifiedKeys = {
    {kF1, {0x54, 0x5E, 0x68}},      {kF2, {0x55, 0x5F, 0x69}},    {kF3, {0x56, 0x60, 0x6A}},
    {kF4, {0x57, 0x61, 0x6B}},      {kF5, {0x58, 0x62, 0x6C}},    {kF6, {0x59, 0x63, 0x6D}},
    {kF7, {0x5A, 0x64, 0x6E}},      {kF8, {0x5B, 0x65, 0x6F}},    {kF9, {0x5C, 0x66, 0x70}},
    {kF10, {0x5D, 0x67, 0x71}},     {kF11, {0x87, 0x89, 0x8B}},   {kF12, {0x88, 0x8A, 0x8C}},
    {kUp, {kUp, 0x8D, 0x98}},       {kDown, {kDown, 0x91, 0xA0}}, {kLeft, {kLeft, 0x73, 0x9B}},
    {kRight, {kRight, 0x74, 0x9D}}, {kHome, {kHome, 0x77, 0x97}}, {kEnd, {kEnd, 0x75, 0x9F}},
    {kPgUp, {kPgUp, 0x84, 0x99}},   {kPgDn, {kPgDn, 0x76, 0xA1}}, {kIns, {kIns, 0x92, 0xA2}},
    {kDel, {kDel, 0x93, 0xA3}},
};

constexpr std::size_t kLongestSequence = 24;  // longer ones are still swallowed, just not kept

bool IsFinal(std::uint8_t b) { return b >= 0x40 && b <= 0x7E; }
bool IsParameter(std::uint8_t b) { return b >= 0x20 && b <= 0x3F; }

std::string WithModifiers(std::uint8_t scan, int modifiers) {
  auto found = kModifiedKeys.find(scan);
  if (found != kModifiedKeys.end()) {
    if (modifiers & kAlt) return Extended(found->second.alt);
    if (modifiers & kCtrl) return Extended(found->second.ctrl);
    if (modifiers & kShift) return Extended(found->second.shift);
  }
  return Extended(scan);
}

// The numbers of a parameter string "1;5": {1, 5}.
std::vector<int> Parameters(const std::string& params) {
  std::vector<int> numbers(1, 0);
  for (char c : params) {
    if (c == ';') numbers.push_back(0);
    else if (c >= '0' && c <= '9' && numbers.back() < 1000)
      numbers.back() = numbers.back() * 10 + (c - '0');
  }
  return numbers;
}

// xterm's modifier parameter (the second number, or the only one of an SS3 key), as bits.
int ModifierBits(const std::vector<int>& numbers, bool ss3) {
  int m = numbers.size() >= 2 ? numbers[1] : ss3 ? numbers[0] : 0;
  return m >= 2 ? m - 1 : 0;
}

std::string NumberedKey(const std::vector<int>& numbers, char final) {
  int modifiers = ModifierBits(numbers, false);
  if (final == '^') modifiers |= kCtrl;  // rxvt
  if (final == '$') modifiers |= kShift;
  if (final == '@') modifiers |= kCtrl | kShift;
  if (auto found = kNumberedKeys.find(numbers[0]); found != kNumberedKeys.end()) {
    return WithModifiers(found->second, modifiers);
  }
  if (auto found = kShiftedNumberedKeys.find(numbers[0]); found != kShiftedNumberedKeys.end()) {
    return WithModifiers(found->second, modifiers | kShift);
  }
  return "";
}

// The key of a finished sequence, or "" for one this keyboard does not know (it is dropped).
std::string SequenceKey(const std::string& seq) {
  if (seq.size() == 3 && seq[0] == '[' && seq[1] == '[') {
    auto found = kLinuxFunctionKeys.find(seq[2]);
    return found == kLinuxFunctionKeys.end() ? "" : Extended(found->second);
  }
  const bool ss3 = seq[0] == 'O';
  const char final = seq.back();
  const std::vector<int> numbers = Parameters(seq.substr(1, seq.size() - 2));
  if (!ss3 && (final == '~' || final == '^' || final == '$' || final == '@'))
    return NumberedKey(numbers, final);
  if (!ss3 && final == 'Z') return Extended(kShiftTab);
  if (auto found = kLetterKeys.find(final); found != kLetterKeys.end()) {
    return WithModifiers(found->second, ModifierBits(numbers, ss3));
  }
  if (ss3) {
    if (auto found = kKeypadKeys.find(final); found != kKeypadKeys.end())
      return std::string(1, found->second);
  }
  return "";
}

// The scan code a PC keyboard gives with Alt held for a key, or 0 when it gives none.
std::uint8_t AltScanCode(std::uint8_t key) {
  static constexpr char kRows[][11] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  static constexpr std::uint8_t kRowStarts[] = {0x10, 0x1E, 0x2C};
  const char lower =
      key >= 'A' && key <= 'Z' ? static_cast<char>(key - 'A' + 'a') : static_cast<char>(key);
  for (int row = 0; row < 3; ++row) {
    for (int i = 0; kRows[row][i] != '\0'; ++i) {
      if (kRows[row][i] == lower) return static_cast<std::uint8_t>(kRowStarts[row] + i);
    }
  }
  if (key >= '1' && key <= '9') return static_cast<std::uint8_t>(0x78 + (key - '1'));
  static const std::map<char, std::uint8_t> kOthers = {
      {'0', 0x81},  {'-', 0x82}, {'=', 0x83},  {'[', 0x1A}, {']', 0x1B}, {';', 0x27},
      {'\'', 0x28}, {'`', 0x29}, {'\\', 0x2B}, {',', 0x33}, {'.', 0x34}, {'/', 0x35}};
  const auto found = kOthers.find(static_cast<char>(key));
  return found == kOthers.end() ? 0 : found->second;
}

// Control keys as the PC reports them; everything else of 0..127 is itself.
// Simplification: the PC tells Backspace (8) from Ctrl-Backspace (127); ttys send either
// for Backspace, so both are 8 here.
std::string ControlKey(std::uint8_t byte) {
  if (byte == 0x7F || byte == 0x08) return "\x08";  // either Backspace convention
  if (byte == 0x00) return Extended(kCtrl2);  // Ctrl-@ is Ctrl-2 on a PC
  return std::string(1, static_cast<char>(byte));
}

}  // namespace

void KeyDecoder::Feed(std::uint8_t byte, double now, std::vector<std::string>& keys) {
  deadline_ = now + kKeySequenceWait;
  switch (state_) {
    case State::Ground: Ground(byte, now, keys); return;
    case State::Escape:
      if (byte == '[' || byte == 'O') {
        sequence_.assign(1, static_cast<char>(byte));
        state_ = byte == '[' ? State::Csi : State::Ss3;
        return;
      }
      // Esc followed at once by a printable byte is how a tty sends Alt and that key: the
      // PC's Alt key, a zero byte and its scan code (one the PC has none for is dropped). Esc
      // followed by anything else is both keys.
      state_ = State::Ground;
      if (byte >= 0x20 && byte <= 0x7E) {
        if (const std::uint8_t scan = AltScanCode(byte); scan != 0) keys.push_back(Extended(scan));
        return;
      }
      keys.push_back("\x1b");
      Ground(byte, now, keys);
      return;
    case State::Csi:
    case State::Ss3:
      if (state_ == State::Csi && sequence_ == "[" && byte == '[') {
        sequence_ += '[';
        state_ = State::LinuxFunction;
        return;
      }
      if (IsParameter(byte) && !(byte == '$' && state_ == State::Csi)) {
        if (sequence_.size() < kLongestSequence) sequence_ += static_cast<char>(byte);
        return;
      }
      if (IsFinal(byte) || byte == '$') {
        sequence_ += static_cast<char>(byte);
        FinishSequence(keys);
        return;
      }
      state_ = State::Ground;  // a control byte breaks the sequence: drop it, take the byte
      Ground(byte, now, keys);
      return;
    case State::LinuxFunction:
      if (IsFinal(byte)) {
        sequence_ += static_cast<char>(byte);
        FinishSequence(keys);
        return;
      }
      state_ = State::Ground;
      Ground(byte, now, keys);
      return;
    case State::Utf8:
      if ((byte & 0xC0) != 0x80) {  // the character broke off: drop it, take the byte
        state_ = State::Ground;
        Ground(byte, now, keys);
        return;
      }
      codePoint_ = (codePoint_ << 6) | (byte & 0x3F);
      if (--utf8Missing_ == 0) FinishUtf8(keys);
      return;
  }
}

void KeyDecoder::Ground(std::uint8_t byte, double, std::vector<std::string>& keys) {
  if (byte == 0x1B) {
    state_ = State::Escape;
  } else if (byte < 0x80) {
    keys.push_back(ControlKey(byte));
  } else if (byte >= 0xC2 && byte <= 0xF4) {
    utf8Length_ = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
    utf8Missing_ = utf8Length_ - 1;
    codePoint_ = byte & (0x7F >> utf8Length_);
    state_ = State::Utf8;
  }
  // Other bytes of 128..255 cannot start a UTF-8 character: dropped.
}

void KeyDecoder::FinishSequence(std::vector<std::string>& keys) {
  state_ = State::Ground;
  std::string key = SequenceKey(sequence_);
  if (!key.empty()) keys.push_back(key);
}

void KeyDecoder::FinishUtf8(std::vector<std::string>& keys) {
  state_ = State::Ground;
  static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (codePoint_ < kSmallest[utf8Length_] || codePoint_ > 0x10FFFF) return;  // overlong
  int b = UnicodeToCp437(codePoint_);
  if (b >= 0) keys.push_back(std::string(1, static_cast<char>(b)));
}

void KeyDecoder::Expire(double now, std::vector<std::string>& keys) {
  if (state_ == State::Ground || now < deadline_) return;
  if (state_ == State::Escape) {
    keys.push_back("\x1b");
  } else if ((state_ == State::Csi || state_ == State::Ss3) && sequence_.size() == 1) {
    keys.push_back("\x1b");  // Esc, then [ or O typed by hand
    keys.push_back(sequence_);
  }
  state_ = State::Ground;  // anything longer was a broken sequence: dropped
}

}  // namespace hw
