// The bus's own records behind the inline services of hardware.h: which status reads it answers
// from a status register's copy, which THR writes it takes as an append to a wire's send buffer,
// and the one word that says whether an interrupt is due. The devices publish their entries
// through the bus (io_bus.h); only hardware.h includes this header (short_stretch.h through it).
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>

namespace hw::bus_short_path {

// The four COM ports' registers lie from 0x2E8 to 0x3FF: an entry for each port there.
constexpr std::uint16_t kFirstComPort = 0x2E8, kComPortSpan = 0x400 - kFirstComPort;

// What a port without a short way points at: a status that never matches and a send buffer
// without room, so the inline code needs no test for "nothing here".
inline constexpr char8_t kNoStatus = 0;
inline std::size_t gNoRoom = 0;

// What the bus may do at one port by itself. A status read returns *status while
// (value & mask) == expect: nothing latched to clear, nothing to wait for. A THR write stores
// at data[*length] while *length < *limit and does nothing else. The status registers
// and the buffer are char8_t, which aliases nothing else, so an append does not make the
// compiler reload the rest.
struct Entry {
  const char8_t* status = &kNoStatus;
  std::uint8_t mask = 0, expect = 1;
  char8_t* data = nullptr;
  std::size_t* length = &gNoRoom;
  const std::size_t* limit = &gNoRoom;
};

struct Bus {
  Entry ports[kComPortSpan] = {};  // all empty while a tap watches the bus
  // What holds an interrupt back, in one word so that CLI, STI and the check before an access
  // cost an instruction or two: twice the count of CLI sections, plus 1 while a handler runs or
  // the PIC's INTR is low. An interrupt is due when it is 0.
  unsigned gate = 1;
#ifndef NDEBUG
  // Counts the general accesses (and whatever else may change an entry): a lookup must not
  // outlive the count it was made at.
  unsigned long epoch = 0;
#endif
};
extern Bus gBus;

constexpr unsigned kGateHeld = 1, kGateSection = 2;

inline bool InterruptDue() { return gBus.gate == 0; }

// One port's entry, copied when looked up: it holds until the next general access.
struct Lookup {
  explicit Lookup(std::uint16_t port) {
    const unsigned index = static_cast<unsigned>(port) - kFirstComPort;  // below the first: huge
    if (index >= kComPortSpan) return;
    const Entry& e = gBus.ports[index];
    status = e.status;
    mask = e.mask;
    expect = e.expect;
    data = e.data;
    length = e.length;
    limit = *e.limit;
  }
  bool Current() const {
#ifndef NDEBUG
    return epoch == gBus.epoch;
#else
    return true;
#endif
  }
  bool Read(std::uint8_t& value) const {
    assert(Current() && "a short-way lookup used after a general access");
    value = static_cast<std::uint8_t>(*status);
    return (value & mask) == expect;
  }
  bool Appends() const { return limit != 0; }
  bool Append(std::uint8_t value) const {
    assert(Current() && "a short-way lookup used after a general access");
    const std::size_t at = *length;
    if (at >= limit) return false;
    data[at] = static_cast<char8_t>(value);
    *length = at + 1;
    return true;
  }

  const char8_t* status = &kNoStatus;
  std::uint8_t mask = 0, expect = 1;
  char8_t* data = nullptr;
  std::size_t* length = &gNoRoom;
  std::size_t limit = 0;
#ifndef NDEBUG
  unsigned long epoch = gBus.epoch;
#endif
};

}  // namespace hw::bus_short_path

namespace hw {

// The general way of every access.
std::uint8_t PortInGeneral(std::uint16_t port);
void PortOutGeneral(std::uint16_t port, std::uint8_t value);
// Runs the handlers of pending interrupts, if the CPU would take them now.
void DeliverInterrupts();

}  // namespace hw
