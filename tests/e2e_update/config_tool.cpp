// Test helper: writes and reads config.cfg through the settings container.
//   update-config write PATH PRODUCT MAJOR MINOR BUILD
//   update-config read PATH      prints "PRODUCT MAJOR.MINOR.BUILD NAME"
//   update-config name PATH NAME sets the user name, as the main program does
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/settings.h"

namespace {

uint8_t* entry_of(uint8_t* rec) { return rec + kOptSlotsOffset + rec[0] * kOptSlotSize; }

}  // namespace

int main(int argc, char** argv) {
  static uint8_t rec[kOptionsSize];
  if (argc == 7 && strcmp(argv[1], "write") == 0) {
    rec[0] = static_cast<uint8_t>(atoi(argv[3]));
    uint8_t* e = entry_of(rec);
    e[kSlotCodeOffset] = kOptDefaultSlotCode;
    put_u32(e + kSlotVersionMajorOffset, static_cast<uint32_t>(atoi(argv[4])));
    put_u32(e + kSlotVersionMinorOffset, static_cast<uint32_t>(atoi(argv[5])));
    put_u32(e + kSlotVersionBuildOffset, static_cast<uint32_t>(atoi(argv[6])));
    return write_record_file(argv[2], rec, kOptionsSize) == 0 ? 0 : 1;
  }
  if (argc == 4 && strcmp(argv[1], "name") == 0) {
    if (read_record_file(argv[2], rec, kOptionsSize) != 0) return 1;
    snprintf(reinterpret_cast<char*>(rec + kOptUserNameOffset), kOptUserNameCapacity, "%s",
             argv[3]);
    return write_record_file(argv[2], rec, kOptionsSize) == 0 ? 0 : 1;
  }
  if (argc == 3 && strcmp(argv[1], "read") == 0) {
    if (read_record_file(argv[2], rec, kOptionsSize) != 0) return 1;
    uint8_t* e = entry_of(rec);
    rec[kOptUserNameOffset + kOptUserNameCapacity - 1] = 0;
    printf("%u %u.%u.%u %s\n", rec[0], get_u32(e + kSlotVersionMajorOffset),
           get_u32(e + kSlotVersionMinorOffset), get_u32(e + kSlotVersionBuildOffset),
           reinterpret_cast<char*>(rec + kOptUserNameOffset));
    return 0;
  }
  fprintf(stderr, "usage: update-config write PATH PRODUCT MAJOR MINOR BUILD | read PATH\n");
  return 2;
}
