// The short message the window shows for a few seconds at the bottom of
// the board: what just happened that the user may not see (a text cut to
// fit, a deleted note that Ctrl+Z brings back).
//
// Defines: g_user_message (UserMessage). Main thread only: every layer that
// posts runs on it, and the main window reads it while drawing.
#pragma once

constexpr int kUserMessageCapacity = 256;  // GBK bytes with the terminator
constexpr double kUserMessageShownMs = 4000;
constexpr double kUserMessageFadeMs = 800;  // the last part of that time

struct UserMessage {
  char text[kUserMessageCapacity];  // GBK; empty: none
  double posted_ms;                 // clock_ms() when posted
  int serial;                       // counts posts, for tests and redraws
};

extern UserMessage g_user_message;

// Replaces the message (cut at a character boundary to fit).
void post_user_message(const char* text);
// 255 while fresh, falling to 0 over the fade; 0 for none or one that ran
// out (its text is then cleared).
int user_message_alpha(double now_ms);
