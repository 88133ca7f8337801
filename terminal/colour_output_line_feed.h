// Terminals of the xterm kind (xterm, PuTTY, xterm.js) paint a row they scroll in with the
// background of the moment; the sysop's screen gives it the colour its line ended in, and
// NewLine has set that back to black before the line ends. So the caller's background is set
// back to black before a line feed while it is not black, and set again before the next text
// that would show it, unless the door's next colour comes first. Every other byte goes as it was.
#pragma once

#include <string>
#include <string_view>

// The background the SGR parameters `sgr` leave ("1;37;44" gives 44, "0" 0 for the terminal's
// own; an empty parameter is 0), or -1 when none of them sets one.
constexpr int SgrBackground(std::string_view sgr) {
  int set = -1, n = 0;
  for (std::size_t i = 0;; ++i) {
    if (i == sgr.size() || sgr[i] == ';') {
      if (n == 0 || n == 49) set = 0;
      else if ((n >= 40 && n <= 47) || (n >= 100 && n <= 107)) set = n;
      if (i == sgr.size()) return set;
      n = 0;
    } else if (sgr[i] >= '0' && sgr[i] <= '9' && n < 1000) {
      n = n * 10 + (sgr[i] - '0');
    }
  }
}

// The caller has been sent an SGR sequence whose SgrBackground is `background`.
void CallerSgrSent(int background);
// Rewrites the bytes from `from` on, about to go to the caller, following the colours of any
// SGR sequence among them.
void BlackBeforeLineFeeds(std::string& bytes, std::size_t from = 0);
