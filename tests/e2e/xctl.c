/* Test helper for the end-to-end scripts under Xvfb: stands in for a window
   manager and answers the scripts' questions about the screen quickly (one
   process, no image files), so they can poll instead of sleeping.

   xctl close WINDOW       asks the window to close the way a window manager's
                           close button does (a WM_DELETE_WINDOW message)
   xctl intern ATOM        creates an atom a window manager would have made
   xctl window PID         prints a viewable top-level window of process PID;
                           status 1 while it has none
   xctl pixel X Y          prints the screen's colour at (X, Y) as "R,G,B"
   xctl grab X Y W H FILE  saves a box of the screen (raw RGB) to FILE
   xctl changed FILE X Y W H
                           prints how many pixels of the box differ from FILE
   xctl count X Y W H R,G,B
                           prints how many pixels of the box have that colour

   Windows come and go while the programs under test start and stop: an X
   error about a window that has just gone makes a query answer "nothing
   here" (status 1) instead of ending the process with a message. A busy
   server can refuse a connection for a moment: it is asked again. */
#define _POSIX_C_SOURCE 200809L
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static int g_x_errors;

static int count_x_error(Display* d, XErrorEvent* e) {
  (void)d;
  (void)e;
  g_x_errors++;
  return 0;
}

enum { kConnectTries = 50, kConnectPauseMs = 100 };

static Display* connect_display(void) {
  for (int i = 0; i < kConnectTries; i++) {
    Display* d = XOpenDisplay(NULL);
    if (d) return d;
    struct timespec pause = {0, kConnectPauseMs * 1000000L};
    nanosleep(&pause, NULL);
  }
  return NULL;
}

static int usage(void) {
  fprintf(stderr,
          "usage: xctl close WINDOW | intern ATOM | window PID | pixel X Y |\n"
          "       grab X Y W H FILE | changed FILE X Y W H | count X Y W H R,G,B\n");
  return 2;
}

static int close_window(Display* d, Window w) {
  XEvent e;
  memset(&e, 0, sizeof e);
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = (long)XInternAtom(d, "WM_DELETE_WINDOW", False);
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, w, False, NoEventMask, &e);
  XSync(d, False);
  return 0;
}

/* The process id a window's owner put in _NET_WM_PID, or -1. */
static long window_pid(Display* d, Window w, Atom pid_atom) {
  Atom type;
  int format;
  unsigned long n, after;
  unsigned char* data = NULL;
  long pid = -1;
  if (XGetWindowProperty(d, w, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &n, &after,
                         &data) == Success &&
      data && type == XA_CARDINAL && format == 32 && n == 1)
    pid = (long)*(unsigned long*)data;
  if (data) XFree(data);
  return pid;
}

static int find_window(Display* d, long pid) {
  Atom pid_atom = XInternAtom(d, "_NET_WM_PID", False);
  Window root_ret, parent, *kids = NULL;
  unsigned int n = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root_ret, &parent, &kids, &n)) return 1;
  int found = 0;
  /* Topmost first, as the newest window of the process is the one wanted. */
  for (unsigned int i = n; i-- > 0 && !found;) {
    int errors = g_x_errors;
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, kids[i], &a) || g_x_errors != errors) continue;
    if (a.map_state != IsViewable || window_pid(d, kids[i], pid_atom) != pid) continue;
    if (g_x_errors != errors) continue;
    printf("%lu\n", (unsigned long)kids[i]);
    found = 1;
  }
  if (kids) XFree(kids);
  return found ? 0 : 1;
}

static XImage* grab(Display* d, int x, int y, int w, int h) {
  if (w <= 0 || h <= 0) return NULL;
  return XGetImage(d, DefaultRootWindow(d), x, y, (unsigned)w, (unsigned)h, AllPlanes, ZPixmap);
}

/* One pixel as 8-bit red, green and blue, from the image's own masks. */
static void rgb_at(XImage* im, int x, int y, unsigned char out[3]) {
  unsigned long p = XGetPixel(im, x, y);
  unsigned long masks[3] = {im->red_mask, im->green_mask, im->blue_mask};
  for (int c = 0; c < 3; c++) {
    unsigned long m = masks[c];
    int shift = 0;
    while (m && !(m & 1)) {
      m >>= 1;
      shift++;
    }
    unsigned long v = m ? (p >> shift) & m : 0;
    out[c] = (unsigned char)(m ? v * 255 / m : 0);
  }
}

static int print_pixel(Display* d, int x, int y) {
  XImage* im = grab(d, x, y, 1, 1);
  if (!im) return 1;
  unsigned char c[3];
  rgb_at(im, 0, 0, c);
  printf("%d,%d,%d\n", c[0], c[1], c[2]);
  XDestroyImage(im);
  return 0;
}

static int save_box(Display* d, int x, int y, int w, int h, const char* path) {
  XImage* im = grab(d, x, y, w, h);
  if (!im) return 1;
  FILE* f = fopen(path, "wb");
  int ok = f != NULL;
  for (int j = 0; ok && j < h; j++)
    for (int i = 0; ok && i < w; i++) {
      unsigned char c[3];
      rgb_at(im, i, j, c);
      ok = fwrite(c, 1, 3, f) == 3;
    }
  if (f && fclose(f) != 0) ok = 0;
  XDestroyImage(im);
  return ok ? 0 : 1;
}

static int count_changed(Display* d, const char* path, int x, int y, int w, int h) {
  FILE* f = fopen(path, "rb");
  if (!f) return 1;
  XImage* im = grab(d, x, y, w, h);
  if (!im) {
    fclose(f);
    return 1;
  }
  long changed = 0;
  int ok = 1;
  for (int j = 0; ok && j < h; j++)
    for (int i = 0; ok && i < w; i++) {
      unsigned char was[3], now[3];
      ok = fread(was, 1, 3, f) == 3;
      rgb_at(im, i, j, now);
      if (ok && memcmp(was, now, 3) != 0) changed++;
    }
  fclose(f);
  XDestroyImage(im);
  if (!ok) {
    fprintf(stderr, "xctl: %s is not a %d x %d box\n", path, w, h);
    return 1;
  }
  printf("%ld\n", changed);
  return 0;
}

static int count_colour(Display* d, int x, int y, int w, int h, const char* rgb) {
  unsigned r, g, b;
  char end;
  if (sscanf(rgb, "%u,%u,%u%c", &r, &g, &b, &end) != 3 || r > 255 || g > 255 || b > 255) {
    fprintf(stderr, "xctl: colour '%s' is not R,G,B\n", rgb);
    return 2;
  }
  XImage* im = grab(d, x, y, w, h);
  if (!im) return 1;
  long n = 0;
  for (int j = 0; j < h; j++)
    for (int i = 0; i < w; i++) {
      unsigned char c[3];
      rgb_at(im, i, j, c);
      if (c[0] == r && c[1] == g && c[2] == b) n++;
    }
  XDestroyImage(im);
  printf("%ld\n", n);
  return 0;
}

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const char* cmd = argv[1];
  int n = argc - 2;
  char** a = argv + 2;
  if (!((strcmp(cmd, "close") == 0 && n == 1) || (strcmp(cmd, "intern") == 0 && n == 1) ||
        (strcmp(cmd, "window") == 0 && n == 1) || (strcmp(cmd, "pixel") == 0 && n == 2) ||
        (strcmp(cmd, "grab") == 0 && n == 5) || (strcmp(cmd, "changed") == 0 && n == 5) ||
        (strcmp(cmd, "count") == 0 && n == 5)))
    return usage();
  Display* d = connect_display();
  if (!d) {
    fprintf(stderr, "xctl: no display\n");
    return 1;
  }
  int status;
  if (strcmp(cmd, "close") == 0) {
    status = close_window(d, (Window)strtoul(a[0], NULL, 0));
  } else if (strcmp(cmd, "intern") == 0) {
    XInternAtom(d, a[0], False);
    status = 0;
  } else {
    XSetErrorHandler(count_x_error);
    if (strcmp(cmd, "window") == 0)
      status = find_window(d, atol(a[0]));
    else if (strcmp(cmd, "pixel") == 0)
      status = print_pixel(d, atoi(a[0]), atoi(a[1]));
    else if (strcmp(cmd, "grab") == 0)
      status = save_box(d, atoi(a[0]), atoi(a[1]), atoi(a[2]), atoi(a[3]), a[4]);
    else if (strcmp(cmd, "changed") == 0)
      status = count_changed(d, a[0], atoi(a[1]), atoi(a[2]), atoi(a[3]), atoi(a[4]));
    else
      status = count_colour(d, atoi(a[0]), atoi(a[1]), atoi(a[2]), atoi(a[3]), a[4]);
  }
  XCloseDisplay(d);
  return status;
}
