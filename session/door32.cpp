// DOOR32.SYS, which Linux BBSes write for socket and stdio doors, into the common layout.
#include <string>

#include "common/number_text.h"
#include "session/drop_file_rules.h"
#include "session/drop_files.h"
#include "session/session_state.h"

namespace {

enum Door32Line : int {
  CommType = 1,  // 0 local, 1 serial, 2 telnet
  CommHandle = 2,
  Speed = 3,
  BbsId = 4,  // the software's name and version, or the board's name
  RealName = 6,
  Alias = 7,
  Security = 8,
  TimeLeft = 9,
  Emulation = 10,  // 0 ASCII, 1 ANSI and up
};

// "-1" is the handle of no socket: a BBS that runs its doors on stdin/stdout writes it beside
// comm type 2 when it cannot say what it really hands over.
constexpr const char* kNoSocket = "-1";

// A BBS whose socket doors are handed a loopback bridge of its own, after its telnet layer: the
// caller's bytes arrive plain, and the door's telnet would reach the caller as text.
bool HandsOverPlainBytes(const std::string& bbsId) { return BeginsWith(bbsId, "Synchronet"); }

// A BBS that writes "local" for every caller on Linux, the caller's socket beside it.
bool LocalMeansItsSocket(const std::string& bbsId) { return BeginsWith(bbsId, "WWIV"); }

// A caller on the line `hint` names: remote whatever speed the BBS wrote.
void RemoteCaller(CallerRowText& row, const std::string& speed, const std::string& hint) {
  row[ComPort] = "1";
  row[ConnectBaud] = RemoteConnectSpeed(speed);
  Session.LineHint = hint;
}

}  // namespace

void ConvertDoor32Sys() {
  CallerRowText& row = CallerRow();
  const CallerRowText line = row;  // the file as read
  Setting(DropKind) = "DOOR32.SYS BBS";
  const double commType = NumberValue(line[CommType]);
  row[UserName] = line[RealName].empty() ? line[Alias] : line[RealName];
  row[SecurityLevel] = line[Security];
  row[MinutesLeft] = line[TimeLeft];
  row[AnsiFlag] = NumberValue(line[Emulation]) >= 1 ? "TRUE" : "FALSE";
  row[LockedRate] = "";  // the file names one speed; the port runs at it
  Session.LineHint.clear();
  Session.LineHintRaw = false;
  Session.LineHintNotice.clear();
  if (commType == 0) {
    // "Local" from a BBS that spawned the door on a terminal of its own (or a socket) is its
    // caller on stdin/stdout: no sysop sits at a terminal the door's own group leads.
    if (Session.StdioFromBbs) return RemoteCaller(row, line[Speed], "stdio");
    if (LocalMeansItsSocket(line[BbsId]) && NumberValue(line[CommHandle]) > 0)
      return RemoteCaller(row, line[Speed], SocketLineHint(line[CommHandle]));
    row[ConnectBaud] = "0";
    row[ComPort] = "0";
    return;
  }
  if (commType == 2 && line[CommHandle] == kNoSocket) {
    RemoteCaller(row, line[Speed], "stdio");
    Session.LineHintNotice =
        "DOOR32.SYS names telnet without a socket (handle -1): the caller is taken on stdin/stdout";
    return;
  }
  // The COM number only picks a UART: the caller is on the handle, or where the sysop bound the
  // line. A serial handle is left to that binding, since a descriptor line would speak telnet.
  row[ComPort] = "1";
  row[ConnectBaud] = RemoteConnectSpeed(line[Speed]);
  if (commType != 2) return;
  Session.LineHint = SocketLineHint(line[CommHandle]);
  Session.LineHintRaw = HandsOverPlainBytes(line[BbsId]);
}
