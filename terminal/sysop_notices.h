// Start-up notices: a setting or a file the door could not use and goes on without.
#pragma once

#include <string>

// Said once beside TRIWAVES.ERR (stderr when it is the sysop's own, the system log; it is no
// record of the log) and kept for the title screen. The caller of this shows it on the console.
void TellNotice(const std::string& notice);
// The notices kept so far, on the console's free rows under the title screen (the local screen
// only): the title clears what start-up printed, and a sysop watching a remote start would
// otherwise never read them. They stay until the caller leaves the title.
void ShowNoticesUnderTitle();
// Blanks the notices' rows if they are on the console, before anything more is printed there: a
// call that ends at the title (F10, the time limit) or an idle warning would otherwise print
// its lines over them and scroll the ends of longer notices up with it.
void WipeNoticesUnderTitle();
