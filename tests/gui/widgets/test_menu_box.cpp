// Menu and option boxes: their skin entries, entries kept until the box is in a window, the popup opening below the box, choosing by mouse and keys, closing by Escape and outside clicks, and a row of boxes used as a menu bar.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/base/keyboard.h"
#include "gui/containers/box_container.h"
#include "gui/widget_test_fixture.h"
#include "gui/widgets/menu_bar.h"
#include "gui/widgets/menu_box.h"
#include "gui/widgets/child_order.h"
#include "gui/widgets/menu_button.h"
#include "gui/widgets/menu_test_support.h"
#include "gui/widgets/option_box.h"
#include "gui/widgets/popup_menu.h"
#include "gui/widgets/skin_remap_support.h"

using GUI::MenuBox;
using GUI::OptionBox;
using GUI::Point;
using GUI::PopUpMenu;
using GUI::StyleBox;
using namespace widget_test;
using namespace menu_test;

namespace {

// Drives menu boxes and option boxes with simulated mouse and key events and checks the popup's
// geometry, the signals and the text on the face. BoxGui prepares the skin and puts the boxes into
// one row, Log turns signals into strings so that one comparison covers content and order, and
// Refill changes or deletes a box from inside its own signals. Entries may be added before or
// after a box is placed, but its popup exists only from the first placing on. Expected positions
// are sums of character advances and margins.
const GUI::Color FACE_BG(90, 90, 200);
const GUI::Color MENU_FACE_FONT(250, 250, 0);
const GUI::Color OPTION_FACE_FONT(0, 250, 250);
const int TOP = 10; // the boxes' row starts this far down
// Entries and box faces alike: one text line inside a box's margins, no icon, no extra margin.
const int LINE_HEIGHT = FONT_HEIGHT + 2 * BOX_MARGIN;

// The width a face or an entry needs for a text: its characters and the box's two margins.
int text_box_width(const std::string &p_text) {
	int w = 0;
	for (char c : p_text) {
		w += advance((unsigned char)c);
	}
	return w + 2 * BOX_MARGIN;
}

// A 200 x 150 display with a spacer TOP pixels tall above a row of boxes placed side by side without gaps.
struct BoxGui : Gui {
	GUI::HBoxContainer *row = nullptr;

	BoxGui() :
			Gui(200, 150) {
		set_menu_skin(skin);
		// The loop relies on the enum listing the option box entries directly before the menu box
		// entries. The two focus boxes are replaced right after it, so that order has to stay.
		for (int sb = GUI::SB_OPTIONBOX_NORMAL; sb <= GUI::SB_MENUBOX_FOCUS; sb++) {
			skin.set_stylebox(sb, StyleBox(BOX_MARGIN, FACE_BG, FACE_BG, FACE_BG, false));
		}
		// A focused face is drawn as it is.
		skin.set_stylebox(GUI::SB_OPTIONBOX_FOCUS, StyleBox());
		skin.set_stylebox(GUI::SB_MENUBOX_FOCUS, StyleBox());
		// LINE_HEIGHT and text_box_width count only the text and the box margins, so these must
		// all be 0.
		const int zero[] = { GUI::C_MENUBOX_EXTRA_MARGIN, GUI::C_MENUBOX_DISPLACEMENT, GUI::C_OPTIONBOX_EXTRA_MARGIN, GUI::C_OPTIONBOX_DISPLACEMENT };
		for (int c : zero) {
			skin.set_constant(c, 0);
		}
		skin.set_color(GUI::COLOR_MENUBOX_FONT, MENU_FACE_FONT);
		skin.set_color(GUI::COLOR_OPTIONBOX_FONT, OPTION_FACE_FONT);
		// A menu box takes its hover colour from the plain button's entry. Hover equals the normal
		// colour, so a face under the pointer is still found when its pixels are searched by
		// colour.
		skin.set_color(GUI::COLOR_BUTTON_FONT_HOVER, MENU_FACE_FONT);
		skin.set_color(GUI::COLOR_OPTIONBOX_FONT_HOVER, OPTION_FACE_FONT);
		root->add(memnew(BlockWidget(Point(10, TOP))));
		row = memnew(GUI::HBoxContainer);
		row->set_separation(0);
		root->add(row);
		layout();
	}

	// Hands the box back with its own type, so that it can be created and placed in one
	// expression. The layout runs at once, because the next click needs the new positions.
	template <class T>
	T *place(T *p_box) {
		row->add_frame(p_box, 0);
		layout();
		return p_box;
	}

	// Moves the pointer to the spot before pressing, as a real mouse would. The layout afterwards
	// takes in whatever the click changed, such as a longer face text.
	void click(const Point &p_at) {
		window.mouse_motion(p_at, Point(), 0);
		window.mouse_button(p_at, GUI::BUTTON_LEFT, true, 0);
		window.mouse_button(p_at, GUI::BUTTON_LEFT, false, 0);
		layout();
	}

	void tap(unsigned long p_code) {
		window.key(0, p_code, true, false, 0);
		window.key(0, p_code, false, false, 0);
		layout();
	}
};

// Records what the boxes report, and what an option box shows while it reports.
struct Log : SignalTarget {
	std::vector<std::string> events;
	// Set only by the option box overload of watch, and needed by option_chosen, which reads the
	// face through it.
	OptionBox *option = nullptr;

	void watch(MenuBox *p_box) {
		p_box->item_selected_signal.connect(Method1<int>(this, &Log::menu_chosen));
		p_box->pre_show_signal.connect(Method(this, &Log::pre_show));
	}
	void watch(OptionBox *p_box) {
		option = p_box;
		p_box->selected_signal.connect(Method1<int>(this, &Log::option_chosen));
		p_box->pre_show_signal.connect(Method(this, &Log::pre_show));
	}
	void menu_chosen(int p_id) { events.push_back("menu " + std::to_string(p_id)); }
	// Reads the box during the signal, so an event such as "option 6 shows beta selected 6" proves
	// that face and selection were updated before the report.
	void option_chosen(int p_id) {
		events.push_back("option " + std::to_string(p_id) + " shows " + str(option->get_text()) + " selected " +
				std::to_string(option->get_selected()));
	}
	void pre_show() { events.push_back("pre"); }
	// Not connected by watch: the signal belongs to the popup, which a box has only once it is
	// placed, so tests connect it themselves.
	void cancelled() { events.push_back("cancel"); }
};

// Builds the expected answer for each constant a button looks up. A plain index names the skin
// entry whose value must come back, while VALUE_BASE plus a number stands for a fixed value; here
// the check box flag, the centring and the check box size all answer 0.
skin_remap::Model box_constants(int p_separation, int p_extra_margin, int p_displacement) {
	return [=](int i) {
		switch (i) {
			case GUI::C_BUTTON_SEPARATION: return p_separation;
			case GUI::C_BUTTON_EXTRA_MARGIN: return p_extra_margin;
			case GUI::C_BUTTON_DISPLACEMENT: return p_displacement;
			case GUI::C_BUTTON_HAS_CHECKBOX:
			case GUI::C_BUTTON_LABEL_ALIGN_CENTER:
			case GUI::C_BUTTON_CHECKBOX_SIZE: return (int)skin_remap::VALUE_BASE;
			default: return i;
		}
	};
}

// Shifts the button states by a fixed offset: the entry two after SB_BUTTON_NORMAL must answer
// with p_normal + 2. This holds only while both enum ranges list their states in the same order.
skin_remap::Model box_styleboxes(int p_normal) {
	return [=](int i) {
		if (i >= GUI::SB_BUTTON_NORMAL && i <= GUI::SB_BUTTON_FOCUS) {
			return p_normal + (i - GUI::SB_BUTTON_NORMAL);
		}
		// The check boxes answer the empty box, which lies past every entry.
		return i == GUI::SB_BUTTON_CHECKED || i == GUI::SB_BUTTON_UNCHECKED ? (int)GUI::SB_MAX : i;
	};
}

skin_remap::Model box_colours(int p_font, int p_hover) {
	return [=](int i) { return i == GUI::COLOR_BUTTON_FONT ? p_font : (i == GUI::COLOR_BUTTON_FONT_HOVER ? p_hover : i); };
}

TEST(MenuBox, BothBoxesAnswerTheButtonLookupsWithTheirOwnEntries) {
	{
		Gui g;
		skin_remap::mark_entries(g.skin);
		MenuBox *b = memnew(MenuBox("m"));
		g.root->add(b);
		// The models are given in the order style boxes, fonts, bitmaps, constants, colours.
		// Bitmaps pass through unchanged, and the menu box, unlike the option box below, has no
		// hover colour entry of its own.
		skin_remap::expect_remaps(*b, g.skin, box_styleboxes(GUI::SB_MENUBOX_NORMAL), [](int) { return (int)GUI::FONT_MENUBOX; },
				[](int i) { return i; }, box_constants(GUI::C_MENUBOX_SEPARATION, GUI::C_MENUBOX_EXTRA_MARGIN, GUI::C_MENUBOX_DISPLACEMENT),
				box_colours(GUI::COLOR_MENUBOX_FONT, GUI::COLOR_BUTTON_FONT_HOVER));
		EXPECT_EQ(str(b->get_type()), "MenuBox");
	}
	{
		Gui g;
		skin_remap::mark_entries(g.skin);
		OptionBox *b = memnew(OptionBox("o"));
		g.root->add(b);
		skin_remap::expect_remaps(*b, g.skin, box_styleboxes(GUI::SB_OPTIONBOX_NORMAL), [](int) { return (int)GUI::FONT_OPTIONBOX; },
				[](int i) { return i; },
				box_constants(GUI::C_OPTIONBOX_SEPARATION, GUI::C_OPTIONBOX_EXTRA_MARGIN, GUI::C_OPTIONBOX_DISPLACEMENT),
				box_colours(GUI::COLOR_OPTIONBOX_FONT, GUI::COLOR_OPTIONBOX_FONT_HOVER));
		EXPECT_EQ(str(b->get_type()), "OptionBox");
	}
}

TEST(MenuBox, EntriesAddedBeforeTheWindowArriveInOrderWithTheirIds) {
	BoxGui g;
	MenuBox *b = memnew(MenuBox("File"));
	// An entry without an id gets the previous entry's id plus one, and separators use up no
	// number: a is 0, b is given 10, c after the separator is 11, d is given 3 and e follows with
	// 4.
	b->add_item("a");
	b->add_item("b", 10);
	b->add_separator();
	b->add_item(7, "c");
	b->add_item("d", 3, GUI::KEY_F2, false);
	b->add_item("e");
	EXPECT_EQ(b->get_popup(), nullptr);
	g.place(b);
	PopUpMenu *p = b->get_popup();
	ASSERT_NE(p, nullptr);
	EXPECT_FALSE(p->is_visible());
	const struct {
		int id;
		const char *text;
		int icon;
	} cases[] = { { 0, "a", -1 }, { 10, "b", -1 }, { 11, "c", 7 }, { 3, "d", -1 }, { 4, "e", -1 }, { 1, "", -1 }, { 12, "", -1 } };
	for (const auto &c : cases) {
		// Ids 1 and 12 were never handed out; their empty text marks them as absent.
		EXPECT_EQ(p->has_ID(c.id), c.text[0] != 0) << c.id;
		EXPECT_EQ(str(p->get_item_text(c.id)), c.text) << c.id;
		EXPECT_EQ(p->get_item_icon(c.id), c.icon) << c.id;
		EXPECT_EQ(p->get_item_userdata(c.id), nullptr) << c.id;
	}
	// Entries added now go straight to the popup and continue the numbering.
	b->add_item("f");
	EXPECT_EQ(str(p->get_item_text(5)), "f");
}

// The popup's entries top to bottom: each entry's text, "-" for anything else.
std::vector<std::string> popup_rows(PopUpMenu *p_popup) {
	std::vector<std::string> rows;
	std::vector<GUI::Frame *> boxes = children_of(p_popup->get_root_frame());
	// A root frame without exactly one child gives an empty list, so the comparison in the test
	// fails instead of the cast below being applied to the wrong frame.
	if (boxes.size() != 1) {
		return rows;
	}
	for (GUI::Frame *f : children_of(static_cast<GUI::Container *>(boxes[0]))) {
		rows.push_back(str(f->get_type()) == "MenuButton" ? str(static_cast<GUI::MenuButton *>(f)->get_text()) : "-");
	}
	return rows;
}

TEST(MenuBox, SeparatorsKeepTheirPlaceAmongTheEntries) {
	for (int in_window = 0; in_window < 2; in_window++) {
		BoxGui g;
		MenuBox *b = memnew(MenuBox("pick"));
		if (in_window) {
			g.place(b);
		}
		// The same calls run once on a box not yet placed, which has to remember its separators
		// for the popup, and once directly on the popup.
		b->add_item("a");
		b->add_separator();
		b->add_item("b");
		b->add_separator();
		b->add_separator();
		b->add_item("c");
		if (!in_window) {
			g.place(b);
		}
		EXPECT_EQ(popup_rows(b->get_popup()), (std::vector<std::string>{ "a", "-", "b", "-", "-", "c" })) << in_window;
	}
}

TEST(OptionBox, TheLargestIdWrapsTheNumberingBeforeAndInTheWindow) {
	for (int in_window = 0; in_window < 2; in_window++) {
		BoxGui g;
		OptionBox *o = memnew(OptionBox("start"));
		if (in_window) {
			g.place(o);
		}
		o->add_item("max", 2147483647);
		o->add_item("after");
		EXPECT_EQ(str(o->get_text(2147483647)), "max") << in_window;
		// The id after the largest int is the smallest one, -2147483648. It is written as a
		// subtraction because 2147483648 does not fit an int before the minus sign is applied.
		EXPECT_EQ(str(o->get_text(-2147483647 - 1)), "after") << in_window;
		if (!in_window) {
			// A box that was never placed belongs to no window, so the test has to delete it.
			memdelete(o);
		}
	}
}

TEST(MenuBox, ThePopupOpensBelowTheBoxAtLeastAsWideAsTheBox) {
	const struct {
		bool option;
		const char *face;
		const char *entry;
		int height; // of the popup: at least 100 for a menu box, the entries' for an option box
	} cases[] = {
		{ false, "Options menu", "x", 100 },
		{ false, "F", "wide entry", 100 },
		{ true, "Options menu", "x", LINE_HEIGHT + 2 * MENU_MARGIN },
		{ true, "F", "wide entry", LINE_HEIGHT + 2 * MENU_MARGIN },
	};
	for (const auto &c : cases) {
		BoxGui g;
		// A first box shifts the tested one to the right.
		g.place(memnew(MenuBox("ab")));
		// Both branches are cast to the common base so that they share one type; c.option decides
		// which type to cast back to later.
		GUI::Button *b = c.option ? (GUI::Button *)memnew(OptionBox(c.face)) : (GUI::Button *)memnew(MenuBox(c.face));
		if (c.option) {
			static_cast<OptionBox *>(b)->add_item(c.entry);
		} else {
			static_cast<MenuBox *>(b)->add_item(c.entry);
		}
		g.place(b);
		PopUpMenu *p = c.option ? static_cast<OptionBox *>(b)->get_popup() : static_cast<MenuBox *>(b)->get_popup();
		Point at(text_box_width("ab"), TOP);
		g.click(at + Point(2, 2));
		ASSERT_TRUE(p->is_visible()) << c.face << c.option;
		EXPECT_EQ(p->get_pos(), Point(at.x, TOP + LINE_HEIGHT)) << c.face << c.option;
		// The wider of the two decides. For "F" with "wide entry" that is the entry's ten
		// characters, its box margins and the popup's own margin on both sides; for "Options menu"
		// with "x" it is the face.
		int face_w = text_box_width(c.face);
		int entry_w = text_box_width(c.entry) + 2 * MENU_MARGIN;
		EXPECT_EQ(p->get_size(), Point(face_w > entry_w ? face_w : entry_w, c.height)) << c.face << c.option;
		g.draw();
		EXPECT_EQ(g.painter.pixel(at.x, TOP + LINE_HEIGHT), MENU_BG) << c.face << c.option;
	}
}

TEST(MenuBox, ChoosingByMouseAndKeysReportsTheEntryAfterThePopupClosed) {
	const struct {
		bool option;
		const char *how; // "click", or the key that chooses after Tab and Downs
		int entry;
		std::vector<std::string> events;
	} cases[] = {
		{ false, "click", 0, { "pre", "menu 5" } },
		{ false, "click", 2, { "pre", "menu 7" } },
		{ false, "return", 1, { "pre", "menu 6" } },
		{ false, "space", 2, { "pre", "menu 7" } },
		{ true, "click", 1, { "pre", "option 6 shows beta selected 6" } },
		{ true, "return", 0, { "pre", "option 5 shows alpha selected 5" } },
		{ true, "space", 2, { "pre", "option 7 shows gamma selected 7" } },
	};
	// alpha is given id 5, so beta and gamma become 6 and 7. The entry field counts rows from 0,
	// which is why row 2 reports "menu 7".
	for (const auto &c : cases) {
		BoxGui g;
		Log log;
		MenuBox *menu = nullptr;
		OptionBox *option = nullptr;
		PopUpMenu *p;
		if (c.option) {
			option = g.place(memnew(OptionBox("pick")));
			log.watch(option);
			option->add_item("alpha", 5);
			option->add_item("beta");
			option->add_item("gamma");
			p = option->get_popup();
		} else {
			menu = g.place(memnew(MenuBox("pick")));
			log.watch(menu);
			menu->add_item("alpha", 5);
			menu->add_item("beta");
			menu->add_item("gamma");
			p = menu->get_popup();
		}
		Point at(0, TOP + LINE_HEIGHT);
		g.click(Point(3, TOP + 3));
		ASSERT_TRUE(p->is_visible());
		if (std::string(c.how) == "click") {
			g.click(entry_point(at, c.entry));
		} else {
			// Tab focuses the first entry, Down moves on through the window's focus handling.
			g.tap(GUI::KEY_TAB);
			// Tab has already focused row 0, so row n takes n presses of Down.
			for (int i = 0; i < c.entry; i++) {
				g.tap(GUI::KEY_DOWN);
			}
			g.tap(std::string(c.how) == "space" ? GUI::KEY_SPACE : GUI::KEY_RETURN);
		}
		EXPECT_EQ(log.events, c.events) << c.how << c.entry << c.option;
		EXPECT_FALSE(p->is_visible()) << c.how << c.entry << c.option;
		if (menu) {
			// A menu box keeps its own face.
			EXPECT_EQ(str(menu->get_text()), "pick");
		}
	}
}

TEST(MenuBox, AFocusedBoxOpensByKey) {
	BoxGui g;
	Log log;
	MenuBox *b = g.place(memnew(MenuBox("pick")));
	log.watch(b);
	b->add_item("alpha");
	g.window.set_focus(b);
	// No mouse takes part: the first Return opens the popup, Tab enters it, and the second Return
	// chooses the entry with the default id 0.
	g.tap(GUI::KEY_RETURN);
	ASSERT_TRUE(b->get_popup()->is_visible());
	g.tap(GUI::KEY_TAB);
	g.tap(GUI::KEY_RETURN);
	EXPECT_EQ(log.events, (std::vector<std::string>{ "pre", "menu 0" }));
}

TEST(MenuBox, EscapeAndOutsideClicksCloseWithoutChoosing) {
	for (int option = 0; option < 2; option++) {
		for (int by_click = 0; by_click < 2; by_click++) {
			BoxGui g;
			Log log;
			GUI::Button *b;
			PopUpMenu *p;
			if (option) {
				OptionBox *o = g.place(memnew(OptionBox("pick")));
				log.watch(o);
				o->add_item("alpha");
				p = o->get_popup();
				b = o;
			} else {
				MenuBox *m = g.place(memnew(MenuBox("pick")));
				log.watch(m);
				m->add_item("alpha");
				p = m->get_popup();
				b = m;
			}
			p->popup_cancel_signal.connect(Method(&log, &Log::cancelled));
			g.click(Point(3, TOP + 3));
			ASSERT_TRUE(p->is_visible());
			if (by_click) {
				// Near the bottom right corner, clear of the row of boxes and of the narrow popup
				// at the left edge.
				g.click(Point(190, 140));
			} else {
				g.tap(GUI::KEY_ESCAPE);
			}
			EXPECT_EQ(log.events, (std::vector<std::string>{ "pre", "cancel" })) << option << by_click;
			EXPECT_FALSE(p->is_visible()) << option << by_click;
			EXPECT_EQ(str(b->get_text()), "pick") << option << by_click;
		}
	}
}

TEST(OptionBox, ShowsTheChosenOptionsText) {
	BoxGui g;
	OptionBox *o = g.place(memnew(OptionBox("none")));
	o->add_item("a");
	o->add_item("longest");
	g.draw();
	GUI::Rect face(Point(0, TOP), Point(200, LINE_HEIGHT));
	// Four times one advance equals the width of "none" only because the test font gives its
	// letters equal advances; the same goes for the seven letters of "longest" below.
	EXPECT_EQ(bounds_of(g.painter, OPTION_FACE_FONT, face).size.x, 4 * advance('n'));
	g.click(Point(3, TOP + 3));
	g.click(entry_point(Point(0, TOP + LINE_HEIGHT), 1));
	g.draw();
	// The face grew to the new text, drawn in the option box's own font colour.
	GUI::Rect text = bounds_of(g.painter, OPTION_FACE_FONT, face);
	EXPECT_EQ(text.pos.x, BOX_MARGIN);
	EXPECT_EQ(text.size.x, 7 * advance('l'));
	EXPECT_EQ(bounds_of(g.painter, FACE_BG, face).size.x, text_box_width("longest"));
	EXPECT_EQ(o->get_selected(), 1);
}

TEST(OptionBox, SelectingBeforeAndInTheWindow) {
	const struct {
		int id;
		bool in_window;
		const char *face;
		int icon;
		int selected;
	} cases[] = {
		{ 3, false, "b", 5, 3 },
		{ -1, false, "a", -1, -1 },
		{ 9, false, "start", -1, 0 },
		{ 3, true, "b", 5, 3 },
		{ 4, true, "c", -1, 4 },
		{ -1, true, "start", -1, 0 },
		{ 9, true, "start", -1, 0 },
	};
	for (const auto &c : cases) {
		BoxGui g;
		OptionBox *o = memnew(OptionBox("start"));
		o->add_item("a");
		o->add_item(5, "b", 3);
		o->add_item("c");
		if (c.in_window) {
			g.place(o);
		}
		// The ids the popup gives: a 0, b 3, c 4.
		EXPECT_EQ(str(o->get_text(3)), "b");
		EXPECT_EQ(str(o->get_text(4)), "c");
		EXPECT_EQ(str(o->get_text(0)), "a");
		EXPECT_EQ(str(o->get_text(1)), "");
		// An unknown id such as 9 changes nothing: the face stays "start" and the selection 0. The
		// result for -1 depends on placing: before it, the box shows a, the first entry added
		// without an id, and reports -1 as selected; in the window the call has no effect.
		o->select(c.id);
		EXPECT_EQ(str(o->get_text()), c.face) << c.id << c.in_window;
		EXPECT_EQ(o->get_icon(), c.icon) << c.id << c.in_window;
		EXPECT_EQ(o->get_selected(), c.selected) << c.id << c.in_window;
		if (!c.in_window) {
			memdelete(o);
		}
	}
}

TEST(OptionBox, ClearingRestartsTheIdsAndKeepsTheSelection) {
	for (int in_window = 0; in_window < 2; in_window++) {
		BoxGui g;
		OptionBox *o = memnew(OptionBox("start"));
		o->add_item("a", 8);
		o->select(8);
		if (in_window) {
			g.place(o);
		}
		// Without the restart, "fresh" would get id 9, the one after 8. The selection stays 8
		// although no entry has that id any more.
		o->clear();
		EXPECT_EQ(str(o->get_text(8)), "") << in_window;
		EXPECT_EQ(o->get_selected(), 8);
		o->add_item("fresh");
		EXPECT_EQ(str(o->get_text(0)), "fresh") << in_window;
		if (!in_window) {
			g.place(o);
		}
		EXPECT_EQ(str(o->get_popup()->get_item_text(0)), "fresh") << in_window;
		EXPECT_FALSE(o->get_popup()->has_ID(8)) << in_window;
	}
}

// Slots that act on the box while it is still sending the signal. The box pointer must be set
// before the first event, and it dangles once one of the removing slots has run.
struct Refill : SignalTarget {
	MenuBox *box = nullptr;
	void refill() {
		box->clear();
		box->add_item("fresh one");
		box->add_item("fresh two");
	}
	void remove_box() { memdelete(box); }
	void remove_box_on_choice(int) { memdelete(box); }
	void clear_on_choice(int) { box->clear(); }
};

TEST(MenuBox, APreShowHandlerRefillsThePopupBeforeItOpens) {
	BoxGui g;
	Refill r;
	MenuBox *b = g.place(memnew(MenuBox("pick")));
	r.box = b;
	b->add_item("stale");
	b->pre_show_signal.connect(Method(&r, &Refill::refill));
	g.click(Point(3, TOP + 3));
	PopUpMenu *p = b->get_popup();
	ASSERT_TRUE(p->is_visible());
	EXPECT_EQ(str(p->get_item_text(0)), "fresh one");
	EXPECT_EQ(str(p->get_item_text(1)), "fresh two");
	// The width follows "fresh one", not "stale", so the popup is measured after the handler has
	// run.
	EXPECT_EQ(p->get_size().x, text_box_width("fresh one") + 2 * MENU_MARGIN);
}

TEST(MenuBox, HandlersMayDeleteOrClearTheBox) {
	const char *whats[] = { "delete on open", "delete on choice", "clear on choice" };
	for (const char *what : whats) {
		BoxGui g;
		Refill r;
		MenuBox *b = g.place(memnew(MenuBox("pick")));
		r.box = b;
		b->add_item("alpha");
		std::string w(what);
		if (w == "delete on open") {
			b->pre_show_signal.connect(Method(&r, &Refill::remove_box));
		} else if (w == "delete on choice") {
			b->item_selected_signal.connect(Method1<int>(&r, &Refill::remove_box_on_choice));
		} else {
			b->item_selected_signal.connect(Method1<int>(&r, &Refill::clear_on_choice));
		}
		g.click(Point(3, TOP + 3));
		// In the "delete on open" case the box is already gone, and this click lands where its
		// popup would have been; the window has to cope with that.
		g.click(entry_point(Point(0, TOP + LINE_HEIGHT), 0));
		if (w == "clear on choice") {
			EXPECT_FALSE(b->get_popup()->has_ID(0));
			EXPECT_FALSE(b->get_popup()->is_visible());
		} else {
			// Only the pointer's value is used here. The box is deleted, so nothing may be read
			// through b in this branch.
			EXPECT_FALSE(GUI::Frame::exists(b)) << what;
		}
		// The window goes on working.
		g.tap(GUI::KEY_ESCAPE);
		g.draw();
	}
}

TEST(MenuBox, ABoxMovedToAnotherWindowKeepsItsEntries) {
	BoxGui second;
	MenuBox *b = nullptr;
	{
		BoxGui first;
		b = first.place(memnew(MenuBox("pick")));
		b->add_item("alpha", 4);
		b->add_item("beta");
		PopUpMenu *old = b->get_popup();
		// The box leaves the row, then its parent, then its window. Were it still in the row, it
		// would not outlive the first display at the end of this scope.
		first.row->remove_frame(b);
		b->set_parent(nullptr);
		b->set_window(nullptr);
		// Detached, the box keeps its popup; the first window deletes it when it goes.
		EXPECT_EQ(b->get_popup(), old);
	}
	// The box notices that its popup was deleted and answers null instead of a dangling pointer.
	// Placing it in the second window then builds a new popup from the entries it kept, with ids 4
	// and 5 unchanged.
	EXPECT_EQ(b->get_popup(), nullptr);
	second.place(b);
	PopUpMenu *p = b->get_popup();
	ASSERT_NE(p, nullptr);
	EXPECT_EQ(str(p->get_item_text(4)), "alpha");
	EXPECT_EQ(str(p->get_item_text(5)), "beta");
	second.click(Point(3, TOP + 3));
	EXPECT_TRUE(p->is_visible());
}

TEST(MenuBox, PlacingTheBoxAgainInTheSameWindowKeepsOnePopup) {
	BoxGui g;
	MenuBox *b = g.place(memnew(MenuBox("pick")));
	b->add_item("alpha");
	PopUpMenu *p = b->get_popup();
	g.row->remove_frame(b);
	b->set_parent(nullptr);
	b->set_window(nullptr);
	g.place(b);
	EXPECT_EQ(b->get_popup(), p);
	EXPECT_EQ(str(p->get_item_text(0)), "alpha");
	// Handing the entries over a second time would have added another alpha with the next id, 1.
	EXPECT_FALSE(p->has_ID(1));
}

TEST(MenuBar, ARowOfMenuBoxesMovesFromOneOpenMenuToTheNext) {
	BoxGui g;
	GUI::MenuBar *bar = new GUI::MenuBar;
	delete bar;
	const char *faces[] = { "File", "Edit", "View" };
	MenuBox *boxes[3];
	Log logs[3];
	int x = 0;
	int left[3];
	for (int i = 0; i < 3; i++) {
		boxes[i] = g.place(memnew(MenuBox(faces[i])));
		logs[i].watch(boxes[i]);
		std::string initial(faces[i], 1);
		boxes[i]->add_item(String((initial + " one").c_str()));
		boxes[i]->add_item(String((initial + " two").c_str()));
		boxes[i]->get_popup()->popup_cancel_signal.connect(Method(&logs[i], &Log::cancelled));
		// The row has no gaps, so each left edge is the sum of the widths before it: "Edit" starts
		// at text_box_width("File").
		left[i] = x;
		x += text_box_width(faces[i]);
	}
	g.click(Point(left[0] + 2, TOP + 2));
	EXPECT_TRUE(boxes[0]->get_popup()->is_visible());
	// One click on the next box closes the open menu and opens that box's.
	g.click(Point(left[1] + 2, TOP + 2));
	EXPECT_FALSE(boxes[0]->get_popup()->is_visible());
	EXPECT_TRUE(boxes[1]->get_popup()->is_visible());
	EXPECT_EQ(boxes[1]->get_popup()->get_pos(), Point(left[1], TOP + LINE_HEIGHT));
	g.click(Point(left[2] + 2, TOP + 2));
	EXPECT_FALSE(boxes[1]->get_popup()->is_visible());
	g.click(entry_point(Point(left[2], TOP + LINE_HEIGHT), 1));
	// The first two menus were opened and then closed by the click on the next box, which counts
	// as a cancel. Each box numbers its own entries from 0, so the second row of the third menu
	// reports 1.
	EXPECT_EQ(logs[0].events, (std::vector<std::string>{ "pre", "cancel" }));
	EXPECT_EQ(logs[1].events, (std::vector<std::string>{ "pre", "cancel" }));
	EXPECT_EQ(logs[2].events, (std::vector<std::string>{ "pre", "menu 1" }));
	for (MenuBox *b : boxes) {
		EXPECT_FALSE(b->get_popup()->is_visible());
	}
}

} // namespace
