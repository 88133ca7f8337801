// Placeholder until the error handler and the status line land.
#include "terminal/error_handler.h"
#include "terminal/status_line.h"
#include <cstdlib>
namespace { bool gOn = false; }
void ErrorHandler(int) { std::exit(0); }
void InstallErrorHandler() { gOn = true; }
void SwitchOffErrorHandling() { gOn = false; }
bool ErrorHandlingOn() { return gOn; }
void AppendErrorLog(const std::string&) {}
void TouchFile(const std::string&) {}
void DrawStatusLine(std::string& scratch) { scratch.clear(); }
