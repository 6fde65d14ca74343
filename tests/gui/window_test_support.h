// Frames for the window tests: a container that puts each child at a given rectangle, a widget that logs what reaches it and fills itself with a colour, and a listener for the window's signals.
#ifndef TESTS_GUI_WINDOW_TEST_SUPPORT_H
#define TESTS_GUI_WINDOW_TEST_SUPPORT_H

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "gui/base/container.h"
#include "gui/base/painter.h"
#include "gui/base/skin.h"
#include "gui/base/widget.h"
#include "gui/base/window.h"
#include "gui/image_painter.h"
#include "os/memory.h"

namespace window_test {

using Log = std::vector<std::string>;

inline std::string point_text(const GUI::Point &p_point) {
	return std::to_string(p_point.x) + " " + std::to_string(p_point.y);
}

// A flat box without margins, so that positions inside read as given.
inline GUI::StyleBox plain_box(const GUI::Color &p_fill) {
	return GUI::StyleBox(0, p_fill, p_fill, p_fill);
}

// Puts every child at its own rectangle (in the order added: the tail is the last added).
class PlaceContainer : public GUI::Container {
	std::map<GUI::Frame *, GUI::Rect> places;

public:
	explicit PlaceContainer(const GUI::Color &p_fill = GUI::Color(40, 40, 40)) { set_stylebox_override(plain_box(p_fill)); }
	GUI::Frame *place(GUI::Frame *p_frame, const GUI::Rect &p_rect) {
		if (add_frame_internal(p_frame, true)) {
			places[p_frame] = p_rect;
		}
		return p_frame;
	}
	GUI::Point get_minimum_size_internal() override {
		GUI::Point m;
		for (Element *e = get_element_list(); e; e = e->next) {
			GUI::Rect r = places[e->frame];
			m.x = r.pos.x + r.size.x > m.x ? r.pos.x + r.size.x : m.x;
			m.y = r.pos.y + r.size.y > m.y ? r.pos.y + r.size.y : m.y;
		}
		return m;
	}
	void resize_internal(const GUI::Point &) override {
		for (Element *e = get_element_list(); e; e = e->next) {
			e->rect = places[e->frame];
			e->frame->resize_tree(e->rect.size);
		}
	}
};

// Logs every event as "<name> <event> <numbers>" and fills its area with its colour.
class Probe : public GUI::Widget {
public:
	std::string name;
	Log *log;
	GUI::Color fill;
	bool consume_keys = false;
	// Run once at the next press, after logging it (to delete things from inside a handler).
	std::function<void()> on_press;

	Probe(const std::string &p_name, Log *p_log, GUI::FocusMode p_focus = GUI::FOCUS_ALL, const GUI::Color &p_fill = GUI::Color(90, 90, 90)) :
			name(p_name), log(p_log), fill(p_fill) {
		set_focus_mode(p_focus);
	}
	void note(const std::string &p_text) {
		if (log) {
			log->push_back(name + " " + p_text);
		}
	}
	void draw(const GUI::Point &, const GUI::Point &p_size, const GUI::Rect &) override {
		if (get_painter()) {
			get_painter()->draw_fill_rect(GUI::Point(), p_size, fill);
		}
	}
	void mouse_button(const GUI::Point &p_pos, int p_button, bool p_pressed, int) override {
		note(std::string(p_pressed ? "press " : "release ") + std::to_string(p_button) + " " + point_text(p_pos));
		if (p_pressed && on_press) {
			std::function<void()> f = on_press;
			on_press = nullptr;
			f();
		}
	}
	void mouse_motion(const GUI::Point &p_pos, const GUI::Point &p_rel, int p_mask) override {
		note("motion " + point_text(p_pos) + " " + point_text(p_rel) + " " + std::to_string(p_mask));
	}
	void mouse_doubleclick(const GUI::Point &p_pos, int) override { note("doubleclick " + point_text(p_pos)); }
	bool key(unsigned long, unsigned long p_scancode, bool p_pressed, bool, int) override {
		note(std::string("key ") + std::to_string(p_scancode) + (p_pressed ? " down" : " up"));
		return consume_keys;
	}
	void mouse_enter() override { note("enter"); }
	void mouse_leave() override { note("leave"); }
	void focus_enter() override { note("focus_enter"); }
	void focus_leave() override { note("focus_leave"); }
};

// Logs the window signals it is connected to.
class Listener : public SignalTarget {
public:
	std::string name;
	Log *log;
	Listener(const std::string &p_name, Log *p_log) :
			name(p_name), log(p_log) {}
	void cancelled() { log->push_back(name + " popup_cancel"); }
	void unhandled(unsigned long, unsigned long p_scancode, bool p_pressed, bool, int) {
		log->push_back(name + " unhandled " + std::to_string(p_scancode) + (p_pressed ? " down" : " up"));
	}
	void skin() { log->push_back(name + " skin_changed"); }
	void listen(GUI::Window *p_window) {
		p_window->popup_cancel_signal.connect(Method(this, &Listener::cancelled));
		p_window->key_unhandled_signal.connect(Method5<unsigned long, unsigned long, bool, bool, int>(this, &Listener::unhandled));
		p_window->skin_changed_signal.connect(Method(this, &Listener::skin));
	}
};

// A root window of the painter's size over a place container.
struct Gui {
	ImagePainter painter;
	GUI::Skin skin;
	GUI::Window root;
	PlaceContainer *frame;
	Log log;

	explicit Gui(int p_width = 200, int p_height = 150) :
			painter(p_width, p_height), root(&painter, nullptr, &skin), frame(memnew(PlaceContainer)) {
		root.set_root_frame(frame);
		root.set_size(GUI::Point(p_width, p_height));
	}
	Probe *probe(const std::string &p_name, const GUI::Rect &p_rect, GUI::FocusMode p_focus = GUI::FOCUS_ALL, PlaceContainer *p_in = nullptr) {
		Probe *p = memnew(Probe(p_name, &log, p_focus));
		(p_in ? p_in : frame)->place(p, p_rect);
		return p;
	}
	// A child window with its own place container, sized to it and placed.
	GUI::Window *child(GUI::Window::Mode p_mode, const GUI::Rect &p_rect, PlaceContainer **r_frame = nullptr, GUI::Window *p_parent = nullptr) {
		GUI::Window *w = memnew(GUI::Window(p_parent ? p_parent : &root, p_mode, GUI::Window::SIZE_NORMAL));
		PlaceContainer *f = memnew(PlaceContainer(GUI::Color(60, 60, 120)));
		w->set_root_frame(f);
		w->set_size(p_rect.size);
		w->set_pos(p_rect.pos);
		if (r_frame) {
			*r_frame = f;
		}
		return w;
	}
	void flush() { root.check_for_updates(); }
	// Takes the log so far.
	Log take() {
		Log l = log;
		log.clear();
		return l;
	}
};

inline GUI::Rect rect(int p_x, int p_y, int p_w, int p_h) {
	return GUI::Rect(GUI::Point(p_x, p_y), GUI::Point(p_w, p_h));
}

inline GUI::Point centre(const GUI::Rect &p_rect) {
	return p_rect.pos + p_rect.size / 2;
}

} // namespace window_test

#endif
