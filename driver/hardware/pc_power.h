// Power and cabling of the virtual PC: which terminal is the sysop's console, which transport is
// the wire behind a COM port, signals, and the way out. Only driver/ includes this.
#pragma once

#include <string>
#include <vector>

namespace hw {

struct MachineSetup {
  bool localStart = false;  // command line empty or LOCAL: stdin/stdout is the sysop's console
  std::string title = "Cyclescope";  // names the door in the record a crash leaves in TRIWAVES.ERR
};

// Reads TRIWAVES_CONSOLE, TRIWAVES_LINE, TRIWAVES_TELNET, TRIWAVES_CHARSET, TRIWAVES_CLOCK,
// installs the signal handlers and attaches the console when it is already known.
// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed.
void ReserveStandardDescriptors();

// Returns why TRIWAVES_CONSOLE was refused (it names no terminal), or that another program (a
// shell) has that terminal's foreground; or nothing.
std::string PowerOn(const MachineSetup& setup);

// Plugs a transport into COM port `comNumber` (1..4): TRIWAVES_LINE when set, else `hint` (for
// example "fd:5" from a drop file), else stdio. Returns 0, or a run-time error code when the
// transport cannot be opened. hintRaw: the hint's line carries no telnet (TRIWAVES_LINE unset).
int ConnectLine(int comNumber, const std::string& hint, bool hintRaw = false);
// stdin is a socket, or a terminal whose session this process's group leads: a program handed
// stdin/stdout over, since a shell gives each job a process group of its own.
bool StdioHandedOverByProgram();
// Whether the modem on COM port comNumber is cabled for hardware flow, as the driver's flow mode
// asks: the line then honours CTS itself (a serial device checks it before every byte, and
// nothing is written to the device while it is off), for every wire plugged in there. The
// driver's own CTS check covers only the byte it writes; the bytes the wire and the kernel hold
// after it would otherwise still go to a modem that has dropped CTS.
void CableCtsFlow(int comNumber, bool on);

// The caller's terminal on COM port comNumber, while TRIWAVES_CHARSET=auto leaves its character
// set to be found: whether it still is, the wait for its answer to a cursor position request
// (false when none came in time; the answer never reaches the UART), and the choice.
bool CallerCharsetUndecided(int comNumber);
// TRIWAVES_CHARSET as the line half reads it: "auto", "cp437" or "utf8".
std::string CallerCharsetSettingName();
void ExpectCursorReport(int comNumber);
bool AwaitCursorReport(int comNumber, double seconds, int& column);
void UseCallerCharset(int comNumber, bool utf8);

// What ConnectLine plugs in for `hint`: TRIWAVES_LINE, else the hint, else "stdio".
std::string LineSetting(const std::string& hint);
// Why a line setting can never be opened, found before anything is read ("tcp:h:99999: port
// 99999 is outside 1-65535"); empty when it may be.
std::string LineSettingProblem(const std::string& setting);

// `--check`: what is wrong with TRIWAVES_LINE, TRIWAVES_CONSOLE, TRIWAVES_CHARSET,
// TRIWAVES_TELNET, XDG_RUNTIME_DIR and the socket folder, one line each, looked at without
// changing anything; empty when nothing is.
std::vector<std::string> MachineSettingProblems();

// Sets the IRQ jumper of COM port comNumber's card (1..7; 0 keeps the card's usual line), so the
// card interrupts on the line the configuration names, whatever that is.
void SetComIrqJumper(int comNumber, int irq);

// A local session started by a BBS: whoever is on stdin/stdout is the sysop.
void AttachStdioConsole();
// After the caller's line is connected: when that line is not stdin/stdout (TRIWAVES_LINE, else
// the drop file's hint, names another transport), a terminal on stdin/stdout is the sysop's
// console, unless one is attached already.
void AttachStdioConsoleBesideLine(const std::string& hint);
// A notice before any line is connected (a missing drop file): a terminal on stdin/stdout shows
// it as the console, since nobody is being served there yet.
void AttachStdioTtyConsole();

// Writes one line to stderr, unless stderr is the caller's line or the console (or stdin/stdout).
void TellSysopOnStderr(const std::string& text);
std::string ConsoleDeviceName();  // "/dev/pts/3", or "none"
// syslog(3), LOG_USER, as "triwaves" with the door's pid: `journalctl -t triwaves` shows it.
enum class LogPriority { Error, Warning };
void RecordInSystemLog(const std::string& text, LogPriority priority);
// While listen: waits for its caller, a connection that closes before it has sent a byte (a port
// scan, a reset) is no caller: the door goes on waiting, and `notice` gets a line saying so.
using LineNotice = void (*)(const std::string& text);
void SetLineNotice(LineNotice notice);
// Just before the door greets its caller on COM port comNumber. listen: only: when the
// connection taken has closed without a byte, the door waits for the next one and cables it in
// its place (true); otherwise the listening ends (false). Other lines: false.
bool ReplaceSilentCaller(int comNumber);
// Why the last ConnectLine failed, in words ("listen:127.0.0.1:2323: Address already in use").
std::string LineFailure();

// Set by SIGTERM or SIGINT: the door should close through its normal closing path.
bool TerminationRequested();

// Restores the console (modes, colours, cursor, full window), the line's terminal modes, and
// exits with the status. Safe to call more than once.
[[noreturn]] void PowerOff(int status);
// Memory ran out where nothing more can be allocated: terminals restored, the out-of-memory
// record, exit status 0, without allocating (see signals.h).
[[noreturn]] void PowerOffWithoutMemory();

}  // namespace hw
