// A shell at its prompt on the console's terminal. Internal to driver/hardware.
#pragma once

#include <string>

namespace hw {

// The name of the shell ("bash") when the session leader of terminal `fd` is in its foreground
// (at its prompt, reading what is typed there); empty when a program it started is, or nobody.
std::string ShellInForeground(int fd);

}  // namespace hw
