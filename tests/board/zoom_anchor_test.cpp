// Zooming keeps the board point under the mouse where it is: through every
// frame of the animation, in and out, for mouse positions across the window
// and near the pan clamps, where the origin stops at the clamp instead.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/workers.h"
#include "core/state.h"
#include "store/store.h"
#include "tests/board/board_workspace.h"

namespace {

constexpr int kW = kBoardW, kH = kBoardH;

int fake_today() { return 20260305; }

struct WheelStep {
  int direction;     // +1 in (wheel forward), -1 out
  int x, y;          // the mouse
  bool key = false;  // a zoom key instead: about the window's centre
};

constexpr int kCentreX = kW / 2, kCentreY = kH / 2;

struct ZoomCase {
  const char* name;
  int origin_x, origin_y;
  std::vector<WheelStep> steps;
  bool meets_clamp;  // some frame wants an origin beyond the pan clamps
};

void PrintTo(const ZoomCase& c, std::ostream* os) { *os << c.name; }

class ZoomAnchorTest : public ::testing::TestWithParam<ZoomCase> {
 protected:
  void SetUp() override {
    open_fresh_board(&dir_, 4242,
                     {kLinksPerNode, kFramesPerSection, kNodesPerFrame, kParagraphsPerDraft},
                     fake_today);
  }
  void TearDown() override { close_board(dir_); }

  // One wheel click over the empty board at the mouse (or a zoom key, with
  // the mouse elsewhere), then the frames of its animation as the main loop
  // runs them. Checks every frame; returns
  // whether one of them had to stop at a clamp.
  bool wheel_and_check(const WheelStep& s) {
    const double start_scale = g_board.scale;
    const double bx = (s.x - g_board.origin_x) * start_scale;
    const double by = (s.y - g_board.origin_y) * start_scale;
    if (s.key) {
      // The mouse rests in a corner: a key zoom must not follow it.
      board_hover(5, kH - 5, kNoView);
      board_zoom_start(s.direction);
    } else {
      board_hover(s.x, s.y, kNoView);
      board_zoom_wheel_at(s.direction * 120, s.x, s.y);
    }
    EXPECT_TRUE(g_board.zoom.running) << "the step started no zoom";
    bool clamped = false;
    int frames = 0;
    while (g_board.zoom.running) {
      if (s.key)
        board_animate(5, kH - 5);
      else
        board_animate(s.x, s.y);
      frames++;
      double scale = g_board.scale;
      const int lo_x = kW - kPanLimitX, lo_y = kH - kPanLimitY;
      EXPECT_GE(g_board.origin_x, lo_x);
      EXPECT_LE(g_board.origin_x, kPanLimitX);
      EXPECT_GE(g_board.origin_y, lo_y);
      EXPECT_LE(g_board.origin_y, kPanLimitY);
      check_axis(s.x - bx / scale, g_board.origin_x, s.x, bx, scale, lo_x, kPanLimitX, &clamped,
                 "x", frames);
      check_axis(s.y - by / scale, g_board.origin_y, s.y, by, scale, lo_y, kPanLimitY, &clamped,
                 "y", frames);
    }
    EXPECT_EQ(frames, kZoomFrames + 1);
    return clamped;
  }

  // Where the origin can follow the point, the point stays within a pixel
  // of the mouse; where it cannot, the origin waits at the clamp.
  static void check_axis(double wanted_origin, int origin, int mouse, double board_point,
                         double scale, int lo, int hi, bool* clamped, const char* axis, int frame) {
    if (wanted_origin < lo - 0.5 || wanted_origin > hi + 0.5) {
      *clamped = true;
      EXPECT_EQ(origin, wanted_origin < lo ? lo : hi) << axis << " frame " << frame;
      return;
    }
    EXPECT_LE(std::fabs(origin + board_point / scale - mouse), 1.0)
        << axis << " frame " << frame << " scale " << scale;
  }

  std::string dir_;
};

TEST_P(ZoomAnchorTest, PointUnderTheMouseStaysThroughEveryFrame) {
  const ZoomCase& c = GetParam();
  g_board.origin_x = c.origin_x;
  g_board.origin_y = c.origin_y;
  bool clamped = false;
  for (const WheelStep& s : c.steps) clamped |= wheel_and_check(s);
  EXPECT_EQ(clamped, c.meets_clamp);
}

const ZoomCase kCases[] = {
    {"Centre", 0, 0, {{-1, 900, 475}, {-1, 900, 475}, {1, 900, 475}, {1, 900, 475}}, false},
    {"TopLeftCorner", 300, 200, {{-1, 2, 80}, {-1, 2, 80}, {1, 2, 80}, {1, 2, 80}}, false},
    {"BottomRightCorner",
     -100,
     -200,
     {{-1, 1797, 947}, {-1, 1797, 947}, {1, 1797, 947}, {1, 1797, 947}},
     false},
    {"TwoMice", 37, -91, {{-1, 613, 311}, {-1, 1201, 777}, {1, 1201, 777}, {1, 613, 311}}, false},
    // In at the right after out at the left: the origin would go far past
    // the left clamp.
    {"InElsewhere", 37, -91, {{-1, 613, 311}, {1, 1201, 777}}, true},
    {"NearUpperClamps",
     kPanLimitX - 5,
     kPanLimitY - 5,
     {{-1, 1500, 900}, {-1, 1500, 900}, {1, 1500, 900}, {1, 1500, 900}},
     false},
    {"NearLowerClamps",
     kW - kPanLimitX + 5,
     kH - kPanLimitY + 5,
     {{-1, 10, 90}, {-1, 10, 90}, {1, 10, 90}, {1, 10, 90}},
     false},
    // Out at the left edge, back in at the right: the origin would have to
    // go far left of the clamp, and stops there.
    {"PastLowerClampX",
     kW - kPanLimitX + 5,
     0,
     {{-1, 10, 500}, {-1, 10, 500}, {1, 1790, 500}, {1, 1790, 500}},
     true},
    // Zoom keys keep the window's centre, wherever the mouse is.
    {"KeysAboutTheCentre",
     -60,
     40,
     {{-1, kCentreX, kCentreY, true},
      {-1, kCentreX, kCentreY, true},
      {1, kCentreX, kCentreY, true},
      {1, kCentreX, kCentreY, true}},
     false},
    {"KeysNearTheUpperClamps",
     kPanLimitX - 5,
     kPanLimitY - 5,
     {{-1, kCentreX, kCentreY, true}, {1, kCentreX, kCentreY, true}},
     false},
    {"PastUpperClampY",
     0,
     kPanLimitY - 5,
     {{-1, 900, 940}, {-1, 900, 940}, {1, 900, 80}, {1, 900, 80}},
     true},
};

INSTANTIATE_TEST_SUITE_P(Mice, ZoomAnchorTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A card under the mouse stays under it: picked at the mouse in every frame
// (it turns into a title bar, and the mouse is on its title line), and back
// at its place when the zoom returns, but for the half pixel each level
// rounds the origin to (two board units at scale 4).
class ZoomCardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    open_fresh_board(&dir_, 99,
                     {kLinksPerNode, kFramesPerSection, kNodesPerFrame, kParagraphsPerDraft},
                     fake_today);
  }
  void TearDown() override { close_board(dir_); }
  std::string dir_;
};

TEST_F(ZoomCardTest, CardAwayFromTheOriginStaysUnderTheMouse) {
  node_create("锚点", 0, 0);  // the first note goes beside the centre
  int v = node_create("远处的卡片", 1300, 700);
  ASSERT_GE(v, 0);
  const int x0 = view_x(v), y0 = view_y(v);
  const int mx = x0 + 100, my = y0 + 14;
  for (int direction : {-1, -1, 1, 1}) {
    // Board units from the card's corner to the point under the mouse.
    const double dx = (mx - view_x(v)) * static_cast<double>(g_board.scale);
    const double dy = (my - view_y(v)) * static_cast<double>(g_board.scale);
    board_hover(mx, my, board_pick(mx, my));
    board_zoom_wheel_at(direction * 120, mx, my);
    while (g_board.zoom.running) {
      board_animate(mx, my);
      EXPECT_EQ(board_pick(mx, my), v) << "scale " << g_board.scale;
      // The corner moves towards the mouse as the scale grows; the corner
      // is a whole pixel, the point between.
      EXPECT_NEAR(view_x(v), mx - dx / g_board.scale, 1.5) << "scale " << g_board.scale;
      EXPECT_NEAR(view_y(v), my - dy / g_board.scale, 1.5) << "scale " << g_board.scale;
    }
  }
  EXPECT_EQ(g_board.scale, kScaleNear);
  EXPECT_NEAR(view_x(v), x0, 2);
  EXPECT_NEAR(view_y(v), y0, 2);
  // The origin moved with the zooms and is what the frame record keeps.
  const int x1 = view_x(v), y1 = view_y(v);
  board_close_frame();
  board_open_frame(0, 0);
  EXPECT_EQ(view_x(v), x1);
  EXPECT_EQ(view_y(v), y1);
}

}  // namespace
