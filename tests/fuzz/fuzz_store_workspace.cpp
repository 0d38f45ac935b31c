// Damaged workspaces. A small workspace (two frames, linked nodes) is made
// once; each input damages one of its files (root index, section file,
// frame record, node record or body) by patching, cutting or replacing it,
// and may first take every name a copy of that file could get. The
// integrity pass and the load then run over it and every record that loads
// is read and link-checked. Nothing may crash or step outside its buffers.
//
// When the damage hit a frame record, node record or body, the workspace
// must still load; every node whose own files are intact is there with its
// title and body (a node whose list entry the damage turned into another
// node's name is the one thing no loader can tell); a file the store counts
// as damaged is copied aside before it is written, or never written. The
// program's writes at exit (every frame and node saved) and a second
// opening must keep all of that. The pristine tree is put back before the
// next input.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/state.h"
#include "store/files.h"
#include "store/store.h"

namespace {

namespace fs = std::filesystem;

constexpr int kCopyNames = 9;  // "<file>.damaged", "<file>.damaged2" ...
constexpr uint8_t kTakeCopyNames = 0x80;

struct PristineFile {
  std::string path;
  std::vector<uint8_t> bytes;
};

// What a node of the pristine workspace must still show.
struct PristineNode {
  int64_t time;
  int random;
  std::string title, body;
  std::string record_path, body_path, frame_path;
  int entry;  // its index in its frame's node list
};

std::string g_dir;
std::string g_document;
std::vector<PristineFile> g_files;
std::vector<PristineNode> g_nodes;

// Stops the run with a message: libFuzzer keeps the input.
[[noreturn]] void fault(const char* what, const std::string& detail) {
  fprintf(stderr, "fuzz_store_workspace: %s: %s\n", what, detail.c_str());
  abort();
}

std::vector<uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void write_file(const std::string& path, const uint8_t* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

NodeAddress add_node(int frame, const char* title) {
  uint8_t stamp[kStampSize];
  make_stamp(stamp, kKindStickyNote);
  return create_node_record(title, stamp, 0, frame);
}

void make_workspace() {
  app_state_reset();
  store_reset();
  g_app.shared_random = 4242;
  // In memory where there is a memory file system: the store syncs every write.
  char pattern[] = "/dev/shm/brevix-fuzz-store-XXXXXX";
  char fallback[] = "/tmp/brevix-fuzz-store-XXXXXX";
  const char* made = mkdtemp(pattern);
  if (!made) made = mkdtemp(fallback);
  if (!made) abort();
  g_dir = made;
  std::atexit([] { fs::remove_all(g_dir); });
  g_document = g_dir + "/doc.qdx";
  if (set_workspace(g_document.c_str()) != 0 || load_workspace() != kStoreFresh) abort();
  NodeAddress second = create_frame("second", nullptr, -1, 0);
  NodeAddress a = add_node(0, "a"), b = add_node(0, "b"), c = add_node(second.frame, "c");
  if (second.selector != 0 || a.selector != 0 || b.selector != 0 || c.selector != 0) abort();
  append_link(a, b, false, 0, kLinkNoPin, kLinkNoPin);
  append_link(b, a, false, 0, kLinkNoPin, kLinkNoPin);
  append_link(c, a, false, 0, kLinkNoPin, kLinkNoPin);
  const char* bodies[] = {"body of a", "body of b", "body of c"};
  int i = 0;
  for (NodeAddress n : {a, b, c}) {
    uint8_t* rec = node_record_at(n);
    strcpy(reinterpret_cast<char*>(node_body(rec)), bodies[i++]);
    if (save_node(2, n) != 0) abort();
    const uint8_t* created = rec + kNodeCreatedOffset;
    char record[kStorePathCapacity], body[kStorePathCapacity], frame[kStorePathCapacity];
    if (build_existing_path(record, node_kind(rec), created, false) != 0 ||
        build_existing_path(body, node_kind(rec), created, true) != 0 ||
        build_existing_path(frame, kKindFrame, frame_record_at(0, n.frame) + kFrameCreatedOffset,
                            false) != 0)
      abort();
    g_nodes.push_back({stamp_time(created), stamp_random(created), node_title(rec),
                       reinterpret_cast<const char*>(node_body(rec)), record, body, frame, n.slot});
  }
  unload_workspace();
  for (const auto& e : fs::recursive_directory_iterator(g_dir))
    if (e.is_regular_file()) g_files.push_back({e.path().string(), read_file(e.path().string())});
}

void restore_workspace() {
  fs::remove_all(g_dir);
  for (const PristineFile& f : g_files) {
    fs::create_directories(fs::path(f.path).parent_path());
    write_file(f.path, f.bytes.data(), f.bytes.size());
  }
}

// First byte: which file; second: how (its top bit: take the copy names
// first). The rest is the damage.
const PristineFile& damage(const uint8_t* data, size_t size, std::vector<uint8_t>* out) {
  const PristineFile& f = g_files[data[0] % g_files.size()];
  std::vector<uint8_t>& bytes = *out;
  bytes = f.bytes;
  const uint8_t* rest = data + 2;
  size_t n = size - 2;
  switch ((data[1] & ~kTakeCopyNames) % 3) {
    case 0:  // patches: u16 offset (scaled over the file), one byte
      for (size_t i = 0; i + 3 <= n && !bytes.empty(); i += 3) {
        size_t at = (static_cast<size_t>(rest[i]) | static_cast<size_t>(rest[i + 1]) << 8) *
                    bytes.size() / 65536;
        bytes[at] = rest[i + 2];
      }
      break;
    case 1:  // cut to a length taken from the input
      if (n >= 2)
        bytes.resize((static_cast<size_t>(rest[0]) | static_cast<size_t>(rest[1]) << 8) *
                     bytes.size() / 65536);
      break;
    default:  // replaced whole
      bytes.assign(rest, rest + n);
      break;
  }
  write_file(f.path, bytes.data(), bytes.size());
  if (data[1] & kTakeCopyNames) {
    for (int k = 1; k <= kCopyNames; ++k) {
      std::string name = f.path + ".damaged" + (k == 1 ? "" : std::to_string(k));
      write_file(name, reinterpret_cast<const uint8_t*>("x"), 1);
    }
  }
  return f;
}

// Whether the store counts these bytes, as the file at path, as damaged.
bool counts_as_damaged(const std::string& path, const std::vector<uint8_t>& bytes) {
  auto holds = [&](int size) {
    std::vector<uint8_t> rec(static_cast<size_t>(size), 0);
    memcpy(rec.data(), bytes.data(), bytes.size() < rec.size() ? bytes.size() : rec.size());
    return rec;
  };
  bool whole = false;
  for (const PristineNode& n : g_nodes) {
    if (path == n.record_path) {
      whole = bytes.size() == size_t(kNodeRecordSize);
      return node_record_damaged(holds(kNodeRecordSize).data(), whole);
    }
    if (path == n.body_path) return bytes.size() != size_t(kNodeBodySize);
  }
  if (path.size() > 6 && path.compare(path.size() - 6, 6, ".frame") == 0 &&
      path.find("root.frame") == std::string::npos) {
    whole = bytes.size() == size_t(kFrameRecordSize);
    return frame_record_damaged(holds(kFrameRecordSize).data(), whole);
  }
  return false;
}

bool is_record_file(const std::string& path) {
  for (const PristineNode& n : g_nodes)
    if (path == n.record_path || path == n.body_path || path == n.frame_path) return true;
  return false;
}

// Whether the damage turned a node's list entry into the name of another
// file (kind, time or random changed) while its frame still reads whole.
bool entry_renamed(const PristineNode& n, const std::string& path,
                   const std::vector<uint8_t>& bytes) {
  if (path != n.frame_path || counts_as_damaged(path, bytes)) return false;
  size_t at = size_t(kFrameNodeListOffset) + size_t(n.entry) * kStampSize;
  const std::vector<uint8_t>* pristine = nullptr;
  for (const PristineFile& f : g_files)
    if (f.path == path) pristine = &f.bytes;
  if (!pristine || bytes.size() < at + kStampSize) return true;
  static const int kNameBytes[] = {kStampKindOffset,     kStampKindOffset + 1,   kStampSecondOffset,
                                   kStampRandomOffset,   kStampRandomOffset + 1, kStampYearOffset,
                                   kStampYearOffset + 1, kStampMonthOffset,      kStampDayOffset,
                                   kStampHourOffset,     kStampMinuteOffset};
  for (int b : kNameBytes)
    if (bytes[at + b] != (*pristine)[at + b]) return true;
  return false;
}

// Every node whose files are intact is loaded with its title and body.
void check_nodes(const std::string& damaged_path, const std::vector<uint8_t>& bytes,
                 const char* when) {
  for (const PristineNode& n : g_nodes) {
    if (entry_renamed(n, damaged_path, bytes)) continue;
    bool own_files_intact = damaged_path != n.record_path && damaged_path != n.body_path;
    const uint8_t* found = nullptr;
    for (int s = 0; s < kRootEntryCapacity && !found; ++s)
      for (int f = 0; f < kSectionEntryCapacity && !found; ++f) {
        uint8_t* frame = live_frame_record_at(s, f);
        for (int k = 0; frame && k < frame_node_count(frame) && !found; ++k) {
          // Known by the name its list entry gives it: a damaged record may
          // hold another stamp.
          const uint8_t* entry = frame_node_entry(frame, k);
          if (stamp_time(entry) == n.time && stamp_random(entry) == n.random)
            found = node_record_at(NodeAddress{0, s, f, k});
        }
      }
    if (!found) fault(when, "node lost: " + n.title);
    if (!own_files_intact) continue;
    uint8_t* rec = const_cast<uint8_t*>(found);
    if (n.title != node_title(rec)) fault(when, "title changed: " + n.title);
    if (n.body != reinterpret_cast<const char*>(node_body(rec)))
      fault(when, "body changed: " + n.title);
  }
}

// A damaged file is as it was damaged, or a copy of it is.
void check_damaged_file_kept(const std::string& path, const std::vector<uint8_t>& bytes,
                             bool names_taken, const char* when) {
  if (!counts_as_damaged(path, bytes)) return;
  if (read_file(path) == bytes) return;
  if (names_taken) fault(when, "damaged file without a copy was written: " + path);
  for (int k = 1; k <= kCopyNames; ++k)
    if (read_file(path + ".damaged" + (k == 1 ? "" : std::to_string(k))) == bytes) return;
  fault(when, "damaged file written without a copy: " + path);
}

// What the program writes at exit: every frame and every node.
void save_everything() {
  for (int s = 0; s < kRootEntryCapacity; ++s)
    for (int f = 0; f < kSectionEntryCapacity; ++f) {
      const uint8_t* frame = live_frame_record_at(s, f);
      if (!frame) continue;
      save_frame_record(s, f);
      for (int k = 0; k < frame_node_count(frame); ++k) save_node(2, NodeAddress{0, s, f, k});
    }
}

void read_everything() {
  for (int s = 0; s < kRootEntryCapacity; ++s) {
    for (int k = 0; k < kSectionEntryCapacity; ++k) {
      uint8_t* frame = frame_record_at(s, k);
      if (!frame) continue;
      (void)frame_name(frame);
      reload_frame_nodes(s, k);
      int count = frame_node_count(frame);
      for (int slot = 0; slot < kFrameNodeCapacity && slot < count; ++slot) {
        NodeAddress a{0, s, k, slot};
        const uint8_t* n = node_record_at(a);
        if (!n) continue;
        (void)node_title(n);
        count_embedded_items(a);
        check_node_links(a);
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (g_files.empty()) make_workspace();
  if (size < 2) return 0;
  std::vector<uint8_t> bytes;
  const std::string path = damage(data, size, &bytes).path;
  bool names_taken = data[1] & kTakeCopyNames;
  bool record = is_record_file(path);
  int checked = check_workspace();
  int loaded = checked == 0 ? load_workspace() : -1;
  if (record && loaded < 0) fault("load", "refused after damage to " + path);
  if (loaded >= 0) {
    read_everything();
    if (record) {
      check_nodes(path, bytes, "first opening");
      check_damaged_file_kept(path, bytes, names_taken, "first opening");
      save_everything();
      check_damaged_file_kept(path, bytes, names_taken, "writes at exit");
      unload_workspace();
      if (check_workspace() != 0 || load_workspace() < 0) fault("load", "second opening refused");
      check_nodes(path, bytes, "second opening");
      check_damaged_file_kept(path, bytes, names_taken, "second opening");
    }
  }
  unload_workspace();
  restore_workspace();
  return 0;
}
