// Built-in resources: the generated table (cmake/resources.cmake) lists the
// names sorted; lookup is a binary search that ignores letter case, so a
// picture asked for as "white_tools_copy_0" is the one stored upper-case.
#include <strings.h>

#include <cctype>

#include "gfx/gfx.h"

struct ResourceName {
  const char* name;
  int index;
};
extern const ResourceName g_resource_names[];
extern const int g_resource_count;
const uint8_t* resource_bytes(int index);
uint32_t resource_size(int index);

namespace {

constexpr const char* kResourceType = "IMGS";

// Compares as the bytewise order of upper-cased names, which is how the
// table was sorted.
int compare_upper(const char* a, const char* b) {
  for (;; a++, b++) {
    int ca = toupper(static_cast<unsigned char>(*a));
    int cb = toupper(static_cast<unsigned char>(*b));
    if (ca != cb || ca == 0) return ca - cb;
  }
}

// One slot per name; filled on lookup so callers keep a stable pointer.
Resource g_found;

}  // namespace

const Resource* find_resource(const char* type, const char* name) {
  if (!type || !name || strcasecmp(type, kResourceType) != 0) return nullptr;
  int lo = 0, hi = g_resource_count - 1;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    int c = compare_upper(name, g_resource_names[mid].name);
    if (c == 0) {
      int i = g_resource_names[mid].index;
      g_found = {g_resource_names[mid].name, resource_bytes(i), resource_size(i)};
      return &g_found;
    }
    if (c < 0)
      hi = mid - 1;
    else
      lo = mid + 1;
  }
  return nullptr;
}
