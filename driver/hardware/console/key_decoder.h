// Turns the bytes a tty sends for its keyboard into PC key strings: an ordinary key one
// byte, a function or cursor key a NUL and its scan code. Pure: bytes and times in, keys out.
// Internal to driver/hardware.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hw {

// How long a started escape sequence or UTF-8 character may wait for its next byte before it
// is settled: a lone Esc becomes key 27, a broken sequence is dropped.
constexpr double kKeySequenceWait = 0.05;

class KeyDecoder {
 public:
  // One byte from the tty at monotonic time `now`; finished keys are appended to `keys`.
  void Feed(std::uint8_t byte, double now, std::vector<std::string>& keys);
  // Settles a pending sequence whose wait has run out by `now`.
  void Expire(double now, std::vector<std::string>& keys);
  // When the pending sequence must be settled; 0 when nothing is pending.
  double Deadline() const { return state_ == State::Ground ? 0 : deadline_; }

 private:
  enum class State { Ground, Escape, Csi, Ss3, LinuxFunction, Utf8 };
  void Ground(std::uint8_t byte, double now, std::vector<std::string>& keys);
  void FinishSequence(std::vector<std::string>& keys);
  void FinishUtf8(std::vector<std::string>& keys);

  State state_ = State::Ground;
  double deadline_ = 0;
  std::string sequence_;  // bytes after ESC, for example "[18~" or "OP"
  char32_t codePoint_ = 0;  // UTF-8 character being gathered
  int utf8Missing_ = 0;  // continuation bytes still expected
  int utf8Length_ = 0;
};

}  // namespace hw
