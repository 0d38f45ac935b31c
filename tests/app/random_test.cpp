/*
 * Checks both random_step forms against the exact product 16807·state mod 2^31−1, which
 * reference_step works out in 64 bits. The states tried are those around Schrage's split, both
 * ends of the range, a stride over the whole range and a long run of the sequence itself. The file
 * also checks the ten-thousandth value from 1 and that every result stays in 1..2^31−2.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "core/random.h"

namespace {

int32_t reference_step(int32_t state) {
  // Below 2^31 times 16807 stays under 2^46, so the 64-bit product needs no splitting; e.g.
  // 127773·16807 = 2147480811, just under the modulus, so that state maps to itself times 16807
  // unreduced.
  return static_cast<int32_t>(static_cast<uint64_t>(state) * 16807u % 2147483647u);
}

void expect_all_forms_agree(int32_t state) {
  const int32_t want = reference_step(state);
  EXPECT_EQ(random_step(state), want) << "state " << state;
  EXPECT_EQ(random_step_wrapping(state), want) << "state " << state;
}

TEST(RandomStep, MatchesExactProductModuloAtTheEdges) {
  // Around the Schrage split (q = 127773) and at both ends of the range.
  const int32_t edges[] = {1,
                           2,
                           127772,
                           127773,
                           127774,
                           255546,
                           255547,
                           16807,
                           2147483645,
                           2147483646,
                           1073741823,
                           1073741824,
                           2147483647 - 127773};
  for (int32_t s : edges) expect_all_forms_agree(s);
}

TEST(RandomStep, MatchesExactProductModuloAcrossTheRange) {
  // A stride through the whole range plus a long run of the sequence itself.
  for (int64_t s = 1; s < 2147483647; s += 9973) expect_all_forms_agree(static_cast<int32_t>(s));
  int32_t s = 42;
  for (int i = 0; i < 200000; ++i) {
    expect_all_forms_agree(s);
    s = random_step(s);
  }
}

TEST(RandomStep, TenThousandthValueFromOneIsTheKnownCheckValue) {
  int32_t s = 1;
  for (int i = 0; i < 10000; ++i) s = random_step(s);
  EXPECT_EQ(s, 1043618065);
  s = 1;
  for (int i = 0; i < 10000; ++i) s = random_step_wrapping(s);
  EXPECT_EQ(s, 1043618065);
}

TEST(RandomStep, StaysInsideTheRange) {
  int32_t s = 2147483646;
  for (int i = 0; i < 100000; ++i) {
    s = random_step(s);
    ASSERT_GT(s, 0);
    ASSERT_LT(s, 2147483647);
  }
}

}  // namespace
