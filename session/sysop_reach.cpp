// What the sysop's tools learn of the session: the node, the caller's name, the minutes left.
#include "session/sysop_reach.h"

#include <cmath>

#include "common/number_text.h"
#include "common/plain_text.h"
#include "driver/door_clock.h"
#include "driver/sysop_socket.h"
#include "session/session_state.h"
#include "terminal/sysop_notices.h"

namespace {

constexpr int kDoorSysNodeLine = 4;
constexpr int kDoor32NodeLine = 11;

// Minutes left as the status line shows them; the drop file's before the call's time is set.
DoorFacts SessionFacts() {
  const double end = Session.EndTime != 0
                         ? Session.EndTime
                         : ClockSeconds() + NumberValue(Caller(MinutesLeft)) * 60 - 60;
  return {Caller(UserName), static_cast<long>(std::floor((end - ClockSeconds()) / 60)),
          Session.CallerBoard};
}

}  // namespace

std::string DropFileNode() {
  std::string node;
  if (Setting(DropPath).find("DOOR32.SYS") != std::string::npos) {
    node = Caller(kDoor32NodeLine);
  } else if (Setting(DropPath).find("DOOR.SYS") != std::string::npos) {
    node = Caller(kDoorSysNodeLine);
  }
  node = TrimSpaces(node, " \t");
  return node.empty() ? "1" : node;
}

void OfferSysopSocketForCaller(const std::string& node) {
  const std::string refused = OfferSysopSocket(node, SessionFacts);
  if (!refused.empty()) TellNotice(refused);
}
