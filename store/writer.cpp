#include "store/writer.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "store/files.h"

StoreWriter g_store_writer;

namespace {

WriterJob& job_at(int i) {
  return g_store_writer.jobs[(g_store_writer.head + i) % kWriterQueueCapacity];
}

// Under the lock: the waiting job for `path`, or null.
WriterJob* waiting_job(const char* path) {
  for (int i = 0; i < g_store_writer.count; i++)
    if (strcmp(job_at(i).path, path) == 0) return &job_at(i);
  return nullptr;
}

bool on_writer_thread() { return std::this_thread::get_id() == g_store_writer.thread.get_id(); }

// Under the lock: a buffer of `len` bytes, a spare one when there is one.
uint8_t* take_buffer(int len) {
  StoreWriter& w = g_store_writer;
  for (int i = w.spare_count - 1; i >= 0; i--) {
    if (w.spare_len[i] != len) continue;
    uint8_t* b = w.spare[i];
    w.spare_count--;
    w.spare[i] = w.spare[w.spare_count];
    w.spare_len[i] = w.spare_len[w.spare_count];
    return b;
  }
  return static_cast<uint8_t*>(malloc(static_cast<size_t>(len)));
}

// Under the lock: a written image's buffer goes back to the spares.
void give_back_buffer(uint8_t* b, int len) {
  StoreWriter& w = g_store_writer;
  if (w.spare_count == kWriterSpareCapacity) {
    free(b);
    return;
  }
  w.spare[w.spare_count] = b;
  w.spare_len[w.spare_count] = len;
  w.spare_count++;
}

void free_spares() {
  StoreWriter& w = g_store_writer;
  for (int i = 0; i < w.spare_count; i++) free(w.spare[i]);
  w.spare_count = 0;
}

// The writer thread's buffer for reading a file back.
struct ReadBack {
  uint8_t* data;
  int capacity;
};

// True when the file is exactly the job's image already. Reading a record
// back from the page cache costs far less than the write, sync and rename
// it saves.
bool file_holds(const WriterJob& job, ReadBack* back) {
  if (back->capacity < job.len) {
    free(back->data);
    back->data = static_cast<uint8_t*>(malloc(static_cast<size_t>(job.len)));
    back->capacity = back->data ? job.len : 0;
    if (!back->data) return false;
  }
  bool whole = false;
  int n = read_file_prefix(job.path, back->data, job.len, &whole);
  return n == job.len && whole && memcmp(back->data, job.data, static_cast<size_t>(job.len)) == 0;
}

void writer_main() {
  StoreWriter& w = g_store_writer;
  // This thread only: a thread has its own nice value on Linux.
  setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kWriterNice);
  ReadBack back{nullptr, 0};
  std::unique_lock<std::mutex> hold(w.lock);
  for (;;) {
    w.work.wait(hold, [&] { return w.count > 0 || w.stop; });
    if (w.count == 0) break;  // stop, and nothing left
    WriterJob job = w.jobs[w.head];
    w.head = (w.head + 1) % kWriterQueueCapacity;
    w.count--;
    w.busy = true;
    hold.unlock();
    bool same = file_holds(job, &back);
    int r = same ? 0 : replace_file_now(job.path, job.data, job.len);
    hold.lock();
    give_back_buffer(job.data, job.len);
    w.busy = false;
    if (same)
      w.unchanged++;
    else if (r == 0)
      w.written++;
    else
      w.failed++;
    if (w.count == 0) w.idle.notify_all();
  }
  free(back.data);
  w.idle.notify_all();
}

}  // namespace

void store_writer_start() {
  StoreWriter& w = g_store_writer;
  // A program that leaves through exit() still puts what waits on disk,
  // and its thread is joined before the record goes away.
  static bool stop_at_exit = false;
  if (!stop_at_exit) {
    stop_at_exit = true;
    atexit(store_writer_stop);
  }
  std::lock_guard<std::mutex> hold(w.lock);
  if (w.running) return;
  w.head = w.count = 0;
  w.spare_count = 0;
  w.busy = w.stop = false;
  w.queued = w.coalesced = w.unchanged = w.written = w.failed = 0;
  w.running = true;
  w.thread = std::thread(writer_main);
}

void store_writer_stop() {
  StoreWriter& w = g_store_writer;
  {
    std::lock_guard<std::mutex> hold(w.lock);
    if (!w.running) return;
    w.stop = true;
  }
  w.work.notify_all();
  w.thread.join();
  std::lock_guard<std::mutex> hold(w.lock);
  free_spares();
  w.running = false;
  w.stop = false;
}

void store_writer_flush() {
  StoreWriter& w = g_store_writer;
  std::unique_lock<std::mutex> hold(w.lock);
  if (!w.running || on_writer_thread()) return;
  w.idle.wait(hold, [&] { return w.count == 0 && !w.busy; });
}

int store_write_record(const char* path, const uint8_t* data, int len) {
  StoreWriter& w = g_store_writer;
  if (strlen(path) >= sizeof(WriterJob::path)) return -2;
  {
    std::unique_lock<std::mutex> hold(w.lock);
    if (w.running && !on_writer_thread()) {
      if (!file_exists(path)) return -1;
      if (WriterJob* waiting = waiting_job(path); waiting && waiting->len == len) {
        memcpy(waiting->data, data, static_cast<size_t>(len));
        w.queued++;
        w.coalesced++;
        return 0;
      }
      if (w.count < kWriterQueueCapacity) {
        uint8_t* copy = take_buffer(len);
        if (copy) {
          memcpy(copy, data, static_cast<size_t>(len));
          WriterJob& job = job_at(w.count);
          snprintf(job.path, sizeof job.path, "%s", path);
          job.data = copy;
          job.len = len;
          w.count++;
          w.queued++;
          hold.unlock();
          w.work.notify_one();
          return 0;
        }
      }
      // No room or no memory: what waits goes first, then this one at once.
      w.idle.wait(hold, [&] { return w.count == 0 && !w.busy; });
    }
  }
  return replace_file_now(path, data, len);
}
