// The door's prompts: the edited answer line with ";" type-ahead, the single key, the paged line
// end and the page pause. Every waiting loop serves the hot keys and runs the watchdogs on each
// pass, and sleeps in the console's key read when nothing is waiting.
#include "terminal/line_input.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "common/plain_text.h"
#include "driver/door_clock.h"
#include "driver/local_console.h"
#include "driver/serial_port.h"
#include "session/session_state.h"
#include "terminal/colour_output.h"
#include "terminal/error_handler.h"
#include "terminal/hot_keys.h"
#include "terminal/watchdogs.h"

namespace {

bool gAnswerAwaited = false;

// Marks an input loop for its lifetime, also when the way out unwinds through it.
class AwaitingAnswer {
 public:
  AwaitingAnswer() : saved_(gAnswerAwaited) { gAnswerAwaited = true; }
  ~AwaitingAnswer() { gAnswerAwaited = saved_; }
  AwaitingAnswer(const AwaitingAnswer&) = delete;
  AwaitingAnswer& operator=(const AwaitingAnswer&) = delete;

 private:
  bool saved_;
};

bool Ending() { return Session.SessionEnding == 1; }

void TrimInPlace(std::string& text) { text = TrimSpaces(text); }

// Letters of an ordinary key are upper-cased; an extended key's scan code is left as it is, so
// that no scan code turns into another key.
void UpperCaseKey(std::string& key) {
  if (!key.empty() && key[0] == '\0') return;
  for (char& c : key) c = UpperLetter(c);
}

void StartIdleTimer() {
  double now = ClockSeconds();
  Session.IdleDeadline = static_cast<float>(std::floor(now + kIdleLimitMinutes * 60));
  Session.IdleWarnAt = static_cast<float>(std::floor(now + kIdleWarnSeconds));
}

// Every deadline a waiting prompt has is known: the next change of the minutes on the status
// line, the idle warning and limit, the time limit. The key read sleeps until the nearest one
// (just past it, as the checks compare strictly), not by the second.
void WakeForWatchdogs() {
  constexpr double kJustPast = 0.01;
  const double now = ClockSeconds();
  const double minutesLeft = std::floor((Session.EndTime - now) / 60);
  double next = Session.EndTime - 60 * minutesLeft;  // the minutes shown drop by one here
  if (next <= now) next = now + 60;
  if (Session.EndTime > now) next = std::min(next, static_cast<double>(Session.EndTime));
  if (Session.IdleWarned != 1 && Session.IdleWarnAt > now)
    next = std::min(next, static_cast<double>(Session.IdleWarnAt));
  if (Session.IdleDeadline > now) next = std::min(next, static_cast<double>(Session.IdleDeadline));
  WakeAtClock(next + kJustPast);
}

void RunWatchdogs() {
  TimeLimitCheck();
  TimeLeftTick(Session.EndTime);
  InactivityCheck(Session.IdleWarnAt, Session.IdleWarned, Session.IdleDeadline);
  WakeForWatchdogs();
}

// A local session whose keyboard is gone (or never was) and has no key left has nobody to answer
// the prompt: end the door through its closing path instead of waiting, and log why.
void LeaveWhenNobodyCanAnswer(const std::string& keyRead) {
  if (!keyRead.empty() || CallerConnected() || LocalKeyboardPresent()) return;
  if (Session.SessionEnding == 1)
    LeavePath();  // a lost carrier, recorded already: one event, one record
  Session.OutText = Session.Title + " closed: no local keyboard to answer a prompt on " +
                    DateText() + " at " + TimeText();
  AppendErrorLog(Session.BaseName);
  Session.OutText.clear();
  LeavePath();
}

// One byte from the caller, or nothing.
std::string PortByte() {
  std::string key;
  if (InputReady()) {
    key = std::string(1, static_cast<char>(ReadByte()));
    CarrierCheck();
  }
  return key;
}

// The next key of an answer: queued type-ahead first, then the sysop's keyboard, then one byte
// from the caller. Bytes waiting at the port are taken one per pass, each its own key, so an
// Enter that arrives together with other bytes still ends the line. The keyboard read sleeps
// only when the port has nothing waiting either.
void FetchAnswerKey() {
  if (!Session.TypeAhead.empty()) {
    Session.LastKey = Session.TypeAhead.substr(0, 1);
    Session.TypeAhead.erase(0, 1);
    return;
  }
  bool portWaiting = CallerConnected() && InputReady();
  Session.LastKey = portWaiting ? LocalKeyPoll() : LocalKeyRead();
  if (Session.LastKey.empty() && CallerConnected()) Session.LastKey = PortByte();
}

// "a;b;c" answers this prompt with a and queues b and c, each ended by CR, for the next ones.
void SplitTypeAhead() {
  std::size_t p = Session.Answer.find(';');
  if (p == std::string::npos) return;
  Session.TypeAhead += Session.Answer.substr(p + 1);
  Session.Answer.erase(p);
  for (char& c : Session.TypeAhead)
    if (c == ';') c = '\r';
  Session.TypeAhead += '\r';
}

// Backspace as a PC sends it (BS), Ctrl-G, and DEL, which today's terminals send for Backspace
// (the sysop's keyboard gives BS for either).
bool IsEraseKey(const std::string& key) { return key == "\b" || key == "\a" || key == "\x7f"; }

bool IsPrintableKey(const std::string& key) {
  return key > std::string(1, '\x1f') && key < std::string(1, '\x80');
}

// A printable key joins the answer and is echoed; a second space in a row is not kept.
// Returns false when the answer is full: the key is dropped and the line ends.
bool TakePrintableKey(const std::string& key) {
  std::string& answer = Session.Answer;
  if (answer.size() >= static_cast<std::size_t>(kAnswerLimit)) {
    answer += '\r';
    return false;
  }
  answer += key;
  if (answer.size() >= 2 && answer.compare(answer.size() - 2, 2, "  ") == 0) {
    answer = TrimTrailing(answer);
    answer += ' ';
    EraseLastChar();
  }
  std::string echo = key;
  PrintBrightWhite(echo);
  return true;
}

// The line-input loop: returns once the answer is complete.
void EditAnswer() {
  unsigned chatsSeen = ChatsDone();
  for (;;) {
    ServiceHotKeys();
    // After a chat the prompt's line is gone from the screen: what was typed before it goes too.
    if (ChatsDone() != chatsSeen) {
      chatsSeen = ChatsDone();
      Session.Answer.clear();
    }
    RunWatchdogs();
    if (Ending()) LeavePath();
    FetchAnswerKey();
    LeaveWhenNobodyCanAnswer(Session.LastKey);
    const std::string key = Session.LastKey;

    if (IsEraseKey(key)) {  // an empty answer has nothing to erase
      if (!Session.Answer.empty()) {
        Session.Answer.pop_back();
        EraseLastChar();
      }
    } else if (key == "\r") {
      NewLine("");
      Session.IdleWarned = 0;
      SplitTypeAhead();
      TrimInPlace(Session.Answer);
      return;
    } else if (IsPrintableKey(key)) {
      if (!TakePrintableKey(key)) return;
    }
    CarrierCheck();
  }
}

// One key, the caller's first; `sleep`: the keyboard read sleeps when nothing is waiting.
void ReadOneKey(std::string& key, bool sleep) {
  key.clear();
  if (InputReady()) key = std::string(1, static_cast<char>(ReadByte()));
  else key = sleep ? LocalKeyRead() : LocalKeyPoll();
  UpperCaseKey(key);
}

}  // namespace

void LineInput() {
  if (Ending()) return;
  // The idle limit counts from the prompt's first byte: a caller who holds the line while the
  // prompt goes out has not answered either.
  AwaitingAnswer awaiting;
  StartIdleTimer();
  TimeLeftNotice();
  std::string prompt = Session.OutText + " ";
  PrintBrightWhite(prompt);
  Session.OutText.clear();

  Session.Answer.clear();
  Session.LineCount = 0;
  Session.IdleWarned = 0;
  FlushInput();

  EditAnswer();

  Session.LastKey.clear();
  TrimInPlace(Session.Answer);
  NewLine(Session.OutText);
}

void WaitKey() {
  if (Ending()) return;
  Session.LineCount = 0;
  StartIdleTimer();
  Session.Answer.clear();
  AwaitingAnswer awaiting;
  while (Session.Answer.empty()) {
    ServiceHotKeys();
    RunWatchdogs();
    ReadOneKey(Session.Answer, true);
    LeaveWhenNobodyCanAnswer(Session.Answer);
    if (Ending()) break;
  }
  if (Ending()) LeavePath();
}

void GetKey(std::string& key) { ReadOneKey(key, false); }

void PagedNewLine() {
  if (Ending()) {
    NewLine(" ");
    return;
  }
  TimeLimitCheck();
  TimeLeftTick(Session.EndTime);
  CarrierCheck();
  NewLine(Session.OutText);
  Session.LineCount += 1;
  if (Session.LineCount == kPageLines) PagePause();
}

void PagePause() {
  if (Ending()) {
    Session.LineCount = 0;
    return;
  }
  Session.LineCount = 0;
  PressEnterPrompt(Session.OutText);
  LineInput();
}

void ProperCase(std::string& name) {
  std::string lowered;
  for (char c : name) lowered += LowerLetter(c);
  TrimInPlace(lowered);
  std::string result;
  if (!lowered.empty()) result = std::string(1, UpperLetter(lowered[0]));
  for (std::size_t i = 1; i < lowered.size(); ++i) {
    char c = lowered[i];
    if (result.back() == ' ') {
      if (c == ' ') continue;  // runs of spaces collapse to one
      c = UpperLetter(c);
    }
    result += c;
  }
  TrimInPlace(result);
  name = result;
}

bool AnswerAwaited() { return gAnswerAwaited; }

NoAnswerAwaited::NoAnswerAwaited() : saved_(gAnswerAwaited) { gAnswerAwaited = false; }
NoAnswerAwaited::~NoAnswerAwaited() { gAnswerAwaited = saved_; }
