/*
 * Low-level file I/O for the store. Most entry points first call store_writer_flush so that
 * records queued in the writer are on disk before a file is read, opened or written. before_write
 * runs the optional hook ahead of each step that changes the disk. replace_file_whole only hands
 * the image to store_write_record, while replace_file_now does the write itself: it writes a
 * temporary file beside the record, syncs it, then renames it over the record.
 */
#include "store/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>

#include "store/store.h"
#include "store/writer.h"

// Null means no hook. Otherwise it runs before each open-for-write, write, copy and rename, so one
// save can call it several times.
void (*g_store_write_hook)() = nullptr;

namespace {

constexpr const char* kTempSuffix = ".tmp";

void before_write() {
  if (g_store_write_hook) g_store_write_hook();
}

// Loops over short writes and retries after EINTR. A zero-byte write counts as failure, so the
// loop cannot spin forever.
int write_all(int fd, const uint8_t* data, int len) {
  int done = 0;
  while (done < len) {
    ssize_t n = write(fd, data + done, static_cast<size_t>(len - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return -1;
    done += static_cast<int>(n);
  }
  return 0;
}

}  // namespace

int read_fd_prefix(int fd, uint8_t* buf, int len) {
  store_writer_flush();
  int done = 0;
  while (done < len) {
    // pread at offset `done` reads from the file start whatever the fd's position is. A 0 return
    // (end of file) stops early, so a short file yields fewer than len bytes.
    ssize_t n = pread(fd, buf + done, static_cast<size_t>(len - done), done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<int>(n);
  }
  return done;
}

int read_file_prefix(const char* path, uint8_t* buf, int len, bool* whole) {
  store_writer_flush();
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  int n = read_fd_prefix(fd, buf, len);
  if (whole) {
    struct stat st;
    *whole = n == len && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == len;
  }
  close(fd);
  return n;
}

bool keep_damaged_file(const char* path) {
  store_writer_flush();
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  before_write();
  bool kept = keep_damaged_copy(fd, path);
  close(fd);
  return kept;
}

int create_file_whole(const char* path, const uint8_t* data, int len, bool exclusive) {
  store_writer_flush();
  before_write();
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (exclusive ? O_EXCL : O_TRUNC);
  int fd = open(path, flags, 0644);
  // -2 only for an exclusive create that found the file already there. Any other open failure is
  // -1.
  if (fd < 0) return exclusive && errno == EEXIST ? -2 : -1;
  before_write();
  int r = write_all(fd, data, len);
  close(fd);
  return r;
}

int replace_file_whole(const char* path, const uint8_t* data, int len) {
  return store_write_record(path, data, len);
}

int replace_file_now(const char* path, const uint8_t* data, int len) {
  if (!file_exists(path)) return -1;
  char temp[kStorePathCapacity + 8];
  // For "x.case" the temporary is "x.case.tmp". The extra 8 bytes of room fit the suffix after a
  // path of full capacity.
  if (snprintf(temp, sizeof temp, "%s%s", path, kTempSuffix) >= static_cast<int>(sizeof temp))
    return -2;
  before_write();
  int fd = open(temp, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return -2;
  before_write();
  // The data must be on disk before the rename makes it the record, or a
  // power cut could leave an empty record behind the old name.
  bool ok = write_all(fd, data, len) == 0 && fdatasync(fd) == 0;
  close(fd);
  if (!ok) return -2;
  before_write();
  return rename(temp, path) == 0 ? 0 : -2;
}

int write_fd_at(int fd, int64_t offset, const uint8_t* data, int len) {
  if (fd < 0) return -1;
  store_writer_flush();
  before_write();
  int done = 0;
  while (done < len) {
    ssize_t n = pwrite(fd, data + done, static_cast<size_t>(len - done), offset + done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return -1;
    done += static_cast<int>(n);
  }
  return 0;
}

int write_path_at(const char* path, int64_t offset, const uint8_t* data, int len) {
  int fd = open_for_update(path);
  if (fd < 0) return -1;
  int r = write_fd_at(fd, offset, data, len);
  close(fd);
  return r;
}

bool file_exists(const char* path) {
  struct stat st;
  return stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

int open_for_update(const char* path) {
  store_writer_flush();
  return open(path, O_RDWR | O_CLOEXEC);
}

void close_fd(int* fd) {
  // Setting kFileClosed makes a second call on the same variable do nothing.
  if (*fd >= 0) close(*fd);
  *fd = kFileClosed;
}
