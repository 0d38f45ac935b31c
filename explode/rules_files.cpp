// [SECTION] RULE FILES
// bang.cfg and the rule files: the start-up and recovery sequence, saving,
// opening another rule file. A file that is not exactly its size is
// damaged: its bytes are copied aside before it is written again, and the
// flags are never taken from it in part.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "explode/explode.h"

namespace {

bool is_regular_file(const char* path) {
  struct stat st;
  return path[0] && stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

// Reads at most `capacity` bytes; returns the bytes read, -1 when the file
// cannot be opened. *longer is set when the file holds more.
int read_file(const char* path, uint8_t* out, int capacity, bool* longer) {
  *longer = false;
  FILE* f = fopen(path, "rb");
  if (!f) return -1;
  size_t n = fread(out, 1, static_cast<size_t>(capacity), f);
  uint8_t extra;
  *longer = n == static_cast<size_t>(capacity) && fread(&extra, 1, 1, f) == 1;
  fclose(f);
  return static_cast<int>(n);
}

int write_file(const char* path, const uint8_t* data, int size) {
  FILE* f = fopen(path, "wb");
  if (!f) return -1;
  bool ok = fwrite(data, 1, static_cast<size_t>(size), f) == static_cast<size_t>(size);
  ok = fclose(f) == 0 && ok;
  return ok ? 0 : -1;
}

// Copies a damaged file to "<path>.damaged". 0, or -1.
int keep_aside(const char* path) {
  char aside[kRulePathCapacity + sizeof kDamagedSuffix];
  snprintf(aside, sizeof aside, "%s%s", path, kDamagedSuffix);
  FILE* in = fopen(path, "rb");
  if (!in) return -1;
  FILE* out = fopen(aside, "wb");
  if (!out) {
    fclose(in);
    return -1;
  }
  char buffer[4096];
  size_t n;
  bool ok = true;
  while ((n = fread(buffer, 1, sizeof buffer, in)) > 0)
    if (fwrite(buffer, 1, n, out) != n) ok = false;
  ok = !ferror(in) && ok;
  fclose(in);
  ok = fclose(out) == 0 && ok;
  return ok ? 0 : -1;
}

// bang.cfg naming a path: the path, NUL, zeros to 1024 bytes.
int write_bang(const char* rule_path) {
  uint8_t image[kBangFileSize] = {};
  size_t n = strlen(rule_path);
  if (n >= sizeof image) return -1;
  memcpy(image, rule_path, n);
  return write_file(g_rules.bang_path, image, kBangFileSize);
}

// dir + "/" + name; a path that does not fit becomes "" (names no file).
void join_path(char* out, int capacity, const char* dir, const char* name) {
  size_t d = strlen(dir), n = strlen(name);
  if (d + 1 + n + 1 > static_cast<size_t>(capacity)) {
    out[0] = 0;
    return;
  }
  memcpy(out, dir, d);
  out[d] = '/';
  memcpy(out + d + 1, name, n + 1);
}

bool written_by_windows(const char* path) {
  bool drive = ((path[0] | 0x20) >= 'a' && (path[0] | 0x20) <= 'z') && path[1] == ':';
  return drive || strchr(path, '\\') != nullptr;
}

// Whether a relative path has a ".." part.
bool climbs_up(const char* path) {
  for (const char* p = path; *p;) {
    const char* end = strchr(p, '/');
    size_t n = end ? static_cast<size_t>(end - p) : strlen(p);
    if (n == 2 && p[0] == '.' && p[1] == '.') return true;
    if (!end) break;
    p = end + 1;
  }
  return false;
}

// A Windows path that does not exist here is looked for under the base
// directory: its folders after the drive are dropped one by one from the
// front until a file is found ("C:\Brevix\rules\a.br" tries
// base/Brevix/rules/a.br, base/rules/a.br, base/a.br). True when found.
bool find_windows_path(const char* path, char* out, int capacity) {
  const char* p = path;
  if (p[0] && p[1] == ':') p += 2;
  char relative[kRulePathCapacity];
  int n = 0;
  for (; *p && n < kRulePathCapacity - 1; p++) relative[n++] = *p == '\\' ? '/' : *p;
  relative[n] = 0;
  const char* tail = relative;
  while (*tail) {
    while (*tail == '/') tail++;
    if (!*tail) break;
    char candidate[2 * kRulePathCapacity];
    join_path(candidate, sizeof candidate, g_rules.base_dir, tail);
    // Never outside the base directory.
    if (!climbs_up(tail) && strlen(candidate) < static_cast<size_t>(capacity) &&
        is_regular_file(candidate)) {
      snprintf(out, static_cast<size_t>(capacity), "%s", candidate);
      return true;
    }
    const char* slash = strchr(tail, '/');
    if (!slash) break;
    tail = slash + 1;
  }
  return false;
}

void take_display_name(const char* path) {
  const char* name = path;
  for (const char* p = path; *p; p++)
    if (*p == '/' || *p == '\\') name = p + 1;
  // A long name is cut at a character boundary.
  int n = 0, room = static_cast<int>(sizeof g_rules.display_name) - 1;
  const auto* u = reinterpret_cast<const uint8_t*>(name);
  while (u[n]) {
    int size = u[n] >= 0x81 && u[n] <= 0xFE && u[n + 1] ? 2 : 1;
    if (n + size > room) break;
    n += size;
  }
  memcpy(g_rules.display_name, name, static_cast<size_t>(n));
  g_rules.display_name[n] = 0;
}

// The path bang.cfg names, or "" when it is missing or damaged; *status
// becomes 1 when it was made or recovered, -1 when it could not be
// written.
void read_bang(char* path, int* status) {
  uint8_t image[kBangFileSize];
  bool longer;
  int n = read_file(g_rules.bang_path, image, kBangFileSize, &longer);
  path[0] = 0;
  if (n == kBangFileSize && !longer && memchr(image, 0, kBangFileSize)) {
    memcpy(path, image, kBangFileSize);
    return;
  }
  // Missing, or not a whole reference: a damaged one is kept aside.
  if (n >= 0 && keep_aside(g_rules.bang_path) != 0) {
    *status = -1;
    return;
  }
  *status = 1;
}

// Reads the active rule file into the block when it is whole; a damaged
// one is copied aside and written again with the defaults.
void read_rule_file(int* status) {
  uint8_t image[kRuleBlockSize];
  bool longer;
  int n = read_file(g_rules.path, image, kRuleBlockSize, &longer);
  if (n == kRuleBlockSize && !longer) {
    memcpy(g_rules.block, image, kRuleBlockSize);
    return;
  }
  if (n >= 0 && keep_aside(g_rules.path) != 0) {
    g_rules.keep_file = true;
    *status = -1;
    return;
  }
  if (write_file(g_rules.path, g_rules.block, kRuleBlockSize) != 0) {
    *status = -1;
    return;
  }
  if (*status == 0) *status = 1;
}

}  // namespace

int rules_load(const char* base_dir) {
  RuleSet& r = g_rules;
  rules_default_block(r.block);
  r.keep_file = false;
  if (base_dir != r.base_dir) snprintf(r.base_dir, sizeof r.base_dir, "%s", base_dir);
  join_path(r.bang_path, sizeof r.bang_path, r.base_dir, kBangFileName);
  char default_path[kRulePathCapacity];
  join_path(default_path, sizeof default_path, r.base_dir, kDefaultRuleFileName);

  int status = 0;
  char named[kRulePathCapacity];
  read_bang(named, &status);
  // Only a rule file's name is taken: a damaged rule file is written over
  // with the defaults, which must never happen to any other file.
  bool rule_file = named[0] && rule_file_name_accepted(named);
  if (rule_file && is_regular_file(named)) {
    snprintf(r.path, sizeof r.path, "%s", named);
  } else if (rule_file && written_by_windows(named) &&
             find_windows_path(named, r.path, sizeof r.path)) {
    // bang.cfg stays as the Windows form wrote it: it resolves the same way.
  } else {
    // Missing, damaged or naming a file that is gone: default.br again.
    if (status >= 0 && write_bang(default_path) != 0) status = -1;
    if (status == 0) status = 1;
    snprintf(r.path, sizeof r.path, "%s", default_path);
    if (!is_regular_file(r.path) && write_file(r.path, r.block, kRuleBlockSize) != 0) status = -1;
  }
  take_display_name(r.path);
  read_rule_file(&status);
  return status;
}

int rules_save() {
  if (!g_rules.path[0] || g_rules.keep_file) return -1;
  return write_file(g_rules.path, g_rules.block, kRuleBlockSize);
}

int rules_save_as(const char* path) {
  if (!path || !path[0]) return -1;
  return write_file(path, g_rules.block, kRuleBlockSize);
}

bool rule_file_name_accepted(const char* path) {
  if (!path) return false;
  const char* name = path;
  for (const char* p = path; *p; p++)
    if (*p == '/' || *p == '\\') name = p + 1;
  const char* dot = strchr(name, '.');
  return dot && strcmp(dot, kRuleFileSuffix) == 0;
}

int rules_open_file(const char* path) {
  if (!rule_file_name_accepted(path)) return -1;
  if (!g_rules.bang_path[0] || write_bang(path) != 0) return -2;
  rules_load(g_rules.base_dir);
  g_rules.generation++;
  if (g_rules.changed) g_rules.changed();
  return 0;
}
