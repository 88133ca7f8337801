// The sysop's two-row status line (rows 24 and 25), local screen only.
#pragma once

#include <string>

void DrawStatusLine(std::string& scratch);
