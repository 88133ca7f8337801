// The two text rules every part of the door applies to what it reads: blanks off the ends, and
// ASCII letters upper-cased (or lower-cased). Bytes above 127 are never letters here, whatever the
// locale.
#pragma once

#include <string>

// `blanks` are the bytes taken off (spaces only, unless the caller says otherwise).
std::string TrimSpaces(const std::string& text, const char* blanks = " ");
std::string TrimLeading(const std::string& text, const char* blanks = " ");
std::string TrimTrailing(const std::string& text, const char* blanks = " ");
std::string UpperCased(std::string text);
char UpperLetter(char c);
char LowerLetter(char c);
