// Placeholder until the chat, the carrier watch and the watchdogs land.
#include "terminal/sysop_interventions.h"
#include "terminal/watchdogs.h"
#include <cstdlib>
void SysopChat(std::string& pending) { pending = "\x1b"; }
void SysopReturnNotice(std::string& scratch) { scratch.clear(); }
void CarrierWatch() {}
void InactivityCheck(float, float&, float) {}
void TimeLeftTick(float) {}
void TimeLeftNotice() {}
void TimeLimitCheck() {}
void CarrierCheck() {}
void LeavePath() { std::exit(0); }
