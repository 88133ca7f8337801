// The boards allowed to call over rlogin, and the caller a hand-over names.
#include "session/rlogin_boards.h"

#include "common/plain_text.h"

namespace {

constexpr std::size_t kLongestTag = 32;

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

RloginCallerChoice ChooseRloginCaller(const std::vector<RloginBoard>& boards, const std::string& clientUser,
                                      const std::string& serverUser) {
  RloginCallerChoice choice;
  std::string tag, taggedName;
  const bool serverTagged = SplitTag(serverUser, tag, taggedName);
  const bool clientTagged = !serverTagged && SplitTag(clientUser, tag, taggedName);
  if (boards.empty()) {
    choice.allowed = true;
    choice.board = tag;
    choice.name = serverTagged || clientTagged ? taggedName : !serverUser.empty() ? serverUser : clientUser;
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
    if (serverTagged || clientTagged)
      choice.name = taggedName;
    else
      choice.name = clientIsPassword ? serverUser : clientUser;
  }
  return choice;
}
