// Shared by the seeded model tests of the store and the board: a stamp
// clock the run advances itself, and the key an item is known by.
#pragma once
#include <compare>
#include <cstdint>
#include <ctime>

#include "store/records.h"

// A seed gives the same run every time, and many items share a second of
// creation, which is what the stores' name and link rules have to cope with.
inline time_t g_model_now;
inline time_t model_clock() { return g_model_now; }

// Items are known by the time and random number of their creation stamp.
struct Key {
  int64_t time;
  int random;
  auto operator<=>(const Key&) const = default;
};
inline Key stamp_key(const uint8_t* stamp) { return {stamp_time(stamp), stamp_random(stamp)}; }
