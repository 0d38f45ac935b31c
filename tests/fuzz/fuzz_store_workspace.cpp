// Damaged workspaces. A small workspace (two frames, linked nodes) is made
// once; each input damages one of its files (root index, section file,
// frame record, node record or body) by patching, cutting or replacing it.
// The integrity pass and the load then run over it and every record that
// loads is read and link-checked. Nothing may crash or step outside its
// buffers. The pristine tree is put back before the next input.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/state.h"
#include "store/store.h"

namespace {

namespace fs = std::filesystem;

struct PristineFile {
  std::string path;
  std::vector<uint8_t> bytes;
};

std::string g_dir;
std::string g_document;
std::vector<PristineFile> g_files;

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

// First byte: which file; second: how. The rest is the damage.
void damage(const uint8_t* data, size_t size) {
  const PristineFile& f = g_files[data[0] % g_files.size()];
  std::vector<uint8_t> bytes = f.bytes;
  const uint8_t* rest = data + 2;
  size_t n = size - 2;
  switch (data[1] % 3) {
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
  damage(data, size);
  if (check_workspace() == 0 && load_workspace() >= 0) read_everything();
  unload_workspace();
  restore_workspace();
  return 0;
}
