// The single-instance count: processes with our name.
#include <dirent.h>

#include <cstdio>
#include <cstring>

#include "update/update.h"

// Counts /proc entries whose names start with a digit and whose comm equals name. Gives 0 when
// /proc cannot be opened, so a second copy then goes unnoticed.
int count_processes_named(const char* name) {
  DIR* proc = opendir("/proc");
  if (!proc) return 0;
  int count = 0;
  while (dirent* e = readdir(proc)) {
    if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
    char path[300], comm[64];
    snprintf(path, sizeof path, "/proc/%s/comm", e->d_name);
    FILE* f = fopen(path, "r");
    if (!f) continue;  // the process ended meanwhile
    size_t n = fread(comm, 1, sizeof comm - 1, f);
    fclose(f);
    comm[n] = 0;
    // comm ends in a line break, which is dropped before comparing; the buffer keeps at most 63
    // characters.
    if (n > 0 && comm[n - 1] == '\n') comm[n - 1] = 0;
    if (strcmp(comm, name) == 0) ++count;
  }
  closedir(proc);
  return count;
}
