// Title workers: one detached thread per pasted web link. The worker copies
// the address, fetches the page, and writes the title into the entry in
// place, text first and the type word last with release order.
//
// The entry lives in a node record that the document may free while the
// fetch runs; the job table lets the owner withdraw the target first
// (forget_title_targets), and the worker writes only to a target still held.
#include <atomic>
#include <bit>
#include <cstring>
#include <mutex>

#include "core/state.h"
#include "net/net.h"

// "没有取到标题" in GBK, as bytes so every compiler sees the same text.
const char kNoTitleText[] = {'\xC3', '\xBB', '\xD3', '\xD0', '\xC8', '\xA1', '\xB5',
                             '\xBD', '\xB1', '\xEA', '\xCC', '\xE2', '\0'};

namespace {

static_assert(std::endian::native == std::endian::little,
              "the type word is stored as a native 32-bit value");

// A type word that cannot be an atomic (an entry at an odd address) is
// written and read under this lock instead: plain bytes with fences around
// them would still race.
std::mutex UnalignedTypeLock;

bool aligned_for_atomic(const uint8_t* p) {
  return reinterpret_cast<uintptr_t>(p) % std::atomic_ref<uint32_t>::required_alignment == 0;
}

void store_type_release(uint8_t* entry, uint32_t type) {
  uint8_t* p = entry + kItemTypeOffset;
  if (aligned_for_atomic(p)) {
    std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(p))
        .store(type, std::memory_order_release);
    return;
  }
  std::lock_guard<std::mutex> hold(UnalignedTypeLock);
  for (int i = 0; i < 4; i++) p[i] = static_cast<uint8_t>(type >> (8 * i));
}

// Copies the entry's address (second text; a damaged entry may lack its NUL).
int copy_address(const uint8_t* entry, char* address) {
  const char* src = reinterpret_cast<const char*>(entry + kItemSecondTextOffset);
  int n = static_cast<int>(strnlen(src, kItemTextSize - 1));
  memcpy(address, src, n);
  address[n] = 0;
  return n;
}

void* title_thread(void* slot) {
  run_title_job(static_cast<int>(reinterpret_cast<intptr_t>(slot)));
  return nullptr;
}

}  // namespace

uint32_t web_link_type(const uint8_t* entry) {
  const uint8_t* p = entry + kItemTypeOffset;
  if (aligned_for_atomic(p)) {
    return std::atomic_ref<uint32_t>(*const_cast<uint32_t*>(reinterpret_cast<const uint32_t*>(p)))
        .load(std::memory_order_acquire);
  }
  std::lock_guard<std::mutex> hold(UnalignedTypeLock);
  uint32_t v = 0;
  for (int i = 0; i < 4; i++) v |= static_cast<uint32_t>(p[i]) << (8 * i);
  return v;
}

void fill_web_link(uint8_t* entry, const char* title, int fetch_result) {
  char address[kItemTextSize];
  int address_len = copy_address(entry, address);
  const char* text = kNoTitleText;
  int len = static_cast<int>(sizeof kNoTitleText - 1);
  if (fetch_result == 0) {
    text = address;
    len = gbk_cut_length(address, address_len, kTitleCut);
  } else if (fetch_result > 0) {
    text = title;
    len = gbk_cut_length(title, fetch_result, kTitleCut);
  }
  char* dest = reinterpret_cast<char*>(entry + kItemFirstTextOffset);
  memcpy(dest, text, len);
  memset(dest + len, 0, kItemTextSize - len);
  store_type_release(entry, kItemWebLink);
}

void run_title_job(int slot) {
  TitleJob& job = g_net.title_jobs[slot];
  char address[kItemTextSize];
  bool live;
  {
    std::lock_guard<std::mutex> hold(NetLock);
    live = job.entry != nullptr;
    if (live) copy_address(job.entry, address);
  }
  char* title = new char[kPageTitleCapacity];
  int result = live ? fetch_page_title(address, title) : kFetchNoPage;
  {
    // StoreLock first: a save on another thread sees the entry whole.
    std::lock_guard<std::recursive_mutex> store(StoreLock);
    std::lock_guard<std::mutex> hold(NetLock);
    if (job.entry) fill_web_link(job.entry, title, result);
    job.entry = nullptr;
    job.busy = false;
  }
  delete[] title;
  if (void (*hook)() = g_net.title_done_hook.load()) hook();
  g_net.titles_finished.fetch_add(1, std::memory_order_release);
}

int start_title_worker(uint8_t* entry) {
  int slot = -1;
  {
    std::lock_guard<std::mutex> hold(NetLock);
    for (int i = 0; i < kMaxTitleJobs && slot < 0; i++) {
      if (!g_net.title_jobs[i].busy) slot = i;
    }
    if (slot >= 0) g_net.title_jobs[slot] = {entry, true};
  }
  if (slot >= 0 && start_detached_thread(title_thread,
                                         reinterpret_cast<void*>(static_cast<intptr_t>(slot))) == 0)
    return 0;
  std::lock_guard<std::recursive_mutex> store(StoreLock);
  if (slot >= 0) {
    std::lock_guard<std::mutex> hold(NetLock);
    g_net.title_jobs[slot] = {nullptr, false};
  }
  fill_web_link(entry, nullptr, kFetchNoPage);
  return -1;
}

void forget_title_targets(const void* begin, size_t size) {
  const uint8_t* lo = static_cast<const uint8_t*>(begin);
  const uint8_t* hi = lo + size;
  std::lock_guard<std::mutex> hold(NetLock);
  for (TitleJob& job : g_net.title_jobs) {
    if (job.entry && job.entry >= lo && job.entry < hi) job.entry = nullptr;
  }
}
