// `--check`: everything the door would read is read, and everything it would write is looked at
// without writing: the folder and TRIWAVES.ERR, TRIWAVES.cfg setting by setting, TRIWAVES.INS,
// the drop file when one is named, and (through the driver) the environment and the socket
// folder. Nothing is created, opened for writing or changed.
#include "session/setup_check.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/number_text.h"
#include "common/plain_text.h"
#include "common/text_file.h"
#include "driver/machine.h"
#include "session/config_file.h"
#include "session/drop_files.h"
#include "session/rlogin_boards.h"
#include "session/rlogin_logon.h"
#include "session/session_state.h"
#include "session/setting_rules.h"

namespace {

constexpr int kFewestSettingLines = 3;
constexpr std::size_t kLongestConfigLine = 4096;
constexpr int kDoorSysKind = 3;
constexpr int kDoor32Kind = 4;
constexpr int kDoorSysLinesRead = 20;  // the last line the door takes from DOOR.SYS

std::vector<std::string> gProblems;

void Problem(const std::string& text) { gProblems.push_back(text); }

std::string Reason() { return std::strerror(errno); }

bool FolderWritable() { return access(".", W_OK | X_OK) == 0; }

void CheckFolderAndLog() {
  const std::string folder = CurrentDirectory();
  const bool writable = FolderWritable();
  const std::string why = writable ? "" : Reason();
  const std::string log = FindFileAnyCase("TRIWAVES.ERR");
  struct stat st {};
  if (lstat(log.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode))
      Problem(log +
              ": not a regular file: the door's records would go to stderr and the system log");
    else if (access(log.c_str(), W_OK) != 0)
      Problem(log + ": " + Reason() + ": the door's records would go to stderr and the system log");
  } else if (!writable) {
    Problem(folder + ": " + why +
            ": TRIWAVES.ERR cannot be made there, so the door's records "
            "would go to stderr and the system log");
  }
}

std::string LineShown(const std::string& line) { return ValueAsShown(TrimSpaces(line)); }

// Read as ReadConfig reads it, line by line, and each setting told as the door would take it.
void CheckConfig() {
  const std::string path = Session.BaseName + ".cfg";
  const std::string found = FindFileAnyCase(path);
  int settings = 0, number = 0;
  std::string doorTime;
  std::string irqs[5];
  const int code = ForEachTextLine(found, kLongestConfigLine, [&](const std::string& line) {
    ++number;
    std::string key, value;
    const std::string trimmed = TrimSpaces(line);
    if (!ParseConfigLine(line, key, value)) {
      if (!trimmed.empty() && trimmed[0] != ';')
        Problem(found + ": line " + std::to_string(number) + " (" + LineShown(line) +
                ") has no \"=\": ignored");
      return true;
    }
    ++settings;
    if (key == "DOORTIME") {
      doorTime = value;
    } else if (key.size() == 7 && key.rfind("COM", 0) == 0 && key.substr(4) == "IRQ" &&
               key[3] >= '1' && key[3] <= '4') {
      irqs[key[3] - '0'] = value;
    } else if (key != "BBSNAME" && key != "SFIRST" && key != "SLAST" && key != "ANSIBULL" &&
               key != "MONOBULL" && key != "HOWMANY") {
      Problem(found + ": line " + std::to_string(number) + ": unknown key " + ValueAsShown(key) +
              ": ignored");
    }
    return true;
  });
  if (code == kErrFileNotFound || code == kErrPathNotFound) {
    Problem(path + ": not found in " + CurrentDirectory() +
            ": every start would be a local "
            "session (copy the sample TRIWAVES.cfg here)");
    return;
  }
  if (code != kErrNone) {
    Problem(LastFileFailure());
    return;
  }
  if (settings < kFewestSettingLines) {
    Problem(found + ": has fewer than three settings: every start would be a local session");
    return;
  }
  if (const std::string problem = DoorTimeProblem(doorTime); !problem.empty())
    Problem(found + " " + problem);
  for (int port = 1; port <= 4; ++port)
    if (const std::string problem = IrqProblem(port, irqs[port], true); !problem.empty())
      Problem(found + ": " + problem);
}

void CheckInstructions() {
  if (CheckReadable(Session.BaseName + ".INS") != kErrNone)
    Problem(LastFileFailure() + ": the I menu item would end the call");
}

// RLOGIN's list of boards, when there is one: its lines as the door takes them, and whether
// other users may read the passwords in it.
void CheckRloginBoards() {
  const std::string found = FindFileAnyCase(Session.BaseName + ".boards");
  struct stat st {};
  if (stat(found.c_str(), &st) != 0) return;
  for (const std::string& problem : ReadRloginBoards(found).problems) Problem(problem);
  if (S_ISREG(st.st_mode) && (st.st_mode & S_IROTH) != 0)
    Problem(found +
            ": every user of this machine may read the boards' passwords in it (chmod 600)");
}

// The drop file as the door reads it: found in any case, its kind from its name, its lines put
// into the caller record; then what the record would do to the call.
void CheckDropFile(const std::string& given) {
  std::vector<std::string> lines;
  const int code =
      ReadTextLines(FindFileAnyCase(given), lines, {.maxLines = 60, .maxLineBytes = 4096});
  if (code != kErrNone) {
    Problem(LastFileFailure());
    return;
  }
  if (lines.size() < 2) {
    Problem(given + (lines.empty() ? ": is empty" : ": has one line only"));
    return;
  }
  Setting(DropPath) = UpperCased(given);
  StoreDropLines(lines);
  const std::string commType = Caller(1);
  const int kind = ConvertDropLines();
  if (kind == 0) {
    const std::size_t slash = given.rfind('/');
    Problem(given.substr(slash == std::string::npos ? 0 : slash + 1) + " is none of " +
            DropKindsRead());
    return;
  }
  if (kind == kDoorSysKind && static_cast<int>(lines.size()) < kDoorSysLinesRead)
    Problem(given + ": has " + std::to_string(lines.size()) + " lines: DOOR.SYS has 31 or 52");
  if (kind == kDoor32Kind && commType != "0" && commType != "1" && commType != "2")
    Problem(given + ": comm type " + ValueAsShown(commType) +
            " (line 1) is none of 0 (local), 1 (serial), 2 (telnet)");
  if (Caller(UserName).empty())
    Problem(given + ": no caller name: the door would call the caller No Name");
  const double minutes = NumberValue(Caller(MinutesLeft));
  if (Caller(ConnectBaud) != "0" && minutes <= 1)
    Problem(given + ": the caller has " +
            (Caller(MinutesLeft).empty() ? std::string("no") : ValueAsShown(Caller(MinutesLeft))) +
            " minutes left: the call would end at its first prompt");
  // The socket handle the BBS names, unless TRIWAVES_LINE says where the caller is instead.
  const std::string hint = Session.LineHint;
  if (hint.rfind("fd:", 0) == 0 && CallerLineSetting("") == "stdio" &&
      hint.find_first_not_of("0123456789", 3) != std::string::npos)
    Problem(given + ": socket handle " + hint.substr(3) + " is no descriptor number");
}

// The door's own words in place of a drop file (`triwaves RLOGIN`, `triwaves LOCAL`), read as the
// door reads its command line: a sysop checks with the command line the BBS or the socket uses.
bool NamesDropFile(const std::string& given) {
  const std::string word = UpperCased(TrimSpaces(given));
  return !word.empty() && !RloginCommandLine(word) && word.rfind("LOCAL", 0) != 0;
}

}  // namespace

int CheckDoorSetup(const std::string& dropFile) {
  Session.BaseName = "TRIWAVES";
  gProblems.clear();
  CheckFolderAndLog();
  CheckConfig();
  CheckInstructions();
  CheckRloginBoards();
  if (NamesDropFile(dropFile)) CheckDropFile(dropFile);
  for (const std::string& problem : MachineSettingProblems()) Problem(problem);
  // A file name, a setting or a folder may hold any byte: each reaches the sysop's terminal inert.
  for (const std::string& problem : gProblems)
    std::printf("%s\n", ControlsAsQuestionMarks(problem).c_str());
  const std::string folder = ControlsAsQuestionMarks(CurrentDirectory());
  if (geteuid() == 0)
    std::fprintf(stderr,
                 "note: checked as root, who may read and write what the BBS's user may "
                 "not: run it as that user (sudo -u bbs triwaves --check)\n");
  if (gProblems.empty()) {
    std::printf("triwaves --check: all is well in %s\n", folder.c_str());
    return 0;
  }
  std::printf("triwaves --check: %zu problem%s in %s\n", gProblems.size(),
              gProblems.size() == 1 ? "" : "s", folder.c_str());
  return 1;
}
