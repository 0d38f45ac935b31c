// Monotonic clock and sleeping.
#pragma once
#include <cstdint>

double clock_ms();      // monotonic milliseconds, fractional
uint32_t tick_count();  // monotonic milliseconds since boot, wraps like GetTickCount
void sleep_ms(int ms);  // no-op for negative values
// Sleeps until clock_ms() reaches `deadline_ms` (the kernel's timer, to a
// fraction of a millisecond); returns at once for a deadline passed.
void sleep_until_ms(double deadline_ms);
