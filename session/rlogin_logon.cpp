// The rlogin caller's logon: the hand-over read, the caller record filled from it, or the caller
// told in one line why the door will not serve him.
#include "session/rlogin_logon.h"

#include <string>

#include "common/node_lock.h"
#include "common/plain_text.h"
#include "driver/machine.h"
#include "session/closing.h"
#include "session/rlogin_boards.h"
#include "session/session_state.h"
#include "terminal/error_handler.h"
#include "terminal/sysop_notices.h"

namespace {

// A client sends its hand-over with the connection; a gateway relays it within moments.
constexpr double kHandoverSeconds = 5;
// Rlogin clients send the speed of their own terminal; a field without one gets a rate the
// status line can show, as fast as any a client names commonly.
constexpr const char* kSpeedNotGiven = "38400";
constexpr std::size_t kLongestShownName = 40;
constexpr std::size_t kLongestSpeedDigits = 9;

// Terminal types that take no ANSI colour; any other (every BBS terminal, xterm and its kin, a
// door code sent in place of one) does.
constexpr const char* kPlainTerminals[] = {"DUMB", "TTY", "ASCII", "GLASSTTY", "VT52", "NETWORK"};

std::string PeerText() {
  const std::string peer = CallerPeerName();
  return peer.empty() ? "the caller's line" : peer;
}

// One line for the caller, one for the sysop beside the log (no record: the log's kinds are the
// session's); the door ends without a session.
[[noreturn]] void Refuse(const std::string& toCaller, const std::string& why) {
  SayOnCallerLine(toCaller);
  TellSysop("RLOGIN: " + why, SysopNews::Failure);
  Session.OutText.clear();
  Shutdown(Session.OutText);
}

void TakeHandover(RloginHandover& handover) {
  const std::string seconds = std::to_string(static_cast<int>(kHandoverSeconds));
  switch (AwaitRloginHandover(kHandoverSeconds, handover)) {
    case HandoverEnd::Complete: return;
    case HandoverEnd::Malformed:
      Refuse("This door takes rlogin callers only: no rlogin hand-over came.",
             "a connection from " + PeerText() + " did not begin with an rlogin hand-over");
    case HandoverEnd::TooLong:
      Refuse("The rlogin hand-over is too long.",
             "the hand-over from " + PeerText() + " ran past 512 bytes");
    case HandoverEnd::Stalled:
      Refuse(
          "The rlogin hand-over did not complete within " + seconds + " seconds.",
          "the hand-over from " + PeerText() + " did not complete within " + seconds + " seconds");
    case HandoverEnd::HungUp: break;
  }
  // Gone before it said who it is (a port scan, a client given up): no caller, nothing to tell.
  Session.OutText.clear();
  Shutdown(Session.OutText);
}

// The lowest node free, up to the most the sysop allows; beyond it the caller is asked to try
// again, since another caller will soon leave a node free.
std::string TakeNode(int most) {
  std::string error;
  const int node = TakeLowestFreeNode(Session.BaseName + ".nodes", most, error);
  if (node == 0)
    Refuse("All " + std::to_string(most) + " nodes are busy: please try again later.",
           "all " + std::to_string(most) + " nodes busy, a caller from " + PeerText() +
               " turned away");
  if (node < 0)
    Refuse("The door cannot take a node now: please try again later.",
           "no node for a caller from " + PeerText() + " (" + error + ")");
  return std::to_string(node);
}

bool AllDigits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

void TurnAwayRloginCaller() {
  if (ConnectCallerLine(1, "") != 0) {
    Session.OutText.clear();
    Shutdown(Session.OutText);
  }
  Refuse("The door is closed just now. Please call again later.",
         "a caller from " + PeerText() + " turned away: " + Session.ConfigProblem);
}

bool RloginCommandLine(const std::string& dropPath) { return dropPath == "RLOGIN"; }

RloginTerminal ReadRloginTerminal(const std::string& field) {
  RloginTerminal terminal;
  const std::size_t slash = field.rfind('/');
  const std::string type = UpperCased(TrimSpaces(field.substr(0, slash)));
  for (const char* plain : kPlainTerminals)
    if (type == plain) terminal.ansi = false;
  if (slash == std::string::npos) return terminal;
  std::string speed = TrimSpaces(field.substr(slash + 1));
  speed.erase(0, std::min(speed.find_first_not_of('0'), speed.size()));
  if (AllDigits(speed) && speed.size() <= kLongestSpeedDigits) terminal.speed = speed;
  return terminal;
}

std::string RloginShownName(const std::string& field) {
  std::string name;
  for (char c : field) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F) name += c;
  }
  name = TrimSpaces(name);
  if (name.size() > kLongestShownName) name = TrimSpaces(name.substr(0, kLongestShownName));
  return name;
}

std::string RloginLogon() {
  RloginHandover handover;
  TakeHandover(handover);
  const RloginBoardsFile boards = ReadRloginBoards(Session.BaseName + ".boards");
  for (const std::string& problem : boards.problems) TellNotice(problem);
  const RloginCallerChoice choice =
      ChooseRloginCaller(boards, handover.clientUser, handover.serverUser);
  // Nothing of the hand-over is told: either field may be a password.
  if (!choice.allowed)
    Refuse("Your board may not call this door.", "refused a caller from " + PeerText() +
                                                     ": no board of " + Session.BaseName +
                                                     ".boards sent its password");
  Session.CallerBoard = RloginShownName(choice.board);
  const std::string node = TakeNode(boards.nodes);
  const RloginTerminal terminal = ReadRloginTerminal(handover.terminal);
  Caller(UserName) = RloginShownName(choice.name);
  Caller(ConnectBaud) = terminal.speed.empty() ? kSpeedNotGiven : terminal.speed;
  Caller(AnsiFlag) = terminal.ansi ? "TRUE" : "FALSE";
  Caller(SecurityLevel) = "N/A";
  // A board's own minutes stand in for DOORTIME for its callers.
  if (!choice.minutes.empty()) Setting(DoorTime) = choice.minutes;
  Caller(MinutesLeft) = Setting(DoorTime);
  Setting(DropKind) = "RLOGIN";
  return node;
}
