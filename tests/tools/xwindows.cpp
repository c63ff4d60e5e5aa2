// xwindows: finds the top-level windows of the X display by their title and sends them what a
// window manager or a keyboard would, so that tests can drive a program started on a virtual X
// server without one.
//
//   xwindows wait TITLE SECONDS [COUNT]
//                                 waits until COUNT (default 1) mapped windows have the title;
//                                 status 1 on time-out
//   xwindows count TITLE          prints how many mapped windows have the title
//   xwindows list                 prints the titles of the mapped windows, one a line
//   xwindows close TITLE          asks the window (the one on top, when several have the
//                                 title) to close (WM_DELETE_WINDOW), as a title bar's
//                                 close button does
//   xwindows key TITLE KEYS       sends a key press and release to the window (the one on top):
//                                 KEYS is an X keysym name ("q", "Escape") after any of the
//                                 modifiers "ctrl+", "shift+", "alt+"
//
// The display is $DISPLAY. Status 0 on success, 1 when no window has the title (or the time ran
// out), 2 for a usage error or when the display does not open.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string XWindowsTitle(Display* display, Window window) {
  Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  std::string title;
  if (XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &type, &format, &count, &after,
                         &data) == Success &&
      data) {
    title.assign(reinterpret_cast<const char*>(data), count);
    XFree(data);
    if (!title.empty()) return title;
  }
  char* name = nullptr;
  if (XFetchName(display, window, &name) && name) {
    title = name;
    XFree(name);
  }
  return title;
}

// The mapped windows under `parent`, depth first; a program's top-level windows are the root's
// children when no window manager re-parents them.
void XWindowsCollect(Display* display, Window parent, std::vector<Window>& windows) {
  Window root = 0;
  Window up = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, parent, &root, &up, &children, &count)) return;
  for (unsigned int i = 0; i < count; ++i) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable) {
      windows.push_back(children[i]);
      XWindowsCollect(display, children[i], windows);
    }
  }
  if (children) XFree(children);
}

// The mapped windows with the title, bottom of the stack first.
std::vector<Window> XWindowsFind(Display* display, const std::string& title) {
  std::vector<Window> windows;
  std::vector<Window> found;
  XWindowsCollect(display, DefaultRootWindow(display), windows);
  for (Window window : windows)
    if (XWindowsTitle(display, window) == title) found.push_back(window);
  return found;
}

int XWindowsClose(Display* display, Window window) {
  XEvent event = {};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XSync(display, False);
  return 0;
}

int XWindowsKey(Display* display, Window window, std::string keys) {
  unsigned int state = 0;
  for (;;) {
    const std::size_t plus = keys.find('+');
    if (plus == std::string::npos || plus == 0 || plus + 1 == keys.size()) break;
    const std::string modifier = keys.substr(0, plus);
    if (modifier == "ctrl")
      state |= ControlMask;
    else if (modifier == "shift")
      state |= ShiftMask;
    else if (modifier == "alt")
      state |= Mod1Mask;
    else
      return 2;
    keys = keys.substr(plus + 1);
  }
  const KeySym symbol = XStringToKeysym(keys.c_str());
  if (symbol == NoSymbol) return 2;
  const KeyCode code = XKeysymToKeycode(display, symbol);
  if (code == 0) return 2;
  // The window takes the input focus first, as a click on it would give it. It is taken away
  // before, so that the window is told it has it even when it had it already: a program may
  // have stopped counting it active meanwhile (after a modal dialog of its own went).
  XSetInputFocus(display, PointerRoot, RevertToPointerRoot, CurrentTime);
  XSetInputFocus(display, window, RevertToParent, CurrentTime);
  for (const int type : {KeyPress, KeyRelease}) {
    XEvent event = {};
    event.xkey.type = type;
    event.xkey.display = display;
    event.xkey.window = window;
    event.xkey.root = DefaultRootWindow(display);
    event.xkey.subwindow = None;
    event.xkey.time = CurrentTime;
    event.xkey.x = event.xkey.y = event.xkey.x_root = event.xkey.y_root = 1;
    event.xkey.state = state;
    event.xkey.keycode = code;
    event.xkey.same_screen = True;
    XSendEvent(display, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
  }
  XSync(display, False);
  return 0;
}

int XWindowsUsage() {
  std::fputs("usage: xwindows wait TITLE SECONDS [COUNT] | count TITLE | list | close TITLE | key TITLE KEYS\n",
             stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return XWindowsUsage();
  const std::string command = argv[1];
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fputs("xwindows: the display does not open\n", stderr);
    return 2;
  }
  int status = 2;
  if (command == "list" && argc == 2) {
    std::vector<Window> windows;
    XWindowsCollect(display, DefaultRootWindow(display), windows);
    for (Window window : windows)
      if (const std::string title = XWindowsTitle(display, window); !title.empty())
        std::printf("%s\n", title.c_str());
    status = 0;
  } else if (command == "count" && argc == 3) {
    std::printf("%zu\n", XWindowsFind(display, argv[2]).size());
    status = 0;
  } else if (command == "wait" && (argc == 4 || argc == 5)) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(std::atof(argv[3]));
    const std::size_t count = argc == 5 ? std::strtoul(argv[4], nullptr, 10) : 1;
    status = 1;
    while (status != 0) {
      if (XWindowsFind(display, argv[2]).size() >= count)
        status = 0;
      else if (std::chrono::steady_clock::now() >= end)
        break;
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  } else if ((command == "close" && argc == 3) || (command == "key" && argc == 4)) {
    // The one on top of the stack.
    const std::vector<Window> windows = XWindowsFind(display, argv[2]);
    if (windows.empty())
      status = 1;
    else if (command == "close")
      status = XWindowsClose(display, windows.back());
    else
      status = XWindowsKey(display, windows.back(), argv[3]);
  } else {
    XCloseDisplay(display);
    return XWindowsUsage();
  }
  XCloseDisplay(display);
  return status;
}
