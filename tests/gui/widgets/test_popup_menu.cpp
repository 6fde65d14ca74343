// Popup menus: ids and lookups, opening and placing, choosing by mouse and keys, closing by Escape and outside clicks, and a second popup closing the first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/base/keyboard.h"
#include "gui/widget_test_fixture.h"
#include "gui/widgets/menu_test_support.h"
#include "gui/widgets/popup_menu.h"

using GUI::Point;
using GUI::PopUpMenu;
using namespace widget_test;
using namespace menu_test;

namespace {

// A 200 x 100 display whose menus have a flat coloured background and entries of known height.
struct MenuGui : Gui {
	MenuGui() :
			Gui(200, 100) {
		set_menu_skin(skin);
		layout();
	}

	Point entry_point(const Point &p_at, int p_index) const { return menu_test::entry_point(p_at, p_index); }

	void click(const Point &p_at) {
		window.mouse_button(p_at, GUI::BUTTON_LEFT, true, 0);
		window.mouse_button(p_at, GUI::BUTTON_LEFT, false, 0);
	}

	void tap(unsigned long p_code) {
		window.key(0, p_code, true, false, 0);
		window.key(0, p_code, false, false, 0);
	}
};

struct Log : SignalTarget {
	std::vector<std::string> events;
	PopUpMenu *menu = nullptr;
	bool shown_at_first_signal = true;

	void watch(PopUpMenu *p_menu) {
		menu = p_menu;
		p_menu->selected_id_userdata_signal.connect(Method2<int, void *>(this, &Log::selected_userdata));
		p_menu->selected_id_signal.connect(Method1<int>(this, &Log::selected));
		p_menu->checked_id_userdata_signal.connect(Method3<int, bool, void *>(this, &Log::checked_userdata));
		p_menu->checked_id_signal.connect(Method2<int, bool>(this, &Log::checked));
		p_menu->popup_cancel_signal.connect(Method(this, &Log::cancelled));
	}
	void first_signal() {
		if (events.empty()) {
			shown_at_first_signal = menu->is_visible();
		}
	}
	void selected_userdata(int p_id, void *p_userdata) {
		first_signal();
		events.push_back("selected+ " + std::to_string(p_id) + (p_userdata ? " " + std::string((const char *)p_userdata) : ""));
	}
	void selected(int p_id) { events.push_back("selected " + std::to_string(p_id)); }
	void checked_userdata(int p_id, bool p_on, void *) {
		first_signal();
		events.push_back("checked+ " + std::to_string(p_id) + (p_on ? " on" : " off"));
	}
	void checked(int p_id, bool p_on) { events.push_back("checked " + std::to_string(p_id) + (p_on ? " on" : " off")); }
	void cancelled() { events.push_back("cancel"); }
	void refill(int, void *) {
		menu->clear();
		menu->add_item("fresh", 40);
	}
};

TEST(PopUpMenu, IdsFollowTheLastExplicitIdAndLookupsFindTheNewestEntry) {
	MenuGui g;
	PopUpMenu *m = memnew(PopUpMenu(&g.window));
	m->add_item("A", 10);
	m->add_item("B");
	m->add_item("C", 3);
	m->add_item("D");
	m->add_check_item("E", 5, true);
	m->add_separator();
	m->add_item("F", 5);
	const struct {
		int id;
		bool has;
		const char *text;
		bool checked;
	} cases[] = {
		{ 10, true, "A", false }, { 11, true, "B", false }, { 3, true, "C", false }, { 4, true, "D", false },
		{ 5, true, "F", false }, { 6, false, "", false }, { -1, false, "", false },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(m->has_ID(c.id), c.has) << c.id;
		EXPECT_EQ(str(m->get_item_text(c.id)), c.text) << c.id;
		EXPECT_EQ(m->is_item_checked(c.id), c.checked) << c.id;
	}
	EXPECT_EQ(m->get_item_icon(6), -1);
	EXPECT_EQ(m->get_item_userdata(6), nullptr);
	m->clear();
	EXPECT_FALSE(m->has_ID(10));
	m->add_item("G");
	EXPECT_EQ(str(m->get_item_text(0)), "G");
}

TEST(PopUpMenu, OpensAtThePointAndIsShiftedOntoTheDisplay) {
	MenuGui g;
	PopUpMenu *m = memnew(PopUpMenu(&g.window));
	m->add_item("one");
	m->add_item("two");
	// The size follows the entries at the update pass after the first opening.
	m->popup();
	EXPECT_EQ(m->get_pos(), Point(0, 0));
	g.layout();
	m->hide();
	Point size = m->get_size();
	// Widest text plus the entry and menu margins; two entries 1 pixel apart.
	EXPECT_EQ(size, Point(3 * advance('o') + 2 * BOX_MARGIN + 2 * MENU_MARGIN, 2 * ENTRY_HEIGHT + 1 + 2 * MENU_MARGIN));
	const struct {
		Point at;
		Point expect;
	} cases[] = {
		{ Point(20, 10), Point(20, 10) },
		{ Point(-5, -7), Point(0, 0) },
		{ Point(190, 90), Point(200 - size.x, 100 - size.y) },
	};
	for (const auto &c : cases) {
		m->popup(c.at);
		EXPECT_TRUE(m->is_visible());
		EXPECT_EQ(m->get_pos(), c.expect);
		EXPECT_EQ(m->get_focused_child(), nullptr);
		g.layout();
		g.draw();
		EXPECT_EQ(g.painter.pixel(c.expect.x, c.expect.y), MENU_BG) << c.at.x;
		EXPECT_EQ(g.painter.pixel(c.expect.x + size.x - 1, c.expect.y + size.y - 1), MENU_BG) << c.at.x;
		m->hide();
	}
}

TEST(PopUpMenu, ChoosingByMouseAndKeysHidesTheMenuThenReportsTheEntry) {
	static char user_a[] = "ua";
	static char user_b[] = "ub";
	const struct {
		const char *how;
		int entry;
		std::vector<std::string> events;
	} cases[] = {
		{ "click", 0, { "selected+ 7 ua", "selected 7" } },
		{ "click", 1, { "selected+ 8 ub", "selected 8" } },
		{ "click", 2, { "checked+ 9 off", "checked 9 off" } },
		{ "return", 0, { "selected+ 7 ua", "selected 7" } },
		{ "space", 1, { "selected+ 8 ub", "selected 8" } },
		{ "return", 2, { "checked+ 9 off", "checked 9 off" } },
	};
	for (const auto &c : cases) {
		MenuGui g;
		Log log;
		PopUpMenu *m = memnew(PopUpMenu(&g.window));
		log.watch(m);
		m->add_item("alpha", 7, user_a);
		m->add_item("beta", 8, user_b);
		m->add_check_item("gamma", 9, true);
		g.layout();
		Point at(30, 5);
		m->popup(at);
		g.layout();
		if (std::string(c.how) == "click") {
			g.window.mouse_motion(g.entry_point(at, c.entry), Point(), 0);
			g.click(g.entry_point(at, c.entry));
		} else {
			// Tab focuses the first entry, Down moves on through the window's focus handling.
			g.tap(GUI::KEY_TAB);
			for (int i = 0; i < c.entry; i++) {
				g.tap(GUI::KEY_DOWN);
			}
			g.tap(std::string(c.how) == "space" ? GUI::KEY_SPACE : GUI::KEY_RETURN);
		}
		EXPECT_EQ(log.events, c.events) << c.how << c.entry;
		EXPECT_FALSE(log.shown_at_first_signal) << c.how << c.entry;
		EXPECT_FALSE(m->is_visible());
		if (c.entry == 2) {
			EXPECT_FALSE(m->is_item_checked(9));
		}
	}
}

TEST(PopUpMenu, EscapeAndOutsideClicksCloseWithoutChoosing) {
	for (int by_click = 0; by_click < 2; by_click++) {
		MenuGui g;
		Log log;
		PopUpMenu *m = memnew(PopUpMenu(&g.window));
		log.watch(m);
		m->add_item("alpha", 7);
		g.layout();
		m->popup(Point(10, 10));
		g.layout();
		if (by_click) {
			g.click(Point(180, 90));
		} else {
			g.tap(GUI::KEY_ESCAPE);
		}
		EXPECT_EQ(log.events, std::vector<std::string>{ "cancel" }) << by_click;
		EXPECT_FALSE(m->is_visible());
		// Nothing left open: a second Escape reaches no popup.
		g.tap(GUI::KEY_ESCAPE);
		EXPECT_EQ(log.events.size(), 1u);
	}
}

TEST(PopUpMenu, OpeningASecondPopupClosesTheFirst) {
	MenuGui g;
	Log first_log, second_log;
	PopUpMenu *first = memnew(PopUpMenu(&g.window));
	PopUpMenu *second = memnew(PopUpMenu(&g.window));
	first_log.watch(first);
	second_log.watch(second);
	first->add_item("one", 1);
	second->add_item("two", 2);
	g.layout();
	first->popup(Point(0, 0));
	second->popup(Point(100, 40));
	EXPECT_FALSE(first->is_visible());
	EXPECT_TRUE(second->is_visible());
	EXPECT_EQ(first_log.events, std::vector<std::string>{ "cancel" });
	// Escape closes the second, and no popup stays behind it.
	g.tap(GUI::KEY_ESCAPE);
	EXPECT_EQ(second_log.events, std::vector<std::string>{ "cancel" });
	EXPECT_FALSE(second->is_visible());
	g.tap(GUI::KEY_ESCAPE);
	EXPECT_EQ(first_log.events.size(), 1u);
	// A menu opened from inside an open popup keeps that popup open.
	PopUpMenu *inner = memnew(PopUpMenu(first));
	inner->add_item("three", 3);
	first->popup(Point(0, 0));
	inner->popup(Point(5, 5));
	EXPECT_TRUE(first->is_visible());
	EXPECT_TRUE(inner->is_visible());
}

TEST(PopUpMenu, AHandlerThatRebuildsTheMenuFromAChoiceIsSafe) {
	MenuGui g;
	Log log;
	PopUpMenu *m = memnew(PopUpMenu(&g.window));
	log.watch(m);
	m->add_item("alpha", 7);
	m->selected_id_userdata_signal.connect(Method2<int, void *>(&log, &Log::refill));
	g.layout();
	Point at(10, 10);
	m->popup(at);
	g.layout();
	g.click(g.entry_point(at, 0));
	EXPECT_EQ(log.events, (std::vector<std::string>{ "selected+ 7", "selected 7" }));
	EXPECT_FALSE(m->has_ID(7));
	EXPECT_EQ(str(m->get_item_text(40)), "fresh");
}

} // namespace
