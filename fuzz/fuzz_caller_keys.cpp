// Any bytes from a caller's terminal. Invariants: however the bytes are split across reads, the
// keys are the same; control bytes (XON and XOFF among them, CR always), DEL and bytes above 127
// are never swallowed by a sequence: they reach the door in the order they came; once the wait
// has run out, nothing is held any more.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "driver/hardware/line/caller_keys.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// The bytes no sequence may take. LF and NUL are left out: after a CR they are the rest of Enter.
std::string NeverSwallowed(const std::string& bytes) {
  std::string kept;
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if ((b < 0x20 && b != 0x1B && b != 0x0A && b != 0x00) || b >= 0x7F) kept += c;
  }
  return kept;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t length = size - 1;
  const std::string input(reinterpret_cast<const char*>(data + 1), length);
  const std::size_t split = length == 0 ? 0 : data[0] % (length + 1);

  hw::CallerKeyFilter whole;
  std::string wholeKeys;
  whole.Filter(input, 1.0, wholeKeys);

  hw::CallerKeyFilter parts;
  std::string partKeys;
  parts.Filter(input.substr(0, split), 1.0, partKeys);
  parts.Filter(input.substr(split), 1.0, partKeys);
  Check(partKeys == wholeKeys);

  whole.Expire(1.0 + 2 * hw::kCallerSequenceWait, wholeKeys);
  Check(whole.Deadline() == 0);
  Check(NeverSwallowed(wholeKeys) == NeverSwallowed(input));
  Check(wholeKeys.size() <= input.size());
  return 0;
}
