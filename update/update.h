// Update: the small program that installs a newer build of the product over
// its executable. It reads the product code and installed version from
// "config.cfg", asks the version service (TCP 9910) for the newest build of
// the same major version, downloads the package from the package service
// (TCP 9921), unpacks the block file over the executable and writes the new
// version back. One 500 x 200 window shows a status line and the progress.
//
// Defines: g_update (UpdateState). UpdateLock guards the status line;
// SocketLock guards sends on the version connection. Everything else in the
// record is set up before the worker starts, or atomic.
//
// Start reading at run_update in update/program.cpp; the threads are in
// update/worker.cpp.
//
// Service hosts and echo pages are build settings (CMake cache variables
// BREVIX_VERSION_HOST, BREVIX_PACKAGE_HOST, BREVIX_ECHO_PAGE_1..3); the
// program reads no environment and no command line. Tests point the same
// entry at services of their own through run_update's endpoints.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "core/settings.h"
#include "net/version.h"

struct IMAGE;

// [SECTION] Sizes and numbers

constexpr const char* kUpdateProcessName = "Update";
constexpr const char* kConfigFileName = "config.cfg";
constexpr int kProgramDirMaxText = 259;
constexpr int kUpdatePathCapacity = 300;  // program dir + "/" + a file name
constexpr int kStatusCapacity = 256;
constexpr int kRemotePathCapacity = 128;

// Services.
constexpr int kPackageServicePort = 9921;
constexpr uint16_t kMsgClientHello = 8201;  // client record follows; also the offer code
constexpr uint16_t kMsgKeepAlive = 4100;
constexpr uint16_t kMsgPackageRequest = 8208;
constexpr int kPackageBlocks = 100;
// A package larger than this is refused as a transfer error: the updater
// keeps the whole package in memory before it touches any file.
constexpr uint64_t kMaxPackageBytes = 256u << 20;

// Times (ms).
constexpr int kConnectRetryMs = 1000;
constexpr int kKeepAliveMs = 1000;
constexpr int kStatePollMs = 20;
constexpr int kAnnounceWaitMs = 1000;  // between "new version found" and the download
constexpr int kWorkOverWaitMs = 500;
constexpr int kPackageReceiveTimeoutMs = 60000;  // a stalled package service is a transfer error
constexpr int kStopWaitMs = 5000;

// Update state.
constexpr int kStateChecking = 1;
constexpr int kStateNoUpdate = 0;
constexpr int kStateFound = 2;
constexpr int kStateFinished = -1;

// Configuration record: the product code, and the product's entry.
constexpr int kConfigProductOffset = 0;
constexpr int kProductEntryStride = 300;
constexpr int kProductEntryOffset = 1;  // entry of code c at 1 + 300 * c
constexpr int kEntryByteOffset = 0;
constexpr int kEntryMajorOffset = 1;
constexpr int kEntryMinorOffset = 5;
constexpr int kEntryBuildOffset = 9;
constexpr int kEntryUsedSize = 13;
static_assert(kProductEntryStride == kOptSlotSize && kEntryMajorOffset == kSlotVersionMajorOffset &&
              kEntryMinorOffset == kSlotVersionMinorOffset &&
              kEntryBuildOffset == kSlotVersionBuildOffset);

// Client record (164 bytes, little-endian; bytes not listed are 0).
constexpr int kClientRecordSize = 164;
constexpr int kClientCoresOffset = 0;
constexpr int kClientLogicalOffset = 4;
constexpr int kClientClockOffset = 8;
constexpr int kClientMemoryOffset = 12;
constexpr int kClientZeroOffset = 16;
constexpr int kClientAddressOffset = 20;
constexpr int kClientAddressCapacity = kEchoAddressCapacity;
constexpr int kClientKindOffset = 100;
constexpr uint8_t kClientKind = 2;
constexpr int kClientOsHighOffset = 104;
constexpr int kClientOsLowOffset = 105;
constexpr int kClientTagOffset = 108;
constexpr int kClientTagSize = 7;
constexpr const char* kClientTag = "update";
constexpr int kClientProductOffset = 156;
constexpr int kClientEntryByteOffset = 157;

// Status lines (GBK).
extern const char kStatusConnecting[];
extern const char kStatusNoUpdateFormat[];  // installed major, minor, build
extern const char kStatusFoundFormat[];     // offered major, minor, build
extern const char kStatusNetworkError[];
extern const char kStatusUpdateError[];
extern const char kStatusDone[];

// [SECTION] Process-wide state

struct UpdateEndpoints {
  char version_host[kHostCapacity];  // empty: the connector keeps retrying
  int version_port;
  char package_host[kHostCapacity];
  int package_port;
  char echo_pages[kEchoPageCount][kEchoUrlCapacity];  // empty: skipped
};

struct UpdateState {
  // Set up on the main thread before the worker starts.
  UpdateEndpoints endpoints;
  char program_dir[kUpdatePathCapacity];      // no trailing '/'
  char config_path[kUpdatePathCapacity];      // "config.cfg" in the current directory
  char executable_path[kUpdatePathCapacity];  // empty: product without an entry
  int product;                                // code c from byte 0 of the record
  int32_t installed[3];                       // major, minor, build
  uint8_t client[kClientRecordSize];          // address field filled by the connector
  // Clock of the workers' timed pauses (the announcement, keep-alives,
  // connection retries, the end of the work): clock_ms and sleep_ms from
  // update_reset. Tests put a clock of their own here, so that no test
  // waits for seconds to pass.
  double (*now_ms)();
  void (*sleep_ms)(int ms);

  // The configuration record; the receiver stores the offered version into
  // the product's entry before it sets kStateFound.
  uint8_t config[kOptionsSize];
  uint32_t offered[3];                    // written by the receiver, before kStateFound
  char remote_path[kRemotePathCapacity];  // likewise

  // Shared with the window.
  std::atomic<int> state;        // kState* values
  std::atomic<int> progress;     // 0-100
  std::atomic<int> work_over;    // 1 once the worker is done
  char status[kStatusCapacity];  // under UpdateLock

  // Connections. version_socket under SocketLock (-1: none).
  int version_socket;
  std::atomic<int> package_socket;  // -1: none
  std::atomic<bool> receiver_done;

  // Thread bookkeeping, so tests and the end of the program can stop them.
  // replacing is set by the installation while it writes the package and
  // swaps the executable: the end of the program waits for it.
  std::atomic<bool> stopping;
  std::atomic<bool> replacing;
  std::atomic<int> threads_running;
  std::atomic<int> connect_attempts;  // tries at the version service
  std::atomic<int> keepalives_sent;
};

extern UpdateState g_update;
extern std::mutex UpdateLock;
extern std::mutex SocketLock;

// Clears the record: state checking, status connecting, sockets -1,
// endpoints from the build settings.
void update_reset();

// The whole program: second-copy check, machine fields, configuration
// record, window and worker until the user closes the window. Returns the
// exit status (always 0). `endpoints` replaces the build settings when not
// null.
int run_update(const UpdateEndpoints* endpoints);

// [SECTION] Machine and client record (update/record.cpp, update/machine.cpp)

// MachineInfo, measure_machine, count_cores and parse_os_release:
// net/version.h.
// Number of processes whose name (/proc/<pid>/comm) is `name`.
int count_processes_named(const char* name);

void put_machine_fields(uint8_t* client, const MachineInfo& m);
// Address text: at most 79 bytes kept, the rest of the field zero.
void put_client_address(uint8_t* client, const char* address);
void put_client_product(uint8_t* client, int product, uint8_t entry_byte);
void put_client_tag(uint8_t* client);

// [SECTION] Versions, products and paths (update/record.cpp)

// The product entry of code c, or null when it lies outside the record.
uint8_t* product_entry(uint8_t* config, int product);
// True when the offered build should be installed over the installed one.
bool offer_is_newer(const int32_t installed[3], const uint32_t offered[3]);
// The product table: false when the code has no entry.
bool executable_path_for(int product, const char* program_dir, char* out, size_t cap);
bool remote_package_path(int product, const uint32_t version[3], char* out, size_t cap);
// "<dir>/<major>.<minor>.<build>.BIN" and "<dir>/bin".
bool package_file_path(const char* program_dir, const uint32_t version[3], char* out, size_t cap);
bool backup_path(const char* program_dir, char* out, size_t cap);

// Program directory of this process (directory of /proc/self/exe).
bool own_program_dir(char* out, size_t cap);

// Reads the configuration record from g_update.config_path into
// g_update.config and takes product and installed version from it:
// 0; -1 the file is missing; -2 it is damaged (the record stays zero).
int load_config();
// Writes the new version into the configuration file: re-reads the file so
// that what another program wrote meanwhile is kept, changes only the
// product's version fields and writes it back through the container.
int save_new_version();

// The wire (connect_service, send_full, recv_full, set_receive_timeout)
// and the echo pages (extract_public_address) are the version service's,
// shared with the main program: net/version.h.

// [SECTION] Threads (update/worker.cpp)

void set_status(const char* text);
void copy_status(char* out, size_t cap);

// Starts the update worker on its own thread. 0, or -1.
int start_update_worker();
// The worker's body, on the calling thread: returns when its work is over.
void run_update_worker();
// The installation step alone (state kStateFound, remote path and offered
// version set). Sets the status line; returns 0 when installed.
int run_installation();
// Asks every thread to end, closes the connections and waits up to
// timeout_ms for them, and beyond that for as long as the executable is
// being replaced. True when all ended.
bool update_stop(int timeout_ms);

// [SECTION] Window (update/frame.cpp, update/program.cpp)

// Once per frame: pumps the window's events and drains its queues. True
// when the user closed the window (the window manager's close, a
// termination request, Esc, or Alt+F4).
bool update_window_should_close();

constexpr int kWindowWidth = 500, kWindowHeight = 200;
constexpr int kFrameRate = 30;
constexpr uint32_t kBackgroundColour = 0xff151515;
constexpr uint32_t kTrackColour = 0xff272727;
constexpr uint32_t kBarColour = 0xff00a800;
constexpr uint32_t kTextColour = 0xfffcfcfc;
constexpr int kTrackX = 30, kTrackY = 120, kTrackWidth = 400, kTrackHeight = 30;
constexpr int kBarStep = 4;  // pixels per percent
constexpr int kStatusX = 30, kStatusY = 45, kStatusFontHeight = 16;
constexpr int kPercentX = 445, kPercentY = 125, kPercentFontHeight = 13;
extern const char kWindowCaption[];
extern const char kFontFace[];

struct UpdateFrameImages {
  IMAGE* background;  // 500 x 200
  IMAGE* track;       // 400 x 30
};

void make_frame_images(UpdateFrameImages* images);
void drop_frame_images(UpdateFrameImages* images);
// Draws one frame into target (500 x 200): status may hold line breaks.
void draw_update_frame(IMAGE* target, const UpdateFrameImages& images, const char* status,
                       int progress);
