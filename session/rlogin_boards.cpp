// The boards allowed to call over rlogin, and the caller a hand-over names.
#include "session/rlogin_boards.h"

#include <algorithm>
#include <cmath>

#include "common/number_text.h"
#include "common/plain_text.h"
#include "common/text_file.h"

namespace {

constexpr std::size_t kLongestTag = 32;
constexpr std::size_t kLongestBoardsLine = 1024;
constexpr std::size_t kProblemsTold = 5;
constexpr double kMostMinutes = 9999;

// Words split at blanks; a password is one word.
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while ((at = text.find_first_not_of(" \t", at)) != std::string::npos) {
    const std::size_t end = std::min(text.find_first_of(" \t", at), text.size());
    words.push_back(text.substr(at, end - at));
    at = end;
  }
  return words;
}

bool WholeNumberIn(const std::string& text, double low, double high, double& value) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
  value = NumberValue(text);
  return value >= low && value <= high;
}

// One line of the file; "" when it is used, else what is wrong with it.
std::string TakeBoardsLine(const std::string& line, RloginBoardsFile& file) {
  const std::string trimmed = TrimSpaces(line, " \t");
  if (trimmed.empty() || trimmed[0] == ';') return "";
  const std::size_t equals = trimmed.find('=');
  if (equals == std::string::npos) return "not KEY=VALUE";
  const std::string key = UpperCased(TrimSpaces(trimmed.substr(0, equals), " \t"));
  const std::vector<std::string> words = Words(trimmed.substr(equals + 1));
  double number = 0;
  if (key == "NODES") {
    if (words.size() != 1 || !WholeNumberIn(words[0], 1, kMostRloginNodes, number))
      return "NODES takes a number from 1 to " + std::to_string(kMostRloginNodes);
    file.nodes = static_cast<int>(number);
    return "";
  }
  if (key == "BOARD") {
    file.boardsListed = true;  // a mistyped BOARD line lets nobody in, rather than everybody
    if (words.size() < 2 || words.size() > 3) return "BOARD takes a name, a password and minutes";
    if (words.size() == 3 && !WholeNumberIn(words[2], 1, kMostMinutes, number))
      return "BOARD's minutes are a number from 1 to 9999";
    file.boards.push_back({UpperCased(words[0]), words[1], words.size() == 3 ? words[2] : ""});
    return "";
  }
  return "unknown key";
}

}  // namespace

RloginBoardsFile ReadRloginBoards(const std::string& path) {
  RloginBoardsFile file;
  int lineNumber = 0;
  const int code = ForEachTextLine(path, kLongestBoardsLine, [&](const std::string& line) {
    ++lineNumber;
    const std::string wrong = TakeBoardsLine(line, file);
    if (!wrong.empty() && file.problems.size() < kProblemsTold)
      file.problems.push_back(path + " line " + std::to_string(lineNumber) + ": " + wrong +
                              ", ignored");
    return true;
  });
  if (code == kErrFileNotFound) return RloginBoardsFile{};
  if (code != kErrNone) {
    file = RloginBoardsFile{};
    file.readable = false;
    file.problems.push_back(LastFileFailure() + ": no board may call");
  }
  return file;
}

namespace {

// "[TAG]name": the tag and the name; false for a field without one.
bool SplitTag(const std::string& field, std::string& tag, std::string& name) {
  if (field.size() < 3 || field[0] != '[') return false;
  const std::size_t close = field.find(']');
  if (close == std::string::npos || close < 2 || close > kLongestTag + 1) return false;
  tag = UpperCased(field.substr(1, close - 1));
  name = field.substr(close + 1);
  return true;
}

}  // namespace

bool SamePassword(const std::string& expected, const std::string& given) {
  // Every byte of the longer text is looked at whatever the others hold.
  const std::size_t length = std::max(expected.size(), given.size());
  unsigned difference = expected.size() != given.size() ? 1U : 0U;
  for (std::size_t i = 0; i < length; ++i) {
    const auto a = static_cast<unsigned char>(i < expected.size() ? expected[i] : 0);
    const auto b = static_cast<unsigned char>(i < given.size() ? given[i] : 0);
    difference |= static_cast<unsigned>(a ^ b);
  }
  return difference == 0 && !expected.empty();
}

RloginCallerChoice ChooseRloginCaller(const RloginBoardsFile& file, const std::string& clientUser,
                                      const std::string& serverUser) {
  const std::vector<RloginBoard>& boards = file.boards;
  RloginCallerChoice choice;
  std::string tag, taggedName;
  const bool serverTagged = SplitTag(serverUser, tag, taggedName);
  const bool clientTagged = !serverTagged && SplitTag(clientUser, tag, taggedName);
  if (!file.readable) return choice;
  if (!file.boardsListed) {
    choice.allowed = true;
    choice.board = tag;
    choice.name = serverTagged || clientTagged ? taggedName
                  : !serverUser.empty()        ? serverUser
                                               : clientUser;
    return choice;
  }
  // Every board is compared with both fields, so the time taken tells nothing of which matched.
  bool found = false;
  for (const RloginBoard& board : boards) {
    const bool namedByTag = (serverTagged || clientTagged) && board.name == tag;
    const bool clientIsPassword = SamePassword(board.password, clientUser) && !clientTagged;
    const bool serverIsPassword = SamePassword(board.password, serverUser) && !serverTagged;
    const bool tagAgrees = !(serverTagged || clientTagged) || namedByTag;
    if (found || !tagAgrees || !(clientIsPassword || serverIsPassword)) continue;
    found = true;
    choice.allowed = true;
    choice.board = board.name;
    choice.minutes = board.minutes;
    if (serverTagged || clientTagged) choice.name = taggedName;
    else choice.name = clientIsPassword ? serverUser : clientUser;
  }
  return choice;
}
