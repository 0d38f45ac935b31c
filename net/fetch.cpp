// Requests: one libcurl easy handle per request, opened and closed inside
// the call, so each thread has its own handle and buffers.
#include <curl/curl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/state.h"
#include "net/net.h"
#include "platform/gbk.h"

NetState g_net;
std::mutex NetLock;

namespace {

// [SECTION] Handles

std::once_flag g_curl_once;
// One temporary download file: downloads take turns.
std::mutex DownloadLock;

constexpr long kMaxRedirects = 10;
constexpr long kStallBytesPerSecond = 1;
constexpr const char* kAllowedProtocols = "http,https";
constexpr const char* kNoCacheHeaders[] = {"Cache-Control: no-cache", "Pragma: no-cache"};
constexpr long kHttpOkFirst = 200, kHttpOkLast = 299;

int value_or(const std::atomic<int>& v, int fallback) {
  int x = v.load(std::memory_order_relaxed);
  return x > 0 ? x : fallback;
}

// An open request: the easy handle and its header list, freed together.
struct Request {
  CURL* curl;
  curl_slist* headers;
};

void close_request(Request* r) {
  if (r->curl) curl_easy_cleanup(r->curl);
  if (r->headers) curl_slist_free_all(r->headers);
  r->curl = nullptr;
  r->headers = nullptr;
}

// Opens a GET of address that always goes to the server, through the proxy
// the environment names, with connect, stall and total time-outs. Returns
// false when no handle can be made.
bool open_request(Request* r, const char* address, int total_ms, curl_write_callback write,
                  void* sink) {
  net_global_init();
  r->curl = curl_easy_init();
  r->headers = nullptr;
  if (!r->curl) return false;
  for (const char* h : kNoCacheHeaders) {
    curl_slist* grown = curl_slist_append(r->headers, h);
    if (!grown) {
      close_request(r);
      return false;
    }
    r->headers = grown;
  }
  CURL* c = r->curl;
  curl_easy_setopt(c, CURLOPT_URL, address);
  curl_easy_setopt(c, CURLOPT_USERAGENT, kUserAgent);
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, r->headers);
  curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  // A user's link may be any text: only web schemes, also after redirects.
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, kAllowedProtocols);
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, kAllowedProtocols);
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, kMaxRedirects);
  // Signals cannot carry time-outs in a threaded program.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(
      c, CURLOPT_CONNECTTIMEOUT_MS,
      static_cast<long>(value_or(g_net.timeouts.connect_ms, kDefaultConnectTimeoutMs)));
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(total_ms));
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, kStallBytesPerSecond);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME,
                   static_cast<long>(value_or(g_net.timeouts.stall_s, kDefaultStallSeconds)));
  curl_easy_setopt(c, CURLOPT_FRESH_CONNECT, 1L);
  curl_easy_setopt(c, CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, write);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, sink);
  return true;
}

long response_code(CURL* c) {
  long code = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &code);
  return code;
}

// [SECTION] Title

size_t title_sink(char* data, size_t size, size_t count, void* user) {
  TitleScan* scan = static_cast<TitleScan*>(user);
  size_t n = size * count;
  if (scan->total >= kTitlePageLimit) return 0;  // ends the transfer
  title_scan_feed(scan, data, n);
  return n;
}

// [SECTION] Page text

struct PageText {
  ChunkWindow window;
  char converted[kConvertedCapacity];
  char* out;
  size_t cap;
  size_t len;
  bool controls_to_spaces;
};

bool page_text_full(const PageText* p) { return p->len + 1 >= p->cap; }

// Appends one chunk; false once the buffer is full.
bool page_text_chunk(void* user, char* chunk, int len) {
  PageText* p = static_cast<PageText*>(user);
  len = static_cast<int>(strnlen(chunk, len));
  const char* text = chunk;
  if (chunk_is_utf8(chunk, len)) {
    len = static_cast<int>(utf8_to_gbk(chunk, len, p->converted, sizeof p->converted));
    text = p->converted;
  }
  size_t room = p->cap - 1 - p->len;
  size_t n = static_cast<size_t>(len) < room ? static_cast<size_t>(len) : room;
  memcpy(p->out + p->len, text, n);
  if (p->controls_to_spaces) {
    for (size_t i = p->len; i < p->len + n; i++) {
      unsigned char c = static_cast<unsigned char>(p->out[i]);
      if (c >= 1 && c <= 31) p->out[i] = ' ';
    }
  }
  p->len += n;
  p->out[p->len] = 0;
  return !page_text_full(p);
}

size_t page_text_sink(char* data, size_t size, size_t count, void* user) {
  PageText* p = static_cast<PageText*>(user);
  size_t n = size * count;
  // A full buffer ends the transfer.
  if (page_text_full(p) || !chunk_window_feed(&p->window, data, n, page_text_chunk, p)) return 0;
  return n;
}

// [SECTION] Download

struct DownloadSink {
  FILE* file;
  bool write_failed;
};

size_t download_sink(char* data, size_t size, size_t count, void* user) {
  DownloadSink* d = static_cast<DownloadSink*>(user);
  size_t n = size * count;
  if (fwrite(data, 1, n, d->file) != n) {
    d->write_failed = true;
    return 0;
  }
  return n;
}

// Copies the finished temporary file to local_path through a sibling
// ".part" file renamed into place, so a failed copy never leaves a partial
// file that the next start would take as present.
int copy_to_local(FILE* temp, const char* local_path) {
  char part[kPathCapacity + 8];
  if (snprintf(part, sizeof part, "%s.part", local_path) >= static_cast<int>(sizeof part))
    return kDownloadNoLocal;
  FILE* out = fopen(part, "wb");
  if (!out) return kDownloadNoLocal;
  char step[kDownloadStep];
  bool ok = true;
  size_t n;
  while ((n = fread(step, 1, sizeof step, temp)) > 0) {
    if (fwrite(step, 1, n, out) != n) {
      ok = false;
      break;
    }
  }
  if (ferror(temp)) ok = false;
  if (fclose(out) != 0) ok = false;
  if (ok && rename(part, local_path) != 0) ok = false;
  if (!ok) {
    remove(part);
    return kDownloadNoLocal;
  }
  return kDownloadDone;
}

}  // namespace

void net_global_init() {
  std::call_once(g_curl_once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

int fetch_page_title(const char* address, char* title) {
  title[0] = 0;
  TitleScan* scan = new TitleScan;
  title_scan_start(scan);
  Request r;
  int result = kFetchNoPage;
  if (open_request(&r, address, value_or(g_net.timeouts.title_ms, kDefaultTitleTimeoutMs),
                   title_sink, scan)) {
    CURLcode res = curl_easy_perform(r.curl);
    bool answered = response_code(r.curl) != 0 || scan->total > 0;
    close_request(&r);
    // Whatever arrived before a failure is still read, as a short last read.
    title_scan_finish(scan);
    if (scan->title_len >= 0) {
      memcpy(title, scan->title, scan->title_len + 1);
      result = scan->title_len;
    } else if (res == CURLE_OK || answered) {
      result = kFetchNoTitle;
    }
  }
  delete scan;
  return result;
}

int fetch_page_text(const char* address, char* out, size_t cap, bool controls_to_spaces) {
  if (cap == 0) return kFetchNoPage;
  out[0] = 0;
  PageText* p = new PageText;
  p->window.filled = 0;
  p->out = out;
  p->cap = cap;
  p->len = 0;
  p->controls_to_spaces = controls_to_spaces;
  Request r;
  int result = kFetchNoPage;
  if (open_request(&r, address, value_or(g_net.timeouts.title_ms, kDefaultTitleTimeoutMs),
                   page_text_sink, p)) {
    CURLcode res = curl_easy_perform(r.curl);
    bool answered = response_code(r.curl) != 0;
    close_request(&r);
    if (!page_text_full(p)) chunk_window_flush(&p->window, page_text_chunk, p);
    if (res == CURLE_OK || answered) result = static_cast<int>(p->len);
  }
  delete p;
  return result;
}

int download_file(const char* local_path, const char* address) {
  if (access(local_path, F_OK) == 0) return kDownloadExists;
  std::lock_guard<std::mutex> hold(DownloadLock);
  if (!g_app.temp_folder) return kDownloadNoTemp;
  char temp_path[kPathCapacity + kTempFolderCapacity];
  if (snprintf(temp_path, sizeof temp_path, "%s%s", g_app.temp_folder, kTempDownloadName) >=
      static_cast<int>(sizeof temp_path))
    return kDownloadNoTemp;
  DownloadSink sink = {fopen(temp_path, "wb"), false};
  if (!sink.file) return kDownloadNoTemp;

  Request r;
  if (!open_request(&r, address, value_or(g_net.timeouts.download_ms, kDefaultDownloadTimeoutMs),
                    download_sink, &sink)) {
    fclose(sink.file);
    return kDownloadNoInternet;
  }
  CURLcode res = curl_easy_perform(r.curl);
  long code = response_code(r.curl);
  close_request(&r);
  bool temp_ok = fclose(sink.file) == 0 && !sink.write_failed;
  // An error page is not the file: storing it would make it look present.
  if (code < kHttpOkFirst || code > kHttpOkLast) return kDownloadNoAddress;
  if (!temp_ok) return kDownloadNoTemp;
  if (res != CURLE_OK) return kDownloadCutOff;

  FILE* temp = fopen(temp_path, "rb");
  if (!temp) return kDownloadTempReopen;
  int result = copy_to_local(temp, local_path);
  fclose(temp);
  return result;
}
