// Container reader against arbitrary file images, for each record length;
// plus a round trip of the input itself as a record.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/settings.h"

namespace {

constexpr int kLengths[] = {kDocSettingsSize, kOptionsSize, kRecentSize, 20, 256};
constexpr size_t kRoundTripMax = 4096;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (int len : kLengths) {
    // Exactly the record size on the heap, so any overrun is caught.
    std::vector<uint8_t> rec(static_cast<size_t>(len), 0x5A);
    if (decipher_record(data, size, rec.data(), len) != 0) {
      for (uint8_t b : rec)
        if (b != 0x5A) abort();  // a refused image must leave the record alone
    }
  }

  if (size > 0 && size <= kRoundTripMax) {
    std::vector<uint8_t> image(container_size(static_cast<int>(size)));
    int made =
        encipher_record(data, static_cast<int>(size), image.data(), static_cast<int>(image.size()));
    if (made != static_cast<int>(image.size())) abort();
    std::vector<uint8_t> back(size);
    if (decipher_record(image.data(), image.size(), back.data(), static_cast<int>(size)) != 0)
      abort();
    if (memcmp(back.data(), data, size) != 0) abort();
  }
  return 0;
}
