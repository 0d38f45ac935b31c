// The machine fields of a client record: cores, logical processors, the
// measured clock, memory, the system release and the processor brand.
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "net/version.h"
#include "platform/clock.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <x86intrin.h>
#define BREVIX_HAVE_TSC 1
#define BREVIX_HAVE_CPUID 1
#endif

namespace {

constexpr uint64_t kMiB = 1u << 20;
constexpr int kMaxCoreIds = 4096;  // distinct (package, core) pairs we keep track of
constexpr int kRaisedNice = -20;   // while the clock is sampled, if we may
constexpr size_t kCpuinfoLimit = 1u << 20;
// The brand string: three extended leaves of 16 bytes each.
constexpr unsigned kBrandLeafFirst = 0x80000002u;
constexpr size_t kBrandBytes = 48;

// Reads a small text file whole (NUL-terminated); null when unreadable.
char* read_text_file(const char* path, size_t limit) {
  FILE* f = fopen(path, "r");
  if (!f) return nullptr;
  char* text = static_cast<char*>(malloc(limit + 1));
  size_t n = text ? fread(text, 1, limit, f) : 0;
  fclose(f);
  if (text) text[n] = 0;
  return text;
}

// Value of "key<spaces>: value" on the line at `line`, or -1.
long field_value(const char* line, const char* key) {
  size_t k = strlen(key);
  if (strncmp(line, key, k) != 0) return -1;
  const char* p = line + k;
  while (*p == ' ' || *p == '\t') ++p;
  if (*p != ':') return -1;
  return strtol(p + 1, nullptr, 10);
}

uint32_t measure_clock_mhz() {
#ifdef BREVIX_HAVE_TSC
  pid_t tid = static_cast<pid_t>(syscall(SYS_gettid));
  errno = 0;
  int old_nice = getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
  bool raised = errno == 0 && setpriority(PRIO_PROCESS, static_cast<id_t>(tid), kRaisedNice) == 0;
  double start = clock_ms();
  uint64_t first = __rdtsc();
  // Spin rather than sleep: the sample must end as close to 1/16 s as it can.
  while ((clock_ms() - start) * 1000.0 < kClockSampleMicros) {
  }
  uint64_t ticks = __rdtsc() - first;
  if (raised) setpriority(PRIO_PROCESS, static_cast<id_t>(tid), old_nice);
  return static_cast<uint32_t>(ticks / kClockSampleMicros);
#else
  return 0;
#endif
}

}  // namespace

uint32_t count_cores(const char* cpuinfo) {
  static long seen[kMaxCoreIds][2];
  int count = 0;
  long package = 0, core = -1;
  const char* line = cpuinfo;
  // A processor's block ends at a blank line or at the next "processor".
  auto close_block = [&]() {
    if (core < 0) return;
    for (int i = 0; i < count; ++i)
      if (seen[i][0] == package && seen[i][1] == core) {
        core = -1;
        return;
      }
    if (count < kMaxCoreIds) {
      seen[count][0] = package;
      seen[count][1] = core;
      ++count;
    }
    core = -1;
  };
  while (line && *line) {
    long v;
    if (field_value(line, "processor") >= 0) {
      close_block();
      package = 0;
    } else if ((v = field_value(line, "physical id")) >= 0) {
      package = v;
    } else if ((v = field_value(line, "core id")) >= 0) {
      core = v;
    }
    const char* next = strchr(line, '\n');
    line = next ? next + 1 : nullptr;
  }
  close_block();
  return static_cast<uint32_t>(count);
}

void parse_os_release(const char* release, int* major, int* minor) {
  *major = 0;
  *minor = 0;
  char* end = nullptr;
  long a = strtol(release, &end, 10);
  long b = 0;
  if (end && *end == '.') b = strtol(end + 1, nullptr, 10);
  constexpr long kPartLimit = 1000000;  // keeps later arithmetic small
  *major = a < 0 ? 0 : static_cast<int>(a > kPartLimit ? kPartLimit : a);
  *minor = b < 0 ? 0 : static_cast<int>(b > kPartLimit ? kPartLimit : b);
}

MachineInfo measure_machine() {
  MachineInfo m{};
  long logical = sysconf(_SC_NPROCESSORS_ONLN);
  m.logical = logical > 0 ? static_cast<uint32_t>(logical) : 1;
  char* cpuinfo = read_text_file("/proc/cpuinfo", kCpuinfoLimit);
  m.cores = cpuinfo ? count_cores(cpuinfo) : 0;
  free(cpuinfo);
  // Without topology in cpuinfo (some virtual machines, other processors)
  // every logical processor counts as a core.
  if (m.cores == 0) m.cores = m.logical;
  long pages = sysconf(_SC_PHYS_PAGES), page_size = sysconf(_SC_PAGESIZE);
  if (pages > 0 && page_size > 0)
    m.memory_mib = static_cast<uint32_t>(static_cast<uint64_t>(pages) *
                                         static_cast<uint64_t>(page_size) / kMiB);
  m.clock_mhz = measure_clock_mhz();
  utsname u;
  if (uname(&u) == 0) parse_os_release(u.release, &m.os_major, &m.os_minor);
  return m;
}

void clean_brand(const char* raw, char* out, size_t cap) {
  if (cap == 0) return;
  while (*raw == ' ') ++raw;
  size_t n = 0;
  for (; raw[n] && n + 1 < cap; ++n)
    out[n] = static_cast<char>(toupper(static_cast<unsigned char>(raw[n])));
  out[n] = 0;
}

void processor_brand(char* out, size_t cap) {
  char raw[kBrandBytes + 1] = {};
#ifdef BREVIX_HAVE_CPUID
  unsigned regs[4];
  if (__get_cpuid(kBrandLeafFirst - 2, &regs[0], &regs[1], &regs[2], &regs[3]) &&
      regs[0] >= kBrandLeafFirst + 2) {
    for (unsigned leaf = 0; leaf < 3; ++leaf) {
      __get_cpuid(kBrandLeafFirst + leaf, &regs[0], &regs[1], &regs[2], &regs[3]);
      memcpy(raw + leaf * sizeof regs, regs, sizeof regs);
    }
  }
#endif
  clean_brand(raw, out, cap);
}
