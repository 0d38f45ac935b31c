/* Test helper: drops files on a window the way a file manager does, over
   the XDND protocol (version 5), since xdotool cannot drag from another
   program.

   xdnd_drop WINDOW X Y PATH...

   moves the pointer to root point (X, Y), owns XdndSelection offering
   text/uri-list, sends XdndEnter and XdndPosition to WINDOW, waits for its
   XdndStatus, sends XdndDrop, answers the selection request with the
   "file://" list and waits for XdndFinished. Status 0 when the target
   accepted and finished; 1 otherwise, with a note on stderr. */
#define _POSIX_C_SOURCE 200809L
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static Display* d;
static Window source, target;
static Atom a_aware, a_enter, a_position, a_status, a_drop, a_finished, a_selection, a_uri,
    a_action_copy;

static double now_ms(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

static void send_message(Atom type, long l1, long l2, long l3, long l4) {
  XEvent e;
  memset(&e, 0, sizeof e);
  e.xclient.type = ClientMessage;
  e.xclient.display = d;
  e.xclient.window = target;
  e.xclient.message_type = type;
  e.xclient.format = 32;
  e.xclient.data.l[0] = (long)source;
  e.xclient.data.l[1] = l1;
  e.xclient.data.l[2] = l2;
  e.xclient.data.l[3] = l3;
  e.xclient.data.l[4] = l4;
  XSendEvent(d, target, False, NoEventMask, &e);
  XFlush(d);
}

/* Percent-encodes what a URI path may not hold. */
static void append_uri(char* out, size_t cap, const char* path) {
  size_t n = strlen(out);
  n += (size_t)snprintf(out + n, cap - n, "file://");
  for (const unsigned char* p = (const unsigned char*)path; *p && n + 4 < cap; p++) {
    if ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9') ||
        strchr("/-._~", *p))
      out[n++] = (char)*p;
    else
      n += (size_t)snprintf(out + n, cap - n, "%%%02X", *p);
  }
  n += (size_t)snprintf(out + n, cap - n, "\r\n");
}

/* The next event until the deadline; 0 when none came. */
static int next_event(XEvent* e, double deadline) {
  while (!XPending(d)) {
    double left = deadline - now_ms();
    if (left <= 0) return 0;
    struct pollfd p = {ConnectionNumber(d), POLLIN, 0};
    poll(&p, 1, (int)left + 1);
  }
  XNextEvent(d, e);
  return 1;
}

int main(int argc, char** argv) {
  if (argc < 5) {
    fprintf(stderr, "usage: xdnd_drop WINDOW X Y PATH...\n");
    return 2;
  }
  d = XOpenDisplay(NULL);
  if (!d) return 1;
  target = (Window)strtoul(argv[1], NULL, 0);
  int x = atoi(argv[2]), y = atoi(argv[3]);
  static char uris[65536];
  uris[0] = 0;
  for (int i = 4; i < argc; i++) append_uri(uris, sizeof uris, argv[i]);

  a_aware = XInternAtom(d, "XdndAware", False);
  a_enter = XInternAtom(d, "XdndEnter", False);
  a_position = XInternAtom(d, "XdndPosition", False);
  a_status = XInternAtom(d, "XdndStatus", False);
  a_drop = XInternAtom(d, "XdndDrop", False);
  a_finished = XInternAtom(d, "XdndFinished", False);
  a_selection = XInternAtom(d, "XdndSelection", False);
  a_uri = XInternAtom(d, "text/uri-list", False);
  a_action_copy = XInternAtom(d, "XdndActionCopy", False);

  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* version = NULL;
  if (XGetWindowProperty(d, target, a_aware, 0, 1, False, XA_ATOM, &type, &format, &count, &after,
                         &version) != Success ||
      count == 0) {
    fprintf(stderr, "xdnd_drop: window 0x%lx is not XdndAware\n", target);
    return 1;
  }
  long v = *(long*)version;
  XFree(version);
  if (v > 5) v = 5;

  source = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  XSetSelectionOwner(d, a_selection, source, CurrentTime);
  /* The pointer where the drop lands: the target may ask for it. */
  XWarpPointer(d, None, DefaultRootWindow(d), 0, 0, 0, 0, x, y);
  XSync(d, False);

  send_message(a_enter, v << 24, (long)a_uri, None, None);
  send_message(a_position, 0, (x << 16) | y, CurrentTime, (long)a_action_copy);

  double deadline = now_ms() + 5000;
  int accepted = -1, finished = 0, dropped = 0;
  XEvent e;
  while (!finished && next_event(&e, deadline)) {
    if (e.type == ClientMessage && e.xclient.message_type == a_status) {
      accepted = (int)(e.xclient.data.l[1] & 1);
      if (!dropped) {
        if (!accepted) break;
        send_message(a_drop, 0, CurrentTime, None, None);
        dropped = 1;
      }
    } else if (e.type == ClientMessage && e.xclient.message_type == a_finished) {
      finished = 1;
    } else if (e.type == SelectionRequest) {
      XSelectionRequestEvent* r = &e.xselectionrequest;
      XEvent reply;
      memset(&reply, 0, sizeof reply);
      reply.xselection.type = SelectionNotify;
      reply.xselection.requestor = r->requestor;
      reply.xselection.selection = r->selection;
      reply.xselection.target = r->target;
      reply.xselection.time = r->time;
      reply.xselection.property = None;
      if (r->target == a_uri) {
        Atom property = r->property == None ? r->target : r->property;
        XChangeProperty(d, r->requestor, property, a_uri, 8, PropModeReplace, (unsigned char*)uris,
                        (int)strlen(uris));
        reply.xselection.property = property;
      }
      XSendEvent(d, r->requestor, False, NoEventMask, &reply);
      XFlush(d);
    }
  }
  if (accepted != 1)
    fprintf(stderr, "xdnd_drop: the target did not accept the drop\n");
  else if (!finished)
    fprintf(stderr, "xdnd_drop: the target never finished the drop\n");
  XCloseDisplay(d);
  return accepted == 1 && finished ? 0 : 1;
}
