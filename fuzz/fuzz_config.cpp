// Any bytes as TRIWAVES.cfg. Invariants: every line is formed by the rules (keys and values
// upper-case, no spaces at the key's ends or the value's start, no ";" in a value, no "=" in a
// key); the settings counted are exactly the lines that are neither comments nor without "=",
// with lines split at CR LF, LF or CR; what is stored obeys the same rules and every IRQ is a
// number a port can be opened with.
#include <stdlib.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "scratch_folder.h"
#include "session/config_file.h"
#include "session/session_state.h"
#include "terminal/error_handler.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

bool HasLowerCase(const std::string& text) {
  for (char c : text) {
    if (c >= 'a' && c <= 'z') return true;
  }
  return false;
}

// A splitter of its own, so the reader's line splitting is checked too.
std::vector<std::string> SplitLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::string line;
  bool open = false;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      open = false;
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else {
      line += c;
      open = true;
    }
  }
  if (open) lines.push_back(line);
  return lines;
}

bool IsSettingLine(const std::string& line) {
  const std::size_t first = line.find_first_not_of(' ');
  if (first == std::string::npos) return false;
  return line[first] != ';' && line.find('=') != std::string::npos;
}

void CheckFormed(const std::string& key, const std::string& value) {
  Check(key.empty() || (key.front() != ' ' && key.back() != ' '));
  Check(key.find('=') == std::string::npos && !HasLowerCase(key));
  Check(value.empty() || value.front() != ' ');
  Check(value.find(';') == std::string::npos && !HasLowerCase(value));
  Check(value.find_first_of("\r\n") == std::string::npos);
}

void CheckStored(const std::string& path) {
  for (int slot : {BbsName, SysopFirst, SysopLast, DoorTime, AnsiBulletin, MonoBulletin, HowMany}) {
    const std::string& value = Setting(slot);
    Check(value.find(';') == std::string::npos && !HasLowerCase(value));
    Check(value.empty() || value.front() != ' ');
  }
  for (float irq : Session.ComIrq) Check(std::isfinite(irq) && std::fabs(irq) <= 65535);
  Check(Session.ComIrq[0] == 0);
  Check(Setting(ConfigPath) == path);
}

// An absolute path in a directory of its own: the fuzzer's corpus paths are relative to the
// current directory, which must stay as it is.
const std::string& ConfigFilePath() {
  static const std::string path = ScratchFolder("config") + "/TRIWAVES.cfg";
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& path = ConfigFilePath();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;

  ResetSessionState();
  InstallErrorHandler();
  Setting(ConfigPath) = path;
  const int counted = ReadConfigSettings();

  int expected = 0;
  for (const std::string& line : SplitLines(bytes)) {
    std::string key = "stale", value = "stale";
    const bool setting = ParseConfigLine(line, key, value);
    Check(setting == IsSettingLine(line));
    if (!setting) continue;
    ++expected;
    CheckFormed(key, value);
  }
  Check(counted == expected);
  CheckStored(path);
  return 0;
}
