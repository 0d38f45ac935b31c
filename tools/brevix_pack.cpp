// brevix-pack: makes and opens the block files Update installs.
//   brevix-pack pack INPUT PACKAGE     writes the block file of INPUT
//   brevix-pack unpack PACKAGE OUTPUT  writes the bytes a block file holds
// The result is written to "<target>.part" beside the target and renamed
// into place only when it is whole, so a failed run leaves no target that
// looks finished. Exit status 0 on success, 1 on failure, 2 on bad usage.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "zip/lz77.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr const char* kPartSuffix = ".part";

void print_usage() {
  fprintf(stderr,
          "usage: brevix-pack pack INPUT PACKAGE\n"
          "       brevix-pack unpack PACKAGE OUTPUT\n");
}

// One line on standard error for a failed block file operation.
void report_failure(int result, bool packing, const char* source, const char* part,
                    int saved_errno) {
  const char* what = packing ? "input" : "package";
  switch (result) {
    case kBlockFileNoSource:
      fprintf(stderr, "brevix-pack: cannot open %s '%s': %s\n", what, source,
              strerror(saved_errno));
      break;
    case kBlockFileNoDestination:
      fprintf(stderr, "brevix-pack: cannot create '%s': %s\n", part, strerror(saved_errno));
      break;
    case kBlockFileDamaged:
      fprintf(stderr, "brevix-pack: package '%s' is damaged or cut off\n", source);
      break;
    default:
      fprintf(stderr, "brevix-pack: read or write error while writing '%s'\n", part);
      break;
  }
}

int run(bool packing, const char* source, const char* target) {
  std::string part = std::string(target) + kPartSuffix;
  errno = 0;
  int result =
      packing ? write_block_file(source, part.c_str()) : read_block_file(source, part.c_str());
  int saved_errno = errno;
  if (result != kBlockFileOk) {
    report_failure(result, packing, source, part.c_str(), saved_errno);
    remove(part.c_str());
    return kExitFailed;
  }
  if (rename(part.c_str(), target) != 0) {
    fprintf(stderr, "brevix-pack: cannot rename '%s' to '%s': %s\n", part.c_str(), target,
            strerror(errno));
    remove(part.c_str());
    return kExitFailed;
  }
  return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    print_usage();
    return kExitUsage;
  }
  if (strcmp(argv[1], "pack") == 0) return run(true, argv[2], argv[3]);
  if (strcmp(argv[1], "unpack") == 0) return run(false, argv[2], argv[3]);
  print_usage();
  return kExitUsage;
}
