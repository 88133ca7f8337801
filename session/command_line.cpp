// The command line as the BBS or the sysop gives it.
#include "session/command_line.h"

#include <unistd.h>

#include "common/plain_text.h"

namespace {

// Only words starting with "--" are options. A word with a single "-" is an option mistyped
// ("-h") unless a file of that name is there: the door would take it for a drop file's path.
bool MistypedOption(const std::string& path) {
  return !path.empty() && path[0] == '-' && path.rfind("--", 0) != 0 &&
         access(path.c_str(), F_OK) != 0;
}

// --list, --attach with at most one word after it, and --check with a drop file or none; too many words are the sysop's typing,
// named as such (the option itself is known). False: not one of them.
bool SysopToolOption(const std::string& option, const std::string& first, CommandLine& line) {
  const std::string rest = TrimSpaces(first.substr(option.size()), " \t");
  if (option == "--list") {
    line.action = rest.empty() ? CommandLineAction::ListDoors : CommandLineAction::UsageError;
    if (!rest.empty()) line.text = "--list takes no more words: " + rest;
  } else if (option == "--attach") {
    const bool oneWord = rest.find_first_of(" \t") == std::string::npos;
    line.action = oneWord ? CommandLineAction::AttachDoor : CommandLineAction::UsageError;
    line.text = oneWord ? rest : "--attach takes one node number or process id, not " + rest;
  } else if (option == "--check") {
    line.action = CommandLineAction::CheckSetup;
    line.text = rest;  // a drop file's path may hold blanks, as one given to the door may
  } else {
    return false;
  }
  return true;
}

}  // namespace

CommandLine ReadCommandLine(const std::vector<std::string>& words) {
  CommandLine line;
  for (std::size_t i = 0; i < words.size(); ++i) line.text += (i > 0 ? " " : "") + words[i];
  const std::string first = TrimSpaces(line.text, " \t");
  if (MistypedOption(first)) {
    line.action = CommandLineAction::UsageError;
    line.text = "unknown option " + first.substr(0, first.find_first_of(" \t"));
    return line;
  }
  if (first.rfind("--", 0) != 0) return line;
  const std::string option = first.substr(0, first.find_first_of(" \t"));
  if (option == "--help") {
    line.action = CommandLineAction::ShowHelp;
  } else if (option == "--version") {
    line.action = CommandLineAction::ShowVersion;
  } else if (SysopToolOption(option, first, line)) {
    return line;
  } else {
    line.action = CommandLineAction::UsageError;
    line.text = "unknown option " + option;
  }
  return line;
}

std::string UsageText(const std::string& program) {
  return "Usage: " + program +
         " DROPFILE     a caller's session; DROPFILE is DOOR.SYS, DOOR32.SYS,\n"
         "                              CALLINFO.BBS or SFDOORS.DAT (any path, any case)\n"
         "       " +
         program +
         " LOCAL        a session for whoever sits at this terminal\n"
         "       " +
         program +
         " RLOGIN       a caller of another board on stdin/stdout, handed\n"
         "                              over by rlogin (systemd Accept=yes, xinetd)\n"
         "       " +
         program +
         " --list       the doors running now, by user and folder\n"
         "       " +
         program +
         " --attach [NODE|PID]\n"
         "                              this terminal as a running door's console;\n"
         "                              Ctrl-] detaches, the door goes on\n"
         "       " +
         program +
         " --check [DROPFILE]\n"
         "                              the door folder, its settings and environment\n"
         "                              (and DROPFILE) checked as the door would use\n"
         "                              them; run in the door folder as the BBS's user\n"
         "       " +
         program +
         " --help | --version\n"
         "\n"
         "Started by the BBS in the door directory, one process per caller.\n"
         "\n"
         "Environment:\n"
         "  TRIWAVES_LINE     where the caller is: stdio (default), fd:N, tcp:HOST:PORT,\n"
         "                    listen:HOST:PORT, or a serial device such as /dev/ttyS0\n"
         "  TRIWAVES_CONSOLE  the sysop's terminal device (default: this terminal when it\n"
         "                    is not the caller's line)\n"
         "  TRIWAVES_TELNET   0: no telnet on fd:, tcp: and listen:\n"
         "  TRIWAVES_CHARSET  auto (default: the door asks the caller's terminal), cp437\n"
         "                    or utf8: the caller's character set\n"
         "  TRIWAVES_CLOCK    testing aid: YYYY-MM-DDTHH:MM:SS[xRATE]\n"
         "\n"
         "Files, in the door directory:\n"
         "  TRIWAVES.cfg      the configuration (created empty when missing); only read\n"
         "  TRIWAVES.INS      the instructions the I menu item shows\n"
         "  TRIWAVES.ERR      one line appended per fatal error, lost carrier or notice\n"
         "  TRIWAVES.boards   RLOGIN: the boards that may call (BOARD=NAME PASSWORD\n"
         "                    [MINUTES]) and NODES=N; without it any board, 100 at once\n"
         "  TRIWAVES.run/     the sockets of running doors, unless XDG_RUNTIME_DIR is the\n"
         "                    user's (then $XDG_RUNTIME_DIR/triwaves/); each door is also\n"
         "                    in /tmp/triwaves-UID/ (or under TRIWAVES_TMPDIR), where\n"
         "                    --list and --attach find it from any folder\n"
         "\n"
         "Exit status: 0 after every session, whatever happened in it; 2 for a usage\n"
         "error: an unknown option (a word starting with \"-\" that names no file), or a\n"
         "TRIWAVES_LINE that can never be opened. --list and --attach: 0, or 1 when\n"
         "nothing could be reached, 2 when --attach must be told which door. --check: 0\n"
         "when all is well, 1 otherwise. See triwaves(1).\n";
}
