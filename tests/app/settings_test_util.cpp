#include "tests/app/settings_test_util.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/settings.h"
#include "core/state.h"
#include "platform/clock.h"

void SettingsFiles::SetUp() {
  settings_reset();
  app_state_reset();
  std::string tmpl = (std::filesystem::temp_directory_path() / "brevix-settings-XXXXXX").string();
  ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
  dir_ = tmpl;
  snprintf(g_app.options_path, sizeof g_app.options_path, "%s/config.cfg", dir_.c_str());
  snprintf(g_app.recent_path, sizeof g_app.recent_path, "%s/table.cfg", dir_.c_str());
}

void SettingsFiles::TearDown() {
  settings_reset();
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

namespace {

std::vector<uint32_t> g_ticks;
size_t g_next_tick = 0;

uint32_t next_test_tick() {
  uint32_t t = g_ticks[g_next_tick];
  if (g_next_tick + 1 < g_ticks.size()) g_next_tick++;
  return t;
}

}  // namespace

ContainerTicks::ContainerTicks(std::vector<uint32_t> ticks) {
  g_ticks = ticks.empty() ? std::vector<uint32_t>{1} : std::move(ticks);
  g_next_tick = 0;
  g_container_tick = next_test_tick;
}

ContainerTicks::~ContainerTicks() { g_container_tick = tick_count; }

void ContainerTicks::set(uint32_t tick) {
  g_ticks = {tick};
  g_next_tick = 0;
}

bool file_exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

long file_size(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

Bytes read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void write_bytes(const std::string& path, const Bytes& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

Bytes decipher_file(const std::string& path, int record_len) {
  Bytes file = read_bytes(path);
  Bytes rec(static_cast<size_t>(record_len));
  if (decipher_record(file.data(), file.size(), rec.data(), record_len) != 0) return {};
  return rec;
}

void write_container(const std::string& path, const Bytes& rec) {
  ASSERT_EQ(write_record_file(path.c_str(), rec.data(), static_cast<int>(rec.size())), 0);
}

uint32_t le32(const Bytes& b, size_t o) {
  return b[o] | b[o + 1] << 8 | b[o + 2] << 16 | static_cast<uint32_t>(b[o + 3]) << 24;
}
uint16_t le16(const Bytes& b, size_t o) { return static_cast<uint16_t>(b[o] | b[o + 1] << 8); }
void set_le32(Bytes& b, size_t o, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[o + i] = static_cast<uint8_t>(v >> (8 * i));
}
void set_le16(Bytes& b, size_t o, uint16_t v) {
  b[o] = static_cast<uint8_t>(v);
  b[o + 1] = static_cast<uint8_t>(v >> 8);
}
std::string c_string(const Bytes& b, size_t o) {
  const char* p = reinterpret_cast<const char*>(b.data() + o);
  return std::string(p, strnlen(p, b.size() - o));
}
