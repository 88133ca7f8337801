// Placeholder until the title and menu screens land.
#include "terminal/sysop_interventions.h"
void CentreIndent(const std::string&) {}
