#include "terminal/colour_output_line_feed.h"

#include <algorithm>
#include <string_view>

#include "session/session_state.h"

namespace {

constexpr char kEsc = '\x1b';
constexpr char kLf = '\n';
constexpr std::string_view kBlack = "40";

// A background is kept as the SGR parameter that set it: "" the terminal's own (black on a
// caller's screen), "44" blue. The door's colours are the sixteen of the PC.
bool IsBlack(std::string_view background) { return background.empty() || background == kBlack; }

bool SameOnScreen(std::string_view a, std::string_view b) { return a == b || (IsBlack(a) && IsBlack(b)); }

// `background` after the SGR parameters `sgr` ("1;37;44"; an empty one is 0) are applied.
void ApplySgr(std::string_view sgr, std::string& background) {
  for (std::size_t at = 0; at <= sgr.size();) {
    const std::size_t end = std::min(sgr.find(';', at), sgr.size());
    int n = 0;
    for (char c : sgr.substr(at, end - at))
      if (c >= '0' && c <= '9' && n < 1000) n = n * 10 + (c - '0');
    at = end + 1;
    if (n == 0 || n == 49) {
      background.clear();
    } else if ((n >= 40 && n <= 47) || (n >= 100 && n <= 107)) {
      background = std::to_string(n);
    }
  }
}

std::string Sgr(std::string_view parameters) {
  return std::string(1, kEsc) + "[" + std::string(parameters) + "m";
}

}  // namespace

void BlackBeforeLineFeeds(std::string& bytes) {
  std::string& shown = Session.CallerBackground;
  std::string& wanted = Session.CallerTextBackground;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c == kEsc && i + 1 < bytes.size() && bytes[i + 1] == '[') {
      std::size_t end = i + 2;
      while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) ++end;
      if (end == bytes.size()) return;
      if (bytes[end] == 'm') {
        const std::string_view sgr = std::string_view(bytes).substr(i + 2, end - i - 2);
        ApplySgr(sgr, shown);
        ApplySgr(sgr, wanted);
      }
      i = end;
      continue;
    }
    std::string insert;
    if (c == kLf && !IsBlack(shown)) {
      insert = Sgr(kBlack);
      shown = kBlack;
    } else if (c >= 0x20 && c != 0x7F && !SameOnScreen(shown, wanted)) {
      insert = Sgr(wanted.empty() ? "49" : wanted);
      shown = wanted;
    }
    if (insert.empty()) continue;
    bytes.insert(i, insert);
    i += insert.size();
  }
}
