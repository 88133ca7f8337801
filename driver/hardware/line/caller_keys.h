// What a caller's terminal sends that is no key: the line feed (or NUL) after a CR, which
// terminals and raw sockets add to Enter, and the escape sequences of cursor and function keys
// (ESC "[" parameters and a final byte, ESC "O" and one byte, ESC and one byte arriving together).
// Taken out of the bytes from the line before the UART sees them; a lone ESC stays a key. The
// answer to a cursor position request is one of those sequences: it is taken out too, and kept
// for whoever asked. A pure byte-in/byte-out object. Internal to driver/hardware.
#pragma once

#include <string>

namespace hw {

class CallerKeyFilter {
 public:
  // One arrival from the line (one read): what is left of it is appended to `out`.
  void Filter(const std::string& in, std::string& out);

  // The next cursor position report (ESC "[" row ";" column "R") is kept.
  void ExpectCursorReport();
  // True once a report expected came; its position.
  bool CursorReported(int& row, int& column) const;

 private:
  enum class State { Text, Escape, Csi, Ss3 };
  void EndSequence(char final);

  State state_ = State::Text;
  bool afterCr_ = false;
  std::string parameters_;  // of the CSI sequence being read
  bool expectingReport_ = false;
  bool reported_ = false;
  int reportRow_ = 0, reportColumn_ = 0;
};

}  // namespace hw
