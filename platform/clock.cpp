/*
 * Reads the monotonic clock in milliseconds and sleeps for a span or until a monotonic deadline,
 * retrying after signal interruptions.
 */
#include "platform/clock.h"

#include <cerrno>
#include <ctime>

double clock_ms() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

uint32_t tick_count() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000u + ts.tv_nsec / 1000000);
}

void sleep_ms(int ms) {
  if (ms < 0) return;
  timespec ts{ms / 1000, (ms % 1000) * 1000000L};
  // nanosleep writes the unslept remainder back into ts, so each retry sleeps only what is left.
  while (nanosleep(&ts, &ts) != 0) {
  }
}

void sleep_until_ms(double deadline_ms) {
  if (deadline_ms <= 0) return;
  timespec ts;
  ts.tv_sec = static_cast<time_t>(deadline_ms / 1000.0);
  // For example, 2500.75 ms gives tv_sec 2 and tv_nsec 500750000.
  ts.tv_nsec = static_cast<long>((deadline_ms - ts.tv_sec * 1000.0) * 1e6);
  if (ts.tv_nsec >= 1000000000L) ts.tv_nsec = 999999999L;
  if (ts.tv_nsec < 0) ts.tv_nsec = 0;
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
  }
}
