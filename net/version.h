// The version service: what both programs need to talk to it (the machine
// fields of a client record, the public address from the echo pages, TCP
// connections with full-length transfers in bounded pieces), and the main
// program's own version check, which runs once on its own thread while the
// start page shows and learns the latest released version.
//
// Defines: g_version (VersionState). The check's thread writes the latest
// version record and then raises `state` (release); the main thread reads
// the record only after it sees kVersionChecked (acquire). The update flag
// and the chat password entry are atomics of their own. No lock.
//
// Start reading at run_version_check() in net/version.cpp.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

// [SECTION] Service and wire

constexpr int kVersionServicePort = 9910;
constexpr int kWirePiece = 8192;                 // longest single send or receive
constexpr int kConnectTimeoutMs = 10000;         // a service that never answers the connect
constexpr int kVersionReceiveTimeoutMs = 10000;  // a service that accepts and stays silent

// Echo pages (build settings BREVIX_ECHO_PAGE_1..3): the first answers the
// address as its whole body, the others between two markers.
constexpr int kEchoPageCount = 3;
constexpr int kEchoUrlCapacity = 512;
constexpr int kEchoPageCapacity = 4096;
constexpr int kEchoAddressCapacity = 80;  // an extracted address, NUL included
constexpr int kHostCapacity = 256;
constexpr const char* kNoAddress = "0.0.0.0";

// Processor clock: time-stamp ticks over 1/16 s, divided by 62500.
constexpr int kClockSampleMicros = 62500;

// [SECTION] Main program's client record (164 bytes, little-endian)

constexpr int kMainClientSize = 164;
constexpr int kMainClientCoresOffset = 0;
constexpr int kMainClientLogicalOffset = 4;
constexpr int kMainClientClockOffset = 8;
constexpr int kMainClientMemoryOffset = 12;
constexpr int kMainClientVersionOffset = 16;  // u32, 3030300
constexpr int kMainClientAddressOffset = 20;
constexpr int kMainClientAddressSize = 16;
constexpr int kMainClientBrandOffset = 36;
constexpr int kMainClientBrandSize = 48;
constexpr int kMainClientLanguageOffset = 106;  // u16
constexpr uint16_t kMainClientLanguage = 2052;
constexpr int kMainClientProductOffset = 156;  // u8
constexpr uint8_t kMainProductCode = 6;
constexpr int kMainClientMajorOffset = 158;  // u16 each
constexpr int kMainClientMinorOffset = 160;
constexpr int kMainClientBuildOffset = 162;
static_assert(kMainClientBuildOffset + 2 == kMainClientSize);

// [SECTION] The service's reply

constexpr uint16_t kMsgVersionQuery = 8200;
constexpr int kVersionBlockSize = 128;
constexpr int kBlockMajorOffset = 0;
constexpr int kBlockMinorOffset = 4;
constexpr int kBlockBuildOffset = 8;
constexpr int kBlockSummaryOffset = 16;
constexpr int kBlockPasswordOffset = 103;  // i32, unaligned
constexpr int kReplyBlobCount = 3;
constexpr int kReplyBlobMax = 128;
constexpr int kSummaryMask = 7;       // only the low three bits choose a summary
constexpr int kPasswordEntries = 46;  // the chat client's password table
constexpr int kBetaBelowBuild = 100;  // builds below this show as "beta"

// Own version, and its one-number form major * 1000000 + minor * 10000 + build.
constexpr int32_t kOwnMajor = 3, kOwnMinor = 3, kOwnBuild = 300;
constexpr int64_t kVersionMajorWeight = 1000000, kVersionMinorWeight = 10000;

// [SECTION] State

enum VersionCheckState { kVersionIdle = 0, kVersionRunning = 1, kVersionChecked = 2 };

struct VersionEndpoints {
  char host[kHostCapacity];  // empty: no connection is made
  int port;
  char echo_pages[kEchoPageCount][kEchoUrlCapacity];  // empty: skipped
  int receive_timeout_ms;                             // kVersionReceiveTimeoutMs
};

struct VersionState {
  // Set on the main thread before the check starts.
  VersionEndpoints endpoints;
  // Where the chat client's password entry lives (null: nowhere).
  std::atomic<int32_t>* password_entry;

  // Latest version record: the check writes it, then sets state.
  int32_t major, minor, build, summary;
  uint8_t block[kVersionBlockSize];   // the whole block as received
  std::atomic<int> state;             // VersionCheckState
  std::atomic<int> update_available;  // 1 once a newer build was seen; never cleared
  int32_t password_source;            // the block's value at offset 103
  uint8_t client[kMainClientSize];    // the record as last sent
};

extern VersionState g_version;

// Start values: record 3.3.300, flag clear, endpoints from the build.
void version_reset();

// [SECTION] The check (version.cpp)

// The check on the calling thread: client record, connection, exchange,
// record and flag. Returns 0 when a block was received, -1 no connection
// (record set to 3.3.300), -2 a send or receive failed (record unchanged).
int run_version_check();
// Starts run_version_check on its own detached thread. 0, or -1.
int start_version_check();

// One number for a version.
int64_t version_number(int32_t major, int32_t minor, int32_t build);
// Chat password entry for the block's value: value mod 46; a negative
// value keeps `current`.
int32_t password_entry_for(int32_t value, int32_t current);
// The version as the update panel shows it: "%d.%d beta %d" below build
// 100, else "%d.%d.%d".
void format_version(char* out, size_t cap, int32_t major, int32_t minor, int32_t build);
// The change summary for an index (low three bits).
const char* change_summary(int32_t index);

// Fills the client record: machine fields, own version, brand, language,
// product; the address field "0.0.0.0".
void fill_main_client(uint8_t* client);
// The address field: at most 15 bytes kept, the rest zero.
void put_main_client_address(uint8_t* client, const char* address);

// [SECTION] Machine (version_machine.cpp)

struct MachineInfo {
  uint32_t cores;
  uint32_t logical;
  uint32_t clock_mhz;
  uint32_t memory_mib;
  int os_major, os_minor;
};

// Measures this machine; takes about 1/16 s for the clock.
MachineInfo measure_machine();
// Distinct (package, core) pairs in cpuinfo text; 0 when none is listed.
uint32_t count_cores(const char* cpuinfo);
// "6.1.0-18-amd64" -> 6, 1. Missing parts read as 0.
void parse_os_release(const char* release, int* major, int* minor);
// The processor's brand string, upper-cased, without leading spaces, into
// out (cap bytes, NUL included); "" when the processor does not say.
void processor_brand(char* out, size_t cap);
// The same clean-up on a given text (exposed for tests).
void clean_brand(const char* raw, char* out, size_t cap);

// [SECTION] Wire and echo pages (version_wire.cpp)

// Connects to host:port (host by name); -1 on failure. The connect is
// bounded by kConnectTimeoutMs.
int connect_service(const char* host, int port);
// Full-length transfers in pieces of at most kWirePiece; false on the first
// call that returns 0 or less.
bool send_full(int fd, const void* data, size_t len);
bool recv_full(int fd, void* data, size_t len);
void set_receive_timeout(int fd, int ms);

// The answer of echo page `page` (0-2) in text -> out (kEchoAddressCapacity).
// Returns false when the page's markers are missing or the answer is empty.
bool extract_public_address(int page, const char* text, char* out);
// Tries the echo pages in order through the fetch routine; the first
// answer goes into out (kEchoAddressCapacity). False when none answered.
bool fetch_public_address(const char (*pages)[kEchoUrlCapacity], char* out);
