// chat.cfg: defaults, reading what users write, damaged files, and a
// rewrite that keeps other lines, is private and never leaves half a file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "assist/chat_settings.h"
#include "tests/assist/chat_service.h"

namespace fs = std::filesystem;

namespace {

// Each test gets a fresh folder, and chat.cfg is not created in it. TearDown removes the whole
// folder, including any folder a test creates under the chat.cfg name.
class ChatSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/brevix-chatcfg-XXXXXX";
    // An ASSERT in SetUp ends the test before any step can touch a path that was never made.
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    path_ = dir_ + "/chat.cfg";
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Returns the settings even when reading fails, so a test can check both the result code and the
  // fallback values.
  ChatSettings read(int* result = nullptr) {
    ChatSettings s;
    int r = read_chat_settings(path_.c_str(), &s);
    if (result) *result = r;
    return s;
  }
  ChatSettings parse(const std::string& text, int* result = nullptr) {
    ChatSettings s;
    int r = parse_chat_settings(text.data(), text.size(), &s);
    if (result) *result = r;
    return s;
  }
  // Lists the folder's names so tests can prove that nothing was created, or that no temporary
  // file stayed beside chat.cfg.
  std::vector<std::string> files() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
    return names;
  }

  std::string dir_, path_;
};

ChatSettings settings(const char* url, const char* model, const char* key) {
  // Zero-initialised first; snprintf then cuts each value to its field and always leaves a
  // terminating NUL.
  ChatSettings s = {};
  snprintf(s.url, sizeof s.url, "%s", url);
  snprintf(s.model, sizeof s.model, "%s", model);
  snprintf(s.key, sizeof s.key, "%s", key);
  return s;
}

void expect_defaults(const ChatSettings& s) {
  EXPECT_STREQ(s.url, chat_default_url());
  EXPECT_STREQ(s.model, "lite");
  EXPECT_STREQ(s.key, "");
}

TEST_F(ChatSettingsTest, DefaultAddressIsTheBuildHostOverHttps) {
  std::string url = chat_default_url();
  // rfind with position 0 is a starts-with check, and "/v1/chat/completions" is exactly 20
  // characters long.
  EXPECT_EQ(url.rfind("https://", 0), 0u);
  EXPECT_EQ(url.substr(url.size() - 20), "/v1/chat/completions");
#ifdef BREVIX_TEST_DEFAULT_CHAT_HOST
  EXPECT_EQ(url, std::string("https://") + BREVIX_TEST_DEFAULT_CHAT_HOST + "/v1/chat/completions");
#endif
}

TEST_F(ChatSettingsTest, MissingFileMeansDefaults) {
  int r = 0;
  ChatSettings s = read(&r);
  // A missing file gives -1, which is kept apart from -2 for a file that exists but cannot be
  // used.
  EXPECT_EQ(r, -1);
  expect_defaults(s);
  EXPECT_TRUE(files().empty());  // reading creates nothing
}

TEST_F(ChatSettingsTest, ReadsWhatUsersWrite) {
  struct Case {
    const char* name;
    std::string text;
    ChatSettings want;
    int result;
  };
  // def is the expected address wherever the text sets no url or sets an invalid one.
  const char* def = chat_default_url();
  const std::vector<Case> cases = {
      {"all three", "url = http://127.0.0.1:8080/v1/chat/completions\nmodel = qwen\nkey = sk-1\n",
       settings("http://127.0.0.1:8080/v1/chat/completions", "qwen", "sk-1"), 0},
      {"spaces, tabs, CR LF, no final line end", "  url\t=\thttps://h/x  \r\nmodel=m\r\n\tkey =k2",
       settings("https://h/x", "m", "k2"), 0},
      {"comments, blank and unknown lines", "# note\n\nproxy = x\njust text\nmodel = m\n",
       settings(def, "m", ""), 0},
      {"a later line wins", "model = a\nmodel = b\n", settings(def, "b", ""), 0},
      {"empty values are the defaults", "url =\nmodel = \nkey=\n", settings(def, "lite", ""), 0},
      {"scheme in any case", "url = HTTPS://h/x\n", settings("HTTPS://h/x", "lite", ""), 0},
      {"UTF-8 model name", "model = " + utf8(u8"模型-1") + "\n",
       settings(def, reinterpret_cast<const char*>(u8"模型-1"), ""), 0},
      {"an address of another scheme", "url = ftp://h/x\nmodel = m\n", settings(def, "m", ""), -2},
      {"an address with a space", "url = http://h/a b\n", settings(def, "lite", ""), -2},
      {"a scheme alone", "url = https://\n", settings(def, "lite", ""), -2},
      {"a key with a space would break its header line", "key = a b\n", settings(def, "lite", ""),
       -2},
      {"a key with a control byte",
       "key = a\x01"
       "b\n",
       settings(def, "lite", ""), -2},
      {"a model with a control byte", "model = a\x7f\n", settings(def, "lite", ""), -2},
      {"a value too long", "model = " + std::string(kChatModelSize, 'm') + "\n",
       settings(def, "lite", ""), -2},
      {"binary", std::string("url = http://h/x\n\0\x01\x02garbage", 24), settings(def, "lite", ""),
       -2},
      {"too large", "model = m\n" + std::string(kChatSettingsFileMax, '#'),
       settings(def, "lite", ""), -2},
  };
  // Each case is parsed from memory without a file, and SCOPED_TRACE names the case in any
  // failure.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int r = 0;
    ChatSettings s = parse(c.text, &r);
    EXPECT_EQ(r, c.result);
    EXPECT_STREQ(s.url, c.want.url);
    EXPECT_STREQ(s.model, c.want.model);
    EXPECT_STREQ(s.key, c.want.key);
  }
}

TEST_F(ChatSettingsTest, DamagedOrStrangeFilesMeanDefaults) {
  int r = 0;
  // The explicit length 16 keeps the NUL bytes that a literal alone would stop at.
  write_text_file(path_, std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
  expect_defaults(read(&r));
  EXPECT_EQ(r, -2);
  fs::remove(path_);
  // A folder at the file's path reads as damaged (-2), not missing.
  fs::create_directory(path_);  // a folder of that name
  expect_defaults(read(&r));
  EXPECT_EQ(r, -2);
}

TEST_F(ChatSettingsTest, WriteCreatesAPrivateFileThatReadsBack) {
  ChatSettings s = settings("http://127.0.0.1:11434/v1/chat/completions", "llama3", "sk-secret");
  ASSERT_EQ(write_chat_settings(path_.c_str(), &s), 0);
  struct stat st;
  ASSERT_EQ(stat(path_.c_str(), &st), 0);
  // The mode must be owner read and write only, since the file can hold the key.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // r starts at -9 so a read that never sets it cannot pass as 0.
  int r = -9;
  ChatSettings back = read(&r);
  EXPECT_EQ(r, 0);
  EXPECT_STREQ(back.url, s.url);
  EXPECT_STREQ(back.model, s.model);
  EXPECT_STREQ(back.key, s.key);
  // After the write, only chat.cfg is in the folder, so no temporary file is left.
  EXPECT_EQ(files(), std::vector<std::string>{"chat.cfg"});  // no temporary left
}

// The first url and model lines are rewritten in place and the later duplicate "model = older" is
// dropped. Comments, unknown keys, free text and blank lines stay in their order. The missing key
// line is appended at the end, and the mode is tightened from 0644 to 0600.
TEST_F(ChatSettingsTest, RewriteKeepsOtherLinesInPlace) {
  write_text_file(path_,
                  "# my service\nproxy = http://p\nurl = http://old/x\nmodel = old\n"
                  "free text\nmodel = older\n\n");
  chmod(path_.c_str(), 0644);
  ChatSettings s = settings("http://new/x", "new", "k");
  ASSERT_EQ(write_chat_settings(path_.c_str(), &s), 0);
  EXPECT_EQ(read_text_file(path_),
            "# my service\nproxy = http://p\nurl = http://new/x\nmodel = new\nfree text\n\n"
            "key = k\n");
  struct stat st;
  ASSERT_EQ(stat(path_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Empty values count as unset, so they read back as the defaults with result 0.
TEST_F(ChatSettingsTest, EmptyValuesWriteAndReadBackAsDefaults) {
  ChatSettings s = settings("", "", "");
  ASSERT_EQ(write_chat_settings(path_.c_str(), &s), 0);
  int r = -9;
  expect_defaults(read(&r));
  EXPECT_EQ(r, 0);
}

// Each invalid value is refused with -2 before the file is touched. A line feed in a model would
// split into a second line, so it is invalid too.
TEST_F(ChatSettingsTest, InvalidValueWritesNothing) {
  write_text_file(path_, "model = kept\n");
  for (ChatSettings s : {settings("ftp://x/y", "m", ""), settings("http://x/y", "m", "two words"),
                         settings("http://x/y", "a\nb", "")}) {
    EXPECT_EQ(write_chat_settings(path_.c_str(), &s), -2);
    EXPECT_EQ(read_text_file(path_), "model = kept\n");
  }
}

TEST_F(ChatSettingsTest, DamagedFileIsReplacedWhole) {
  // The NUL kept by the length 26 makes the old file damaged, so it is replaced rather than merged
  // and no "junk" survives.
  write_text_file(path_, std::string("junk\0junk\nurl = http://x/y\n", 26));
  ChatSettings s = settings("http://a/b", "m", "");
  ASSERT_EQ(write_chat_settings(path_.c_str(), &s), 0);
  std::string text = read_text_file(path_);
  EXPECT_EQ(text.find("junk"), std::string::npos);
  int r = -9;
  ChatSettings back = read(&r);
  EXPECT_EQ(r, 0);
  EXPECT_STREQ(back.url, "http://a/b");
}

TEST_F(ChatSettingsTest, FailedWriteKeepsTheOldFile) {
  ChatSettings s = settings("http://a/b", "m", "");
  std::string nowhere = dir_ + "/missing/chat.cfg";
  // A missing parent folder is a filesystem failure (-1), distinct from invalid values (-2).
  EXPECT_EQ(write_chat_settings(nowhere.c_str(), &s), -1);
  // The target is a folder: the rename fails, nothing is left beside it.
  fs::create_directory(path_);
  fs::path inner = fs::path(path_) / "x";
  write_text_file(inner, "kept");
  EXPECT_EQ(write_chat_settings(path_.c_str(), &s), -1);
  EXPECT_EQ(read_text_file(inner), "kept");
  EXPECT_EQ(files(), std::vector<std::string>{"chat.cfg"});
}

// The filler grows to at least kChatSettingsFileMax - 10 bytes in 14-byte lines. Keeping it beside
// the three new lines would pass the size limit, so only those lines are written.
TEST_F(ChatSettingsTest, OverfullFileKeepsOnlyOurLines) {
  std::string big;
  while (big.size() < static_cast<size_t>(kChatSettingsFileMax) - 10) big += "# filler line\n";
  write_text_file(path_, big);
  ChatSettings s = settings("http://a/b", "m", "k");
  ASSERT_EQ(write_chat_settings(path_.c_str(), &s), 0);
  int r = -9;
  ChatSettings back = read(&r);
  EXPECT_EQ(r, 0);
  EXPECT_STREQ(back.model, "m");
  EXPECT_EQ(read_text_file(path_), "url = http://a/b\nmodel = m\nkey = k\n");
}

}  // namespace
