// Closing a program's window from a test the way a window manager's close button does (a WM_DELETE_WINDOW message).
#ifndef WINDOW_CLOSE_SUPPORT_H
#define WINDOW_CLOSE_SUPPORT_H

#include <X11/Xlib.h>

#include <string>

namespace test_support {

// Sends the close request to the window of that id; false when the display or the send failed.
inline bool request_close(const std::string &p_window_id) {
	Display *d = XOpenDisplay(nullptr);
	if (!d) {
		return false;
	}
	Window w = (Window)std::stoul(p_window_id);
	XEvent ev = {};
	ev.xclient.type = ClientMessage;
	ev.xclient.window = w;
	ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
	ev.xclient.format = 32;
	ev.xclient.data.l[0] = (long)XInternAtom(d, "WM_DELETE_WINDOW", False);
	ev.xclient.data.l[1] = CurrentTime;
	Status ok = XSendEvent(d, w, False, NoEventMask, &ev);
	XFlush(d);
	XCloseDisplay(d);
	return ok != 0;
}

} // namespace test_support

#endif
