// Signals of the virtual PC. Handlers write one byte into a pipe; the machine loop reads it and
// acts on the main line: SIGHUP drops the carrier, SIGTERM and SIGINT ask the door to close,
// SIGWINCH redraws for the new size, SIGCONT (after a stop, when a shell may have changed the
// tty's modes) puts raw mode back and redraws. A crash restores the console tty, leaves a record
// in the error log and dies by the signal, all with async-signal-safe calls only.
#include "driver/hardware/mainboard/signals.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "common/log_append.h"
#include "driver/machine.h"
#include "driver/hardware/sysop_socket_lifetime.h"
#include "driver/hardware/mainboard/pc_clock_control.h"
#include "driver/hardware/console/console_tty.h"
#include "driver/hardware/line/line_hardware.h"
#include "driver/hardware/mainboard/poll_loop.h"

namespace hw {
namespace {

// Every signal whose default would end the door is one of these: a request to close (through the
// closing sequence, as SIGTERM), or a crash (terminals restored, a record, then the signal's own
// end). SIGXFSZ is ignored: a write past a file-size limit fails with EFBIG like any full disk.
constexpr int kTerminationSignals[] = {SIGTERM, SIGINT,  SIGUSR1, SIGUSR2, SIGALRM,  SIGVTALRM,
                                       SIGPROF, SIGXCPU, SIGIO,   SIGPWR,  SIGSTKFLT};
constexpr int kEventSignals[] = {SIGHUP, SIGWINCH, SIGCONT};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS,  SIGFPE, SIGILL,
                                 SIGABRT, SIGQUIT, SIGSYS, SIGTRAP};

bool IsTermination(int signal) {
  for (int s : kTerminationSignals)
    if (s == signal) return true;
  return false;
}

int gPipe[2] = {-1, -1};
int gSourceId = 0;
volatile sig_atomic_t gTermination = 0;
volatile sig_atomic_t gHangup = 0;

// Prepared at power-on, so the crash handler only copies bytes: the door's directory held open
// (no path to grow too long) and the log's name in it. Before power-on: the working directory.
constexpr int kInternalError = 51;
constexpr int kOutOfMemory = 7;
int gLogDirectory = AT_FDCWD;
char gErrorLogName[256] = "TRIWAVES.ERR";
char gTitle[128] = "Cyclescope";

void OnEventSignal(int signal) {
  int saved = errno;
  if (IsTermination(signal)) gTermination = 1;
  if (signal == SIGHUP) gHangup = 1;
  char byte = static_cast<char>(signal);
  ssize_t ignored = write(gPipe[1], &byte, 1);
  (void)ignored;
  errno = saved;
}

// SIGHUP is a lost carrier (a BBS's way to say so, or the caller's terminal gone), unless it came
// because the sysop closed the console's tty: then the door goes on without a console and
// serves its caller to the end, reachable through its socket. A window closed on a shell that
// started the door brings more than one: the shell passes its own on (some terminals send it
// just before they close the tty), and the kernel's follows once the shell has gone. While the
// caller's line is still there, none of those is the caller's.
constexpr double kConsoleHangupWait = 0.25;
constexpr double kShellHangupsWithin = 5;  // the shell's and the kernel's come in milliseconds

void HangupArrived() {
  if (ConsoleTtyHungUp()) {
    ConsoleTtyGone();
    return;
  }
  if (LineStillThere()) {
    if (ConsoleTtyWentAwayWithin(kShellHangupsWithin)) return;
    if (ConsoleTtyIsControlling() && ConsoleTtyHangsUpWithin(kConsoleHangupWait)) {
      ConsoleTtyGone();
      return;
    }
  }
  CarrierHangup();
}

void PipeReady(void*, short) {
  char bytes[64];
  ssize_t n;
  while ((n = read(gPipe[0], bytes, sizeof bytes)) > 0) {
    for (ssize_t i = 0; i < n; ++i) {
      if (bytes[i] == SIGHUP) HangupArrived();
      if (bytes[i] == SIGWINCH) ConsoleTtyResized();
      if (bytes[i] == SIGCONT) ResumeConsoleTty();
    }
  }
  NoteActivity();
}

// Signal-safe text building: append a string or a number with at least `width` digits.
struct Line {
  char text[384];
  std::size_t size = 0;
  void Add(const char* s) {
    while (*s && size < sizeof text) text[size++] = *s++;
  }
  void Add(long long n, int width) {
    char digits[24];
    int count = 0;
    bool negative = n < 0;
    unsigned long long u =
        negative ? 0ULL - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
    do {
      digits[count++] = static_cast<char>('0' + u % 10);
      u /= 10;
    } while (u > 0 || count < width);
    if (negative) Add("-");
    while (count > 0 && size < sizeof text) text[size++] = digits[--count];
  }
};

// The fatal-error record of the error log ("<title> ERROR 51 at line 0 on MM-DD-YYYY at
// HH:MM:SS" for a crash, whose signal is in the door's exit status).
void AppendFatalRecord(int code) {
  const LocalTime t = CivilTime(LocalCivilSecondsSignalSafe());
  Line line;
  line.Add(gTitle);
  line.Add(" ERROR ");
  line.Add(code, 1);
  line.Add(" at line 0 on ");
  line.Add(t.month, 2), line.Add("-"), line.Add(t.day, 2), line.Add("-"), line.Add(t.year, 4);
  line.Add(" at ");
  line.Add(t.hour, 2), line.Add(":"), line.Add(t.minute, 2), line.Add(":"), line.Add(t.second, 2);
  line.Add("\r\n");
  // Under the log's lock like every other record, so it neither tears nor is cut off by a node
  // that takes back a failed write; but a crashed door waits for nobody: one try, then without.
  int ignored = 0;
  bool busy = false;
  AppendRecordAt(gLogDirectory, gErrorLogName, line.text, line.size, ignored, LockWait::NotAtAll,
                 busy);
}

// The cause beside the record, on a stderr that is a file or a pipe: the sysop's (a journal, a
// log file), where a socket or a terminal may be the caller's line. (The system log is out of a
// signal handler's reach.)
void TellCauseSignalSafe(const char* cause, int number) {
  struct stat st {};
  if (fstat(STDERR_FILENO, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode))) return;
  Line line;
  line.Add("triwaves: ");
  line.Add(cause);
  if (number > 0) line.Add(number, 1);
  line.Add("\n");
  ssize_t ignored = write(STDERR_FILENO, line.text, line.size);
  (void)ignored;
}

void OnCrash(int signal) {
  RestoreConsoleTtySignalSafe();
  RestoreLinesSignalSafe();  // a terminal used as the caller's line gets its modes back too
  RemoveSysopSocketSignalSafe();
  AppendFatalRecord(kInternalError);
  TellCauseSignalSafe("crashed on signal ", signal);
  raise(signal);  // the handler was reset to the default on entry: this ends the process
}

// What each signal did before the machine took it, so that taking the machine down (a test's
// reset) gives it back as it was: a host's own handler (a fuzzer's SIGALRM) survives.
struct SavedAction {
  bool saved = false;
  struct sigaction action {};
};
SavedAction gSaved[NSIG];

void Handle(int signal, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  SavedAction& before = gSaved[signal];
  sigaction(signal, &action, before.saved ? nullptr : &before.action);
  before.saved = true;
}

void GiveBack(int signal) {
  SavedAction& before = gSaved[signal];
  if (!before.saved) return;
  sigaction(signal, &before.action, nullptr);
  before.saved = false;
}

void CopyText(char* to, std::size_t room, const std::string& from) {
  std::size_t n = from.size() < room - 1 ? from.size() : room - 1;
  std::memcpy(to, from.data(), n);
  to[n] = '\0';
}

}  // namespace

void InstallSignalHandling(const std::string& errorLogName, const std::string& title) {
  if (gLogDirectory == AT_FDCWD) {
    const int directory = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (directory >= 0) gLogDirectory = directory;
  }
  CopyText(gErrorLogName, sizeof gErrorLogName, errorLogName);
  CopyText(gTitle, sizeof gTitle, title);
  if (gPipe[0] < 0 && pipe2(gPipe, O_NONBLOCK | O_CLOEXEC) != 0) gPipe[0] = gPipe[1] = -1;
  if (gPipe[0] >= 0) {
    if (gSourceId) RemovePollSource(gSourceId);
    gSourceId = AddPollSource(gPipe[0], POLLIN, PipeReady, nullptr);
    for (int s : kEventSignals) Handle(s, OnEventSignal, SA_RESTART);
    for (int s : kTerminationSignals) Handle(s, OnEventSignal, SA_RESTART);
  }
  Handle(SIGPIPE, SIG_IGN, 0);
  Handle(SIGXFSZ, SIG_IGN, 0);
  for (int s : kCrashSignals) Handle(s, OnCrash, SA_RESETHAND);
}

void RemoveSignalHandling() {
  for (int s : kEventSignals) GiveBack(s);
  for (int s : kTerminationSignals) GiveBack(s);
  for (int s : kCrashSignals) GiveBack(s);
  GiveBack(SIGPIPE);
  GiveBack(SIGXFSZ);
  if (gSourceId) RemovePollSource(gSourceId);
  gSourceId = 0;
}

void ClearTerminationSignal() {
  gTermination = 0;
  gHangup = 0;
}
bool HangupSignalled() { return gHangup != 0; }

void EndWithoutMemorySignalSafe() {
  RestoreConsoleTtySignalSafe();
  RestoreLinesSignalSafe();
  RemoveSysopSocketSignalSafe();
  AppendFatalRecord(kOutOfMemory);
  TellCauseSignalSafe("out of memory", 0);
  _exit(0);
}

}  // namespace hw

// The services driver/machine.h declares, on the room's own state above.
using namespace hw;

bool TerminationRequested() { return gTermination != 0; }
