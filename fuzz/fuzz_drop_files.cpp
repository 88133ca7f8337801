// Any bytes as a drop file under any of the names a BBS uses: the table keeps its 61 slots and
// no slot grows past a line's limit, the kind comes from the path alone, the time merge leaves
// DoorTime and MinutesLeft equal, a named line is only ever a descriptor number, and a caller
// on a socket is never turned local.
//
// Input: first byte picks the path, the first line of the rest is DOORTIME, the remainder is
// the file.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/text_file.h"
#include "driver/hardware/testing/testing.h"
#include "scratch_folder.h"
#include "session/drop_files.h"
#include "session/session_state.h"

namespace {

struct DoorEnded {};

[[noreturn]] void ThrowOnExit(int) { throw DoorEnded{}; }

void Check(bool ok) {
  if (!ok) std::abort();
}

struct NamedPath {
  const char* path;
  const char* kind;  // nullptr: no known kind
};

constexpr NamedPath kPaths[] = {
    {"DOOR.SYS", "DOOR.SYS BBS"},
    {"door.sys", "DOOR.SYS BBS"},
    {"CALLINFO.BBS", "WILDCAT"},
    {"C:\\WC\\CALLINFO.BBS", "WILDCAT"},
    {"SFDOORS.DAT", "SPITFIRE"},
    {"SFMAIN.DAT", "SPITFIRE"},
    {"sffile.dat", "SPITFIRE"},
    {"SFMES.DAT", "SPITFIRE"},
    {"DOOR32.SYS", "DOOR32.SYS BBS"},
    {"door32.sys", "DOOR32.SYS BBS"},
    {"CALLINFO.BBS.DOOR.SYS", "DOOR.SYS BBS"},
    {"DOOR.SYS.DOOR32.SYS", "DOOR32.SYS BBS"},
    {"USERINFO.TXT", nullptr},
    {"DOOR.SY", nullptr},
};

std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// Lines as a text file holds them: CR LF, LF or CR end one; a last unended line counts.
int LinesIn(const std::string& text) {
  int lines = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    if (text[i] == '\r' || text[i] == '\n') ++lines;
  }
  if (!text.empty() && text.back() != '\r' && text.back() != '\n') ++lines;
  return lines;
}

// A socket handle always names a descriptor line ("fd:" and what the file wrote, short and
// without control bytes): the line opens only a number, and refuses the rest by name. DOOR32.SYS's
// telnet without a socket (handle -1) is the caller on stdin/stdout.
bool IsDescriptorHint(const std::string& hint) {
  if (hint.empty() || hint == "stdio") return true;
  if (hint.size() <= 3 || hint.size() > 3 + 16 || hint.compare(0, 3, "fd:") != 0) return false;
  for (char c : hint)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) return false;
  return true;
}

void WriteFile(const std::string& name, const std::string& content) {
  std::FILE* file = std::fopen(name.c_str(), "wb");
  Check(file != nullptr);
  Check(std::fwrite(content.data(), 1, content.size(), file) == content.size());
  std::fclose(file);
}

// The door's files are relative to the working directory; the fuzzer's own are not, so the run
// steps into a scratch directory and back out for each input.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    static const std::string scratch = ScratchFolder("drop");
    Check(getcwd(home_, sizeof home_) != nullptr);
    Check(chdir(scratch.c_str()) == 0);
  }
  ~ScratchDirectory() { Check(chdir(home_) == 0); }

 private:
  char home_[4096];
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  ScratchDirectory scratch;
  const NamedPath& named = kPaths[data[0] % (sizeof kPaths / sizeof kPaths[0])];
  std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
  std::size_t lineEnd = rest.find('\n');
  std::string doorTime = lineEnd == std::string::npos ? rest : rest.substr(0, lineEnd);
  std::string content = lineEnd == std::string::npos ? "" : rest.substr(lineEnd + 1);

  hw::testing::ResetMachine();
  ResetSessionState();
  hw::testing::SetExitHook(ThrowOnExit);
  std::remove("TRIWAVES.ERR");
  WriteFile(named.path, content);
  Session.DropPathAsGiven = named.path;
  Setting(DropPath) = Upper(named.path);
  Setting(DoorTime) = doorTime;

  // The reader keeps no more than it is asked to, whatever the file holds.
  std::vector<std::string> kept;
  if (ReadTextLines(named.path, kept, {.maxLines = 60, .maxLineBytes = 4096}) == 0) {
    Check(kept.size() <= 60);
    for (const std::string& line : kept) Check(line.size() <= 4096);
  }

  bool ended = false;
  try {
    ReadDropLines();
    DetectDropFile();
  } catch (const DoorEnded&) { ended = true; }
  std::remove(named.path);

  Check(Session.SessionTable[Settings].size() == 61 &&
        Session.SessionTable[CallerLines].size() == 61);
  Check(Caller(0).empty());
  for (const std::string& slot : Session.SessionTable[CallerLines]) Check(slot.size() <= 1024);
  if (ended) {
    Check(named.kind == nullptr || LinesIn(content) < 2);
    return 0;
  }
  Check(named.kind != nullptr && LinesIn(content) >= 2);
  Check(Setting(DropKind) == named.kind);
  Check(Setting(DoorTime) == Caller(MinutesLeft));
  Check(IsDescriptorHint(Session.LineHint));
  if (!Session.LineHint.empty()) Check(Caller(ConnectBaud) != "0");
  // DOOR32.SYS leaves port "0" for its local comm type only, and a remote type is never local.
  if (Setting(DropKind) == "DOOR32.SYS BBS")
    Check((Caller(ComPort) == "0") == (Caller(ConnectBaud) == "0"));
  return 0;
}
