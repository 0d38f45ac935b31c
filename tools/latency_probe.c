/* Key-to-pixel latency probe for a running Brevix (or any X program): sends
   keys through XTest and polls a box of the screen until its pixels change.

   latency_probe [options] X Y W H

   X Y W H is a box of the screen (root coordinates) that every key changes,
   e.g. the text area of a note whose body has the keyboard. The pointer is
   moved to the box's centre first, so the key goes to the window there.

   -n N       keys to send (default 50)
   -k KEYSYM  the key (default "x")
   -g R,G,B   pixels of this colour, before or after, do not count as a
              change: Brevix's caret (1,1,1) blinks on its own
   -m N       a change is more than N pixels (default 0)
   -b MS      burst: send the N keys MS milliseconds apart, then report how
              long after the last key the box last changed (watched for
              -q ms, default 1000)
   -p MS      pause between keys of the latency run (default 120)

   Latency run output: one line per key (with the CLOCK_MONOTONIC time it
   was sent, in ms, to set beside the program's own frame times), then
   "keys N median M ms p95 P ms max X ms" (milliseconds from the key press
   being sent to the first poll that sees the change). Burst output:
   "burst N keys at MS ms: last change L ms after the last key". Exit status
   1 when a key changed nothing within a second. Build:
   cc -O2 -o latency_probe tools/latency_probe.c -lXtst -lX11 */
#define _POSIX_C_SOURCE 200809L
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

enum { kMaxKeys = 1000, kKeyTimeoutMs = 1000 };
/* A pause between polls: the X server serves a client that keeps asking
   for a whole time slice (20 ms) before it turns to the program under
   test, so a probe that never pauses measures its own crowding. */
static const double kPollPauseMs = 0.5;

static double now_ms(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

static void sleep_ms(double ms) {
  if (ms <= 0) return;
  struct timespec ts = {(time_t)(ms / 1000), (long)((ms - (time_t)(ms / 1000) * 1000) * 1e6)};
  nanosleep(&ts, NULL);
}

struct Box {
  int x, y, w, h;
};

struct Options {
  int keys;
  const char* keysym;
  int ignore_set;
  unsigned long ignore;  // 0xRRGGBB
  int min_changed;
  int burst_ms;  // 0: latency run
  int quiet_ms;
  int pause_ms;
};

static unsigned long* grab(Display* d, struct Box b, unsigned long* out) {
  XImage* im = XGetImage(d, DefaultRootWindow(d), b.x, b.y, (unsigned)b.w, (unsigned)b.h, AllPlanes,
                         ZPixmap);
  if (!im) return NULL;
  for (int y = 0; y < b.h; y++)
    for (int x = 0; x < b.w; x++) out[y * b.w + x] = XGetPixel(im, x, y) & 0xFFFFFF;
  XDestroyImage(im);
  return out;
}

static int changed(const struct Options* o, const unsigned long* a, const unsigned long* b, int n) {
  int count = 0;
  for (int i = 0; i < n; i++) {
    if (a[i] == b[i]) continue;
    if (o->ignore_set && (a[i] == o->ignore || b[i] == o->ignore)) continue;
    count++;
  }
  return count > o->min_changed;
}

static void send_key(Display* d, KeyCode code) {
  XTestFakeKeyEvent(d, code, True, CurrentTime);
  XTestFakeKeyEvent(d, code, False, CurrentTime);
  XFlush(d);
}

static int compare_doubles(const void* a, const void* b) {
  double x = *(const double*)a, y = *(const double*)b;
  return (x > y) - (x < y);
}

static int latency_run(Display* d, const struct Options* o, struct Box b, KeyCode code,
                       unsigned long* before, unsigned long* now) {
  static double lat[kMaxKeys];
  int n = b.w * b.h;
  for (int k = 0; k < o->keys; k++) {
    sleep_ms(o->pause_ms);
    if (!grab(d, b, before)) return 1;
    double sent = now_ms();
    send_key(d, code);
    double seen = -1;
    while (now_ms() - sent < kKeyTimeoutMs) {
      sleep_ms(kPollPauseMs);
      if (!grab(d, b, now)) return 1;
      if (changed(o, before, now, n)) {
        seen = now_ms();
        break;
      }
    }
    if (seen < 0) {
      fprintf(stderr, "key %d: no change within %d ms\n", k + 1, kKeyTimeoutMs);
      return 1;
    }
    lat[k] = seen - sent;
    printf("key %d %.2f ms (sent at %.2f)\n", k + 1, lat[k], sent);
  }
  qsort(lat, (size_t)o->keys, sizeof lat[0], compare_doubles);
  int p95 = (int)(0.95 * (o->keys - 1) + 0.5);
  printf("keys %d median %.2f ms p95 %.2f ms max %.2f ms\n", o->keys, lat[(o->keys - 1) / 2],
         lat[p95], lat[o->keys - 1]);
  return 0;
}

static int burst_run(Display* d, const struct Options* o, struct Box b, KeyCode code,
                     unsigned long* last, unsigned long* now) {
  int n = b.w * b.h;
  if (!grab(d, b, last)) return 1;
  double start = now_ms();
  for (int k = 0; k < o->keys; k++) {
    sleep_ms(start + k * o->burst_ms - now_ms());
    send_key(d, code);
  }
  double last_key = now_ms(), last_change = -1;
  while (now_ms() - last_key < o->quiet_ms) {
    sleep_ms(kPollPauseMs);
    if (!grab(d, b, now)) return 1;
    if (changed(o, last, now, n)) {
      last_change = now_ms();
      memcpy(last, now, sizeof(unsigned long) * (size_t)n);
    }
  }
  if (last_change < 0) {
    printf("burst %d keys at %d ms: no change after the last key\n", o->keys, o->burst_ms);
    return 0;
  }
  printf("burst %d keys at %d ms: last change %.2f ms after the last key\n", o->keys, o->burst_ms,
         last_change - last_key);
  return 0;
}

static int usage(void) {
  fprintf(stderr,
          "usage: latency_probe [-n N] [-k KEYSYM] [-g R,G,B] [-m N] [-b MS] [-q MS] [-p MS] "
          "X Y W H\n");
  return 2;
}

int main(int argc, char** argv) {
  struct Options o = {50, "x", 0, 0, 0, 0, 1000, 120};
  int i = 1;
  for (; i + 1 < argc && argv[i][0] == '-'; i += 2) {
    const char* v = argv[i + 1];
    switch (argv[i][1]) {
      case 'n':
        o.keys = atoi(v);
        break;
      case 'k':
        o.keysym = v;
        break;
      case 'g': {
        int r, g, bl;
        if (sscanf(v, "%d,%d,%d", &r, &g, &bl) != 3) return usage();
        o.ignore_set = 1;
        o.ignore = ((unsigned long)r << 16) | ((unsigned long)g << 8) | (unsigned long)bl;
        break;
      }
      case 'm':
        o.min_changed = atoi(v);
        break;
      case 'b':
        o.burst_ms = atoi(v);
        break;
      case 'q':
        o.quiet_ms = atoi(v);
        break;
      case 'p':
        o.pause_ms = atoi(v);
        break;
      default:
        return usage();
    }
  }
  if (argc - i != 4 || o.keys < 1 || o.keys > kMaxKeys) return usage();
  struct Box b = {atoi(argv[i]), atoi(argv[i + 1]), atoi(argv[i + 2]), atoi(argv[i + 3])};
  if (b.w < 1 || b.h < 1) return usage();
  Display* d = XOpenDisplay(NULL);
  if (!d) {
    fprintf(stderr, "no display\n");
    return 1;
  }
  int ev, er, major, minor;
  if (!XTestQueryExtension(d, &ev, &er, &major, &minor)) {
    fprintf(stderr, "the display has no XTest\n");
    return 1;
  }
  KeySym sym = XStringToKeysym(o.keysym);
  KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(d, sym);
  if (!code) {
    fprintf(stderr, "no key for '%s'\n", o.keysym);
    return 1;
  }
  XTestFakeMotionEvent(d, DefaultScreen(d), b.x + b.w / 2, b.y + b.h / 2, CurrentTime);
  XFlush(d);
  sleep_ms(500);
  size_t bytes = sizeof(unsigned long) * (size_t)b.w * (size_t)b.h;
  unsigned long* before = malloc(bytes);
  unsigned long* now = malloc(bytes);
  if (!before || !now) return 1;
  int rc = o.burst_ms > 0 ? burst_run(d, &o, b, code, before, now)
                          : latency_run(d, &o, b, code, before, now);
  free(before);
  free(now);
  XCloseDisplay(d);
  return rc;
}
