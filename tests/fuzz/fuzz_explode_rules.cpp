// The rule file reader on arbitrary bang.cfg and rule file images, then the
// tokenizer and the fragments over arbitrary text cut into display lines,
// with picks and a sentence reply. Input: a mode byte (bit 0: bang.cfg
// from the input, bit 1: no rule file, bits 2-7: wrap width), a 16-bit
// rule file length and its bytes, a 16-bit bang.cfg length and its bytes,
// then the text. The rule block is either the whole file or the defaults,
// never a part; fragments stay inside their lines and picks inside the
// table.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "explode/explode.h"

namespace {

void check(bool ok) {
  if (!ok) abort();
}

const std::string& scratch() {
  static std::string dir = [] {
    char pattern[] = "/tmp/brevix_fuzz_rules_XXXXXX";
    return std::string(mkdtemp(pattern) ? pattern : "/tmp");
  }();
  return dir;
}

void write_file(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return;
  if (size) fwrite(data, 1, size, f);
  fclose(f);
}

size_t take_length(const uint8_t* data, size_t size, size_t* i) {
  if (*i + 2 > size) return 0;
  size_t n = data[*i] | (data[*i + 1] << 8);
  *i += 2;
  return n > size - *i ? size - *i : n;
}

// Display lines as a text area cuts them: at line feeds, and after
// `width` bytes without splitting a double-byte character.
std::vector<DisplayLine> cut_lines(const std::string& text, int width) {
  std::vector<DisplayLine> lines;
  int p = 0, n = static_cast<int>(text.size());
  while (p < n) {
    int q = p;
    while (q < n && text[q] != '\n') {
      uint8_t c = static_cast<uint8_t>(text[q]);
      int size = c >= 0x81 && c <= 0xFE && q + 1 < n ? 2 : 1;
      if (q - p + size > width && q > p) break;
      q += size;
    }
    if (q < n && text[q] == '\n') q++;
    DisplayLine d{};
    d.start = p;
    d.length = q - p;
    d.row = static_cast<int>(lines.size());
    d.kind = kLineText;
    d.rows = 1;
    lines.push_back(d);
    p = q;
  }
  return lines;
}

void check_rules_load(uint8_t mode, const uint8_t* rule, size_t rule_size, const uint8_t* bang,
                      size_t bang_size) {
  const std::string& dir = scratch();
  std::string rule_path = dir + "/fuzz.br";
  unlink((dir + "/bang.cfg").c_str());
  unlink((dir + "/default.br").c_str());
  unlink(rule_path.c_str());
  if (!(mode & 2)) write_file(rule_path, rule, rule_size);
  if (mode & 1) {
    write_file(dir + "/bang.cfg", bang, bang_size);
  } else {
    std::vector<uint8_t> image(kBangFileSize, 0);
    memcpy(image.data(), rule_path.data(), rule_path.size());
    write_file(dir + "/bang.cfg", image.data(), image.size());
  }
  rules_reset();
  rules_load(dir.c_str());
  uint8_t defaults[kRuleBlockSize];
  rules_default_block(defaults);
  bool whole = !(mode & 2) && !(mode & 1) && rule_size == kRuleBlockSize;
  if (whole)
    check(memcmp(g_rules.block, rule, kRuleBlockSize) == 0);
  else if (!(mode & 1))
    check(memcmp(g_rules.block, defaults, kRuleBlockSize) == 0);
  check(memchr(g_rules.path, 0, sizeof g_rules.path) != nullptr);
  check(memchr(g_rules.display_name, 0, sizeof g_rules.display_name) != nullptr);
}

void check_fragments(const std::string& text, int width) {
  std::vector<DisplayLine> lines = cut_lines(text, width);
  FragmentTable t;
  fragments_init(&t);
  int n = explode_lines(&t, text.data(), lines.data(), static_cast<int>(lines.size()), 8, 23, 16);
  check(n >= 0);
  int total = 0;
  for (int l = 0; l < static_cast<int>(lines.size()); l++) {
    int count = fragment_count(&t, l);
    check(count >= 0 && count <= kFragmentsPerLine);
    total += count;
    for (int i = 0; i < count; i++) {
      const Fragment* f = fragment_at(&t, l, i);
      int len = static_cast<int>(strlen(f->text));
      check(len > 0 && len < kTokenTextCapacity);
      check(f->start >= 0 && f->start + len <= lines[l].length);
      check(memcmp(f->text, text.data() + lines[l].start + f->start, len) == 0);
      check(f->last >= f->start && f->last <= lines[l].length);
      check(f->cells >= 0 && f->width == 8 * f->cells);
      FragmentPick pick;
      pick_clear(&pick);
      int picked = pick_sentence(&t, {l, i}, &pick);
      check(picked >= 1 && picked <= kPickCapacity);
      for (int k = 0; k < picked; k++)
        check(fragment_at(&t, pick.items[k].line, pick.items[k].index));
    }
  }
  check(total == n);
  if (n > 0) {
    // The middle fragment's sentence replaced.
    FragmentPick pick;
    pick_clear(&pick);
    int line = 0, seen = 0;
    while (seen + fragment_count(&t, line) <= n / 2) seen += fragment_count(&t, line++);
    pick_sentence(&t, {line, n / 2 - seen}, &pick);
    std::vector<char> out(text.size() + 64);
    int m =
        rebuild_with_reply(&t, &pick, "reply\xA3\xAC", text.data(), static_cast<int>(text.size()),
                           out.data(), static_cast<int>(out.size()));
    check(m >= 0 && m < static_cast<int>(out.size()) && out[m] == 0);
  }
  fragments_free(&t);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  uint8_t mode = data[0];
  size_t i = 1;
  size_t rule_size = take_length(data, size, &i);
  const uint8_t* rule = data + i;
  i += rule_size;
  size_t bang_size = take_length(data, size, &i);
  const uint8_t* bang = data + i;
  i += bang_size;
  check_rules_load(mode, rule, rule_size, bang, bang_size);
  std::string text(reinterpret_cast<const char*>(data + i), size - i);
  check_fragments(text, 1 + (mode >> 2));
  rules_reset();
  return 0;
}
