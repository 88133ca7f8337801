// Start-up: from the command line to the title screen, in a fixed order, then the main menu.
#include "session/run_door.h"

#include <string>

#include "biorhythm/title_menu.h"
#include "common/plain_text.h"
#include "common/text_file.h"
#include "driver/machine.h"
#include "session/config_file.h"
#include "session/rlogin_logon.h"
#include "session/session_state.h"
#include "terminal/colour_output.h"
#include "terminal/error_handler.h"
#include "terminal/sysop_notices.h"
#include "terminal/hot_keys.h"

namespace {

// A command line may come with tabs around it as well as spaces.
std::string Trimmed(const std::string& text) { return TrimSpaces(text, " \t"); }

// The instructions are read only when a caller asks for them, and a missing file then ends the
// call: the sysop hears of it at start-up instead, and the door goes on.
void CheckInstructions() {
  if (CheckReadable(Session.BaseName + ".INS") == 0) return;
  const std::string notice = LastFileFailure() + ": the I menu item will end the call";
  NewLine("");
  NewLine(std::string(notice));
  TellNotice(notice);
}

}  // namespace

void RunDoor(const std::string& commandLine) {
  Session.BaseName = "TRIWAVES";
  Session.Title = "Cyclescope";
  Session.Version = "Ver. 1.0e";
  InstallErrorHandler();
  Setting(DropPath) = UpperCased(Trimmed(commandLine));
  // Linux names are case-sensitive: the file is opened by the path as the BBS wrote it.
  Session.DropPathAsGiven = Trimmed(commandLine);
  Setting(ConfigPath) = Session.BaseName + ".cfg";
  // LOCAL counts only at the start: C:\LOCAL\DOOR.SYS is a drop-file path.
  if (Setting(DropPath).empty() || Setting(DropPath).rfind("LOCAL", 0) == 0) Session.LocalOnly = 1;
  Session.RloginCaller = RloginCommandLine(Setting(DropPath));
  if (Session.RloginCaller) SpeakRloginOnCallerLine();
  // A console setting refused: the door goes on headless, and the caller is still served. Or a
  // console shared with a shell: the sysop is warned on it as well.
  const std::string consoleNotice = StartMachine(Session.LocalOnly == 1, Session.Title);
  if (!consoleNotice.empty()) {
    NewLine("");
    NewLine(std::string(consoleNotice));
    TellNotice(consoleNotice);
  }
  CheckInstructions();
  ReadConfig();
  ArmHotKeys(Session.LocalOnly != 1);
  TitleScreen();
  MainMenu();
}
