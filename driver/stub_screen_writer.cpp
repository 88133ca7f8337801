// Placeholder until the screen writer lands.
#include "driver/screen_writer.h"

namespace { VideoDescription gVideo; }
const VideoDescription& VideoInfo() { return gVideo; }
void WriteAt(int, int, const std::string&, int) {}
void ExplodeWindow(int, int, int, int, int, int) {}
void Delay(std::uint16_t) {}
