// The machine's one wait: poll(2) over every device descriptor. The console's own parts (the
// renderer and the keyboard's Esc deadline) take their turn around every sleep.
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <ctime>
#include <utility>
#include <vector>

#include "driver/hardware/pc_clock.h"
#include "driver/hardware/mainboard/pc_clock_control.h"
#include "driver/hardware/console.h"
#include "driver/hardware/console/console_render.h"
#include "driver/hardware/console/keyboard_input.h"
#include "driver/hardware/mainboard/poll_loop.h"

namespace hw {
namespace {

struct PollSource {
  int id;
  int fd;
  short events;
  PollCallback callback;
  void* context;
};

struct Hook {
  SleepHook hook;
  void* context;
  bool operator==(const Hook&) const = default;
};

struct PollLoop {
  std::vector<PollSource> sources;
  int nextId = 1;  // ids are never reused, so a stale id removes nothing
  bool activity = false;
  double wakeAt = 0;  // 0: no deadline
};
PollLoop gLoop;

// Hooks are the wiring of the line half; they survive a reset (registering again is harmless).
std::vector<Hook> gBeforeSleep;
Hook gAfterEvents{nullptr, nullptr};

PollSource* FindSource(int id) {
  for (auto& s : gLoop.sources) {
    if (s.id == id) return &s;
  }
  return nullptr;
}

// One poll(2) over every source; runs the callbacks of the ready ones. A callback may add or
// remove sources, so each is looked up again by its id before it runs.
void PollOnce(double seconds) {
  std::vector<pollfd> fds;
  std::vector<int> ids;
  for (const auto& s : gLoop.sources) {
    fds.push_back({s.fd, s.events, 0});
    ids.push_back(s.id);
  }
  seconds = std::max(seconds, 0.0);
  timespec timeout{};
  timeout.tv_sec = static_cast<time_t>(seconds);
  timeout.tv_nsec = static_cast<long>((seconds - std::floor(seconds)) * 1e9);
  int ready = ppoll(fds.data(), fds.size(), &timeout, nullptr);
  if (ready < 0 && errno == EINTR) ready = ppoll(fds.data(), fds.size(), &(timeout = {}), nullptr);
  if (ready <= 0) return;
  bool ran = false;
  for (std::size_t i = 0; i < fds.size(); ++i) {
    if (fds[i].revents == 0) continue;
    if (PollSource* s = FindSource(ids[i])) {
      s->callback(s->context, fds[i].revents);
      ran = true;
    }
  }
  if (ran && gAfterEvents.hook) gAfterEvents.hook(gAfterEvents.context);
}

}  // namespace

int AddPollSource(int fd, short events, PollCallback callback, void* context) {
  int id = gLoop.nextId++;
  gLoop.sources.push_back({id, fd, events, callback, context});
  return id;
}

void SetPollEvents(int id, short events) {
  if (PollSource* s = FindSource(id)) s->events = events;
}

void RemovePollSource(int id) {
  std::erase_if(gLoop.sources, [id](const PollSource& s) { return s.id == id; });
}

void NoteActivity() { gLoop.activity = true; }

bool TakeActivity() { return std::exchange(gLoop.activity, false); }

// A door that never sleeps (a caller flooding bytes that are no keys, read one by one) still
// draws the sysop's screen at the renderer's bounded rate, so typed keys show while it lasts.
void PollDevicesNow() {
  PollOnce(0);
  RenderSoon();
}

namespace {

void Sleep(double seconds, bool deadlineRules) {
  for (const Hook& h : std::vector<Hook>(gBeforeSleep)) h.hook(h.context);
  ConsoleRender();
  KeyboardBeforeSleep();
  double timeout = seconds;
  if (gLoop.wakeAt > 0) {
    const double untilDeadline = gLoop.wakeAt - MonotonicSeconds();
    timeout = deadlineRules ? untilDeadline : std::min(timeout, untilDeadline);
  }
  gLoop.wakeAt = 0;
  timeout = std::max(timeout, 0.0);
  PollOnce(BlockingSeconds(timeout));
  SleepEnded(timeout);
  KeyboardAfterWake();
}

}  // namespace

void MachineSleep(double seconds) { Sleep(seconds, false); }

void MachineSleepUntilDeadline(double seconds) { Sleep(seconds, true); }

void AddBeforeSleepHook(SleepHook hook, void* context) {
  Hook h{hook, context};
  if (std::find(gBeforeSleep.begin(), gBeforeSleep.end(), h) == gBeforeSleep.end())
    gBeforeSleep.push_back(h);
}

void WakeNoLaterThan(double monotonicSeconds) {
  if (gLoop.wakeAt == 0 || monotonicSeconds < gLoop.wakeAt) gLoop.wakeAt = monotonicSeconds;
}

void SetAfterEventsHook(SleepHook hook, void* context) { gAfterEvents = {hook, context}; }

void ResetPollLoop() {
  int nextId = gLoop.nextId;
  gLoop = PollLoop{};
  gLoop.nextId = nextId;
}

}  // namespace hw
