// DOOR32.SYS, which Linux BBSes write for socket doors, into the common layout.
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
  RealName = 6,
  Alias = 7,
  Security = 8,
  TimeLeft = 9,
  Emulation = 10,  // 0 ASCII, 1 ANSI and up
};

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
  if (commType == 0) {
    row[ConnectBaud] = "0";
    row[ComPort] = "0";
    return;
  }
  // The COM number only picks a UART: the caller is on the handle, or where the sysop bound the
  // line. A serial handle is left to that binding, since a descriptor line would speak telnet.
  row[ComPort] = "1";
  row[ConnectBaud] = RemoteConnectSpeed(line[Speed]);
  if (commType == 2) Session.LineHint = SocketLineHint(line[CommHandle]);
}
