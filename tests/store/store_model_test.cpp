// A randomized model test of the workspace store: for each fixed seed a few
// hundred store operations run on a fresh workspace while a small model
// keeps what must hold (sections, frames per slot, nodes per frame with
// their titles, body markers, embedded-item counts and links). Every step
// checks the in-memory tables against the model; refused operations must
// leave every workspace file as it was; at a few points the workspace is
// closed and read back from disk, where only what was saved may reappear.
// Now and then a frame record, node record or body is damaged and the
// workspace opened again: no node is lost (a damaged frame lists its nodes
// again), the damaged bytes are copied aside, and a damaged file that could
// not be copied is never written by any later operation.
#include <sys/stat.h>

#include <algorithm>
#include <compare>
#include <cstring>
#include <ctime>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "store_fixture.h"
#include "tests/store/stamp_model.h"

namespace {

// Small limits so that full sections, full frames and full link tables are
// reached often within a few hundred steps.
constexpr int kFrameLimit = 4, kNodeLimit = 5, kLinkLimit = 3;
constexpr int kFrameNameMax = kFrameNameSize - 1, kTitleMax = kNodeTitleSize - 1;
constexpr const char* kInitialBody = "\n\n\n";

// What a node record and body hold, once in memory and once on disk.
struct NodeData {
  std::string title, body;
  int items = 0;
};

struct Link {
  Key target;
  NodeAddress at;
};

struct ModelNode {
  Key key;
  NodeData mem, disk;
  std::vector<Link> links;  // saved on every change, so memory and disk agree
};

struct ModelFrame {
  bool live = true;
  std::string name;
  Key key;
  std::vector<ModelNode> nodes;
  // A deleted frame's nodes stay in the slot table until the slot is reused
  // or the workspace is reopened, so links to them still resolve.
  std::vector<ModelNode> ghosts;
};

struct ModelSection {
  std::string name;
  std::vector<ModelFrame> frames;
};

// Path to (inode, size, content hash). Node files are only ever replaced
// through a rename or created, so their inode shows every write; the other
// files are also written in place and are hashed whole.
struct FileState {
  ino_t ino;
  off_t size;
  size_t hash;
  auto operator<=>(const FileState&) const = default;
};
using Snapshot = std::map<std::string, FileState>;

struct Case {
  const char* name;
  uint32_t seed;
  int steps;
  int section_weight;  // high enough in one case to reach the section limit
  int damage_weight;
};

constexpr int kCopyNames = 9;  // "<file>.damaged", "<file>.damaged2" ...
using Bytes = std::vector<uint8_t>;

std::string copy_name(const std::string& file, int k) {
  return file + ".damaged" + (k == 1 ? std::string() : std::to_string(k));
}

// A whole file in one read (checked on every step, so not byte by byte);
// empty when it cannot be read.
Bytes file_bytes(const std::string& path) {
  Bytes out;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return out;
  if (fseek(f, 0, SEEK_END) == 0) {
    long n = ftell(f);
    if (n > 0 && fseek(f, 0, SEEK_SET) == 0) {
      out.resize(static_cast<size_t>(n));
      out.resize(fread(out.data(), 1, out.size(), f));
    }
  }
  fclose(f);
  return out;
}
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class StoreModelTest : public StoreTest, public ::testing::WithParamInterface<Case> {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    g_app.limits.frames_per_section = kFrameLimit;
    g_app.limits.nodes_per_frame = kNodeLimit;
    g_app.limits.links_per_node = kLinkLimit;
    rng_.seed(GetParam().seed);
    g_app.shared_random = static_cast<int32_t>(GetParam().seed % 2147483646u) + 1;
    tm start{};
    start.tm_year = 2026 - 1900, start.tm_mon = 2, start.tm_mday = 5, start.tm_hour = 10;
    start.tm_isdst = -1;
    g_model_now = mktime(&start);
    g_store_clock = model_clock;
  }

  void TearDown() override {
    g_store_clock = nullptr;
    StoreTest::TearDown();
  }

  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  bool chance(int percent) { return pick(100) < percent; }

  // [SECTION] Model lookups

  // The node the slot table holds at an address, as the model sees it.
  const ModelNode* model_at(NodeAddress a) const {
    if (a.selector != 0 || a.section < 0 || a.section >= static_cast<int>(sections_.size()))
      return nullptr;
    const ModelSection& s = sections_[a.section];
    if (a.frame < 0 || a.frame >= static_cast<int>(s.frames.size())) return nullptr;
    const ModelFrame& f = s.frames[a.frame];
    const std::vector<ModelNode>& list = f.live ? f.nodes : f.ghosts;
    if (a.slot < 0 || a.slot >= static_cast<int>(list.size())) return nullptr;
    return &list[a.slot];
  }

  bool link_sound(const Link& l) const {
    const ModelNode* t = model_at(l.at);
    return t && t->key.time == l.target.time;  // random numbers are not compared
  }

  std::vector<NodeAddress> live_nodes() const {
    std::vector<NodeAddress> out;
    for (int s = 0; s < static_cast<int>(sections_.size()); s++)
      for (int j = 0; j < static_cast<int>(sections_[s].frames.size()); j++) {
        const ModelFrame& f = sections_[s].frames[j];
        if (!f.live) continue;
        for (int k = 0; k < static_cast<int>(f.nodes.size()); k++) out.push_back({0, s, j, k});
      }
    return out;
  }

  std::vector<std::pair<int, int>> live_frames() const {
    std::vector<std::pair<int, int>> out;
    for (int s = 0; s < static_cast<int>(sections_.size()); s++)
      for (int j = 0; j < static_cast<int>(sections_[s].frames.size()); j++)
        if (sections_[s].frames[j].live) out.push_back({s, j});
    return out;
  }

  // A node of a frame in use, drawn at random; false when there is none.
  bool random_node(NodeAddress* out) {
    auto all = live_nodes();
    if (all.empty()) return false;
    *out = all[pick(static_cast<int>(all.size()))];
    return true;
  }

  // A frame in use drawn at random (true); now and then, or when there is
  // none, the slot just past some section's entries, which holds no frame.
  bool random_frame(int missing_percent, int* s, int* j) {
    auto frames = live_frames();
    if (frames.empty() || chance(missing_percent)) {
      *s = pick(static_cast<int>(sections_.size()));
      *j = static_cast<int>(sections_[*s].frames.size());
      return false;
    }
    std::tie(*s, *j) = frames[pick(static_cast<int>(frames.size()))];
    return true;
  }

  ModelNode& node(NodeAddress a) { return sections_[a.section].frames[a.frame].nodes[a.slot]; }

  // A record save writes everything but the body, unless the record's
  // file is damaged and could not be copied aside.
  void saved_record(ModelNode& n) {
    if (guard(n.key) & kGuardRecord) return;
    n.disk.title = n.mem.title;
    n.disk.items = n.mem.items;
  }

  // kGuard* bits of a node's files that the store must not write.
  int guard(const Key& k) const {
    auto it = blocked_nodes_.find(k);
    return it == blocked_nodes_.end() ? 0 : it->second;
  }
  bool frame_blocked(int s, int j) const {
    return blocked_frames_.count(sections_[s].frames[j].key);
  }

  // [SECTION] Disk snapshots

  Snapshot snapshot() const {
    Snapshot out;
    const std::string node_side = ws() + "1/";
    for (const auto& e : std::filesystem::recursive_directory_iterator(ws())) {
      if (!e.is_regular_file()) continue;
      std::string p = e.path().string();
      struct stat st;
      EXPECT_EQ(stat(p.c_str(), &st), 0) << p;
      size_t hash = 0;
      if (p.compare(0, node_side.size(), node_side) != 0) {
        std::string bytes(static_cast<size_t>(st.st_size), '\0');
        FILE* f = fopen(p.c_str(), "rb");
        EXPECT_NE(f, nullptr) << p;
        if (f) {
          EXPECT_EQ(fread(bytes.data(), 1, bytes.size(), f), bytes.size()) << p;
          fclose(f);
        }
        hash = std::hash<std::string>{}(bytes);
      }
      out[p] = {st.st_ino, st.st_size, hash};
    }
    return out;
  }

  static std::string differences(const Snapshot& before, const Snapshot& after) {
    std::string out;
    for (const auto& [path, state] : before) {
      auto it = after.find(path);
      if (it == after.end())
        out += "removed " + path + "\n";
      else if (it->second != state)
        out += "changed " + path + "\n";
    }
    for (const auto& [path, state] : after)
      if (!before.count(path)) out += "added " + path + "\n";
    return out;
  }

  // [SECTION] Checks

  // The in-memory tables against the model.
  void check_tables(const std::string& where) {
    SCOPED_TRACE(where);
    ASSERT_EQ(rec_i32(g_store.root, kRootCountOffset), static_cast<int>(sections_.size()));
    for (int s = 0; s < static_cast<int>(sections_.size()); s++) {
      const ModelSection& ms = sections_[s];
      const uint8_t* name = g_store.root + kRootNamesOffset + s * kRootNameSize;
      ASSERT_EQ(std::string(reinterpret_cast<const char*>(name)), ms.name) << s;
      const uint8_t* image = g_store.sections[s].image;
      ASSERT_EQ(rec_i32(image, kSectionCountOffset), static_cast<int>(ms.frames.size())) << s;
      int live = 0;
      for (int j = 0; j < static_cast<int>(ms.frames.size()); j++) {
        const ModelFrame& mf = ms.frames[j];
        const uint8_t* entry = image + kSectionEntriesOffset + j * kStampSize;
        ASSERT_EQ(stamp_kind(entry), mf.live ? kKindFrame : kKindDeletedFrame) << s << "/" << j;
        ASSERT_EQ(stamp_key(entry), mf.key) << s << "/" << j;
        if (!mf.live) continue;
        live++;
        check_frame(s, j, mf);
      }
      ASSERT_EQ(live_frame_count(s), live) << s;
    }
  }

  void check_frame(int s, int j, const ModelFrame& mf) {
    SCOPED_TRACE("frame " + std::to_string(s) + "/" + std::to_string(j));
    uint8_t* f = frame_record_at(s, j);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::string(frame_name(f)), mf.name);
    ASSERT_EQ(stamp_key(f + kFrameCreatedOffset), mf.key);
    ASSERT_EQ(frame_node_count(f), static_cast<int>(mf.nodes.size()));
    for (int k = 0; k < kFrameNodeCapacity; k++) {
      NodeAddress a{0, s, j, k};
      uint8_t* rec = node_record_at(a);
      if (k >= static_cast<int>(mf.nodes.size())) {
        ASSERT_EQ(rec, nullptr) << k;
        continue;
      }
      const ModelNode& mn = mf.nodes[k];
      const uint8_t* entry = frame_node_entry(f, k);
      ASSERT_EQ(stamp_sequence(entry), k + 1) << k;
      ASSERT_EQ(stamp_key(entry), mn.key) << k;
      ASSERT_NE(rec, nullptr) << k;
      ASSERT_EQ(stamp_key(rec + kNodeCreatedOffset), mn.key) << k;
      ASSERT_EQ(std::string(node_title(rec)), mn.mem.title) << k;
      ASSERT_EQ(std::string(reinterpret_cast<const char*>(node_body(rec))), mn.mem.body) << k;
      ASSERT_EQ(count_embedded_items(a), mn.mem.items == kNodeItemCapacity ? -1 : mn.mem.items);
      ASSERT_EQ(node_link_count(rec), static_cast<int>(mn.links.size())) << k;
      for (int i = 0; i < static_cast<int>(mn.links.size()); i++) {
        const Link& l = mn.links[i];
        ASSERT_EQ(stamp_time(node_link(rec, kNodeLinksAOffset, i)), l.target.time) << k << ":" << i;
        const uint8_t* b = node_link(rec, kNodeLinksBOffset, i);
        NodeAddress at{rec_i32(b, 0), rec_i32(b, 4), rec_i32(b, 8), rec_i32(b, 12)};
        ASSERT_EQ(std::vector<int>({at.selector, at.section, at.frame, at.slot}),
                  std::vector<int>({l.at.selector, l.at.section, l.at.frame, l.at.slot}))
            << k << ":" << i;
      }
    }
  }

  // Closes the workspace and opens it again; the model forgets what was
  // never written and applies what loading does. Frames whose file is
  // damaged now are rebuilt: together they list again every node they held
  // (and possibly nodes deleted earlier, whose files stay); the model then
  // takes them as loaded, as it does nodes whose own files were damaged.
  void reopen_and_compare(const std::string& where) {
    SCOPED_TRACE("reopen " + where);
    Snapshot before = snapshot();
    std::vector<std::pair<int, int>> rebuilt;
    for (auto [s, j] : live_frames()) {
      const Key& k = sections_[s].frames[j].key;
      if (blocked_frames_.count(k) || damaged_frames_.count(k)) rebuilt.push_back({s, j});
    }
    ASSERT_EQ(reopen(), 0);
    for (const auto& [path, state] : before)
      ASSERT_TRUE(std::filesystem::exists(path)) << "files are never deleted: " << path;
    for (const auto& [path, bytes] : copied_) {
      bool kept = false;
      for (int k = 1; k <= kCopyNames && !kept; k++) kept = file_bytes(copy_name(path, k)) == bytes;
      ASSERT_TRUE(kept) << "no copy of the damaged " << path;
    }
    ASSERT_NO_FATAL_FAILURE(check_blocked_files());
    if (sections_.size() == 1) {
      add_standard_section("任务", "我的任务");
      add_standard_section("检查表", "我的检查表");
    }
    ASSERT_NO_FATAL_FAILURE(adopt_rebuilt_frames(rebuilt));
    for (ModelSection& ms : sections_)
      for (ModelFrame& mf : ms.frames) {
        mf.ghosts.clear();
        for (ModelNode& n : mf.nodes) n.mem = n.disk;
      }
    std::set<Key> adopted;
    for (int s = 0; s < static_cast<int>(sections_.size()); s++)
      for (int j = 0; j < static_cast<int>(sections_[s].frames.size()); j++) {
        ModelFrame& mf = sections_[s].frames[j];
        if (!mf.live) continue;
        bool whole_frame = std::count(rebuilt.begin(), rebuilt.end(), std::pair{s, j}) > 0;
        for (int k = 0; k < static_cast<int>(mf.nodes.size()); k++) {
          ModelNode& n = mf.nodes[k];
          if (!whole_frame && !damaged_nodes_.count(n.key) && !guard(n.key)) continue;
          ASSERT_NO_FATAL_FAILURE(adopt_node(NodeAddress{0, s, j, k}, &n));
          adopted.insert(n.key);
        }
      }
    for (ModelSection& ms : sections_)
      for (ModelFrame& mf : ms.frames)
        for (ModelNode& n : mf.nodes)
          if (!adopted.count(n.key))
            std::erase_if(n.links, [this](const Link& l) { return !link_sound(l); });
    for (int s = 0; s < static_cast<int>(sections_.size()); s++)
      for (int j = 0; j < static_cast<int>(sections_[s].frames.size()); j++)
        if (!sections_[s].frames[j].live) {
          ASSERT_EQ(frame_record_at(s, j), nullptr);
        }
    copied_.clear();
    damaged_frames_.clear();
    damaged_nodes_.clear();
    check_tables(where);
  }

  // The rebuilt frames list again every node they held, each with what its
  // files hold; the model then takes their lists as loaded.
  void adopt_rebuilt_frames(const std::vector<std::pair<int, int>>& rebuilt) {
    std::map<Key, NodeAddress> listed;
    for (auto [s, j] : rebuilt) {
      const uint8_t* f = frame_record_at(s, j);
      ASSERT_NE(f, nullptr);
      for (int k = 0; k < frame_node_count(f); k++)
        listed[stamp_key(frame_node_entry(const_cast<uint8_t*>(f), k))] = NodeAddress{0, s, j, k};
    }
    for (auto [s, j] : rebuilt)
      for (const ModelNode& n : sections_[s].frames[j].nodes) {
        auto it = listed.find(n.key);
        ASSERT_NE(it, listed.end()) << "node " << n.disk.title << " of a damaged frame is lost";
        if (damaged_nodes_.count(n.key) || guard(n.key)) continue;
        const uint8_t* rec = node_record_at(it->second);
        ASSERT_NE(rec, nullptr);
        ASSERT_EQ(std::string(node_title(rec)), n.disk.title);
        ASSERT_EQ(std::string(reinterpret_cast<const char*>(node_body(const_cast<uint8_t*>(rec)))),
                  n.disk.body);
      }
    for (auto [s, j] : rebuilt) {
      ModelFrame& mf = sections_[s].frames[j];
      mf.name = frame_name(frame_record_at(s, j));
      mf.nodes.assign(static_cast<size_t>(frame_node_count(frame_record_at(s, j))), ModelNode{});
    }
  }

  // The model takes a node as the tables hold it.
  void adopt_node(NodeAddress a, ModelNode* n) {
    uint8_t* rec = node_record_at(a);
    ASSERT_NE(rec, nullptr);
    n->key = stamp_key(frame_node_entry(frame_record_at(a.section, a.frame), a.slot));
    int items = count_embedded_items(a);
    n->mem = {node_title(rec), reinterpret_cast<const char*>(node_body(rec)),
              items < 0 ? kNodeItemCapacity : items};
    n->disk = n->mem;
    n->links.clear();
    for (int i = 0; i < node_link_count(rec); i++) {
      const uint8_t* b = node_link(rec, kNodeLinksBOffset, i);
      n->links.push_back(
          {stamp_key(node_link(rec, kNodeLinksAOffset, i)),
           NodeAddress{rec_i32(b, 0), rec_i32(b, 4), rec_i32(b, 8), rec_i32(b, 12)}});
    }
  }

  // A damaged file that could not be copied aside keeps its bytes.
  void check_blocked_files() {
    for (const auto& [path, bytes] : blocked_files_)
      ASSERT_EQ(file_bytes(path), bytes) << "a damaged file without a copy was written: " << path;
  }

  // The store adds these itself on the second opening; their stamps are
  // read back from the tables.
  void add_standard_section(const char* section, const char* frame) {
    int s = static_cast<int>(sections_.size());
    ModelFrame f;
    f.name = frame;
    const uint8_t* rec = frame_record_at(s, 0);
    ASSERT_NE(rec, nullptr) << section;
    f.key = stamp_key(rec + kFrameCreatedOffset);
    sections_.push_back({section, {f}});
  }

  // [SECTION] Operations: each returns true when it should change nothing
  // on disk.

  bool op_create_section() {
    int n = static_cast<int>(sections_.size());
    std::string name;
    switch (pick(5)) {
      case 0:
        name = sections_[pick(n)].name;  // duplicate
        break;
      case 1:
        name = std::string(kRootNameMaxText + 1, 'L');
        break;
      case 2:
        name = "";
        break;
      case 3:  // exactly 20 bytes
        name = "s" + std::to_string(counter_++);
        name += std::string(kRootNameMaxText - name.size(), 'x');
        break;
      default:
        name = "s" + std::to_string(counter_++);
    }
    int expected = n;
    if (n >= kMaxSections)
      expected = -1;
    else if (name.empty() || name.size() > kRootNameMaxText)
      expected = -2;
    else if (std::any_of(sections_.begin(), sections_.end(),
                         [&](const ModelSection& s) { return s.name == name; }))
      expected = -3;
    EXPECT_EQ(create_section(name.c_str()), expected) << "'" << name << "'";
    if (expected < 0) return true;
    sections_.push_back({name, {}});
    return false;
  }

  bool op_create_frame() {
    int n = static_cast<int>(sections_.size());
    int s = chance(5) ? (chance(50) ? -1 : n) : pick(n);
    bool usable = s >= 0 && s < n;
    int m = usable ? static_cast<int>(sections_[s].frames.size()) : 0;
    int slot = chance(50) ? -1 : pick(m + 3) - 1;
    if (slot == -1 && chance(30)) slot = -2;
    std::string name = "f" + std::to_string(counter_++);
    if (chance(20)) name += std::string(40, 'n');
    uint8_t stamp[kStampSize];
    bool with_stamp = chance(50);
    if (with_stamp) make_stamp(stamp, kKindFrame);

    int expected = slot;
    if (!usable) {
      expected = -3;
    } else if (slot == -1) {
      expected = m;
      for (int j = m - 1; j >= 0; j--)
        if (!sections_[s].frames[j].live) expected = j;
      if (m >= kFrameLimit) expected = -3;
    } else if (slot < 0 || slot > m || (slot == m && m >= kFrameLimit) ||
               (slot < m && sections_[s].frames[slot].live)) {
      expected = -3;
    }
    NodeAddress a = create_frame(name.c_str(), with_stamp ? stamp : nullptr, slot, s);
    if (expected < 0) {
      EXPECT_EQ(a.selector, -3) << s << "/" << slot;
      return true;
    }
    EXPECT_EQ(a.selector, 0) << s << "/" << slot;
    EXPECT_EQ(a.frame, expected);
    if (a.selector != 0) return false;
    const uint8_t* rec = frame_record_at(s, expected);
    EXPECT_NE(rec, nullptr);
    if (!rec) return false;
    ModelFrame f;
    f.name = name.substr(0, kFrameNameMax);
    f.key = stamp_key(rec + kFrameCreatedOffset);
    if (with_stamp) {
      EXPECT_EQ(stamp_key(stamp), f.key) << "the caller's stamp follows";
    }
    std::vector<ModelFrame>& frames = sections_[s].frames;
    if (expected == m)
      frames.push_back(f);
    else
      frames[expected] = f;
    return false;
  }

  bool op_rename_frame() {
    auto frames = live_frames();
    std::string name = "r" + std::to_string(counter_++);
    if (chance(20)) name += std::string(40, 'r');
    if (frames.empty() || chance(15)) {
      int s = pick(static_cast<int>(sections_.size()));
      int slot = chance(50) ? -1 : static_cast<int>(sections_[s].frames.size());
      EXPECT_EQ(rename_frame(name.c_str(), s, slot), -1);
      return true;
    }
    auto [s, j] = frames[pick(static_cast<int>(frames.size()))];
    EXPECT_EQ(rename_frame(name.c_str(), s, j), 0);
    sections_[s].frames[j].name = name.substr(0, kFrameNameMax);
    return frame_blocked(s, j);  // in memory only
  }

  bool op_delete_frame() {
    int s = pick(static_cast<int>(sections_.size()));
    if (chance(40)) s = 0;  // where the last frame is guarded
    std::vector<ModelFrame>& frames = sections_[s].frames;
    int m = static_cast<int>(frames.size());
    int slot = pick(m + 2) - 1;
    if (chance(50)) {  // mostly a frame still in use
      for (int j = 0; j < m; j++)
        if (frames[j].live) slot = j;
    }
    int live = static_cast<int>(
        std::count_if(frames.begin(), frames.end(), [](const ModelFrame& f) { return f.live; }));
    int expected = 0;
    bool changes = false;
    if (live == 0 || slot < 0 || slot >= m)
      expected = -1;
    else if (!frames[slot].live)
      expected = 0;  // already deleted
    else if (s == 0 && live == 1)
      expected = -2;
    else
      changes = true;
    EXPECT_EQ(delete_frame(s, slot), expected) << s << "/" << slot << " live " << live;
    if (!changes) return true;
    frames[slot].live = false;
    frames[slot].ghosts = std::move(frames[slot].nodes);
    frames[slot].nodes.clear();
    return false;
  }

  bool op_create_node() {
    auto frames = live_frames();
    uint8_t stamp[kStampSize];
    static constexpr int kKinds[] = {101, 102, 103, 104, 105, 106, 107, 108, 110};
    make_stamp(stamp, kKinds[pick(9)]);
    std::string title = "t" + std::to_string(counter_++);
    if (chance(15)) title += std::string(200, 'T');
    if (frames.empty() || chance(10)) {
      // No loaded frame there, or a stamp that is no node's.
      int s = pick(static_cast<int>(sections_.size()));
      int f = static_cast<int>(sections_[s].frames.size());
      if (!frames.empty() && chance(50)) {
        std::tie(s, f) = frames[pick(static_cast<int>(frames.size()))];
        set_stamp_kind(stamp, kKindFrame);
      }
      EXPECT_EQ(create_node_record(title.c_str(), stamp, s, f).selector, -1);
      return true;
    }
    auto [s, j] = frames[pick(static_cast<int>(frames.size()))];
    std::vector<ModelNode>& nodes = sections_[s].frames[j].nodes;
    int c = static_cast<int>(nodes.size());
    NodeAddress a = create_node_record(title.c_str(), stamp, s, j);
    if (c >= kNodeLimit) {
      EXPECT_EQ(a.selector, -3);
      EXPECT_EQ(a.slot, c);
      return true;
    }
    if (frame_blocked(s, j)) {
      EXPECT_EQ(a.selector, -2) << "a frame that is not written takes no node";
      return true;
    }
    EXPECT_EQ(a.selector, 0);
    EXPECT_EQ(a.slot, c);
    if (a.selector != 0) return false;
    ModelNode mn;
    mn.key = stamp_key(stamp);
    mn.mem = {title.substr(0, kTitleMax), kInitialBody, 0};
    mn.disk = mn.mem;
    nodes.push_back(mn);
    return false;
  }

  bool op_delete_node() {
    auto all = live_nodes();
    if (all.empty() || chance(15)) {
      // Same random number as a node, another second: no match.
      auto frames = live_frames();
      if (frames.empty()) return true;
      auto [s, j] = frames[pick(static_cast<int>(frames.size()))];
      uint8_t stamp[kStampSize];
      make_stamp(stamp, kKindStickyNote);
      const std::vector<ModelNode>& nodes = sections_[s].frames[j].nodes;
      if (!nodes.empty()) {
        const uint8_t* rec = node_record_at({0, s, j, pick(static_cast<int>(nodes.size()))});
        memcpy(stamp, rec + kNodeCreatedOffset, kStampSize);
        stamp[kStampSecondOffset] = static_cast<uint8_t>((stamp[kStampSecondOffset] + 30) % 60);
      }
      for (const ModelNode& n : nodes)
        if (n.key == stamp_key(stamp)) return false;  // drawn onto a real one: skip
      EXPECT_EQ(delete_node_record(s, j, stamp), -1);
      return true;
    }
    NodeAddress a = all[pick(static_cast<int>(all.size()))];
    uint8_t stamp[kStampSize];
    memcpy(stamp, node_record_at(a) + kNodeCreatedOffset, kStampSize);
    EXPECT_EQ(delete_node_record(a.section, a.frame, stamp), 0);
    std::vector<ModelNode>& nodes = sections_[a.section].frames[a.frame].nodes;
    nodes.erase(nodes.begin() + a.slot);
    return frame_blocked(a.section, a.frame);  // in memory only
  }

  bool op_save_node() {
    auto all = live_nodes();
    if (all.empty() || chance(10)) {
      NodeAddress bad = all.empty() ? NodeAddress{0, 0, 0, kNodeLimit} : all[0];
      if (!all.empty()) bad.selector = 1;
      int mode = all.empty() ? 0 : 3;
      if (!all.empty() && chance(50)) mode = -1, bad.selector = 0;
      EXPECT_EQ(save_node(mode, bad), -1);
      return true;
    }
    NodeAddress a = all[pick(static_cast<int>(all.size()))];
    ModelNode& n = node(a);
    uint8_t* rec = node_record_at(a);
    if (chance(60)) {
      n.mem.title = "e" + std::to_string(counter_++);
      copy_text_field(rec + kNodeTitleOffset, kNodeTitleSize, n.mem.title.c_str());
    }
    if (chance(60)) {
      n.mem.body = "b" + std::to_string(counter_++);
      strcpy(reinterpret_cast<char*>(node_body(rec)), n.mem.body.c_str());
    }
    int mode = pick(3);
    int g = guard(n.key);
    bool refused = (mode == 0 && (g & kGuardRecord)) || (mode == 2 && g);
    EXPECT_EQ(save_node(mode, a), refused ? -2 : 0) << mode;
    if (mode != 1) saved_record(n);
    if (mode == 2 && !(g & kGuardBody)) n.disk.body = n.mem.body;
    return mode == 1 || (mode == 0 && (g & kGuardRecord)) ||
           (mode == 2 && g == (kGuardRecord | kGuardBody));
  }

  bool op_items() {
    NodeAddress a;
    if (!random_node(&a)) return true;
    static constexpr int kCounts[] = {0, 1, 3, kNodeItemCapacity - 1, kNodeItemCapacity};
    int used = kCounts[pick(5)];
    uint8_t* rec = node_record_at(a);
    for (int i = 0; i < kNodeItemCapacity; i++)
      set_rec_i32(rec, kNodeItemsOffset + i * kNodeItemSize + kItemTypeOffset,
                  i < used ? kItemPicture : kItemFree);
    node(a).mem.items = used;
    EXPECT_EQ(count_embedded_items(a), used == kNodeItemCapacity ? -1 : used);
    EXPECT_EQ(count_embedded_items({0, a.section, a.frame, kFrameNodeCapacity - 1}), -2);
    return true;  // memory only until the next record save
  }

  bool op_append_link() {
    NodeAddress a;
    if (!random_node(&a)) return true;
    ModelNode& n = node(a);
    if (chance(10)) {
      EXPECT_EQ(append_link(a, {0, a.section, a.frame, kFrameNodeCapacity - 1}, false, 0,
                            kLinkNoPin, kLinkNoPin),
                -2);
      return true;
    }
    NodeAddress t = a;
    random_node(&t);
    bool pin = chance(30);
    int r = append_link(a, t, pin, static_cast<uint8_t>(pick(256)), pin ? 7 : kLinkNoPin,
                        pin ? 9 : kLinkNoPin);
    if (n.links.size() >= static_cast<size_t>(kLinkLimit)) {
      EXPECT_EQ(r, -1);
      return true;
    }
    EXPECT_EQ(r, static_cast<int>(n.links.size()));
    n.links.push_back({node(t).key, t});
    saved_record(n);
    return false;
  }

  bool op_remove_link() {
    NodeAddress a;
    if (!random_node(&a)) return true;
    ModelNode& n = node(a);
    int l = static_cast<int>(n.links.size());
    int i = pick(l + 2) - 1;
    if (i < 0 || i >= l) {
      EXPECT_EQ(remove_link(a, i), -1) << i;
      return true;
    }
    EXPECT_EQ(remove_link(a, i), 0);
    n.links.erase(n.links.begin() + i);
    saved_record(n);
    return false;
  }

  bool op_check_links() {
    NodeAddress a;
    if (!random_node(&a)) return true;
    ModelNode& n = node(a);
    size_t before = n.links.size();
    std::erase_if(n.links, [this](const Link& l) { return !link_sound(l); });
    int removed = static_cast<int>(before - n.links.size());
    EXPECT_EQ(check_node_links(a), removed);
    if (removed == 0) return true;
    saved_record(n);
    return false;
  }

  bool op_reload() {
    int s, j;
    if (!random_frame(10, &s, &j)) {
      EXPECT_EQ(reload_frame_nodes(s, j), -1);
      return true;
    }
    // A file that is still damaged leaves its node as memory holds it.
    int expected = 0;
    for (ModelNode& n : sections_[s].frames[j].nodes) {
      int g = guard(n.key);
      if (expected == 0 && g) expected = g & kGuardRecord ? -4 : -5;
      if (!g) n.mem = n.disk;
    }
    EXPECT_EQ(reload_frame_nodes(s, j), expected);
    return true;  // reads only
  }

  bool op_save_frame() {
    int s, j;
    if (!random_frame(20, &s, &j)) {
      EXPECT_EQ(save_frame_record(s, j), -2);
      return true;
    }
    bool blocked = frame_blocked(s, j);
    EXPECT_EQ(save_frame_record(s, j), blocked ? -3 : 0);
    return blocked;
  }

  // Damages a frame record, node record or body of the model on disk, now
  // and then after taking every copy name, and opens the workspace again.
  bool op_damage() {
    auto frames = live_frames();
    auto nodes = live_nodes();
    std::string path;
    Bytes bytes;
    bool frame = !frames.empty() && (nodes.empty() || chance(50));
    int part = kGuardRecord;
    Key key;
    if (frame) {
      auto [s, j] = frames[pick(static_cast<int>(frames.size()))];
      path = frame_file(s, j);
      key = sections_[s].frames[j].key;
      bytes = read_bytes(path);
      int c = 0;
      int how = pick(4);
      if (bytes.size() != kFrameRecordSize)
        how = 4;  // damaged already: garbage instead
      else
        c = rec_i32(bytes.data(), kFrameNodeCountOffset);
      switch (how) {
        case 0:
          set_rec_i32(bytes.data(), kFrameSizeOffset, kFrameRecordSize + 1);
          break;
        case 1:
          if (c > 0) {
            set_rec_i32(bytes.data(), kFrameNodeCountOffset, pick(c));
            break;
          }
          [[fallthrough]];
        case 2:
          if (c > 0) {
            set_stamp_kind(bytes.data() + kFrameNodeListOffset + pick(c) * kStampSize, kKindFrame);
            break;
          }
          [[fallthrough]];
        case 3:
          bytes.resize(static_cast<size_t>(pick(kFrameRecordSize)));
          break;
        default:
          bytes.assign(static_cast<size_t>(pick(40)), 0x5A);
      }
    } else {
      if (nodes.empty()) return true;
      NodeAddress a = nodes[pick(static_cast<int>(nodes.size()))];
      key = node(a).key;
      if (chance(40)) part = kGuardBody;
      path = node_file(a, part == kGuardBody);
      bytes = read_bytes(path);
      if (bytes.size() != kNodeRecordSize)
        bytes.assign(static_cast<size_t>(pick(40)), 0x5A);  // damaged already
      else if (part == kGuardRecord && chance(30))
        set_rec_i32(bytes.data(), kNodeSizeOffset, 0);
      else
        bytes.resize(static_cast<size_t>(pick(kNodeRecordSize)));
    }
    write_bytes(path, bytes);
    bool blocked = blocked_files_.count(path) > 0;
    if (!blocked && chance(25)) {
      for (int k = 1; k <= kCopyNames; k++)
        if (!std::filesystem::exists(copy_name(path, k))) write_bytes(copy_name(path, k), {0x44});
      blocked = true;
    }
    if (blocked) {
      blocked_files_[path] = bytes;
      if (frame)
        blocked_frames_.insert(key);
      else
        blocked_nodes_[key] |= part;
    } else {
      copied_[path] = bytes;
      if (frame)
        damaged_frames_.insert(key);
      else
        damaged_nodes_.insert(key);
    }
    reopen_and_compare("after damage");
    return false;
  }

  void run() {
    ASSERT_EQ(load_workspace(), kStoreFresh);
    {
      ModelFrame f;
      f.name = "我的文档";
      f.key = stamp_key(frame_record_at(0, 0) + kFrameCreatedOffset);
      sections_.push_back({"new", {f}});
    }
    ASSERT_NO_FATAL_FAILURE(check_tables("fresh"));

    using Op = bool (StoreModelTest::*)();
    struct Weighted {
      const char* name;
      Op op;
      int weight;
    };
    const Weighted ops[] = {
        {"create_section", &StoreModelTest::op_create_section, GetParam().section_weight},
        {"create_frame", &StoreModelTest::op_create_frame, 10},
        {"rename_frame", &StoreModelTest::op_rename_frame, 4},
        {"delete_frame", &StoreModelTest::op_delete_frame, 6},
        {"create_node", &StoreModelTest::op_create_node, 16},
        {"delete_node", &StoreModelTest::op_delete_node, 7},
        {"save_node", &StoreModelTest::op_save_node, 14},
        {"items", &StoreModelTest::op_items, 4},
        {"append_link", &StoreModelTest::op_append_link, 12},
        {"remove_link", &StoreModelTest::op_remove_link, 5},
        {"check_links", &StoreModelTest::op_check_links, 6},
        {"reload", &StoreModelTest::op_reload, 5},
        {"save_frame", &StoreModelTest::op_save_frame, 3},
        {"damage", &StoreModelTest::op_damage, GetParam().damage_weight},
    };
    int total = 0;
    for (const Weighted& w : ops) total += w.weight;

    const int steps = GetParam().steps;
    for (int step = 0; step < steps; step++) {
      if (chance(60)) g_model_now++;  // otherwise the next stamps share a second
      int roll = pick(total);
      const Weighted* w = ops;
      while (roll >= w->weight) roll -= (w++)->weight;
      std::string where = "step " + std::to_string(step) + " " + w->name;
      SCOPED_TRACE(where);
      Snapshot before = snapshot();
      bool unchanged = (this->*(w->op))();
      if (unchanged) {
        ASSERT_EQ(differences(before, snapshot()), "");
      }
      ASSERT_FALSE(HasFailure());
      ASSERT_NO_FATAL_FAILURE(check_blocked_files());
      ASSERT_NO_FATAL_FAILURE(check_tables(where));
      if (step % 60 == 59) {
        ASSERT_NO_FATAL_FAILURE(reopen_and_compare(where));
      }
    }
    ASSERT_NO_FATAL_FAILURE(reopen_and_compare("end"));
  }

  std::mt19937 rng_;
  std::vector<ModelSection> sections_;
  int counter_ = 0;
  // Damage: files damaged since the last opening, with the bytes a copy
  // must hold, and the frames and nodes they belong to; files whose copy
  // names were all taken (never to be written again), and what they block.
  std::map<std::string, Bytes> copied_, blocked_files_;
  std::set<Key> damaged_frames_, damaged_nodes_, blocked_frames_;
  std::map<Key, int> blocked_nodes_;
};

TEST_P(StoreModelTest, RandomOperationsMatchTheModelInMemoryAndOnDisk) { run(); }

const Case kCases[] = {
    {"Seed1", 1u, 300, 4, 2},
    {"Seed2024", 2024u, 300, 4, 2},
    {"Seed77", 77u, 300, 4, 2},
    {"Seed90210Crowded", 90210u, 300, 30, 2},
    {"Seed4242Damaged", 4242u, 300, 4, 14},
    {"Seed31337Damaged", 31337u, 300, 4, 14},
};

INSTANTIATE_TEST_SUITE_P(Seeds, StoreModelTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
