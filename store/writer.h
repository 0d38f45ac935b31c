// The record writer: a thread that replaces whole record files (temporary
// file, fsync, rename) so that a save never waits for the disk on the
// thread that asked for it.
//
// A save hands over a copy of the record image with the file's path; a
// second save of the same file before the first reached the disk replaces
// the waiting image, so the file is written once. An image the file
// already holds byte for byte is not written again: a command repeated
// frame after frame (an arrange while its key is held) costs the disk one
// write per change, not one per frame. The in-memory record
// stays the truth: the copy is only what goes to disk. Any other access to
// the store's files (reads, in-place updates, new files) first waits until
// every handed-over image is on disk, so nobody reads or patches a file
// under a write still waiting.
//
// Defines: g_store_writer (StoreWriter), guarded by its own mutex. Off
// until store_writer_start(): without the thread every save writes at once
// on the caller's thread, as do the tests that fork children mid-save.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

constexpr int kWriterQueueCapacity = 512;  // images waiting; a full queue writes at once
constexpr int kWriterPathCapacity = 272;
// Buffers of written images kept for the next saves: a fresh 64 KB copy
// costs its page faults on the saving thread, a reused one only the copy.
// A full board (110 cards) and its frame record fit.
constexpr int kWriterSpareCapacity = 128;
// The writer thread's nice value: it yields the processor to the frame
// loop, whose frames wait for nobody.
constexpr int kWriterNice = 10;

struct WriterJob {
  char path[kWriterPathCapacity];
  uint8_t* data;  // malloc'd copy of the image
  int len;
};

struct StoreWriter {
  std::mutex lock;
  std::condition_variable work;          // a job arrived, or stop
  std::condition_variable idle;          // the queue ran empty
  WriterJob jobs[kWriterQueueCapacity];  // FIFO from head
  int head, count;
  bool busy;     // the thread holds a job it took off the queue
  bool running;  // the thread runs (started in this process)
  bool stop;
  std::thread thread;
  uint8_t* spare[kWriterSpareCapacity];  // malloc'd buffers of spare_len[i] bytes
  int spare_len[kWriterSpareCapacity];
  int spare_count;
  // Counters, under the lock: images handed over, images that replaced a
  // waiting one of the same file, images the file already held (not
  // written), file replacements done, and failed.
  uint64_t queued, coalesced, unchanged, written, failed;
};

extern StoreWriter g_store_writer;

// Starts the thread (once). Saves from then on go through it.
void store_writer_start();
// Writes what waits and ends the thread; saves write at once again.
void store_writer_stop();
// Waits until every handed-over image is on disk. No-op while stopped, and
// on the writer thread itself.
void store_writer_flush();
// Hands a copy of `len` bytes over for replacing the existing file `path`
// whole. 0; -1 when the file does not exist (saves never create files);
// -2 when the path is too long. Without the thread, writes at once and
// returns replace_file_whole's result.
int store_write_record(const char* path, const uint8_t* data, int len);
