// How the virtual PC's clocks are driven: the real clocks, a start time and rate set for
// end-to-end tests, or a timebase of another kind (the unit tests' manual clock). Internal to
// driver/hardware.
#pragma once

#include "driver/hardware/pc_clock.h"

namespace hw {

// TRIWAVES_CLOCK, a testing aid: "YYYY-MM-DDTHH:MM:SS" starts the wall clock at that local
// time; a suffix "x" and a rate ("2026-12-23T23:50:00x60") runs both clocks, and every idle
// sleep, that many times faster, so a test can cross midnight or reach the idle limit in
// seconds. The rate is from 1 to 1000000. Returns false (and changes nothing) when the text is
// not of that form.
bool StartClockFrom(const char* text);
double ClockRate();  // 1 unless TRIWAVES_CLOCK sets a rate

// What the clocks count on instead of CLOCK_MONOTONIC: a test's clock that moves only when it
// is told, and by every sleep of the machine, which then never blocks.
class Timebase {
 public:
  virtual ~Timebase() = default;
  virtual double Elapsed() = 0;  // seconds since the clocks started
  virtual double Blocking(double seconds) = 0;  // how long poll(2) blocks for a sleep of `seconds`
  virtual void Slept(double seconds) = 0;  // a sleep of `seconds` is over
};
// Starts the clocks at `start` on `timebase` (which must outlive its use, until ResetClocks).
void StartClockOn(const LocalTime& start, Timebase* timebase);
// A machine sleep of `seconds` of the door's time: how long poll(2) blocks, and its end.
double BlockingSeconds(double seconds);
void SleepEnded(double seconds);
// The clock a terminal's key bytes are timed on: real time whatever TRIWAVES_CLOCK's rate,
// or the timebase when there is one, so a test can run out an Esc's wait.
double KeyTimingSeconds();

void ResetClocks();

// CLOCK_MONOTONIC itself, unscaled and never manual: for rates of the machine's own work
// (frames drawn, devices polled), which follow real time whatever the door's clocks do.
double RealSeconds();  // the real clocks, started afresh at the next reading
// CLOCK_MONOTONIC_COARSE: the kernel's tick (a few milliseconds), far cheaper to read. For a
// rate looked at on every print, where a few milliseconds either way do not matter.
double CoarseRealSeconds();

// Local date and time as seconds since 1 January 1970 in local civil time, readable from a
// signal handler (no locks, no time-zone files: the offset was taken when the clock started).
long long LocalCivilSecondsSignalSafe();

// Civil calendar arithmetic on local times (no time zones involved).
long long CivilSeconds(const LocalTime& t);
LocalTime CivilTime(long long seconds);

}  // namespace hw
