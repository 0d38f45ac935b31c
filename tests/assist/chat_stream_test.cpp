// The event reader and the request body, without a network: deliveries in,
// GBK answer text out; GBK prompt in, the exact bytes of the body out.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "assist/chat.h"
#include "tests/assist/chat_service.h"

namespace {

// [SECTION] Event reader

struct Stream {
  // The stream is reset before any feed so that it starts from its empty state.
  std::unique_ptr<ChatStream> s = std::make_unique<ChatStream>();
  Stream() { chat_stream_reset(s.get()); }
  // Feeds each delivery in turn and returns the bytes they appended.
  int feed(const std::vector<std::string>& deliveries) {
    int added = 0;
    // chat_stream_feed returns the bytes each delivery appended, and the sum is compared with the
    // expected reply's length.
    for (const std::string& d : deliveries) added += chat_stream_feed(s.get(), d.data(), d.size());
    return added;
  }
  // The reply is taken by reply_len, not strlen, so a missing NUL or extra bytes would show as a
  // mismatch.
  std::string reply() const { return std::string(s->reply_text, s->reply_len); }
};

// Deliveries are given in UTF-8, while reply and error are compared as the GBK text the reader
// produces.
struct ReaderCase {
  const char* name;
  std::vector<std::string> deliveries;  // UTF-8
  std::string reply;                    // GBK
  std::string error;                    // GBK; empty: none
};

// Wraps one JSON text as a single complete event, with "data: " in front and a blank line after.
std::string ev(const char8_t* json) { return "data: " + utf8(json) + "\n\n"; }

// The cases show these rules. A non-empty reasoning_content makes the whole event add nothing,
// even its content, while an empty one does not. Errors come from an error object or string, or
// from a non-zero code with its message. Only the first error is kept. Characters GBK cannot hold,
// and bytes that are not UTF-8, become '?'.
std::vector<ReaderCase> reader_cases() {
  return {
      {"content", {ev(u8R"({"choices":[{"delta":{"content":"你好"}}]})")}, "你好", ""},
      {"no space after data, the default service's form",
       {utf8(
            u8R"(data:{"code":0,"message":"Success","sid":"x","choices":[{"delta":{"role":"assistant","content":"你好"},"index":0}]})") +
        "\n\n"},
       "你好",
       ""},
      {"two events in one delivery",
       {ev(u8R"({"choices":[{"delta":{"content":"前"}}]})") +
        ev(u8R"({"choices":[{"delta":{"content":"后"}}]})")},
       "前后",
       ""},
      {"reasoning_content adds nothing",
       {ev(u8R"({"choices":[{"delta":{"reasoning_content":"想一想","content":"x"}}]})")},
       "",
       ""},
      {"empty reasoning_content beside content",
       {ev(u8R"({"choices":[{"delta":{"reasoning_content":"","content":"答"}}]})")},
       "答",
       ""},
      {"empty content", {ev(u8R"({"choices":[{"delta":{"content":""}}]})")}, "", ""},
      {"null content", {ev(u8R"({"choices":[{"delta":{"content":null}}]})")}, "", ""},
      {"escaped quote keeps the text after it",
       {ev(u8R"({"choices":[{"delta":{"content":"他说\"好\"然后"}}]})")},
       "他说\"好\"然后",
       ""},
      {"escapes decode as JSON defines them",
       {ev(u8R"({"choices":[{"delta":{"content":"a\nb\\c\u4f60\t"}}]})")},
       "a\nb\\c你\t",
       ""},
      {"usage-only events",
       {ev(u8R"({"usage":{"prompt_tokens":3,"completion_tokens":9}})"),
        ev(u8R"({"choices":[],"usage":{"total_tokens":12}})")},
       "",
       ""},
      {"top-level content without choices", {ev(u8R"({"content":"顶层"})")}, "顶层", ""},
      {"a whole message instead of a delta",
       {ev(u8R"({"choices":[{"message":{"role":"assistant","content":"整段"}}]})")},
       "整段",
       ""},
      {"CR LF line ends",
       {"data: " + utf8(u8R"({"choices":[{"delta":{"content":"一"}}]})") + "\r\n\r\n" +
        "data:" + utf8(u8R"({"choices":[{"delta":{"content":"二"}}]})") + "\r\n\r\n"},
       "一二",
       ""},
      {"comments and other fields are skipped",
       {": keep-alive\n\nevent: message\nid: 7\nretry: 100\n" +
        ev(u8R"({"choices":[{"delta":{"content":"在"}}]})")},
       "在",
       ""},
      {"the end mark adds nothing",
       {ev(u8R"({"choices":[{"delta":{"content":"完"}}]})") + "data: [DONE]\n\n"},
       "完",
       ""},
      {"a broken event is dropped, the next one read",
       {"data: {\"choices\":[{\"delta\":{\"content\":\"x\"\n\n" +
        ev(u8R"({"choices":[{"delta":{"content":"好"}}]})")},
       "好",
       ""},
      {"data that is no object", {"data: 42\n\ndata: \"text\"\n\ndata: [1,2]\n\n"}, "", ""},
      {"a character outside GBK's plane",
       {ev(u8R"({"choices":[{"delta":{"content":"a😀b"}}]})")},
       "a?b",
       ""},
      {"a byte that is not UTF-8",
       {"data: {\"choices\":[{\"delta\":{\"content\":\"a\xFF"
        "b\"}}]}\n\n"},
       "a?b",
       ""},
      {"a bare object line",
       {utf8(u8R"({"choices":[{"delta":{"content":"裸"}}]})") + "\n"},
       "裸",
       ""},
      {"an error object",
       {ev(u8R"({"error":{"message":"invalid user","type":"auth"}})")},
       "",
       "invalid user"},
      {"a non-zero code with its message",
       {ev(u8R"({"code":10013,"message":"输入内容审核不通过","sid":"x"})")},
       "",
       "输入内容审核不通过"},
      {"code 0 is no error", {ev(u8R"({"code":0,"message":"Success","choices":[]})")}, "", ""},
      {"an error's line feeds become spaces",
       {ev(u8R"({"error":{"message":"line one\nline two"}})")},
       "",
       "line one line two"},
      {"the first error is kept",
       {ev(u8R"({"error":"first"})") + ev(u8R"({"error":"second"})")},
       "",
       "first"},
  };
}

TEST(ChatStreamTest, ReadsEventsAsServicesSendThem) {
  // Every case runs on a fresh stream. The test checks the reply, the byte count, the error text,
  // and that strlen agrees with reply_len.
  for (const ReaderCase& c : reader_cases()) {
    SCOPED_TRACE(c.name);
    Stream st;
    int added = st.feed(c.deliveries);
    EXPECT_EQ(st.reply(), c.reply);
    EXPECT_EQ(added, static_cast<int>(c.reply.size()));
    EXPECT_EQ(std::string(st.s->error), c.error);
    EXPECT_EQ(strlen(st.s->reply_text), c.reply.size());
  }
}

TEST(ChatStreamTest, EventSplitAtEveryByteIsReadOnceWhole) {
  // Three-byte UTF-8 characters: most cuts fall inside one.
  const std::string stream = ev(u8R"({"choices":[{"delta":{"content":"你好，"}}]})") +
                             ev(u8R"({"choices":[{"delta":{"content":"世界"}}]})") +
                             "data: [DONE]\n\n";
  // cut runs from 0 to the full size, so it also covers an empty first delivery and an empty
  // second one. Every split must still give two content events and the end mark.
  for (size_t cut = 0; cut <= stream.size(); cut++) {
    SCOPED_TRACE(cut);
    Stream st;
    st.feed({stream.substr(0, cut), stream.substr(cut)});
    EXPECT_EQ(st.reply(), "你好，世界");
    EXPECT_EQ(st.s->content_events, 2);
    EXPECT_TRUE(st.s->done_seen);
  }
  Stream bytewise;
  // Byte-at-a-time feeding is the extreme split: every character arrives in three deliveries.
  for (char c : stream) bytewise.feed({std::string(1, c)});
  EXPECT_EQ(bytewise.reply(), "你好，世界");
}

TEST(ChatStreamTest, LastLineWithoutLineEndIsReadAtTheEnd) {
  Stream st;
  std::string line = "data: " + utf8(u8R"({"choices":[{"delta":{"content":"尾"}}]})");
  // A line with no line end stays pending, so the feed adds 0 bytes.
  EXPECT_EQ(st.feed({line}), 0);
  // finish reads the pending line and returns 2, the GBK length of one character. A second call
  // returns 0 because nothing is pending.
  EXPECT_EQ(chat_stream_finish(st.s.get()), 2);
  EXPECT_EQ(st.reply(), "尾");
  EXPECT_EQ(chat_stream_finish(st.s.get()), 0);
}

TEST(ChatStreamTest, AnswerStopsAtTheCapOnACharacterBoundary) {
  Stream st;
  // "ab" then two-byte characters: the cap falls in the middle of one.
  st.feed({ev(u8R"({"choices":[{"delta":{"content":"ab"}}]})")});
  std::string piece;
  // 1000 characters per event times 40 events gives 80,000 GBK bytes, with the even-length pieces
  // following the two-byte "ab".
  for (int i = 0; i < 1000; i++) piece += utf8(u8"中");
  std::string event = "data: {\"choices\":[{\"delta\":{\"content\":\"" + piece + "\"}}]}\n\n";
  for (int i = 0; i < 40; i++) st.feed({event});
  EXPECT_EQ(st.s->reply_len, kReplyTextMax - 1);
  EXPECT_TRUE(st.s->reply_cut);
  EXPECT_EQ(strlen(st.s->reply_text), static_cast<size_t>(kReplyTextMax - 1));
  // The last two bytes before the cap form one whole character, so the cut never leaves half of
  // one.
  EXPECT_EQ(std::string(st.s->reply_text + st.s->reply_len - 2), "中");
  // The answer stays a prefix: a later piece that would fit the last byte
  // is not appended after the gap.
  EXPECT_EQ(st.feed({ev(u8R"({"choices":[{"delta":{"content":"z"}}]})")}), 0);
  EXPECT_EQ(st.s->reply_len, kReplyTextMax - 1);
}

// The line is longer than kEventLineSize and arrives in 16384-byte pieces. It is dropped whole,
// and none of its x's reach the reply.
TEST(ChatStreamTest, OverlongLineIsSkippedAndTheNextOneRead) {
  Stream st;
  std::string huge = "data: {\"choices\":[{\"delta\":{\"content\":\"" +
                     std::string(kEventLineSize, 'x') + "\"}}]}\n";
  // Delivered in pieces, as libcurl would.
  for (size_t at = 0; at < huge.size(); at += 16384) st.feed({huge.substr(at, 16384)});
  st.feed({ev(u8R"({"choices":[{"delta":{"content":"后"}}]})")});
  EXPECT_EQ(st.reply(), "后");
}

struct ErrorTextCase {
  const char* name;
  std::string body;
  std::string text;  // GBK
};

// chat_error_text returns the length of the GBK message it finds in a failed reply's body. An
// error object without a message gives that object's own JSON text. A body that is not JSON, or
// JSON that holds no message, gives 0 bytes.
TEST(ChatStreamTest, FailedReplyBodyNamesTheServiceError) {
  const std::vector<ErrorTextCase> cases = {
      {"error object", utf8(u8R"({"error":{"message":"invalid user","type":"x","code":"401"}})"),
       "invalid user"},
      {"pretty-printed", "{\n  \"error\": {\n    \"message\": \"bad key\"\n  }\n}\n", "bad key"},
      {"code and message", utf8(u8R"({"code":11200,"message":"授权错误"})"), "授权错误"},
      {"message alone", R"({"message":"Unauthorized"})", "Unauthorized"},
      {"detail alone", R"({"detail":"Not authenticated"})", "Not authenticated"},
      {"error string", R"({"error":"quota exceeded"})", "quota exceeded"},
      {"error object without message", R"({"error":{"code":"no_key"}})", R"({"code":"no_key"})"},
      {"as an event line", ": x\ndata: " + utf8(u8R"({"error":{"message":"限流"}})") + "\n\n",
       "限流"},
      {"html page", "<html><body>502 Bad Gateway</body></html>", ""},
      {"empty", "", ""},
      {"a JSON object with nothing to say", R"({"ok":true})", ""},
  };
  for (const ErrorTextCase& c : cases) {
    SCOPED_TRACE(c.name);
    char out[kChatMessageSize];
    int n = chat_error_text(c.body.data(), c.body.size(), out, sizeof out);
    EXPECT_EQ(std::string(out, n), c.text);
  }
  // Cut to the room given, never inside a character.
  std::string long_text = utf8(u8R"({"error":"错错错错错"})");
  // Each character is two GBK bytes. Six bytes of room, one of them for the NUL, hold two
  // characters (4 bytes), because a third would need 6.
  char small[6];
  EXPECT_EQ(chat_error_text(long_text.data(), long_text.size(), small, sizeof small), 4);
  EXPECT_EQ(std::string(small), "错错");
}

// [SECTION] Request

const std::string kAbcBody =
    "{\n            \"model\": \"lite\",\n            \"stream\": true,\n"
    "            \"temperature\": 1.2,\n            \"max_tokens\" : 4096,\n        "
    "\n    \"messages\": [{\"role\": \"user\", \"content\": \"abc\"}]\n}";

// A refused body (negative result) gives "", which no expected body equals.
std::string body_for(const std::string& utf8_text, const char* model = "lite") {
  std::vector<char> out(kChatBodySize);
  int n = build_chat_body(utf8_text.c_str(), model, out.data(), kChatBodySize);
  return n < 0 ? "" : std::string(out.data(), n);
}

TEST(ChatRequestTest, BodyForAbcIsTheThreeLiteralsAround) {
  // The size is checked first, so a changed literal fails here plainly; 187 is also the exact fit
  // used in the refusal test.
  ASSERT_EQ(kAbcBody.size(), 187u);
  EXPECT_EQ(body_for("abc"), kAbcBody);
}

TEST(ChatRequestTest, ModelNameChangesTheBodyOnlyThere) {
  std::string expected = kAbcBody;
  // "lite" occurs only as the model value, so replacing its first occurrence changes only that
  // field.
  expected.replace(expected.find("lite"), 4, "qwen2.5:7b");
  EXPECT_EQ(body_for("abc", "qwen2.5:7b"), expected);
  // A model name is escaped like the text.
  std::string quoted = body_for("abc", "a\"b");
  EXPECT_NE(quoted.find(R"("model": "a\"b",)"), std::string::npos);
}

TEST(ChatRequestTest, EscapingFollowsJsonStrings) {
  struct Case {
    std::string in, out;
  };
  const std::vector<Case> cases = {
      {"plain", "plain"},
      {"say \"hi\"", "say \\\"hi\\\""},
      {"a\\b", "a\\\\b"},
      {"cr\rtab\t", "cr\\rtab\\t"},
      {std::string("\x01\x08\x0c\x1f", 4), "\\u0001\\u0008\\u000c\\u001f"},
      {utf8(u8"中文/é"), utf8(u8"中文/é")},
      {"", ""},
  };
  for (const Case& c : cases) {
    char out[64];
    int n = json_escape(c.in.data(), static_cast<int>(c.in.size()), out, sizeof out);
    EXPECT_EQ(std::string(out, n), c.out) << c.in;
  }
  char tiny[4];
  EXPECT_EQ(json_escape("\"\"", 2, tiny, sizeof tiny), -1);  // needs 4 bytes and the NUL
}

TEST(ChatRequestTest, LineFeedsQuotesAndBackslashesGiveValidJson) {
  std::string prompt = "第一行\n\"引号\" 和 \\ 反斜杠\r\n\t结束";
  char utf8_text[kUtf8RequestSize];
  // The GBK prompt becomes UTF-8, and each line feed becomes a space while CR is kept; "\r\n"
  // turns into "\r ".
  prepare_chat_request(prompt.c_str(), utf8_text, kUtf8RequestSize);
  std::string body = body_for(utf8_text);
  // The non-throwing parse marks bad JSON as discarded, so the assertion can print the body.
  nlohmann::json j = nlohmann::json::parse(body, nullptr, false);
  ASSERT_FALSE(j.is_discarded()) << body;
  EXPECT_EQ(j["messages"][0]["content"].get<std::string>(),
            utf8(u8"第一行 \"引号\" 和 \\ 反斜杠\r \t结束"));
  EXPECT_EQ(j["model"], "lite");
  EXPECT_EQ(j["stream"], true);
}

TEST(ChatRequestTest, OverlongPromptIsCutAtACharacterBoundary) {
  std::string prompt = "a";
  for (int i = 0; i < 40000; i++) prompt += "中";  // 80,001 GBK bytes
  std::vector<char> out(kUtf8RequestSize);
  int n = prepare_chat_request(prompt.c_str(), out.data(), kUtf8RequestSize);
  // 1 + 3k <= 65,535: the last whole character ends at 65,533.
  EXPECT_EQ(n, 65533);
  EXPECT_EQ(strlen(out.data()), 65533u);
  std::string expected = "a";
  // 1 + 3 × 21,844 = 65,533; one more character would make 65,536.
  for (int i = 0; i < 21844; i++) expected += utf8(u8"中");
  EXPECT_EQ(std::string(out.data(), n), expected);
  // The cut prompt must still give a body that fits in kChatBodySize.
  EXPECT_GT(
      build_chat_body(out.data(), "lite", std::vector<char>(kChatBodySize).data(), kChatBodySize),
      0);
}

TEST(ChatRequestTest, BodyThatDoesNotFitIsRefused) {
  char out[100];
  // A refused body also leaves out[0] as 0, so the buffer reads as an empty string.
  EXPECT_EQ(build_chat_body("abc", "lite", out, sizeof out), -1);
  EXPECT_EQ(out[0], 0);
  // 188 bytes is 187 of body plus the NUL; 187 bytes fail because the NUL has no room.
  char exact[188];
  EXPECT_EQ(build_chat_body("abc", "lite", exact, sizeof exact), 187);
  char one_short[187];
  EXPECT_EQ(build_chat_body("abc", "lite", one_short, sizeof one_short), -1);
}

TEST(ChatRequestTest, PasswordEntryFollowsTheIndex) {
  // An index inside the range picks its own entry. Out-of-range values, above (46) or below (-1,
  // -45), fall back to entry 0.
  ServicePasswordIndex = 0;
  EXPECT_STREQ(service_password(), "HarborLanternWillowB:CopperMeadowThistleQ");
  ServicePasswordIndex = 45;
  EXPECT_EQ(service_password(), ServicePasswordTable[45]);
  EXPECT_STRNE(service_password(), ServicePasswordTable[0]);
  for (int bad : {-1, 46, -45}) {
    ServicePasswordIndex = bad;
    EXPECT_EQ(service_password(), ServicePasswordTable[0]) << bad;
  }
  // The index is global, so it goes back to 0 to leave later tests unaffected.
  ServicePasswordIndex = 0;
}

}  // namespace
