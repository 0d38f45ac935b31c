// AI assistant: the chat client and the assistant records it writes into.
// One chat job at a time posts a GBK prompt, converted to UTF-8, to an
// OpenAI-style chat-completions service from a thread of its own, reads the
// streamed answer as server-sent events and keeps copying the answer so far,
// converted back to GBK, into the text a panel shows.
//
// Defines: g_chat_job (ChatJob), g_assistant_slots (AssistantSlot, 30) with
// their DraftParagraph arrays, DraftRequestText, ServicePasswordTable,
// ServicePasswordIndex and g_chat (ChatState: the chat thread's buffers and
// the time-outs and settings path the owner sets). The settings file
// chat.cfg is assist/chat_settings.h.
//
// Locks: ChatDataLock (core/state.h) guards the answer destinations (a slot's
// reply, a paragraph's AI rewrite and sentence reply), the draft array
// pointers, and the raising and clearing of the stop request. ChatJob
// fields are atomics: the starter and the chat thread hand the job over by
// its status.
//
// Start reading at chat_start() (chat.cpp); the thread is run_chat_job()
// there, the event reader chat_stream_feed() is chat_stream.cpp.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "core/state.h"

// [SECTION] Sizes

constexpr int kMaxAssistants = 30;
constexpr int kAssistantNameSize = 256;
constexpr int kContextTextSize = 65535;
constexpr int kQuestionSize = 65536;
constexpr int kSlotReplySize = 65536;
constexpr int kAiRewriteSize = 20480;
constexpr int kSentenceReplySize = 8192;
static_assert(kParagraphsPerDraft == 120);

constexpr int kDraftRequestSize = 65536;  // DraftRequestText
constexpr int kAskAssemblySize = 65536;   // context followed by question
constexpr int kUtf8RequestSize = 65536;   // the prompt in UTF-8, cut to fit
constexpr int kReplyTextSize = 65536;     // ReplyText and its snapshot
constexpr int kReplyTextMax = kReplyTextSize - 1;

// One line of the event stream. Real events are a few hundred bytes; a
// longer line is skipped whole rather than read in part.
constexpr int kEventLineSize = 262144;
// The start of a failed reply's body, kept for the service's error text.
constexpr int kErrorBodySize = 4096;
// The one-line result message of a job, GBK.
constexpr int kChatMessageSize = 512;
constexpr int kChatPathSize = 1024;

// The three literals of the request body, with the model name (by default
// "lite") between the first literal's two parts.
constexpr char kBodyModelOpen[] = "{\n            \"model\": \"";
constexpr char kBodyModelClose[] =
    "\",\n            \"stream\": true,\n            \"temperature\": 1.2,\n"
    "            \"max_tokens\" : 4096,\n        ";
constexpr char kBodyMessagesOpen[] = "\n    \"messages\": [{\"role\": \"user\", \"content\": \"";
constexpr char kBodyClose[] = "\"}]\n}";
constexpr int kBodyFirstLiteralSize = 132;  // with the model "lite"
static_assert(sizeof kBodyModelOpen - 1 + 4 + sizeof kBodyModelClose - 1 == kBodyFirstLiteralSize);
static_assert(sizeof kBodyMessagesOpen - 1 == 47);
static_assert(sizeof kBodyClose - 1 == 5);
// Escaping makes at most six bytes of one (\u00XX).
constexpr int kJsonEscapeGrowth = 6;
constexpr int kChatModelSize = 128;  // also chat_settings.h's limit
constexpr int kChatBodySize = kBodyFirstLiteralSize + (sizeof kBodyMessagesOpen - 1) +
                              (sizeof kBodyClose - 1) + kJsonEscapeGrowth * kChatModelSize +
                              kJsonEscapeGrowth * (kUtf8RequestSize - 1) + 1;

constexpr int kServicePasswordCount = 46;
constexpr int kServicePasswordSlotSize = 64;
constexpr int kServicePasswordLength = 41;  // 20 letters, ':', 20 letters

// A dead service must not hold the only job slot: connect within this, and
// end a transfer that has received nothing for this long.
constexpr int kChatConnectTimeoutMs = 15000;
constexpr int kChatLowSpeedSeconds = 60;

// [SECTION] Job values

enum ChatStatus : int32_t {
  kChatIdle = -1,
  kChatStarted = 0,
  kChatReceiving = 1,
  kChatDone = 2,
  kChatInitFailed = -2,
};

enum ChatOrigin : int32_t {
  kOriginNone = -1,
  kOriginAssistant = 1,
  kOriginDraft = 2,
};

enum ChatMode : int32_t {
  kModeNone = -1,  // before the first job
  kModeBoardContext = 0,
  kModeCaseContext = 1,
  kModeDraftAction = 2,
};

enum StopRequest : int32_t {
  kStopNone = -1,
  kStopRequested = 0,
};

// AssistantSlot::status.
enum SlotStatus : uint8_t {
  kSlotNothingAsked = 0,
  kSlotAsking = 1,
  kSlotReplied = 2,
};

// Draft actions the chat client tells apart: paragraph actions write the
// paragraph's AI rewrite, sentence actions its sentence reply.
enum DraftAction : int32_t {
  kActionRewriteParagraph = 2,
  kActionShortenParagraph = 4,
  kActionExpandParagraph = 5,
  kActionParagraphToChinese = 6,
  kActionParagraphToEnglish = 7,
  kActionParagraphToJapanese = 8,
  kFirstSentenceAction = 9,
  kLastSentenceAction = 20,
};

// How a job ended: 0 or positive when the answer is usable, negative for a
// failure. ChatJob::message says it in one line for the user.
enum ChatResult : int32_t {
  kChatOk = 0,
  kChatStopped = 1,      // the stop request ended the transfer; the answer so far stays
  kChatAnswerCut = 2,    // the answer outgrew ReplyText or its destination
  kChatNoHandle = -1,    // no transfer could be made (status InitFailed)
  kChatBadAddress = -2,  // the url of chat.cfg cannot be used
  kChatUnreachable = -3,
  kChatTimedOut = -4,      // no connection within the connect time-out
  kChatStalled = -5,       // nothing arrived for the low-speed time
  kChatHttpError = -6,     // HTTP status 400 or more
  kChatServiceError = -7,  // an event carried an error
  kChatNoAnswer = -8,      // the reply held no content at all
  kChatBrokenOff = -9,     // any other transfer failure
};

// [SECTION] Process-wide records

// A paragraph of an assistant's draft: the two fields the chat client
// writes (the draft panels add theirs).
struct DraftParagraph {
  char ai_rewrite[kAiRewriteSize];          // answer of the last paragraph action
  char sentence_reply[kSentenceReplySize];  // answer of the last sentence action
};

// One assistant. Not saved with the workspace.
struct AssistantSlot {
  std::atomic<uint8_t> status;  // SlotStatus; the starter sets Asking, the chat
                                // thread and the finishing panel Replied
  char name[kAssistantNameSize];
  char context[kContextTextSize];  // sent before the question
  char question[kQuestionSize];    // the last question sent
  char reply[kSlotReplySize];      // the answer; the chat thread writes it under ChatDataLock
  // kParagraphsPerDraft paragraphs, or null until the draft is first made;
  // set and cleared under ChatDataLock.
  DraftParagraph* draft;
};

// The one chat job. All fields start at -1 except result (kChatOk).
struct ChatJob {
  std::atomic<int32_t> status{kChatIdle};  // ChatStatus
  std::atomic<int32_t> origin{kOriginNone};
  std::atomic<int32_t> mode{kModeNone};
  std::atomic<int32_t> action{-1};               // DraftAction, for kModeDraftAction
  std::atomic<int32_t> slot{-1};                 // 0..29
  std::atomic<int32_t> paragraph{-1};            // 0..119, for kModeDraftAction
  std::atomic<int32_t> stop_request{kStopNone};  // StopRequest, written under ChatDataLock
  // How the last job ended, and its one-line GBK message (empty for
  // kChatOk). Written by the chat thread before it sets Done or InitFailed;
  // read after that.
  std::atomic<int32_t> result{kChatOk};
  char message[kChatMessageSize] = {};
};

// Time-outs; 0 selects the default. Written before a job starts.
struct ChatTimeouts {
  std::atomic<int> connect_ms;   // kChatConnectTimeoutMs
  std::atomic<int> low_speed_s;  // kChatLowSpeedSeconds
};

// Reading the event stream: the line being read and the answer so far.
// Pure state: fed bytes, it appends content and notes errors.
struct ChatStream {
  char line[kEventLineSize];  // a line not yet ended waits here for the next delivery
  int line_len;
  bool line_too_long;               // this line outgrew `line`: skipped to its end
  char reply_text[kReplyTextSize];  // ReplyText: the content pieces so far, GBK
  int reply_len;
  bool reply_cut;                      // content was dropped at kReplyTextMax
  bool done_seen;                      // "data: [DONE]" arrived
  int content_events;                  // events that added text
  char error[kChatMessageSize];        // the first error an event reported, GBK, one line
  char converted[kEventLineSize + 1];  // one content piece in GBK
};

// What the write callback keeps besides the stream.
struct ChatReceive {
  void* curl;                       // the transfer, asked for its HTTP status; null counts as 200
  long http_status;                 // 0 until the first delivery
  char body_start[kErrorBodySize];  // the first bytes of the reply body
  int body_start_len;
  bool destination_cut;  // the destination could not hold the whole answer
  // The low-speed watch: bytes received so far, and when the count last grew.
  int64_t received;
  double last_arrival_ms;
  bool stalled;  // ended for receiving nothing for the low-speed time
};

struct ChatState {
  // Written by the owner before jobs start.
  ChatTimeouts timeouts;
  // The settings file each job reads; empty: chat.cfg in g_app.base_dir.
  char settings_path[kChatPathSize];

  // The chat thread's own (one job at a time).
  char ask_assembly[kAskAssemblySize];
  char utf8_request[kUtf8RequestSize];
  char body[kChatBodySize];
  char reply_snapshot[kReplyTextSize];
  ChatStream stream;
  ChatReceive receive;
};

extern ChatJob g_chat_job;
extern ChatState g_chat;
extern AssistantSlot g_assistant_slots[kMaxAssistants];
// The prompt of a draft action, GBK; written before the job starts.
extern char DraftRequestText[kDraftRequestSize];
extern const char ServicePasswordTable[kServicePasswordCount][kServicePasswordSlotSize];
// The entry in use; the version check sets it.
extern std::atomic<int32_t> ServicePasswordIndex;

// [SECTION] Jobs (chat.cpp)

// Starts a job for a slot (UI thread). For the assistant modes the slot's
// context and question hold the prompt; for kModeDraftAction
// DraftRequestText does, and action and paragraph name the destination.
// Sets the slot Asking and the job Started, then starts the chat thread.
// Returns 0; -1 while a job runs (status >= 0), nothing changed; -2 for an
// argument out of range or a draft action on a slot without a draft; -3
// when no thread starts (status InitFailed).
int chat_start(ChatOrigin origin, ChatMode mode, int slot, int action, int paragraph);

// True while a job holds the slot: Started, Receiving or Done.
bool chat_busy();

// Raises the stop request of a Started or Receiving job (UI thread). The
// transfer ends within about a second, and the job as Done.
void chat_request_stop();

// Finishes a Done job of this origin: the slot becomes Replied, the job
// Idle with origin None. True when it did.
bool chat_finish(ChatOrigin origin);

// Back to the start values. Only while no chat thread runs.
void chat_job_reset();

// Entry ServicePasswordIndex of the table; entry 0 for an index outside it.
const char* service_password();

// The text the job's answer goes to and its capacity (NUL included), or
// null when there is none (a draft that was freed). Call under ChatDataLock.
char* chat_destination(int* capacity);

// The write callback's work for one delivery: the body of an answer is read
// as events and the answer so far written into the destination; the body
// of a failed reply (HTTP 400 or more) is kept for its message. Returns n.
size_t chat_receive(ChatReceive* r, const char* data, size_t n);
void chat_receive_reset(ChatReceive* r, void* curl);

// [SECTION] Request (chat_request.cpp), no network

// GBK prompt -> UTF-8 in out (cap bytes with the NUL), cut at a character
// boundary when it does not fit, every line feed a space. Returns the length.
int prepare_chat_request(const char* gbk_prompt, char* out, int cap);
// Escapes len bytes for a JSON string into out (cap bytes with the NUL).
// Returns the length, or -1 when it does not fit.
int json_escape(const char* text, int len, char* out, int cap);
// The request body for UTF-8 text (already prepared) and a model name.
// Returns its length, or -1 when it does not fit in cap.
int build_chat_body(const char* utf8_text, const char* model, char* out, int cap);

// [SECTION] Event reader (chat_stream.cpp), no network

void chat_stream_reset(ChatStream* s);
// Reads one delivery of n bytes; a line left unfinished waits for the next.
// Returns the number of bytes appended to reply_text.
int chat_stream_feed(ChatStream* s, const char* data, size_t n);
// Reads the last line when the stream ended without its line end.
int chat_stream_finish(ChatStream* s);
// Reads one event object (UTF-8 JSON, len bytes) as a "data:" line holds it.
int chat_stream_event(ChatStream* s, const char* json, size_t len);
// The service's error text in a failed reply's body (a JSON object, or
// event lines), GBK, one line, cut to cap bytes with the NUL. Returns its
// length; 0 when the body names none.
int chat_error_text(const char* body, size_t len, char* out, int cap);

// [SECTION] Records (records.cpp)

// Makes the slot's draft paragraphs (zeroed) if it has none. Null when the
// slot is out of range or memory is short.
DraftParagraph* create_draft_paragraphs(int slot);
// Frees them; a running job then has no destination.
void free_draft_paragraphs(int slot);
