// Brevix pointed at a version service of the test's own: the shipped
// program's run, with the service's host and port from the command line
// (HOST PORT) in place of the build's setting.
#include <cstdio>
#include <cstdlib>

#include "app/shell.h"
#include "net/version.h"

int main(int argc, char** argv) {
  VersionEndpoints e{};
  char* end = nullptr;
  long port = argc == 3 ? strtol(argv[2], &end, 10) : -1;
  if (argc != 3 || *end != 0 || port <= 0 || port > 65535) {
    fprintf(stderr, "usage: Brevix HOST PORT\n");
    return 2;
  }
  snprintf(e.host, sizeof e.host, "%s", argv[1]);
  e.port = static_cast<int>(port);
  e.receive_timeout_ms = kVersionReceiveTimeoutMs;
  return run_program_with(&e);
}
