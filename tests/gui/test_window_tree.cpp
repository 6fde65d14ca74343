// The window tree: child order and stacking, showing and hiding with the modal stack, sizes and the size modes, skin changes, and deletion of windows with their subtrees.
#include <gtest/gtest.h>

#include "gui/gui_test_support.h"
#include "gui/window_test_support.h"

using GUI::Point;
using GUI::Rect;
using namespace window_test;

namespace {

TEST(WindowTree, ANewChildGoesToTheBottomAndRaiseOrAModalShowPutsItOnTop) {
	Gui g;
	// Made first, so b goes beneath it although both cover the same area. While it stays hidden
	// the hit test passes over it.
	GUI::Window *a = g.child(GUI::Window::MODE_MODAL, rect(10, 10, 50, 50));
	GUI::Window *b = g.child(GUI::Window::MODE_NORMAL, rect(10, 10, 50, 50));
	b->show();
	// a is hidden: only b can be hit.
	EXPECT_EQ(g.root.find_window_at_pos(Point(20, 20)), b);
	a->show(); // a modal window goes on top
	EXPECT_EQ(g.root.find_window_at_pos(Point(20, 20)), a);
	// A raise puts an ordinary window above a shown modal one: the stacking order alone decides
	// the hit, not the mode.
	b->raise();
	EXPECT_EQ(g.root.find_window_at_pos(Point(20, 20)), b);
	b->raise(); // already on top
	EXPECT_EQ(g.root.find_window_at_pos(Point(20, 20)), b);
	EXPECT_EQ(g.root.find_window_at_pos(Point(100, 100)), &g.root);
	// The root is 200 wide, so its last column is 199 and x 200 is already outside every window.
	EXPECT_EQ(g.root.find_window_at_pos(Point(200, 100)), nullptr);
	EXPECT_EQ(a->get_parent(), &g.root);
	EXPECT_EQ(a->get_root(), &g.root);
	EXPECT_EQ(g.root.get_root(), &g.root);
	EXPECT_EQ(a->get_global_pos(), Point(10, 10));
}

TEST(WindowTree, ShowingTwiceAddsOneModalEntryAndHidingHandsTheEventsBack) {
	Gui g;
	Probe *behind = g.probe("behind", rect(0, 0, 50, 50), GUI::FOCUS_NONE);
	GUI::Window *first = g.child(GUI::Window::MODE_MODAL, rect(100, 0, 50, 50));
	GUI::Window *second = g.child(GUI::Window::MODE_MODAL, rect(100, 60, 50, 50));
	first->show();
	// The repeated show must not enter the window a second time, or a single hide would leave an
	// entry behind.
	first->show();
	second->show();
	g.flush();
	// Hiding the modal window that does not hold the events leaves them where they are.
	first->hide();
	// The press is outside both dialogs and over the widget of the root, so it shows who holds the
	// events.
	g.root.mouse_button(Point(10, 10), GUI::BUTTON_LEFT, true, 0);
	EXPECT_TRUE(g.take().empty()) << "the second dialog still takes every press";
	second->hide();
	// Both dialogs are hidden now. Had the second show of the first one left an entry behind, this
	// press would still be kept from the widget.
	g.root.mouse_button(Point(10, 10), GUI::BUTTON_LEFT, true, 0);
	EXPECT_EQ(g.take(), Log{ "behind press 1 10 10" });
	(void)behind;
}

TEST(WindowTree, ANeverShownChildGetsNoInputIsNotDrawnAndQueuesNothing) {
	Gui g;
	g.flush();
	g.painter.clear_calls();
	PlaceContainer *f = nullptr;
	GUI::Window *w = memnew(GUI::Window(&g.root));
	f = memnew(PlaceContainer(GUI::Color(255, 0, 0)));
	g.probe("hidden", rect(0, 0, 30, 30), GUI::FOCUS_ALL, f);
	w->set_root_frame(f);
	g.flush();
	EXPECT_EQ(g.painter.count_calls("update_screen_rect"), 0);
	g.root.mouse_button(Point(5, 5), GUI::BUTTON_LEFT, true, 0);
	g.root.key(0, 3, true, false, 0);
	// Paints the whole root once more, so that the pixel check below also covers a full redraw and
	// not only the frames.
	g.root.redraw_all();
	EXPECT_TRUE(g.take().empty());
	EXPECT_NE(g.painter.pixel(5, 5), GUI::Color(255, 0, 0));
}

TEST(WindowTree, SetSizeNeverGoesBelowTheRootFramesMinimum) {
	Gui g;
	GUI::Window *w = memnew(GUI::Window(&g.root));
	w->set_size(Point(10, 10));
	EXPECT_EQ(w->get_size(), Point(10, 10)) << "without a root frame any size is kept";
	PlaceContainer *f = memnew(PlaceContainer);
	f->place(memnew(BlockWidget), rect(0, 0, 100, 40));
	// Setting the frame applies its minimum at once: the window goes from 10 by 10 to 100 by 40
	// without a call to set_size.
	w->set_root_frame(f);
	EXPECT_EQ(w->get_size(), Point(100, 40));
	w->show();
	g.flush();
	g.painter.clear_calls();
	w->set_size(Point(10, 10));
	EXPECT_EQ(w->get_size(), Point(100, 40));
	g.flush();
	EXPECT_EQ(g.painter.count_calls("update_screen_rect"), 0) << "an unchanged size queues nothing";
	// Each direction is limited on its own: the width of 150 is kept, the height of 30 is raised
	// to 40.
	w->set_size(Point(150, 30));
	EXPECT_EQ(w->get_size(), Point(150, 40));
	EXPECT_EQ(f->get_size_cache(), Point(150, 40));
}

// display is the size of the root and minimum that of the block in the child's frame. The start
// values are set before the window is shown, the want values are read after it.
struct SizeModeCase {
	const char *name;
	GUI::Window::SizeMode mode;
	Point display;
	Point minimum;
	Point start_pos;
	Point start_size;
	Point want_pos;
	Point want_size;
};

// Worked from the placement rules: centred sizes and positions truncate toward zero.
const SizeModeCase size_mode_cases[] = {
	{ "top-level centre", GUI::Window::SIZE_TOPLEVEL_CENTER, Point(1024, 768), Point(100, 100), Point(), Point(), Point(128, 96),
			Point(768, 576) },
	{ "top-level centre, large minimum", GUI::Window::SIZE_TOPLEVEL_CENTER, Point(200, 150), Point(180, 20), Point(), Point(),
			Point(10, 19), Point(180, 112) },
	{ "horizontal centre", GUI::Window::SIZE_HCENTER, Point(1024, 768), Point(200, 50), Point(), Point(), Point(412, 50),
			Point(200, 50) },
	{ "centre, odd room", GUI::Window::SIZE_CENTER, Point(201, 151), Point(50, 30), Point(), Point(), Point(75, 60), Point(50, 30) },
	{ "normal, off the left", GUI::Window::SIZE_NORMAL, Point(800, 600), Point(100, 20), Point(-20, 10), Point(100, 20),
			Point(0, 10), Point(100, 20) },
	{ "normal, off the bottom right", GUI::Window::SIZE_NORMAL, Point(800, 600), Point(100, 20), Point(750, 590),
			Point(100, 20), Point(700, 580), Point(100, 20) },
	{ "normal, fits", GUI::Window::SIZE_NORMAL, Point(800, 600), Point(100, 20), Point(30, 40), Point(100, 20), Point(30, 40),
			Point(100, 20) },
};

// Top-level centre takes three quarters of the display: 1024 by 768 gives 768 by 576, at (1024 -
// 768) / 2 = 128 and (768 - 576) / 2 = 96. On 200 by 150 the width of 150 is raised to the minimum
// of 180, and 112.5 becomes 112. With odd room, (201 - 50) / 2 gives 75. A normal window is pushed
// back inside: at x 750 with a width of 100 it would end at 850, so it moves to 700.
TEST(WindowTree, SizeModesPlaceAChildWindowWhenItIsShown) {
	for (const SizeModeCase &c : size_mode_cases) {
		ImagePainter painter(c.display.x, c.display.y);
		GUI::Skin skin;
		GUI::Window root(&painter, nullptr, &skin);
		root.set_root_frame(memnew(PlaceContainer));
		root.set_size(c.display);
		GUI::Window *w = memnew(GUI::Window(&root, GUI::Window::MODE_NORMAL, c.mode));
		PlaceContainer *f = memnew(PlaceContainer);
		// The block's size becomes the frame's minimum, which is how a case sets the least size of
		// its window.
		f->place(memnew(BlockWidget), Rect(Point(), c.minimum));
		w->set_root_frame(f);
		w->set_size(c.start_size);
		w->set_pos(c.start_pos);
		w->show();
		EXPECT_EQ(w->get_pos(), c.want_pos) << c.name;
		EXPECT_EQ(w->get_size(), c.want_size) << c.name;
	}
}

TEST(WindowTree, SkinChangesReachEveryWindowThenTheSignal) {
	Gui g;
	GUI::Window *w = g.child(GUI::Window::MODE_NORMAL, rect(0, 0, 20, 20));
	// Both listeners write to the same log, so the order between the two windows can be read from
	// it.
	Listener root_l("root", &g.log);
	Listener child_l("child", &g.log);
	root_l.listen(&g.root);
	child_l.listen(w);
	g.root.skin_changed();
	EXPECT_EQ(g.take(), (Log{ "child skin_changed", "root skin_changed" }));
}

TEST(WindowTree, AWindowWithoutARootReportsAndAnswersNull) {
	test_support::ReportCapture capture;
	// With no parent and no painter there is no root to ask, so each getter has to report and
	// answer null.
	GUI::Window orphan(nullptr);
	EXPECT_EQ(orphan.get_painter(), nullptr);
	EXPECT_EQ(orphan.get_skin(), nullptr);
	EXPECT_EQ(orphan.get_timer(), nullptr);
	EXPECT_TRUE(has_report(capture, "gui/base/window"));
	EXPECT_TRUE(has_report(capture, "No root"));
	// None of these three calls may need a painter; the last one reports because this window is
	// not a root.
	orphan.show();
	orphan.update(rect(0, 0, 5, 5));
	orphan.check_for_updates();
	EXPECT_TRUE(has_report(capture, "Not Root!"));
}

TEST(WindowTree, DeletingTheRootWithAPopupShownDeletesTheWholeTree) {
	Log log;
	{
		ImagePainter painter(100, 100);
		GUI::Skin skin;
		GUI::Window *root = memnew(GUI::Window(&painter, nullptr, &skin));
		GUI::Window *popup = memnew(GUI::Window(root, GUI::Window::MODE_POPUP));
		PlaceContainer *f = memnew(PlaceContainer);
		Probe *p = memnew(Probe("item", &log));
		f->place(p, rect(0, 0, 10, 10));
		popup->set_root_frame(f);
		// A popup inside a popup, both shown when the root is deleted, so the deletion has to go
		// down two levels of open windows.
		GUI::Window *nested = memnew(GUI::Window(popup, GUI::Window::MODE_POPUP));
		nested->set_root_frame(memnew(PlaceContainer));
		popup->show();
		nested->show();
		BlockWidget *probe_alive = memnew(BlockWidget);
		f->place(probe_alive, rect(20, 0, 5, 5));
		memdelete(root);
		// Both pointers are dangling by now. They may only be passed to exists(), not followed.
		EXPECT_FALSE(GUI::Frame::exists(p));
		EXPECT_FALSE(GUI::Frame::exists(probe_alive));
	}
}

TEST(WindowTree, DeletingAChildUnlinksItFromItsParent) {
	Gui g;
	GUI::Window *a = g.child(GUI::Window::MODE_NORMAL, rect(0, 0, 30, 30));
	GUI::Window *b = g.child(GUI::Window::MODE_NORMAL, rect(0, 0, 30, 30));
	GUI::Window *c = g.child(GUI::Window::MODE_POPUP, rect(0, 0, 30, 30));
	a->show();
	b->show();
	c->show();
	// The windows are deleted from different places: first the popup made last, then a from the
	// top of the order, then b as the only one left. After each delete the hit test must find the
	// next window, and finally the root.
	memdelete(c);
	EXPECT_EQ(g.root.find_window_at_pos(Point(5, 5)), a) << "b is below a: a was created first, so it is later in the list";
	memdelete(a);
	EXPECT_EQ(g.root.find_window_at_pos(Point(5, 5)), b);
	memdelete(b);
	EXPECT_EQ(g.root.find_window_at_pos(Point(5, 5)), &g.root);
	// The events are the root's again.
	Probe *p = g.probe("p", rect(0, 0, 10, 10), GUI::FOCUS_NONE);
	g.flush();
	// A popup was shown and then deleted without being hidden. This press reaches the widget only
	// if the deletion also handed the events back to the root.
	g.root.mouse_button(Point(5, 5), GUI::BUTTON_LEFT, true, 0);
	EXPECT_EQ(g.take(), Log{ "p press 1 5 5" });
	(void)p;
}

TEST(WindowTree, ASecondRootFrameOrAFrameHeldElsewhereIsRefused) {
	Gui g;
	PlaceContainer *second = memnew(PlaceContainer);
	// Refused because the root already has a frame. The refused one is neither kept nor deleted,
	// so the test can use it again below.
	g.root.set_root_frame(second);
	EXPECT_EQ(g.root.get_root_frame(), g.frame);
	GUI::Window *w = memnew(GUI::Window(&g.root));
	PlaceContainer *inner = memnew(PlaceContainer);
	g.frame->place(inner, rect(0, 0, 10, 10));
	// Refused for another reason: the window has no frame yet, but inner already sits in the
	// root's frame.
	w->set_root_frame(inner);
	EXPECT_EQ(w->get_root_frame(), nullptr);
	// A refusal leaves the window without a frame, so a free one is still accepted afterwards.
	w->set_root_frame(second);
	EXPECT_EQ(w->get_root_frame(), second);
}

} // namespace
