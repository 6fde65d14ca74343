// Window: the dispatch watches and the coordinate bound that the window's files share.
#ifndef GUI_WINDOW_PRIVATE_H
#define GUI_WINDOW_PRIVATE_H

#include "gui/base/frame.h"
#include "gui/base/gui_types.h"
#include "gui/base/window.h"

// Reports name the window, whichever of its files they come from.
#define WINDOW_REPORT(m_text) GUI::__print_error("gui/base/window", __LINE__, m_text)

namespace GUI {
namespace window_detail {

// Handlers run inside a dispatch may delete the window that runs it (a dialog
// closed by its own button) or the frame an event is passing through. Each
// dispatch step that calls out keeps one of these on a stack; destructors
// mark them, and the dispatch stops instead of touching freed memory.
struct WindowWatch {
	const Window *window;
	bool gone;
	WindowWatch *outer;
};
inline WindowWatch *window_watches = nullptr;

// The list's head comes back as the watch ends, by a return or a Lua error
// unwinding it, never left naming a frame that is gone.
class WatchWindow {
public:
	WindowWatch w;
	explicit WatchWindow(const Window *p_window) {
		w.window = p_window;
		w.gone = false;
		w.outer = window_watches;
		window_watches = &w;
	}
	~WatchWindow() {
		// Watches end in reverse order of their start.
		window_watches = w.outer;
	}
	bool gone() const { return w.gone; }
};

// A frame an event passes through, watched also when it is already detached.
// A null frame counts as gone, so that a dispatch step over no frame stops.
class WatchFrame {
	Frame::Watch watch;
	bool none;

public:
	explicit WatchFrame(Frame *p_frame) :
			watch(p_frame), none(p_frame == nullptr) {}
	bool gone() const { return none || watch.gone(); }
};

// Positions and sizes from scripts are kept within this bound, so that the
// sums the tree and the redraw make of a few of them never overflow.
const int32_t COORD_LIMIT = 1 << 28;

inline int32_t limited(int32_t p_value) {
	return p_value < -COORD_LIMIT ? -COORD_LIMIT : (p_value > COORD_LIMIT ? COORD_LIMIT : p_value);
}

inline Point limited(const Point &p_point) {
	return Point(limited(p_point.x), limited(p_point.y));
}

inline Rect limited(const Rect &p_rect) {
	return Rect(limited(p_rect.pos), limited(p_rect.size));
}

} // namespace window_detail
} // namespace GUI

#endif // GUI_WINDOW_PRIVATE_H
