#include "terminal/colour_output_line_feed.h"

#include "session/session_state.h"

namespace {

constexpr char kEsc = '\x1b';
constexpr char kLf = '\n';
// A background is the SGR number that set it: 0 the terminal's own (black on a caller's
// screen), 40..47 and 100..107 the sixteen of the PC.
constexpr int kOwn = 0, kBlack = 40;

bool IsBlack(int background) { return background == kOwn || background == kBlack; }

// The background the caller's text would show is not the one it shows now.
bool ToSetAgain() {
  const int shown = Session.CallerBackground, wanted = Session.CallerTextBackground;
  return shown != wanted && !(IsBlack(shown) && IsBlack(wanted));
}

std::string Sgr(int background) {
  return std::string(1, kEsc) + "[" + std::to_string(background == kOwn ? 49 : background) + "m";
}

bool IsFinal(char c) { return c >= 0x40 && c <= 0x7E; }

}  // namespace

void CallerSgrSent(int background) {
  if (background < 0) return;
  Session.CallerBackground = Session.CallerTextBackground = background;
}

void BlackBeforeLineFeeds(std::string& bytes, std::size_t from) {
  bool setAgain = ToSetAgain();
  for (std::size_t i = from; i < bytes.size(); ++i) {
    if (!setAgain) {  // only an ESC or a LF can change anything
      while (i < bytes.size() && bytes[i] != kEsc && bytes[i] != kLf) ++i;
      if (i == bytes.size()) return;
    }
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c == kEsc && i + 1 < bytes.size() && bytes[i + 1] == '[') {
      std::size_t end = i + 2;
      while (end < bytes.size() && !IsFinal(bytes[end])) ++end;
      if (end == bytes.size()) return;
      if (bytes[end] == 'm') {
        CallerSgrSent(SgrBackground(std::string_view(bytes).substr(i + 2, end - i - 2)));
        setAgain = ToSetAgain();
      }
      i = end;
    } else if (c == kLf && !IsBlack(Session.CallerBackground)) {
      const std::string black = Sgr(kBlack);
      bytes.insert(i, black);
      i += black.size();
      Session.CallerBackground = kBlack;
      setAgain = ToSetAgain();
    } else if (setAgain && c >= 0x20 && c != 0x7F) {
      const std::string again = Sgr(Session.CallerTextBackground);
      bytes.insert(i, again);
      i += again.size();
      Session.CallerBackground = Session.CallerTextBackground;
      setAgain = false;
    }
  }
}
