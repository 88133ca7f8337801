// Internal to driver/hardware: the end of the process once the terminals are restored, and the
// power switch back to its state before power-on.
#pragma once

namespace hw {

// What StopMachine does last: exit(3) for the door. A test puts in one that catches the end.
class ProcessEnd {
 public:
  virtual ~ProcessEnd() = default;
  [[noreturn]] virtual void End(int status) = 0;
};
void SetProcessEnd(ProcessEnd* end);  // null: exit(3)

void ResetPower();  // and exit(3) again

}  // namespace hw
