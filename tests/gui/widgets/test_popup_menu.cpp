// Popup menus: ids and lookups, opening and placing, choosing by mouse and keys, closing by Escape and outside clicks, a second popup closing the first, and menus of many entries measured and placed from their opening.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/base/keyboard.h"
#include "gui/widget_test_fixture.h"
#include "gui/widgets/menu_test_support.h"
#include "gui/widgets/popup_menu.h"

using GUI::Point;
using GUI::PopUpMenu;
using GUI::Rect;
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

// What a filled menu should look like, worked out from its children's own
// minimum sizes: a column of them in adding order, each as wide as the widest,
// p_separation apart, inside the item box's and the menu's margins.
struct MenuModel {
	Point size;
	std::vector<Rect> rects; // in the menu window's coordinates, in adding order
};

MenuModel model_of(Gui &p_g, const std::vector<GUI::Frame *> &p_children, int p_separation) {
	const GUI::StyleBox &item_box = p_g.skin.get_stylebox(GUI::SB_CONTAINER);
	Point inner = p_g.painter.get_stylebox_min_size(item_box, false);
	Point at(MENU_MARGIN + p_g.painter.get_stylebox_margin(item_box, GUI::MARGIN_LEFT),
			MENU_MARGIN + p_g.painter.get_stylebox_margin(item_box, GUI::MARGIN_TOP));
	int width = 0;
	int height = 0;
	for (size_t i = 0; i < p_children.size(); i++) {
		Point m = p_children[i]->get_minimum_size();
		width = m.x > width ? m.x : width;
		height += m.y + (i > 0 ? p_separation : 0);
	}
	MenuModel model;
	model.size = Point(width + inner.x + 2 * MENU_MARGIN, height + inner.y + 2 * MENU_MARGIN);
	int y = at.y;
	for (GUI::Frame *child : p_children) {
		int h = child->get_minimum_size().y;
		model.rects.push_back(Rect(Point(at.x, y), Point(width, h)));
		y += h + p_separation;
	}
	return model;
}

// Where a SIZE_NORMAL popup asked for at p_at lands on a p_display display
// (the parent is the root, at the origin): per axis, a negative coordinate is
// raised to 0 and a far edge past the display moves it back by the excess,
// both worked from p_at, so the far edge wins.
Point kept_on_display(const Point &p_at, const Point &p_size, const Point &p_display) {
	Point pos = p_at;
	for (int axis = 0; axis < 2; axis++) {
		int &p = axis ? pos.y : pos.x;
		int given = axis ? p_at.y : p_at.x;
		int length = axis ? p_size.y : p_size.x;
		int display = axis ? p_display.y : p_display.x;
		if (given < 0) {
			p += -given;
		}
		if (given + length > display) {
			p -= given + length - display;
		}
	}
	return pos;
}

// The item box's children in adding order (the box lists the newest first).
std::vector<GUI::Frame *> children_in_adding_order(PopUpMenu *p_menu) {
	GUI::Container *root_vb = p_menu->get_root_frame();
	GUI::Container *item_vb = dynamic_cast<GUI::Container *>(root_vb->first_child().get());
	std::vector<GUI::Frame *> out;
	if (!item_vb) {
		return out;
	}
	for (GUI::ChildIterator it = item_vb->first_child(); !it.end(); it = item_vb->next_child(it)) {
		out.insert(out.begin(), it.get());
	}
	return out;
}

struct Toggles : SignalTarget {
	void pressed() {}
	void toggled(bool) {}
};

// Fills with every form of entry, and separators, in turn; the last entry added is the plain entry with id p_count + 1000.
void fill_with_every_form(PopUpMenu *p_menu, int p_count, int p_icon, Toggles *p_target) {
	static char user[] = "u";
	for (int i = 0; i < p_count; i++) {
		String text = String("entry ") + String::num(i);
		switch (i % 9) {
			case 0: p_menu->add_item(text, i + 1000, user, 'a', true); break;
			case 1: p_menu->add_item(text); break;
			case 2: p_menu->add_item(p_icon, text, i + 1000); break;
			case 3: p_menu->add_item(p_icon, text, user, 'b', false); break;
			case 4: p_menu->add_item(text, Method(p_target, &Toggles::pressed)); break;
			case 5: p_menu->add_item(p_icon, text, Method(p_target, &Toggles::pressed), 'c', true); break;
			case 6: p_menu->add_check_item(text, i + 1000, true); break;
			case 7: p_menu->add_check_item(p_icon, text, Method1<bool>(p_target, &Toggles::toggled)); break;
			default: p_menu->add_separator(); break;
		}
	}
	p_menu->add_item("last", p_count + 1000);
}

std::string text(const Point &p_point) {
	return std::to_string(p_point.x) + "," + std::to_string(p_point.y);
}

void expect_laid_out_as(PopUpMenu *p_menu, const std::vector<GUI::Frame *> &p_children, const MenuModel &p_model, const Point &p_pos,
		const std::string &p_case) {
	EXPECT_EQ(text(p_menu->get_size()), text(p_model.size)) << p_case;
	EXPECT_EQ(text(p_menu->get_pos()), text(p_pos)) << p_case;
	ASSERT_EQ(p_children.size(), p_model.rects.size()) << p_case;
	int wrong = 0;
	for (size_t i = 0; i < p_children.size(); i++) {
		Rect got(p_children[i]->get_global_pos(), p_children[i]->get_size_cache());
		if (!(got == p_model.rects[i]) && wrong++ < 3) {
			ADD_FAILURE() << p_case << ": child " << i << " at " << got.pos.x << "," << got.pos.y << " size " << got.size.x << "x"
						  << got.size.y << ", expected " << p_model.rects[i].pos.x << "," << p_model.rects[i].pos.y << " size "
						  << p_model.rects[i].size.x << "x" << p_model.rects[i].size.y;
		}
	}
	EXPECT_EQ(wrong, 0) << p_case;
}

TEST(PopUpMenu, AMenuOfManyEntriesIsMeasuredAndPlacedByThemFromItsOpening) {
	const struct {
		const char *name;
		int before_clear; // entries added and cleared away first; 0: none
		int count;
	} cases[] = {
		{ "fresh menu", 0, 400 },
		{ "refilled after a clear", 30, 400 },
		{ "a few entries", 0, 3 },
	};
	for (const auto &c : cases) {
		MenuGui g;
		Log log;
		Toggles target;
		int icon = g.painter.create_bitmap(Point(5, 9));
		PopUpMenu *m = memnew(PopUpMenu(&g.window));
		log.watch(m);
		int separation = 1;
		if (c.before_clear) {
			fill_with_every_form(m, c.before_clear, icon, &target);
			g.layout();
			m->clear();
			// A new item box follows the skin's separation.
			separation = g.skin.get_constant(GUI::C_BOX_CONTAINER_DEFAULT_SEPARATION);
		}
		fill_with_every_form(m, c.count, icon, &target);
		std::vector<GUI::Frame *> children = children_in_adding_order(m);
		ASSERT_EQ(children.size(), (size_t)c.count + 1) << c.name;
		MenuModel model = model_of(g, children, separation);
		// Read at once, as a script may.
		EXPECT_EQ(text(m->get_root_frame()->get_minimum_size()), text(model.size)) << c.name;
		// Opened at once, before any update pass: kept on the 200 x 100 display by its full size.
		Point at(190, 90);
		Point pos = kept_on_display(at, model.size, Point(200, 100));
		m->popup(at);
		expect_laid_out_as(m, children, model, pos, std::string(c.name) + ", opened");
		g.layout();
		expect_laid_out_as(m, children, model, pos, std::string(c.name) + ", after the update pass");
		// The bottom entry, the last one added, lies on the display and is chosen by a click.
		Rect last = model.rects.back();
		Point click = pos + last.pos + Point(4, last.size.y / 2);
		g.window.mouse_motion(click, Point(), 0);
		g.click(click);
		EXPECT_EQ(log.events, (std::vector<std::string>{ "selected+ " + std::to_string(c.count + 1000), "selected " + std::to_string(c.count + 1000) }))
				<< c.name;
		EXPECT_FALSE(m->is_visible()) << c.name;
	}
}

} // namespace
