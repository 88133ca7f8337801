// Bringing the PC up and down for the session layer: power on, the caller's line, the sysop's
// console, termination requests, and the way out with the terminals restored. The PC implements
// most of these itself (driver/hardware/mainboard/, driver/hardware/line/: the caller's line is the
// COM port it cabled last); starting it, cabling the line as configured and the sysop's news are
// the driver's (machine.cpp).
#pragma once

#include <string>
#include <vector>

// Descriptors 0, 1 and 2 that are closed are opened on /dev/null, before the door opens anything
// else: a pipe or a file that took one of their numbers would be read or written as them.
void ReserveStandardDescriptors();
// The title names the door in the record a crash leaves in the error log.
// Returns a notice for the log when the console setting was refused or the console is shared
// with a shell, else nothing.
std::string StartMachine(bool localStart, const std::string& title);
// Cables COM port comNumber to the caller's transport, its card jumpered to irq (0: the usual
// line), the line honouring CTS itself when the port is to be opened with RTS/CTS flow. hintRaw:
// the drop file's line carries the caller's bytes without telnet (the BBS's own bridge), unless
// TRIWAVES_LINE names another. Returns 0 or a run-time error code.
int ConnectCallerLine(int comNumber, const std::string& hint, int irq = 0, bool ctsFlow = false,
                      bool hintRaw = false);
// stdin/stdout were handed over by a program rather than a sysop's shell: a socket, or a terminal
// whose session the door's own process group leads (a BBS spawning it on a pty of its own, as
// forkpty and node-pty do; a shell gives each job a group of its own).
bool StdioHandedOverByProgram();
// Just before the title: a listen: connection that closed without a byte was no caller (a port
// scan, a reset). True when the door has noted it on the console and taken the next connection
// in its place (the caller's terminal is then to be asked again); false once the caller is the
// one on the line.
bool TakeNextCallerIfNoneYet();
// A caller handed over by rlogin (RLOGIN on the command line): the caller's line, once
// connected, speaks rlogin; the client's hand-over comes first, and nothing of it is a key.
void SpeakRloginOnCallerLine();
enum class HandoverEnd {
  Complete,  // the three fields are known, and the client has had its answer
  Malformed,  // not an rlogin client: the first byte was no NUL
  TooLong,  // no end of it within the longest hand-over taken
  Stalled,  // not complete within the time given
  HungUp,  // the client went away first
};
struct RloginHandover {
  std::string clientUser, serverUser, terminal;  // as sent, any bytes but NUL
};
// Waits (sleeping, on the door's clock) at most `seconds` for the hand-over on the caller's line.
HandoverEnd AwaitRloginHandover(double seconds, RloginHandover& handover);
// One line of plain text to a caller the door will not serve, before any port is opened.
void SayOnCallerLine(const std::string& text);
// The caller's network address ("192.0.2.7:50123"), or "" when the line is no network socket.
std::string CallerPeerName();
void ShowConsoleOnStdio();
// A notice before any caller is served (a missing drop file) shows on a terminal on stdin/stdout.
void ShowConsoleForNotice();
// Words for the sysop beside TRIWAVES.ERR: one line to stderr when stderr is neither the caller's
// line nor the console, and the same to the system log (syslog(3) as "triwaves"; a failure the
// door ends on at LOG_ERR, a notice it goes on after at LOG_WARNING).
enum class SysopNews { Notice, Failure };
void TellSysop(const std::string& text, SysopNews kind = SysopNews::Notice);
// An error-log record TRIWAVES.ERR could not take: to stderr and the system log (LOG_ERR).
void KeepRecordElsewhere(const std::string& record);
// The line setting the caller's line is opened from: TRIWAVES_LINE, else the hint, else "stdio"
// ("listen:127.0.0.1:2323"); and why the last try failed, in words.
std::string CallerLineSetting(const std::string& hint);
std::string CallerLineFailure();
// Why TRIWAVES_LINE can never be opened, said before the door starts; empty when it may be.
std::string CallerLineSettingProblem();
// `--check`: what is wrong with TRIWAVES_LINE, TRIWAVES_CONSOLE, TRIWAVES_CHARSET,
// TRIWAVES_TELNET, XDG_RUNTIME_DIR and the socket folder, one line each, looked at without
// changing anything; empty when nothing is.
std::vector<std::string> MachineSettingProblems();
// The caller's terminal when TRIWAVES_CHARSET=auto (the default): whether its character set is
// still to be found, the wait for its answer to a cursor position request, and the choice.
std::string CallerCharsetSetting();  // "auto", "cp437" or "utf8"
bool CallerCharsetToFind();
void ExpectCallerCursorReport();
bool AwaitCallerCursorReport(double seconds, int& column);
void UseCallerCharset(bool utf8);
// The sysop's console as a device name ("/dev/pts/3"), or "none".
std::string ConsoleName();
// Set by SIGTERM or SIGINT: the door should close through its normal closing path.
bool TerminationRequested();
// Restores the console (modes, colours, cursor, full window), the line's terminal modes, and
// exits with the status. Safe to call more than once.
[[noreturn]] void StopMachine(int status);
// The way out when memory ran out past the point of allocating anything: the terminals restored,
// the out-of-memory record in the log, exit status 0.
[[noreturn]] void StopMachineWithoutMemory();
