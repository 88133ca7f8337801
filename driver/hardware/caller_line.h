// The caller's line as the driver cables it: which transport is the wire behind a COM port, the
// card's IRQ jumper, hardware flow, and a listen: line's silent callers. The line's settings in
// words are the services driver/machine.h declares. Only driver/ includes this.
#pragma once

#include <string>

#include "driver/machine.h"

namespace hw {

// Plugs a transport into COM port `comNumber` (1..4): TRIWAVES_LINE when set, else `hint` (for
// example "fd:5" from a drop file), else stdio. Returns 0, or a run-time error code when the
// transport cannot be opened. hintRaw: the hint's line carries no telnet (TRIWAVES_LINE unset).
int ConnectLine(int comNumber, const std::string& hint, bool hintRaw = false);
// Whether the modem on COM port comNumber is cabled for hardware flow, as the driver's flow mode
// asks: the line then honours CTS itself (a serial device checks it before every byte, and
// nothing is written to the device while it is off), for every wire plugged in there. The
// driver's own CTS check covers only the byte it writes; the bytes the wire and the kernel hold
// after it would otherwise still go to a modem that has dropped CTS.
void CableCtsFlow(int comNumber, bool on);
// Sets the IRQ jumper of COM port comNumber's card (1..7; 0 keeps the card's usual line), so the
// card interrupts on the line the configuration names, whatever that is.
void SetComIrqJumper(int comNumber, int irq);

// Why a line setting can never be opened, found before anything is read ("tcp:h:99999: port
// 99999 is outside 1-65535"); empty when it may be.
std::string LineSettingProblem(const std::string& setting);

// While listen: waits for its caller, a connection that closes before it has sent a byte (a port
// scan, a reset) is no caller: the door goes on waiting, and `notice` gets a line saying so.
using LineNotice = void (*)(const std::string& text);
void SetLineNotice(LineNotice notice);
// Just before the door greets its caller on COM port comNumber. listen: only: when the
// connection taken has closed without a byte, the door waits for the next one and cables it in
// its place (true); otherwise the listening ends (false). Other lines: false.
bool ReplaceSilentCaller(int comNumber);

}  // namespace hw
