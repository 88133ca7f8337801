#include "common/plain_text.h"

std::string TrimSpaces(const std::string& text, const char* blanks) {
  return TrimTrailing(TrimLeading(text, blanks), blanks);
}

std::string TrimLeading(const std::string& text, const char* blanks) {
  const std::size_t first = text.find_first_not_of(blanks);
  return first == std::string::npos ? std::string() : text.substr(first);
}

std::string TrimTrailing(const std::string& text, const char* blanks) {
  const std::size_t last = text.find_last_not_of(blanks);
  return last == std::string::npos ? std::string() : text.substr(0, last + 1);
}

char UpperLetter(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
char LowerLetter(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string UpperCased(std::string text) {
  for (char& c : text) c = UpperLetter(c);
  return text;
}

std::string ControlsAsQuestionMarks(std::string text) {
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return text;
}
