// The title scanner on its own: chunking, charset rules, title extraction,
// GBK-safe cutting and how a finished fetch is written into a web-link entry.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "net/net.h"

namespace {

std::string utf8(const char8_t* s) { return reinterpret_cast<const char*>(s); }
// Spaces of padding put a marker at a chosen offset from the 4096-byte chunk edges that the
// split-title cases below depend on.
std::string pad(size_t n) { return std::string(n, ' '); }

struct ScanResult {
  bool found;
  std::string title;
};

// Feeds the page in pieces of `piece` bytes, as deliveries of any size arrive.
ScanResult scan_page(const std::string& page, size_t piece) {
  auto scan = std::make_unique<TitleScan>();
  title_scan_start(scan.get());
  // The last piece is whatever remains. For example, a 10-byte page fed in pieces of 4 goes in as
  // 4, 4 and 2 bytes.
  for (size_t at = 0; at < page.size(); at += piece)
    title_scan_feed(scan.get(), page.data() + at, std::min(piece, page.size() - at));
  title_scan_finish(scan.get());
  // A negative title_len after finish means no title was found, and the result then carries an
  // empty title.
  if (scan->title_len < 0) return {false, ""};
  return {true, std::string(scan->title, scan->title_len)};
}

struct TitleCase {
  const char* name;
  std::string page;
  bool found;
  std::string title;
};

// Expected titles for whole pages. The UTF-8 cases expect the GBK bytes where the scanner converts
// the title, and the unchanged UTF-8 bytes where it does not.
std::vector<TitleCase> title_cases() {
  const std::string u8_title = utf8(u8"中文标题");
  const std::string gbk_title = "中文标题";  // GBK at run time
  // The chunk cases use fixed sizes. "<title>abc</title>" is 18 bytes, so after pad(4078) it ends
  // at byte 4096 and is found. The 23-byte "<title>abcdefgh</title>" after pad(4080) runs to byte
  // 4103 and is lost. In the later-title case, the 20-byte first title plus its padding ends at
  // 8176, so the second title crosses 8192.
  return {
      {"utf8 marker only: converted",
       "<meta content=\"text/html; charset=utf-8\"><title>" + u8_title + "</title>", true,
       gbk_title},
      {"upper-case UTF-8 marker: converted", "charset=UTF-8<title>" + u8_title + "</title>", true,
       gbk_title},
      {"quoted utf-8 marker: converted", "<meta charset=\"utf-8\"><title>" + u8_title + "</title>",
       true, gbk_title},
      {"gb2312 before utf-8: unconverted",
       "charset=gb2312 charset=utf-8<title>" + u8_title + "</title>", true, u8_title},
      {"utf-8 before gb2312: converted",
       "charset=utf-8 charset=gb2312<title>" + u8_title + "</title>", true, gbk_title},
      {"utf-8 after one GBK family but before another: converted",
       "charset=GBK charset=utf-8 charset=gbk<title>" + u8_title + "</title>", true, gbk_title},
      {"plain GBK form found later wins over an earlier quoted one",
       "charset=\"gbk\" charset=utf-8 charset=gbk<title>" + u8_title + "</title>", true, gbk_title},
      {"no marker: unconverted", "<title>" + u8_title + "</title>", true, u8_title},
      {"marker case is significant", "charset=Utf-8<title>" + u8_title + "</title>", true,
       u8_title},
      {"GBK page", "<meta charset=gbk><title>" + gbk_title + "</title>", true, gbk_title},
      {"line break, tab and CR become spaces", "<title>a\nb\tc\r\nd\x1f</title>", true,
       "a b c  d "},
      {"empty title element", "<title></title>", true, ""},
      {"no closing marker", "<title>never closed", false, ""},
      {"no title at all", "<html><body>text</body></html>", false, ""},
      {"upper-case tags are not markers", "<TITLE>x</TITLE>", false, ""},
      {"closing marker before opening one", "</title> <title>real</title>", true, "real"},
      {"title split across two chunks", pad(4080) + "<title>abcdefgh</title>", false, ""},
      {"title ending exactly at the chunk end", pad(4096 - 18) + "<title>abc</title>", true, "abc"},
      {"later complete title replaces the earlier",
       "<title>first</title>" + pad(5000) + "<title>second</title>", true, "second"},
      {"a split later title keeps the earlier",
       "<title>first</title>" + pad(4096 + 4080 - 20) + "<title>abcdefgh</title>", true, "first"},
      {"charset marker counts only in its own chunk",
       "charset=utf-8" + pad(5000) + "<title>" + u8_title + "</title>", true, u8_title},
      {"NUL byte ends what the chunk shows", std::string("<title>ab\0cd</title>", 20), false, ""},
      {"invalid UTF-8 in a UTF-8 chunk becomes '?'", "charset=utf-8<title>a\xFF\xC3(b</title>",
       true,
       "a?"
       "?(b"},
  };
}

TEST(TitleScan, PagesGiveTheExpectedTitle) {
  for (const TitleCase& c : title_cases()) {
    // Feeds of 1 byte, 777 bytes (which does not divide 4096), exactly 4096 bytes and the whole
    // page at once must all give the same result. So the scanner's chunks depend on the page, not
    // on how it arrives.
    for (size_t piece : {size_t{1}, size_t{777}, size_t{4096}, c.page.size() + 1}) {
      ScanResult r = scan_page(c.page, piece);
      EXPECT_EQ(r.found, c.found) << c.name << " piece " << piece;
      EXPECT_EQ(r.title, c.title) << c.name << " piece " << piece;
    }
  }
}

TEST(TitleScan, LongestPossibleTitleStaysInsideItsBuffer) {
  // With the 7-byte "<title>" and the 8-byte "</title>", this text makes a page of exactly
  // kChunkSize bytes, the longest title one chunk can hold.
  std::string text(kChunkSize - 15, 'T');
  ScanResult r = scan_page("<title>" + text + "</title>", kChunkSize);
  ASSERT_TRUE(r.found);
  EXPECT_EQ(r.title.size(), text.size());
}

TEST(TitleScan, HostileChunksDoNotCrash) {
  // The pages are repeated opening markers, all NUL bytes, UTF-8-marked lead bytes with no
  // continuation, unfinished multi-byte leads inside a title, and lone high bytes. Each spans
  // several chunks.
  std::vector<std::string> pages = {
      [] {
        std::string s;
        while (s.size() < 3 * kChunkSize) s += "<title>";
        return s;
      }(),
      std::string(3 * kChunkSize, '\0'),
      "charset=utf-8" + std::string(3 * kChunkSize, '\xF0'),
      "charset=utf-8<title>" + std::string(2 * kChunkSize, '\xE4') + "</title>",
      std::string(2 * kChunkSize, '\x81'),
  };
  for (const std::string& p : pages) {
    ScanResult r = scan_page(p, 1000);
    // The only check is that no title comes out longer than one chunk, whatever the bytes.
    EXPECT_LE(r.title.size(), static_cast<size_t>(kChunkSize));
  }
}

TEST(TitleScan, CharsetRuleOnSingleChunks) {
  struct Case {
    const char* chunk;
    bool utf8;
  };
  // These cases pin chunk_is_utf8 by example. The search is case-sensitive per spelling, a
  // single-quoted value is no marker, and an empty chunk is not UTF-8.
  const Case cases[] = {
      {"", false},
      {"charset=utf-8", true},
      {"charset=\"UTF-8\"", true},
      {"charset=gbk", false},
      {"charset=GB2312 charset=UTF-8", false},
      {"charset=UTF-8 charset=GB2312", true},
      // utf-8 found: UTF-8's position is not looked at.
      {"charset=UTF-8 charset=gbk charset=utf-8", false},
      {"charset='utf-8'", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(chunk_is_utf8(c.chunk, static_cast<int>(strlen(c.chunk))), c.utf8) << c.chunk;
}

// gbk_cut_length returns the longest prefix within the limit that ends on a character edge. With
// an odd offset, 'a' plus 126 two-byte characters is 253 bytes; taking 254 would split the 127th
// character. A lone lead byte at the end is dropped, and with limit 3 the second two-byte
// character cannot fit, so the result is 2.
TEST(GbkCut, NeverEndsInsideACharacter) {
  const std::string zh = "中";  // two GBK bytes
  std::string all_zh;
  for (int i = 0; i < 200; i++) all_zh += zh;
  struct Case {
    const char* name;
    std::string text;
    int limit;
    int expect;
  };
  const Case cases[] = {
      {"short ascii", "abc", kTitleCut, 3},
      {"long ascii", std::string(300, 'a'), kTitleCut, 254},
      {"even GBK", all_zh, kTitleCut, 254},
      {"odd offset GBK", "a" + all_zh, kTitleCut, 253},
      {"lone lead byte at the end", "ab\x81", kTitleCut, 2},
      {"GBK with a high trail byte", "\xB1\xEA\xB1\xEA", 3, 2},
      {"empty", "", kTitleCut, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(gbk_cut_length(c.text.data(), static_cast<int>(c.text.size()), c.limit), c.expect)
        << c.name;
}

// A web-link entry as the node record holds it: type at 0, title at 4,
// address at 260, 516 bytes.
struct Entry {
  // This mirrors the record layout: bytes 0-1 hold the type word, 4..259 the title field and 260
  // onward the address. The constructor seeds type 0x21 and a "waiting" title, so each test sees
  // fill_web_link replace both.
  alignas(4) uint8_t bytes[kNodeItemSize];
  explicit Entry(const std::string& address) {
    memset(bytes, 0, sizeof bytes);
    bytes[0] = 0x21;
    bytes[1] = 0x10;
    memcpy(bytes + 4, "waiting", 7);
    memcpy(bytes + 260, address.data(), std::min<size_t>(address.size(), 256));
  }
  // strnlen stops at 256, so a title that fills its field without a terminator still ends at the
  // field's edge.
  std::string title() const {
    return std::string(reinterpret_cast<const char*>(bytes + 4),
                       strnlen((const char*)bytes + 4, 256));
  }
};

// Negative results give the fixed failure text and 0 gives the address. A positive result is the
// title's length. gbk_long is 'x' plus 150 two-byte characters, 301 bytes in all, and it is cut to
// 1 + 126×2 = 253 bytes.
TEST(FillWebLink, WritesTheOutcomeThenTheType) {
  const std::string address = "http://example.test/page";
  std::string gbk_long;
  gbk_long += "x";
  for (int i = 0; i < 150; i++) gbk_long += "中";
  struct Case {
    const char* name;
    std::string title;
    int result;
    std::string expect;
  };
  const Case cases[] = {
      {"failed fetch", "", kFetchNoPage, "没有取到标题"},
      {"no title in the page", "", kFetchNoTitle, "没有取到标题"},
      {"empty title gives the address", "", 0, address},
      {"title", "Hello", 5, "Hello"},
      {"long GBK title cut whole", gbk_long, static_cast<int>(gbk_long.size()),
       gbk_long.substr(0, 253)},
  };
  for (const Case& c : cases) {
    // A fresh entry per case, so each call starts from the seeded type and the "waiting" title.
    Entry e(address);
    fill_web_link(e.bytes, c.title.c_str(), c.result);
    EXPECT_EQ(e.title(), c.expect) << c.name;
    EXPECT_EQ(e.bytes[0], 0x20) << c.name;
    EXPECT_EQ(e.bytes[1], 0x10) << c.name;
    EXPECT_EQ(e.bytes[2] | e.bytes[3], 0) << c.name;
    EXPECT_EQ(web_link_type(e.bytes), kItemWebLink);
    // The rest of the title field is cleared, the address untouched.
    for (size_t i = 4 + c.expect.size(); i < 260; i++) ASSERT_EQ(e.bytes[i], 0) << c.name;
    EXPECT_EQ(memcmp(e.bytes + 260, address.data(), address.size()), 0) << c.name;
  }
}

// A 256-byte address with no terminator fills the whole address field. Used as a title, it is cut
// to 254 bytes.
TEST(FillWebLink, AddressWithoutTerminatorIsCutTo254) {
  Entry e(std::string(256, 'h'));
  fill_web_link(e.bytes, "", 0);
  EXPECT_EQ(e.title(), std::string(254, 'h'));
}

// The comparison is against the literal as this file is compiled, so both sides must carry the
// same byte encoding.
TEST(FillWebLink, FailureTextBytesAreTheGbkLiteral) { EXPECT_STREQ(kNoTitleText, "没有取到标题"); }

// The entry sits one byte past a 4-aligned start, so its type word is at an odd address. Only the
// address is set before the call.
TEST(FillWebLink, UnalignedEntryStillGetsItsTypeWord) {
  alignas(4) uint8_t record[kNodeItemSize + 1] = {};
  uint8_t* entry = record + 1;
  memcpy(entry + kItemSecondTextOffset, "http://a", 8);
  fill_web_link(entry, "t", 1);
  EXPECT_EQ(web_link_type(entry), kItemWebLink);
  EXPECT_EQ(entry[0], 0x20);
  EXPECT_EQ(entry[1], 0x10);
}

}  // namespace
