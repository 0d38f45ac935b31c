// The note radar, one step at a time on a small image: which view draws,
// the option, the growth per frame at both rates, the inner circle, the
// colour and the restart.
#include <gtest/gtest.h>

#include "core/settings.h"
#include "core/state.h"
#include "gfx/gfx.h"
#include "ui/radar.h"

namespace {

constexpr int kSize = 400, kCx = 200, kCy = 200;
constexpr uint32_t kBlank = 0xFF000000;

class RadarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app_state_reset();
    settings_reset();
    radar_reset();
    set_option(kOptionNoteRadar, true);
    g_app.window_width = 1800;
    image_ = makeimage(kSize, kSize);
    clear();
  }
  void TearDown() override { dropimage(image_); }
  void clear() {
    fillcolor(kBlank, image_);
    fillbox(0, 0, kSize, kSize, image_);
  }
  // Pixels that are not the blank colour.
  int drawn() {
    int n = 0;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) n += (getpixel(x, y, image_) & 0xFFFFFF) != 0;
    return n;
  }
  bool lit(int x, int y) { return (getpixel(x, y, image_) & 0xFFFFFF) != 0; }
  void rate(int fps) {
    g_app.foreground_rate = fps;
    g_app.high_rate_option = fps == 60;
  }
  IMAGE* image_ = nullptr;
};

TEST_F(RadarTest, OnlyTheFrontViewDrawsAndOnlyWithTheOptionOn) {
  set_option(kOptionNoteRadar, false);
  rate(30);
  radar_step(image_, 3, 3, kCx, kCy);
  EXPECT_EQ(drawn(), 0) << "option off: no circles";
  EXPECT_EQ(g_radar.views[3].active, kRadarMarkOn);
  set_option(kOptionNoteRadar, true);
  radar_step(image_, 2, 3, kCx, kCy);
  EXPECT_EQ(drawn(), 0) << "a view behind the front one draws nothing";
  EXPECT_EQ(g_radar.views[2].active, kRadarMarkOff);
  radar_step(image_, 3, 3, kCx, kCy);
  EXPECT_GT(drawn(), 0);
  EXPECT_EQ(g_radar.owner, 3);
}

TEST_F(RadarTest, GrowthPerFrameAndColourStepAtSixtyAndThirty) {
  struct Case {
    int fps;
    float after_one, after_two;
    float red_after_one;
  };
  const Case cases[] = {{60, 5.5f, 10.0f, 31.0f}, {30, 9.6f, 18.2f, 32.0f}};
  for (const Case& c : cases) {
    radar_reset();
    rate(c.fps);
    radar_step(image_, 0, 0, kCx, kCy);
    EXPECT_FLOAT_EQ(g_radar.views[0].radius, c.after_one) << c.fps;
    EXPECT_FLOAT_EQ(g_radar.views[0].red, c.red_after_one) << c.fps;
    radar_step(image_, 0, 0, kCx, kCy);
    EXPECT_FLOAT_EQ(g_radar.views[0].radius, c.after_two) << c.fps;
  }
}

TEST_F(RadarTest, TheInnerCircleOnlyPastRadiusSeventy) {
  rate(60);
  radar_step(image_, 0, 0, kCx, kCy);  // starts the pulse
  for (float radius : {70.0f, 90.0f}) {
    clear();
    g_radar.views[0].radius = radius;
    radar_step(image_, 0, 0, kCx, kCy);
    int inner = static_cast<int>(radius) - kRadarInnerGap;
    bool inner_drawn = inner > 0 && lit(kCx + inner, kCy);
    EXPECT_EQ(inner_drawn, radius > kRadarInnerGap) << radius;
    EXPECT_TRUE(lit(kCx + static_cast<int>(radius), kCy)) << radius;
  }
}

TEST_F(RadarTest, APulseRestartsAtHalfTheWindowWidthPlus300) {
  rate(30);
  radar_step(image_, 0, 0, kCx, kCy);
  g_radar.views[0].radius = 1199.0f;  // below 1800 / 2 + 300: still grows
  radar_step(image_, 0, 0, kCx, kCy);
  EXPECT_EQ(g_radar.owner, 0);
  EXPECT_FLOAT_EQ(g_radar.views[0].radius, 1207.6f);
  radar_step(image_, 0, 0, kCx, kCy);
  EXPECT_EQ(g_radar.owner, kRadarNoOwner) << "the next frame starts a new pulse";
  radar_step(image_, 0, 0, kCx, kCy);
  EXPECT_EQ(g_radar.owner, 0);
  EXPECT_FLOAT_EQ(g_radar.views[0].radius, 1.0f + kRadarGrowth);
  EXPECT_FLOAT_EQ(g_radar.views[0].green, kRadarStartGreen + 2 * kRadarGreenStep);
}

// A node that comes to the front gets a few pulses, then the radar rests
// and draws nothing, so an idle board costs no frames; another node at the
// front starts it again.
TEST_F(RadarTest, TheRadarRestsAfterItsPulsesUntilAnotherNodeComesToTheFront) {
  rate(30);
  int frames = 0;
  for (; frames < 10000 && !(g_radar.pulses_left == 0 && frames > 0); ++frames)
    radar_step(image_, 0, 0, kCx, kCy);
  EXPECT_EQ(g_radar.pulses_left, 0);
  int per_pulse = static_cast<int>((1800 / 2 + kRadarRestartBeyond) / kRadarGrowth) + 2;
  EXPECT_LE(frames, kRadarPulsesPerFront * per_pulse);
  EXPECT_GE(frames, kRadarPulsesPerFront * (per_pulse - 2));
  clear();
  radar_step(image_, 0, 0, kCx, kCy);
  EXPECT_EQ(drawn(), 0) << "resting";
  radar_step(image_, 1, 1, kCx, kCy);
  EXPECT_GT(drawn(), 0) << "a new front node";
  EXPECT_EQ(g_radar.pulses_left, kRadarPulsesPerFront);
}

}  // namespace
