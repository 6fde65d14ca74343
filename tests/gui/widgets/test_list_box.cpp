// List boxes: the list beside a bar that owns the range they share, selection by mouse and keys with the bar following, the bar scrolling the list, and the offset kept inside the lines when they go.
#include <gtest/gtest.h>

#include <math.h>

#include <string>
#include <vector>

#include "gui/widgets/bar_skin.h"
#include "gui/widgets/child_order.h"
#include "gui/widgets/list_box.h"
#include "gui/widgets/list_test_support.h"
#include "gui/widgets/scroll_bar.h"
#include "os/keyboard.h"

using GUI::Point;
using namespace list_test;

namespace {

const int THICK = 10;

// A list box of (LIST_W + THICK) x LIST_H filling its window: the list gets LIST_W.
struct BoxGui {
	ImagePainter painter{ LIST_W + THICK, LIST_H };
	GUI::Skin skin;
	ClockTimer timer;
	GUI::Window window{ &painter, &timer, &skin };
	FillContainer *root = memnew(FillContainer);
	GUI::ListBox *box;
	GUI::List *list;
	Recorder rec;

	BoxGui() {
		dress_list_skin(skin, painter);
		bar_skin::dress(skin, THICK);
		skin.set_constant(GUI::C_BOX_CONTAINER_DEFAULT_SEPARATION, 0);
		box = memnew(GUI::ListBox);
		list = box->get_list();
		box->set_separation(0);
		root->add(box);
		window.set_root_frame(root);
		window.set_size(Point(LIST_W + THICK, LIST_H));
		window.check_for_updates();
		rec.listen(list);
	}
	void fill(int p_count) {
		for (int i = 0; i < p_count; i++) {
			list->add_string(String(("line" + std::to_string(i)).c_str()));
		}
		window.check_for_updates();
	}
	GUI::RangeBase *range() { return box->get_scrollbar()->get_range(); }
	void click(Point p_at) {
		window.mouse_button(p_at, GUI::BUTTON_LEFT, true, 0);
		window.mouse_button(p_at, GUI::BUTTON_LEFT, false, 0);
	}
	void click_row(int p_row) { click(Point(50, BOX_MARGIN + p_row * LINE + LINE / 2)); }
	void press(unsigned long p_scancode) {
		window.key(0, p_scancode, true, false, 0);
		window.key(0, p_scancode, false, false, 0);
	}
};

TEST(ListBox, TheListSitsLeftOfABarWhoseRangeItFollows) {
	BoxGui g;
	std::vector<GUI::Frame *> want = { g.list, g.box->get_scrollbar() };
	EXPECT_EQ(children_of(g.box), want);
	EXPECT_EQ(g.list->get_range(), g.box->get_scrollbar()->get_range());
	EXPECT_EQ(g.list->get_global_pos().x, 0);
	EXPECT_EQ(g.list->get_size_cache().x, LIST_W);
	EXPECT_EQ(g.box->get_scrollbar()->get_global_pos().x, LIST_W);
	EXPECT_EQ(g.box->get_scrollbar()->get_size_cache().y, LIST_H);
}

TEST(ListBox, TheBarShowsEvenWhenEveryLineFits) {
	for (int lines : { 0, 3, (int)VISIBLE, 30 }) {
		SCOPED_TRACE(lines);
		BoxGui g;
		g.fill(lines);
		EXPECT_TRUE(g.box->get_scrollbar()->is_visible());
		EXPECT_EQ(g.range()->get_max(), lines);
		EXPECT_EQ(g.range()->get_page(), VISIBLE);
	}
	BoxGui g;
	g.fill(3);
	g.box->get_scrollbar()->set_auto_hide(true);
	EXPECT_FALSE(g.box->get_scrollbar()->is_visible()) << "hidden once the caller asks for it";
}

// Thirty lines, ten visible; after each input the selected line, the first visible one
// (which the bar's value shows) and the selection signals heard, worked by hand.
TEST(ListBox, MouseAndKeysSelectAndTheBarFollows) {
	enum Kind {
		CLICK_ROW,
		KEY,
		SCROLL_TO,
	};
	struct Input {
		Kind kind;
		int arg;
	};
	const struct {
		const char *name;
		std::vector<Input> inputs;
		int selected, first;
		std::string heard;
	} cases[] = {
		{ "click on the third row", { { CLICK_ROW, 2 } }, 2, 0, "selected 2" },
		{ "click, then Down", { { CLICK_ROW, 2 }, { KEY, KEY_DOWN } }, 3, 0, "selected 2, selected 3" },
		{ "click, then Up", { { CLICK_ROW, 2 }, { KEY, KEY_UP } }, 1, 0, "selected 2, selected 1" },
		{ "End scrolls the last line into view", { { CLICK_ROW, 0 }, { KEY, KEY_END } }, 29, 20, "selected 0, selected 29" },
		{ "Down past the last visible row", { { CLICK_ROW, 9 }, { KEY, KEY_DOWN } }, 10, 1, "selected 9, selected 10" },
		{ "Home goes back to the top", { { SCROLL_TO, 15 }, { CLICK_ROW, 4 }, { KEY, KEY_HOME } }, 0, 0, "selected 19, selected 0" },
		{ "a click on a scrolled list", { { SCROLL_TO, 7 }, { CLICK_ROW, 1 } }, 8, 7, "selected 8" },
		{ "Up above the first visible row", { { SCROLL_TO, 7 }, { CLICK_ROW, 0 }, { KEY, KEY_UP } }, 6, 6, "selected 7, selected 6" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		BoxGui g;
		g.fill(30);
		for (const Input &in : c.inputs) {
			switch (in.kind) {
				case CLICK_ROW:
					g.click_row(in.arg);
					break;
				case KEY:
					g.press(in.arg);
					break;
				case SCROLL_TO:
					g.range()->set(in.arg);
					break;
			}
		}
		EXPECT_EQ(g.list->get_selected(), c.selected);
		EXPECT_EQ(g.list->get_offset(), c.first);
		EXPECT_EQ(g.range()->get(), c.first);
		std::string heard;
		for (const std::string &s : g.rec.log) {
			if (s.compare(0, 9, "selected ") == 0) {
				heard += (heard.empty() ? "" : ", ") + s;
			}
		}
		EXPECT_EQ(heard, c.heard);
	}
}

TEST(ListBox, TheBarScrollsTheList) {
	BoxGui g;
	g.fill(30);
	GUI::ScrollBar *bar = g.box->get_scrollbar();
	Point at = bar->get_global_pos();
	// Below the grabber: a page further.
	g.click(at + Point(THICK / 2, LIST_H - 2));
	EXPECT_EQ(g.list->get_offset(), VISIBLE);
	g.window.mouse_button(at + Point(THICK / 2, LIST_H / 2), GUI::BUTTON_WHEEL_UP, true, 0);
	// A quarter page back, to the nearest whole line.
	EXPECT_EQ(g.list->get_offset(), (int)floor(VISIBLE - VISIBLE * 0.25 + 0.5));
}

// Scrolled to the end of thirty lines, lines go from the end or the front; the first
// visible line stays within what is left: at most lines - visible, never below 0.
TEST(ListBox, TheOffsetStaysInsideTheLinesWhenTheyGo) {
	const struct {
		const char *name;
		int keep;
		bool from_front;
		bool clear;
	} cases[] = {
		{ "down to fifteen from the end", 15, false, false },
		{ "down to fifteen from the front", 15, true, false },
		{ "down to five", 5, false, false },
		{ "down to one", 1, true, false },
		{ "every line", 0, false, false },
		{ "cleared", 0, false, true },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		BoxGui g;
		g.fill(30);
		g.range()->set(1000);
		ASSERT_EQ(g.list->get_offset(), 30 - VISIBLE);
		if (c.clear) {
			g.list->clear();
		}
		while (g.list->get_size() > c.keep) {
			g.list->erase(c.from_front ? 0 : g.list->get_size() - 1);
		}
		g.window.check_for_updates();
		int want = c.keep - VISIBLE > 0 ? c.keep - VISIBLE : 0;
		EXPECT_EQ(g.list->get_offset(), want);
		EXPECT_EQ(g.range()->get(), want);
		EXPECT_EQ(g.range()->get_max(), c.keep);
	}
}

TEST(ListBox, ABoxOutsideAWindowGoesCleanly) {
	GUI::ListBox *loose = memnew(GUI::ListBox);
	loose->get_list()->add_string("a");
	loose->get_list()->select(0);
	EXPECT_EQ(loose->get_list()->get_range(), loose->get_scrollbar()->get_range());
	memdelete(loose);
}

} // namespace
