#include "driver/hardware/line/rlogin.h"

namespace hw {
namespace {

// The client's window-size message: these four bytes, then rows, columns, width and height in
// pixels as four 16-bit numbers. The door draws 80 x 25 whatever the window, so it is dropped.
constexpr char kWindowMarker[] = "\xFF\xFFss";
constexpr std::size_t kWindowMarkerBytes = 4;
constexpr std::size_t kWindowSizeBytes = 8;

}  // namespace

void RloginCodec::Decode(const std::uint8_t* in, std::size_t size, std::string& data,
                         std::string& reply) {
  for (std::size_t i = 0; i < size; ++i) {
    if (state_ == RloginHandoverState::Complete) {
      TakeDataByte(in[i], data);
    } else if (state_ == RloginHandoverState::Waiting) {
      TakeHandoverByte(in[i], reply);
    } else {
      return;
    }
  }
}

void RloginCodec::TakeHandoverByte(std::uint8_t b, std::string& reply) {
  if (++handoverBytes_ > kLongestRloginHandover) {
    state_ = RloginHandoverState::TooLong;
    return;
  }
  if (nuls_ == 0) {
    if (b != 0) state_ = RloginHandoverState::Malformed;
    nuls_ = 1;
    return;
  }
  if (b == 0) {
    if (++nuls_ == 4) {
      state_ = RloginHandoverState::Complete;
      reply += '\0';
    }
    return;
  }
  std::string& field = nuls_ == 1   ? handover_.clientUser
                       : nuls_ == 2 ? handover_.serverUser
                                    : handover_.terminal;
  field += static_cast<char>(b);
}

// Bytes that may begin the marker are held until it is clear whether they do; those that do not
// reach the door as they came.
void RloginCodec::TakeDataByte(std::uint8_t b, std::string& data) {
  if (windowBytes_ > 0) {
    --windowBytes_;
    return;
  }
  held_ += static_cast<char>(b);
  while (!held_.empty() && held_.compare(0, held_.size(), kWindowMarker, held_.size()) != 0) {
    data += held_[0];
    held_.erase(0, 1);
  }
  if (held_.size() == kWindowMarkerBytes) {
    held_.clear();
    windowBytes_ = kWindowSizeBytes;
  }
}

}  // namespace hw
