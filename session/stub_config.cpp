// Placeholder until the configuration file lands.
#include "session/config_file.h"
#include "session/session_state.h"
#include "session/start_session.h"
void ReadConfig() { StartSession(Session.LocalOnly); }
bool ParseConfigLine(const std::string&, std::string&, std::string&) { return false; }
