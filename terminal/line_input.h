// Reading the caller's and the sysop's answers: the edited line with ";" type-ahead, one key,
// the paged line end and the page pause, and the name routine.
#pragma once

#include <string>

constexpr int kAnswerLimit = 253;  // LineInput takes typed text while the answer is shorter
constexpr int kPageLines = 23;

void LineInput();  // prompt from Session.OutText, result in Session.Answer
void WaitKey();  // one key, upper-cased, in Session.Answer
void GetKey(std::string& key);  // one key string or empty, upper-cased, never waits
void PagedNewLine();  // ends the line of Session.OutText; pauses after every 23rd
void PagePause();
void ProperCase(std::string& name);

// True while a LineInput or WaitKey loop waits for its answer, so its idle limit applies.
bool AnswerAwaited();
// While one lives, no answer is awaited (a chat opened from a prompt has no idle limit); a prompt
// inside it awaits its own again.
class NoAnswerAwaited {
 public:
  NoAnswerAwaited();
  ~NoAnswerAwaited();
  NoAnswerAwaited(const NoAnswerAwaited&) = delete;
  NoAnswerAwaited& operator=(const NoAnswerAwaited&) = delete;

 private:
  bool saved_;
};
