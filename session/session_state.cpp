#include "session/session_state.h"

SessionState Session;

void ResetSessionState() { Session = SessionState{}; }
