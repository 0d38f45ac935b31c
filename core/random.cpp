/*
 * Two forms of one step of the multiplier-16807 generator, one signed that splits the state to
 * avoid overflow, one in wrapping unsigned arithmetic.
 */
#include "core/random.h"

int32_t random_step(int32_t state) {
  int32_t hi = state / 127773;
  int32_t lo = state % 127773;
  int32_t test = kRandomMultiplier * lo - 2836 * hi;
  return test > 0 ? test : test + kRandomModulus;
}

int32_t random_step_wrapping(int32_t state) {
  uint32_t hi = static_cast<uint32_t>(state / 127773);
  uint32_t v = static_cast<uint32_t>(state) * 16807u - hi * 2147483647u;
  int32_t r = static_cast<int32_t>(v);
  return r > 0 ? r : r + kRandomModulus;
}
