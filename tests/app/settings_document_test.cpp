// The document settings record: defaults at their offsets, what opening
// adjusts, round trips, damaged files and the lock that marks a document as
// in use, within one process and across two.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "core/settings.h"
#include "core/state.h"
#include "platform/clock.h"
#include "tests/app/settings_test_util.h"

namespace {

using Document = SettingsFiles;

// The record a new document gets, built here from the literal offsets.
Bytes expected_default_document() {
  // Every byte not set below stays zero, and the tests compare whole records, so a default added
  // to the document record must be added here as well.
  Bytes d(2068, 0);
  set_le32(d, 28, 300);
  set_le32(d, 32, 3);
  set_le32(d, 36, 3);
  // Offset 48 holds the code page and 52 the theme; opening forces them back to 2052 and 3
  // whatever the file holds, as the adjustment test checks.
  set_le32(d, 48, 2052);
  d[52] = 3;
  set_le32(d, 53, 0xFFFFFFFF);
  // Width and height sit at 82 and 84; the round-trip test pins those offsets.
  set_le16(d, 82, 1800);
  set_le16(d, 84, 950);
  // Offset 87 is the byte kDocLeftPanelOffset writes: the round trip clears that field and finds
  // 87 at zero.
  d[87] = 1;
  set_le32(d, 278, 77);
  set_le32(d, 282, 67);
  set_le32(d, 286, 77);
  set_le32(d, 290, 482);
  // Offsets 294 and 298 hold the search position, and 310 and 312 below hold its width and height.
  set_le32(d, 294, 99999);
  set_le32(d, 298, 167);
  set_le16(d, 302, 338);
  set_le16(d, 304, 400);
  set_le16(d, 306, 338);
  set_le16(d, 308, 400);
  set_le16(d, 310, 244);
  set_le16(d, 312, 300);
  d[327] = 1;
  set_le32(d, 328, 430);
  set_le32(d, 332, 67);
  return d;
}

// The bytes are copied out, so a record taken here does not follow later changes to
// g_settings.doc.
Bytes doc_in_memory() { return Bytes(g_settings.doc, g_settings.doc + kDocSettingsSize); }

TEST_F(Document, NewDocumentGetsDefaultsAndAWorkspace) {
  // A non-ASCII name shows that paths pass through byte for byte. The container on disk is 2232
  // bytes around the 2068-byte record.
  std::string doc = path("案件.qdx");
  // Both rates start at values other than 30, so the checks below show that opening sets each of
  // them to 30.
  g_app.foreground_rate = 60;
  g_app.frame_rate = 75;
  ASSERT_EQ(open_document_settings(doc.c_str()), 0);
  EXPECT_EQ(file_size(doc), 2232);
  EXPECT_EQ(decipher_file(doc, 2068), expected_default_document());
  EXPECT_EQ(doc_in_memory(), expected_default_document());
  EXPECT_STREQ(g_settings.doc_path, doc.c_str());
  EXPECT_EQ(std::string(g_settings.doc_workspace), path("案件/"));
  struct stat st;
  ASSERT_EQ(stat(path("案件").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(g_app.foreground_rate, 30);
  EXPECT_EQ(g_app.frame_rate, 30);
}

TEST_F(Document, WorkspaceIsThePathUpToTheLastDot) {
  // The directory name has a dot of its own. A document name without one is then cut at that
  // directory's dot.
  ASSERT_EQ(mkdir(path("a.b").c_str(), 0755), 0);
  struct Case {
    std::string doc, workspace;
  } cases[] = {
      {path("a.b/notes.qdx"), path("a.b/notes/")},
      {path("a.b/notes"), path("a/")},  // no dot in the name: the last one anywhere
      {path("x.y.qdx"), path("x.y/")},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(open_document_settings(c.doc.c_str()), 0) << c.doc;
    EXPECT_EQ(std::string(g_settings.doc_workspace), c.workspace);
    // The workspace directory is created even when the cut lands in a parent, as with "a/".
    EXPECT_TRUE(file_exists(c.workspace));
  }
}

TEST_F(Document, UnusablePathsAreRefused) {
  // Roughly 300 bytes of name alone, on top of the test directory prefix.
  std::string too_long = path(std::string(300, 'd') + ".qdx");
  // Null, empty, no dot anywhere, overlong, and a name that is only the extension, which leaves
  // nothing before the dot.
  const char* cases[] = {nullptr, "", "/no_dot_anywhere/x", too_long.c_str(), ".qdx"};
  for (const char* p : cases) {
    EXPECT_EQ(open_document_settings(p), -1) << (p ? p : "null");
    // A refused open leaves no document path behind.
    EXPECT_STREQ(g_settings.doc_path, "");
  }
}

TEST_F(Document, OpeningAdjustsSizeThemeCodePageAndNotice) {
  struct Case {
    int16_t width, height;
    uint8_t theme;
    uint32_t code_page;
    int update_available;
    int want_width, want_height, want_notice;
  } cases[] = {
      {300, 200, 0, 0, 0, 400, 300, -1},    {399, 299, 1, 936, 1, 400, 300, 20},
      {400, 300, 2, 2052, 2, 400, 300, -1}, {1024, 768, 3, 1, 1, 1024, 768, 20},
      {0, 0, 0, 0, 0, 400, 300, -1},        {-5, -1, 7, 0, 0, 400, 300, -1},
  };
  std::string doc = path("d.qdx");
  for (const Case& c : cases) {
    Bytes rec = expected_default_document();
    // Negative sizes are written as their 16-bit pattern, so -5 is stored as 65531. Because it is
    // still raised to 400, that pattern counts as too small.
    set_le16(rec, 82, static_cast<uint16_t>(c.width));
    set_le16(rec, 84, static_cast<uint16_t>(c.height));
    rec[52] = c.theme;
    set_le32(rec, 48, c.code_page);
    write_container(doc, rec);
    // This reset stops a 20 from an earlier case from passing for this case's result.
    g_app.notice_countdown = -1;
    g_app.update_available = c.update_available;
    ASSERT_EQ(open_document_settings(doc.c_str()), 0);
    Bytes got = doc_in_memory();
    EXPECT_EQ(le16(got, 82), c.want_width) << c.width;
    EXPECT_EQ(le16(got, 84), c.want_height) << c.height;
    EXPECT_EQ(got[52], 3);
    EXPECT_EQ(le32(got, 48), 2052u);
    EXPECT_EQ(g_app.notice_countdown, c.want_notice);
    // Releases the document before the next case rewrites the same file and opens it again.
    close_document_settings();
  }
}

TEST_F(Document, StoredFieldsRoundTrip) {
  std::string doc = path("r.qdx");
  ASSERT_EQ(open_document_settings(doc.c_str()), 0);
  put_u16(g_settings.doc + kDocWidthOffset, 1280);
  put_u16(g_settings.doc + kDocHeightOffset, 720);
  put_u32(g_settings.doc + kDocFrameIndexOffset, 7);
  put_u32(g_settings.doc + kDocSearchXOffset, 15);
  put_u32(g_settings.doc + kDocSearchYOffset, 25);
  put_u16(g_settings.doc + kDocSearchWidthOffset, 333);
  put_u16(g_settings.doc + kDocSearchHeightOffset, 444);
  g_settings.doc[kDocWritingModeOffset] = 1;
  g_settings.doc[kDocSearchShownOffset] = 1;
  g_settings.doc[kDocLeftPanelOffset] = 0;
  // The password is a UTF-8 C string written in place at kDocPasswordOffset, which is 246 in the
  // file.
  strcpy(reinterpret_cast<char*>(g_settings.doc + kDocPasswordOffset), "密码abc");
  write_document_settings();
  // This is the record as it was written, which the reopen must reproduce exactly.
  Bytes written = doc_in_memory();

  // Pinned offsets in the file itself.
  Bytes raw = decipher_file(doc, 2068);
  ASSERT_EQ(raw.size(), 2068u);
  EXPECT_EQ(le16(raw, 82), 1280);
  EXPECT_EQ(le16(raw, 84), 720);
  EXPECT_EQ(le32(raw, 44), 7u);
  EXPECT_EQ(le32(raw, 294), 15u);
  EXPECT_EQ(le32(raw, 298), 25u);
  EXPECT_EQ(le16(raw, 310), 333);
  EXPECT_EQ(le16(raw, 312), 444);
  EXPECT_EQ(raw[87], 0);
  EXPECT_EQ(raw[88], 1);
  EXPECT_EQ(raw[89], 1);
  EXPECT_EQ(c_string(raw, 246), "密码abc");

  close_document_settings();
  // Clears the in-memory settings, so the comparison after reopening can only pass on what was
  // read from the file.
  settings_reset();
  ASSERT_EQ(open_document_settings(doc.c_str()), 0);
  EXPECT_EQ(doc_in_memory(), written);
}

TEST_F(Document, TwoWritesDifferOnDiskAndReadBackEqual) {
  std::string doc = path("w.qdx");
  ASSERT_EQ(open_document_settings(doc.c_str()), 0);
  // Between the two writes only the ticks value changes, from 5000 to 5001. The files must then
  // differ on disk while deciphering to the same record.
  ContainerTicks ticks({5000});
  write_document_settings();
  Bytes first = read_bytes(doc);
  ticks.set(5001);
  write_document_settings();
  Bytes second = read_bytes(doc);
  EXPECT_EQ(first.size(), 2232u);
  EXPECT_EQ(second.size(), 2232u);
  EXPECT_NE(first, second);
  Bytes a(2068), b(2068);
  // decipher_record returns 0 when the container checks out and the record is copied out at the
  // requested length.
  ASSERT_EQ(decipher_record(first.data(), first.size(), a.data(), 2068), 0);
  ASSERT_EQ(decipher_record(second.data(), second.size(), b.data(), 2068), 0);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a, doc_in_memory());
}

TEST_F(Document, PasswordIsAlwaysACString) {
  std::string doc = path("p.qdx");
  Bytes rec = expected_default_document();
  // Fills all 32 bytes of the password field with no terminator.
  memset(&rec[246], 'x', 32);
  write_container(doc, rec);
  ASSERT_EQ(open_document_settings(doc.c_str()), 0);
  // After opening, the password reads as 30 bytes, so byte 30 of the field is zero whatever the
  // file held.
  EXPECT_EQ(strlen(reinterpret_cast<const char*>(g_settings.doc + kDocPasswordOffset)), 30u);
}

TEST_F(Document, DamagedFileIsKeptAsideAndReplacedByDefaults) {
  // This is a valid container for a 4096-byte record in 4376 bytes. It is well formed but the
  // wrong length for a document.
  Bytes valid_other_record(4376);
  {
    Bytes opt(4096, 1);
    ASSERT_EQ(encipher_record(opt.data(), 4096, valid_other_record.data(), 4376), 4376);
  }
  Bytes truncated_doc;
  {
    Bytes good(2232);
    Bytes rec = expected_default_document();
    ASSERT_EQ(encipher_record(rec.data(), 2068, good.data(), 2232), 2232);
    // Keeps only the first 1000 of a good document's 2232 container bytes.
    truncated_doc.assign(good.begin(), good.begin() + 1000);
  }
  struct Case {
    const char* what;
    Bytes content;
  } cases[] = {
      {"truncated", truncated_doc},
      {"garbage of the right size", Bytes(2232, 0x3C)},
      {"another record's container", valid_other_record},
      {"a large file", Bytes(3 << 20, 0x71)},
  };
  for (const Case& c : cases) {
    std::string doc = path("dmg.qdx");
    write_bytes(doc, c.content);
    ASSERT_EQ(open_document_settings(doc.c_str()), 0) << c.what;
    EXPECT_EQ(doc_in_memory(), expected_default_document()) << c.what;
    EXPECT_EQ(decipher_file(doc, 2068), expected_default_document()) << c.what;
    // The damaged bytes survive unchanged under the ".damaged" name beside the document.
    EXPECT_EQ(read_bytes(doc + ".damaged"), c.content) << c.what;
    close_document_settings();
    // Without this unlink the next case would find ".damaged" taken and use another copy name.
    unlink((doc + ".damaged").c_str());
  }
}

TEST_F(Document, LaterDamageGoesToTheNextFreeCopyName) {
  std::string doc = path("twice.qdx");
  write_bytes(doc, Bytes(10, 1));
  ASSERT_EQ(open_document_settings(doc.c_str()), 0);
  close_document_settings();
  write_bytes(doc, Bytes(20, 2));
  ASSERT_EQ(open_document_settings(doc.c_str()), 0);
  // The first copy keeps its name, and the second damage goes to ".damaged2".
  EXPECT_EQ(read_bytes(doc + ".damaged"), Bytes(10, 1));
  EXPECT_EQ(read_bytes(doc + ".damaged2"), Bytes(20, 2));
}

// A damaged document whose bytes could not be kept elsewhere is never
// written: not when it is opened, not by the writes that follow, not once
// the file could be opened for update again.
TEST_F(Document, DamagedFileWithoutASafeCopyIsNeverWritten) {
  // The copy names are ".damaged" followed by ".damaged2" up to ".damaged9"; taking all nine
  // leaves no name free.
  constexpr int kCopyNames = 9;
  // One MiB is below the 3 MiB content, so the copy cannot be written whole under this limit.
  constexpr rlim_t kSizeLimit = 1 << 20;
  struct Case {
    const char* what;
    Bytes content;
    bool names_taken;  // every copy name exists already
    bool size_limit;   // files may not grow past kSizeLimit while it opens
    bool running;      // the file is a running program: no update access
  } cases[] = {
      {"every copy name is taken", Bytes(700, 0x5A), true, false, false},
      {"the copy cannot be written whole", Bytes(3 << 20, 0x6B), false, true, false},
      {"the file cannot be opened for update", read_bytes("/bin/sleep"), false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_FALSE(c.content.empty());
    std::string doc = path("kept.qdx");
    write_bytes(doc, c.content);
    std::vector<std::string> copies;
    if (c.names_taken) {
      for (int k = 1; k <= kCopyNames; ++k) {
        // The first name has no number, and the later ones carry 2 to 9.
        copies.push_back(doc + ".damaged" + (k == 1 ? std::string() : std::to_string(k)));
        write_bytes(copies.back(), Bytes(3, static_cast<uint8_t>(k)));
      }
    }
    pid_t program = -1;
    if (c.running) {
      // The content is a copy of /bin/sleep; making the file executable lets the child run the
      // document itself.
      ASSERT_EQ(chmod(doc.c_str(), 0755), 0);
      program = fork();
      ASSERT_GE(program, 0);
      if (program == 0) {
        // Runs the document as "sleep 30" so that the file is busy while it is opened. If exec
        // fails, the child leaves with 127 without running the test's teardown.
        execl(doc.c_str(), "sleep", "30", static_cast<char*>(nullptr));
        _exit(127);
      }
      // Until the program image is mapped the file can still be opened.
      int fd = -1;
      // Polls up to 500 times, 2 ms apart, until opening for update fails, as Linux refuses write
      // access to a running program's file.
      for (int i = 0; i < 500; ++i) {
        fd = open(doc.c_str(), O_RDWR);
        if (fd < 0) break;
        close(fd);
        sleep_ms(2);
      }
      ASSERT_LT(fd, 0) << "the running program's file still opens for update";
    }
    struct rlimit old_limit;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    if (c.size_limit) {
      // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of ending the
      // test process.
      signal(SIGXFSZ, SIG_IGN);
      struct rlimit small = old_limit;
      small.rlim_cur = kSizeLimit;
      ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    }
    int opened = open_document_settings(doc.c_str());
    // The old limit is restored right after the open, so only the copy attempt runs under the
    // small limit.
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old_limit), 0);
    if (program > 0) {
      // The program is ended once the open has tried and failed to get update access.
      kill(program, SIGKILL);
      waitpid(program, nullptr, 0);
    }
    // Opening still succeeds: defaults are held in memory and the document is marked unsaved.
    ASSERT_EQ(opened, 0);
    EXPECT_EQ(doc_in_memory(), expected_default_document());
    EXPECT_TRUE(g_settings.doc_unsaved);

    // The start-up size rewrite and the write at exit.
    put_u16(g_settings.doc + kDocWidthOffset, 1234);
    write_document_settings();
    write_document_settings();
    // Neither write touched the damaged file, though the width was changed in memory.
    EXPECT_EQ(read_bytes(doc), c.content);
    for (int k = 1; k <= static_cast<int>(copies.size()); ++k)
      EXPECT_EQ(read_bytes(copies[k - 1]), Bytes(3, static_cast<uint8_t>(k))) << k;
    // A copy that could not be finished must not be left under the first copy name.
    if (!c.names_taken) {
      EXPECT_FALSE(file_exists(doc + ".damaged"));
    }

    // The next document is an ordinary one again.
    close_document_settings();
    std::string next = path("next.qdx");
    ASSERT_EQ(open_document_settings(next.c_str()), 0);
    // A normal open clears the unsaved mark, and writes reach the file again.
    EXPECT_FALSE(g_settings.doc_unsaved);
    put_u16(g_settings.doc + kDocWidthOffset, 1234);
    write_document_settings();
    EXPECT_EQ(le16(decipher_file(next, 2068), 82), 1234);
    close_document_settings();
    for (const std::string& p : copies) unlink(p.c_str());
    unlink(doc.c_str());
    unlink(next.c_str());
  }
}

TEST_F(Document, EmptyFileIsFilledWithoutACopy) {
  std::string doc = path("empty.qdx");
  // Zero bytes count as a new document, not as damage.
  write_bytes(doc, {});
  ASSERT_EQ(open_document_settings(doc.c_str()), 0);
  EXPECT_FALSE(file_exists(doc + ".damaged"));
  EXPECT_EQ(decipher_file(doc, 2068), expected_default_document());
}

TEST_F(Document, UncreatableFileKeepsDefaultsInMemory) {
  // The folder does not exist, so the file cannot be created.
  std::string doc = path("missing-folder/x.qdx");
  g_app.frame_rate = 60;
  ASSERT_EQ(open_document_settings(doc.c_str()), 0);
  EXPECT_EQ(doc_in_memory(), expected_default_document());
  // The document's defaults are applied even though nothing could be stored.
  EXPECT_EQ(g_app.frame_rate, 30);
  put_u16(g_settings.doc + kDocWidthOffset, 900);
  write_document_settings();  // skipped silently
  // The change stays in memory, and no file appears.
  EXPECT_EQ(le16(doc_in_memory(), 82), 900);
  EXPECT_FALSE(file_exists(doc));
}

TEST_F(Document, CloseMakesWritesHarmless) {
  std::string doc = path("c.qdx");
  ASSERT_EQ(open_document_settings(doc.c_str()), 0);
  close_document_settings();
  // The file is removed after closing, so any write that still went through would create it again.
  unlink(doc.c_str());
  write_document_settings();
  EXPECT_FALSE(file_exists(doc));
  close_document_settings();  // twice is fine
}

// [Lock]

TEST_F(Document, OpenDocumentIsInUseForASecondOpenInTheSameProcess) {
  std::string doc = path("lock.qdx");
  // A path with no file is not in use.
  EXPECT_FALSE(document_in_use(doc.c_str()));  // missing
  ASSERT_EQ(open_document_settings(doc.c_str()), 0);
  EXPECT_TRUE(document_in_use(doc.c_str()));
  // A second open file description cannot take the write lock either.
  int fd = open(doc.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  // With l_start and l_len left at zero, the lock covers the whole file.
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  // An open-file-description lock on a fresh descriptor conflicts with the document's lock even
  // inside this process.
  EXPECT_EQ(fcntl(fd, F_OFD_SETLK, &fl), -1);
  close(fd);
  // The probe itself must not leave a lock behind, and writes keep the lock.
  EXPECT_TRUE(document_in_use(doc.c_str()));
  write_document_settings();
  EXPECT_TRUE(document_in_use(doc.c_str()));
  close_document_settings();
  EXPECT_FALSE(document_in_use(doc.c_str()));
  // Not in use any more: it can be opened again.
  EXPECT_EQ(open_document_settings(doc.c_str()), 0);
}

TEST_F(Document, TwoProcessesSeeEachOthersLock) {
  std::string doc = path("shared.qdx");
  int to_parent[2], to_child[2];
  ASSERT_EQ(pipe(to_parent), 0);
  ASSERT_EQ(pipe(to_child), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child holds the document open and reports 'k' or 'f'. Each later step waits for a byte
    // from the parent.
    char result = open_document_settings(doc.c_str()) == 0 ? 'k' : 'f';
    (void)!write(to_parent[1], &result, 1);
    char go;
    (void)!read(to_child[0], &go, 1);
    // Writing while the other process watches keeps the lock.
    write_document_settings();
    (void)!write(to_parent[1], &result, 1);
    (void)!read(to_child[0], &go, 1);
    _exit(0);
  }
  char got = 0;
  ASSERT_EQ(read(to_parent[0], &got, 1), 1);
  ASSERT_EQ(got, 'k');
  EXPECT_TRUE(document_in_use(doc.c_str()));
  g_app.frame_rate = 60;
  // -2 means the document is in use elsewhere, as distinct from the -1 given for an unusable path.
  EXPECT_EQ(open_document_settings(doc.c_str()), -2);
  EXPECT_STREQ(g_settings.doc_path, "");
  // frame_rate would have dropped to 30 if the refused open had applied the document.
  EXPECT_EQ(g_app.frame_rate, 60);  // nothing of the document was applied
  write_document_settings();        // no document open here: must not touch the file

  char go = 'g';
  ASSERT_EQ(write(to_child[1], &go, 1), 1);
  // Waits until the child's write has finished before probing the lock again.
  ASSERT_EQ(read(to_parent[0], &got, 1), 1);
  EXPECT_TRUE(document_in_use(doc.c_str()));
  // Lets the child exit, which closes its descriptors and drops its lock.
  ASSERT_EQ(write(to_child[1], &go, 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  // The child's exit released the lock.
  EXPECT_FALSE(document_in_use(doc.c_str()));
  EXPECT_EQ(open_document_settings(doc.c_str()), 0);
  // The child wrote the defaults, so reopening here reads them back.
  EXPECT_EQ(doc_in_memory(), expected_default_document());
  for (int fd : {to_parent[0], to_parent[1], to_child[0], to_child[1]}) close(fd);
}

// [Start-up flags of the recent list]

TEST_F(Document, ScanSetsInUseAndLockedFlagsForEveryEntry) {
  read_recent();
  std::string locked = path("locked.qdx"), plain = path("plain.qdx"), open_doc = path("open.qdx");
  // Each file stands for one outcome of the scan: missing, password set, plain, held open by this
  // process, and garbage of container size.
  std::string damaged = path("damaged.qdx"), gone = path("gone.qdx");
  Bytes rec = expected_default_document();
  // A non-empty password is what the scan reports as locked.
  strcpy(reinterpret_cast<char*>(&rec[246]), "pw");
  write_container(locked, rec);
  write_container(plain, expected_default_document());
  write_bytes(damaged, Bytes(2232, 9));
  struct Case {
    std::string path;
    uint8_t locked, in_use;
  } cases[] = {
      // A file that cannot be opened does not stop the scan: the entries
      // after it would keep last run's flags, and a stale in-use flag
      // refuses a free document on the start page.
      {gone, 0, 0}, {locked, 1, 0}, {plain, 0, 0}, {open_doc, 0, 1}, {damaged, 0, 0},
  };
  for (const Case& c : cases) {
    // Entries are appended in order, so entry i belongs to cases[i].
    int i = add_recent("x.qdx", c.path.c_str());
    // Stale flags from an earlier run, the opposite of what is true now.
    recent_entry(i)[kRecentLockedOffset] = !c.locked;
    recent_entry(i)[kRecentInUseOffset] = !c.in_use;
  }
  // Opening creates open.qdx and holds its lock, so the scan sees it as in use.
  ASSERT_EQ(open_document_settings(open_doc.c_str()), 0);
  scan_recent_flags();
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(recent_entry(i)[kRecentLockedOffset], cases[i].locked) << cases[i].path;
    EXPECT_EQ(recent_entry(i)[kRecentInUseOffset], cases[i].in_use) << cases[i].path;
  }
}

}  // namespace
