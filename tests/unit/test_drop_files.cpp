// Drop files as BBSes write them: one table of files and the caller record each must give, the
// two notices that end the door, and files no BBS should write but that must not hurt the door.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "door_test_fixture.h"
#include "driver/hardware/testing/testing.h"
#include "session/drop_files.h"
#include "session/session_state.h"

namespace {

namespace fs = std::filesystem;

using Lines = std::map<int, std::string>;

const fs::path kExamples =
    fs::path(__FILE__).parent_path().parent_path().parent_path() / "examples";

// Lines 1..count from the base layout, with some lines replaced.
std::string DropText(int count, const Lines& base, const Lines& changes,
                     const std::string& ending = "\r\n") {
  std::string text;
  for (int n = 1; n <= count; ++n) {
    auto changed = changes.find(n);
    auto given = base.find(n);
    text += changed != changes.end() ? changed->second : given != base.end() ? given->second : "x";
    text += ending;
  }
  return text;
}

const Lines kDoorSys = {{1, "COM1:"},           {2, "2400"}, {3, "8"},   {4, "1"},  {5, "19200"},
                        {10, "  JOHN SMITH  "}, {15, "100"}, {19, "45"}, {20, "GR"}};
const Lines kCallInfo = {{1, "JANE DOE"}, {2, "0"},       {4, "50"},     {5, "40"},
                         {6, "COLOR"},    {28, "REMOTE"}, {29, "COM2 "}, {31, "9600"}};
const Lines kSfDoors = {{1, "1"},  {2, "BOB JONES"}, {5, "9600"}, {6, "1"},
                        {7, "50"}, {10, "TRUE"},     {11, "20"},  {20, "19200"}};
const Lines kDoor32 = {{1, "2"},  {2, "5"},       {3, "115200"}, {4, "EXAMPLE BBS 1.0"},
                       {5, "1"},  {6, "Ann Lee"}, {7, "annie"},  {8, "30"},
                       {9, "75"}, {10, "1"},      {11, "1"}};

std::string DoorSys(const Lines& changes, int count = 52, const std::string& ending = "\r\n") {
  return DropText(count, kDoorSys, changes, ending);
}
std::string CallInfo(const Lines& changes) { return DropText(36, kCallInfo, changes); }
std::string SfDoors(const Lines& changes) { return DropText(20, kSfDoors, changes); }
std::string Door32(const Lines& changes) { return DropText(11, kDoor32, changes); }

std::string Example(const std::string& name) {
  std::ifstream in(kExamples / name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

template <std::size_t N>
std::string Bytes(const char (&text)[N]) {  // a literal with its NUL bytes, without the last one
  return std::string(text, N - 1);
}

std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

struct CallerRecord {
  std::string userName, connectBaud, comPort, minutesLeft, ansiFlag, securityLevel, lockedRate,
      dropKind, lineHint;
};

struct DropCase {
  const char* what;
  std::string fileName;  // on disk
  std::string commandPath;  // as the BBS wrote it on the command line
  std::string content;
  std::string doorTime;
  CallerRecord expected;
};

// The drop file's lines in the door's own temporary directory, as the BBS leaves them.
class DropFileTest : public door_test::DoorTest {
 protected:
  void SetUp() override { DoorTest::SetUp(); }
  // What start-up does with the command line before the drop file is read.
  static void GivenCommandLine(const std::string& path) {
    Session.DropPathAsGiven = path;
    Setting(DropPath) = Upper(path);
  }
  static std::string ErrorLog() {
    std::ifstream in("TRIWAVES.ERR", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static int RowsShowing(const std::string& text) {
    int rows = 0;
    for (int row = 1; row <= 25; ++row)
      rows += hw::testing::ScreenRowText(row).find(text) != std::string::npos;
    return rows;
  }
  // Runs the readers; true when they ended the door.
  static bool ReadsToTheEnd() {
    try {
      ReadDropLines();
      DetectDropFile();
    } catch (const door_test::DoorExited& exit) {
      EXPECT_EQ(exit.status, 0);
      return true;
    }
    return false;
  }
  ScratchDirectory scratch_;
};

const std::string kLongName(300, 'W');

const DropCase kDropCases[] = {
    // DOOR.SYS
    {"example DOOR.SYS of 52 lines",
     "DOOR.SYS",
     "DOOR.SYS",
     Example("DOOR.SYS"),
     "60",
     {"JOHN SMITH", "14400", "1", "45", "TRUE", "100", "38400", "DOOR.SYS BBS", ""}},
    {"31 lines, COM2 with node 1 opens the node's number",
     "DOOR.SYS",
     "DOOR.SYS",
     DoorSys({{1, "COM2:"}}, 31),
     "60",
     {"JOHN SMITH", "2400", "1", "45", "TRUE", "100", "19200", "DOOR.SYS BBS", ""}},
    {"COM0 gives port 0 whatever the node",
     "DOOR.SYS",
     "DOOR.SYS",
     DoorSys({{1, "COM0:"}, {2, "0"}, {4, "3"}}),
     "60",
     {"JOHN SMITH", "0", "0", "45", "TRUE", "100", "19200", "DOOR.SYS BBS", ""}},
    {"COM0:STDIO stays remote at its speed",
     "DOOR.SYS",
     "DOOR.SYS",
     DoorSys({{1, "COM0:STDIO"}, {4, "2"}}),
     "60",
     {"JOHN SMITH", "2400", "0", "45", "TRUE", "100", "19200", "DOOR.SYS BBS", ""}},
    {"COM0:SOCKETn names the socket",
     "DOOR.SYS",
     "DOOR.SYS",
     DoorSys({{1, "COM0:SOCKET7"}, {2, "38400"}}),
     "60",
     {"JOHN SMITH", "38400", "0", "45", "TRUE", "100", "GR", "DOOR.SYS BBS", "fd:7"}},
    {"a socket caller at speed 0 stays remote",
     "DOOR.SYS",
     "DOOR.SYS",
     DoorSys({{1, "COM0:SOCKET12"}, {2, "0"}, {5, "0"}}),
     "60",
     {"JOHN SMITH", "38400", "0", "45", "TRUE", "100", "0", "DOOR.SYS BBS", "fd:12"}},
    // A handle that is no number opens no line (the line says so) instead of falling back to
    // stdio, which may be the sysop's terminal.
    {"a socket that is no number is kept as written",
     "DOOR.SYS",
     "DOOR.SYS",
     DoorSys({{1, "COM0:SOCKET5;rm"}}),
     "60",
     {"JOHN SMITH", "2400", "0", "45", "TRUE", "100", "19200", "DOOR.SYS BBS", "fd:5;rm"}},
    {"speed 0 on a real port is the BBS's local user",
     "DOOR.SYS",
     "DOOR.SYS",
     DoorSys({{2, "0"}}),
     "60",
     {"JOHN SMITH", "0", "1", "45", "TRUE", "100", "19200", "DOOR.SYS BBS", ""}},
    {"graphics mode is case-sensitive",
     "DOOR.SYS",
     "DOOR.SYS",
     DoorSys({{20, "gr"}}),
     "60",
     {"JOHN SMITH", "2400", "1", "45", "FALSE", "100", "19200", "DOOR.SYS BBS", ""}},
    {"NG is plain text",
     "DOOR.SYS",
     "DOOR.SYS",
     DoorSys({{20, "NG"}}),
     "60",
     {"JOHN SMITH", "2400", "1", "45", "FALSE", "100", "19200", "DOOR.SYS BBS", ""}},
    {"connect above the port rate keeps line 20",
     "DOOR.SYS",
     "DOOR.SYS",
     DoorSys({{2, "14400"}, {5, "9600"}}),
     "60",
     {"JOHN SMITH", "14400", "1", "45", "TRUE", "100", "GR", "DOOR.SYS BBS", ""}},
    {"DOORTIME below the minutes left wins",
     "DOOR.SYS",
     "DOOR.SYS",
     DoorSys({}),
     "30",
     {"JOHN SMITH", "2400", "1", "30", "TRUE", "100", "19200", "DOOR.SYS BBS", ""}},
    {"minutes left below DOORTIME win",
     "DOOR.SYS",
     "DOOR.SYS",
     DoorSys({}),
     "60",
     {"JOHN SMITH", "2400", "1", "45", "TRUE", "100", "19200", "DOOR.SYS BBS", ""}},
    {"a lower-case path is recognised and opened as written",
     "door.sys",
     "door.sys",
     DoorSys({}),
     "60",
     {"JOHN SMITH", "2400", "1", "45", "TRUE", "100", "19200", "DOOR.SYS BBS", ""}},
    {"a file named in another case is found",
     "DOOR.SYS",
     "door.sys",
     DoorSys({}),
     "60",
     {"JOHN SMITH", "2400", "1", "45", "TRUE", "100", "19200", "DOOR.SYS BBS", ""}},
    {"LF line endings",
     "DOOR.SYS",
     "DOOR.SYS",
     DoorSys({}, 52, "\n"),
     "60",
     {"JOHN SMITH", "2400", "1", "45", "TRUE", "100", "19200", "DOOR.SYS BBS", ""}},
    {"lines past the 60th are ignored",
     "DOOR.SYS",
     "DOOR.SYS",
     DoorSys({}, 75),
     "60",
     {"JOHN SMITH", "2400", "1", "45", "TRUE", "100", "19200", "DOOR.SYS BBS", ""}},
    {"99999 minutes meet DOORTIME",
     "DOOR.SYS",
     "DOOR.SYS",
     DoorSys({{19, "99999"}}),
     "60",
     {"JOHN SMITH", "2400", "1", "60", "TRUE", "100", "19200", "DOOR.SYS BBS", ""}},
    {"negative minutes are less than DOORTIME",
     "DOOR.SYS",
     "DOOR.SYS",
     DoorSys({{19, "-5"}}),
     "60",
     {"JOHN SMITH", "2400", "1", "-5", "TRUE", "100", "19200", "DOOR.SYS BBS", ""}},
    {"minutes as text read as 0",
     "DOOR.SYS",
     "DOOR.SYS",
     DoorSys({{19, "lots"}}),
     "60",
     {"JOHN SMITH", "2400", "1", "lots", "TRUE", "100", "19200", "DOOR.SYS BBS", ""}},
    {"a 300-character name is kept",
     "DOOR.SYS",
     "DOOR.SYS",
     DoorSys({{10, kLongName}}),
     "60",
     {kLongName, "2400", "1", "45", "TRUE", "100", "19200", "DOOR.SYS BBS", ""}},
    {"control bytes in a name become ?",
     "DOOR.SYS",
     "DOOR.SYS",
     DoorSys({{10, "EVE\x1b[2J\x07"}}),
     "60",
     {"EVE?[2J?", "2400", "1", "45", "TRUE", "100", "19200", "DOOR.SYS BBS", ""}},

    // CALLINFO.BBS
    {"example CALLINFO.BBS",
     "CALLINFO.BBS",
     "CALLINFO.BBS",
     Example("CALLINFO.BBS"),
     "60",
     {"JANE DOE", "2400", "2", "40", "TRUE", "50", "9600", "WILDCAT", ""}},
    {"a DOS path names CALLINFO.BBS",
     "C:\\WC\\CALLINFO.BBS",
     "C:\\WC\\CALLINFO.BBS",
     CallInfo({}),
     "60",
     {"JANE DOE", "2400", "2", "40", "TRUE", "50", "9600", "WILDCAT", ""}},
    {"line 28 LOCAL is a local logon",
     "CALLINFO.BBS",
     "CALLINFO.BBS",
     CallInfo({{2, "4"}, {20, "LINE20"}, {28, "LOCAL"}}),
     "60",
     {"JANE DOE", "0", "2", "40", "TRUE", "50", "LINE20", "WILDCAT", ""}},
    {"line 28 local in lower case is not",
     "CALLINFO.BBS",
     "CALLINFO.BBS",
     CallInfo({{28, "local"}}),
     "60",
     {"JANE DOE", "2400", "2", "40", "TRUE", "50", "9600", "WILDCAT", ""}},
    {"code 5 is local",
     "CALLINFO.BBS",
     "CALLINFO.BBS",
     CallInfo({{2, "5"}}),
     "60",
     {"JANE DOE", "0", "2", "40", "TRUE", "50", "9600", "WILDCAT", ""}},
    {"code 1 is 300",
     "CALLINFO.BBS",
     "CALLINFO.BBS",
     CallInfo({{2, "1"}}),
     "60",
     {"JANE DOE", "300", "2", "40", "TRUE", "50", "9600", "WILDCAT", ""}},
    {"code 3 is 9600",
     "CALLINFO.BBS",
     "CALLINFO.BBS",
     CallInfo({{2, "3"}}),
     "60",
     {"JANE DOE", "9600", "2", "40", "TRUE", "50", "9600", "WILDCAT", ""}},
    {"code 4 above the port rate keeps line 20",
     "CALLINFO.BBS",
     "CALLINFO.BBS",
     CallInfo({{2, "4"}, {20, "LINE20"}}),
     "60",
     {"JANE DOE", "19200", "2", "40", "TRUE", "50", "LINE20", "WILDCAT", ""}},
    {"code 6 is 38400",
     "CALLINFO.BBS",
     "CALLINFO.BBS",
     CallInfo({{2, "6"}, {31, "38400"}}),
     "60",
     {"JANE DOE", "38400", "2", "40", "TRUE", "50", "38400", "WILDCAT", ""}},
    {"code 7 is 57600",
     "CALLINFO.BBS",
     "CALLINFO.BBS",
     CallInfo({{2, "7"}, {31, "57600"}}),
     "60",
     {"JANE DOE", "57600", "2", "40", "TRUE", "50", "57600", "WILDCAT", ""}},
    {"an unknown code never leaves the minutes as the speed",
     "CALLINFO.BBS",
     "CALLINFO.BBS",
     CallInfo({{2, "9"}, {5, "0"}}),
     "60",
     {"JANE DOE", "2400", "2", "0", "TRUE", "50", "9600", "WILDCAT", ""}},
    {"an empty code reads as 2400",
     "CALLINFO.BBS",
     "CALLINFO.BBS",
     CallInfo({{2, ""}}),
     "60",
     {"JANE DOE", "2400", "2", "40", "TRUE", "50", "9600", "WILDCAT", ""}},
    {"MONO is plain text",
     "CALLINFO.BBS",
     "CALLINFO.BBS",
     CallInfo({{6, "MONO"}}),
     "60",
     {"JANE DOE", "2400", "2", "40", "FALSE", "50", "9600", "WILDCAT", ""}},

    // SFDOORS.DAT and its other names
    {"example SFDOORS.DAT",
     "SFDOORS.DAT",
     "SFDOORS.DAT",
     Example("SFDOORS.DAT"),
     "60",
     {"BOB JONES", "9600", "1", "50", "TRUE", "20", "19200", "SPITFIRE", ""}},
    {"line 5 of 0 is local and line 7 still counts",
     "SFDOORS.DAT",
     "SFDOORS.DAT",
     SfDoors({{5, "0"}, {7, "90"}}),
     "60",
     {"BOB JONES", "0", "1", "60", "TRUE", "20", "19200", "SPITFIRE", ""}},
    {"colour needs TRUE exactly",
     "SFDOORS.DAT",
     "SFDOORS.DAT",
     SfDoors({{10, "True"}}),
     "60",
     {"BOB JONES", "9600", "1", "50", "True", "20", "19200", "SPITFIRE", ""}},
    {"SFMES.DAT reads as SFDOORS.DAT",
     "SFMES.DAT",
     "SFMES.DAT",
     SfDoors({}),
     "60",
     {"BOB JONES", "9600", "1", "50", "TRUE", "20", "19200", "SPITFIRE", ""}},
    {"SFFILE.DAT in a directory",
     "sffile.dat",
     "./sffile.dat",
     SfDoors({}),
     "60",
     {"BOB JONES", "9600", "1", "50", "TRUE", "20", "19200", "SPITFIRE", ""}},

    // DOOR32.SYS
    {"example DOOR32.SYS, a telnet socket",
     "DOOR32.SYS",
     "DOOR32.SYS",
     Example("DOOR32.SYS"),
     "60",
     {"Ann Lee", "115200", "1", "60", "TRUE", "30", "", "DOOR32.SYS BBS", "fd:5"}},
    {"comm type 0 is local",
     "DOOR32.SYS",
     "DOOR32.SYS",
     Door32({{1, "0"}, {3, "0"}}),
     "90",
     {"Ann Lee", "0", "0", "75", "TRUE", "30", "", "DOOR32.SYS BBS", ""}},
    {"comm type 1 is serial, left to the line's binding",
     "DOOR32.SYS",
     "DOOR32.SYS",
     Door32({{1, "1"}, {3, "19200"}}),
     "90",
     {"Ann Lee", "19200", "1", "75", "TRUE", "30", "", "DOOR32.SYS BBS", ""}},
    {"a handle of -1 beside telnet: no socket, the caller on stdin/stdout",
     "DOOR32.SYS",
     "DOOR32.SYS",
     Door32({{2, "-1"}}),
     "60",
     {"Ann Lee", "115200", "1", "60", "TRUE", "30", "", "DOOR32.SYS BBS", "stdio"}},
    {"another negative handle names no descriptor",
     "DOOR32.SYS",
     "DOOR32.SYS",
     Door32({{2, "-5"}}),
     "60",
     {"Ann Lee", "115200", "1", "60", "TRUE", "30", "", "DOOR32.SYS BBS", "fd:-5"}},
    {"a handle that is a word, without its control bytes",
     "DOOR32.SYS",
     "DOOR32.SYS",
     Door32({{2, "abc\x1b[2J"}}),
     "60",
     {"Ann Lee", "115200", "1", "60", "TRUE", "30", "", "DOOR32.SYS BBS", "fd:abc?[2J"}},
    {"a handle past the descriptors' range",
     "DOOR32.SYS",
     "DOOR32.SYS",
     Door32({{2, "2147483648"}}),
     "60",
     {"Ann Lee", "115200", "1", "60", "TRUE", "30", "", "DOOR32.SYS BBS", "fd:2147483648"}},
    {"a telnet caller at speed 0 stays remote",
     "DOOR32.SYS",
     "DOOR32.SYS",
     Door32({{3, "0"}}),
     "60",
     {"Ann Lee", "38400", "1", "60", "TRUE", "30", "", "DOOR32.SYS BBS", "fd:5"}},
    {"the alias stands in for an empty name; emulation 0 is plain",
     "door32.sys",
     "door32.sys",
     Door32({{6, ""}, {10, "0"}}),
     "60",
     {"annie", "115200", "1", "60", "FALSE", "30", "", "DOOR32.SYS BBS", "fd:5"}},
    {"emulation above ANSI is colour too; LF endings",
     "DOOR32.SYS",
     "DOOR32.SYS",
     DropText(11, kDoor32, {{10, "3"}}, "\n"),
     "60",
     {"Ann Lee", "115200", "1", "60", "TRUE", "30", "", "DOOR32.SYS BBS", "fd:5"}},
};

TEST_F(DropFileTest, EachKindGivesTheCallerRecord) {
  for (const DropCase& drop : kDropCases) {
    SCOPED_TRACE(drop.what);
    ResetSessionState();
    WriteFile(drop.fileName, drop.content);
    GivenCommandLine(drop.commandPath);
    Setting(DoorTime) = drop.doorTime;

    ASSERT_FALSE(ReadsToTheEnd());

    const CallerRecord& want = drop.expected;
    EXPECT_EQ(Caller(UserName), want.userName);
    EXPECT_EQ(Caller(ConnectBaud), want.connectBaud);
    EXPECT_EQ(Caller(ComPort), want.comPort);
    EXPECT_EQ(Caller(MinutesLeft), want.minutesLeft);
    EXPECT_EQ(Setting(DoorTime), want.minutesLeft);
    EXPECT_EQ(Caller(AnsiFlag), want.ansiFlag);
    EXPECT_EQ(Caller(SecurityLevel), want.securityLevel);
    EXPECT_EQ(Caller(LockedRate), want.lockedRate);
    EXPECT_EQ(Setting(DropKind), want.dropKind);
    EXPECT_EQ(Session.LineHint, want.lineHint);
    EXPECT_EQ(Setting(DropPath), Upper(drop.commandPath));
    fs::remove(drop.fileName);
  }
}

// What DOOR32.SYS says of the line, against who handed the door its stdin/stdout: a program (a
// BBS's own pty, a socket) or a sysop's shell.
TEST_F(DropFileTest, Door32LineAsTheBbsHandsItOver) {
  struct {
    const char* what;
    bool stdioFromBbs;
    Lines changes;
    std::string connectBaud, lineHint;
    bool raw, told;
  } cases[] = {
      {"local at the sysop's shell", false, {{1, "0"}, {2, "0"}}, "0", "", false, false},
      {"local on a BBS's own pty", true, {{1, "0"}, {2, "0"}}, "115200", "stdio", false, false},
      {"local with no handle on a BBS's own pty",
       true,
       {{1, "0"}, {2, "-1"}, {3, "0"}},
       "38400",
       "stdio",
       false,
       false},
      {"telnet without a socket", false, {{2, "-1"}}, "115200", "stdio", false, true},
      {"telnet without a socket, on a BBS's own pty",
       true,
       {{2, "-1"}},
       "115200",
       "stdio",
       false,
       true},
      {"a socket of a BBS that bridges it after its telnet",
       false,
       {{2, "7"}, {4, "Synchronet BBS for Linux  Version 3.21e"}},
       "115200",
       "fd:7",
       true,
       false},
      {"a socket of any other BBS", true, {{2, "7"}}, "115200", "fd:7", false, false},
      {"local with its socket from a BBS that calls every caller local",
       false,
       {{1, "0"}, {2, "7"}, {4, "WWIV 5.9.0.3922"}},
       "115200",
       "fd:7",
       false,
       false},
      {"local with no socket from that BBS",
       false,
       {{1, "0"}, {2, "0"}, {4, "WWIV 5.9.0.3922"}},
       "0",
       "",
       false,
       false},
      {"serial stays with the line's binding",
       true,
       {{1, "1"}, {2, "-1"}},
       "115200",
       "",
       false,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ResetSessionState();
    Session.StdioFromBbs = c.stdioFromBbs;
    WriteFile("DOOR32.SYS", Door32(c.changes));
    GivenCommandLine("DOOR32.SYS");
    Setting(DoorTime) = "60";

    ASSERT_FALSE(ReadsToTheEnd());

    EXPECT_EQ(Caller(ConnectBaud), c.connectBaud);
    EXPECT_EQ(Session.LineHint, c.lineHint);
    EXPECT_EQ(Session.LineHintRaw, c.raw);
    EXPECT_EQ(!Session.LineHintNotice.empty(), c.told) << Session.LineHintNotice;
  }
}

TEST_F(DropFileTest, LinesAreStoredByNumberTrimmedUpToTheSixtieth) {
  std::string text;
  for (int n = 1; n <= 70; ++n) text += "  line " + std::to_string(n) + "  \r\n";
  WriteFile("USERINFO.TXT", text);
  GivenCommandLine("USERINFO.TXT");
  ReadDropLines();
  EXPECT_EQ(Caller(1), "line 1");
  EXPECT_EQ(Caller(60), "line 60");
  EXPECT_EQ(Session.SessionTable[CallerLines].size(), 61u);
  EXPECT_EQ(Caller(0), "");
}

TEST_F(DropFileTest, MissingOrOneLineFileEndsTheDoorWithTheNotFoundNotice) {
  struct {
    const char* what;
    bool create;
    std::string content;
    std::string cause;
  } cases[] = {{"missing", false, "", "node1.sys: No such file or directory"},
               {"empty", true, "", "node1.sys: is empty"},
               {"one line", true, "COM1:\r\n", "node1.sys: has one line only"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ResetSessionState();
    fs::remove("TRIWAVES.ERR");
    fs::remove("node1.sys");
    if (c.create) WriteFile("node1.sys", c.content);
    GivenCommandLine("node1.sys");

    ASSERT_TRUE(ReadsToTheEnd());

    // Named as the BBS wrote it, shown once; the cause on the screen, not in the record.
    const std::string notice = "node1.sys <=- Not found on 12-23-2026 at 10:00:00";
    EXPECT_EQ(ErrorLog(), notice + "\r\n");
    EXPECT_EQ(hw::testing::ScreenRowText(13).substr(19, notice.size()), notice);
    EXPECT_EQ(hw::testing::ScreenAttribute(13, 20), 4);
    EXPECT_EQ(RowsShowing("<=- Not found"), 1);
    EXPECT_EQ(hw::testing::ScreenRowText(14).substr(0, c.cause.size() + 2), "(" + c.cause + ")");
    EXPECT_EQ(fs::exists("node1.sys"), c.create) << "a drop file is never created";
  }
}

TEST_F(DropFileTest, UnknownNameEndsTheDoorWithTheProperDoorFileNotice) {
  WriteFile("USERINFO.TXT", DoorSys({}));
  GivenCommandLine("USERINFO.TXT");

  ASSERT_TRUE(ReadsToTheEnd());

  const std::string notice = "Proper Door File Not Found On 12-23-2026 at 10:00:00";
  EXPECT_EQ(ErrorLog(), notice + "\r\n");
  EXPECT_EQ(hw::testing::ScreenRowText(13).substr(9, notice.size()), notice);
  EXPECT_EQ(hw::testing::ScreenAttribute(13, 10), 71);
  EXPECT_EQ(hw::testing::ScreenRowText(14).substr(0, 22), "(USERINFO.TXT is none ");
  EXPECT_EQ(Caller(10), "JOHN SMITH") << "the lines were read before the kind was decided";
}

TEST_F(DropFileTest, FilesNoBbsWritesNeverHurtTheDoor) {
  std::string binary;
  for (int byte = 0; byte < 256; ++byte) binary += static_cast<char>(byte);
  const std::string cases[] = {
      binary + binary,
      Bytes("COM1:\0\r\n24\0\0\r\n\0\0\0\r\n") + DoorSys({}),
      std::string(1 << 20, 'A') + "\r\n" + std::string(1 << 20, ' ') + "2400\r\n",
      std::string(5000, '\n'),
      std::string(5000, '\r'),
  };
  for (const std::string& content : cases) {
    ResetSessionState();
    WriteFile("DOOR.SYS", content);
    GivenCommandLine("DOOR.SYS");
    Setting(DoorTime) = "60";
    if (ReadsToTheEnd()) continue;
    EXPECT_EQ(Setting(DropKind), "DOOR.SYS BBS");
    EXPECT_EQ(Setting(DoorTime), Caller(MinutesLeft));
    for (const std::string& slot : Session.SessionTable[CallerLines]) EXPECT_LE(slot.size(), 1024u);
  }
}

}  // namespace
