// The sysop's socket of the virtual PC under the names the door uses.
#include "driver/sysop_socket.h"

#include "driver/hardware/console_socket.h"

namespace {

DoorFactsReader gFacts = nullptr;

hw::DoorFacts FactsForTools() {
  const DoorFacts facts = gFacts ? gFacts() : DoorFacts{};
  return {facts.callerName, facts.minutesLeft, facts.board};
}

}  // namespace

std::string OfferSysopSocket(const std::string& node, DoorFactsReader facts) {
  gFacts = facts;
  return hw::OpenConsoleSocket(node, FactsForTools);
}

int ListRunningDoors() { return hw::ListRunningDoors(); }
int AttachTtyToDoor(const std::string& which) { return hw::AttachTtyToDoor(which); }
