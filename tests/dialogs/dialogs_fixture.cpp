/*
 * Each dialog test runs against real files in its own temporary directory. SetUp points the app
 * paths there, reads the options, opens the document settings record and loads a workspace that
 * must come back fresh. TearDown undoes those steps in reverse and deletes the directory last. The
 * input helpers queue keys or mouse events and then step frames, so each helper returns only after
 * the dialog code has consumed its input. The on-disk readers read the stored records back from
 * the files, so tests check what was written, not only what is in memory.
 */
#include "tests/dialogs/dialogs_fixture.h"

#include <filesystem>

#include "core/settings.h"
#include "store/store.h"

namespace {
// Returning 1 on every call keeps the caret in the same drawn state each frame, so pixel checks do
// not depend on timing.
int caret_always_on() { return 1; }
}  // namespace

void DialogTest::SetUp() {
  UiTest::SetUp();
  // mkdtemp rewrites the trailing X's in place, so the pattern must be a writable array; the
  // assertion ends SetUp if no directory could be made.
  char pattern[] = "/tmp/brevix-dialogs-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  dir_ = pattern;
  doc_ = dir_ + "/doc.qdx";
  app_build_paths(dir_.c_str());
  read_options();
  ASSERT_EQ(open_document_settings(doc_.c_str()), 0);
  // A fixed white theme gives drawing tests known colours to compare against.
  g_settings.doc[kDocThemeOffset] = kThemeWhite;
  store_reset();
  ASSERT_EQ(set_workspace(doc_.c_str()), 0);
  ASSERT_EQ(load_workspace(), kStoreFresh);
  g_store.current_section = 0;
  dialogs_reset();
  g_box.blink = caret_always_on;
}

void DialogTest::TearDown() {
  dialogs_reset();
  // The order reverses SetUp, and the directory is removed only after everything that wrote into
  // it has been closed.
  unload_workspace();
  g_store.fresh_workspace = 0;
  close_document_settings();
  UiTest::TearDown();
  std::filesystem::remove_all(dir_);
}

void DialogTest::run_keys() {
  // Each frame consumes at most one queued key, so this runs one frame per key; the guard of 10000
  // frames makes a stuck queue fail the test instead of hanging it.
  for (int guard = 0; queued_keys() > 0 && guard < 10000; ++guard) frame();
}

void DialogTest::type_text(const char* gbk) {
  // The cast keeps GBK bytes 0x80 to 0xFF positive, 128 to 255, instead of letting a signed char
  // turn them negative.
  for (const char* p = gbk; *p; ++p) type(static_cast<unsigned char>(*p));
  run_keys();
}

void DialogTest::key(int code) {
  type(code);
  run_keys();
}

void DialogTest::nav(int vk) {
  // Arrows, Home, End and Delete are not characters, so they enter as key-down messages rather
  // than through type().
  input_push_key(KeyMessage{vk, kKeyDown, 0});
  run_keys();
}

void DialogTest::click_at(int x, int y) {
  // The move comes first so the hover state is already on the target point when the press arrives.
  move(x, y);
  press(x, y);
  release(x, y);
  hover_step();
}

std::string DialogTest::stored_password_on_disk() {
  // The buffer is static and is overwritten on every call; the std::string built from it holds its
  // own copy. strnlen stops at the capacity, so an unterminated password cannot run past its slot.
  static uint8_t rec[kDocSettingsSize];
  if (read_record_file(doc_.c_str(), rec, kDocSettingsSize) != 0) return "<unreadable>";
  return std::string(
      reinterpret_cast<const char*>(rec + kDocPasswordOffset),
      strnlen(reinterpret_cast<const char*>(rec + kDocPasswordOffset), kDocPasswordCapacity));
}

int DialogTest::stored_option_on_disk(int option) {
  static uint8_t rec[kOptionsSize];
  if (read_record_file(g_app.options_path, rec, kOptionsSize) != 0) return -1;
  // The options record holds slots, and each slot holds one byte per option; the read takes the
  // active slot's byte. For example, option 2 is read from kOptSlotsOffset + kOptActiveSlot *
  // kOptSlotSize + kSlotOptionBytesOffset + 2.
  return rec[kOptSlotsOffset + kOptActiveSlot * kOptSlotSize + kSlotOptionBytesOffset + option];
}

int DialogTest::stored_u16_on_disk(int offset) {
  static uint8_t rec[kDocSettingsSize];
  if (read_record_file(doc_.c_str(), rec, kDocSettingsSize) != 0) return -1;
  // The -1 returned on a failed read lets a test tell a read failure apart from a stored value.
  return get_u16(rec + offset);
}
