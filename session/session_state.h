// SessionState: the one record of the run, shared by every layer (the reason this header
// includes nothing of the door's own). Numbers are single precision like the rest of the door;
// texts are byte strings (any byte 0..255).
#pragma once

#include <array>
#include <string>
#include <vector>

constexpr int kTableSlots = 61;  // slots 0..60

enum TableRow : int { Settings = 0, CallerLines = 1 };

// Settings row slots.
enum SettingsSlot : int {
  ConfigPath = 0,  // BaseName + ".cfg"; start-up
  DropKind = 2,  // "SPITFIRE", "WILDCAT", "DOOR.SYS BBS", "DOOR32.SYS BBS", "DOS"; drop readers
  BbsName = 3,  // BBSNAME, upper-cased; "DOS" in a local logon; ReadConfig, local logon
  SysopFirst = 4,  // SFIRST; ReadConfig (stored only)
  SysopLast = 5,  // SLAST; ReadConfig (stored only)
  DropPath = 6,  // the command line, trimmed and upper-cased; start-up
  DoorTime =
      7,  // DOORTIME minutes, then the smaller of it and MinutesLeft; ReadConfig, DetectDropFile
  AnsiBulletin = 8,  // ANSIBULL; ReadConfig (stored only)
  MonoBulletin = 9,  // MONOBULL; ReadConfig (stored only)
  HowMany = 10,  // HOWMANY; ReadConfig (stored only)
};

// CallerLines row: slot n holds drop-file line n, trimmed; these slots carry meaning after the
// drop-file converters have run.
enum CallerSlot : int {
  UserName = 2,  // proper-cased by StartSession; "No Name" once DrawStatusLine finds it empty
  ConnectBaud = 5,  // "0" = local session
  ComPort = 6,  // "0" = none
  MinutesLeft = 7,
  AnsiFlag = 10,  // "TRUE" = ANSI colour
  SecurityLevel = 11,
  LockedRate = 20,  // the BBS's locked port rate
  PortRate = 50,  // chosen by StartSession
};

struct SessionState {
  // No "{}" initialiser: every slot starts as an empty string anyway, and clang 14 crashes on
  // one here in C++20.
  std::array<std::array<std::string, kTableSlots>, 2> SessionTable;

  std::array<float, 5> ComIrq{};  // COM1..COM4 IRQ lines (index 1..4); ReadConfig
  float LocalOnly = 0;  // 1 = local screen only; start-up, carrier watch
  float HandlerDepth =
      0;  // > 0 while the error handler runs: what it prints stays local; ErrorHandler
  float LineCount =
      0;  // lines since the last reset; PagedNewLine, LineInput, WaitKey, PagePause, ClearScreen
  float EndTime = 0;  // seconds (ClockSeconds) when the caller's time is up; SetEndTime, F7 handler
  float TimeNoticeArmed = 0;  // TimeLeftTick sets, TimeLeftNotice clears
  float SessionEnding = 0;  // 1 = the door is to end; watchdogs, carrier watch
  float NextNoticeAt = 0;  // TimeLeftNotice
  std::string MinutesLeftText;  // minutes last drawn on the status line; TimeLeftTick
  std::string Title = "Cyclescope";
  std::string Version = "Ver. 1.0e";
  std::string BaseName = "TRIWAVES";
  std::string OutText;  // shared print buffer; every print routine empties it
  std::string
      RemotePrefix;  // bytes for the caller ahead of the next coloured print; NewLine, ClearScreen, Shutdown
  std::string
      AnsiAttr;  // SGR parameters of the next coloured print; fixed-colour routines, ClearScreen
  std::string LastKey;  // key being handled by LineInput

  std::string Answer;  // result of LineInput and WaitKey
  std::string TypeAhead;  // answers queued by ";"; LineInput
  float IdleDeadline = 0;  // LineInput, WaitKey
  float IdleWarnAt = 0;  // LineInput, WaitKey
  float IdleWarned = 0;  // LineInput, InactivityCheck
  float DeviceErrorAttempts = 0;  // ErrorHandler; never reset
  bool PortOpenedForCaller =
      false;  // StartSession opened the port for a remote caller; ClosePort paths clear it
  std::string LineHint;  // transport a drop file names ("fd:5" for a socket handle); drop readers
  bool LineHintRaw =
      false;  // the BBS has spoken telnet on the hinted line already (its own bridge); drop readers
  std::string
      LineHintNotice;  // what the sysop is told about how the drop file's line was read; drop readers
  bool StdioFromBbs =
      false;  // stdin/stdout were handed over by a program, not a sysop's shell; start-up
  bool Closing =
      false;  // CloseDoor or Shutdown has begun: hot keys and termination requests no longer act
  std::string
      CallerCharset;  // "UTF-8" or "CP437" once the door found it out (TRIWAVES_CHARSET=auto); start-up
  std::string
      FailureCause;  // the failing operation's cause in words, for the sysop; ErrorHandler shows it
  std::string
      ConfigProblem;  // why the configuration made a remote start local, told to the sysop; ReadConfig
  std::vector<std::string>
      StartNotices;  // what start-up could not use, for under the title; TellNotice
  bool NoticesOnScreen =
      false;  // the notices are under the title on the console; Show/WipeNoticesUnderTitle
  std::string
      DropPathAsGiven;  // the command line trimmed but not upper-cased: the drop file is opened by it; start-up
  bool RloginCaller = false;  // RLOGIN on the command line: the hand-over says who calls; start-up
  std::string CallerBoard;  // the board an rlogin caller comes from ("" when unknown); RloginLogon
  // The caller's terminal's background as the SGR number that set it (0 its own, 44 blue): the
  // one it paints with now, and the one the door's colours give its next text; colour output.
  int CallerBackground = 0;
  int CallerTextBackground = 0;
};

extern SessionState Session;

// Slot accessors: Setting(BbsName), Caller(UserName), Caller(31) for a raw line.
inline std::string& Setting(int slot) { return Session.SessionTable[Settings][slot]; }
inline std::string& Caller(int slot) { return Session.SessionTable[CallerLines][slot]; }

// Output reaches the local screen only: a local session, a lost carrier, or the error handler's
// own lines.
inline bool OutputStaysLocal() { return Session.LocalOnly != 0 || Session.HandlerDepth != 0; }

// Back to the start values (tests, and nothing else, run more than one session per process).
void ResetSessionState();
