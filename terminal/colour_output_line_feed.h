// Terminals of the xterm kind (xterm, PuTTY, xterm.js) paint a row they scroll in with the
// background of the moment; the sysop's screen gives it the colour its line ended in, and
// NewLine has set that back to black before the line ends. So the caller's background is set
// back to black before a line feed while it is not black, and set again before the next text
// that would show it, unless the door's next colour comes first. Every other byte goes as it was.
#pragma once

#include <string>

// Rewrites bytes about to go to the caller, following the colours they set.
void BlackBeforeLineFeeds(std::string& bytes);
