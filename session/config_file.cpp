// TRIWAVES.cfg: read once at start-up. A file with fewer than three setting lines (a missing one
// is created empty) makes the session local, so a door without its configuration never runs
// for a caller on guessed values.
#include "session/config_file.h"

#include <cmath>
#include <string>
#include <vector>

#include "common/number_text.h"
#include "common/plain_text.h"
#include "common/text_file.h"
#include "driver/machine.h"
#include "session/session_state.h"
#include "session/start_session.h"
#include "terminal/colour_output.h"
#include "terminal/error_handler.h"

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
    {"BBSNAME", BbsName, 0},       {"DOORTIME", DoorTime, 0},   {"COM1IRQ", -1, 1},
    {"COM2IRQ", -1, 2},            {"COM3IRQ", -1, 3},          {"COM4IRQ", -1, 4},
    {"SFIRST", SysopFirst, 0},     {"SLAST", SysopLast, 0},     {"ANSIBULL", AnsiBulletin, 0},
    {"MONOBULL", MonoBulletin, 0}, {"HOWMANY", HowMany, 0},
};

// A value that cannot be an IRQ line at all would overflow when the port is opened; it reads as
// 0, which lets the driver pick the port's usual line.
float IrqValue(const std::string& value) {
  const double number = NumberValue(value);
  if (!std::isfinite(number) || std::fabs(number) > kLargestIrqValue) return 0;
  return static_cast<float>(number);
}

void StoreSetting(const std::string& key, const std::string& value) {
  for (const KnownKey& known : kKnownKeys) {
    if (key != known.key) continue;
    if (known.settingsSlot >= 0) {
      Setting(known.settingsSlot) = value;
    } else {
      Session.ComIrq[known.comPort] = IrqValue(value);
    }
    return;
  }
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

int ReadConfigSettings() {
  const std::string& path = Setting(ConfigPath);
  TouchFile(path);
  int settingLines = 0;
  // A line at a time: a configuration of any size costs one line of memory.
  Guarded([&] {
    settingLines = 0;  // a retried read starts over
    return ForEachTextLine(path, kLongestConfigLine, [&](const std::string& line) {
      std::string key, value;
      if (ParseConfigLine(line, key, value)) {
        ++settingLines;
        StoreSetting(key, value);
      }
      return true;
    });
  });
  return settingLines;
}

void ReadConfig() {
  if (ReadConfigSettings() < kFewestSettingLines) {
    // A remote start made local has nobody at the console, often: the record and stderr say
    // where the door looked, so a sysop can tell a wrong directory from an empty file.
    if (Session.LocalOnly != 1) {
      Session.ConfigProblem =
          "Config file " + Setting(ConfigPath) + " not found in " + CurrentDirectory();
      TellSysop(Session.ConfigProblem);
    }
    Session.LocalOnly = 1;
    NewLine("");
    PrintBrightWhite("Config file not found");
    NewLine("");
    if (!Session.ConfigProblem.empty()) {
      PrintBrightWhite("Looked for " + Setting(ConfigPath) + " in " + CurrentDirectory());
      NewLine("");
    }
  }
  StartSession(Session.LocalOnly);
}
