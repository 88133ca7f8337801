// Small rules the drop-file converters share: the row they rearrange, the socket a BBS hands
// over, and the speed of a caller who is surely on the line.
#pragma once

#include <array>
#include <string>

#include "session/session_state.h"

using CallerRowText = std::array<std::string, kTableSlots>;

inline CallerRowText& CallerRow() { return Session.SessionTable[CallerLines]; }

inline bool BeginsWith(const std::string& text, const char* prefix) {
  return text.rfind(prefix, 0) == 0;
}

// "fd:N" for a handle of plain digits, so that nothing but a descriptor number can ever open the
// line; anything else names no socket and stays as written (without control bytes), so the line
// fails with it named.
std::string SocketLineHint(const std::string& handle);

// A caller on a socket is remote whatever speed the BBS wrote: a speed that does not read as a
// positive number must not turn the session local ("0" would), so it becomes a plain 38400.
std::string RemoteConnectSpeed(const std::string& speed);
