// What a caller's terminal sends that is no key of its own: the line feed (or NUL) after a CR,
// which terminals and raw sockets add to Enter, and the escape sequences of cursor, function
// and Alt keys (ESC "[" parameters and a final byte, ESC "O" and one byte, ESC and one printable
// byte). Taken out of the bytes from the line before the UART sees them.
//
// A sequence may come in pieces (a slow serial line, a link that splits a segment): after ESC,
// and after every byte that carries the sequence on, the filter holds it for the next byte
// until kCallerSequenceWait has passed. Whatever ends it (its final byte, the wait running out,
// or a byte that cannot carry it on) it reaches the door as one ESC key press, so a prompt
// ignores it as any control key and a single-key wait takes it as one key, as it takes a lone
// ESC. Control bytes (XON and XOFF among them), DEL and bytes above 127 never belong to a
// sequence: they end it and pass as they came. The answer to a cursor position request is a
// sequence too: it is no key, and its position is kept for whoever asked.
// A pure object: bytes and times in, bytes out. Internal to driver/hardware.
#pragma once

#include <string>

namespace hw {

// The wait for a sequence's next byte. One key's bytes come far closer together on any line a
// caller uses (4 ms a byte at 2400 baud, 33 ms at 300; a network link delivers them together or
// a few milliseconds apart), and a person's next key comes later; the sysop's keyboard waits
// as long for its own terminal's sequences.
constexpr double kCallerSequenceWait = 0.05;

class CallerKeyFilter {
 public:
  // One arrival from the line (one read) at `now` (seconds on the terminal clock): the keys in
  // it are appended to `out`. Bytes that carry a held sequence on belong to it however late
  // they are read: a wait is over only once Expire has found it so.
  void Filter(const std::string& in, double now, std::string& out);
  // When the held sequence's wait runs out; 0 when nothing is held.
  double Deadline() const { return state_ == State::Text ? 0 : deadline_; }
  // Settles a held sequence whose wait has run out by `now` (its ESC key goes to `out`).
  void Expire(double now, std::string& out);

  // The next cursor position report (ESC "[" row ";" column "R") is kept.
  void ExpectCursorReport();
  // True once a report expected came; its position.
  bool CursorReported(int& row, int& column) const;

 private:
  enum class State { Text, Escape, Csi, LinuxFunction, Ss3 };
  void Text(char b, std::string& out);
  // False when `b` cannot carry the held sequence on (it has been settled then).
  bool CarryOn(unsigned char b, std::string& out);
  void Finish(char final, std::string& out);

  State state_ = State::Text;
  double deadline_ = 0;
  bool afterCr_ = false;
  std::string parameters_;  // the first ones of the CSI sequence held (all a report has)
  bool expectingReport_ = false;
  bool reported_ = false;
  int reportRow_ = 0, reportColumn_ = 0;
};

}  // namespace hw
