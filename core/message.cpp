/*
 * Holds one short user message: posting copies it cut to whole double-byte characters, and the
 * alpha query fades it out and clears it once its time is up.
 */
#include "core/message.h"

#include <cstring>

#include "platform/clock.h"

UserMessage g_user_message;

void post_user_message(const char* text) {
  if (!text) return;
  int n = 0;
  // Whole GBK characters only: a lead byte takes its trail byte along.
  while (text[n] && n < kUserMessageCapacity - 1) {
    bool lead = static_cast<unsigned char>(text[n]) >= 0x81;
    // A lead byte at 254 would need bytes 254 and 255, past the 255 text bytes, so the cut stops
    // at 254.
    if (lead && (n + 2 > kUserMessageCapacity - 1 || !text[n + 1])) break;
    n += lead ? 2 : 1;
  }
  memcpy(g_user_message.text, text, static_cast<size_t>(n));
  g_user_message.text[n] = 0;
  g_user_message.posted_ms = clock_ms();
  g_user_message.serial++;
}

int user_message_alpha(double now_ms) {
  if (!g_user_message.text[0]) return 0;
  double age = now_ms - g_user_message.posted_ms;
  if (age >= kUserMessageShownMs || age < 0) {
    g_user_message.text[0] = 0;
    return 0;
  }
  double fade_from = kUserMessageShownMs - kUserMessageFadeMs;
  if (age <= fade_from) return 255;
  return static_cast<int>(255 * (kUserMessageShownMs - age) / kUserMessageFadeMs);
}
