#include "driver/hardware/line/caller_keys.h"

namespace hw {
namespace {

constexpr char kEsc = 0x1B;
constexpr char kCr = 0x0D;
constexpr char kLf = 0x0A;
constexpr char kNul = 0x00;
// A position report has at most "9999;9999"; the rest of a longer sequence is swallowed unkept.
constexpr std::size_t kKeptParameters = 16;

bool IsFinal(unsigned char b) { return b >= 0x40 && b <= 0x7E; }
bool IsParameterOrIntermediate(unsigned char b) { return b >= 0x20 && b <= 0x3F; }
// Control bytes, DEL and bytes above 127 are keys (or flow control) of their own.
bool IsPrintable(unsigned char b) { return b >= 0x20 && b <= 0x7E; }

// "row;column" of a cursor position report, both whole numbers of at most 4 digits.
bool ParsePosition(const std::string& text, int& row, int& column) {
  const std::size_t semicolon = text.find(';');
  if (semicolon == std::string::npos || semicolon == 0 || semicolon + 1 == text.size())
    return false;
  const std::string rowText = text.substr(0, semicolon), columnText = text.substr(semicolon + 1);
  if (rowText.size() > 4 || columnText.size() > 4) return false;
  if (rowText.find_first_not_of("0123456789") != std::string::npos) return false;
  if (columnText.find_first_not_of("0123456789") != std::string::npos) return false;
  row = std::stoi(rowText);
  column = std::stoi(columnText);
  return true;
}

}  // namespace

void CallerKeyFilter::ExpectCursorReport() {
  expectingReport_ = true;
  reported_ = false;
}

bool CallerKeyFilter::CursorReported(int& row, int& column) const {
  if (!reported_) return false;
  row = reportRow_;
  column = reportColumn_;
  return true;
}

// A whole sequence is one ESC key press, but a position report is no key at all: one that
// comes after its wait was given up on must not answer the prompt that follows.
void CallerKeyFilter::Finish(char final, std::string& out) {
  int row = 0, column = 0;
  const bool report =
      state_ == State::Csi && final == 'R' && ParsePosition(parameters_, row, column);
  if (report && expectingReport_) {
    expectingReport_ = false;
    reported_ = true;
    reportRow_ = row;
    reportColumn_ = column;
  }
  if (!report) out += kEsc;
  parameters_.clear();
  state_ = State::Text;
}

bool CallerKeyFilter::CarryOn(unsigned char b, std::string& out) {
  if (!IsPrintable(b)) {  // what is held so far is the key
    out += kEsc;
    parameters_.clear();
    state_ = State::Text;
    return false;
  }
  switch (state_) {
    case State::Escape:
      if (b == '[') {
        state_ = State::Csi;
      } else if (b == 'O') {
        state_ = State::Ss3;
      } else {
        Finish(static_cast<char>(b), out);  // Alt and a key on the caller's keyboard
      }
      return true;
    case State::Csi:
      if (b == '[' && parameters_.empty()) {
        state_ = State::LinuxFunction;  // the Linux console's F1..F5: ESC "[[" and a letter
      } else if (IsParameterOrIntermediate(b)) {
        if (parameters_.size() < kKeptParameters) parameters_ += static_cast<char>(b);
      } else {
        Finish(static_cast<char>(b), out);
      }
      return true;
    case State::Ss3:  // xterm's modifier digits may come before the final byte
      if (!IsFinal(b)) return true;
      Finish(static_cast<char>(b), out);
      return true;
    case State::LinuxFunction: Finish(static_cast<char>(b), out); return true;
    case State::Text: break;
  }
  return false;
}

void CallerKeyFilter::Text(char b, std::string& out) {
  if (b == kEsc) {
    state_ = State::Escape;
    afterCr_ = false;
    return;
  }
  if (afterCr_ && (b == kLf || b == kNul)) {
    afterCr_ = false;  // the rest of an Enter
    return;
  }
  afterCr_ = b == kCr;
  out += b;
}

void CallerKeyFilter::Filter(const std::string& in, double now, std::string& out) {
  for (char b : in) {
    if (state_ != State::Text && CarryOn(static_cast<unsigned char>(b), out)) continue;
    Text(b, out);
  }
  deadline_ = now + kCallerSequenceWait;
}

void CallerKeyFilter::Expire(double now, std::string& out) {
  if (state_ == State::Text || now < deadline_) return;
  out += kEsc;
  parameters_.clear();
  state_ = State::Text;
}

}  // namespace hw
