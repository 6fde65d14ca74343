// Helpers shared by the GUI tests: a column container, a plain widget and report capture.
#ifndef TESTS_GUI_GUI_TEST_SUPPORT_H
#define TESTS_GUI_GUI_TEST_SUPPORT_H

#include <string>
#include <vector>

#include "gui/base/container.h"
#include "gui/base/widget.h"
#include "os/memory.h"
#include "support/test_support.h"

// Stacks its children top to bottom, each as tall as its minimum height and as wide as the content.
class ColumnContainer : public GUI::Container {
public:
	Element *add(GUI::Frame *p_frame, bool p_append = true) { return add_frame_internal(p_frame, p_append); }
	GUI::Point get_minimum_size_internal() override {
		GUI::Point m;
		for (Element *e = get_element_list(); e; e = e->next) {
			if (!e->frame->is_visible()) {
				continue;
			}
			GUI::Point c = e->frame->get_minimum_size();
			m.x = c.x > m.x ? c.x : m.x;
			m.y += c.y;
		}
		return m;
	}
	void resize_internal(const GUI::Point &p_size) override {
		int y = 0;
		for (Element *e = get_element_list(); e; e = e->next) {
			if (!e->frame->is_visible()) {
				continue;
			}
			int h = e->frame->get_minimum_size().y;
			e->set_rect(GUI::Rect(GUI::Point(0, y), GUI::Point(p_size.x, h)));
			e->frame->resize_tree(e->rect.size);
			y += h;
		}
	}
};

// Gives every child the whole content area.
class FillContainer : public GUI::Container {
public:
	Element *add(GUI::Frame *p_frame) { return add_frame_internal(p_frame, true); }
	GUI::Point get_minimum_size_internal() override { return GUI::Point(); }
	void resize_internal(const GUI::Point &p_size) override {
		for (Element *e = get_element_list(); e; e = e->next) {
			e->rect = GUI::Rect(GUI::Point(), p_size);
			e->frame->resize_tree(p_size);
		}
	}
};

// A leaf that needs a fixed size and counts its draws.
class BlockWidget : public GUI::Widget {
public:
	GUI::Point need;
	int draws = 0;
	explicit BlockWidget(GUI::Point p_need = GUI::Point()) :
			need(p_need) {}
	GUI::Point get_minimum_size_internal() override { return need; }
	void draw(const GUI::Point &, const GUI::Point &, const GUI::Rect &) override { draws++; }
};

// Whether one of the captured reports holds the text.
inline bool has_report(const test_support::ReportCapture &p_capture, const std::string &p_part) {
	for (const std::string &t : p_capture.texts()) {
		if (t.find(p_part) != std::string::npos) {
			return true;
		}
	}
	return false;
}

#endif
