// The document settings record: the whole content of a ".qdx" document file.
//
// While a document is open its file stays open for update and holds an
// open-file-description write lock over the whole file; that lock is what
// "held open by another program" means here. Other copies of the program
// (and this one, through a second open) probe it with document_in_use().
// Writes go through the locked descriptor in place, so the lock is never
// dropped between opening and exit.
//
// [SECTION] Defaults and adjustments
// [SECTION] Lock
// [SECTION] Damaged copies
// [SECTION] Open / write / close

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/settings.h"
#include "core/state.h"
#include "platform/clock.h"

namespace {

constexpr int kDocRate = 30;
constexpr int kUpdateNoticeSeconds = 20;
constexpr int kLockAttempts = 3;
constexpr int kLockRetryMs = 5;
constexpr int kDamagedCopyNames = 9;  // "<path>.damaged", "<path>.damaged2" ...
constexpr size_t kCopyBuffer = 64 * 1024;

// [SECTION] Defaults and adjustments

void put_i32(uint8_t* rec, int offset, int32_t v) {
  put_u32(rec + offset, static_cast<uint32_t>(v));
}
void put_i16(uint8_t* rec, int offset, int v) { put_u16(rec + offset, static_cast<uint16_t>(v)); }

void default_document(uint8_t* rec) {
  memset(rec, 0, kDocSettingsSize);
  put_i32(rec, kDocBuildOffset, kVersionBuild);
  put_i32(rec, kDocMajorOffset, kVersionMajor);
  put_i32(rec, kDocMinorOffset, kVersionMinor);
  put_i32(rec, kDocCodePageOffset, kDocCodePage);
  rec[kDocThemeOffset] = kDocTheme;
  put_i32(rec, kDocReserved53Offset, -1);
  put_i16(rec, kDocWidthOffset, kDocDefaultWidth);
  put_i16(rec, kDocHeightOffset, kDocDefaultHeight);
  rec[kDocLeftPanelOffset] = kDocDefaultLeftPanel;
  for (int i = 0; i < 4; ++i) put_i32(rec, kDocCreationQuadOffset + 4 * i, kDocCreationQuad[i]);
  put_i32(rec, kDocSearchXOffset, kDocDefaultSearchX);
  put_i32(rec, kDocSearchYOffset, kDocDefaultSearchY);
  for (int i = 0; i < 2; ++i) {
    put_i16(rec, kDocCreationPairOffset + 2 * i, kDocCreationPair[i]);
    put_i16(rec, kDocCreationPair2Offset + 2 * i, kDocCreationPair[i]);
  }
  put_i16(rec, kDocSearchWidthOffset, kDocDefaultSearchWidth);
  put_i16(rec, kDocSearchHeightOffset, kDocDefaultSearchHeight);
  rec[kDocReserved327Offset] = 1;
  put_i32(rec, kDocReserved328Offset, 430);
  put_i32(rec, kDocReserved332Offset, 67);
}

// What every opened document gets, whatever its file holds.
void adjust_opened_document(uint8_t* rec) {
  rec[kDocThemeOffset] = kDocTheme;
  put_i32(rec, kDocCodePageOffset, kDocCodePage);
  // Sizes are 16-bit; read signed so that a wrapped value is raised too.
  if (static_cast<int16_t>(get_u16(rec + kDocWidthOffset)) < kDocMinWidth)
    put_i16(rec, kDocWidthOffset, kDocMinWidth);
  if (static_cast<int16_t>(get_u16(rec + kDocHeightOffset)) < kDocMinHeight)
    put_i16(rec, kDocHeightOffset, kDocMinHeight);
  // The password must stay a C string of at most 30 bytes.
  memset(rec + kDocPasswordOffset + kDocPasswordMaxText, 0,
         kDocPasswordCapacity - kDocPasswordMaxText);

  g_app.foreground_rate = kDocRate;
  g_app.frame_rate = kDocRate;
  if (g_app.update_available == 1) g_app.notice_countdown = kUpdateNoticeSeconds;
}

// [SECTION] Lock

bool lock_whole_file(int fd, short type) {
  struct flock fl;
  memset(&fl, 0, sizeof fl);
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  fl.l_len = 0;  // to the end, however the file grows
  return fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

bool lock_conflict(int err) { return err == EAGAIN || err == EACCES; }

// Opens (creating if needed) the document for update and takes its lock.
// Returns the descriptor, -1 when it cannot be opened, -2 when another open
// description holds the lock. A file system without locks is used unlocked.
int open_locked_document(const char* path) {
  for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
    int fd = open(path, O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      close(fd);
      return -1;
    }
    if (lock_whole_file(fd, F_WRLCK)) return fd;
    int err = errno;
    if (!lock_conflict(err)) return fd;
    close(fd);
    // A probe of document_in_use() holds the lock only for an instant.
    if (attempt + 1 < kLockAttempts) sleep_ms(kLockRetryMs);
  }
  return -2;
}

bool write_all_at(int fd, const uint8_t* p, size_t len) {
  off_t at = 0;
  while (len > 0) {
    ssize_t w = pwrite(fd, p, len, at);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    at += w;
    len -= static_cast<size_t>(w);
  }
  return true;
}

// Enciphers the record and replaces the file content through fd. The new
// image is written over the old before the file is cut to size, so a failed
// write never leaves a shorter file than before.
bool write_document_fd(int fd, const uint8_t* rec) {
  uint8_t image[kDocFileSize];
  int made = encipher_record(rec, kDocSettingsSize, image, static_cast<int>(sizeof image));
  if (made <= 0) return false;
  if (!write_all_at(fd, image, static_cast<size_t>(made))) return false;
  if (ftruncate(fd, made) != 0) return false;
  return fsync(fd) == 0;
}

// Workspace directory: the path up to its last '.', plus '/'. False when
// there is no '.' or the result does not fit.
bool derive_workspace(const char* path, char* out, size_t cap) {
  const char* dot = strrchr(path, '.');
  if (!dot) return false;
  size_t stem = static_cast<size_t>(dot - path);
  if (stem == 0 || stem + 2 > cap) return false;
  memcpy(out, path, stem);
  out[stem] = '/';
  out[stem + 1] = 0;
  return true;
}

// Fills g_settings.doc from the open, locked file, creating or replacing it
// with defaults when it is empty or unreadable.
void load_document_fd(int fd, const char* path) {
  struct stat st;
  bool empty = fstat(fd, &st) == 0 && st.st_size == 0;
  if (!empty && read_record_fd(fd, g_settings.doc, kDocSettingsSize) == 0) return;
  default_document(g_settings.doc);
  // A damaged file is rewritten only once its bytes are safe elsewhere;
  // without a copy it stays as it is for as long as it is open. The lock is
  // kept all the same: the document is still ours.
  if (empty || keep_damaged_copy(fd, path))
    write_document_fd(fd, g_settings.doc);
  else
    g_settings.doc_unsaved = true;
}

// Opened read-only (no update access): use what can be read. A file that is
// there but cannot be read is not ours to replace later, when update access
// may have come back.
void load_document_read_only(const char* path) {
  if (read_record_file(path, g_settings.doc, kDocSettingsSize) == 0) return;
  default_document(g_settings.doc);
  struct stat st;
  if (lstat(path, &st) == 0) g_settings.doc_unsaved = true;
}

}  // namespace

// [SECTION] Damaged copies

bool keep_damaged_copy(int fd, const char* path) {
  size_t plen = strlen(path);
  char* name = static_cast<char*>(malloc(plen + 16));
  uint8_t* buffer = static_cast<uint8_t*>(malloc(kCopyBuffer));
  bool kept = false;
  for (int k = 1; name && buffer && k <= kDamagedCopyNames && !kept; ++k) {
    if (k == 1)
      snprintf(name, plen + 16, "%s.damaged", path);
    else
      snprintf(name, plen + 16, "%s.damaged%d", path, k);
    int out = open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out < 0) {
      if (errno == EEXIST) continue;
      break;
    }
    bool ok = true;
    off_t at = 0;
    for (;;) {
      ssize_t got = pread(fd, buffer, kCopyBuffer, at);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) ok = false;
      if (got <= 0) break;
      at += got;
      for (ssize_t done = 0; ok && done < got;) {
        ssize_t w = write(out, buffer + done, static_cast<size_t>(got - done));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0)
          ok = false;
        else
          done += w;
      }
      if (!ok) break;
    }
    ok = fsync(out) == 0 && ok;
    ok = close(out) == 0 && ok;
    if (!ok) {
      unlink(name);
      break;
    }
    kept = true;
  }
  free(buffer);
  free(name);
  return kept;
}

// [SECTION] Open / write / close

bool document_in_use(const char* path) {
  if (!path || !*path) return false;
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool in_use = false;
  // A read lock is enough to collide with an open document's write lock and
  // needs only read access; closing the probe releases it at once.
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && !lock_whole_file(fd, F_RDLCK))
    in_use = lock_conflict(errno);
  close(fd);
  return in_use;
}

int open_document_settings(const char* path) {
  if (!path || !*path || strlen(path) > static_cast<size_t>(kRecentPathMaxText)) return -1;
  char workspace[kRecentPathCapacity];
  if (!derive_workspace(path, workspace, sizeof workspace)) return -1;
  close_document_settings();

  int fd = open_locked_document(path);
  if (fd == -2) {
    // Another copy of the program has this document: load nothing from it
    // and never write to it.
    default_document(g_settings.doc);
    return -2;
  }
  snprintf(g_settings.doc_path, sizeof g_settings.doc_path, "%s", path);
  snprintf(g_settings.doc_workspace, sizeof g_settings.doc_workspace, "%s", workspace);
  make_directory(workspace);

  g_settings.doc_fd = fd;
  if (fd >= 0)
    load_document_fd(fd, path);
  else
    load_document_read_only(path);
  adjust_opened_document(g_settings.doc);
  return 0;
}

void write_document_settings() {
  if (!g_settings.doc_path[0] || g_settings.doc_unsaved) return;
  if (g_settings.doc_fd < 0) {
    // Could not be created at open (or was closed by a failure): try again.
    int fd = open_locked_document(g_settings.doc_path);
    if (fd < 0) return;
    g_settings.doc_fd = fd;
  }
  write_document_fd(g_settings.doc_fd, g_settings.doc);
}

void close_document_settings() {
  if (g_settings.doc_path[0] && g_settings.doc_fd >= 0) close(g_settings.doc_fd);
  g_settings.doc_fd = -1;
  g_settings.doc_unsaved = false;
  g_settings.doc_path[0] = 0;
  g_settings.doc_workspace[0] = 0;
}
