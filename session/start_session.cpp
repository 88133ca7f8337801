// StartSession, which turns the caller record into an open line, a time limit and the status
// line.
#include "session/start_session.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "common/number_text.h"
#include "common/plain_text.h"
#include "driver/door_clock.h"
#include "driver/machine.h"
#include "driver/serial_port.h"
#include "session/caller_charset.h"
#include "session/drop_files.h"
#include "session/local_logon.h"
#include "session/rlogin_logon.h"
#include "session/session_state.h"
#include "session/sysop_reach.h"
#include "terminal/error_handler.h"
#include "terminal/sysop_notices.h"
#include "terminal/hot_keys.h"
#include "terminal/colour_output.h"
#include "terminal/line_input.h"
#include "terminal/status_line.h"

namespace {

struct PortArguments {
  int port = 0, irq = 0, dataBits = 0, parity = 0;
  std::uint32_t rate = 0;
  int flow = 0;
};

// A rate that is no 32-bit rate (negative, or past the range) keeps the line's settings.
std::uint32_t RateOf(const std::string& text) {
  double rate = NumberValue(text);
  if (!(rate >= 1) || rate > 4294967295.0) return 0;
  return static_cast<std::uint32_t>(rate);
}

// A COMnIRQ the driver cannot be served on (8 and up, negative) would leave the caller deaf: the
// port's standard line is taken instead, and the sysop is told once, on the console and in the log.
int ServedIrq(int port, float configured) {
  const long irq = std::lround(configured);
  if (irq == 0 || ServableIrq(static_cast<int>(irq))) return static_cast<int>(irq);
  const std::string notice = "COM" + std::to_string(port) +
                             "IRQ=" + TrimSpaces(NumberText(configured)) +
                             " cannot be served: COM" + std::to_string(port) + " uses IRQ " +
                             std::to_string(StandardIrq(port));
  NewLine("");
  NewLine(std::string(notice));
  TellNotice(notice);
  return 0;
}

// listen: may wait long for its caller: the sysop sees what it waits on and how it is set up.
void ShowWaitForCaller() {
  const std::string setting = CallerLineSetting(Session.LineHint);
  const std::string listen = "listen:";
  if (setting.rfind(listen, 0) != 0) return;
  NewLine("");
  PrintBrightWhite("Waiting for a caller on " + setting.substr(listen.size()));
  NewLine("");
  PrintBrightCyan("Drop file: " + Session.DropPathAsGiven);
  NewLine("");
  PrintBrightCyan("Charset: " + CallerCharsetSetting());
  NewLine("");
  PrintBrightCyan("Console: " + ConsoleName());
  NewLine("");
  if (ConsoleName() != "none") {
    PrintBrightCyan("Ctrl-C, Esc or F10 ends the wait");
    NewLine("");
  }
}

// A drop file whose line the door had to read another way than it says: the sysop is told once,
// before the port opens, so never on the caller's line.
void TellHowTheLineWasRead() {
  if (Session.LineHintNotice.empty() || CallerLineSetting(Session.LineHint) != Session.LineHint)
    return;
  NewLine("");
  NewLine(std::string(Session.LineHintNotice));
  TellNotice(Session.LineHintNotice);
}

// The caller's line. The COM number only picks one of the four UARTs; the caller is wherever the
// line is bound, so a number outside 1..4 (a node number, "COM0" of a socket door) opens COM1.
PortArguments RemotePort() {
  Caller(PortRate) =
      NumberValue(Caller(LockedRate)) > 2400 ? Caller(LockedRate) : Caller(ConnectBaud);
  PortArguments args;
  double comNumber = std::round(NumberValue(Caller(ComPort)));
  args.port = comNumber >= 1 && comNumber <= 4 ? static_cast<int>(comNumber) : 1;
  args.irq = ServedIrq(args.port, Session.ComIrq[static_cast<std::size_t>(args.port)]);
  args.dataBits = 8;
  args.parity = 0;
  args.rate = RateOf(Caller(PortRate));
  args.flow = 3;  // XON/XOFF and RTS/CTS
  ShowWaitForCaller();
  Guarded([&] {
    const int error = ConnectCallerLine(args.port, Session.LineHint, args.irq,
                                        FlowUsesRtsCts(args.flow), Session.LineHintRaw);
    Session.FailureCause = error != 0 ? CallerLineFailure() : "";
    return error;
  });
  return args;
}

}  // namespace

void StartSession(float& localOnly) {
  PortArguments args;  // all 0: no port
  std::string node;
  if (localOnly == 1 && Session.RloginCaller) TurnAwayRloginCaller();
  if (localOnly == 1) {
    LocalLogon();
  } else if (Session.RloginCaller) {
    args = RemotePort();  // the socket on stdin/stdout, speaking rlogin
    node = RloginLogon();
    Caller(PortRate) = Caller(ConnectBaud);
    args.rate = RateOf(Caller(PortRate));
    OfferSysopSocketForCaller(node);
  } else {
    Session.StdioFromBbs = StdioHandedOverByProgram();
    ReadDropLines();
    node = DropFileNode();
    DetectDropFile();
    TellHowTheLineWasRead();
    if (Caller(ConnectBaud) == "0") {
      localOnly = 1;
      ShowConsoleOnStdio();  // the BBS's local user sits on stdin/stdout
    } else {
      OfferSysopSocketForCaller(node);  // a listen: door waiting for its caller is listed too
      args = RemotePort();
    }
  }
  OpenPort(args.port, args.irq, args.dataBits, args.parity, args.rate, args.flow);
  Session.PortOpenedForCaller = args.port != 0;
  ProperCase(Caller(UserName));
  if (localOnly != 1) SetCarrierMode(1);
  if (localOnly != 1) DetectCallerCharset();
  // listen: a knock that went away without a word before the title was no caller; the next one
  // may be, and its terminal is asked afresh.
  while (localOnly != 1 && TakeNextCallerIfNoneYet()) DetectCallerCharset();
  SetEndTime();
  DrawStatusLine(Session.OutText);
}

void SetEndTime() {
  Session.EndTime = static_cast<float>(ClockSeconds() + NumberValue(Caller(MinutesLeft)) * 60 - 60);
}
