// The client record at its offsets, machine readings, the version rule, the
// product table and paths, echo-page answers and the configuration file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "tests/update/fake_service.h"
#include "update/update.h"

namespace {

// strnlen stops at cap, so a field without a terminator is read as exactly cap bytes and never
// past the field.
std::string field_text(const uint8_t* client, int offset, int cap) {
  return std::string(reinterpret_cast<const char*>(client + offset),
                     strnlen(reinterpret_cast<const char*>(client + offset), cap));
}

// [Client record]

TEST(ClientRecord, FieldsSitAtTheirOffsetsAndEverythingElseIsZero) {
  static_assert(kClientRecordSize == 164);
  uint8_t client[kClientRecordSize];
  memset(client, 0, sizeof client);
  // Each byte is distinct, so the expected head 1..16 shows the four values stored least
  // significant byte first at offsets 0, 4, 8 and 12.
  MachineInfo m{0x04030201u, 0x08070605u, 0x0c0b0a09u, 0x100f0e0du, 6, 1};
  put_machine_fields(client, m);
  put_client_address(client, "203.0.113.9");
  put_client_tag(client);
  put_client_product(client, 6, 5);

  const uint8_t expect_head[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  EXPECT_EQ(memcmp(client, expect_head, 16), 0);
  EXPECT_EQ(field_text(client, 20, 80), "203.0.113.9");
  EXPECT_EQ(client[100], 2);
  EXPECT_EQ(client[104], 6);
  EXPECT_EQ(client[105], 1);
  EXPECT_EQ(memcmp(client + 108, "update\0", 7), 0);
  EXPECT_EQ(client[156], 6);
  EXPECT_EQ(client[157], 5);

  // Every byte not named above stays zero.
  bool named[kClientRecordSize] = {};
  for (int i = 0; i < 16; ++i) named[i] = true;
  for (int i = 20; i < 20 + 11; ++i) named[i] = true;
  for (int i : {100, 104, 105, 156, 157}) named[i] = true;
  for (int i = 108; i < 114; ++i) named[i] = true;
  for (int i = 0; i < kClientRecordSize; ++i)
    if (!named[i]) {
      EXPECT_EQ(client[i], 0) << "offset " << i;
    }
}

TEST(ClientRecord, AddressIsCutToTheFieldAndOldTextCleared) {
  uint8_t client[kClientRecordSize];
  // Filling with 0xAB reveals exactly which bytes the call writes.
  memset(client, 0xAB, sizeof client);
  put_client_address(client, std::string(200, '7').c_str());
  // The field spans 20..99: 200 characters are cut to 79, and the terminator sits at 99.
  EXPECT_EQ(field_text(client, 20, 80), std::string(79, '7'));
  EXPECT_EQ(client[99], 0);
  EXPECT_EQ(client[100], 0xAB);  // the next field is not touched
  put_client_address(client, "0.0.0.0");
  EXPECT_EQ(field_text(client, 20, 80), "0.0.0.0");
  for (int i = 27; i < 100; ++i) EXPECT_EQ(client[i], 0) << i;
}

TEST(ClientRecord, OperatingSystemVersionBytes) {
  struct Case {
    int major, minor;
    uint8_t high, low;
  } cases[] = {
      {6, 1, 6, 1}, {10, 0, 10, 0},       {5, 15, 6, 5},  // v = 65
      {0, 0, 0, 0}, {9999, 9999, 255, 5}, {-3, 2, 0, 2},  // parts clamped to 255
  };
  // The expected bytes fit v = major × 10 + minor with each part first clamped to 0..255, then
  // high = v / 10 capped at 255 and low = v % 10. For example, 5.15 gives 65, so 6 and 5;
  // 9999.9999 gives 2805, so 255 and 5.
  for (const Case& c : cases) {
    uint8_t client[kClientRecordSize] = {};
    put_machine_fields(client, MachineInfo{1, 1, 1, 1, c.major, c.minor});
    EXPECT_EQ(client[104], c.high) << c.major << "." << c.minor;
    EXPECT_EQ(client[105], c.low) << c.major << "." << c.minor;
  }
}

TEST(Machine, ReleaseStringsGiveMajorAndMinor) {
  struct Case {
    const char* release;
    int major, minor;
  } cases[] = {
      {"6.1.0-18-amd64", 6, 1},
      {"5.15.0", 5, 15},
      {"4", 4, 0},
      {"", 0, 0},
      {"x.y", 0, 0},
      {"99999999999999999999.3", 1000000, 3},
  };
  // A part with no leading digits reads as 0, a missing minor reads as 0, and an over-long major
  // is expected capped at 1000000.
  for (const Case& c : cases) {
    int major = -1, minor = -1;
    parse_os_release(c.release, &major, &minor);
    EXPECT_EQ(major, c.major) << c.release;
    EXPECT_EQ(minor, c.minor) << c.release;
  }
}

TEST(Machine, CoresAreDistinctPackageAndCorePairs) {
  // Two packages of two cores, each with two hyper-threads.
  std::string two_by_two;
  int n = 0;
  // This gives eight logical processors but only four distinct (physical id, core id) pairs.
  for (int package = 0; package < 2; ++package)
    for (int core = 0; core < 2; ++core)
      for (int thread = 0; thread < 2; ++thread)
        two_by_two += "processor\t: " + std::to_string(n++) +
                      "\nphysical id\t: " + std::to_string(package) +
                      "\ncore id\t\t: " + std::to_string(core) + "\n\n";
  EXPECT_EQ(count_cores(two_by_two.c_str()), 4u);
  // Without physical id lines, core ids 0 and 1 still count as two.
  EXPECT_EQ(count_cores("processor\t: 0\ncore id\t: 0\n\nprocessor\t: 1\ncore id\t: 1\n"), 2u);
  // No topology listed: the caller falls back to the logical count.
  EXPECT_EQ(count_cores("processor\t: 0\nmodel name\t: x\n"), 0u);
  EXPECT_EQ(count_cores(""), 0u);
}

TEST(Machine, MeasuredValuesArePlausible) {
  MachineInfo m = measure_machine();
  EXPECT_EQ(m.logical, static_cast<uint32_t>(sysconf(_SC_NPROCESSORS_ONLN)));
  EXPECT_GE(m.cores, 1u);
  EXPECT_LE(m.cores, m.logical);
  EXPECT_GT(m.memory_mib, 0u);
#if defined(__x86_64__)
  // Any x86 machine this runs on ticks between 100 MHz and 10 GHz.
  EXPECT_GT(m.clock_mhz, 100u);
  EXPECT_LT(m.clock_mhz, 10000u);
#endif
  EXPECT_GE(m.os_major, 1);
}

TEST(Machine, ProcessCountByName) {
  Bytes comm = read_file("/proc/self/comm");
  ASSERT_FALSE(comm.empty());
  // comm ends with a newline, which end() - 1 drops; the ASSERT above guarantees there is at least
  // one byte.
  std::string own(comm.begin(), comm.end() - 1);
  EXPECT_GE(count_processes_named(own.c_str()), 1);
  EXPECT_EQ(count_processes_named("no-such-process-name"), 0);
}

// [Versions and products]

TEST(Versions, OnlyALaterBuildOfTheSameMajorIsNewer) {
  struct Case {
    uint32_t offered[3];
    bool newer;
  } cases[] = {
      {{3, 3, 301}, true},
      {{3, 3, 300}, false},  // the same build
      {{3, 3, 299}, false},
      {{3, 4, 0}, true},
      {{3, 2, 999}, false},
      {{4, 0, 0}, false},  // a new major version is never installed here
      {{2, 9, 9}, false},
      // A large build of an older minor, or a large minor of an older major,
      // would outweigh the real difference in a weighted sum.
      {{3, 2, 20000}, false},
      {{2, 200, 0}, false},
      {{3, 3, 0x80000000u}, false},  // more than the record's i32 holds
  };
  const int32_t installed[3] = {3, 3, 300};
  // Majors must match, then minor and build are compared in that order. 3.4.0 wins on minor alone,
  // and 3.2.20000 loses on minor before its build is looked at.
  for (const Case& c : cases)
    EXPECT_EQ(offer_is_newer(installed, c.offered), c.newer)
        << c.offered[0] << "." << c.offered[1] << "." << c.offered[2];
}

TEST(Products, TableGivesExecutableAndRemotePath) {
  struct Case {
    int code;
    const char* executable;  // null: no entry
    const char* remote;
  } cases[] = {
      {0, "Quindle", "qnd/3/4.12.BIN"},
      {1, "Tobrin", "tarnip/3/4.12.BIN"},
      {2, "Palvo", "qnd/3/4.12.BIN"},
      {3, "Ferrit", "bexolt/3/4.12.BIN"},
      {4, "Ventic", "jorvit/3/4.12.BIN"},
      {5, nullptr, nullptr},
      {6, "Brevix", "corvale/3/4.12.BIN"},
      {7, "Orlatt", "zuvk/3/4.12.BIN"},
      {8, nullptr, nullptr},
      {9, nullptr, nullptr},
      {10, "Wexley", "wexley/3/4.12.BIN"},
      {11, nullptr, nullptr},
      {255, nullptr, nullptr},
  };
  const uint32_t version[3] = {3, 4, 12};
  for (const Case& c : cases) {
    // Starting both buffers as "junk" shows that a refused code empties the output rather than
    // leaving it unchanged.
    char exe[kUpdatePathCapacity] = "junk", remote[kRemotePathCapacity] = "junk";
    EXPECT_EQ(executable_path_for(c.code, "/opt/b", exe, sizeof exe), c.executable != nullptr);
    EXPECT_EQ(remote_package_path(c.code, version, remote, sizeof remote), c.remote != nullptr);
    // The executable sits in the program directory. The remote path is
    // prefix/major/minor.build.BIN, and codes 0 and 2 share a prefix.
    EXPECT_STREQ(exe, c.executable ? (std::string("/opt/b/") + c.executable).c_str() : "")
        << c.code;
    EXPECT_STREQ(remote, c.remote ? c.remote : "") << c.code;
  }
}

TEST(Products, PathsOfPackageAndBackup) {
  const uint32_t version[3] = {3, 3, 301};
  char out[kUpdatePathCapacity];
  ASSERT_TRUE(package_file_path("/opt/b", version, out, sizeof out));
  EXPECT_STREQ(out, "/opt/b/3.3.301.BIN");
  ASSERT_TRUE(backup_path("/opt/b", out, sizeof out));
  EXPECT_STREQ(out, "/opt/b/bin");
  // A path that does not fit is refused, never cut.
  char small[10];
  // "/opt/b/3.3.301.BIN" needs 19 bytes with its terminator, so 10 bytes are refused and the
  // output is emptied.
  EXPECT_FALSE(package_file_path("/opt/b", version, small, sizeof small));
  EXPECT_STREQ(small, "");
}

TEST(Products, EntriesOutsideTheRecordAreRefused) {
  uint8_t config[kOptionsSize] = {};
  // Entries lie at 1 + 300 × code: 6 gives 1801 and 13 gives 3901. Code 14 would start at 4201 and
  // is refused, as are negative codes.
  EXPECT_EQ(product_entry(config, 6), config + 1801);
  EXPECT_EQ(product_entry(config, 13), config + 3901);  // still inside 4096 bytes
  EXPECT_EQ(product_entry(config, 14), nullptr);
  EXPECT_EQ(product_entry(config, 255), nullptr);
  EXPECT_EQ(product_entry(config, -1), nullptr);
}

// [Echo pages]

TEST(EchoPages, EachPageHasItsOwnMarkers) {
  struct Case {
    int page;
    const char* text;
    const char* address;  // null: no answer
  } cases[] = {
      {0, "198.51.100.4", "198.51.100.4"},
      {0, "198.51.100.4\r\n", "198.51.100.4  "},  // controls become spaces
      {0, "", nullptr},
      {1, "Your address is \n192.0.2.1 (IPv4)", "192.0.2.1"},
      {1, "no markers here", nullptr},
      {1, "x \n192.0.2.1", nullptr},  // no closing space
      {2, "<font color=green>203.0.113.5</font>", "203.0.113.5"},
      {2, "<font color=red>203.0.113.5</font>", nullptr},
      {2, "=green></font>", nullptr},  // empty answer
      {3, "198.51.100.4", nullptr},    // there is no fourth page
  };
  // Page 0 takes the whole text; page 1 takes what lies between " \n" and the next space; page 2
  // takes what lies between "=green>" and "</font>". An empty result, or any page number from 3
  // up, gives false.
  for (const Case& c : cases) {
    char out[kClientAddressCapacity];
    EXPECT_EQ(extract_public_address(c.page, c.text, out), c.address != nullptr) << c.text;
    if (c.address) {
      EXPECT_STREQ(out, c.address);
    }
  }
  char out[kClientAddressCapacity];
  // A 500-digit answer is cut to 79 characters, the same limit as the record's address field.
  ASSERT_TRUE(extract_public_address(0, std::string(500, '9').c_str(), out));
  EXPECT_EQ(strlen(out), 79u);
}

// [Configuration file]

using ConfigFile = ProgramDir;

// ProgramDir::SetUp writes only the dummy executable, so config.cfg does not exist yet.
TEST_F(ConfigFile, MissingFileIsReported) { EXPECT_EQ(load_config(), -1); }

TEST_F(ConfigFile, DamagedFileIsRefusedAndReadsAsZero) {
  // Unreadable content gives -2, and after the refusal the product and version read as zero; the
  // 17-byte file below gives -2 as well.
  write_file(path("config.cfg"), Bytes(4376, 0x5A));
  EXPECT_EQ(load_config(), -2);
  EXPECT_EQ(g_update.product, 0);
  EXPECT_EQ(g_update.installed[2], 0);
  write_file(path("config.cfg"), Bytes(17, 1));  // wrong size
  EXPECT_EQ(load_config(), -2);
}

TEST_F(ConfigFile, ProductAndVersionComeFromTheProductsEntry) {
  write_config(6, 3, 3, 300);
  Bytes before = read_file(path("config.cfg"));
  ASSERT_EQ(load_config(), 0);
  EXPECT_EQ(g_update.product, 6);
  EXPECT_EQ(g_update.installed[0], 3);
  EXPECT_EQ(g_update.installed[1], 3);
  EXPECT_EQ(g_update.installed[2], 300);
  // Loading also copies the product code and its entry's first byte (5, from write_config) into
  // client bytes 156 and 157.
  EXPECT_EQ(g_update.client[156], 6);
  EXPECT_EQ(g_update.client[157], 5);
  // Reading leaves the file exactly as it was.
  EXPECT_EQ(read_file(path("config.cfg")), before);
}

TEST_F(ConfigFile, ProductCodeBeyondTheRecordReadsNoVersion) {
  uint8_t rec[kOptionsSize] = {};
  rec[0] = 200;
  // Filling with 0x7F means any read from a product entry would give a non-zero version.
  memset(rec + 1, 0x7F, kOptionsSize - 1);
  ASSERT_EQ(write_record_file(g_update.config_path, rec, kOptionsSize), 0);
  ASSERT_EQ(load_config(), 0);
  EXPECT_EQ(g_update.product, 200);
  EXPECT_EQ(g_update.installed[0], 0);
  EXPECT_EQ(g_update.client[157], 0);
  g_update.offered[0] = 1;
  // No entry exists for product 200, so the offered version cannot be stored and the call returns
  // -1.
  EXPECT_EQ(save_new_version(), -1);  // nowhere to write it
}

TEST_F(ConfigFile, NewVersionKeepsWhatAnotherProgramWroteMeanwhile) {
  write_config(6, 3, 3, 300);
  ASSERT_EQ(load_config(), 0);
  // The main program changes the user name and an option after we read.
  uint8_t rec[kOptionsSize];
  ASSERT_EQ(read_record_file(g_update.config_path, rec, kOptionsSize), 0);
  memcpy(rec + kOptUserNameOffset, "wen", 4);
  // Byte 1951 lies inside product 6's 300-byte entry but past its version fields.
  rec[1801 + 150] = 1;
  ASSERT_EQ(write_record_file(g_update.config_path, rec, kOptionsSize), 0);

  const uint32_t v[3] = {3, 4, 2};
  memcpy(g_update.offered, v, sizeof v);
  // save_new_version re-reads the file, so the user name and byte 1951 written meanwhile survive;
  // only the version fields change.
  ASSERT_EQ(save_new_version(), 0);
  expect_config_version(3, 4, 2, "wen");
  uint8_t after[kOptionsSize];
  ASSERT_EQ(read_record_file(g_update.config_path, after, kOptionsSize), 0);
  EXPECT_EQ(after[1801 + 150], 1);
}

TEST_F(ConfigFile, NewVersionGoesIntoTheRecordAsReadWhenTheFileWasDamagedMeanwhile) {
  write_config(6, 3, 3, 300);
  ASSERT_EQ(load_config(), 0);
  // 4376 zero bytes make the re-read fail, so the save falls back to the copy load_config read.
  write_file(path("config.cfg"), Bytes(4376, 0));
  const uint32_t v[3] = {3, 3, 301};
  memcpy(g_update.offered, v, sizeof v);
  ASSERT_EQ(save_new_version(), 0);
  uint8_t after[kOptionsSize];
  ASSERT_EQ(read_record_file(g_update.config_path, after, kOptionsSize), 0);
  EXPECT_EQ(after[0], 6);
  // The product byte and byte 1950 keep the values from that earlier read; only the build changes,
  // to 301.
  EXPECT_EQ(get_u32(after + 1810), 301u);
  EXPECT_EQ(after[1801 + 149], 1);  // the options as they were
}

}  // namespace
