// TRIWAVES.cfg: read once at start-up. A file with fewer than three setting lines (a missing one
// is created empty) makes the session local, so a door without its configuration never runs
// for a caller on guessed values. The file is only read: one the door may not write (root's,
// with the door run as the BBS's user) is read all the same.
#include "session/config_file.h"

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "common/number_text.h"
#include "common/plain_text.h"
#include "common/text_file.h"
#include "driver/machine.h"
#include "session/session_state.h"
#include "session/setting_rules.h"
#include "session/start_session.h"
#include "terminal/colour_output.h"
#include "terminal/error_handler.h"
#include "terminal/sysop_notices.h"

namespace {

constexpr int kFewestSettingLines = 3;
constexpr double kLargestIrqValue = 65535;
constexpr std::size_t kLongestConfigLine = 4096;  // no setting comes near it

struct KnownKey {
  const char* key;
  int settingsSlot;  // -1: a COM port's IRQ line instead
  int comPort;
};

// Compared in this order; the first match stores the value.
constexpr KnownKey kKnownKeys[] = {
    {"BBSNAME", BbsName, 0},
    {"DOORTIME", DoorTime, 0},
    {"COM1IRQ", -1, 1},
    {"COM2IRQ", -1, 2},
    {"COM3IRQ", -1, 3},
    {"COM4IRQ", -1, 4},
    {"SFIRST", SysopFirst, 0},
    {"SLAST", SysopLast, 0},
    {"ANSIBULL", AnsiBulletin, 0},
    {"MONOBULL", MonoBulletin, 0},
    {"HOWMANY", HowMany, 0},
};

std::array<std::string, 5> gIrqTexts;  // COM1IRQ..COM4IRQ as written (index 1..4)

// A value that cannot be an IRQ line at all would overflow when the port is opened; it reads as
// 0, which lets the driver pick the port's usual line.
float IrqValue(const std::string& value) {
  const double number = NumberValue(value);
  if (!std::isfinite(number) || std::fabs(number) > kLargestIrqValue) return 0;
  return static_cast<float>(number);
}

// False for a key the door does not know.
bool StoreSetting(const std::string& key, const std::string& value) {
  for (const KnownKey& known : kKnownKeys) {
    if (key != known.key) continue;
    if (known.settingsSlot >= 0) {
      Setting(known.settingsSlot) =
          ControlsAsQuestionMarks(value);  // BBSNAME is shown on both screens
    } else {
      Session.ComIrq[known.comPort] = IrqValue(value);
      gIrqTexts[static_cast<std::size_t>(known.comPort)] = value;
    }
    return true;
  }
  return false;
}

// A mistyped key is named, since the setting it was meant to be is missing: a few names, each
// cut short and without control bytes, so a garbage file cannot flood the log or the terminal.
constexpr std::size_t kNamedUnknownKeys = 5;
constexpr std::size_t kLongestNamedKey = 32;

std::string KeyAsShown(const std::string& key) {
  return ControlsAsQuestionMarks(key.substr(0, kLongestNamedKey));
}

std::vector<std::string> gUnknownKeys;
std::size_t gUnknownKeyCount = 0;

void NoteUnknownKey(const std::string& key) {
  ++gUnknownKeyCount;
  if (gUnknownKeys.size() < kNamedUnknownKeys) gUnknownKeys.push_back(KeyAsShown(key));
}

// Said on the console, on stderr and in the log, and the door goes on.
void ConfigNotice(const std::string& notice) {
  NewLine("");
  NewLine(std::string(notice));
  TellNotice(notice);
}

void TellUnknownKeys() {
  if (gUnknownKeyCount == 0) return;
  std::string names;
  for (const std::string& key : gUnknownKeys) names += (names.empty() ? "" : ", ") + key;
  if (gUnknownKeyCount > gUnknownKeys.size())
    names += " and " + std::to_string(gUnknownKeyCount - gUnknownKeys.size()) + " more";
  ConfigNotice(Setting(ConfigPath) + ": unknown key" + (gUnknownKeyCount > 1 ? "s " : " ") + names +
               " ignored");
}

// No DOORTIME (or one of a minute or less, or 1E3, read as 1) gives every remote caller no time:
// the first prompt ends the call. The value is read as the file defines it, and the sysop told.
void TellDoorTimeProblem() {
  if (Session.LocalOnly == 1) return;
  if (const std::string problem = DoorTimeProblem(Setting(DoorTime)); !problem.empty())
    ConfigNotice(Setting(ConfigPath) + " " + problem);
}

// An IRQ that is no number (NAN) or no line at all (9999999999) reads as 0, the port's usual
// line; the sysop hears of it. One that is a number the driver cannot serve is told when its
// port opens.
void TellIrqProblems() {
  for (int port = 1; port <= 4; ++port)
    if (const std::string problem =
            IrqProblem(port, gIrqTexts[static_cast<std::size_t>(port)], false);
        !problem.empty())
      ConfigNotice(Setting(ConfigPath) + ": " + problem);
}

}  // namespace

bool ParseConfigLine(const std::string& line, std::string& key, std::string& value) {
  const std::string trimmed = TrimSpaces(line);
  if (!trimmed.empty() && trimmed[0] == ';') return false;
  const std::size_t equals = trimmed.find('=');
  if (equals == std::string::npos) return false;
  key = UpperCased(TrimSpaces(trimmed.substr(0, equals)));
  value = UpperCased(TrimLeading(trimmed.substr(equals + 1)));
  const std::size_t comment = value.find(';');
  if (comment != std::string::npos) value = TrimTrailing(value.substr(0, comment));
  return true;
}

namespace {

int ReadSettingLines(bool& missing) {
  const std::string& path = Setting(ConfigPath);
  int settingLines = 0;
  missing = false;
  // A line at a time: a configuration of any size costs one line of memory.
  Guarded([&] {
    settingLines = 0;  // a retried read starts over
    gUnknownKeys.clear();
    gIrqTexts = {};
    gUnknownKeyCount = 0;
    const int code = ForEachTextLine(path, kLongestConfigLine, [&](const std::string& line) {
      std::string key, value;
      if (ParseConfigLine(line, key, value)) {
        ++settingLines;
        if (!StoreSetting(key, value)) NoteUnknownKey(key);
      }
      return true;
    });
    missing = code == kErrFileNotFound;
    return missing ? kErrNone : code;
  });
  // Left for the sysop to fill in; a folder the door may not write in keeps it missing, which
  // the notice below says as well.
  if (missing) TouchTextFile(path);
  return settingLines;
}

}  // namespace

int ReadConfigSettings() {
  bool missing = false;
  return ReadSettingLines(missing);
}

void ReadConfig() {
  bool missing = false;
  if (ReadSettingLines(missing) < kFewestSettingLines) {
    const std::string where = Setting(ConfigPath) + (missing ? " not found in " : " in ") +
                              CurrentDirectory() +
                              (missing ? "" : " has fewer than three settings");
    // A remote start made local has nobody at the console, often: stderr and the record say
    // where the door looked, so a sysop can tell a wrong directory from an empty file.
    if (Session.LocalOnly != 1) {
      Session.ConfigProblem = "Config file " + where;
      TellSysop(Session.ConfigProblem);
    }
    Session.LocalOnly = 1;
    NewLine("");
    if (missing) {
      PrintBrightWhite("Config file not found");
      NewLine("");
      PrintBrightWhite("Looked for " + Setting(ConfigPath) + " in " + CurrentDirectory());
    } else {
      PrintBrightWhite("Config file has fewer than three settings");
      NewLine("");
      PrintBrightWhite(std::string(where));
    }
    NewLine("");
  } else {
    TellUnknownKeys();
    TellDoorTimeProblem();
    TellIrqProblems();
  }
  StartSession(Session.LocalOnly);
}
