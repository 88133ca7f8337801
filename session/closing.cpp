// CloseDoor and Shutdown: every way out of the door ends here, with the line handed back as the
// BBS left it, the sysop's screen whole again and exit status 0.
#include "session/closing.h"

#include <string>

#include "driver/local_console.h"
#include "driver/machine.h"
#include "driver/serial_port.h"
#include "session/session_state.h"
#include "terminal/colour_output.h"
#include "terminal/hot_keys.h"

void CloseDoor(std::string& title) {
  Session.Closing = true;  // a hot key or a second termination request must not start it again
  DisarmHotKeys();
  NewLine("");
  PrintBrightCyan("Closing the ");
  std::string titleText = title;  // the title stays as it is for the rest of the way out
  PrintBrightGreen(titleText);
  PrintBrightCyan(" door . . .");
  NewLine("");
  PrintBrightMagenta("Returning to ");
  PrintBrightRed(Setting(BbsName) + ".");
  NewLine("");
  PrintBrightGreen("Please wait for the BBS to reload . . .");
  NewLine("");
  Shutdown(Session.OutText);
}

void Shutdown(std::string& message) {
  Session.Closing = true;
  DisarmHotKeys();
  // Only a port this run opened for its caller is closed, and only once: the carrier watch may
  // have closed it already.
  if (Session.PortOpenedForCaller && SerialPortFields().PortOpen) ClosePort();
  Session.PortOpenedForCaller = false;
  // The door's files are opened, read or appended and closed at once, so none is open here.
  LocalSetWindow(1, 25);
  LocalLocate(LocalCursorRow(), 1);
  // The port is put back as found, yet its UART still sends: a caller still on the line gets the
  // message too.
  Session.RemotePrefix = "\x1b[5;l";
  PrintBrightWhite(message);
  LocalSetColour(7, 0);
  StopMachine(0);
}
