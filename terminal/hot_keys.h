// The sysop's hot keys of the local keyboard: F7 opens a chat with the caller (the time in it is
// given back), F10 sends the caller back to the BBS. A trapped key runs its handler at the next
// step of the program: every print and every pass of an input loop calls ServiceHotKeys.
#pragma once

void ArmHotKeys(bool chatKey);  // F10 always; F7 only when a caller is connected
void DisarmHotKeys();
void ServiceHotKeys();  // also turns a SIGTERM or SIGINT into the closing path
unsigned ChatsDone();  // F7 chats finished so far: a prompt that sees it change was broken into
