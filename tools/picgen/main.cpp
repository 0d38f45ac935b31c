// brevix-picgen [res_dir docs_dir]: draws every picture into res_dir
// (gfx/res), removes pictures no longer drawn there (the TEST_ pictures
// stay), and writes docs_dir/picture-list.txt and docs_dir/contact-sheet.png.
//
// Before drawing it checks that every name the program's name tables and
// plain-name list use is among the pictures drawn, so a table can never
// name a picture the set lacks.
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gfx/gfx.h"
#include "gfx/theme.h"
#include "tools/picgen/picgen.h"

namespace {

// Builds the picture list once into g_jobs and stops if a table name lacks a drawn picture or a
// name repeats. Otherwise it draws each job and writes it under res_dir, as JPEG for the wallpaper
// and PNG for the rest. Removing old files, the list and the contact sheet all read the same
// g_jobs and the images held in main's vector, so those images are dropped only after both
// documents are written. The exit status is 1 when the check fails, the list fills kMaxPictures,
// or any picture cannot be written.
constexpr int kMaxPictures = 4096;
constexpr int kWallpaperQuality = 92;
constexpr const char* kWallpaperName = "START_WALLPAPER";
constexpr const char* kKeepPrefix = "TEST_";
constexpr int kSheetWidth = 1900;
constexpr int kSheetPad = 10, kSheetCaption = 13, kSheetHeader = 34;
constexpr int kCaptionPx = 10;
constexpr uint32_t kSheetBack = 0x2B2B2B, kCaptionInk = 0xE8E8E8;

// Filled once by list_pictures in main; g_job_count says how many leading entries are valid, and
// every helper here scans only that prefix.
PictureJob g_jobs[kMaxPictures];
int g_job_count;

// Linear search by exact name; check_names calls it once per table slot.
bool drawn(const char* name) {
  for (int i = 0; i < g_job_count; ++i)
    if (strcmp(g_jobs[i].name, name) == 0) return true;
  return false;
}

// A slot is a fixed-width name that may use all kNameSlot bytes with no terminator, so strnlen
// bounds the read and the string holds only the used bytes.
std::string slot_name(const NameSlot slot) { return std::string(slot, strnlen(slot, kNameSlot)); }

// Every name a table can load must be drawn; names must be unique.
int check_names() {
  int missing = 0;
  for (int i = 0; i < kElementCount; ++i) {
    const ElementNames& e = kElementNames[i];
    if (!e.element) {
      fprintf(stderr, "picgen: element table entry %d is empty\n", i);
      ++missing;
      continue;
    }
    // Each element keeps per_theme slots for every theme, back to back, so kThemeCount * per_theme
    // slots are checked.
    for (int k = 0; k < kThemeCount * e.per_theme; ++k) {
      std::string n = slot_name(e.slots[k]);
      if (!drawn(n.c_str())) {
        fprintf(stderr, "picgen: %s names %s, which is not drawn\n", e.element, n.c_str());
        ++missing;
      }
    }
  }
  for (int k = 0; k < kPlainNameCount; ++k) {
    std::string n = slot_name(kPlainNames[k]);
    if (!drawn(n.c_str())) {
      fprintf(stderr, "picgen: plain name %s is not drawn\n", n.c_str());
      ++missing;
    }
  }
  // Pairwise check: a name drawn three times forms three pairs, so it gives three messages and
  // adds three to the count.
  for (int i = 0; i < g_job_count; ++i)
    for (int j = i + 1; j < g_job_count; ++j)
      if (strcmp(g_jobs[i].name, g_jobs[j].name) == 0) {
        fprintf(stderr, "picgen: %s is drawn twice\n", g_jobs[i].name);
        ++missing;
      }
  // Counts every problem instead of stopping at the first, so one run reports them all; main
  // treats any nonzero count as failure.
  return missing;
}

bool is_wallpaper(const PictureJob& j) { return strcmp(j.name, kWallpaperName) == 0; }

std::string picture_path(const char* dir, const PictureJob& j) {
  // START_WALLPAPER becomes dir/START_WALLPAPER.jpg and any other name dir/<name>.png;
  // remove_stale keeps files by the same extension choice.
  return std::string(dir) + "/" + j.name + (is_wallpaper(j) ? ".jpg" : ".png");
}

// Pictures of earlier runs that are no longer drawn.
void remove_stale(const char* dir) {
  DIR* d = opendir(dir);
  if (!d) return;
  while (dirent* ent = readdir(d)) {
    std::string f = ent->d_name;
    // Uses the last dot, so a.b.png has stem a.b; the . and .. entries give the extension "." and
    // are skipped like other non-picture files.
    size_t dot = f.rfind('.');
    if (dot == std::string::npos) continue;
    std::string ext = f.substr(dot), stem = f.substr(0, dot);
    // .bmp files are looked at too, but no job keeps one, so each .bmp not starting with TEST_ is
    // deleted.
    if (ext != ".png" && ext != ".jpg" && ext != ".bmp") continue;
    if (stem.rfind(kKeepPrefix, 0) == 0) continue;
    bool keep = false;
    // A file survives only if its stem names a job and its extension matches that job's kind, so a
    // leftover START_WALLPAPER.png is removed.
    for (int i = 0; i < g_job_count && !keep; ++i)
      keep = stem == g_jobs[i].name &&
             ext == (is_wallpaper(g_jobs[i]) ? std::string(".jpg") : std::string(".png"));
    if (!keep) unlink((std::string(dir) + "/" + f).c_str());
  }
  closedir(d);
}

// [SECTION] CONTACT SHEET
// Sections per theme; every picture is shown keyed over the colour it sits
// on, its name below.

struct Cell {
  int job;
  int x, y, w, h;
};

IMAGE* sheet_caption_font_image(IMAGE* im) {
  usefontex(-kCaptionPx, 0, "Tahoma", 0, 0, kFontWeightNormal, false, false, false, im);
  backmode(kBackTransparent, im);
  pencolor(kCaptionInk, im);
  return im;
}

void write_contact_sheet(IMAGE** pictures, const char* path) {
  IMAGE* probe = sheet_caption_font_image(makeimage(8, 8));
  std::vector<Cell> cells;
  std::vector<std::pair<int, int>> headers;  // y, theme
  // section starts at -2, below every theme value (-1 means no theme), so the first picture always
  // opens a header.
  int x = kSheetPad, y = kSheetPad, row_h = 0, section = -2;
  // Theme by theme, the pictures of no theme last.
  std::vector<int> order(g_job_count);
  for (int i = 0; i < g_job_count; ++i) order[i] = i;
  // No-theme pictures (-1) rank as kThemeCount, after the themes; stable_sort keeps list order
  // inside each theme.
  auto rank = [](int theme) { return theme < 0 ? kThemeCount : theme; };
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return rank(g_jobs[a].theme) < rank(g_jobs[b].theme); });
  for (int i : order) {
    if (g_jobs[i].theme != section) {
      section = g_jobs[i].theme;
      // Before every header but the first, skip the last row's height plus a double gap.
      y += row_h + (cells.empty() ? 0 : kSheetPad * 2);
      headers.push_back({y, section});
      y += kSheetHeader;
      x = kSheetPad;
      row_h = 0;
    }
    // A cell is as wide as its picture or its caption, whichever is wider, measured in the probe's
    // caption font.
    int w = std::max(imagewidth(pictures[i]), measurewidth(g_jobs[i].name, probe));
    int h = imageheight(pictures[i]) + kSheetCaption + 4;
    // Wrap when the cell would pass the right margin: at x 1750 a 200-wide cell ends at 1950 >
    // 1890, so it moves to x 10 on the next row.
    if (x + w > kSheetWidth - kSheetPad) {
      x = kSheetPad;
      y += row_h + kSheetPad;
      row_h = 0;
    }
    cells.push_back({i, x, y, w, h});
    x += w + kSheetPad;
    row_h = std::max(row_h, h);
  }
  int height = y + row_h + kSheetPad;
  // The height is known only once layout is done, so the sheet is made afterwards.
  IMAGE* sheet = makeimage(kSheetWidth, height);
  fillcolor(kSheetBack, sheet);
  fillbox(0, 0, kSheetWidth, height, sheet);
  sheet_caption_font_image(sheet);
  for (auto& hd : headers) {
    const char* title = hd.second < 0 ? "no theme" : kPalettes[hd.second].theme;
    usefontex(-18, 0, "Tahoma", 0, 0, kFontWeightBold, false, false, false, sheet);
    textat(kSheetPad, hd.first + 6, title, sheet);
  }
  // The header loop left the sheet on the bold title font, so the caption font is set again before
  // the names are drawn.
  sheet_caption_font_image(sheet);
  for (const Cell& c : cells) {
    const PictureJob& j = g_jobs[c.job];
    uint32_t back = picture_backdrop(j);
    int pw = imagewidth(pictures[c.job]), ph = imageheight(pictures[c.job]);
    // Fills the picture's area with the colour it is meant to sit on, so its key-coloured parts
    // show that backdrop after the blend.
    fillcolor(back, sheet);
    fillbox(c.x, c.y, c.x + pw, c.y + ph, sheet);
    putimage_keyblend(sheet, pictures[c.job], c.x, c.y, kButtonKey, kButtonAlpha);
    textat(c.x, c.y + ph + 2, j.name, sheet);
  }
  if (writepng(sheet, path) != 0) fprintf(stderr, "picgen: cannot write %s\n", path);
  dropimage(sheet);
  dropimage(probe);
}

void write_list(IMAGE** pictures, const char* path) {
  FILE* f = fopen(path, "w");
  if (!f) {
    fprintf(stderr, "picgen: cannot write %s\n", path);
    return;
  }
  int png = 0, jpeg = 0;
  // The wallpaper counts as JPEG and every other picture as PNG, matching how main writes them.
  for (int i = 0; i < g_job_count; ++i) (is_wallpaper(g_jobs[i]) ? jpeg : png)++;
  fprintf(f, "# Interface pictures: name, file kind, width x height, element.\n");
  fprintf(f, "# %d pictures: %d PNG, %d JPEG.\n", g_job_count, png, jpeg);
  // One line per job in list order: the name padded to 32, the kind, width x height, then the
  // element name.
  for (int i = 0; i < g_job_count; ++i)
    fprintf(f, "%-32s %-4s %4d x %-4d %s\n", g_jobs[i].name,
            is_wallpaper(g_jobs[i]) ? "JPEG" : "PNG", imagewidth(pictures[i]),
            imageheight(pictures[i]), g_jobs[i].element->name);
  fclose(f);
}

}  // namespace

int main(int argc, char** argv) {
  // BREVIX_SOURCE_DIR is joined to the literal at compile time, so the defaults point into the
  // source tree.
  const char* res_dir = argc > 1 ? argv[1] : BREVIX_SOURCE_DIR "/gfx/res";
  const char* docs_dir = argc > 2 ? argv[2] : BREVIX_SOURCE_DIR "/docs";
  g_job_count = list_pictures(g_jobs, kMaxPictures);
  // list_pictures returns at most the capacity, so a full buffer cannot be told from a cut-off one
  // and counts as too many.
  if (g_job_count >= kMaxPictures) {
    fprintf(stderr, "picgen: more than %d pictures\n", kMaxPictures);
    return 1;
  }
  // Checking before drawing leaves res_dir and docs_dir untouched when a table is wrong.
  if (check_names() != 0) return 1;

  std::vector<IMAGE*> pictures(g_job_count);
  int failed = 0;
  for (int i = 0; i < g_job_count; ++i) {
    // A failed write is counted but drawing goes on, so every failing path is reported.
    pictures[i] = draw_picture(g_jobs[i]);
    std::string out = picture_path(res_dir, g_jobs[i]);
    int rc = is_wallpaper(g_jobs[i]) ? writejpeg(pictures[i], out.c_str(), kWallpaperQuality)
                                     : writepng(pictures[i], out.c_str());
    if (rc != 0) {
      fprintf(stderr, "picgen: cannot write %s\n", out.c_str());
      ++failed;
    }
  }
  // Keeps files by name and extension alone, after all writes, so whether a write succeeded does
  // not change what is kept.
  remove_stale(res_dir);
  write_list(pictures.data(), (std::string(docs_dir) + "/picture-list.txt").c_str());
  write_contact_sheet(pictures.data(), (std::string(docs_dir) + "/contact-sheet.png").c_str());
  // The images live until both documents are written, because each reads their sizes.
  for (IMAGE* im : pictures) dropimage(im);
  printf("picgen: %d pictures drawn\n", g_job_count);
  return failed ? 1 : 0;
}
