// Shared fixture of the settings tests: a fresh temporary directory per test,
// the options and recent-list paths inside it, and raw file helpers.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

class SettingsFiles : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::string path(const std::string& name) const { return dir_ + "/" + name; }

  std::string dir_;
};

// The tick new containers are seeded from, set by the test instead of waited
// for. The given ticks are read in order, the last one from then on; the
// real tick comes back when this goes.
class ContainerTicks {
 public:
  explicit ContainerTicks(std::vector<uint32_t> ticks);
  ~ContainerTicks();
  void set(uint32_t tick);  // read from now on
};

bool file_exists(const std::string& path);
long file_size(const std::string& path);
Bytes read_bytes(const std::string& path);
void write_bytes(const std::string& path, const Bytes& data);
// The plain record of a container file, or an empty vector when it does
// not decipher.
Bytes decipher_file(const std::string& path, int record_len);
// A container file holding exactly `rec`.
void write_container(const std::string& path, const Bytes& rec);

uint32_t le32(const Bytes& b, size_t offset);
uint16_t le16(const Bytes& b, size_t offset);
void set_le32(Bytes& b, size_t offset, uint32_t v);
void set_le16(Bytes& b, size_t offset, uint16_t v);
std::string c_string(const Bytes& b, size_t offset);
