// Window input: focus moved by click, Tab and the arrow keys through a table of layouts, the mouse grab, popups closed by Escape and by a click outside, modal windows, and frames or windows deleted while events pass through them.
#include <gtest/gtest.h>

#include <algorithm>

#include "gui/window_test_support.h"

using GUI::Point;
using GUI::Rect;
using namespace window_test;

namespace {

// The probes log these numbers as they stand, so "f key 3 down" in an expected log is Tab and 7 is
// Escape. A changed value has to be changed in those lines too.
const unsigned long K_TAB = 3;
const unsigned long K_ESCAPE = 7;
const unsigned long K_UP = 186;
const unsigned long K_DOWN = 187;
const unsigned long K_RIGHT = 188;
const unsigned long K_LEFT = 189;
const int SHIFT = 0x400;

struct Slot {
	const char *name;
	Rect rect;
	// FOCUS_ALL can be reached by click, Tab and arrow key, FOCUS_CLICK by click only, and
	// FOCUS_NONE by none of them, though such a widget still receives mouse events.
	GUI::FocusMode focus;
};

struct Layout {
	const char *name;
	// The order counts: Tab starts from the last slot, and arrow_target gives a tie to the first.
	std::vector<Slot> slots;
};

// Window layouts: widgets at fixed rectangles of a 200 x 150 window, in the order added.
const std::vector<Layout> &layouts() {
	// Built once, on the first call. Other tests take layouts()[0] and expect the names a to f of
	// the grid, so that layout has to stay first.
	static const std::vector<Layout> l = {
		{ "grid 3x2",
				{ { "a", rect(10, 10, 40, 20), GUI::FOCUS_ALL }, { "b", rect(70, 10, 40, 20), GUI::FOCUS_ALL },
						{ "c", rect(130, 10, 40, 20), GUI::FOCUS_ALL }, { "d", rect(10, 60, 40, 20), GUI::FOCUS_ALL },
						{ "e", rect(70, 60, 40, 20), GUI::FOCUS_ALL }, { "f", rect(130, 60, 40, 20), GUI::FOCUS_ALL } } },
		{ "mixed focus modes",
				{ { "a", rect(0, 0, 50, 30), GUI::FOCUS_ALL }, { "b", rect(60, 0, 50, 30), GUI::FOCUS_CLICK },
						{ "c", rect(120, 0, 50, 30), GUI::FOCUS_NONE }, { "d", rect(0, 100, 50, 30), GUI::FOCUS_ALL },
						{ "e", rect(120, 100, 70, 40), GUI::FOCUS_ALL } } },
		{ "staggered column",
				{ { "a", rect(20, 0, 30, 10), GUI::FOCUS_ALL }, { "b", rect(5, 30, 30, 10), GUI::FOCUS_ALL },
						{ "c", rect(60, 45, 30, 10), GUI::FOCUS_ALL }, { "d", rect(30, 90, 100, 20), GUI::FOCUS_ALL },
						{ "e", rect(150, 120, 20, 20), GUI::FOCUS_CLICK } } },
	};
	return l;
}

struct Built {
	Gui g;
	std::vector<Probe *> probes;
	explicit Built(const Layout &p_layout) {
		for (const Slot &s : p_layout.slots) {
			probes.push_back(g.probe(s.name, s.rect, s.focus));
		}
		// Flushed and emptied so that a test's log starts with its own events, not with those of
		// the set-up.
		g.flush();
		g.take();
	}
	// Gives "-" for no focus and "?" for a focused frame that isn't one of the layout's widgets,
	// so a wrong frame can't pass for none.
	std::string focused() {
		GUI::Frame *f = g.root.get_focused_child();
		for (Probe *p : probes) {
			if (p == f) {
				return p->name;
			}
		}
		return f ? "?" : "-";
	}
};

// The Tab order of a flat layout: the widgets reachable by Tab, from the last added to the first.
std::vector<std::string> tab_order(const Layout &p_layout) {
	// In the mixed layout b takes clicks only and c nothing, so the order is e, d, a.
	std::vector<std::string> order;
	for (auto it = p_layout.slots.rbegin(); it != p_layout.slots.rend(); ++it) {
		if (it->focus == GUI::FOCUS_ALL) {
			order.push_back(it->name);
		}
	}
	return order;
}

// The widget an arrow key moves to: among the Tab-reachable widgets, the one whose
// facing corner is nearest the focused widget's starting corner, on the right side of it.
std::string arrow_target(const Layout &p_layout, const Slot &p_from, unsigned long p_key) {
	// The starting corner is the top left for up and left, the top right for right and the bottom
	// left for down. From a in the grid, right starts at (50, 10): b is 20 away (400 squared), e
	// scores 400 + 2500 and c 6400, so b wins.
	const Rect &f = p_from.rect;
	Point from = f.pos;
	// Distances are squared, so the limit means about 3162 pixels, or 10000 for left. Inside a 200
	// x 150 window neither is reached.
	long long best = 9999999;
	if (p_key == K_RIGHT) {
		from.x += f.size.x;
	} else if (p_key == K_DOWN) {
		from.y += f.size.y;
	} else if (p_key == K_LEFT) {
		best = 99999999;
	}
	std::string found = "";
	for (const Slot &s : p_layout.slots) {
		if (s.focus != GUI::FOCUS_ALL) {
			continue;
		}
		const Rect &r = s.rect;
		Point corner;
		bool eligible = false;
		// Only the arrow's own axis is tested, so a widget off to the side still counts: down from
		// a in the staggered column goes to b, 15 pixels to the left. The focused widget rules
		// itself out, since its facing corner lies on the wrong side of the starting corner.
		if (p_key == K_UP) {
			corner = Point(r.pos.x, r.pos.y + r.size.y);
			eligible = corner.y <= from.y;
		} else if (p_key == K_LEFT) {
			corner = Point(r.pos.x + r.size.x, r.pos.y);
			eligible = corner.x <= from.x;
		} else if (p_key == K_DOWN) {
			corner = r.pos;
			eligible = corner.y >= from.y;
		} else {
			corner = r.pos;
			eligible = corner.x >= from.x;
		}
		long long dx = corner.x - from.x;
		long long dy = corner.y - from.y;
		if (eligible && dx * dx + dy * dy < best) {
			best = dx * dx + dy * dy;
			found = s.name;
		}
	}
	return found.empty() ? p_from.name : found;
}

TEST(WindowFocus, ALeftClickFocusesEveryWidgetThatTakesFocusAndARightClickNone) {
	for (const Layout &layout : layouts()) {
		Built b(layout);
		// Carries the focus from slot to slot: a right click must leave it as the last left click
		// did.
		std::string expect = "-";
		for (size_t i = 0; i < layout.slots.size(); i++) {
			const Slot &s = layout.slots[i];
			b.g.root.mouse_button(centre(s.rect), GUI::BUTTON_RIGHT, true, 0);
			b.g.root.mouse_button(centre(s.rect), GUI::BUTTON_RIGHT, false, 0);
			EXPECT_EQ(b.focused(), expect) << layout.name << ": right click on " << s.name;
			b.g.take();
			b.g.root.mouse_button(centre(s.rect), GUI::BUTTON_LEFT, true, 0);
			Log log = b.g.take();
			// The click is at the centre, so the widget sees half its own size: 40 x 20 gives 20
			// 10.
			Point local = s.rect.size / 2;
			std::string press = std::string(s.name) + " press 1 " + point_text(local);
			if (s.focus == GUI::FOCUS_NONE) {
				EXPECT_EQ(log, Log{ press }) << layout.name << ": left click on " << s.name;
			} else {
				// Focus moves before the widget's own handler runs.
				Log want;
				if (expect != "-") {
					want.push_back(expect + " focus_leave");
				}
				want.push_back(std::string(s.name) + " focus_enter");
				want.push_back(press);
				EXPECT_EQ(log, want) << layout.name << ": left click on " << s.name;
				expect = s.name;
			}
			EXPECT_EQ(b.focused(), expect) << layout.name << ": left click on " << s.name;
			// Without this release the widget would keep the mouse and take the clicks meant for
			// the next one.
			b.g.root.mouse_button(centre(s.rect), GUI::BUTTON_LEFT, false, 0);
		}
	}
}

TEST(WindowFocus, TabAndShiftTabCycleThroughTheWidgetsReachableByTab) {
	for (const Layout &layout : layouts()) {
		std::vector<std::string> order = tab_order(layout);
		ASSERT_FALSE(order.empty());
		Built b(layout);
		// Two full rounds and one step more, so the wrap from the last widget to the first is seen
		// twice; for the grid that is 13 presses. With nothing focused, the first Tab goes to the
		// last reachable widget added and the first Shift-Tab to the earliest one.
		for (size_t step = 0; step < 2 * order.size() + 1; step++) {
			b.g.root.key(0, K_TAB, true, false, 0);
			EXPECT_EQ(b.focused(), order[step % order.size()]) << layout.name << ": Tab " << step + 1;
		}
		Built back(layout);
		std::vector<std::string> reverse(order.rbegin(), order.rend());
		for (size_t step = 0; step < 2 * order.size() + 1; step++) {
			back.g.root.key(0, K_TAB, true, false, SHIFT);
			EXPECT_EQ(back.focused(), reverse[step % reverse.size()]) << layout.name << ": Shift-Tab " << step + 1;
		}
	}
}

TEST(WindowFocus, TabEmitsNoSignalAndAReleaseIsUnhandled) {
	Built b(layouts()[0]);
	Listener listener("root", &b.g.log);
	listener.listen(&b.g.root);
	b.g.root.key(0, K_TAB, true, false, 0);
	b.g.root.key(0, K_TAB, true, false, 0);
	b.g.root.key(0, K_TAB, false, false, 0);
	// The first Tab finds no focus, so no widget logs the key. The second reaches f before the
	// focus moves on to e. Only the release, which moves nothing, goes on to be reported by the
	// root.
	EXPECT_EQ(b.g.take(), (Log{ "f focus_enter", "f key 3 down", "f focus_leave", "e focus_enter", "e key 3 up", "root unhandled 3 up" }));
}

TEST(WindowFocus, ArrowKeysMoveToTheNearestWidgetInTheirDirection) {
	const unsigned long keys[] = { K_UP, K_DOWN, K_LEFT, K_RIGHT };
	for (const Layout &layout : layouts()) {
		for (size_t i = 0; i < layout.slots.size(); i++) {
			const Slot &from = layout.slots[i];
			// A click-only widget is a valid start, though no arrow leads to one; a FOCUS_NONE
			// widget can't hold the focus at all.
			if (from.focus == GUI::FOCUS_NONE) {
				continue;
			}
			for (unsigned long k : keys) {
				Built b(layout);
				Listener listener("root", &b.g.log);
				listener.listen(&b.g.root);
				b.g.root.set_focus(b.probes[i]);
				b.g.take();
				b.g.root.key(0, k, true, false, 0);
				std::string want = arrow_target(layout, from, k);
				EXPECT_EQ(b.focused(), want) << layout.name << ": key " << k << " from " << from.name;
				// Moved or not, the key is reported as unhandled.
				Log log = b.g.take();
				ASSERT_FALSE(log.empty());
				EXPECT_EQ(log.back(), "root unhandled " + std::to_string(k) + " down") << layout.name;
			}
		}
	}
}

TEST(WindowFocus, AConsumedKeyIsNeitherUsedForFocusNorReported) {
	Built b(layouts()[0]);
	Listener listener("root", &b.g.log);
	listener.listen(&b.g.root);
	b.g.root.set_focus(b.probes[0]);
	b.probes[0]->consume_keys = true;
	b.g.take();
	b.g.root.key(0, K_RIGHT, true, false, 0);
	b.g.root.key(0, K_TAB, true, false, 0);
	// Without consume_keys the right key would have moved the focus to b.
	EXPECT_EQ(b.focused(), "a");
	EXPECT_EQ(b.g.take(), (Log{ "a key 188 down", "a key 3 down" }));
}

TEST(WindowFocus, HidingTheFocusedWidgetsContainerPassesFocusOnQuietly) {
	Gui g;
	PlaceContainer *box = memnew(PlaceContainer);
	g.frame->place(box, rect(0, 0, 100, 100));
	Probe *inner = g.probe("inner", rect(10, 10, 20, 20), GUI::FOCUS_ALL, box);
	Probe *outer = memnew(Probe("outer", &g.log));
	g.frame->place(outer, rect(120, 10, 20, 20));
	g.flush();
	g.root.set_focus(inner);
	g.take();
	box->hide();
	// outer gets the focus without a focus_enter line; only the widget that loses it logs the
	// change.
	EXPECT_EQ(g.take(), Log{ "inner focus_leave" });
	EXPECT_EQ(g.root.get_focused_child(), outer);
}

TEST(WindowFocus, AFrameOfAnotherWindowIsNotFocused) {
	Gui g;
	Probe *mine = g.probe("mine", rect(0, 0, 10, 10));
	PlaceContainer *df = nullptr;
	GUI::Window *dialog = g.child(GUI::Window::MODE_NORMAL, rect(50, 50, 60, 40), &df);
	Probe *theirs = g.probe("theirs", rect(0, 0, 10, 10), GUI::FOCUS_ALL, df);
	g.root.set_focus(mine);
	g.root.set_focus(theirs);
	// The refused call also leaves the present focus alone: it neither clears it nor sets one in
	// the dialog.
	EXPECT_EQ(g.root.get_focused_child(), mine);
	EXPECT_EQ(dialog->get_focused_child(), nullptr);
}

TEST(WindowGrab, APressHoldsTheMouseUntilTheLastButtonIsReleased) {
	Gui g;
	Probe *a = g.probe("a", rect(0, 0, 50, 50), GUI::FOCUS_NONE);
	g.probe("b", rect(100, 0, 50, 50), GUI::FOCUS_NONE);
	g.flush();
	g.root.mouse_motion(Point(10, 10), Point(), 0);
	g.root.mouse_button(Point(10, 10), GUI::BUTTON_LEFT, true, 0);
	g.root.mouse_button(Point(12, 10), GUI::BUTTON_RIGHT, true, 0);
	// The pointer is now over b, but a goes on receiving everything, in its own coordinates, after
	// a leave line. The left release doesn't end this, as right is still down. The wheel press
	// goes to a too but isn't counted as held, so the right release ends the grab and b is
	// entered.
	g.root.mouse_motion(Point(110, 20), Point(98, 10), 5);
	g.root.mouse_button(Point(110, 20), GUI::BUTTON_LEFT, false, 0);
	g.root.mouse_button(Point(110, 20), GUI::BUTTON_WHEEL_UP, true, 0);
	g.root.mouse_button(Point(111, 20), GUI::BUTTON_RIGHT, false, 0);
	EXPECT_EQ(g.take(), (Log{ "a enter", "a motion 10 10 0 0 0", "a press 1 10 10", "a press 3 12 10", "a leave", "a motion 110 20 98 10 5",
								"a release 1 110 20", "a press 4 110 20", "a release 3 111 20", "b enter" }));
	(void)a;
}

TEST(WindowPopup, EscapeClosesThePopupAndIsStillReported) {
	Gui g;
	g.probe("root_w", rect(0, 0, 50, 50));
	PlaceContainer *pf = nullptr;
	GUI::Window *popup = g.child(GUI::Window::MODE_POPUP, rect(60, 20, 80, 60), &pf);
	g.probe("item", rect(0, 0, 30, 20), GUI::FOCUS_ALL, pf);
	Listener listener("popup", &g.log);
	listener.listen(popup);
	popup->show();
	g.flush();
	g.take();
	// Sent to the root but delivered in the popup. The item sees the key first, then the popup is
	// cancelled, and the key is reported as unhandled even so.
	g.root.key(0, K_ESCAPE, true, false, 0);
	EXPECT_FALSE(popup->is_visible());
	EXPECT_EQ(g.take(), (Log{ "item key 7 down", "popup popup_cancel", "popup unhandled 7 down" }));
	// The root takes the keys again.
	g.root.key(0, K_TAB, true, false, 0);
	EXPECT_EQ(g.take(), Log{ "root_w focus_enter" });
}

TEST(WindowPopup, AClickOutsideClosesNestedPopupsMostRecentFirstAndThenArrives) {
	Gui g;
	g.probe("under", rect(0, 100, 50, 50), GUI::FOCUS_NONE);
	PlaceContainer *f1 = nullptr;
	PlaceContainer *f2 = nullptr;
	GUI::Window *first = g.child(GUI::Window::MODE_POPUP, rect(10, 10, 60, 40), &f1);
	GUI::Window *second = g.child(GUI::Window::MODE_POPUP, rect(80, 10, 60, 40), &f2);
	g.probe("in_first", rect(0, 0, 60, 40), GUI::FOCUS_NONE, f1);
	Listener l1("first", &g.log);
	Listener l2("second", &g.log);
	l1.listen(first);
	l2.listen(second);
	first->show();
	second->show();
	g.flush();
	g.take();
	// A wheel turn counts as a click here, and one press closes both popups. The widget below then
	// gets enter and motion lines before the press, at 120 - 100 = 20 in its own coordinates.
	g.root.mouse_button(Point(20, 120), GUI::BUTTON_WHEEL_DOWN, true, 0);
	EXPECT_FALSE(first->is_visible());
	EXPECT_FALSE(second->is_visible());
	EXPECT_EQ(g.take(), (Log{ "second popup_cancel", "first popup_cancel", "under enter", "under motion 20 20 0 0 0",
								"under press 5 20 20" }));
}

TEST(WindowPopup, AClickInsideTheTopPopupReachesItAndKeepsItOpen) {
	Gui g;
	PlaceContainer *pf = nullptr;
	GUI::Window *popup = g.child(GUI::Window::MODE_POPUP, rect(60, 20, 80, 60), &pf);
	g.probe("item", rect(10, 10, 30, 20), GUI::FOCUS_NONE, pf);
	popup->show();
	g.flush();
	g.take();
	// (75, 35) less the window's (60, 20) and the item's (10, 10) is (5, 5).
	g.root.mouse_button(Point(75, 35), GUI::BUTTON_LEFT, true, 0);
	g.root.mouse_button(Point(75, 35), GUI::BUTTON_LEFT, false, 0);
	EXPECT_TRUE(popup->is_visible());
	EXPECT_EQ(g.take(), (Log{ "item press 1 5 5", "item release 1 5 5" }));
}

TEST(WindowModal, AModalWindowBlocksItsParent) {
	Gui g;
	Probe *behind = g.probe("behind", rect(0, 0, 50, 50));
	PlaceContainer *df = nullptr;
	GUI::Window *dialog = g.child(GUI::Window::MODE_MODAL, rect(100, 50, 80, 60), &df);
	g.probe("ok", rect(0, 0, 80, 60), GUI::FOCUS_ALL, df);
	g.root.set_focus(behind);
	dialog->show();
	g.flush();
	g.take();
	// A press on the parent's widget goes to the dialog, at the dialog's coordinates.
	g.root.mouse_button(Point(10, 10), GUI::BUTTON_LEFT, true, 0);
	g.root.mouse_button(Point(10, 10), GUI::BUTTON_LEFT, false, 0);
	g.root.mouse_motion(Point(20, 20), Point(10, 10), 0);
	g.root.key(0, K_TAB, true, false, 0);
	g.root.mouse_doubleclick(Point(110, 60), 0);
	Log log = g.take();
	for (const std::string &line : log) {
		// rfind with position 0 matches only at the start of the line, so npos means that the line
		// isn't from the widget behind.
		EXPECT_EQ(line.rfind("behind", 0), std::string::npos) << line;
	}
	// The press lands on no frame of the dialog, so nothing gets it.
	EXPECT_EQ(log.front(), "ok key 3 down");
	EXPECT_EQ(log.back(), "ok doubleclick 10 10");
	dialog->hide();
	g.root.mouse_button(Point(10, 10), GUI::BUTTON_LEFT, true, 0);
	EXPECT_EQ(g.take().back(), "behind press 1 10 10");
}

TEST(WindowEvents, AHiddenWindowHandsItsEventRoleToItsParent) {
	Gui g;
	Probe *base = g.probe("base", rect(0, 0, 50, 50));
	PlaceContainer *pf = nullptr;
	GUI::Window *panel = g.child(GUI::Window::MODE_NORMAL, rect(100, 50, 80, 60), &pf);
	g.probe("field", rect(0, 0, 80, 60), GUI::FOCUS_ALL, pf);
	panel->show();
	g.root.set_focus(base);
	g.flush();
	// The click makes the panel the window that takes the keys, so that hiding it has a role to
	// hand back. The root keeps its focus on base meanwhile, and x (120 in the log) reaches base
	// without a new focus_enter line.
	g.root.mouse_button(Point(110, 60), GUI::BUTTON_LEFT, true, 0);
	g.root.mouse_button(Point(110, 60), GUI::BUTTON_LEFT, false, 0);
	g.take();
	panel->hide();
	g.root.key(0, 'x', true, false, 0);
	g.root.mouse_motion(Point(20, 20), Point(), 0);
	g.root.mouse_doubleclick(Point(20, 20), 0);
	EXPECT_EQ(g.take(), (Log{ "base key 120 down", "base enter", "base motion 20 20 0 0 0", "base doubleclick 20 20" }));
}

TEST(WindowEvents, AWidgetDeletedWhileItHoldsFocusGrabAndHoverLeavesNothingBehind) {
	Gui g;
	Probe *doomed = g.probe("doomed", rect(0, 0, 50, 50));
	g.probe("other", rect(100, 0, 50, 50), GUI::FOCUS_NONE);
	g.flush();
	g.root.mouse_motion(Point(10, 10), Point(), 0);
	g.root.mouse_button(Point(10, 10), GUI::BUTTON_LEFT, true, 0);
	ASSERT_EQ(g.root.get_focused_child(), doomed);
	// The button is still down at this point, so focus, grab and hover all refer to the widget
	// being deleted. Afterwards the motion and the release go to other, the frame under the
	// pointer, and Tab does nothing, since other takes no focus.
	memdelete(doomed);
	EXPECT_EQ(g.root.get_focused_child(), nullptr);
	g.take();
	g.root.mouse_motion(Point(110, 10), Point(100, 0), 1);
	g.root.mouse_button(Point(110, 10), GUI::BUTTON_LEFT, false, 0);
	g.root.key(0, K_TAB, true, false, 0);
	g.flush();
	EXPECT_EQ(g.take(), (Log{ "other enter", "other motion 10 10 100 0 1", "other release 1 10 10" }));
}

TEST(WindowEvents, AWidgetDetachedFromTheWindowIsForgottenByIt) {
	Gui g;
	PlaceContainer *box = memnew(PlaceContainer);
	g.frame->place(box, rect(0, 0, 100, 100));
	Probe *w = g.probe("w", rect(0, 0, 50, 50), GUI::FOCUS_ALL, box);
	g.flush();
	g.root.mouse_motion(Point(10, 10), Point(), 0);
	g.root.mouse_button(Point(10, 10), GUI::BUTTON_LEFT, true, 0);
	// Takes the widget out of the tree without deleting it, so the test has to delete it itself.
	box->clear();
	memdelete(w);
	g.take();
	g.root.mouse_motion(Point(20, 20), Point(), 1);
	g.root.mouse_button(Point(20, 20), GUI::BUTTON_LEFT, false, 0);
	EXPECT_EQ(g.root.get_focused_child(), nullptr);
	EXPECT_TRUE(g.take().empty());
}

TEST(WindowEvents, AWidgetThatDeletesItselfInItsHandlerEndsTheBubbling) {
	Gui g;
	Probe *self_deleting = g.probe("gone", rect(0, 0, 50, 50), GUI::FOCUS_NONE);
	// The widget is gone when its handler returns, with the button not yet released. Nothing may
	// touch it on the way back up, and the release and motion that follow find no probe to log
	// them.
	self_deleting->on_press = [self_deleting]() { memdelete(self_deleting); };
	g.flush();
	g.root.mouse_button(Point(10, 10), GUI::BUTTON_LEFT, true, 0);
	g.root.mouse_button(Point(10, 10), GUI::BUTTON_LEFT, false, 0);
	g.root.mouse_motion(Point(11, 10), Point(1, 0), 0);
	EXPECT_EQ(g.take(), Log{ "gone press 1 10 10" });
}

TEST(WindowEvents, ADialogClosedByItsOwnButtonIsDeletedSafely) {
	Gui g;
	PlaceContainer *df = nullptr;
	GUI::Window *dialog = g.child(GUI::Window::MODE_MODAL, rect(20, 20, 100, 60), &df);
	Probe *close = g.probe("close", rect(0, 0, 40, 20), GUI::FOCUS_ALL, df);
	// Deletes the whole window while a handler of its own button is running. The release comes
	// after that, and the later press on behind shows that the modal block went with the dialog.
	close->on_press = [dialog]() { memdelete(dialog); };
	Probe *behind = g.probe("behind", rect(150, 100, 40, 40), GUI::FOCUS_NONE);
	dialog->show();
	g.flush();
	g.root.mouse_button(Point(25, 25), GUI::BUTTON_LEFT, true, 0);
	g.root.mouse_button(Point(25, 25), GUI::BUTTON_LEFT, false, 0);
	g.take();
	g.root.mouse_button(Point(160, 110), GUI::BUTTON_LEFT, true, 0);
	g.flush();
	EXPECT_EQ(g.take().back(), "behind press 1 10 10");
	(void)behind;
}

TEST(WindowEvents, StopEventEndsTheBubblingAtTheHandler) {
	class Stopper : public Probe {
	public:
		using Probe::Probe;
		void mouse_button(const Point &p_pos, int p_button, bool p_pressed, int p_mask) override {
			Probe::mouse_button(p_pos, p_button, p_pressed, p_mask);
			get_window()->stop_event();
		}
	};
	class Outer : public PlaceContainer {
	public:
		Log *log = nullptr;
		void mouse_button(const Point &p_pos, int, bool p_pressed, int) override {
			log->push_back(std::string("outer ") + (p_pressed ? "press " : "release ") + point_text(p_pos));
		}
	};
	for (bool stop : { false, true }) {
		Gui g;
		Outer *outer = memnew(Outer);
		outer->log = &g.log;
		g.frame->place(outer, rect(10, 10, 100, 100));
		Probe *leaf = stop ? memnew(Stopper("leaf", &g.log, GUI::FOCUS_NONE)) : memnew(Probe("leaf", &g.log, GUI::FOCUS_NONE));
		outer->place(leaf, rect(5, 5, 20, 20));
		g.flush();
		// 20 less 10 for outer and 5 for the leaf gives 5. Outer's own point would be 10 10, but
		// the event bubbles up with the leaf's.
		g.root.mouse_button(Point(20, 20), GUI::BUTTON_MIDDLE, true, 0);
		Log want = { "leaf press 2 5 5" };
		if (!stop) {
			want.push_back("outer press 5 5"); // the same local point for every frame
		}
		EXPECT_EQ(g.take(), want) << (stop ? "stopped" : "bubbling");
	}
}

TEST(WindowPopup, APopupDeletedByItsCancelHandlerIsLeftAlone) {
	class Closer : public SignalTarget {
	public:
		GUI::Window *popup = nullptr;
		void cancelled() {
			// Runs inside the signal that the popup itself is emitting. Setting popup to null
			// afterwards lets the test see that the handler ran.
			memdelete(popup);
			popup = nullptr;
		}
	};
	Gui g;
	g.probe("under", rect(0, 100, 50, 50), GUI::FOCUS_NONE);
	Closer closer;
	closer.popup = g.child(GUI::Window::MODE_POPUP, rect(10, 10, 60, 40));
	closer.popup->popup_cancel_signal.connect(Method(&closer, &Closer::cancelled));
	closer.popup->show();
	g.flush();
	g.take();
	g.root.mouse_button(Point(20, 120), GUI::BUTTON_LEFT, true, 0);
	EXPECT_EQ(closer.popup, nullptr);
	EXPECT_EQ(g.take(), (Log{ "under enter", "under motion 20 20 0 0 0", "under press 1 20 20" }));
}

TEST(WindowGrab, WheelTurnsNeverStartAGrab) {
	Gui g;
	g.probe("a", rect(0, 0, 50, 50), GUI::FOCUS_ALL);
	g.probe("b", rect(100, 0, 50, 50), GUI::FOCUS_NONE);
	g.flush();
	g.root.mouse_motion(Point(10, 10), Point(), 0);
	g.root.mouse_button(Point(10, 10), GUI::BUTTON_WHEEL_UP, true, 0);
	g.root.mouse_button(Point(10, 10), GUI::BUTTON_WHEEL_UP, false, 0);
	// Had the wheel started a grab, this motion would go to a. The wheel press also landed on a
	// widget that does take focus, and didn't focus it.
	g.root.mouse_motion(Point(110, 10), Point(100, 0), 0);
	EXPECT_EQ(g.take(), (Log{ "a enter", "a motion 10 10 0 0 0", "a press 4 10 10", "a release 4 10 10", "a leave", "b enter",
								"b motion 10 10 100 0 0" }));
	EXPECT_EQ(g.root.get_focused_child(), nullptr) << "only a left press focuses";
}

TEST(WindowEvents, ADoubleClickGoesToTheFrameUnderThePointerOnly) {
	Gui g;
	g.probe("a", rect(0, 0, 50, 50), GUI::FOCUS_NONE);
	g.probe("b", rect(100, 0, 50, 50), GUI::FOCUS_NONE);
	g.flush();
	g.root.mouse_button(Point(10, 10), GUI::BUTTON_LEFT, true, 0);
	// a holds the mouse from the unreleased press, yet a double click goes by position: to b here,
	// and at (70, 70) to nobody, so that one leaves no line.
	g.root.mouse_doubleclick(Point(110, 10), 0);
	g.root.mouse_doubleclick(Point(70, 70), 0);
	EXPECT_EQ(g.take(), (Log{ "a press 1 10 10", "b doubleclick 10 10" }));
}

TEST(WindowEvents, HostileArgumentsChangeNothing) {
	Gui g;
	g.probe("a", rect(0, 0, 50, 50));
	g.flush();
	const int buttons[] = { -5, 0, 6, 1000, 0x7fffffff };
	for (int b : buttons) {
		g.root.mouse_button(Point(10, 10), b, true, -1);
		g.root.mouse_button(Point(10, 10), b, false, -1);
	}
	g.root.mouse_motion(Point(0x7fffffff, -0x7fffffff), Point(0x7fffffff, 0x7fffffff), -1);
	g.root.key(0xffffffffUL, 0xffffffffUL, true, true, -1);
	// Adding the window's size to a position this near the 32-bit limit would overflow an int.
	g.root.set_pos(Point(0x7ffffff0, 0x7ffffff0));
	g.root.update(rect(0x7ffffff0, 0, 0x7fffffff, 5));
	g.root.frame_hide_notify(nullptr);
	g.root.frame_deleted_notify(nullptr);
	g.root.set_focus(nullptr);
	g.flush();
	// Back to the origin, so that (10, 10) is over a again; the ordinary press then shows that the
	// calls above left no grab or block behind to keep it from a.
	g.root.set_pos(Point());
	g.root.mouse_button(Point(10, 10), GUI::BUTTON_LEFT, true, 0);
	EXPECT_EQ(g.take().back(), "a press 1 10 10");
}

} // namespace
