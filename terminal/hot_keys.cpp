// The F7 and F10 traps and the termination request, served at every step of the program. A
// handler's own key stays queued while the handler runs and is served after it; the other key
// stays live.
#include "terminal/hot_keys.h"

#include <string>

#include "driver/door_clock.h"
#include "driver/local_console.h"
#include "driver/machine.h"
#include "driver/serial_port.h"
#include "session/closing.h"
#include "session/session_state.h"
#include "terminal/line_input.h"
#include "terminal/sysop_interventions.h"

namespace {

bool gChatRunning = false;
bool gReturnRunning = false;
bool gChatClockStopped = false;  // the chat itself runs: its time is given back, so none runs out

// Marks a handler as running for its lifetime, also when the way out unwinds through it.
class HandlerRunning {
 public:
  explicit HandlerRunning(bool& flag) : flag_(flag) { flag_ = true; }
  ~HandlerRunning() { flag_ = false; }
  HandlerRunning(const HandlerRunning&) = delete;
  HandlerRunning& operator=(const HandlerRunning&) = delete;

 private:
  bool& flag_;
};

unsigned gChatsDone = 0;

// Holds a shared text aside for the handler's own prompts and prints, and puts it back after.
class SetAside {
 public:
  explicit SetAside(std::string& text) : text_(text) { kept_.swap(text_); }
  ~SetAside() { text_.swap(kept_); }
  SetAside(const SetAside&) = delete;
  SetAside& operator=(const SetAside&) = delete;

 private:
  std::string& text_;
  std::string kept_;
};

// F7: the sysop chats with the caller; the time spent chatting is given back. What the
// interrupted step was holding (the text and colour of a print, a finished answer, the caller's
// queued answers) is set aside, so the chat's own pause neither prints nor consumes it.
void ChatHandler() {
  HandlerRunning running(gChatRunning);
  SetAside outText(Session.OutText), remotePrefix(Session.RemotePrefix), ansiAttr(Session.AnsiAttr),
      answer(Session.Answer), typeAhead(Session.TypeAhead);

  double remaining = Session.EndTime - ClockSeconds();
  {
    HandlerRunning clockStopped(gChatClockStopped);
    NoAnswerAwaited chatting;
    std::string pending;
    SysopChat(pending);
  }
  Session.EndTime = static_cast<float>(ClockSeconds() + remaining);
  PagePause();
  ++gChatsDone;
}

// F10: the sysop sends the caller back to the BBS.
[[noreturn]] void ReturnHandler() {
  HandlerRunning running(gReturnRunning);
  std::string scratch;
  SysopReturnNotice(scratch);
  CloseDoor(Session.Title);
}

// Asked by the driver on every turn of a send that waits on the line (the caller's XOFF, CTS,
// a full line): true when a way out is due, so the byte is given up and the door's own path
// (the F10 handler, the time limit, the idle limit, the closing) ends it. Otherwise a caller who
// holds the line would hold the door for ever.
bool WayOutDue() {
  if (Session.Closing || gReturnRunning || HotKeyPending(kScanF10)) return true;
  const double now = ClockSeconds();
  if (!gChatClockStopped && now > Session.EndTime) return true;
  return AnswerAwaited() && now > Session.IdleDeadline;
}

}  // namespace

void ArmHotKeys(bool chatKey) {
  ArmHotKey(kScanF7, chatKey);
  ArmHotKey(kScanF10, true);
  SendWaitBreakHook =
      WayOutDue;  // from here on the door has ways out that a held line must not stop
}

void DisarmHotKeys() {
  ArmHotKey(kScanF7, false);
  ArmHotKey(kScanF10, false);  // the way-out check stays: the closing itself disarms the keys
}

unsigned ChatsDone() { return gChatsDone; }

void ServiceHotKeys() {
  if (Session.Closing) return;  // already on the way out
  if (TerminationRequested()) CloseDoor(Session.Title);
  if (!gReturnRunning && TakeHotKey(kScanF10)) ReturnHandler();
  if (!gChatRunning && TakeHotKey(kScanF7)) ChatHandler();
}
