// The frame pacer's sleep: it must never wake before its deadline (a frame
// presented early breaks the frame rate), whatever the fraction of a
// millisecond, and a deadline already passed must not wait at all.
#include <gtest/gtest.h>

#include "platform/clock.h"

namespace {

TEST(Clock, SleepUntilNeverWakesEarly) {
  for (double ahead : {0.25, 1.5, 7.75}) {
    double deadline = clock_ms() + ahead;
    sleep_until_ms(deadline);
    EXPECT_GE(clock_ms(), deadline) << ahead << " ms ahead";
  }
}

TEST(Clock, SleepUntilAPassedDeadlineDoesNotWait) {
  // A frame that ran late goes on at once; the bound is far above any
  // scheduling delay and far below the second a wrong sleep would take.
  for (double deadline : {clock_ms() - 1000.0, -5.0, 0.0}) {
    double before = clock_ms();
    sleep_until_ms(deadline);
    EXPECT_LT(clock_ms() - before, 500.0) << deadline;
  }
}

}  // namespace
