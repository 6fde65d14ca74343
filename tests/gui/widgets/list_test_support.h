// A list in a window for the list tests: a skin with known line geometry, a timer service on a clock the test moves, and a recorder of the list's signals.
#ifndef TESTS_GUI_WIDGETS_LIST_TEST_SUPPORT_H
#define TESTS_GUI_WIDGETS_LIST_TEST_SUPPORT_H

#include <string>
#include <vector>

#include "gui/base/timer.h"
#include "gui/widget_test_fixture.h"
#include "gui/widgets/list.h"

namespace list_test {

using namespace widget_test;

// Line size 16 + 4 = 20; background margins 3; ten lines in a list 206 high.
enum {
	SPACING = 4,
	LINE = widget_test::FONT_HEIGHT + SPACING,
	HMARGIN = 2,
	LIST_W = 200,
	LIST_H = 206,
	VISIBLE = (LIST_H - 2 * widget_test::BOX_MARGIN) / LINE,
};

const GUI::Color LIST_BG(240, 240, 240);
const GUI::Color LIST_FONT(0, 0, 90);
const GUI::Color ROW_SELECTED(30, 120, 30);
const GUI::Color ROW_FONT_SELECTED(255, 255, 255);
const GUI::Color CURSOR_BOX(250, 0, 250);
const GUI::Color EDITOR_BG(200, 200, 0);

// Timers on a millisecond clock that moves only when the test says so.
class ClockTimer : public GUI::Timer {
public:
	struct Slot {
		Method method;
		int interval = 0;
		long long due = 0;
		bool active = false;
	};
	std::vector<Slot> slots;
	long long now = 0;

	int create_timer(Method p_method, int p_interval_ms) override {
		Slot s;
		s.method = p_method;
		s.interval = p_interval_ms;
		s.due = now + p_interval_ms;
		s.active = true;
		slots.push_back(s);
		return (int)slots.size() - 1;
	}
	void remove_timer(int p_timer) override {
		if (p_timer >= 0 && p_timer < (int)slots.size()) {
			slots[p_timer].active = false;
		}
	}
	int get_interval(int p_timer) override {
		return p_timer >= 0 && p_timer < (int)slots.size() && slots[p_timer].active ? slots[p_timer].interval : -1;
	}
	void change_timer_interval(int, int) override {}
	int get_tick_ms() override { return (int)now; }
	int active_count() const {
		int n = 0;
		for (const Slot &s : slots) {
			n += s.active ? 1 : 0;
		}
		return n;
	}
	// Moves the clock on, firing each timer as often as its interval passed.
	void advance(long long p_ms) {
		long long end = now + p_ms;
		for (;;) {
			int next = -1;
			for (int i = 0; i < (int)slots.size(); i++) {
				if (slots[i].active && slots[i].due <= end && (next < 0 || slots[i].due < slots[next].due)) {
					next = i;
				}
			}
			if (next < 0) {
				break;
			}
			now = slots[next].due;
			slots[next].due += slots[next].interval;
			Method m = slots[next].method;
			m.call();
		}
		now = end;
	}
};

// Writes every signal of a list into one log, in the order they came.
struct Recorder : public SignalTarget {
	std::vector<std::string> log;
	void cursor(int p_line) { log.push_back("cursor " + std::to_string(p_line)); }
	void selected(int p_line) { log.push_back("selected " + std::to_string(p_line)); }
	void activated(int p_line) { log.push_back("activated " + std::to_string(p_line)); }
	void edited(int p_line, String p_text) { log.push_back("edited " + std::to_string(p_line) + " " + str(p_text)); }
	void selection_changed() { log.push_back("selection_changed"); }
	void enter() { log.push_back("enter"); }
	void listen(GUI::List *p_list) {
		p_list->cursor_changed_signal.connect(Method1<int>(this, &Recorder::cursor));
		p_list->selected_signal.connect(Method1<int>(this, &Recorder::selected));
		p_list->activated_signal.connect(Method1<int>(this, &Recorder::activated));
		p_list->item_edited_signal.connect(Method2<int, String>(this, &Recorder::edited));
		p_list->selection_changed_signal.connect(Method(this, &Recorder::selection_changed));
		p_list->enter_pressed.connect(Method(this, &Recorder::enter));
	}
	std::string joined() const {
		std::string out;
		for (const std::string &s : log) {
			out += (out.empty() ? "" : ", ") + s;
		}
		return out;
	}
};

// Gives the skin the lists' line geometry and colours above, with the test font; returns the font's id.
inline int dress_list_skin(GUI::Skin &r_skin, ImagePainter &r_painter) {
	int font = make_block_font(r_painter);
	for (int i = 0; i < GUI::FONT_MAX; i++) {
		r_skin.set_font(i, font);
	}
	r_skin.set_stylebox(GUI::SB_LIST_NORMAL, GUI::StyleBox(BOX_MARGIN, LIST_BG, LIST_BG, LIST_BG));
	r_skin.set_stylebox(GUI::SB_LIST_FOCUS, GUI::StyleBox());
	r_skin.set_stylebox(GUI::SB_LIST_SELECTED, GUI::StyleBox(0, ROW_SELECTED, ROW_SELECTED, ROW_SELECTED));
	r_skin.set_stylebox(GUI::SB_LIST_CURSOR, GUI::StyleBox(1, CURSOR_BOX, CURSOR_BOX));
	r_skin.set_stylebox(GUI::SB_LIST_EDITOR_BG, GUI::StyleBox(1, EDITOR_BG, EDITOR_BG, EDITOR_BG));
	r_skin.set_stylebox(GUI::SB_LINE_EDIT_NORMAL, GUI::StyleBox(BOX_MARGIN, FIELD_BG, FIELD_BG, FIELD_BG));
	r_skin.set_stylebox(GUI::SB_LINE_EDIT_FOCUS, GUI::StyleBox());
	r_skin.set_constant(GUI::C_LIST_SPACING, SPACING);
	r_skin.set_constant(GUI::C_LIST_HMARGIN, HMARGIN);
	r_skin.set_color(GUI::COLOR_LIST_FONT, LIST_FONT);
	r_skin.set_color(GUI::COLOR_LIST_FONT_SELECTED, ROW_FONT_SELECTED);
	return font;
}

// A list of LIST_W x LIST_H at the window's top-left corner, on a timer service of its own.
struct ListGui {
	ImagePainter painter{ LIST_W, LIST_H + 40 };
	GUI::Skin skin;
	ClockTimer timer;
	GUI::Window window{ &painter, &timer, &skin };
	ColumnContainer *root = memnew(ColumnContainer);
	GUI::List *list = memnew(GUI::List);
	Recorder rec;
	int font = -1;

	ListGui() {
		font = dress_list_skin(skin, painter);
		list->set_minimum_size(GUI::Point(LIST_W, LIST_H));
		root->add(list);
		window.set_root_frame(root);
		window.set_size(GUI::Point(LIST_W, LIST_H + 40));
		window.check_for_updates();
		rec.listen(list);
	}

	void fill(int p_count) {
		for (int i = 0; i < p_count; i++) {
			list->add_string(String(("line" + std::to_string(i)).c_str()));
		}
	}
	// A key press (and its release) through the window, as the event translator gives it.
	void press(unsigned long p_unicode, unsigned long p_scancode, int p_mods = 0) {
		window.key(p_unicode, p_scancode, true, false, p_mods);
		window.key(p_unicode, p_scancode, false, false, p_mods);
	}
	// A left click on the middle of line p_row of the view.
	void click_row(int p_row, int p_mods = 0) {
		GUI::Point at(50, BOX_MARGIN + p_row * LINE + LINE / 2);
		window.mouse_button(at, GUI::BUTTON_LEFT, true, p_mods);
		window.mouse_button(at, GUI::BUTTON_LEFT, false, p_mods);
	}
	std::vector<int> selection() const {
		std::vector<int> out;
		for (int i = 0; i < list->get_size(); i++) {
			if (list->is_selected(i)) {
				out.push_back(i);
			}
		}
		return out;
	}
};

} // namespace list_test

#endif
