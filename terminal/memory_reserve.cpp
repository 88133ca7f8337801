// A door under a small address-space limit (RLIMIT_AS, a container's memory cap) must still say
// why it ends: the closing path allocates (its lines, the record, the console's last frame), so a
// block kept back from the start is given up when memory first runs out, and the std::bad_alloc
// thrown then takes the door to its closing path. Where even that exception cannot be had (the
// limit reached before the door's start, or again on the way out), the door ends without
// allocating: terminals restored, the record, exit status 0.
#include "terminal/memory_reserve.h"

#include <cstddef>
#include <cstdlib>
#include <exception>
#include <new>

#include "common/text_file.h"
#include "driver/machine.h"
#include "session/session_state.h"
#include "terminal/error_handler.h"

namespace {

// Room for the closing path and the exception that leads to it, small beside what the door
// itself needs (a limit that lets the door start should not be used up by this).
constexpr std::size_t kReserveBytes = 64 * 1024;

char* gReserve = nullptr;
bool gMemoryRanOut = false;

void GiveUpReserve() {
  gMemoryRanOut = true;
  std::free(gReserve);
  gReserve = nullptr;
  std::set_new_handler(nullptr);  // the reserve is spent: a later failure throws at once
  throw std::bad_alloc();
}

// std::terminate without memory for the exception: the runtime's own emergency pool found none
// either. Any other reason to terminate is a crash like any other (SIGABRT, its record).
[[noreturn]] void TerminateWithoutMemory() {
  if (gMemoryRanOut) StopMachineWithoutMemory();
  std::abort();
}

// Before any other object of the door is made: a limit can be reached while they are.
struct ReserveAtStart {
  ReserveAtStart() {
    std::set_terminate(TerminateWithoutMemory);
    std::set_new_handler(GiveUpReserve);
    // malloc, not new: a new that fails throws, and at this point even that may find no memory.
    gReserve = static_cast<char*>(std::malloc(kReserveBytes));
    if (gReserve != nullptr) {
      for (std::size_t i = 0; i < kReserveBytes; i += 4096) gReserve[i] = 0;  // its pages are there
    }
  }
};
__attribute__((init_priority(101))) ReserveAtStart gReserveAtStart;

}  // namespace

void EndOnExhaustedMemory() {
  gMemoryRanOut = true;
  std::free(gReserve);
  gReserve = nullptr;
  Session.FailureCause = "out of memory";
  ErrorHandler(kErrOutOfMemory);  // not retried: it closes the door
  StopMachine(0);
}
