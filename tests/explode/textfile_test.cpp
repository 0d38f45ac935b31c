// Text files of the writing areas: what a file on disk becomes in an area
// (line ends, UTF-8 recognised and converted, oversized files cut at a
// character boundary) and what an area becomes on disk (CR LF, GBK, the
// ".txt" suffix once), and texts sent to the composition area.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <string>
#include <vector>

#include "assist/panels.h"
#include "net/net.h"
#include "platform/gbk.h"
#include "platform/input.h"
#include "tests/assist/chat_service.h"

namespace {

std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool exists(const std::string& path) { return std::ifstream(path).good(); }

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; i++) out += s;
  return out;
}

// True when no double-byte character of the GBK text is cut at its end.
bool whole_characters(const std::string& gbk) {
  size_t i = 0;
  while (i < gbk.size()) i += gbk_lead(static_cast<unsigned char>(gbk[i])) ? 2 : 1;
  return i == gbk.size();
}

class TextFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_text = TextState{};
    input_clear();
    dir_ = local_chat_scratch("brevix-textfile");
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override {
    for (TextArea* a : areas_) textarea_destroy(a);
    g_text = TextState{};
  }

  TextArea* make(const std::string& text) {
    buffers_.emplace_back(kTextBufferSize, 0);
    memcpy(buffers_.back().data(), text.data(), text.size());
    codes_.push_back(0);
    TextBinding b{};
    b.variant = kVariantComposition;
    b.text = buffers_.back().data();
    b.text_capacity = kTextBufferSize;
    b.font_code = &codes_.back();
    TextArea* a = textarea_create(&b, 0, 0, 600, 400);
    areas_.push_back(a);
    return a;
  }

  // The area's text without the padding line feeds.
  static std::string shown(const TextArea* a) {
    std::string s(a->text, static_cast<size_t>(a->length));
    while (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
  }

  std::string path(const std::string& name) { return dir_ + "/" + name; }

  std::string dir_;
  std::vector<std::vector<char>> buffers_;
  std::deque<uint8_t> codes_;  // areas keep pointers to their codes
  std::vector<TextArea*> areas_;
};

TEST_F(TextFileTest, LoadsEveryEncodingAsGbkWithLineFeeds) {
  const std::string chinese_gbk = gbk(utf8(u8"第一行：你好，世界。\n第二行"));
  struct Case {
    const char* name;
    std::string bytes;
    std::string expect;  // GBK, LF
  } cases[] = {
      {"GBK with CR LF", gbk(utf8(u8"第一行：你好，世界。\r\n第二行")), chinese_gbk},
      {"UTF-8 without a mark", utf8(u8"第一行：你好，世界。\r\n第二行"), chinese_gbk},
      {"UTF-8 with a mark", "\xEF\xBB\xBF" + utf8(u8"第一行：你好，世界。\n第二行"), chinese_gbk},
      {"plain ASCII", "one\r\ntwo\r\n", "one\ntwo"},
      {"a lone CR stays for the layout", "a\rb", "a b"},
      {"an empty file", "", ""},
  };
  for (const Case& c : cases) {
    TextArea* a = make("something else that was there");
    write_file(path("in.txt"), c.bytes);
    EXPECT_GE(assist_load_text_file(a, path("in.txt").c_str()), 0) << c.name;
    EXPECT_EQ(shown(a), c.expect) << c.name;
  }
}

TEST_F(TextFileTest, TenBytesReplaceAHundred) {
  TextArea* a = make(std::string(100, 'x'));
  write_file(path("ten.txt"), "0123456789");
  EXPECT_EQ(assist_load_text_file(a, path("ten.txt").c_str()), 10);
  EXPECT_EQ(std::string(a->text, static_cast<size_t>(a->length)), "0123456789\n\n\n");
}

TEST_F(TextFileTest, MissingFileLeavesTheAreaAlone) {
  TextArea* a = make("keep me");
  EXPECT_EQ(assist_load_text_file(a, path("nothing-here.txt").c_str()), -1);
  EXPECT_EQ(shown(a), "keep me");
}

TEST_F(TextFileTest, OversizedFilesStopAtACharacterBoundary) {
  struct Case {
    const char* name;
    std::string bytes;
    int expect_length;  // bytes before the padding
  } cases[] = {
      // One byte first, so a cut at the limit would fall inside a character.
      {"GBK", std::string("a").append(repeat(gbk(utf8(u8"中")), 40000)), kTextLoadLimit - 1},
      {"UTF-8 that fits once converted", repeat(utf8(u8"中"), 30000), 60000},
      {"UTF-8 over the area", std::string("a").append(repeat(utf8(u8"中"), 40000)),
       kTextLoadLimit - 1},
  };
  for (const Case& c : cases) {
    TextArea* a = make("");
    write_file(path("big.txt"), c.bytes);
    assist_load_text_file(a, path("big.txt").c_str());
    std::string s = shown(a);
    EXPECT_EQ(static_cast<int>(s.size()), c.expect_length) << c.name;
    EXPECT_TRUE(whole_characters(s)) << c.name;
    EXPECT_EQ(s.substr(s.size() - 2), gbk(utf8(u8"中"))) << c.name;
  }
}

TEST_F(TextFileTest, GbkTextIsNotTakenForUtf8) {
  struct Case {
    std::string bytes;
    bool cut;
    bool utf8;
  } cases[] = {
      {gbk(utf8(u8"中文的段落，没有别的。")), false, false},
      {utf8(u8"中文的段落，没有别的。"), false, true},
      {"plain", false, false},
      // A read that stopped inside a character is still UTF-8.
      {utf8(u8"中文").substr(0, 4), true, true},
      {utf8(u8"中文").substr(0, 4), false, false},
      {"\xEF\xBB\xBF", false, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(text_file_is_utf8(c.bytes.data(), static_cast<int>(c.bytes.size()), c.cut), c.utf8)
        << c.bytes;
}

TEST_F(TextFileTest, SavesGbkWithCrLfAndOneTxtSuffix) {
  struct Case {
    const char* chosen;
    const char* written;
  } cases[] = {
      {"notes", "notes.txt"},
      {"notes.txt", "notes.txt"},
      {"NOTES.TXT", "NOTES.TXT"},
      {"notes.md", "notes.md.txt"},
  };
  const std::string text = gbk(utf8(u8"标题\n正文，第二行。"));
  for (const Case& c : cases) {
    TextArea* a = make(text);
    int n = assist_save_text_file(a, path(c.chosen).c_str());
    std::string on_disk = read_file(path(c.written));
    // Every line feed of the area, its padding included, goes out as CR LF.
    EXPECT_EQ(on_disk, gbk(utf8(u8"标题\r\n正文，第二行。\r\n\r\n\r\n"))) << c.chosen;
    EXPECT_EQ(n, static_cast<int>(on_disk.size())) << c.chosen;
    EXPECT_FALSE(exists(path(std::string(c.written) + ".txt"))) << c.chosen;
  }
}

TEST_F(TextFileTest, CrLfSurvivesALoadAndASave) {
  const std::string original = gbk(utf8(u8"甲\r\n乙\r\n\r\n\r\n"));
  write_file(path("round.txt"), original);
  TextArea* a = make("");
  assist_load_text_file(a, path("round.txt").c_str());
  EXPECT_EQ(std::string(a->text, static_cast<size_t>(a->length)), gbk(utf8(u8"甲\n乙\n\n\n")));
  assist_save_text_file(a, path("again.txt").c_str());
  EXPECT_EQ(read_file(path("again.txt")), original);
}

TEST_F(TextFileTest, SendingToCompositionDropsTrailingLineFeeds) {
  assist_reset();
  assist_layout(1800, 950);
  g_assist.tab = kTabReply;
  assist_recreate_reply_areas();
  ASSERT_NE(g_assist.composition_area, nullptr);
  struct Case {
    std::string text;
  } cases[] = {{gbk(utf8(u8"第一段。\n\n\n"))}, {gbk(utf8(u8"第二段"))}};
  for (const Case& c : cases)
    assist_send_to_composition(c.text.data(), static_cast<int>(c.text.size()));
  EXPECT_EQ(g_assist.tab, kTabComposition);
  TextArea* a = g_assist.composition_area;
  // An empty area takes the first text without blank lines before it; each
  // later text follows a blank line.
  EXPECT_EQ(std::string(a->text, static_cast<size_t>(a->length)),
            gbk(utf8(u8"第一段。\n\n第二段\n\n\n")));
  // The composition's own buffer holds the same.
  EXPECT_EQ(std::string(g_assist.composition),
            std::string(a->text, static_cast<size_t>(a->length)));
  assist_reset();
}

}  // namespace
