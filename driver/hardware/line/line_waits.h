// The line's waits: what the bus and the CPU's HLT call when the driver can go no further until
// the line moves, and the line's turn in the machine loop. The bus asks for a wait; only the line
// knows its wires. Internal to driver/hardware.
#pragma once

namespace hw {

// The status register whose value showed the driver blocked (THRE clear in LSR, CTS clear in
// MSR).
enum class BlockedStatus { Lsr, Msr };

// A status read at COM port comNumber (1..4) showed the driver blocked. The bus cannot tell why
// a register is read (a driver after DCD alone sees CTS off too), so this is a turn of a wait only
// when the line has taken no THR byte since the last such read of that register: it then sleeps
// until the line can move, or briefly. `inHandler`: the machine loop is already on the stack.
void LineStatusBlocked(int comNumber, BlockedStatus status, bool inHandler);
// The CPU's HLT inside an interrupt handler: the machine loop is already on the stack, so the
// wires are polled directly, briefly.
void PollLinesDirectly();
// Something on a line changed. `forTheDoor`: bytes arrived or the carrier or a modem line
// changed, so the door's next empty keyboard read must not sleep (output merely leaving the wire
// is not such news).
void LineProgress(bool forTheDoor);
// Registers the line's before-sleep and after-events hooks with the machine loop (once).
void HookLineIntoLoop();
// Power-on: no wait under way, the hooks to be registered again with the machine loop.
void ResetLineWaits();

}  // namespace hw
