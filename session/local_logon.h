// The sysop at the keyboard with no caller: a name, and the local defaults.
#pragma once

void LocalLogon();
