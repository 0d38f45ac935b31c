// Pictures and file lists on the X11 clipboard. SDL only deals in text, so
// these calls open a connection of their own to the display, ask the
// CLIPBOARD owner for a target with a small unmapped window, and close the
// connection before returning. Large answers come in INCR pieces.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/clipboard.h"
#include "platform/picture.h"

namespace {

constexpr int kReplyWaitMs = 800;  // an owner that does not answer by then has nothing
constexpr const char* kPictureTargets[] = {"image/png", "image/jpeg", "image/bmp"};
constexpr const char* kFileTargets[] = {"x-special/gnome-copied-files", "text/uri-list"};

double now_ms() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

int ignore_errors(Display*, XErrorEvent*) { return 0; }

struct Session {
  Display* display;
  Window window;
  Atom clipboard, property, incr, targets;
  XErrorHandler previous_handler;  // put back when the session closes
};

bool open_session(Session* s) {
  s->display = XOpenDisplay(nullptr);
  if (!s->display) return false;
  // An owner that vanishes mid-answer makes an error about its window:
  // that only means "nothing here", never the end of the program.
  s->previous_handler = XSetErrorHandler(ignore_errors);
  s->window = XCreateSimpleWindow(s->display, DefaultRootWindow(s->display), 0, 0, 1, 1, 0, 0, 0);
  XSelectInput(s->display, s->window, PropertyChangeMask);
  s->clipboard = XInternAtom(s->display, "CLIPBOARD", False);
  s->property = XInternAtom(s->display, "BREVIX_CLIP", False);
  s->incr = XInternAtom(s->display, "INCR", False);
  s->targets = XInternAtom(s->display, "TARGETS", False);
  return true;
}

void close_session(Session* s) {
  if (!s->display) return;
  XDestroyWindow(s->display, s->window);
  XCloseDisplay(s->display);
  s->display = nullptr;
  XSetErrorHandler(s->previous_handler);
}

// Waits for an event of `type` on our window until the deadline.
bool wait_event(Session* s, int type, XEvent* out, double deadline) {
  while (true) {
    while (XPending(s->display)) {
      XNextEvent(s->display, out);
      if (out->type == type && out->xany.window == s->window) {
        if (type != PropertyNotify) return true;
        if (out->xproperty.atom == s->property && out->xproperty.state == PropertyNewValue)
          return true;
      }
    }
    double left = deadline - now_ms();
    if (left <= 0) return false;
    pollfd p{ConnectionNumber(s->display), POLLIN, 0};
    poll(&p, 1, static_cast<int>(left) + 1);
  }
}

// Appends the property's bytes to *data (malloc'd); false on failure.
// `type` receives the property type.
bool take_property(Session* s, Atom* type, uint8_t** data, size_t* size, size_t limit) {
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* bytes = nullptr;
  if (XGetWindowProperty(s->display, s->window, s->property, 0, 0x7FFFFFFF, True, AnyPropertyType,
                         type, &format, &count, &after, &bytes) != Success)
    return false;
  size_t unit = format == 32 ? sizeof(long) : static_cast<size_t>(format / 8);
  size_t n = count * unit;
  bool ok = *size + n <= limit;
  if (ok && n > 0) {
    auto* grown = static_cast<uint8_t*>(realloc(*data, *size + n + 1));
    if (grown) {
      memcpy(grown + *size, bytes, n);
      *data = grown;
      *size += n;
      (*data)[*size] = 0;
    } else {
      ok = false;
    }
  }
  if (bytes) XFree(bytes);
  return ok;
}

// The owner's bytes for one target; false when it has none.
bool fetch_target(Session* s, Atom target, uint8_t** data, size_t* size, size_t limit) {
  *data = nullptr;
  *size = 0;
  if (XGetSelectionOwner(s->display, s->clipboard) == None) return false;
  XConvertSelection(s->display, s->clipboard, target, s->property, s->window, CurrentTime);
  XFlush(s->display);
  XEvent e;
  double deadline = now_ms() + kReplyWaitMs;
  if (!wait_event(s, SelectionNotify, &e, deadline) || e.xselection.property == None) return false;
  Atom type = None;
  if (!take_property(s, &type, data, size, limit)) {
    free(*data);
    *data = nullptr;
    return false;
  }
  if (type != s->incr) return *size > 0;
  // INCR: the owner sends pieces, each after we delete the last one; an
  // empty piece ends the transfer.
  free(*data);
  *data = nullptr;
  *size = 0;
  XFlush(s->display);
  while (true) {
    if (!wait_event(s, PropertyNotify, &e, now_ms() + kReplyWaitMs)) break;
    size_t before = *size;
    if (!take_property(s, &type, data, size, limit)) break;
    XFlush(s->display);
    if (*size == before) return *size > 0;
  }
  free(*data);
  *data = nullptr;
  *size = 0;
  return false;
}

// The targets the owner offers, as names compared against ours.
int offered_kinds(Session* s) {
  uint8_t* data = nullptr;
  size_t size = 0;
  int kinds = 0;
  if (!fetch_target(s, s->targets, &data, &size, 1 << 16)) return 0;
  auto* atoms = reinterpret_cast<Atom*>(data);
  size_t n = size / sizeof(Atom);
  for (size_t i = 0; i < n; i++) {
    char* name = XGetAtomName(s->display, atoms[i]);
    if (!name) continue;
    for (const char* t : kPictureTargets)
      if (strcmp(name, t) == 0) kinds |= kClipboardHasPicture;
    for (const char* t : kFileTargets)
      if (strcmp(name, t) == 0) kinds |= kClipboardHasFiles;
    if (strcmp(name, "UTF8_STRING") == 0 || strcmp(name, "text/plain;charset=utf-8") == 0 ||
        strcmp(name, "STRING") == 0 || strcmp(name, "TEXT") == 0)
      kinds |= kClipboardHasText;
    XFree(name);
  }
  free(data);
  return kinds;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

int clipboard_kinds() {
  Session s{};
  if (!open_session(&s)) return 0;
  int kinds = offered_kinds(&s);
  close_session(&s);
  return kinds;
}

int clipboard_get_picture(uint8_t** data, size_t* size) {
  if (!data || !size) return -1;
  *data = nullptr;
  *size = 0;
  Session s{};
  if (!open_session(&s)) return -1;
  bool ok = false;
  for (const char* t : kPictureTargets) {
    if (fetch_target(&s, XInternAtom(s.display, t, False), data, size, kClipboardPictureLimit)) {
      ok = true;
      break;
    }
  }
  close_session(&s);
  return ok ? 0 : -1;
}

int uri_list_to_paths(const char* list, size_t len, char* out, int capacity) {
  if (!out || capacity <= 0) return 0;
  int n = 0;
  size_t p = 0;
  while (p < len) {
    size_t end = p;
    while (end < len && list[end] != '\n' && list[end] != '\r') end++;
    const char* line = list + p;
    size_t line_len = end - p;
    p = end + 1;
    const char* scheme = "file://";
    if (line_len < 7 || strncmp(line, scheme, 7) != 0) continue;  // "copy", "cut", comments
    size_t q = 7;
    // "file://host/path": only local paths ("file:///path" or localhost).
    if (q < line_len && line[q] != '/') {
      const char* local = "localhost/";
      if (line_len - q >= 10 && strncmp(line + q, local, 10) == 0)
        q += 9;
      else
        continue;
    }
    int start = n;
    bool fits = true;
    for (; q < line_len; q++) {
      char c = line[q];
      if (c == '%' && q + 2 < line_len && hex_value(line[q + 1]) >= 0 &&
          hex_value(line[q + 2]) >= 0) {
        c = static_cast<char>(hex_value(line[q + 1]) * 16 + hex_value(line[q + 2]));
        q += 2;
      }
      if (c == 0 || n + 2 >= capacity) {
        fits = false;
        break;
      }
      out[n++] = c;
    }
    if (!fits) {
      n = start;
      continue;
    }
    out[n++] = '\n';
  }
  out[n] = 0;
  return n;
}

int clipboard_get_files(char* out, int capacity) {
  if (!out || capacity <= 0) return -1;
  out[0] = 0;
  Session s{};
  if (!open_session(&s)) return -1;
  int n = -1;
  for (const char* t : kFileTargets) {
    uint8_t* data = nullptr;
    size_t size = 0;
    if (!fetch_target(&s, XInternAtom(s.display, t, False), &data, &size, 1 << 20)) continue;
    n = uri_list_to_paths(reinterpret_cast<char*>(data), size, out, capacity);
    free(data);
    if (n > 0) break;
    n = -1;
  }
  close_session(&s);
  return n;
}

// [SECTION] Owning a picture
// The program keeps offering the picture until another client takes the
// clipboard: a detached thread with a connection of its own answers the
// requests, and ends at the SelectionClear.

namespace {

struct PictureOffer {
  uint8_t* png;
  size_t png_size;
  uint8_t* jpeg;  // the file's own bytes when it is a JPEG, else null
  size_t jpeg_size;
  Session s;
};

void answer_request(PictureOffer* o, const XSelectionRequestEvent& r) {
  Display* d = o->s.display;
  Atom png = XInternAtom(d, "image/png", False), jpeg = XInternAtom(d, "image/jpeg", False);
  Atom property = r.property == None ? r.target : r.property;
  bool given = true;
  if (r.target == o->s.targets) {
    Atom offered[3] = {o->s.targets, png, jpeg};
    XChangeProperty(d, r.requestor, property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(offered), o->jpeg ? 3 : 2);
  } else if (r.target == png) {
    XChangeProperty(d, r.requestor, property, png, 8, PropModeReplace, o->png,
                    static_cast<int>(o->png_size));
  } else if (r.target == jpeg && o->jpeg) {
    XChangeProperty(d, r.requestor, property, jpeg, 8, PropModeReplace, o->jpeg,
                    static_cast<int>(o->jpeg_size));
  } else {
    given = false;
  }
  XEvent reply{};
  reply.xselection.type = SelectionNotify;
  reply.xselection.display = d;
  reply.xselection.requestor = r.requestor;
  reply.xselection.selection = r.selection;
  reply.xselection.target = r.target;
  reply.xselection.property = given ? property : None;
  reply.xselection.time = r.time;
  XSendEvent(d, r.requestor, False, NoEventMask, &reply);
  XFlush(d);
}

void* serve_picture(void* arg) {
  auto* o = static_cast<PictureOffer*>(arg);
  while (true) {
    XEvent e;
    XNextEvent(o->s.display, &e);
    if (e.type == SelectionClear) break;
    if (e.type == SelectionRequest) answer_request(o, e.xselectionrequest);
  }
  close_session(&o->s);
  free(o->png);
  free(o->jpeg);
  delete o;
  return nullptr;
}

// PNG bytes of a picture file, made through a temporary file.
bool png_bytes_of(const Picture& pic, uint8_t** data, size_t* size) {
  char path[] = "/tmp/brevix-clip-XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) return false;
  close(fd);
  bool ok = picture_write_png(path, pic.pixels, pic.width, pic.height) == 0 &&
            read_whole_file(path, data, size) == 0;
  unlink(path);
  return ok;
}

}  // namespace

int clipboard_put_picture(const char* path) {
  uint8_t* data = nullptr;
  size_t size = 0;
  if (read_whole_file(path, &data, &size) != 0) return 0;
  Picture pic{};
  if (picture_decode(data, size, &pic) != 0) {
    free(data);
    return 0;
  }
  auto* o = new PictureOffer{};
  bool jpeg = size >= 2 && data[0] == 0xFF && data[1] == 0xD8;
  if (jpeg) {
    o->jpeg = data;
    o->jpeg_size = size;
  } else {
    free(data);
  }
  bool ok = png_bytes_of(pic, &o->png, &o->png_size) && open_session(&o->s);
  picture_free(&pic);
  if (ok) {
    // One request must carry the whole picture.
    long max_bytes = XExtendedMaxRequestSize(o->s.display) * 4;
    if (max_bytes == 0) max_bytes = XMaxRequestSize(o->s.display) * 4;
    ok = static_cast<long>(o->png_size) < max_bytes - 1024 &&
         (!o->jpeg || static_cast<long>(o->jpeg_size) < max_bytes - 1024);
  }
  if (ok) {
    XSetSelectionOwner(o->s.display, o->s.clipboard, o->s.window, CurrentTime);
    ok = XGetSelectionOwner(o->s.display, o->s.clipboard) == o->s.window;
    XFlush(o->s.display);
  }
  pthread_t thread;
  if (ok && pthread_create(&thread, nullptr, serve_picture, o) == 0) {
    pthread_detach(thread);
    return 1;
  }
  close_session(&o->s);
  free(o->png);
  free(o->jpeg);
  delete o;
  return 0;
}
