// The virtual PC's clocks. Monotonic time comes from CLOCK_MONOTONIC (scaled by the test rate);
// the wall clock is the system's local time, or, with TRIWAVES_CLOCK or a timebase of its own, a
// start time moved on by the monotonic clock.
#include <cmath>
#include <cstdio>
#include <ctime>

#include "driver/door_clock.h"
#include "driver/hardware/pc_clock.h"
#include "driver/hardware/mainboard/pc_clock_control.h"

namespace hw {
namespace {

enum class ClockKind { Real, Started };

struct ClockState {
  ClockKind kind = ClockKind::Real;
  bool originTaken = false;
  double rawOrigin = 0;  // CLOCK_MONOTONIC at the origin
  double civilOrigin = 0;  // local civil seconds (with fraction) at the origin
  long utcOffset = 0;  // local time minus UTC when the origin was taken
  double rate = 1;
  Timebase* timebase = nullptr;  // none: CLOCK_MONOTONIC
};
ClockState gClock;

constexpr double kTimebaseMonotonicBase = 1000.0;  // any fixed value: only differences count
// TRIWAVES_CLOCK's rate only ever hurries the door's time along. A rate under 1 would stretch
// every wait the caller cannot see (the half-second charset question, the idle limit) into hours
// or days; past a million a door second is under a microsecond and every wait is over at once.
constexpr double kSlowestRate = 1;
constexpr double kFastestRate = 1e6;

double RawMonotonic() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void TakeOrigin() {
  if (gClock.originTaken) return;
  gClock.originTaken = true;
  gClock.rawOrigin = RawMonotonic();
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  gClock.utcOffset = local.tm_gmtoff;
  if (gClock.kind == ClockKind::Real) {
    gClock.civilOrigin = static_cast<double>(now.tv_sec + gClock.utcOffset) +
                         static_cast<double>(now.tv_nsec) * 1e-9;
  }
}

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

void CivilFromDays(long long z, int& y, int& m, int& d) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(static_cast<long long>(yoe) + era * 400 + (m <= 2));
}

double CivilNow() {
  TakeOrigin();
  return gClock.civilOrigin + (MonotonicSeconds() - gClock.rawOrigin);
}

}  // namespace

long long CivilSeconds(const LocalTime& t) {
  return DaysFromCivil(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day)) *
             86400 +
         t.hour * 3600 + t.minute * 60 + t.second;
}

LocalTime CivilTime(long long seconds) {
  long long days = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
  long long rest = seconds - days * 86400;
  LocalTime t{};
  CivilFromDays(days, t.year, t.month, t.day);
  t.hour = static_cast<int>(rest / 3600);
  t.minute = static_cast<int>(rest / 60 % 60);
  t.second = static_cast<int>(rest % 60);
  return t;
}

// In every kind the monotonic reading starts at the origin's raw value, so the origin's
// civil time plus the monotonic time since it is "now".
double MonotonicSeconds() {
  TakeOrigin();
  if (gClock.timebase) return gClock.rawOrigin + gClock.timebase->Elapsed();
  return gClock.rawOrigin + (RawMonotonic() - gClock.rawOrigin) * gClock.rate;
}

LocalTime WallClock() {
  if (gClock.kind != ClockKind::Real)
    return CivilTime(static_cast<long long>(std::floor(CivilNow())));
  time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
          local.tm_hour,        local.tm_min,     local.tm_sec};
}

bool StartClockFrom(const char* text) {
  LocalTime t{};
  double rate = 1;
  char x = 0;
  int used = 0;
  int fields = std::sscanf(text, "%4d-%2d-%2dT%2d:%2d:%2d%n", &t.year, &t.month, &t.day, &t.hour,
                           &t.minute, &t.second, &used);
  if (fields != 6) return false;
  if (text[used] != '\0' && (std::sscanf(text + used, "%c%lf", &x, &rate) != 2 || x != 'x'))
    return false;
  if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31 || t.hour > 23 || t.minute > 59 ||
      t.second > 59 || !(rate >= kSlowestRate && rate <= kFastestRate)) {
    return false;
  }
  ResetClocks();
  gClock.kind = ClockKind::Started;
  gClock.rate = rate;
  TakeOrigin();
  gClock.civilOrigin = static_cast<double>(CivilSeconds(t));
  return true;
}

double ClockRate() { return gClock.rate; }

void StartClockOn(const LocalTime& start, Timebase* timebase) {
  ResetClocks();
  gClock.kind = ClockKind::Started;
  gClock.timebase = timebase;
  TakeOrigin();
  if (timebase) gClock.rawOrigin = kTimebaseMonotonicBase;
  gClock.civilOrigin = static_cast<double>(CivilSeconds(start));
}

double BlockingSeconds(double seconds) {
  return gClock.timebase ? gClock.timebase->Blocking(seconds) : seconds / gClock.rate;
}

void SleepEnded(double seconds) {
  if (gClock.timebase) gClock.timebase->Slept(seconds);
}

double KeyTimingSeconds() { return gClock.timebase ? MonotonicSeconds() : RealSeconds(); }

void ResetClocks() { gClock = ClockState{}; }

double RealSeconds() { return RawMonotonic(); }

double CoarseRealSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

long long LocalCivilSecondsSignalSafe() {
  if (!gClock.originTaken) {  // before power-on: the system's clock, as UTC
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<long long>(now.tv_sec);
  }
  if (gClock.kind == ClockKind::Real) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<long long>(now.tv_sec) + gClock.utcOffset;
  }
  double monotonic = gClock.timebase
                         ? gClock.rawOrigin + gClock.timebase->Elapsed()
                         : gClock.rawOrigin + (RawMonotonic() - gClock.rawOrigin) * gClock.rate;
  return static_cast<long long>(gClock.civilOrigin + (monotonic - gClock.rawOrigin));
}

double MonotonicAtClock(double clockSeconds) {
  return MonotonicSeconds() + (clockSeconds - ClockSeconds());
}

}  // namespace hw

// The services driver/door_clock.h declares, on the room's own state above.
using namespace hw;

double ClockSeconds() {
  TakeOrigin();
  double midnight = std::floor(gClock.civilOrigin / 86400.0) * 86400.0;
  return gClock.civilOrigin - midnight + (MonotonicSeconds() - gClock.rawOrigin);
}
