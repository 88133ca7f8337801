// The caller's character set, when the sysop leaves it to the door (TRIWAVES_CHARSET=auto).
#pragma once

// Before the title: an ANSI caller's terminal is asked where its cursor is after one character
// sent as UTF-8 (two bytes): a UTF-8 terminal has moved one column, a code page 437 terminal
// two. No answer within half a second, or a caller without ANSI, means code page 437.
void DetectCallerCharset();
