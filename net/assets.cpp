// Asset worker: fetches the fixed asset files into "<base>/assets" once per
// start. A missing host or a failed row is silent; the row is tried again at
// the next start because its file is still missing.
#include <pthread.h>

#include <cstdio>

#include "core/state.h"
#include "net/net.h"

#ifndef BREVIX_ASSET_HOST
#define BREVIX_ASSET_HOST ""
#endif

namespace {

constexpr const char* kBuildAssetHost = BREVIX_ASSET_HOST;

struct AssetRow {
  const char* local_format;  // %s is the base directory
  const char* remote_path;
};

constexpr int kAssetCount = 4;
// Rows before this one go into "assets"; it and later ones into "assets/prolite".
constexpr int kFirstProliteRow = 3;
constexpr AssetRow kAssetTable[kAssetCount] = {
    {"%s/assets/taci", "/assets/taci"},
    {"%s/assets/taci2", "/assets/taci2"},
    {"%s/assets/pcon", "/assets/pcon"},
    {"%s/assets/prolite/assess.jx", "/assets/prolite/assess.jx"},
};
static_assert(sizeof kAssetTable / sizeof kAssetTable[0] == kAssetCount);

void download_row(const AssetRow& row, const char* host) {
  char local[kPathCapacity];
  char url[kUrlCapacity];
  if (snprintf(local, sizeof local, row.local_format, g_app.base_dir) >= kPathCapacity) return;
  if (snprintf(url, sizeof url, "http://%s%s", host, row.remote_path) >= kUrlCapacity) return;
  download_file(local, url);
}

// "<base>/<name>"; false when it does not fit.
bool make_base_folder(const char* name) {
  char dir[kPathCapacity];
  if (snprintf(dir, sizeof dir, "%s/%s", g_app.base_dir, name) >= kPathCapacity) return false;
  make_directory(dir);
  return true;
}

void* asset_thread(void*) {
  run_asset_worker();
  return nullptr;
}

}  // namespace

int start_detached_thread(void* (*fn)(void*), void* arg) {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return -1;
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  pthread_t thread;
  int rc = pthread_create(&thread, &attr, fn, arg);
  pthread_attr_destroy(&attr);
  return rc == 0 ? 0 : -1;
}

void run_asset_worker() {
  const char* host = g_net.asset_host[0] ? g_net.asset_host : kBuildAssetHost;
  if (host[0] && g_app.base_dir[0] && make_base_folder("assets")) {
    for (int i = 0; i < kFirstProliteRow; i++) download_row(kAssetTable[i], host);
    make_base_folder("assets/prolite");
    for (int i = kFirstProliteRow; i < kAssetCount; i++) download_row(kAssetTable[i], host);
  }
  g_net.asset_runs_finished.fetch_add(1, std::memory_order_release);
}

int start_asset_worker() { return start_detached_thread(asset_thread, nullptr); }
