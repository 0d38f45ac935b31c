// The Update program pointed at services of the test's own: the shipped
// program's run, with the host and the two ports from the command line
// (HOST VERSION_PORT PACKAGE_PORT) in place of the build's settings.
#include <cstdio>
#include <cstdlib>

#include "update/update.h"

namespace {

int port_from(const char* text) {
  char* end = nullptr;
  long v = strtol(text, &end, 10);
  return *end == 0 && v > 0 && v <= 65535 ? static_cast<int>(v) : -1;
}

}  // namespace

int main(int argc, char** argv) {
  UpdateEndpoints e{};
  if (argc != 4 || (e.version_port = port_from(argv[2])) < 0 ||
      (e.package_port = port_from(argv[3])) < 0) {
    fprintf(stderr, "usage: Update HOST VERSION_PORT PACKAGE_PORT\n");
    return 2;
  }
  snprintf(e.version_host, sizeof e.version_host, "%s", argv[1]);
  snprintf(e.package_host, sizeof e.package_host, "%s", argv[1]);
  return run_update(&e);
}
