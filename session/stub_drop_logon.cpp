// Placeholder until the drop-file readers and the local logon land.
#include "session/drop_files.h"
#include "session/local_logon.h"
#include "session/session_state.h"
void ReadDropLines() {}
void DetectDropFile() {}
void ConvertDoorSys() {}
void ConvertCallInfo() {}
void LocalLogon() {
  Caller(AnsiFlag) = "TRUE"; Caller(UserName) = "Sysop"; Caller(ConnectBaud) = "0";
  Caller(MinutesLeft) = "999"; Caller(SecurityLevel) = "N/A"; Setting(BbsName) = "DOS";
  Setting(DropKind) = Setting(BbsName);
}
