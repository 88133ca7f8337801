// What the door and the sysop's tools say on the door's socket: a request line from the tool
// (an attach carries the pty of the tool's relay), one answer line from the door, then, while a
// tty is attached, a byte from the tool on each resize and one line from the door when it
// lets the tty go. Internal to driver/hardware.
#pragma once

namespace hw {

constexpr char kListRequest[] = "LIST\n";
constexpr char kAttachRequest[] = "ATTACH\n";
// The list's answer: node, process, minutes left, seconds in the door, the console (below),
// then the caller's name to the end of the line (no control bytes in it).
constexpr char kFieldSeparator = '\t';
constexpr char kConsoleNone[] = "0";
constexpr char kConsoleAttached[] = "1";  // a tool's relay
constexpr char kConsoleOwn[] = "2";  // the door's own terminal
constexpr char kAttached[] = "OK\n";
constexpr char kConsoleBusy[] = "BUSY\n";  // the door has a console already
constexpr char kNotATty[] = "NOTTY\n";  // what came along is no tty
constexpr char kResized = 'R';
constexpr char kDetached[] = "DETACHED\n";  // the detach key, or the tty hung up
constexpr char kDoorEnded[] = "ENDED\n";

constexpr unsigned kLongestRequest = 64;

}  // namespace hw
