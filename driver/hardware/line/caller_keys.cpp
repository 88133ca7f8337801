#include "driver/hardware/line/caller_keys.h"

namespace hw {
namespace {

constexpr char kEsc = 0x1B;
constexpr char kCr = 0x0D;
constexpr char kLf = 0x0A;
constexpr char kNul = 0x00;
// No terminal's key or report has more parameter bytes; longer is noise, ended here.
constexpr std::size_t kLongestParameters = 32;

bool IsFinal(unsigned char b) { return b >= 0x40 && b <= 0x7E; }
bool IsParameterOrIntermediate(unsigned char b) { return b >= 0x20 && b <= 0x3F; }

// "row;column" of a cursor position report, both whole numbers of at most 4 digits.
bool ParsePosition(const std::string& text, int& row, int& column) {
  const std::size_t semicolon = text.find(';');
  if (semicolon == std::string::npos || semicolon == 0 || semicolon + 1 == text.size()) return false;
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

void CallerKeyFilter::EndSequence(char final) {
  if (final == 'R' && expectingReport_ && ParsePosition(parameters_, reportRow_, reportColumn_)) {
    expectingReport_ = false;
    reported_ = true;
  }
  parameters_.clear();
  state_ = State::Text;
}

void CallerKeyFilter::Filter(const std::string& in, std::string& out) {
  for (std::size_t i = 0; i < in.size(); ++i) {
    const char b = in[i];
    const auto u = static_cast<unsigned char>(b);
    switch (state_) {
      case State::Escape:  // ESC and the byte after it came together
        afterCr_ = false;
        if (b == '[') {
          state_ = State::Csi;
        } else if (b == 'O') {
          state_ = State::Ss3;
        } else {
          state_ = State::Text;  // Alt and a key on the caller's keyboard: not a key here
        }
        continue;
      case State::Ss3:
        state_ = State::Text;
        continue;
      case State::Csi:
        if (IsFinal(u)) {
          EndSequence(b);
          continue;
        }
        if (IsParameterOrIntermediate(u) && parameters_.size() < kLongestParameters) {
          parameters_ += b;
          continue;
        }
        parameters_.clear();  // broken off by a control byte (or far too long): that byte counts
        state_ = State::Text;
        break;
      case State::Text:
        break;
    }
    if (b == kEsc) {
      if (i + 1 < in.size()) {
        state_ = State::Escape;
      } else {
        out += b;  // a lone Esc
        afterCr_ = false;
      }
      continue;
    }
    if (afterCr_ && (b == kLf || b == kNul)) {
      afterCr_ = false;  // the rest of an Enter
      continue;
    }
    afterCr_ = b == kCr;
    out += b;
  }
}

}  // namespace hw
