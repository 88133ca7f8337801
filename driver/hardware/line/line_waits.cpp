// The line's waits and its turn in the machine loop: the wires written out, their modem lines
// read, the caller's held keys settled, before the machine sleeps; a status read that shows the
// driver blocked sleeps until a wire can move; what happened on a line is news for the machine.
#include "driver/hardware/line/line_waits.h"

#include <poll.h>

#include <array>
#include <cstdint>

#include "driver/hardware/devices/io_bus.h"
#include "driver/hardware/line/line_cabling.h"
#include "driver/hardware/mainboard/poll_loop.h"
#include "driver/hardware/pc_clock.h"

namespace hw {
namespace {

// A turn of a line wait sleeps until the line can move, or this long. Every other status read
// goes on at once, so working through bytes already in the ring never sleeps. The wait for the
// caller's XON shows in no register: the driver halts the CPU there itself (Halt).
constexpr double kLineWaitSeconds = 0.02;

// The THR bytes each line had taken at the last blocked read of each status register.
std::array<std::array<std::uint64_t, 2>, kComPorts> gTakenAtBlockedRead{};
bool gLoopHooked = false;

void WaitForLine(bool inHandler) {
  bool moved = false;
  for (int com = 1; com <= kComPorts; ++com)
    if (Wire* wire = ComWire(com)) {
      const bool flushed = wire->Flush();  // both, whatever the first one did
      const bool changed = wire->RefreshModemLines();
      moved = moved || flushed || changed;
    }
  if (moved) return;
  if (inHandler) PollLinesDirectly();
  else MachineSleep(kLineWaitSeconds);
}

void BeforeSleep(void*) {
  bool keyed = false;
  for (int com = 1; com <= kComPorts; ++com)
    if (Wire* wire = ComWire(com)) {
      wire->Flush();
      wire->RefreshModemLines();
      keyed = wire->SettleHeldKeys() || keyed;
    }
  if (!keyed) return;
  DeliverInterrupts();  // as after a line event: the handler takes the key,
  WakeNoLaterThan(MonotonicSeconds());  // and the door reads it before it sleeps
}

void AfterEvents(void*) { DeliverInterrupts(); }

}  // namespace

void LineStatusBlocked(int comNumber, BlockedStatus status, bool inHandler) {
  if (comNumber < 1 || comNumber > kComPorts) return;
  const Wire* wire = ComWire(comNumber);
  std::uint64_t& seen = gTakenAtBlockedRead[static_cast<std::size_t>(comNumber - 1)]
                                           [static_cast<std::size_t>(status)];
  if (wire && wire->BytesTaken() != seen) {
    seen = wire->BytesTaken();
    return;
  }
  WaitForLine(inHandler);
}

void PollLinesDirectly() {
  pollfd fds[2 * kComPorts];
  int count = 0;
  for (int com = 1; com <= kComPorts; ++com)
    if (Wire* wire = ComWire(com)) count += wire->PollFds(fds + count, 2 * kComPorts - count);
  if (count > 0) poll(fds, static_cast<nfds_t>(count), static_cast<int>(kLineWaitSeconds * 1000));
  ServiceLinesNow();
}

void LineProgress(bool forTheDoor) {
  if (forTheDoor) NoteActivity();
}

void HookLineIntoLoop() {
  if (gLoopHooked) return;
  gLoopHooked = true;
  AddBeforeSleepHook(BeforeSleep, nullptr);
  SetAfterEventsHook(AfterEvents, nullptr);
}

void ResetLineWaits() {
  gTakenAtBlockedRead = {};
  gLoopHooked = false;  // the machine loop is reset with the machine
}

}  // namespace hw
