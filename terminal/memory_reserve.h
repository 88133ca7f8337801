// Running out of memory ends the door as any fatal error does: through its closing path, with a
// record in the log (error 7). A block of memory is kept back from the door's start for that
// path, and given up by the new-handler when an allocation first fails.
#pragma once

// What the door's entry does with a std::bad_alloc: error 7 through the error handler.
[[noreturn]] void EndOnExhaustedMemory();
