/* Test helper standing in for a window manager under Xvfb.
   xclose WINDOW-ID: asks the window to close the way a window manager's
   close button does (a WM_DELETE_WINDOW client message).
   xclose -intern ATOM: creates an atom a window manager would have made. */
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char** argv) {
  if (argc != 2 && !(argc == 3 && strcmp(argv[1], "-intern") == 0)) {
    fprintf(stderr, "usage: xclose WINDOW-ID | xclose -intern ATOM\n");
    return 2;
  }
  Display* d = XOpenDisplay(NULL);
  if (!d) {
    fprintf(stderr, "xclose: no display\n");
    return 1;
  }
  if (argc == 3) {
    XInternAtom(d, argv[2], False);
    XCloseDisplay(d);
    return 0;
  }
  Window w = (Window)strtoul(argv[1], NULL, 0);
  XEvent e = {0};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = (long)XInternAtom(d, "WM_DELETE_WINDOW", False);
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, w, False, NoEventMask, &e);
  XFlush(d);
  XCloseDisplay(d);
  return 0;
}
