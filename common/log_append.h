// One record appended to a log that every node of a board shares (TRIWAVES.ERR): whole and on a
// line of its own, or not there at all, whatever the other nodes append at the same moment.
#pragma once

#include <cstddef>

// How long an append waits for a lock another process holds: the main line a second at most, a
// crash handler not at all.
enum class LockWait { UpToASecond, NotAtAll };

// Appends `size` bytes of `record` (which carries its own line end) to the file `name` of the
// directory `directory` (AT_FDCWD for the working directory). The look at the last byte, the
// write and any take-back of a write cut short happen under an exclusive flock(2) of the file,
// which every node holds for its own append, so no node sees or removes another's record half
// written. A lock held past the wait is passed over: the record goes out in one write without
// it, nothing is taken back, and `lockBusy` is set. A missing log is created mode 0640. The file is created when missing, but never through a symbolic link that points
// nowhere; a link to an existing file is followed. Only a regular file is written. Returns 0
// or a run-time error code, with the failing call's errno in `err` (0 when the file is no regular
// file). System calls only, so a crash handler may call it.
int AppendRecordAt(int directory, const char* name, const char* record, std::size_t size, int& err,
                   LockWait wait, bool& lockBusy);
