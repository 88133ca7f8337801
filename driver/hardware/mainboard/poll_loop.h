// The mainboard that runs the console, the devices and the lines lives in this folder: the one
// poll(2) loop, the power switch, signals, and the clocks. This header is its centre, the
// virtual PC's one wait: every descriptor
// the machine serves (console keyboard, wires, signal pipe) is a poll source; sleeping means
// poll(2) on all of them. Internal to driver/hardware.
#pragma once

namespace hw {

using PollCallback = void (*)(void* context, short revents);
using SleepHook = void (*)(void* context);

int AddPollSource(int fd, short events, PollCallback callback, void* context);  // returns an id
void SetPollEvents(int id, short events);
void RemovePollSource(int id);

// Something happened (a key, an interrupt, a line event): the next empty keyboard read must not
// sleep, because the door has not seen it yet.
void NoteActivity();
bool TakeActivity();  // true when activity was noted since the last call; clears it

// Polls every source once without waiting and runs the callbacks of the ready ones.
void PollDevicesNow();
// Runs the before-sleep hooks (flush line output, render the console), then sleeps in poll(2) on
// every source for at most `seconds` (or until the earliest WakeNoLaterThan), then runs the
// callbacks of the ready ones. With the manual test clock it does not block and advances the clock.
void MachineSleep(double seconds);
// The same, but a WakeNoLaterThan deadline (the door's next time check) is the end of the sleep
// even when it lies beyond `seconds`, which only bounds a sleep that has none: a check due just
// past a whole second must not be woken for at that second, where it is not due yet.
void MachineSleepUntilDeadline(double seconds);
void AddBeforeSleepHook(SleepHook hook, void* context);
void WakeNoLaterThan(double monotonicSeconds);

// After-event hook: run when callbacks have changed device state (the interrupt controller
// delivers pending interrupts here).
void SetAfterEventsHook(SleepHook hook, void* context);

void ResetPollLoop();

}  // namespace hw
