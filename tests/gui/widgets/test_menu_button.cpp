// Menu entries: the menu-button skin entries, ids and user data, and activations reported with the entry itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/base/keyboard.h"
#include "gui/widget_test_fixture.h"
#include "gui/widgets/menu_button.h"
#include "gui/widgets/skin_remap_support.h"

using GUI::MenuButton;
using GUI::Point;
using GUI::StyleBox;
using namespace widget_test;

namespace {

// Tests menu buttons on their own, outside a popup menu: which skin entry answers each button
// lookup, what a new entry holds, and which signals an activation sends. The models for the skin
// test map a requested index to the expected one, with VALUE_BASE plus a number standing for a
// fixed value, so a checkable entry must answer 1 for the check box flag and a plain one 0. Log
// collects the menu signals and the plain button signals in one list to show their order, and
// Deleter removes an entry during its own signal.
skin_remap::Model menu_constants(bool p_checkable) {
	return [p_checkable](int i) {
		switch (i) {
			case GUI::C_BUTTON_SEPARATION: return (int)GUI::C_MENUBUTTON_SEPARATION;
			case GUI::C_BUTTON_EXTRA_MARGIN: return (int)GUI::C_MENUBUTTON_EXTRA_MARGIN;
			case GUI::C_BUTTON_DISPLACEMENT: return (int)GUI::C_MENUBUTTON_DISPLACEMENT;
			case GUI::C_BUTTON_HAS_CHECKBOX: return skin_remap::VALUE_BASE + (p_checkable ? 1 : 0);
			case GUI::C_BUTTON_LABEL_ALIGN_CENTER: return skin_remap::VALUE_BASE + 0;
			case GUI::C_BUTTON_CHECKBOX_SIZE: return (int)GUI::C_MENUBUTTON_CHECKBOX_SIZE;
			default: return i;
		}
	};
}

TEST(MenuButton, AnswersTheButtonLookupsWithTheMenuButtonEntries) {
	for (int checkable = 0; checkable < 2; checkable++) {
		Gui g;
		skin_remap::mark_entries(g.skin);
		MenuButton *b = memnew(MenuButton("x", -1, checkable == 1));
		g.root->add(b);
		// The whole range of style boxes, including the two for the check box, is shifted by one
		// offset, so the menu button entries must keep the button entries' order in the enum.
		skin_remap::expect_remaps(
				*b, g.skin,
				[](int i) { return i >= GUI::SB_BUTTON_NORMAL && i <= GUI::SB_BUTTON_UNCHECKED ? i - GUI::SB_BUTTON_NORMAL + GUI::SB_MENUBUTTON_NORMAL : i; },
				[](int) { return (int)GUI::FONT_MENUBUTTON; },
				[](int i) { return i == GUI::BITMAP_BUTTON_CHECKED ? (int)GUI::BITMAP_MENUBUTTON_CHECKED : (i == GUI::BITMAP_BUTTON_UNCHECKED ? (int)GUI::BITMAP_MENUBUTTON_UNCHECKED : i); },
				menu_constants(checkable == 1),
				[](int i) {
					switch (i) {
						case GUI::COLOR_BUTTON_FONT: return (int)GUI::COLOR_MENUBUTTON_FONT;
						case GUI::COLOR_BUTTON_FONT_HOVER: return (int)GUI::COLOR_MENUBUTTON_FONT_HOVER;
						case GUI::COLOR_BUTTON_SHORTCUT_FONT: return (int)GUI::COLOR_MENUBUTTON_SHORTCUT_FONT;
						default: return i;
					}
				});
	}
}

TEST(MenuButton, ConstructionDefaults) {
	// Only the address matters: the entry has to hand back the same pointer.
	int marker = 0;
	const struct {
		MenuButton *button;
		bool checkable;
		int icon;
		const char *text;
	} cases[] = {
		{ memnew(MenuButton(5, true)), true, 5, "" },
		{ memnew(MenuButton(5)), false, 5, "" },
		{ memnew(MenuButton("&Open", -1, false)), false, -1, "Open" },
		{ memnew(MenuButton("Wrap", 2, true)), true, 2, "Wrap" },
	};
	for (const auto &c : cases) {
		MenuButton *b = c.button;
		// -1 means that no id has been set yet. In the text, "&Open" comes back as "Open", because
		// the ampersand is taken out.
		EXPECT_EQ(b->get_id(), -1) << c.text;
		EXPECT_EQ(b->get_userdata(), nullptr) << c.text;
		EXPECT_EQ(b->is_checkable(), c.checkable) << c.text;
		EXPECT_EQ(b->get_icon(), c.icon) << c.text;
		EXPECT_EQ(str(b->get_text()), c.text) << c.text;
		EXPECT_EQ(str(b->get_type()), "MenuButton") << c.text;
		b->set_id(42);
		b->set_userdata(&marker);
		EXPECT_EQ(b->get_id(), 42);
		EXPECT_EQ(b->get_userdata(), &marker);
		// set_checked acts on checkable entries only.
		b->set_checked(true);
		EXPECT_EQ(b->is_checked(), c.checkable) << c.text;
		// These buttons are created in the table and never added to a window, so the loop deletes
		// each one itself.
		memdelete(b);
	}
}

struct Log : SignalTarget {
	std::vector<std::string> events;
	void pressed(MenuButton *p_entry) { events.push_back("menu pressed " + std::to_string(p_entry->get_id())); }
	void toggled(MenuButton *p_entry, bool p_on) {
		events.push_back("menu toggled " + std::to_string(p_entry->get_id()) + (p_on ? " on" : " off"));
	}
	void plain_pressed() { events.push_back("pressed"); }
	void plain_toggled(bool p_on) { events.push_back(std::string("toggled ") + (p_on ? "on" : "off")); }
	// The menu signals pass the entry along, so one slot could serve many entries; the plain ones
	// carry no sender.
	void watch(MenuButton *p_entry) {
		p_entry->menu_pressed_signal.connect(Method1<MenuButton *>(this, &Log::pressed));
		p_entry->menu_toggled_signal.connect(Method2<MenuButton *, bool>(this, &Log::toggled));
		p_entry->pressed_signal.connect(Method(this, &Log::plain_pressed));
		p_entry->toggled_signal.connect(Method1<bool>(this, &Log::plain_toggled));
	}
};

TEST(MenuButton, ActivationsReportTheEntryBeforeTheButtonsOwnSignals) {
	const struct {
		bool checkable;
		bool checked_before;
		char how; // 'm' a click, 'k' Space, 'r' Return
		std::vector<std::string> events;
		bool checked_after;
	} cases[] = {
		{ false, false, 'm', { "menu pressed 7", "pressed" }, false },
		{ false, false, 'k', { "menu pressed 7", "pressed" }, false },
		{ true, true, 'm', { "menu pressed 7", "pressed", "menu toggled 7 off", "toggled off" }, false },
		{ true, false, 'r', { "menu pressed 7", "pressed", "menu toggled 7 on", "toggled on" }, true },
	};
	for (const auto &c : cases) {
		Gui g;
		MenuButton *b = memnew(MenuButton("entry", -1, c.checkable));
		g.root->add(b);
		g.layout();
		b->set_id(7);
		// Set before the log is connected, so that only the activation itself can appear among the
		// events. An entry checked beforehand must report "off", an unchecked one "on".
		b->set_checked(c.checked_before);
		Log log;
		log.watch(b);
		Point at(3, 3);
		if (c.how == 'm') {
			g.window.mouse_button(at, GUI::BUTTON_LEFT, true, 0);
			g.window.mouse_button(at, GUI::BUTTON_LEFT, false, 0);
		} else {
			// Keys go to the window, which passes them to the focused widget, so the entry needs
			// the focus first; a click finds it by position.
			b->get_focus();
			unsigned long code = c.how == 'k' ? GUI::KEY_SPACE : GUI::KEY_RETURN;
			g.window.key(0, code, true, false, 0);
			g.window.key(0, code, false, false, 0);
		}
		EXPECT_EQ(log.events, c.events) << c.checkable << c.how;
		EXPECT_EQ(b->is_checked(), c.checked_after) << c.checkable << c.how;
		// Disabled: nothing at all.
		log.events.clear();
		b->set_disabled(true);
		g.window.mouse_button(at, GUI::BUTTON_LEFT, true, 0);
		g.window.mouse_button(at, GUI::BUTTON_LEFT, false, 0);
		EXPECT_TRUE(log.events.empty());
	}
}

TEST(MenuButton, ACheckableEntryWithoutABoxSizeTakesTheUncheckedBitmapsSize) {
	for (int checkable = 0; checkable < 2; checkable++) {
		Gui g;
		g.skin.set_stylebox(GUI::SB_MENUBUTTON_NORMAL, StyleBox(BOX_MARGIN, GUI::Color(1, 1, 1), GUI::Color(1, 1, 1), GUI::Color(1, 1, 1), false));
		// A size of 0 makes the entry use the size of its unchecked bitmap, which is 9 by 20 here.
		g.skin.set_constant(GUI::C_MENUBUTTON_CHECKBOX_SIZE, 0);
		g.skin.set_constant(GUI::C_MENUBUTTON_SEPARATION, 4);
		g.skin.set_constant(GUI::C_MENUBUTTON_EXTRA_MARGIN, 0);
		g.skin.set_constant(GUI::C_MENUBUTTON_DISPLACEMENT, 0);
		g.skin.set_bitmap(GUI::BITMAP_BUTTON_DEFAULT_ICON, -1);
		int unchecked = g.painter.create_bitmap(Point(9, 20));
		g.skin.set_bitmap(GUI::BITMAP_MENUBUTTON_UNCHECKED, unchecked);
		// A decoy: if the entry wrongly took the plain button's bitmap, its minimum size would
		// grow by 30 pixels instead of 9.
		g.skin.set_bitmap(GUI::BITMAP_BUTTON_UNCHECKED, g.painter.create_bitmap(Point(30, 30)));
		MenuButton *b = memnew(MenuButton("ab", -1, checkable == 1));
		g.root->add(b);
		Point expect(2 * advance('a') + 2 * BOX_MARGIN, FONT_HEIGHT + 2 * BOX_MARGIN);
		if (checkable) {
			// The check box adds its width of 9 and the separation of 4 to the text. The height is
			// that of the taller part, the 20 pixel bitmap, plus both margins.
			expect = Point(expect.x + 9 + 4, 20 + 2 * BOX_MARGIN);
		}
		EXPECT_EQ(b->get_minimum_size(), expect) << checkable;
	}
}

// A slot that deletes the entry it was called from.
struct Deleter : SignalTarget {
	MenuButton *entry = nullptr;
	void remove(MenuButton *) {
		memdelete(entry);
		// Cleared so that the test can tell that the slot ran.
		entry = nullptr;
	}
};

TEST(MenuButton, ASlotMayDeleteItsEntry) {
	for (int checkable = 0; checkable < 2; checkable++) {
		Deleter d;
		d.entry = memnew(MenuButton("x", -1, checkable == 1));
		d.entry->menu_pressed_signal.connect(Method1<MenuButton *>(&d, &Deleter::remove));
		// The events go straight to the entry, which is in no window. The report has to come on
		// the release: sent on the press, it would leave d.entry null for the next call. After the
		// slot returns, the entry must not touch itself again, although a checkable one would
		// normally go on to report its toggling.
		d.entry->mouse_button(Point(), GUI::BUTTON_LEFT, true, 0);
		d.entry->mouse_button(Point(), GUI::BUTTON_LEFT, false, 0);
		EXPECT_EQ(d.entry, nullptr);
	}
}

} // namespace
