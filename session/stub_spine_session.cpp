// Placeholder until start-up and closing land.
#include "session/closing.h"
#include "session/start_session.h"
#include <cstdlib>
void StartSession(float&) {}
void SetEndTime() {}
void RunDoor(const std::string&) { std::exit(0); }
void CloseDoor(std::string&) { std::exit(0); }
void Shutdown(std::string&) { std::exit(0); }
