// Minimal-standard generator (multiplier 16807, modulus 2^31 - 1).
// Two independent states use it: the shared generator behind next_random()
// (app/state.h) and the cipher generator of the settings container.
#pragma once
#include <cstdint>

constexpr int32_t kRandomModulus = 2147483647;
constexpr int32_t kRandomMultiplier = 16807;

// One step by Schrage's method: 16807 * state mod (2^31 - 1) without
// overflow. state must be in 1 .. 2147483646.
int32_t random_step(int32_t state);

// The same step in wrapping 32-bit arithmetic; equal to random_step.
int32_t random_step_wrapping(int32_t state);
