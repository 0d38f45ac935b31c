// The chat job: starting it, the chat thread with its libcurl POST, the
// write callback and the destinations of the answer.
//
// Index:
// [SECTION] Messages             one line each, shown by the panels
// [SECTION] Destinations         which actions write which field
// [SECTION] Receiving (write callback)
// [SECTION] Transfer             the handle, headers and options
// [SECTION] Results              how a transfer ended, for the user
// [SECTION] Chat thread          run_chat_job()
// [SECTION] Destinations and receiving (public part)
// [SECTION] Starting, stopping, finishing
#include "assist/chat.h"

#include <curl/curl.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#include "assist/chat_settings.h"
#include "net/net.h"
#include "platform/clock.h"

ChatJob g_chat_job;
ChatState g_chat;

namespace {

constexpr long kHttpOk = 200;
constexpr long kHttpFailureFirst = 400;
constexpr char kAllowedProtocols[] = "http,https";
constexpr char kAuthorizationFormat[] = "Authorization: Bearer %s";
constexpr char kContentTypeHeader[] = "Content-Type: application/json";
constexpr int kHeaderSize = 32 + kChatKeySize;

// [SECTION] Messages

constexpr char kMsgStopped[] = "已停止回答";
constexpr char kMsgAnswerCut[] = "回答太长，超出的部分已舍去";
constexpr char kMsgNoHandle[] = "无法建立网络请求";
constexpr char kMsgBadAddress[] = "AI 服务地址无效：%s";
constexpr char kMsgNoHost[] = "找不到 AI 服务的主机：%s";
constexpr char kMsgUnreachable[] = "无法连接 AI 服务：%s";
constexpr char kMsgNoSecureLink[] = "无法与 AI 服务建立安全连接：%s";
constexpr char kMsgTimedOut[] = "连接 AI 服务超时：%s";
constexpr char kMsgStalled[] = "AI 服务 %d 秒没有传来数据，已中断";
constexpr char kMsgHttpText[] = "AI 服务返回 HTTP %ld：%s";
constexpr char kMsgHttp[] = "AI 服务返回 HTTP %ld";
constexpr char kMsgServiceError[] = "AI 服务报错：%s";
constexpr char kMsgNoAnswer[] = "AI 服务没有返回回答";
constexpr char kMsgBrokenOff[] = "与 AI 服务的连接中断（错误 %d）";

int value_or(const std::atomic<int>& v, int fallback) {
  int x = v.load();
  return x > 0 ? x : fallback;
}

// Writes the job's result and its message, cut at a character boundary.
__attribute__((format(printf, 2, 3))) void set_result(int32_t code, const char* format, ...) {
  char text[kChatMessageSize * 2];
  va_list args;
  va_start(args, format);
  int n = vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (n < 0) n = 0;
  if (n >= static_cast<int>(sizeof text)) n = sizeof text - 1;
  int keep = gbk_cut_length(text, n, kChatMessageSize - 1);
  memcpy(g_chat_job.message, text, static_cast<size_t>(keep));
  g_chat_job.message[keep] = 0;
  g_chat_job.result.store(code);
}

void set_result_ok() {
  g_chat_job.message[0] = 0;
  g_chat_job.result.store(kChatOk);
}

// [SECTION] Destinations

bool is_sentence_action(int action) {
  return action >= kFirstSentenceAction && action <= kLastSentenceAction;
}

bool is_paragraph_action(int action) {
  return action == kActionRewriteParagraph ||
         (action >= kActionShortenParagraph && action <= kActionParagraphToJapanese);
}

bool is_assistant_mode(int mode) { return mode == kModeBoardContext || mode == kModeCaseContext; }

// [SECTION] Receiving (write callback)

long response_code(void* curl) {
  long code = 0;
  curl_easy_getinfo(static_cast<CURL*>(curl), CURLINFO_RESPONSE_CODE, &code);
  return code;
}

void keep_body_start(ChatReceive* r, const char* data, size_t n) {
  size_t room = static_cast<size_t>(kErrorBodySize - r->body_start_len);
  size_t k = n < room ? n : room;
  memcpy(r->body_start + r->body_start_len, data, k);
  r->body_start_len += static_cast<int>(k);
}

// Copies the answer so far into the snapshot and the snapshot whole into
// the destination, cut at a character boundary when it does not fit.
void write_snapshot(ChatReceive* r) {
  const ChatStream& s = g_chat.stream;
  memcpy(g_chat.reply_snapshot, s.reply_text, static_cast<size_t>(s.reply_len) + 1);
  std::lock_guard<std::recursive_mutex> hold(ChatDataLock);
  int capacity = 0;
  char* dest = chat_destination(&capacity);
  if (!dest) return;
  // Only a cut needs the character walk over the whole answer.
  int n = s.reply_len < capacity ? s.reply_len
                                 : gbk_cut_length(g_chat.reply_snapshot, s.reply_len, capacity - 1);
  if (n < s.reply_len) r->destination_cut = true;
  memcpy(dest, g_chat.reply_snapshot, static_cast<size_t>(n));
  dest[n] = 0;
}

size_t write_callback(char* data, size_t size, size_t count, void* user) {
  return chat_receive(static_cast<ChatReceive*>(user), data, size * count);
}

// Called by libcurl about once a second, and more often while data flows:
// ends the transfer (by returning 1) on a stop request, or when nothing has
// arrived for the low-speed time. libcurl's own low-speed check averages
// over several seconds and counts the request sent as speed, so it would
// end a silent service only seconds late.
int progress_callback(void* user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t) {
  ChatReceive* r = static_cast<ChatReceive*>(user);
  if (g_chat_job.stop_request.load() == kStopRequested) return 1;
  double now = clock_ms();
  if (received != r->received || r->last_arrival_ms == 0) {
    r->received = received;
    r->last_arrival_ms = now;
  }
  double quiet_ms = 1000.0 * value_or(g_chat.timeouts.low_speed_s, kChatLowSpeedSeconds);
  r->stalled = now - r->last_arrival_ms >= quiet_ms;
  return r->stalled ? 1 : 0;
}

// [SECTION] Transfer

struct Transfer {
  CURL* curl;
  curl_slist* headers;
};

void close_transfer(Transfer* t) {
  if (t->headers) curl_slist_free_all(t->headers);
  if (t->curl) curl_easy_cleanup(t->curl);
  t->headers = nullptr;
  t->curl = nullptr;
}

bool append_header(Transfer* t, const char* line) {
  curl_slist* grown = curl_slist_append(t->headers, line);
  if (!grown) return false;
  t->headers = grown;
  return true;
}

// The handle with its two headers, the body and the callbacks. False when
// no handle (or header list) can be made.
bool open_transfer(Transfer* t, const ChatSettings& settings) {
  net_global_init();
  t->curl = curl_easy_init();
  t->headers = nullptr;
  if (!t->curl) return false;
  char authorization[kHeaderSize];
  snprintf(authorization, sizeof authorization, kAuthorizationFormat,
           settings.key[0] ? settings.key : service_password());
  if (!append_header(t, authorization) || !append_header(t, kContentTypeHeader)) {
    close_transfer(t);
    return false;
  }
  chat_receive_reset(&g_chat.receive, t->curl);
  CURL* c = t->curl;
  curl_easy_setopt(c, CURLOPT_URL, settings.url);
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, t->headers);
  curl_easy_setopt(c, CURLOPT_POSTFIELDS, g_chat.body);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, write_callback);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &g_chat.receive);
  // A user's address may name any scheme: only the two web ones.
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, kAllowedProtocols);
  // Signals cannot carry time-outs in a threaded program.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS,
                   static_cast<long>(value_or(g_chat.timeouts.connect_ms, kChatConnectTimeoutMs)));
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, progress_callback);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &g_chat.receive);
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  return true;
}

// [SECTION] Results

bool is_tls_failure(CURLcode res) {
  switch (res) {
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
      return true;
    default:
      return false;
  }
}

void set_transfer_failure(CURLcode res, const char* url) {
  if (res == CURLE_UNSUPPORTED_PROTOCOL || res == CURLE_URL_MALFORMAT) {
    set_result(kChatBadAddress, kMsgBadAddress, url);
  } else if (res == CURLE_COULDNT_RESOLVE_HOST || res == CURLE_COULDNT_RESOLVE_PROXY) {
    set_result(kChatUnreachable, kMsgNoHost, url);
  } else if (res == CURLE_COULDNT_CONNECT) {
    set_result(kChatUnreachable, kMsgUnreachable, url);
  } else if (is_tls_failure(res)) {
    set_result(kChatUnreachable, kMsgNoSecureLink, url);
  } else if (res == CURLE_OPERATION_TIMEDOUT) {
    set_result(kChatTimedOut, kMsgTimedOut, url);
  } else {
    set_result(kChatBrokenOff, kMsgBrokenOff, static_cast<int>(res));
  }
}

// How the transfer ended, in order of what the user most needs to know.
void settle_result(CURLcode res, CURL* curl, const ChatSettings& settings) {
  const ChatStream& s = g_chat.stream;
  ChatReceive* r = &g_chat.receive;
  long http = response_code(curl);
  char service_text[kChatMessageSize];
  if (res == CURLE_ABORTED_BY_CALLBACK && r->stalled) {
    set_result(kChatStalled, kMsgStalled,
               value_or(g_chat.timeouts.low_speed_s, kChatLowSpeedSeconds));
  } else if (res == CURLE_ABORTED_BY_CALLBACK) {
    set_result(kChatStopped, "%s", kMsgStopped);
  } else if (http >= kHttpFailureFirst) {
    if (chat_error_text(r->body_start, static_cast<size_t>(r->body_start_len), service_text,
                        sizeof service_text) > 0)
      set_result(kChatHttpError, kMsgHttpText, http, service_text);
    else
      set_result(kChatHttpError, kMsgHttp, http);
  } else if (res != CURLE_OK) {
    set_transfer_failure(res, settings.url);
  } else if (s.error[0]) {
    set_result(kChatServiceError, kMsgServiceError, s.error);
  } else if (s.reply_len == 0) {
    // A service may also answer a refusal with 200 and a plain error object.
    if (chat_error_text(r->body_start, static_cast<size_t>(r->body_start_len), service_text,
                        sizeof service_text) > 0)
      set_result(kChatServiceError, kMsgServiceError, service_text);
    else
      set_result(kChatNoAnswer, "%s", kMsgNoAnswer);
  } else if (s.reply_cut || r->destination_cut) {
    set_result(kChatAnswerCut, "%s", kMsgAnswerCut);
  } else {
    set_result_ok();
  }
}

// [SECTION] Chat thread

// The prompt of the job: DraftRequestText, or the slot's context followed
// by its question in the ask assembly (cut at a character boundary).
const char* choose_prompt(int slot, int mode) {
  if (mode == kModeDraftAction) {
    DraftRequestText[kDraftRequestSize - 1] = 0;
    return DraftRequestText;
  }
  const AssistantSlot& a = g_assistant_slots[slot];
  char* out = g_chat.ask_assembly;
  int context = static_cast<int>(strnlen(a.context, kContextTextSize));
  int question = static_cast<int>(strnlen(a.question, kQuestionSize));
  int n = gbk_cut_length(a.context, context, kAskAssemblySize - 1);
  memcpy(out, a.context, static_cast<size_t>(n));
  int q = gbk_cut_length(a.question, question, kAskAssemblySize - 1 - n);
  memcpy(out + n, a.question, static_cast<size_t>(q));
  out[n + q] = 0;
  return out;
}

void read_job_settings(ChatSettings* settings) {
  char path[kChatPathSize];
  if (chat_settings_path(path, sizeof path) == 0)
    read_chat_settings(path, settings);
  else
    chat_settings_defaults(settings);
}

// Ends the job: the slot replied, the stop request cleared, then Done. Every
// buffer of the job is released before, since a new job may start at once.
void finish_job(int slot) {
  g_assistant_slots[slot].status.store(kSlotReplied);
  std::lock_guard<std::recursive_mutex> hold(ChatDataLock);
  g_chat_job.stop_request.store(kStopNone);
  g_chat_job.status.store(kChatDone);
}

void fail_init() {
  set_result(kChatNoHandle, "%s", kMsgNoHandle);
  std::lock_guard<std::recursive_mutex> hold(ChatDataLock);
  g_chat_job.stop_request.store(kStopNone);
  g_chat_job.status.store(kChatInitFailed);
}

void run_chat_job(int slot) {
  g_chat_job.status.store(kChatStarted);
  g_chat_job.slot.store(slot);
  chat_stream_reset(&g_chat.stream);
  g_chat.reply_snapshot[0] = 0;

  ChatSettings settings;
  read_job_settings(&settings);
  const char* prompt = choose_prompt(slot, g_chat_job.mode.load());
  prepare_chat_request(prompt, g_chat.utf8_request, kUtf8RequestSize);
  // kChatBodySize holds the longest prompt and model escaped.
  build_chat_body(g_chat.utf8_request, settings.model, g_chat.body, kChatBodySize);

  Transfer t;
  if (!open_transfer(&t, settings)) {
    fail_init();
    return;
  }
  CURLcode res = curl_easy_perform(t.curl);
  if (chat_stream_finish(&g_chat.stream) > 0) write_snapshot(&g_chat.receive);
  settle_result(res, t.curl, settings);
  close_transfer(&t);
  finish_job(slot);
}

}  // namespace

// [SECTION] Destinations and receiving (public part)

char* chat_destination(int* capacity) {
  int slot = g_chat_job.slot.load();
  int mode = g_chat_job.mode.load();
  if (slot < 0 || slot >= kMaxAssistants) return nullptr;
  AssistantSlot& a = g_assistant_slots[slot];
  if (is_assistant_mode(mode)) {
    *capacity = kSlotReplySize;
    return a.reply;
  }
  int paragraph = g_chat_job.paragraph.load();
  int action = g_chat_job.action.load();
  if (mode != kModeDraftAction || !a.draft || paragraph < 0 || paragraph >= kParagraphsPerDraft)
    return nullptr;
  DraftParagraph& p = a.draft[paragraph];
  if (is_sentence_action(action)) {
    *capacity = kSentenceReplySize;
    return p.sentence_reply;
  }
  if (is_paragraph_action(action)) {
    *capacity = kAiRewriteSize;
    return p.ai_rewrite;
  }
  return nullptr;
}

void chat_receive_reset(ChatReceive* r, void* curl) {
  r->curl = curl;
  r->http_status = 0;
  r->body_start_len = 0;
  r->destination_cut = false;
  r->received = 0;
  r->last_arrival_ms = 0;
  r->stalled = false;
}

size_t chat_receive(ChatReceive* r, const char* data, size_t n) {
  if (r->http_status == 0) r->http_status = r->curl ? response_code(r->curl) : kHttpOk;
  keep_body_start(r, data, n);
  g_chat_job.status.store(kChatReceiving);
  // A refusal's body is its error text, not the answer: the destination
  // keeps what it held.
  if (r->http_status >= kHttpFailureFirst) return n;
  if (chat_stream_feed(&g_chat.stream, data, n) > 0) write_snapshot(r);
  return n;
}

// [SECTION] Starting, stopping, finishing

int chat_start(ChatOrigin origin, ChatMode mode, int slot, int action, int paragraph) {
  bool draft = mode == kModeDraftAction;
  if (slot < 0 || slot >= kMaxAssistants || (origin != kOriginAssistant && origin != kOriginDraft))
    return -2;
  if (!draft && !is_assistant_mode(mode)) return -2;
  if (draft && (paragraph < 0 || paragraph >= kParagraphsPerDraft ||
                (!is_sentence_action(action) && !is_paragraph_action(action))))
    return -2;
  {
    std::lock_guard<std::recursive_mutex> hold(ChatDataLock);
    if (draft && !g_assistant_slots[slot].draft) return -2;
  }
  // Claim the one job: only a job that is not running can be replaced.
  int32_t status = g_chat_job.status.load();
  do {
    if (status >= 0) return -1;
  } while (!g_chat_job.status.compare_exchange_weak(status, kChatStarted));

  g_chat_job.origin.store(origin);
  g_chat_job.mode.store(mode);
  g_chat_job.slot.store(slot);
  g_chat_job.action.store(draft ? action : -1);
  g_chat_job.paragraph.store(draft ? paragraph : -1);
  set_result_ok();
  {
    std::lock_guard<std::recursive_mutex> hold(ChatDataLock);
    g_chat_job.stop_request.store(kStopNone);
  }
  g_assistant_slots[slot].status.store(kSlotAsking);
  try {
    std::thread(run_chat_job, slot).detach();
  } catch (const std::system_error&) {
    fail_init();
    return -3;
  }
  return 0;
}

bool chat_busy() { return g_chat_job.status.load() >= 0; }

void chat_request_stop() {
  std::lock_guard<std::recursive_mutex> hold(ChatDataLock);
  int32_t status = g_chat_job.status.load();
  if (status == kChatStarted || status == kChatReceiving)
    g_chat_job.stop_request.store(kStopRequested);
}

bool chat_finish(ChatOrigin origin) {
  if (g_chat_job.status.load() != kChatDone || g_chat_job.origin.load() != origin) return false;
  int slot = g_chat_job.slot.load();
  if (slot >= 0 && slot < kMaxAssistants) g_assistant_slots[slot].status.store(kSlotReplied);
  g_chat_job.origin.store(kOriginNone);
  g_chat_job.status.store(kChatIdle);
  return true;
}

void chat_job_reset() {
  g_chat_job.status.store(kChatIdle);
  g_chat_job.origin.store(kOriginNone);
  g_chat_job.mode.store(kModeNone);
  g_chat_job.action.store(-1);
  g_chat_job.slot.store(-1);
  g_chat_job.paragraph.store(-1);
  g_chat_job.stop_request.store(kStopNone);
  set_result_ok();
}
