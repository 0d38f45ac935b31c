// A randomized model test of the board: for each fixed seed a few hundred
// board operations run on a fresh workspace while a small model keeps what
// must hold (nodes, titles, links between them, statuses, pins, the zoom
// level). Every step checks the open frame against the model; at a few
// points the workspace is closed and read back from disk, and the nodes,
// their links, statuses, places and the draw order must come back as they
// were.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <compare>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/workers.h"
#include "core/state.h"
#include "store/store.h"
#include "tests/board/board_workspace.h"
#include "tests/store/stamp_model.h"

namespace {

constexpr int kW = kBoardW, kH = kBoardH;
constexpr int kToday = 20260305;
constexpr int kTitleMax = kNodeTitleSize - 1;
constexpr float kLevelScale[] = {kScaleNear, kScaleMid, kScaleFar};
constexpr int kLevels = 3;
constexpr int kAnimationFrames = kZoomFrames + 1;

int fake_today() { return kToday; }

Key node_key(const uint8_t* rec) { return stamp_key(rec + kNodeCreatedOffset); }

struct ModelNode {
  Key key;
  std::string title;
  int status = kStatusGrey;
  bool pinned = false;
  int rep = kRepCard;      // as shown at scale 1
  std::vector<Key> links;  // targets in stored order
};

// Operation mixes: how often each operation is drawn.
enum Op {
  kOpCreate,
  kOpCreateNote,
  kOpCreateTitled,
  kOpDelete,
  kOpToggle,
  kOpGesture,
  kOpAppend,
  kOpRemoveLink,
  kOpStatus,
  kOpPin,
  kOpShowHide,
  kOpSelect,
  kOpMove,
  kOpPan,
  kOpZoom,
  kOpFrames,
  kOpArrange,
  kOpRename,
  kOpJump,
  kOpReopen,
  kOpCount
};
using Mix = std::vector<double>;
// Everything a little.
const Mix kBalanced = {12, 4, 3, 6, 10, 6, 5, 3, 6, 4, 3, 4, 5, 5, 5, 4, 3, 4, 2, 1};
// Mostly new nodes and links from one busy node: reaches 80 nodes and 70 links.
const Mix kGrowth = {30, 3, 3, 2, 6, 3, 30, 1, 2, 2, 1, 2, 2, 2, 2, 2, 1, 2, 1, 1};
static_assert(kOpCount == 20);

struct Case {
  const char* name;
  uint32_t seed;
  int steps;
  int node_limit, link_limit;
  const Mix* mix;
};

const Case kCases[] = {
    {"Balanced1", 1, 300, kNodesPerFrame, kLinksPerNode, &kBalanced},
    {"Balanced2", 2, 300, kNodesPerFrame, kLinksPerNode, &kBalanced},
    // These closed the frame in the middle of a zoom: positions were saved
    // at the end scale while the views stood at a passing one, and after a
    // zoom back to 1 the nodes stayed titles.
    {"ClosedWhileZoomingOut", 20260305, 300, kNodesPerFrame, kLinksPerNode, &kBalanced},
    {"ClosedWhileZoomingIn", 129, 300, kNodesPerFrame, kLinksPerNode, &kBalanced},
    {"GrowthToTheLimits", 7, 400, kNodesPerFrame, kLinksPerNode, &kGrowth},
    // Lowered limits, same rules: refusals come often.
    {"SmallLimits", 11, 300, 9, 3, &kBalanced},
    {"SmallLimitsGrowth", 12, 250, 6, 2, &kGrowth},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name << " (seed " << c.seed << ")"; }

class BoardModelTest : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    const Case& c = GetParam();
    rng_.seed(c.seed);
    g_model_now = 1772700000;  // March 2026
    g_store_clock = model_clock;
    open_fresh_board(&dir_, static_cast<int32_t>(c.seed % 30000),
                     {c.link_limit, kFramesPerSection, c.node_limit, kParagraphsPerDraft},
                     fake_today);
  }

  void TearDown() override {
    close_board(dir_);
    g_store_clock = nullptr;
  }

  // [SECTION] Random choices

  int uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  bool chance(double p) { return std::bernoulli_distribution(p)(rng_); }
  int any_view() { return uniform(0, g_board.count - 1); }

  std::string random_title() {
    switch (uniform(0, 5)) {
      case 0:
        return "";
      case 1:
        return "\xb1\xe3\xc7\xa9";  // GBK for "note"
      case 2: {
        std::string s(static_cast<size_t>(uniform(kTitleMax - 5, kTitleMax + 40)), 'a');
        for (char& ch : s) ch = static_cast<char>('a' + uniform(0, 25));
        return s;
      }
      default:
        return "n" + std::to_string(next_title_++);
    }
  }
  static std::string stored_title(const std::string& t) {
    return t.size() > kTitleMax ? t.substr(0, kTitleMax) : t;
  }

  // [SECTION] Model access

  ModelNode* model_of(Key k) {
    for (ModelNode& m : model_)
      if (m.key == k) return &m;
    return nullptr;
  }
  ModelNode& model_at(int v) {
    ModelNode* m = model_of(node_key(view_record(v)));
    EXPECT_NE(m, nullptr) << "view " << v;
    return m ? *m : model_.front();
  }
  int view_of(Key k) {
    for (int v = 0; v < g_board.count; v++)
      if (node_key(view_record(v)) == k) return v;
    return kNoView;
  }
  bool zoomed() const { return level_ != 0 || frames_left_ > 0; }

  // The view made by the last create: the one the model does not know.
  int new_view() {
    for (int v = 0; v < g_board.count; v++)
      if (!model_of(node_key(view_record(v)))) return v;
    return kNoView;
  }

  // A node that already has the most links, so one node fills up.
  int busiest_view() {
    int best = 0;
    for (int v = 1; v < g_board.count; v++)
      if (node_link_count(view_record(v)) > node_link_count(view_record(best))) best = v;
    return best;
  }

  static int count_files(const std::string& dir) {
    int n = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
      if (e.is_regular_file()) n++;
    return n;
  }

  // [SECTION] Model rules

  // One direction of a toggle: removes the first link aimed at `to`, or
  // appends one below the link limit.
  void model_toggle_one(ModelNode& from, Key to) {
    auto it = std::find(from.links.begin(), from.links.end(), to);
    if (it != from.links.end())
      from.links.erase(it);
    else if (static_cast<int>(from.links.size()) < GetParam().link_limit)
      from.links.push_back(to);
  }

  void model_delete(Key k) {
    std::erase_if(model_, [k](const ModelNode& m) { return m.key == k; });
    for (ModelNode& m : model_) std::erase(m.links, k);
  }

  // [SECTION] Checks

  // What must hold after every step.
  void check_frame() {
    const int n = static_cast<int>(model_.size());
    const Case& c = GetParam();
    ASSERT_LE(n, c.node_limit);
    ASSERT_EQ(g_board.count, n);
    uint8_t* f = frame_record_at(0, 0);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(frame_node_count(f), n);

    // Sequence numbers are 1..n and follow the draw order (front = n).
    std::vector<int> seqs;
    for (int k = 0; k < n; k++) seqs.push_back(stamp_sequence(frame_node_entry(f, k)));
    std::sort(seqs.begin(), seqs.end());
    for (int i = 0; i < n; i++) ASSERT_EQ(seqs[i], i + 1) << "sequence numbers have a gap";
    std::vector<bool> seen(n, false);
    for (int i = 0; i < n; i++) {
      int v = g_board.order[i];
      ASSERT_TRUE(v >= 0 && v < n && !seen[v]) << "draw order is not a permutation at " << i;
      seen[v] = true;
      ASSERT_EQ(stamp_sequence(frame_node_entry(f, v)), n - i) << "draw order " << i;
    }
    if (n > 0) {
      ASSERT_EQ(g_board.selected, g_board.order[0]);
    }

    std::vector<Key> keys;
    for (int v = 0; v < n; v++) {
      const uint8_t* rec = view_record(v);
      ASSERT_NE(rec, nullptr) << "view " << v;
      Key k = node_key(rec);
      ASSERT_EQ(k, stamp_key(frame_node_entry(f, v))) << "slot " << v << " is not its list entry";
      keys.push_back(k);
      const ModelNode* m = model_of(k);
      ASSERT_NE(m, nullptr) << "unknown node in slot " << v;
      EXPECT_EQ(std::string(node_title(rec)), m->title) << "slot " << v;
      EXPECT_EQ(rec[kNodeStatusOffset], m->status) << "slot " << v;
      EXPECT_EQ(rec[kNodePinnedOffset] != 0, m->pinned) << "slot " << v;
      EXPECT_EQ(view_rep(v), zoomed() ? kRepTitle : m->rep) << "slot " << v;

      int links = node_link_count(rec);
      ASSERT_LE(links, c.link_limit) << "slot " << v;
      std::vector<Key> targets;
      for (int i = 0; i < links; i++) {
        const uint8_t* b = rec + kNodeLinksBOffset + i * kNodeLinkEntrySize;
        NodeAddress t{rec_i32(b, 0), rec_i32(b, 4), rec_i32(b, 8), rec_i32(b, 12)};
        ASSERT_TRUE(t.selector == 0 && t.section == 0 && t.frame == 0 && t.slot >= 0 && t.slot < n)
            << "slot " << v << " link " << i << " aims outside the frame (slot " << t.slot << ")";
        Key aimed = stamp_key(rec + kNodeLinksAOffset + i * kNodeLinkEntrySize);
        ASSERT_EQ(node_key(node_record_at(t)), aimed)
            << "slot " << v << " link " << i << " aims at the wrong node";
        targets.push_back(aimed);
      }
      EXPECT_EQ(targets, m->links) << "links of slot " << v;
    }
    std::sort(keys.begin(), keys.end());
    ASSERT_TRUE(std::adjacent_find(keys.begin(), keys.end()) == keys.end()) << "a node twice";
    if (frames_left_ == 0) {
      EXPECT_EQ(g_board.scale, kLevelScale[level_]);
    }
  }

  // Closes the frame, reads the workspace back from disk and compares with
  // the state before closing.
  void reopen_and_compare() {
    struct Place {
      Key key;
      float x, y;  // board units relative to the origin
    };
    const float scale = g_board.scale;
    // One screen pixel of rounding at the scale shown.
    const float tolerance = std::ceil(scale) + 1.0f;
    const int origin_x = g_board.origin_x, origin_y = g_board.origin_y;
    std::vector<Place> front_to_back;
    for (int i = 0; i < g_board.count; i++) {
      int v = g_board.order[i];
      front_to_back.push_back({node_key(view_record(v)), (view_x(v) - origin_x) * scale,
                               (view_y(v) - origin_y) * scale});
    }

    board_close_frame();
    unload_workspace();
    ASSERT_EQ(check_workspace(), 0);
    ASSERT_EQ(load_workspace(), 0);
    board_open_frame(0, 0);
    ASSERT_TRUE(g_board.open);
    level_ = 0;
    frames_left_ = 0;

    EXPECT_EQ(g_board.origin_x, origin_x);
    EXPECT_EQ(g_board.origin_y, origin_y);
    ASSERT_NO_FATAL_FAILURE(check_frame());
    for (int i = 0; i < g_board.count; i++) {
      const Place& p = front_to_back[static_cast<size_t>(i)];
      int v = g_board.order[i];
      ASSERT_EQ(node_key(view_record(v)), p.key) << "draw order " << i;
      EXPECT_NEAR(view_x(v) - g_board.origin_x, p.x, tolerance) << "x of draw order " << i;
      EXPECT_NEAR(view_y(v) - g_board.origin_y, p.y, tolerance) << "y of draw order " << i;
    }
  }

  // [SECTION] Operations

  // Where a new node at (x, y) lands: wholly inside the board below the top
  // bar, stepped 24 right and down past the top-left corners of the others.
  void expected_spot(int* x, int* y) const {
    int w = zoomed() ? kTitleBarWidth : kCardWidth, h = zoomed() ? kTitleBarHeight : kCardHeight;
    int right = kW - w, bottom = kH - h;
    *x = std::clamp(*x, 0, right);
    *y = std::clamp(*y, kBoardVisibleTop, bottom);
    auto taken = [&] {
      for (int v = 0; v < g_board.count; v++)
        if (std::abs(view_x(v) - *x) <= 1 && std::abs(view_y(v) - *y) <= 1) return true;
      return false;
    };
    // Towards the side with room, around again past the far edge.
    int dx = *x + 24 > right ? -24 : 24, dy = *y + 24 > bottom ? -24 : 24;
    for (int tries = 0; tries <= kFrameNodeCapacity && taken(); tries++) {
      *x += dx;
      *y += dy;
      if (*x > right || *x < 0) *x = dx > 0 ? 0 : right;
      if (*y > bottom || *y < kBoardVisibleTop) *y = dy > 0 ? kBoardVisibleTop : bottom;
    }
  }

  // A create that the node limit refuses changes nothing, on disk either.
  template <typename Fn>
  void create(Fn make, const std::string& title, int x, int y) {
    const int n = g_board.count;
    if (n >= GetParam().node_limit) {
      const uint8_t* f = frame_record_at(0, 0);
      std::vector<uint8_t> list(f + kFrameNodeCountOffset, f + kFrameRecordSize);
      std::vector<int> order(g_board.order, g_board.order + n);
      int files = count_files(dir_);
      make();
      ASSERT_EQ(g_board.count, n) << "a node beyond the limit";
      f = frame_record_at(0, 0);
      EXPECT_TRUE(std::equal(list.begin(), list.end(), f + kFrameNodeCountOffset));
      EXPECT_EQ(std::vector<int>(g_board.order, g_board.order + n), order);
      EXPECT_EQ(count_files(dir_), files);
      refusals_++;
      return;
    }
    // The first node of a frame goes beside the centre; every node lands
    // inside the board and off the corners of the others.
    if (n == 0) x = kW / 2 - kFirstNodeDx, y = kH / 2 - kFirstNodeDy;
    expected_spot(&x, &y);
    make();
    ASSERT_EQ(g_board.count, n + 1);
    int v = new_view();
    ASSERT_NE(v, kNoView);
    EXPECT_EQ(g_board.order[0], v) << "a new node comes to the front";
    EXPECT_NEAR(view_x(v), x, 1);
    EXPECT_NEAR(view_y(v), y, 1);
    model_.push_back(
        {node_key(view_record(v)), stored_title(title), kStatusGrey, false, kRepCard, {}});
  }

  void op_create(Op op) {
    std::string title = random_title();
    int x = uniform(0, kW - 1), y = uniform(0, kH - 1);
    switch (op) {
      case kOpCreate:
        create([&] { node_create(title.c_str(), x, y); }, title, x, y);
        break;
      case kOpCreateTitled:
        create([&] { node_create_titled(title.c_str()); }, title, kW / 2 - kFirstNodeDx,
               kH / 2 - kFirstNodeDy);
        break;
      default:  // the quick note from the tool strip (the window centre), named afterwards
        create([] { node_create_note(false, kW / 2 - kFirstNodeDx, kH / 2 - kFirstNodeDy); }, "",
               kW / 2 - kFirstNodeDx, kH / 2 - kFirstNodeDy);
        if (chance(0.5) && g_board.count > 0) {
          board_node_rename(g_board.order[0], title.c_str());
          model_at(g_board.order[0]).title = stored_title(title);
        }
        break;
    }
  }

  void op_delete() {
    int v = any_view();
    Key gone = node_key(view_record(v));
    std::vector<Key> order;
    for (int i = 0; i < g_board.count; i++)
      if (g_board.order[i] != v) order.push_back(node_key(view_record(g_board.order[i])));
    // One draw of the generator per deletion keeps each seed's sequence.
    bool checked = chance(0.5);
    int deleted = node_delete(v);
    if (checked) {
      ASSERT_EQ(deleted, 0);
    }
    model_delete(gone);
    ASSERT_EQ(g_board.count, static_cast<int>(order.size()));
    for (int i = 0; i < g_board.count; i++)
      ASSERT_EQ(node_key(view_record(g_board.order[i])), order[static_cast<size_t>(i)])
          << "the others keep their draw order";
  }

  // Toggles between two nodes, directly or by the link gesture. A node at
  // the link limit must come out of it unchanged.
  void op_toggle(bool gesture) {
    int a = chance(0.5) ? busiest_view() : any_view(), b = any_view();
    if (a == b) {
      if (!gesture) return;
      // Finishing over the source, or over the empty board, makes nothing.
      board_start_link(a);
      ASSERT_TRUE(g_board.link.active);
      EXPECT_EQ(link_label_kind(a), 1);
      if (chance(0.5))
        board_node_click(a, view_x(a) + 5, view_y(a) + 5);
      else
        board_press(5, kH - 5);
      EXPECT_FALSE(g_board.link.active);
      return;
    }
    ModelNode &ma = model_at(a), &mb = model_at(b);
    const int limit = GetParam().link_limit;
    std::vector<uint8_t> full_a, full_b;
    auto at_limit = [limit](const ModelNode& m, Key to) {
      return static_cast<int>(m.links.size()) >= limit &&
             std::find(m.links.begin(), m.links.end(), to) == m.links.end();
    };
    if (at_limit(ma, mb.key)) full_a.assign(view_record(a), view_record(a) + kNodeRecordSize);
    if (at_limit(mb, ma.key)) full_b.assign(view_record(b), view_record(b) + kNodeRecordSize);
    if (gesture) {
      board_start_link(a);
      ASSERT_TRUE(g_board.link.active);
      bool b_holds = std::find(mb.links.begin(), mb.links.end(), ma.key) != mb.links.end();
      EXPECT_EQ(link_label_kind(b), b_holds ? 2 : 0);
      board_node_click(b, view_x(b) + 5, view_y(b) + 5);
      EXPECT_FALSE(g_board.link.active);
    } else {
      ASSERT_EQ(link_toggle(view_address(a), view_address(b), 0), 1);
    }
    model_toggle_one(ma, mb.key);
    model_toggle_one(mb, ma.key);
    if (!full_a.empty()) {
      EXPECT_TRUE(std::equal(full_a.begin(), full_a.end(), view_record(a)));
      refusals_++;
    }
    if (!full_b.empty()) {
      EXPECT_TRUE(std::equal(full_b.begin(), full_b.end(), view_record(b)));
      refusals_++;
    }
  }

  // One direction only, as map pins add them.
  void op_append() {
    int a = chance(0.75) ? busiest_view() : any_view(), b = any_view();
    if (a == b) return;
    ModelNode &ma = model_at(a), &mb = model_at(b);
    std::vector<uint8_t> before(view_record(a), view_record(a) + kNodeRecordSize);
    int r;
    {
      std::lock_guard<std::recursive_mutex> hold(StoreLock);
      r = append_link(view_address(a), view_address(b), false, 0, kLinkNoPin, kLinkNoPin);
    }
    if (static_cast<int>(ma.links.size()) >= GetParam().link_limit) {
      EXPECT_EQ(r, -1);
      EXPECT_TRUE(std::equal(before.begin(), before.end(), view_record(a)));
      refusals_++;
      return;
    }
    EXPECT_EQ(r, static_cast<int>(ma.links.size()));
    ma.links.push_back(mb.key);
  }

  void op_remove_link() {
    int v = busiest_view();
    ModelNode& m = model_at(v);
    int count = static_cast<int>(m.links.size());
    int i = uniform(0, count);  // count itself is no link
    if (i == count) {
      std::vector<uint8_t> before(view_record(v), view_record(v) + kNodeRecordSize);
      EXPECT_EQ(node_remove_link(view_address(v), i), -1);
      EXPECT_TRUE(std::equal(before.begin(), before.end(), view_record(v)));
      return;
    }
    EXPECT_EQ(node_remove_link(view_address(v), i), 0);
    m.links.erase(m.links.begin() + i);
  }

  void op_status() {
    int v = any_view(), s = uniform(0, kStatusCount - 1);
    EXPECT_EQ(node_set_field(v, kFieldStatus, s), 0);
    model_at(v).status = s;
    EXPECT_EQ(rec_i32(view_record(v), kNodeStatusDateOffset), kToday);
  }

  void op_pin() {
    int v = any_view();
    bool pin = chance(0.5);
    EXPECT_EQ(node_set_field(v, kFieldPinned, pin ? 1 : 0), 0);
    model_at(v).pinned = pin;
  }

  // Show and hide act only at scale 1, and only when there is a change.
  // Of the menu's three (show, hide, edit), two show.
  void op_show_hide() {
    int v = any_view();
    bool show = uniform(0, 2) != 1;
    ModelNode& m = model_at(v);
    int want = show ? kRepCard : kRepTitle;
    bool acts = !zoomed() && m.rep != want;
    EXPECT_EQ(node_show_content(v, show), acts ? 0 : 1) << (show ? "show" : "hide");
    if (acts) m.rep = want;
  }

  void op_select() {
    int v = any_view();
    EXPECT_TRUE(board_select(v));
    EXPECT_EQ(g_board.order[0], v);
  }

  void op_move() {
    int v = any_view();
    board_select(v);
    NodeViewMark at = board_marks().views[v];
    int dx = uniform(-300, 300), dy = uniform(-300, 300);
    board_node_drag(v, 0, 0, dx, dy, false);
    EXPECT_EQ(board_marks().views[v].x, at.x + dx);
    EXPECT_EQ(board_marks().views[v].y, at.y + dy);
  }

  // Pinned views keep their screen place, the others follow the origin,
  // which stays within its limits.
  void op_pan() {
    int spread = chance(0.2) ? 5000 : 300;
    int dx = uniform(-spread, spread), dy = uniform(-spread, spread);
    // Views may sit between pixels when zoomed out: compare the exact places.
    std::vector<NodeViewMark> at(board_marks().views, board_marks().views + g_board.count);
    int ox = g_board.origin_x, oy = g_board.origin_y;
    board_pan(dx, dy, false);
    int ax = std::clamp(ox + dx, kW - kPanLimitX, kPanLimitX) - ox;
    int ay = std::clamp(oy + dy, kH - kPanLimitY, kPanLimitY) - oy;
    EXPECT_EQ(g_board.origin_x, ox + ax);
    EXPECT_EQ(g_board.origin_y, oy + ay);
    for (int v = 0; v < g_board.count; v++) {
      bool pinned = model_at(v).pinned;
      const NodeViewMark& now = board_marks().views[v];
      EXPECT_EQ(now.x, at[static_cast<size_t>(v)].x + (pinned ? 0 : ax)) << v;
      EXPECT_EQ(now.y, at[static_cast<size_t>(v)].y + (pinned ? 0 : ay)) << v;
    }
  }

  void step_frames(int frames) {
    for (int i = 0; i < frames; i++) {
      board_animate(kW / 2, kH / 2);
      if (frames_left_ > 0) frames_left_--;
    }
    EXPECT_EQ(g_board.zoom.running, frames_left_ > 0);
  }

  // A wheel step starts an animation only when none runs and there is a
  // level in that direction; it may still be running at the next operation.
  void op_zoom() {
    int direction = chance(0.5) ? 1 : -1;
    int target = level_ - direction;
    bool starts = frames_left_ == 0 && target >= 0 && target < kLevels;
    if (chance(0.5))
      EXPECT_EQ(board_zoom_start(direction), starts);
    else
      board_zoom_wheel(direction * 120);
    EXPECT_EQ(g_board.zoom.running, starts || frames_left_ > 0);
    if (starts) {
      level_ = target;
      frames_left_ = kAnimationFrames;
    }
    step_frames(chance(0.3) ? 0 : uniform(0, kAnimationFrames + 1));
  }

  void op_arrange() {
    static constexpr ArrangeMode kModes[] = {kArrangeCompact, kArrangeSpaced, kArrangeByStatus};
    ArrangeMode mode = kModes[uniform(0, 2)];
    bool checked = chance(0.5);
    int placed = board_arrange_views(mode);
    if (checked) {
      EXPECT_EQ(placed, g_board.count);
    }
    for (ModelNode& m : model_) m.rep = kRepTitle;
    // No two views end up on the same spot.
    std::vector<std::pair<int, int>> spots;
    for (int v = 0; v < g_board.count; v++) spots.emplace_back(view_x(v), view_y(v));
    std::sort(spots.begin(), spots.end());
    EXPECT_TRUE(std::adjacent_find(spots.begin(), spots.end()) == spots.end()) << "mode " << mode;
  }

  void op_rename() {
    int v = any_view();
    std::string title = random_title();
    board_node_rename(v, title.c_str());
    model_at(v).title = stored_title(title);
  }

  void op_jump() {
    int v = any_view();
    board_jump_to_view(v);
    EXPECT_EQ(g_board.order[0], v);
    if (model_at(v).pinned) {
      EXPECT_EQ(view_x(v), kW / 2 - kJumpDx);
      EXPECT_EQ(view_y(v), kH / 2 - kJumpDy);
    }
  }

  void run_op(Op op) {
    bool needs_node = op != kOpCreate && op != kOpCreateNote && op != kOpCreateTitled &&
                      op != kOpPan && op != kOpZoom && op != kOpFrames && op != kOpReopen;
    if (needs_node && g_board.count == 0) return;
    switch (op) {
      case kOpCreate:
      case kOpCreateNote:
      case kOpCreateTitled:
        op_create(op);
        break;
      case kOpDelete:
        op_delete();
        break;
      case kOpToggle:
        op_toggle(false);
        break;
      case kOpGesture:
        op_toggle(true);
        break;
      case kOpAppend:
        op_append();
        break;
      case kOpRemoveLink:
        op_remove_link();
        break;
      case kOpStatus:
        op_status();
        break;
      case kOpPin:
        op_pin();
        break;
      case kOpShowHide:
        op_show_hide();
        break;
      case kOpSelect:
        op_select();
        break;
      case kOpMove:
        op_move();
        break;
      case kOpPan:
        op_pan();
        break;
      case kOpZoom:
        op_zoom();
        break;
      case kOpFrames:
        step_frames(uniform(1, kAnimationFrames));
        break;
      case kOpArrange:
        op_arrange();
        break;
      case kOpRename:
        op_rename();
        break;
      case kOpJump:
        op_jump();
        break;
      case kOpReopen:
        reopen_and_compare();
        break;
      case kOpCount:
        break;
    }
  }

  std::mt19937 rng_;
  std::string dir_;
  std::vector<ModelNode> model_;
  int level_ = 0;        // zoom level the board is at or heading to
  int frames_left_ = 0;  // animation frames until the level is reached
  int next_title_ = 0;
  int refusals_ = 0;
  int most_nodes_ = 0, most_links_ = 0;
};

const char* const kOpNames[kOpCount] = {
    "create",      "create note", "create titled", "delete",    "toggle", "gesture", "append",
    "remove link", "status",      "pin",           "show/hide", "select", "move",    "pan",
    "zoom",        "frames",      "arrange",       "rename",    "jump",   "reopen"};

TEST_P(BoardModelTest, RandomOperationsKeepTheModel) {
  const Case& c = GetParam();
  std::discrete_distribution<int> pick(c.mix->begin(), c.mix->end());
  for (int step = 0; step < c.steps; step++) {
    Op op = static_cast<Op>(pick(rng_));
    SCOPED_TRACE("step " + std::to_string(step) + ": " + kOpNames[op]);
    ASSERT_NO_FATAL_FAILURE(run_op(op));
    ASSERT_NO_FATAL_FAILURE(check_frame());
    ASSERT_FALSE(HasFailure());
    most_nodes_ = std::max(most_nodes_, g_board.count);
    for (const ModelNode& m : model_)
      most_links_ = std::max(most_links_, static_cast<int>(m.links.size()));
    if (chance(0.3)) g_model_now++;
    // Read back from disk in the middle, wherever the run stands.
    if (step == c.steps / 3 || step == 2 * c.steps / 3) {
      SCOPED_TRACE("reopening");
      ASSERT_NO_FATAL_FAILURE(reopen_and_compare());
      ASSERT_FALSE(HasFailure());
    }
  }
  SCOPED_TRACE("final reopening");
  ASSERT_NO_FATAL_FAILURE(reopen_and_compare());
  // The runs are meant to reach the limits; a mix that stops doing so
  // tests less than it claims.
  if (c.mix == &kGrowth) {
    EXPECT_EQ(most_nodes_, c.node_limit);
    EXPECT_EQ(most_links_, c.link_limit);
    EXPECT_GT(refusals_, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, BoardModelTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
