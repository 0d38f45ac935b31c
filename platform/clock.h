// Monotonic clock and sleeping.
#pragma once
#include <cstdint>

double clock_ms();      // monotonic milliseconds, fractional
uint32_t tick_count();  // monotonic milliseconds since boot, wraps like GetTickCount
void sleep_ms(int ms);  // no-op for negative values
