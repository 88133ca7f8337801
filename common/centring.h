// Centring on a line: the indent is half of what is left, rounded down, negative when the text
// is wider than the line.
#pragma once

constexpr long long CentringIndent(long long room) {
  return room >= 0 ? room / 2 : -((1 - room) / 2);
}
