// The two ends of the way out. Every normal exit of the door, from any layer, goes through
// CloseDoor; the drop-file errors call Shutdown directly.
#pragma once

#include <string>

[[noreturn]] void CloseDoor(std::string& title);
[[noreturn]] void Shutdown(std::string& message);
