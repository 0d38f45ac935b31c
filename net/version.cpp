// [SECTION] VERSION CHECK
// The main program asks the version service once, on its own thread while
// the start page shows, for the latest released build. Every failure is
// silent: without an answer the program stays at 3.3.300 and says it is
// up to date.
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "core/redraw.h"
#include "core/settings.h"
#include "core/state.h"
#include "net/net.h"
#include "net/version.h"

#ifndef BREVIX_VERSION_HOST
#define BREVIX_VERSION_HOST ""
#endif
#ifndef BREVIX_ECHO_PAGE_1
#define BREVIX_ECHO_PAGE_1 ""
#endif
#ifndef BREVIX_ECHO_PAGE_2
#define BREVIX_ECHO_PAGE_2 ""
#endif
#ifndef BREVIX_ECHO_PAGE_3
#define BREVIX_ECHO_PAGE_3 ""
#endif

VersionState g_version;

namespace {

static_assert(kOwnMajor == kVersionMajor && kOwnMinor == kVersionMinor &&
              kOwnBuild == kVersionBuild);

const char* const kChangeSummaries[kSummaryMask + 1] = {
    "小错误修复, 小优化。", "大范围错误修复与优化。", "修复了严重错误。",
    "核心优化与修复。",     "增加了小的新功能。",     "增加了重要的新功能。",
    "核心组件优化或修复。", "官方推荐！请务必更新。",
};

// Sets the fallback record: own version and summary 0. It is used at reset and when no connection
// is made, so the update check compares the build with itself and finds nothing newer.
void set_own_version() {
  g_version.major = kOwnMajor;
  g_version.minor = kOwnMinor;
  g_version.build = kOwnBuild;
  g_version.summary = 0;
}

// Code, block, three lengths and the three blobs, which are read whole and
// not used. A blob longer than the service ever sends ends the exchange.
bool receive_reply(int fd, uint8_t* block) {
  // blob is reused for each payload and only holds it long enough to drain it from the socket; its
  // 128 bytes are why every announced length is checked first.
  uint8_t code[2], lengths[kReplyBlobCount * 4], blob[kReplyBlobMax];
  if (!recv_full(fd, code, sizeof code) || !recv_full(fd, block, kVersionBlockSize) ||
      !recv_full(fd, lengths, sizeof lengths))
    return false;
  for (int i = 0; i < kReplyBlobCount; ++i) {
    uint32_t n = get_u32(lengths + 4 * i);
    // A length of 0 reads nothing and passes, because recv_full returns true for zero bytes.
    if (n > kReplyBlobMax || !recv_full(fd, blob, n)) return false;
  }
  return true;
}

void store_block(const uint8_t* block) {
  VersionState& v = g_version;
  memcpy(v.block, block, kVersionBlockSize);
  // Each field is read as a u32 and reinterpreted as signed, so a value of 0xFFFFFFFF becomes -1.
  v.major = static_cast<int32_t>(get_u32(block + kBlockMajorOffset));
  v.minor = static_cast<int32_t>(get_u32(block + kBlockMinorOffset));
  v.build = static_cast<int32_t>(get_u32(block + kBlockBuildOffset));
  v.summary = static_cast<int32_t>(get_u32(block + kBlockSummaryOffset));
  v.password_source = static_cast<int32_t>(get_u32(block + kBlockPasswordOffset));
  // Only when a password entry has been registered. A negative source keeps the current entry; a
  // source of 100 stores 100 % 46 = 8.
  if (v.password_entry)
    v.password_entry->store(password_entry_for(v.password_source, v.password_entry->load()));
  // Example: a reply of 3.3.301 gives 3030301 > 3030300 and raises both flags. An equal or older
  // build leaves them as they were, and nothing here lowers them.
  if (version_number(v.major, v.minor, v.build) > version_number(kOwnMajor, kOwnMinor, kOwnBuild)) {
    v.update_available.store(1);
    // Arms the update notice of a document opened after this.
    g_app.update_available = 1;
  }
}

void* version_thread(void*) {
  // The numeric result is dropped; callers learn the outcome through g_version.state and the
  // record.
  run_version_check();
  return nullptr;
}

}  // namespace

// Must run before start_version_check. snprintf cuts each build setting to its field's capacity
// and always writes the terminating NUL.
void version_reset() {
  VersionState& v = g_version;
  v.endpoints = VersionEndpoints{};
  snprintf(v.endpoints.host, sizeof v.endpoints.host, "%s", BREVIX_VERSION_HOST);
  v.endpoints.port = kVersionServicePort;
  v.endpoints.receive_timeout_ms = kVersionReceiveTimeoutMs;
  const char* pages[kEchoPageCount] = {BREVIX_ECHO_PAGE_1, BREVIX_ECHO_PAGE_2, BREVIX_ECHO_PAGE_3};
  for (int i = 0; i < kEchoPageCount; ++i)
    snprintf(v.endpoints.echo_pages[i], kEchoUrlCapacity, "%s", pages[i]);
  v.password_entry = nullptr;
  set_own_version();
  memset(v.block, 0, sizeof v.block);
  v.state = kVersionIdle;
  v.update_available = 0;
  v.password_source = 0;
  memset(v.client, 0, sizeof v.client);
}

// Example: 3.3.300 gives 3 * 1000000 + 3 * 10000 + 300 = 3030300. The order of these numbers
// follows the parts only while minor stays below 100 and build below 10000.
int64_t version_number(int32_t major, int32_t minor, int32_t build) {
  return major * kVersionMajorWeight + minor * kVersionMinorWeight + build;
}

int32_t password_entry_for(int32_t value, int32_t current) {
  // Example: a value of 50 gives 4, and -1 keeps current.
  return value < 0 ? current : value % kPasswordEntries;
}

void format_version(char* out, size_t cap, int32_t major, int32_t minor, int32_t build) {
  // Example: build 42 prints "3.3 beta 42", and build 300 prints "3.3.300".
  if (build < kBetaBelowBuild)
    snprintf(out, cap, "%d.%d beta %d", major, minor, build);
  else
    snprintf(out, cap, "%d.%d.%d", major, minor, build);
}

// Masking keeps any index inside the eight entries: 9 selects entry 1, and -1 selects entry 7.
const char* change_summary(int32_t index) { return kChangeSummaries[index & kSummaryMask]; }

void put_main_client_address(uint8_t* client, const char* address) {
  char* field = reinterpret_cast<char*>(client + kMainClientAddressOffset);
  // Zeroing first ensures a shorter address leaves no bytes of an earlier one behind.
  memset(field, 0, kMainClientAddressSize);
  // The field holds a dotted IPv4 address; a longer answer keeps its first
  // 15 bytes and the field stays zero-terminated.
  memcpy(field, address, strnlen(address, kMainClientAddressSize - 1));
}

void fill_main_client(uint8_t* client) {
  // Clearing all 164 bytes first makes the unused gaps, such as bytes 84 to 105 and 108 to 155, go
  // out as zeros.
  memset(client, 0, kMainClientSize);
  MachineInfo m = measure_machine();
  put_u32(client + kMainClientCoresOffset, m.cores);
  put_u32(client + kMainClientLogicalOffset, m.logical);
  put_u32(client + kMainClientClockOffset, m.clock_mhz);
  put_u32(client + kMainClientMemoryOffset, m.memory_mib);
  put_u32(client + kMainClientVersionOffset,
          static_cast<uint32_t>(version_number(kOwnMajor, kOwnMinor, kOwnBuild)));
  // Placeholder until an echo page answers; run_version_check overwrites it only on success.
  put_main_client_address(client, kNoAddress);
  processor_brand(reinterpret_cast<char*>(client + kMainClientBrandOffset), kMainClientBrandSize);
  put_u16(client + kMainClientLanguageOffset, kMainClientLanguage);
  client[kMainClientProductOffset] = kMainProductCode;
  put_u16(client + kMainClientMajorOffset, kOwnMajor);
  put_u16(client + kMainClientMinorOffset, kOwnMinor);
  put_u16(client + kMainClientBuildOffset, kOwnBuild);
}

int run_version_check() {
  VersionState& v = g_version;
  v.state = kVersionRunning;
  fill_main_client(v.client);
  char address[kEchoAddressCapacity];
  if (fetch_public_address(v.endpoints.echo_pages, address))
    put_main_client_address(v.client, address);

  int result = -1;
  int fd = connect_service(v.endpoints.host, v.endpoints.port);
  if (fd < 0) {
    // Return -1: the record holds the own version, so no update is reported.
    set_own_version();
  } else {
    set_receive_timeout(fd, v.endpoints.receive_timeout_ms);
    uint8_t query[2], block[kVersionBlockSize];
    put_u16(query, kMsgVersionQuery);
    // From here, any failed send or receive yields -2 and leaves the record untouched, because
    // store_block runs only after a complete reply.
    result = -2;
    if (send_full(fd, query, sizeof query) && send_full(fd, v.client, kMainClientSize) &&
        receive_reply(fd, block)) {
      store_block(block);
      result = 0;
    }
    close(fd);
  }
  // Raised only after store_block has written the record, and also on failure, so a reader waiting
  // for kVersionChecked always gets there.
  v.state.store(kVersionChecked);
  request_redraw();  // the badge and the update panel may change
  return result;
}

int start_version_check() {
  // Set before the thread exists, so the caller sees the check as running at once. If the thread
  // cannot start, state goes straight to checked with the record unchanged.
  g_version.state = kVersionRunning;
  if (start_detached_thread(version_thread, nullptr) != 0) {
    g_version.state = kVersionChecked;
    return -1;
  }
  return 0;
}
