// Tooltips and the pointer: the tooltip shows on the second timer tick at rest over a frame with a text, hides when the frame under the pointer changes or its window hides, and the cursor follows the frame under the pointer.
#include <gtest/gtest.h>

#include "gui/base/timer.h"
#include "gui/widgets/label.h"
#include "gui/window_test_support.h"

using GUI::Point;
using GUI::Rect;
using namespace window_test;

namespace {

// A timer service the test drives by hand: tick() fires every timer once.
class HandTimer : public GUI::Timer {
public:
	// A timer's number is its index in slots. Removing one only clears active, so the other
	// numbers stay valid and a test can still look at a timer that was given back.
	struct Slot {
		Method method;
		int interval;
		bool active;
	};
	std::vector<Slot> slots;
	int create_timer(Method p_method, int p_interval_ms) override {
		slots.push_back({ p_method, p_interval_ms, true });
		return (int)slots.size() - 1;
	}
	void remove_timer(int p_timer) override {
		if (p_timer >= 0 && p_timer < (int)slots.size()) {
			slots[p_timer].active = false;
		}
	}
	int get_interval(int p_timer) override { return slots[p_timer].interval; }
	// Intervals and the clock play no part here: time passes only when a test calls tick().
	void change_timer_interval(int, int) override {}
	int get_tick_ms() override { return 0; }
	void tick() {
		for (Slot &s : slots) {
			if (s.active) {
				s.method.call();
			}
		}
	}
};

// The order of the members matters. The root gets pointers to the painter, the timer and the skin,
// so it is declared after them: it is built last of the four and destroyed first, while it can
// still give its timer back.
struct TipGui {
	ImagePainter painter{ 200, 150 };
	GUI::Skin skin;
	HandTimer timer;
	GUI::Window root{ &painter, &timer, &skin };
	PlaceContainer *frame = memnew(PlaceContainer);
	Log log;
	TipGui() {
		root.set_root_frame(frame);
		root.set_size(Point(200, 150));
	}
	// A null p_tip leaves the widget without a text of its own. p_rect counts from the corner of
	// p_in, or of the root's frame when p_in is null.
	Probe *probe(const std::string &p_name, const Rect &p_rect, const char *p_tip, PlaceContainer *p_in = nullptr) {
		Probe *p = memnew(Probe(p_name, nullptr, GUI::FOCUS_NONE));
		if (p_tip) {
			p->set_tooltip(p_tip);
		}
		(p_in ? p_in : frame)->place(p, p_rect);
		return p;
	}
	// The tooltip window, found where it must be: shown at the pointer plus the skin's displacement.
	GUI::Window *tooltip_at(const Point &p_pointer) {
		int d = skin.get_constant(GUI::C_TOOLTIP_DISPLACEMENT);
		GUI::Window *w = root.find_window_at_pos(p_pointer + Point(d, d));
		// The hit test answers the root itself where no child window is shown, which here means no
		// tooltip.
		return w == &root ? nullptr : w;
	}
	// An empty string stands for no tooltip and "?" for a tooltip whose first child is not a
	// label, so a failed comparison tells the two apart.
	std::string tooltip_text(const Point &p_pointer) {
		GUI::Window *w = tooltip_at(p_pointer);
		if (!w || !w->get_root_frame()) {
			return "";
		}
		GUI::Label *label = dynamic_cast<GUI::Label *>(w->get_root_frame()->first_child().get());
		return label ? std::string(label->get_text().ascii().get_data()) : "?";
	}
};

// The inner block destroys the root while the timer service lives on, so the slot can be read
// afterwards.
TEST(WindowTooltip, TheRootAsksForATimerEvery250MsAndGivesItBackWhenDeleted) {
	HandTimer timer;
	{
		ImagePainter painter(50, 50);
		GUI::Skin skin;
		GUI::Window root(&painter, &timer, &skin);
		ASSERT_EQ(timer.slots.size(), 1u);
		EXPECT_EQ(timer.slots[0].interval, 250);
		EXPECT_TRUE(timer.slots[0].active);
	}
	EXPECT_FALSE(timer.slots[0].active);
}

TEST(WindowTooltip, ShownOnTheSecondTickAtRestOverAFrameWithAText) {
	TipGui g;
	g.probe("a", rect(10, 10, 60, 30), "hello");
	g.root.check_for_updates();
	Point at(20, 20);
	g.root.mouse_motion(at, Point(), 0);
	g.timer.tick();
	EXPECT_EQ(g.tooltip_at(at), nullptr) << "one tick is not enough";
	// The first tick can come right after the pointer stops. With ticks 250 ms apart, the second
	// one means a rest of at least 250 ms and at most 500.
	g.timer.tick();
	ASSERT_NE(g.tooltip_at(at), nullptr);
	EXPECT_EQ(g.tooltip_text(at), "hello");
	GUI::Window *tip = g.tooltip_at(at);
	int d = g.skin.get_constant(GUI::C_TOOLTIP_DISPLACEMENT);
	EXPECT_EQ(tip->get_pos(), at + Point(d, d));
	// Only a lower bound: the window must be wide enough for the text and may be wider.
	EXPECT_GE(tip->get_size().x, g.painter.get_font_string_width(g.skin.get_font(GUI::FONT_TOOLTIP), "hello"));
	// It is drawn at the next frame.
	g.painter.clear_calls();
	g.root.check_for_updates();
	EXPECT_GT(g.painter.count_calls("update_screen_rect"), 0);
	// Moving within the same frame keeps it; more ticks change nothing.
	g.root.mouse_motion(Point(22, 21), Point(2, 1), 0);
	g.timer.tick();
	g.timer.tick();
	g.timer.tick();
	EXPECT_TRUE(tip->is_visible());
}

TEST(WindowTooltip, HiddenWhenTheFrameUnderThePointerChanges) {
	TipGui g;
	PlaceContainer *group = memnew(PlaceContainer);
	g.frame->place(group, rect(0, 0, 120, 60));
	group->set_tooltip("group");
	// Neither child has a text, so both show the one of the group. The text is therefore the same
	// on both sides of the move below, and only the change of child can hide the tooltip.
	g.probe("first", rect(0, 0, 50, 50), nullptr, group);
	g.probe("second", rect(60, 0, 50, 50), nullptr, group);
	g.root.check_for_updates();
	Point at(10, 10);
	g.root.mouse_motion(at, Point(), 0);
	g.timer.tick();
	g.timer.tick();
	// The container's text shows over a child that has none.
	ASSERT_EQ(g.tooltip_text(at), "group");
	GUI::Window *tip = g.tooltip_at(at);
	g.root.mouse_motion(Point(70, 10), Point(60, 0), 0);
	EXPECT_FALSE(tip->is_visible()) << "the tooltip frame is the child, and another child is under the pointer now";
	// At rest over the second child, it comes back there.
	g.timer.tick();
	g.timer.tick();
	EXPECT_EQ(g.tooltip_text(Point(70, 10)), "group");
}

TEST(WindowTooltip, NoTextNoTooltip) {
	TipGui g;
	g.probe("plain", rect(0, 0, 50, 50), nullptr);
	g.root.check_for_updates();
	g.root.mouse_motion(Point(10, 10), Point(), 0);
	g.timer.tick();
	g.timer.tick();
	EXPECT_EQ(g.tooltip_at(Point(10, 10)), nullptr);
}

TEST(WindowTooltip, HiddenWithTheWindowThatHoldsItsFrame) {
	TipGui g;
	GUI::Window *panel = memnew(GUI::Window(&g.root));
	PlaceContainer *pf = memnew(PlaceContainer);
	panel->set_root_frame(pf);
	g.probe("inside", rect(0, 0, 40, 40), "in the panel", pf);
	panel->set_pos(Point(100, 20));
	panel->show();
	g.root.check_for_updates();
	// The panel stands at (100, 20), so this is the point (10, 10) inside it, over the probe.
	Point at(110, 30);
	g.root.mouse_motion(at, Point(), 0);
	g.timer.tick();
	g.timer.tick();
	GUI::Window *tip = g.tooltip_at(at);
	ASSERT_NE(tip, nullptr);
	EXPECT_EQ(g.tooltip_text(at), "in the panel");
	// The tooltip has to go in this very call: the pointer does not move and no tick or frame
	// follows before the check.
	panel->hide();
	EXPECT_FALSE(tip->is_visible());
}

TEST(WindowTooltip, TheFrameWithTheTooltipCanBeDeleted) {
	TipGui g;
	Probe *p = g.probe("a", rect(10, 10, 60, 30), "bye");
	g.root.check_for_updates();
	g.root.mouse_motion(Point(20, 20), Point(), 0);
	g.timer.tick();
	g.timer.tick();
	// Kept before the widget is deleted. The tooltip window outlives the frame it was shown for
	// and is only hidden, so the pointer can still be asked below.
	GUI::Window *tip = g.tooltip_at(Point(20, 20));
	ASSERT_NE(tip, nullptr);
	memdelete(p);
	g.root.check_for_updates();
	EXPECT_FALSE(tip->is_visible());
	// The pointer still rests where the deleted widget was. Nothing is compared after these ticks;
	// the test passes if they run without reaching for that widget.
	g.timer.tick();
	g.timer.tick();
}

TEST(WindowCursor, TheCursorFollowsTheFrameUnderThePointer) {
	TipGui g;
	Probe *p = g.probe("a", rect(10, 10, 60, 30), nullptr);
	p->set_cursor(5, Point(2, 3));
	g.root.check_for_updates();
	g.painter.clear_calls();
	g.root.mouse_motion(Point(20, 20), Point(), 0);
	// This point is outside the probe, over a frame with no cursor set, which reaches the painter
	// as bitmap -1 at 0 0.
	g.root.mouse_motion(Point(150, 120), Point(), 0);
	EXPECT_EQ(g.painter.count_calls("set_cursor_bitmap 5 2 3"), 1);
	EXPECT_EQ(g.painter.count_calls("set_cursor_bitmap -1 0 0"), 1);
}

// Both objects are made on the heap so that they can be deleted in the reverse of the usual order.
// The root must notice that the service is gone instead of giving its timer back; reaching the end
// is the whole check.
TEST(WindowTooltip, ATimerServiceDeletedFirstIsNotTouchedByTheRoot) {
	ImagePainter painter(50, 50);
	GUI::Skin skin;
	HandTimer *timer = memnew(HandTimer);
	GUI::Window *root = memnew(GUI::Window(&painter, timer, &skin));
	memdelete(timer);
	memdelete(root);
	SUCCEED();
}

} // namespace
