// How the sysop and the line break into the door: the chat, the return-to-BBS notice, the
// carrier watch.
#pragma once

#include <string>

void SysopChat(std::string& pending);
void SysopReturnNotice(std::string& scratch);
void CarrierWatch();
