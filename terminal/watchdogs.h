// The time limit, the minutes-left display and notice, the idle limit and the carrier check,
// run from every input loop pass and every counted line; and the common leave path.
#pragma once

// A prompt left unanswered: the warning after two minutes, the way out after three.
constexpr int kIdleLimitMinutes = 3;
constexpr int kIdleWarnSeconds = 120;

void InactivityCheck(float warnAt, float& warned, float deadline);
void TimeLeftTick(float endTime);
void TimeLeftNotice();
void TimeLimitCheck();
void CarrierCheck();
[[noreturn]] void LeavePath();
