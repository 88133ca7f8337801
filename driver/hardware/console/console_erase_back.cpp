// The console's destructive backspace, for the door's erase of the last typed character. The
// teletype knows whether a full row's wrap is still pending, which the cursor alone does not
// tell (it reports column 80 either way).
#include "driver/hardware/console.h"
#include "driver/hardware/console/screen_memory.h"

namespace hw {

void ConsoleEraseBack() { TeletypeEraseBack(); }

}  // namespace hw
