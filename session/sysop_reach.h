// A caller's door that runs headless can still be reached by its sysop: its socket is offered
// once the caller is known, with the node the drop file names.
#pragma once

#include <string>

// The node number from the drop file as read (DOOR.SYS line 4, DOOR32.SYS line 11); "1" for a
// drop file that names none. Call before the lines are converted.
std::string DropFileNode();
// Opens the door's socket when it has no console; a refusal is a notice in the log.
void OfferSysopSocketForCaller(const std::string& node);
