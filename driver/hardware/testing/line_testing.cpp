// The memory wire of the tests: what the caller sends is handed straight to the wire, what the
// door sends is kept until the test takes it.
#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

#include "driver/hardware/devices/io_bus.h"
#include "driver/hardware/line/line_cabling.h"
#include "driver/hardware/testing/testing.h"
#include "driver/hardware/line/transport.h"
#include "driver/hardware/pc_clock.h"

namespace hw {
namespace {

class MemoryTransport : public Transport {
 public:
  IoResult Read(std::uint8_t*, std::size_t) override { return {IoStatus::WouldBlock, 0}; }
  // The caller reads up to its next planned act, acts, and goes on unless it stopped reading.
  IoResult Write(const std::uint8_t* bytes, std::size_t size) override {
    std::size_t taken = 0;
    while (taken < size && !full) {
      std::size_t chunk = size - taken;
      if (!acts.empty() && acts.front().first > reached)
        chunk = std::min(chunk, acts.front().first - reached);
      sent.append(reinterpret_cast<const char*>(bytes) + taken, chunk);
      reached += chunk;
      taken += chunk;
      while (!acts.empty() && reached >= acts.front().first) {
        std::function<void()> act = std::move(acts.front().second);
        acts.erase(acts.begin());
        act();
      }
    }
    if (taken == 0) return {IoStatus::WouldBlock, 0};
    return {IoStatus::Done, taken};
  }
  bool ReadModemLines(ModemInputs& lines) override {
    if (ctsBackAt >= 0 && MonotonicSeconds() >= ctsBackAt) {
      modem.cts = true;
      ctsBackAt = -1;
    }
    if (hasModemLines) lines = modem;
    return hasModemLines;
  }
  void SetHardwareFlow(bool on) override { hardwareFlow = on; }
  bool HasLineSettings() const override { return hasModemLines; }
  void SetLineSettings(std::uint16_t, std::uint8_t) override {
    reachedAtSettings.push_back(reached);
  }
  std::string sent;
  std::vector<std::size_t> reachedAtSettings;  // `reached` at each change of rate or format
  std::size_t reached = 0;  // every byte that ever reached the caller
  std::vector<std::pair<std::size_t, std::function<void()>>> acts;  // in the order planned
  bool hasModemLines = false, full = false, hardwareFlow = false;
  ModemInputs modem;
  double ctsBackAt = -1;  // the second on the door's clock from which CTS is on again
};

class TraceTap : public BusTap {
 public:
  void Access(bool write, std::uint16_t port, std::uint8_t value) override {
    trace->push_back({write, port, value});
  }
  std::vector<BusAccess>* trace = nullptr;
};
TraceTap gTraceTap;

MemoryTransport* MemoryOf(Wire* wire) {
  return wire ? dynamic_cast<MemoryTransport*>(wire->TheTransport()) : nullptr;
}

}  // namespace

void TraceBus(std::vector<BusAccess>* trace) {
  gTraceTap.trace = trace;
  AttachBusTap(trace ? &gTraceTap : nullptr);
}

namespace testing {

// The test is a code page 437 terminal, known as such: the door asks it nothing.
void AttachMemoryWire(int comNumber) {
  auto wire = std::make_unique<Wire>(std::make_unique<MemoryTransport>(), false);
  wire->UseUtf8(false);
  PlugWire(comNumber, std::move(wire));
}

// The caller's bytes reach the UART at once, and its interrupt is taken as soon as the CPU
// allows, as if the bytes had come in while the door was running.
void CallerSends(int comNumber, const std::string& bytes) {
  Wire* wire = ComWire(comNumber);
  if (!wire) return;
  wire->Feed(bytes);
  DeliverInterrupts();
}

std::string TakeSentBytes(int comNumber) {
  Wire* wire = ComWire(comNumber);
  MemoryTransport* memory = MemoryOf(wire);
  if (!memory) return {};
  wire->Flush();
  std::string sent;
  sent.swap(memory->sent);
  return sent;
}

void SetModemLines(int comNumber, bool cts, bool dsr, bool dcd) {
  Wire* wire = ComWire(comNumber);
  MemoryTransport* memory = MemoryOf(wire);
  if (!memory) return;
  memory->hasModemLines = true;
  memory->modem = {cts, dsr, dcd};
  wire->RefreshModemLines();
  DeliverInterrupts();
}

void DropCallerCts(int comNumber, double seconds) {
  MemoryTransport* memory = MemoryOf(ComWire(comNumber));
  if (!memory) return;
  SetModemLines(comNumber, false, memory->modem.dsr, memory->modem.dcd);
  memory->ctsBackAt = MonotonicSeconds() + seconds;
}

void SetLineDeviceFull(int comNumber, bool full) {
  if (MemoryTransport* memory = MemoryOf(ComWire(comNumber))) memory->full = full;
}

bool LineDeviceHardwareFlow(int comNumber) {
  MemoryTransport* memory = MemoryOf(ComWire(comNumber));
  return memory && memory->hardwareFlow;
}

std::vector<std::size_t> BytesReachedAtLineSettings(int comNumber) {
  MemoryTransport* memory = MemoryOf(ComWire(comNumber));
  return memory ? memory->reachedAtSettings : std::vector<std::size_t>{};
}

std::size_t BytesReachedCaller(int comNumber) {
  Wire* wire = ComWire(comNumber);
  MemoryTransport* memory = MemoryOf(wire);
  if (!memory) return 0;
  wire->Flush();
  return memory->reached;
}

std::size_t BytesDoorSent(int comNumber) {
  Wire* wire = ComWire(comNumber);
  MemoryTransport* memory = MemoryOf(wire);
  return memory ? memory->reached + wire->Unsent() : 0;
}

void WhenCallerHas(int comNumber, std::size_t bytes, std::function<void()> act) {
  if (MemoryTransport* memory = MemoryOf(ComWire(comNumber)))
    memory->acts.emplace_back(bytes, std::move(act));
}

void DropCarrier(int comNumber) {
  if (Wire* wire = ComWire(comNumber)) wire->DropCarrierOnly();
  DeliverInterrupts();
}

}  // namespace testing
}  // namespace hw
