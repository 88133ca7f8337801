#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/text_file.h"
#include "door_exit.h"
#include "driver/hardware/testing/testing.h"
#include "scratch_directory.h"
#include "session/config_file.h"
#include "session/session_state.h"
#include "session/setting_rules.h"
#include "terminal/error_handler.h"

namespace {

using namespace std::string_literals;

class ConfigFile : public ::testing::Test {
 protected:
  void SetUp() override {
    hw::testing::ResetMachine();
    // Turns the door's exit into an exception, so that a test can go on to look at the screen and
    // the log afterwards.
    hw::testing::SetExitHook(door_test::ThrowOnExit);
    // A fixed time lets whole log lines be compared, time stamp included.
    hw::testing::UseManualClock({1994, 3, 15, 14, 5, 33});
    ResetSessionState();
    InstallErrorHandler();
    Setting(ConfigPath) = "TRIWAVES.cfg";
  }
  void TearDown() override { hw::testing::ResetMachine(); }

  ScratchDirectory dir_;
};

// When setting is false the line holds no setting, and key and value are not compared.
struct ParseCase {
  std::string line;
  bool setting;
  std::string key;
  std::string value;
};

TEST_F(ConfigFile, LineRules) {
  const ParseCase cases[] = {
      {"  bbsName  =  my  bbs   ; the board's name  ", true, "BBSNAME", "MY  BBS"},
      {"; BBSNAME=commented out", false, "", ""},
      {"    ;BBSNAME=indented comment", false, "", ""},
      {"BBSNAME=a=b", true, "BBSNAME", "A=B"},  // only the first "=" splits
      {"no equals sign", false, "", ""},
      {"", false, "", ""},
      {"     ", false, "", ""},
      {"=", true, "", ""},
      {"k = a;b;c", true, "K", "A"},
      {"k=   ; only a comment", true, "K", ""},
      {"\tkey=\tv\t ;", true, "\tKEY", "\tV\t"},  // spaces are trimmed, tabs stay
      {"sfirst=jöhn", true, "SFIRST", "JöHN"},  // only ASCII letters change
      {"key ;x= y", true, "KEY ;X", "Y"},  // ";" inside the key is no comment
  };
  for (const ParseCase& c : cases) {
    std::string key = "stale", value = "stale";
    const bool setting = ParseConfigLine(c.line, key, value);
    EXPECT_EQ(setting, c.setting) << c.line;
    if (!c.setting) continue;
    EXPECT_EQ(key, c.key) << c.line;
    EXPECT_EQ(value, c.value) << c.line;
  }
}

struct FileCase {
  const char* name;
  std::string file;
  // Counts lines that parse as settings, not distinct or known keys: a repeated key counts twice,
  // and three unknown keys count as 3.
  int settingLines;
  std::map<int, std::string> settings;  // every other slot 3..10 stays empty
  // The index is the COM port number, and index 0 stays 0. A value that is no number, such as
  // IRQ5, reads as 0 but its line still counts.
  std::array<float, 5> comIrq;
};

TEST_F(ConfigFile, FileRules) {
  const std::string big(1 << 20, 'x');
  const FileCase cases[] = {
      {"key case, spaces, inner space, trailing comment",
       "  bbsname = my  board  ; the name\r\n",
       1,
       {{BbsName, "MY  BOARD"}},
       {}},
      {"comments, indented or not, even with a setting after the ;",
       "; BBSNAME=NO\r\n   ; DOORTIME=9\r\nDOORTIME=30\r\n",
       1,
       {{DoorTime, "30"}},
       {}},
      {"= inside the value", "BBSNAME=A=B BBS\r\n", 1, {{BbsName, "A=B BBS"}}, {}},
      {"a repeated key: the later line wins",
       "BBSNAME=first\r\nBBSNAME=second\r\n",
       2,
       {{BbsName, "SECOND"}},
       {}},
      {"unknown keys count as settings", "FOO=1\r\nBAR=2\r\nBAZ=3\r\n", 3, {}, {}},
      {"COM2IRQ 5 and a value that is no number",
       "COM2IRQ=5\r\nCOM3IRQ=IRQ5\r\ncom4irq = 7 ; the modem\r\n",
       3,
       {},
       {0, 0, 5, 0, 7}},
      {"an IRQ too large to be one reads as 0",
       "COM1IRQ=99999999999999999999999999999999999999999\r\n",
       1,
       {},
       {}},
      {"every known key",
       "BBSNAME=b\r\nDOORTIME=20\r\nCOM1IRQ=4\r\nCOM2IRQ=3\r\nCOM3IRQ=10\r\nCOM4IRQ=11\r\n"
       "SFIRST=f\r\nSLAST=l\r\nANSIBULL=a\r\nMONOBULL=m\r\nHOWMANY=h\r\n",
       11,
       {{BbsName, "B"},
        {DoorTime, "20"},
        {SysopFirst, "F"},
        {SysopLast, "L"},
        {AnsiBulletin, "A"},
        {MonoBulletin, "M"},
        {HowMany, "H"}},
       {0, 4, 3, 10, 11}},
      {"lines without = and blank lines are ignored",
       "hello\r\n\r\n   \r\nDOORTIME=30",
       1,
       {{DoorTime, "30"}},
       {}},
      {"a key with a tab before it is unknown", "\tBBSNAME=X\r\n", 1, {}, {}},
      {"LF alone, CR alone, no final line end",
       "BBSNAME=a\nDOORTIME=5\rCOM1IRQ=4",
       3,
       {{BbsName, "A"}, {DoorTime, "5"}},
       {0, 4}},
      {"binary bytes",
       "\0\xff=\x01;x\r\n\x1b[2J\x07\r\nBBSNAME=\x1b[31m"s,
       2,
       {{BbsName, "?[31M"}},
       {}},  // a control byte shown is no control
      // Only the first 4 KiB of a line is read: memory stays small whatever the file holds.
      {"a 1 MB line",
       "BBSNAME=" + big + "\r\n" + big + "\r\nDOORTIME=7",
       2,
       {{BbsName, std::string(4096 - 8, 'X')}, {DoorTime, "7"}},
       {}},
  };
  for (const FileCase& c : cases) {
    ResetSessionState();
    Setting(ConfigPath) = "TRIWAVES.cfg";
    WriteFile("TRIWAVES.cfg", c.file);
    EXPECT_EQ(ReadConfigSettings(), c.settingLines) << c.name;
    for (int slot = BbsName; slot <= HowMany; ++slot) {
      if (slot == DropPath) continue;
      const auto expected = c.settings.find(slot);
      EXPECT_EQ(Setting(slot), expected == c.settings.end() ? "" : expected->second)
          << c.name << ", slot " << slot;
    }
    EXPECT_EQ(Session.ComIrq, c.comIrq) << c.name;
    EXPECT_EQ(Setting(ConfigPath), "TRIWAVES.cfg") << c.name;
  }
}

// The name is matched without regard to case, so an existing triwaves.CFG is used as it is. With
// no match, an empty file is created under the configured name and the count is 0.
TEST_F(ConfigFile, FoundInAnyCaseAndAMissingOneIsCreatedEmpty) {
  WriteFile("triwaves.CFG", "BBSNAME=x\r\nDOORTIME=1\r\nFOO=2\r\n");
  EXPECT_EQ(ReadConfigSettings(), 3);
  EXPECT_EQ(Setting(BbsName), "X");
  EXPECT_EQ(FilesIn("."), std::vector<std::string>{"triwaves.CFG"});  // no second file made

  std::filesystem::remove("triwaves.CFG");
  EXPECT_EQ(ReadConfigSettings(), 0);
  EXPECT_TRUE(std::filesystem::exists("TRIWAVES.cfg"));
  EXPECT_EQ(ReadFile("TRIWAVES.cfg"), "");
}

// One or two settings are as good as none: the session turns local whatever the command line
// said, the message shows, and what was read stays stored. Three settings of any keys are enough.
TEST_F(ConfigFile, FewerThanThreeSettingsMakeTheSessionLocal) {
  const struct {
    std::string file;
    bool local;
  } cases[] = {
      {"", true},
      {"BBSNAME=one\r\n", true},
      {"BBSNAME=two\r\nFOO=1\r\n; BAR=2\r\n", true},
      {"BBSNAME=three\r\nFOO=1\r\nBAR=2\r\n", false},
  };
  for (const auto& c : cases) {
    hw::testing::ResetMachine();
    hw::testing::SetExitHook(door_test::ThrowOnExit);
    hw::testing::DetachConsole();  // the local logon finds no keyboard and ends the door
    ResetSessionState();
    InstallErrorHandler();
    Setting(ConfigPath) = "TRIWAVES.cfg";
    Session.LocalOnly = 1;  // from the command line, so StartSession never looks for a drop file
    WriteFile("TRIWAVES.cfg", c.file);
    ExitStatusOf([] { ReadConfig(); });
    EXPECT_EQ(ScreenShows("Config file has fewer than three settings"), c.local) << c.file;
    EXPECT_FALSE(ScreenShows("not found")) << "the file is there: " << c.file;
    EXPECT_GE(Session.LocalOnly, 1) << c.file;
    if (!c.file.empty()) { EXPECT_NE(Setting(BbsName), "") << c.file; }
  }
}

TEST_F(ConfigFile, RemoteStartWithTwoSettingsTurnsLocal) {
  hw::testing::DetachConsole();
  Session.LocalOnly = 0;
  WriteFile("TRIWAVES.cfg", "BBSNAME=board\r\nDOORTIME=30\r\n");
  ExitStatusOf([] { ReadConfig(); });
  EXPECT_TRUE(ScreenShows("Config file has fewer than three settings"));
  // ConfigProblem keeps a longer text than the one looked for on the screen, with the file name
  // and its directory.
  EXPECT_EQ(Session.ConfigProblem,
            "Config file TRIWAVES.cfg in " + CurrentDirectory() + " has fewer than three settings");
  EXPECT_GE(Session.LocalOnly, 1);
  EXPECT_EQ(Setting(BbsName), "BOARD");
  EXPECT_EQ(Setting(DoorTime), "30");
}

// A configuration that cannot be read is a failure like any other: logged, its cause on the
// screen, and the door closes.
TEST_F(ConfigFile, AConfigurationThatCannotBeOpenedEndsTheDoorThroughTheHandler) {
  std::filesystem::create_directory("TRIWAVES.cfg");
  EXPECT_EQ(ExitStatusOf([] { ReadConfig(); }), 0);
  EXPECT_EQ(ReadFile("TRIWAVES.ERR"),
            "Cyclescope ERROR 75 at line 0 on 03-15-1994 at 14:05:33\r\n");
  EXPECT_TRUE(ScreenShows("TRIWAVES.cfg: is a directory"));
}

// What the door does not know is named at start-up, and the door goes on: a mistyped key, and
// the 0 minutes every remote caller gets without a DOORTIME.
TEST_F(ConfigFile, UnknownKeysAndAMissingDoorTimeAreNamed) {
  const struct {
    std::string file;
    std::vector<std::string> notices;
  } cases[] = {
      {"BBSNAME=b\r\nDOORTIME=30\r\nCOM1IRQ=4\r\n", {}},
      {"BBSNAME=b\r\nDOORTIM=30\r\nCOM1IRQ=4\r\n",
       {"TRIWAVES.cfg: unknown key DOORTIM ignored",
        "TRIWAVES.cfg has no DOORTIME: every caller gets 0 minutes"}},
      {"BBSNAME=b\r\nDOORTIME=0\r\nCOM1IRQ=4\r\n",
       {"TRIWAVES.cfg sets DOORTIME=0: every caller gets 0 minutes"}},
      {"BBSNAME=b\r\nDOORTIME=9\r\na=1\r\nb\x1b=1\r\nc=1\r\nd=1\r\ne=1\r\nf=1\r\ng=1\r\n",
       {"TRIWAVES.cfg: unknown keys A, B?, C, D, E and 2 more ignored"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    hw::testing::ResetMachine();
    hw::testing::SetExitHook(door_test::ThrowOnExit);
    hw::testing::UseManualClock({1994, 3, 15, 14, 5, 33});
    hw::testing::DetachConsole();
    ResetSessionState();
    InstallErrorHandler();
    Setting(ConfigPath) = "TRIWAVES.cfg";
    Session.LocalOnly = 0;
    Setting(DropPath) = "NOSUCH.SYS";  // the start goes no further than the drop file
    std::filesystem::remove("TRIWAVES.ERR");
    WriteFile("TRIWAVES.cfg", c.file);
    ExitStatusOf([] { ReadConfig(); });
    for (const std::string& notice : c.notices) EXPECT_TRUE(ScreenShows(notice)) << notice;
    // No record of their own: the log holds only the drop file's.
    EXPECT_EQ(ReadFile("TRIWAVES.ERR"), "NOSUCH.SYS <=- Not found on 03-15-1994 at 14:05:33\r\n");
  }
}

// The value as the door reads it (its leading number) and what that does to a call: only a value
// read otherwise than it is written, or one that gives no time, is told.
TEST(SettingRules, DoorTimeValues) {
  const std::string atOnce = "every call ends at its first prompt";
  const struct {
    const char* value;
    std::string problem;
  } cases[] = {
      {"60", ""},
      {"60 MINUTES", ""},  // a word after the number is read as the sysop meant it
      {"1.5", ""},
      {"99999999999", ""},  // the drop file's minutes limit the call
      {"", "has no DOORTIME: every caller gets 0 minutes"},
      {"0", "sets DOORTIME=0: every caller gets 0 minutes"},
      {"ABC", "sets DOORTIME=ABC: every caller gets 0 minutes"},
      {"-30", "sets DOORTIME=-30: every caller gets 0 minutes"},
      {"1", "sets DOORTIME=1: a call gets a minute less, so " + atOnce},
      {".5", "sets DOORTIME=.5: a call gets a minute less, so " + atOnce},
      {"1E3", "sets DOORTIME=1E3, read as 1 minute: " + atOnce},
      {"1,5", "sets DOORTIME=1,5, read as 1 minute: " + atOnce},
      {"3E9", "sets DOORTIME=3E9, read as 3 minutes: write the minutes as digits, such as 60"},
      {"1 000", "sets DOORTIME=1 000, read as 1 minute: " + atOnce},
      {"2.5.1",
       "sets DOORTIME=2.5.1, read as 2.5 minutes: write the minutes as digits, such as 60"},
  };
  for (const auto& c : cases) EXPECT_EQ(DoorTimeProblem(c.value), c.problem) << c.value;
}

TEST(SettingRules, IrqValues) {
  const struct {
    int port;
    const char* value;
    bool unservable;
    std::string problem;
  } cases[] = {
      {1, "", true, ""},
      {1, "0", true, ""},
      {2, "5", true, ""},
      {1, "9", false, ""},  // told when the port opens
      {1, "9", true, "COM1IRQ=9 cannot be served: COM1 uses IRQ 4"},
      {2, "-1", true, "COM2IRQ=-1 cannot be served: COM2 uses IRQ 3"},
      {1, "9999999999", false, "COM1IRQ=9999999999 is no IRQ line: COM1 uses IRQ 4"},
      {3, "NAN", false, "COM3IRQ=NAN is no number: COM3 uses IRQ 4"},
      {4, "IRQ3", false, "COM4IRQ=IRQ3 is no number: COM4 uses IRQ 3"},
      {1, "4E1", false, "COM1IRQ=4E1 is read as 4"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IrqProblem(c.port, c.value, c.unservable), c.problem) << c.value;
}

}  // namespace
