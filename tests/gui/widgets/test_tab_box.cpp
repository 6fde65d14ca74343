// Tab boxes: pages switched with their tab bar by clicks, keys and calls, only the current page shown, the tab bar's mark moved only by the tab bar and raise, and the page panel and gap.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/base/keyboard.h"
#include "gui/widget_test_fixture.h"
#include "gui/widgets/tab_bar.h"
#include "gui/widgets/tab_box.h"

using GUI::Point;
using GUI::StyleBox;
using GUI::TabBox;
using namespace widget_test;

namespace {

const GUI::Color LEFT(200, 0, 0), RIGHT(0, 0, 200), TAB(90, 90, 90), RAISED(0, 200, 0);
const GUI::Color PLAIN(30, 30, 30), PANEL(120, 60, 10), ROOT_BG(0, 0, 0);

enum {
	LEFT_M = 2,
	TAB_M = 3,
	RAISED_M = 4,
	SEPARATOR = 5,
	WIDTH = 240,
	HEIGHT = 120,
};

struct Log : SignalTarget {
	std::vector<std::string> out;
	void pre(int p_old) { out.push_back("pre " + std::to_string(p_old)); }
	void changed(int p_new) { out.push_back("changed " + std::to_string(p_new)); }
	void raised(int p_index) { out.push_back("raised " + std::to_string(p_index)); }
};

struct Tabbed {
	Gui g{ WIDTH, HEIGHT };
	TabBox *box = memnew(TabBox);
	std::vector<std::string> titles; // in tab order, kept by the test
	std::vector<GUI::Frame *> pages; // in page order, kept by the test
	Log log;

	Tabbed() {
		GUI::Skin &s = g.skin;
		s.set_stylebox(GUI::SB_ROOT_CONTAINER, StyleBox(0, ROOT_BG, ROOT_BG, ROOT_BG, false));
		s.set_stylebox(GUI::SB_CONTAINER, StyleBox(0, PLAIN, PLAIN, PLAIN, false));
		s.set_stylebox(GUI::SB_TABBOX, StyleBox(2, PANEL, PANEL, PANEL, false));
		s.set_stylebox(GUI::SB_TABBAR_LEFT, StyleBox(LEFT_M, LEFT, LEFT, LEFT, false));
		s.set_stylebox(GUI::SB_TABBAR_RIGHT, StyleBox(1, RIGHT, RIGHT, RIGHT, false));
		s.set_stylebox(GUI::SB_TABBAR_TAB, StyleBox(TAB_M, TAB, TAB, TAB, false));
		s.set_stylebox(GUI::SB_TABBAR_RAISED, StyleBox(RAISED_M, RAISED, RAISED, RAISED, false));
		s.set_stylebox(GUI::SB_TABBAR_FOCUS, StyleBox());
		s.set_constant(GUI::C_TABBAR_TAB_SEPARATOR, SEPARATOR);
		s.set_constant(GUI::C_TABBAR_CENTERED, 0);
		box->get_tabs()->pre_tab_changed_signal.connect(Method1<int>(&log, &Log::pre));
		box->get_tabs()->tab_changed_signal.connect(Method1<int>(&log, &Log::changed));
		g.root->add(box);
	}

	GUI::Frame *add(const std::string &p_title, bool p_raise = false) {
		GUI::Widget *page = memnew(GUI::Widget);
		page->set_minimum_size(Point(20, 30));
		box->add_frame(p_title.c_str(), page, p_raise);
		titles.insert(p_raise ? titles.begin() : titles.end(), p_title);
		pages.insert(p_raise ? pages.begin() : pages.end(), page);
		g.layout();
		return page;
	}

	// Which pages are shown, as "0 1 ..." in page order.
	std::string shown() const {
		std::string out;
		for (size_t i = 0; i < pages.size(); i++) {
			if (pages[i]->is_visible()) {
				out += (out.empty() ? "" : " ") + std::to_string(i);
			}
		}
		return out;
	}
	int selected() const { return box->get_tabs()->get_selected_tab(); }
	// Logs the page area's raises too.
	void hear_stack() {
		ASSERT_NE(stack(), nullptr);
		stack()->child_raised_signal.connect(Method1<int>(&log, &Log::raised));
	}
	// The page area: the box's stack child.
	GUI::StackContainer *stack() const {
		for (GUI::Container::Element *e = box->get_element_list(); e; e = e->next) {
			if (GUI::StackContainer *s = dynamic_cast<GUI::StackContainer *>(e->frame)) {
				return s;
			}
		}
		return nullptr;
	}

	int text_width(const std::string &p_text) const {
		int w = 0;
		for (char c : p_text) {
			w += advance((unsigned char)c);
		}
		return w;
	}
	// The strip's rule: tabs side by side after the left box, each its box's margins plus its title.
	int tab_left(int p_index) const {
		int x = 2 * LEFT_M;
		for (int i = 0; i < p_index; i++) {
			x += 2 * (i == selected() ? RAISED_M : TAB_M) + text_width(titles[i]) + SEPARATOR;
		}
		return x;
	}
	int bar_height() const { return 2 * RAISED_M + FONT_HEIGHT; }
	void click_tab(int p_index) {
		Point at(tab_left(p_index) + 2, bar_height() - 1);
		g.window.mouse_button(at, GUI::BUTTON_LEFT, true, 0);
		g.window.mouse_button(at, GUI::BUTTON_LEFT, false, 0);
		g.layout();
	}
	void key(unsigned long p_code) {
		g.window.key(0, p_code, true, false, 0);
		g.window.key(0, p_code, false, false, 0);
		g.layout();
	}
	std::string signals() {
		std::string out;
		for (const std::string &s : log.out) {
			out += (out.empty() ? "" : ", ") + s;
		}
		log.out.clear();
		return out;
	}
};

TEST(TabBox, TheFirstPageIsShownAndClickingATabShowsItsPage) {
	Tabbed t;
	t.add("one");
	t.add("two");
	t.add("three");
	t.g.draw(); // the tab bar places its tabs when drawn
	EXPECT_EQ(t.shown(), "0");
	EXPECT_EQ(t.selected(), 0);
	EXPECT_EQ(t.box->get_tabs()->get_tab_count(), 3);
	const int order[] = { 2, 1, 1, 0, 2 };
	for (int tab : order) {
		t.g.draw();
		t.click_tab(tab);
		EXPECT_EQ(t.shown(), std::to_string(tab)) << "after clicking tab " << tab;
		EXPECT_EQ(t.selected(), tab) << "after clicking tab " << tab;
	}
}

TEST(TabBox, ArrowKeysOnTheTabBarStepThroughThePages) {
	Tabbed t;
	t.add("a");
	t.add("b");
	t.add("c");
	t.box->get_tabs()->set_focus_mode(GUI::FOCUS_ALL);
	t.box->get_tabs()->get_focus();
	ASSERT_TRUE(t.box->get_tabs()->has_focus());
	const struct {
		unsigned long key;
		const char *shown;
	} steps[] = {
		{ GUI::KEY_RIGHT, "1" },
		{ GUI::KEY_RIGHT, "2" },
		{ GUI::KEY_RIGHT, "2" }, // no tab further right
		{ GUI::KEY_LEFT, "1" },
		{ GUI::KEY_LEFT, "0" },
		{ GUI::KEY_LEFT, "0" },
	};
	int n = 0;
	for (const auto &s : steps) {
		t.key(s.key);
		EXPECT_EQ(t.shown(), s.shown) << "step " << n;
		EXPECT_EQ(std::to_string(t.selected()), s.shown) << "step " << n;
		n++;
	}
}

TEST(TabBox, APageAddedRaisedComesFirstAndIsShownWhileTheMarkKeepsItsNumber) {
	for (int start : { 0, 2 }) {
		Tabbed t;
		t.add("a");
		t.add("b");
		t.add("c");
		t.box->raise(start);
		t.signals();
		t.add("new", true);
		std::string c = "selected " + std::to_string(start) + " before";
		EXPECT_EQ(t.shown(), "0") << c;
		// With 0 marked the mark names the new first tab; with 2 it stays on 2.
		EXPECT_EQ(t.selected(), start) << c;
		EXPECT_EQ(t.signals(), "") << c;
		// Every tab still names its page.
		for (int i = 3; i >= 0; i--) {
			t.g.draw();
			t.click_tab(i);
			EXPECT_EQ(t.shown(), std::to_string(i)) << c << ", clicking tab " << i;
			EXPECT_EQ(t.selected(), i) << c << ", clicking tab " << i;
		}
	}
}

TEST(TabBox, RaiseShowsThePageEvenWhenItsTabIsAlreadyMarked) {
	Tabbed t;
	t.add("a");
	t.add("b");
	t.box->get_tabs()->set_tab(1); // marked quietly, page 0 still shown
	t.g.layout();
	ASSERT_EQ(t.shown(), "0");
	t.box->raise(1);
	t.g.layout();
	EXPECT_EQ(t.shown(), "1");
	EXPECT_EQ(t.signals(), "");
	t.box->raise(0);
	t.g.layout();
	EXPECT_EQ(t.shown(), "0");
	EXPECT_EQ(t.signals(), "pre 1, changed 0");
}

TEST(TabBox, RaiseFrameShowsThePageAndLeavesTheMarkAlone) {
	Tabbed t;
	t.add("a");
	t.add("b");
	t.add("c");
	t.hear_stack();
	t.signals();
	t.box->raise_frame(t.pages[2]);
	t.g.layout();
	EXPECT_EQ(t.shown(), "2");
	EXPECT_EQ(t.selected(), 0);
	EXPECT_EQ(t.signals(), "raised 2");
	// The marked tab's page comes back through raise, which tells the tab bar nothing new.
	t.box->raise(0);
	t.g.layout();
	EXPECT_EQ(t.shown(), "0");
	EXPECT_EQ(t.signals(), "raised 0");
}

TEST(TabBox, ANumberOrFrameWithoutAPageShowsNoPage) {
	// From two pages with tab 1 marked and page 1 shown. A number without a
	// page is marked by the tab bar, which tells of it; the stack shows none.
	const struct {
		const char *name;
		int index; // raised by number, or -2 for raise_frame
		int frame; // 0 a stranger, 1 null, 2 the tab bar
		int marked;
		const char *signals;
	} cases[] = {
		// The stack, asked twice (by the tab bar's signal and by raise), emits nothing.
		{ "raise -1", -1, 0, -1, "pre 1, changed -1" },
		{ "raise 2", 2, 0, 2, "pre 1, changed 2" },
		{ "raise huge", 0x7fffffff, 0, 0x7fffffff, "pre 1, changed 2147483647" },
		{ "raise_frame stranger", -2, 0, 1, "raised -1" },
		{ "raise_frame null", -2, 1, 1, "raised -1" },
		{ "raise_frame the tab bar", -2, 2, 1, "raised -1" },
	};
	for (const auto &c : cases) {
		Tabbed t;
		t.add("a");
		t.add("b");
		t.box->raise(1);
		t.hear_stack();
		t.signals();
		GUI::Widget *stranger = memnew(GUI::Widget);
		if (c.index != -2) {
			t.box->raise(c.index);
		} else {
			GUI::Frame *frames[] = { stranger, nullptr, t.box->get_tabs() };
			t.box->raise_frame(frames[c.frame]);
		}
		t.g.layout();
		t.g.draw();
		EXPECT_EQ(t.shown(), "") << c.name;
		EXPECT_EQ(t.selected(), c.marked) << c.name;
		EXPECT_EQ(t.box->get_tabs()->get_tab_count(), 2) << c.name;
		EXPECT_EQ(t.signals(), c.signals) << c.name;
		// A click on a tab still shows its page.
		t.click_tab(0);
		EXPECT_EQ(t.shown(), "0") << c.name;
		t.signals();
		memdelete(stranger);
	}
}

TEST(TabBox, AFrameTheStackRefusesAddsNoTab) {
	Tabbed t;
	t.add("a");
	t.add("b");
	t.box->raise(1);
	t.signals();
	GUI::Widget *placed = memnew(GUI::Widget);
	t.g.root->add(placed);
	const char *cases[] = { "add null", "add a frame placed elsewhere", "add the box itself" };
	for (const char *c : cases) {
		std::string what = c;
		if (what == "add null") {
			t.box->add_frame("x", nullptr, true);
		} else if (what == "add a frame placed elsewhere") {
			t.box->add_frame("x", placed, true);
		} else {
			t.box->add_frame("x", t.box);
		}
		t.g.layout();
		EXPECT_EQ(t.shown(), "1") << c;
		EXPECT_EQ(t.selected(), 1) << c;
		EXPECT_EQ(t.box->get_tabs()->get_tab_count(), 2) << c;
		EXPECT_EQ(t.signals(), "") << c;
	}
}

TEST(TabBox, ThePageAreaIsTheTabBoxPanelBelowTheSkinsGap) {
	for (int gap : { 0, 7 }) {
		Tabbed t;
		t.g.skin.set_constant(GUI::C_TABBOX_SEPARATION, gap);
		t.add("a");
		t.g.window.skin_changed();
		t.g.layout();
		t.g.draw();
		const ImagePainter &p = t.g.painter;
		int top = t.bar_height() + gap;
		std::string c = "gap " + std::to_string(gap);
		EXPECT_EQ(p.pixel(0, top), PANEL) << c;
		EXPECT_EQ(p.pixel(WIDTH - 1, top), PANEL) << c;
		if (gap > 0) {
			EXPECT_EQ(p.pixel(0, top - 1), PLAIN) << c << ": the box's own panel shows in the gap";
		}
		EXPECT_EQ(t.pages[0]->get_global_pos(), Point(2, top + 2)) << c << ": the page sits inside the panel's margin";
	}
}

} // namespace
