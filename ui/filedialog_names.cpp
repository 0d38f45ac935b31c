// The file dialog's names, patterns and paths: names on disk shown as GBK,
// wildcard filters and the lexical path work (see ui/filedialog.h).
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/gbk.h"
#include "ui/filedialog_internal.h"

namespace filedialog {
namespace {

// Folds only ASCII capitals to lower case. Bytes 0x80 and above, including both halves of a GBK
// character, must match exactly.
bool ascii_equal_nocase(unsigned char a, unsigned char b) {
  if (a >= 'A' && a <= 'Z') a = static_cast<unsigned char>(a - 'A' + 'a');
  if (b >= 'A' && b <= 'Z') b = static_cast<unsigned char>(b - 'A' + 'a');
  return a == b;
}

// '*' any run, '?' one character; ASCII letters ignore case.
bool wildcard_match(const char* p, const char* pend, const char* s) {
  // Matches the pattern range [p, pend) against the NUL-terminated name s. It recurses once for
  // each position a '*' could stop at.
  while (p < pend) {
    if (*p == '*') {
      while (p < pend && *p == '*') p++;
      // A trailing run of stars matches whatever remains of the name, including nothing.
      if (p == pend) return true;
      // Tries the rest of the pattern at each character boundary of s, stepping over GBK pairs so
      // it never starts inside a character. The call after the loop covers the empty remainder.
      // Example: "*.txt" against "a.txt" fails at "a.txt" and matches at ".txt".
      for (const char* t = s; *t; t += char_bytes(t))
        if (wildcard_match(p, pend, t)) return true;
      return wildcard_match(p, pend, s + strlen(s));
    }
    // Pattern left but name used up: only stars could still match, and they are handled above.
    if (!*s) return false;
    if (*p == '?') {
      // '?' consumes one whole character, which is two bytes for a GBK pair.
      s += char_bytes(s);
      p++;
      continue;
    }
    // Literals compare byte by byte, so a GBK pair in the pattern matches both bytes in turn.
    if (!ascii_equal_nocase(static_cast<unsigned char>(*p), static_cast<unsigned char>(*s)))
      return false;
    p++;
    s++;
  }
  // The pattern is used up, so it is a match only when the name is too.
  return *s == 0;
}

}  // namespace

// A GBK lead byte followed by the terminator counts as one byte, so walks never step past the NUL.
int char_bytes(const char* s) { return gbk_lead(static_cast<unsigned char>(s[0])) && s[1] ? 2 : 1; }

bool is_space(char c) { return c == ' ' || c == '\t'; }

// Copies the longest prefix that fits in capacity - 1 bytes without splitting a GBK pair. Example:
// capacity 4, src "a", a pair, "b" gives n 1, then 3; the "b" would make 4 >= 4, so 3 bytes are
// copied.
void copy_cut(char* dst, size_t capacity, const char* src) {
  size_t n = 0, len = strlen(src);
  while (n < len) {
    size_t step = gbk_lead(static_cast<unsigned char>(src[n])) && n + 1 < len ? 2 : 1;
    if (n + step >= capacity) break;
    n += step;
  }
  memcpy(dst, src, n);
  dst[n] = 0;
}

bool has_wildcard(const char* s) { return strchr(s, '*') || strchr(s, '?'); }

bool join(char* out, int capacity, const char* dir, const char* name) {
  // The root gets no extra slash, so "/" and "a" give "/a", not "//a".
  bool root = strcmp(dir, "/") == 0;
  int n = snprintf(out, static_cast<size_t>(capacity), "%s%s%s", dir, root ? "" : "/", name);
  // False on an output error or when snprintf reports a length that did not fit.
  return n >= 0 && n < capacity;
}

// Symbolic links stay as the user named them.
bool normalise_path(const char* in, char* out, int capacity) {
  // Only absolute paths are taken; out is built as a run of "/part" segments.
  if (in[0] != '/' || capacity < 2) return false;
  int len = 0;
  out[0] = 0;
  const char* p = in;
  while (*p) {
    while (*p == '/') p++;
    const char* start = p;
    while (*p && *p != '/') p++;
    int n = static_cast<int>(p - start);
    // Empty parts from repeated slashes and "." parts add nothing.
    if (n == 0 || (n == 1 && start[0] == '.')) continue;
    if (n == 2 && start[0] == '.' && start[1] == '.') {
      while (len > 0 && out[len - 1] != '/') len--;
      if (len > 0) len--;  // the '/' before the part
      out[len] = 0;
      continue;
    }
    // Needs room for the slash, the part and the terminator, otherwise the whole call fails.
    if (len + 1 + n + 1 > capacity) return false;
    out[len++] = '/';
    memcpy(out + len, start, static_cast<size_t>(n));
    len += n;
    out[len] = 0;
  }
  // An input of "/" or one whose parts all cancel gives the root.
  if (len == 0) {
    out[0] = '/';
    out[1] = 0;
  }
  return true;
}

bool is_folder(const char* path) {
  struct stat st;
  // stat follows symbolic links, so a link to a folder counts as a folder.
  return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(const char* path) {
  struct stat st;
  return stat(path, &st) == 0;
}

const char* base_name(const char* path) {
  const char* slash = strrchr(path, '/');
  // A path ending in '/' gives an empty name.
  return slash ? slash + 1 : path;
}

void set_message(const char* text) { snprintf(dlg().message, sizeof dlg().message, "%s", text); }

}  // namespace filedialog

using filedialog::is_space;
using filedialog::wildcard_match;

// Patterns are separated by ';', with spaces and tabs around each one trimmed; the first one that
// matches wins. Example: "*.txt; *.md" matches "a.md" on the second piece.
bool file_pattern_match(const char* patterns, const char* name) {
  if (!patterns || !name) return false;
  const char* p = patterns;
  while (*p) {
    while (*p == ';' || is_space(*p)) p++;
    const char* end = p;
    while (*end && *end != ';') end++;
    const char* last = end;
    while (last > p && is_space(last[-1])) last--;
    // Empty pieces such as ";;" or blank ones are skipped.
    if (last > p) {
      // "*.*" names every file, with or without a dot, as it always has.
      if ((last - p == 3 && memcmp(p, "*.*", 3) == 0) || wildcard_match(p, last, name)) return true;
    }
    // end is at a ';' or the NUL; the loop head skips the ';'.
    p = end;
  }
  return false;
}

// Checks exactly len bytes. Leads 0xC0, 0xC1, 0xF5 and above and stray continuation bytes fail
// here; overlong forms fail through min.
bool is_valid_utf8(const char* s, int len) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(s);
  int i = 0;
  while (i < len) {
    unsigned c = p[i];
    int extra;
    unsigned min;
    if (c < 0x80) {
      i++;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      extra = 1, min = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2, min = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3, min = 0x10000;
    } else {
      return false;
    }
    // Keeps the lead's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for four. Example:
    // E4 B8 AD gives 0x4, then 0x138, then 0x4E2D, which is at least 0x800 and is accepted.
    unsigned code = c & (0x3F >> extra);
    for (int k = 1; k <= extra; k++) {
      // A sequence cut off by len is invalid.
      if (i + k >= len || (p[i + k] & 0xC0) != 0x80) return false;
      code = (code << 6) | (p[i + k] & 0x3F);
    }
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

namespace {

bool gbk_trail(unsigned char c) { return c >= 0x40 && c <= 0xFE && c != 0x7F; }

// A component that is not UTF-8: an old name written in GBK is shown as it
// is; any byte that is not part of a GBK character is shown as the
// replacement, so raw bytes never reach the screen. Returns the bytes
// written; never ends on half a character.
int copy_gbk_or_replace(const char* s, int n, char* out, int room) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(s);
  int len = 0, i = 0;
  while (i < n) {
    // A pair only when the lead has a valid trail inside the component; a lone lead is replaced.
    bool pair = gbk_lead(p[i]) && i + 1 < n && gbk_trail(p[i + 1]);
    int step = pair ? 2 : 1;
    // Keeps one byte for the terminator and stops rather than write half a pair.
    if (len + step > room - 1) break;
    if (pair) {
      out[len++] = s[i];
      out[len++] = s[i + 1];
    } else {
      // ASCII bytes pass through unchanged.
      out[len++] = p[i] < 0x80 ? s[i] : kGbkReplacement;
    }
    i += step;
  }
  out[len] = 0;
  return len;
}

}  // namespace

// Converts each '/'-separated component on its own, so a path mixing UTF-8 and GBK names shows
// each part readably. The slashes are kept, and the walk stops when out is full.
void disk_name_to_gbk(const char* disk, char* out, int capacity) {
  if (capacity <= 0) return;
  int len = 0;
  out[0] = 0;
  const char* p = disk;
  while (*p) {
    const char* end = p;
    while (*end && *end != '/') end++;
    int n = static_cast<int>(end - p);
    if (n > 0) {
      int room = capacity - len;
      // Needs room for at least one byte plus the terminator.
      if (room <= 1) break;
      if (is_valid_utf8(p, n)) {
        len += static_cast<int>(
            utf8_to_gbk(p, static_cast<size_t>(n), out + len, static_cast<size_t>(room)));
      } else {
        len += copy_gbk_or_replace(p, n, out + len, room);
      }
    }
    if (*end == '/') {
      // A slash needs its byte plus the terminator.
      if (len + 2 > capacity) break;
      out[len++] = '/';
      out[len] = 0;
      end++;
    }
    p = end;
  }
}

void gbk_name_to_disk(const char* gbk, char* out, int capacity) {
  if (capacity <= 0) return;
  // Converts the whole name in one call; there is no per-component check on this side.
  gbk_to_utf8(gbk, strlen(gbk), out, static_cast<size_t>(capacity));
}
