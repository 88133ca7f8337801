#include "session/caller_charset.h"

#include <string>

#include "driver/machine.h"
#include "driver/serial_port.h"
#include "session/session_state.h"

namespace {

// CR, then "é" as UTF-8 (0xC3 0xA9), the cursor position request, and at once the erase: a
// terminal answers the request before it reads on, so nothing of the probe stays to be seen,
// whether the terminal answers or not.
constexpr char kProbe[] = "\r\xC3\xA9\x1b[6n\r\x1b[K";
constexpr double kAnswerSeconds = 0.5;
constexpr int kColumnAfterOneCharacter = 2;

}  // namespace

void DetectCallerCharset() {
  // One the sysop set is shown on the status line all the same.
  if (!CallerCharsetToFind()) {
    const std::string setting = CallerCharsetSetting();
    if (setting == "utf8") Session.CallerCharset = "UTF-8";
    if (setting == "cp437") Session.CallerCharset = "CP437";
    return;
  }
  bool utf8 = false;
  if (Caller(AnsiFlag) == "TRUE") {
    ExpectCallerCursorReport();
    SendString(kProbe);
    int column = 0;
    utf8 = AwaitCallerCursorReport(kAnswerSeconds, column) && column == kColumnAfterOneCharacter;
  }
  UseCallerCharset(utf8);
  Session.CallerCharset = utf8 ? "UTF-8" : "CP437";
}
