// Network services: plain HTTP(S) GET through libcurl (page titles, asset
// files, whole small pages), the title scanner that reads a page in 4096-byte
// chunks, the title and asset workers, and the GBK/UTF-8 text conversions.
//
// Defines: g_net (NetState) and NetLock. NetLock guards g_net.title_jobs;
// DownloadLock (private to fetch.cpp) keeps the one temporary download file
// to one download at a time. A title worker writes a web-link entry under
// StoreLock (taken before NetLock, never the other way round); the type word
// of an entry at an odd address is under a lock of its own (title_worker.cpp),
// taken last.
//
// Every request runs on the calling thread with its own buffers; the workers
// start their own detached threads and never touch the frame loop.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "store/records.h"

// [SECTION] Sizes

constexpr int kReceiveBufferSize = 8192;  // one request's receive buffer
constexpr int kReadStep = 2048;           // two reads of this size make a chunk
constexpr int kChunkSize = 2 * kReadStep;
// A converted UTF-8 chunk: twice its UTF-16 length plus one.
constexpr int kConvertedCapacity = 2 * kChunkSize + 1;
constexpr int kPageTitleCapacity = kChunkSize + 1;  // a title never spans two chunks
constexpr int kTitleCut = 254;                      // longest title kept in an entry
// A page read for its title stops here; titles live near the top, and an
// endless stream must not hold its worker until the time-out.
constexpr size_t kTitlePageLimit = 4u << 20;
constexpr int kDownloadStep = 4096;
constexpr int kUtf8BufferSize = 131072;  // GBK -> UTF-8 result buffer
constexpr int kMaxTitleJobs = 64;        // title fetches running at once
constexpr int kAssetHostCapacity = 128;
constexpr int kUrlCapacity = 512;

// Web-link entries of a node's embedded-item table: the layout is the node
// record's (store/records.h): type word, title text, address text.
static_assert(kItemSecondTextOffset + kItemTextSize == kNodeItemSize);

// Time-out defaults (a value of 0 in g_net.timeouts selects these).
constexpr int kDefaultConnectTimeoutMs = 10000;
constexpr int kDefaultTitleTimeoutMs = 30000;
constexpr int kDefaultDownloadTimeoutMs = 600000;
constexpr int kDefaultStallSeconds = 20;  // below 1 byte/s for this long ends a transfer

// Download results.
constexpr int kDownloadDone = 0;
constexpr int kDownloadExists = 1;
constexpr int kDownloadNoInternet = -1;  // no request handle
constexpr int kDownloadNoAddress = -2;   // address cannot be opened (or not a 2xx answer)
constexpr int kDownloadNoTemp = -3;      // "t.1" cannot be created
constexpr int kDownloadTempReopen = -4;  // "t.1" cannot be reopened
constexpr int kDownloadNoLocal = -5;     // local file cannot be created or written
constexpr int kDownloadCutOff = -6;      // the answer broke off or timed out

// Fetch results besides a length.
constexpr int kFetchNoPage = -1;
constexpr int kFetchNoTitle = -2;

constexpr const char* kTempDownloadName = "t.1";
constexpr const char* kUserAgent = "Application";

// [SECTION] Process-wide state

struct NetTimeouts {
  std::atomic<int> connect_ms;   // 0: kDefaultConnectTimeoutMs
  std::atomic<int> title_ms;     // whole title fetch; 0: kDefaultTitleTimeoutMs
  std::atomic<int> download_ms;  // whole download; 0: kDefaultDownloadTimeoutMs
  std::atomic<int> stall_s;      // 0: kDefaultStallSeconds
};

struct TitleJob {
  uint8_t* entry;  // the web-link entry being filled; null: slot free or target gone
  bool busy;       // a worker owns this slot
};

struct NetState {
  NetTimeouts timeouts;  // written by the shell or tests before requests start

  // Asset host ("host" or "host:port"); empty means the build's
  // BREVIX_ASSET_HOST. Written before the asset worker starts.
  char asset_host[kAssetHostCapacity];

  // Title workers. title_jobs under NetLock; the rest written by workers.
  TitleJob title_jobs[kMaxTitleJobs];
  // Count of ended title workers, raised after the hook ran: whoever sees
  // the count also sees everything the worker and its hook did.
  std::atomic<int> titles_finished;
  // Called on the worker thread after an entry got its title (set by the
  // owner of the node views; may be null).
  std::atomic<void (*)()> title_done_hook;

  std::atomic<int> asset_runs_finished;  // count of ended asset workers

  // GBK -> UTF-8 result; used by the chat thread only.
  char utf8_result[kUtf8BufferSize];
};

extern NetState g_net;
extern std::mutex NetLock;

// [SECTION] Requests (fetch.cpp)

// Initialises libcurl once; safe to call from any thread, any number of times.
// Every libcurl user calls it first; nobody calls curl_global_cleanup, since
// workers are never joined and may still be running.
void net_global_init();

// Fetches the page and returns the length of the last complete title found
// in any chunk, copied (GBK, NUL-terminated) into title (kPageTitleCapacity
// bytes); kFetchNoPage when the page cannot be opened, kFetchNoTitle when no
// chunk holds both title markers.
int fetch_page_title(const char* address, char* title);

// Fetches a whole page with the same per-chunk charset handling; bytes 1-31
// become spaces when controls_to_spaces. Writes at most cap - 1 bytes plus a
// NUL (a full buffer ends the transfer); returns the length, or
// kFetchNoPage. Uses the title time-out.
int fetch_page_text(const char* address, char* out, size_t cap, bool controls_to_spaces);

// Downloads address into local_path through "t.1" in g_app.temp_folder.
// Returns one of the kDownload* results.
int download_file(const char* local_path, const char* address);

// [SECTION] Title scanner (title.cpp), no network

// A response read in windows of kChunkSize bytes: the title scanner and the
// page-text fetch cut a page the same way, so both see the same chunks.
struct ChunkWindow {
  char receive[kReceiveBufferSize];  // window of kChunkSize bytes plus NUL
  int filled;                        // bytes in the window
};

// Takes one chunk of len bytes (chunk[len] is 0; the chunk may be changed);
// false when no more is wanted.
using ChunkTaker = bool (*)(void* user, char* chunk, int len);

// Copies len bytes into the window; every time it fills, take gets it and
// the window starts empty again. False when take wanted no more while bytes
// were still to copy (those are dropped).
bool chunk_window_feed(ChunkWindow* window, const char* data, size_t len, ChunkTaker take,
                       void* user);
// Gives take the last, partly filled window, if any.
void chunk_window_flush(ChunkWindow* window, ChunkTaker take, void* user);

// One page's scan: the current 4096-byte window and the best title so far.
struct TitleScan {
  ChunkWindow window;
  char converted[kConvertedCapacity];
  char title[kPageTitleCapacity];
  int title_len;  // -1 until a chunk held a complete title
  size_t total;   // bytes fed so far
};

void title_scan_start(TitleScan* scan);
// Feeds response bytes; every full window is scanned as one chunk.
void title_scan_feed(TitleScan* scan, const char* data, size_t len);
// Scans the last, partly filled window.
void title_scan_finish(TitleScan* scan);

// Charset rule on one chunk of len bytes: true when it is read as UTF-8.
bool chunk_is_utf8(const char* chunk, int len);
// Scans one chunk of len bytes (chunk[len] must be 0; the chunk may be
// changed). A complete title replaces scan->title.
void title_scan_chunk(TitleScan* scan, char* chunk, int len);
// Length of the longest prefix of text (len bytes) that is at most limit
// bytes and does not end inside a double-byte GBK character.
int gbk_cut_length(const char* text, int len, int limit);

// [SECTION] Workers (title_worker.cpp, assets.cpp)

// Starts fn(arg) on a detached thread (never joined). 0, or -1.
int start_detached_thread(void* (*fn)(void*), void* arg);

// Starts the title fetch for a web-link entry (type kItemWebLinkPending,
// address in its second text). The entry must stay valid until the worker
// ends or forget_title_targets covers it. Returns 0, or -1 when no job slot
// is free or no thread starts (the entry then has the failure title).
int start_title_worker(uint8_t* entry);
// Runs one title job on the calling thread (the thread entry's body).
void run_title_job(int slot);
// Call before freeing memory that holds web-link entries: running title
// workers aimed inside [begin, begin + size) drop their result.
void forget_title_targets(const void* begin, size_t size);
// Type word of an entry, read with acquire order: a reader that sees
// kItemWebLink also sees the finished title.
uint32_t web_link_type(const uint8_t* entry);
// Writes the title outcome into an entry: fetched title (fetch_result >= 0),
// the address for an empty title, or the failure text; the type word last.
void fill_web_link(uint8_t* entry, const char* title, int fetch_result);

// GBK bytes of the failure title ("no title obtained").
extern const char kNoTitleText[];

// Downloads every missing asset (thread entry's body); silent.
void run_asset_worker();
// Starts run_asset_worker on its own detached thread. 0, or -1.
int start_asset_worker();

// [SECTION] Conversions (convert.cpp)

// GBK -> UTF-8 into g_net.utf8_result (chat thread only); returns it.
const char* gbk_to_utf8_shared(const char* text);
// UTF-8 -> GBK written over dest (capacity cap, NUL included); dest may be
// text itself. Returns the GBK length.
size_t utf8_to_gbk_text(char* dest, size_t cap, const char* text);
// Wide (UTF-32) -> GBK, at most cap bytes including the NUL; returns dest.
char* wide_to_gbk(const wchar_t* wide, char* dest, size_t cap);
// 1 when the first four characters are h, t, t, p in any letter case.
int starts_with_http(const char* text);
