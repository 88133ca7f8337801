// The text rules every part of the door applies to what it reads: blanks off the ends, and
// ASCII letters upper-cased (or lower-cased). Bytes above 127 are never letters here, whatever the
// locale. Text from outside that the door shows is made inert.
#pragma once

#include <string>

// `blanks` are the bytes taken off (spaces only, unless the caller says otherwise).
std::string TrimSpaces(const std::string& text, const char* blanks = " ");
std::string TrimLeading(const std::string& text, const char* blanks = " ");
std::string TrimTrailing(const std::string& text, const char* blanks = " ");
std::string UpperCased(std::string text);
char UpperLetter(char c);
char LowerLetter(char c);
// Each control byte (0 to 31, and DEL) as "?": a drop file's or configuration's text then reaches
// neither screen as a control (ESC sequences, BEL, BS), and shows as the log writes it.
std::string ControlsAsQuestionMarks(std::string text);
