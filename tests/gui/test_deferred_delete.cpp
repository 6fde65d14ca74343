// Frames and windows deleted the way scripts delete them while an event is dispatched: withdrawn at once, freed once when the dispatch ends.
#include <gtest/gtest.h>

#include "gui/base/keyboard.h"
#include "gui/widget_test_fixture.h"
#include "gui/widgets/line_edit.h"

using GUI::Frame;
using GUI::HandlerScope;
using GUI::LineEdit;
using GUI::Window;
using namespace widget_test;

namespace {

// Counts how often a frame's destruction was announced.
struct Deaths : public SignalTarget {
	int count = 0;
	void died() { count++; }
	void watch(Frame *p_frame) { p_frame->deleted_signal.connect(Method(this, &Deaths::died)); }
};

// What a slot saw of the frame it deleted, right after the delete.
struct Seen {
	bool exists = false;
	bool withdrawn = false;
	bool has_parent = true;
	bool has_window = true;
	bool still_child = true;
	bool still_focused = true;
};

// A slot on the editor's text signal that deletes what it is given, in order.
struct Deleter : public SignalTarget {
	Frame *first = nullptr;
	Frame *second = nullptr;
	GUI::Container *holder = nullptr;
	Frame *looked_at = nullptr;
	Seen seen;
	void go(String) {
		Frame *a = first;
		Frame *b = second;
		first = second = nullptr;
		Frame::delete_when_idle(a);
		Frame::delete_when_idle(b);
		if (looked_at) {
			seen.exists = Frame::exists(looked_at);
			seen.withdrawn = looked_at->is_withdrawn();
			seen.has_parent = looked_at->get_parent() != nullptr;
			seen.has_window = looked_at->get_window() != nullptr;
			seen.still_child = holder && holder->is_child(looked_at);
			seen.still_focused = holder && holder->get_window() && holder->get_window()->get_focused_child() == looked_at;
			looked_at = nullptr;
		}
	}
};

// A window with a box in its root column, an editor in the box, and a witness below.
struct Scene {
	Gui g{ 200, 120 };
	ColumnContainer *box = memnew(ColumnContainer);
	LineEdit *edit = memnew(LineEdit("ab"));
	LineEdit *witness = memnew(LineEdit(""));
	Deleter deleter;
	Deaths deaths;

	Scene() {
		g.root->add(box);
		box->add(edit);
		g.root->add(witness);
		edit->set_focus_mode(GUI::FOCUS_ALL);
		witness->set_focus_mode(GUI::FOCUS_ALL);
		edit->text_changed_signal.connect(Method1<String>(&deleter, &Deleter::go));
		deleter.holder = box;
		deaths.watch(edit);
		deaths.watch(box);
		g.layout();
	}
	void press(unsigned long p_unicode, unsigned long p_scancode) {
		g.window.key(p_unicode, p_scancode, true, false, 0);
		g.window.key(p_unicode, p_scancode, false, false, 0);
	}
	// The window still dispatches: the witness takes the focus and two letters.
	String went_on() {
		g.window.set_focus(witness);
		press('o', GUI::KEY_o);
		press('k', GUI::KEY_k);
		return witness->get_text();
	}
};

TEST(DeferredDelete, AFrameDeletedDuringAKeyIsWithdrawnAtOnceAndFreedAfterTheKey) {
	Scene s;
	s.deleter.first = s.edit;
	s.deleter.looked_at = s.edit;
	Frame *edit = s.edit;
	s.g.window.set_focus(edit);
	s.press('x', GUI::KEY_x);
	EXPECT_TRUE(s.deleter.seen.exists);
	EXPECT_TRUE(s.deleter.seen.withdrawn);
	EXPECT_FALSE(s.deleter.seen.has_parent);
	EXPECT_FALSE(s.deleter.seen.has_window);
	EXPECT_FALSE(s.deleter.seen.still_child);
	EXPECT_FALSE(s.deleter.seen.still_focused);
	EXPECT_FALSE(Frame::exists(edit));
	EXPECT_EQ(s.deaths.count, 1);
	EXPECT_EQ(s.went_on(), "ok");
}

// The box and its editor both deleted in one slot, in either order: each is freed once.
TEST(DeferredDelete, AFrameAndItsParentQueuedTogetherAreEachFreedOnce) {
	for (int box_first = 0; box_first < 2; box_first++) {
		Scene s;
		s.deleter.first = box_first ? (Frame *)s.box : s.edit;
		s.deleter.second = box_first ? (Frame *)s.edit : s.box;
		Frame *edit = s.edit;
		Frame *box = s.box;
		s.g.window.set_focus(edit);
		s.press('x', GUI::KEY_x);
		EXPECT_FALSE(Frame::exists(edit)) << box_first;
		EXPECT_FALSE(Frame::exists(box)) << box_first;
		EXPECT_EQ(s.deaths.count, 2) << box_first;
		EXPECT_FALSE(s.g.root->is_child(box)) << box_first;
		EXPECT_EQ(s.went_on(), "ok") << box_first;
	}
}

// Deletes a frame, the way a script does, from a signal without arguments.
struct PlainDeleter : public SignalTarget {
	Frame *target = nullptr;
	void go() {
		Frame *t = target;
		target = nullptr;
		Frame::delete_when_idle(t);
	}
};

// The focus moving into the box: the old editor's slot deletes the box first.
TEST(DeferredDelete, TheFocusIsNotGivenToAFrameWithdrawnWithItsParent) {
	Scene s;
	PlainDeleter deleter;
	deleter.target = s.box;
	s.witness->lost_focus_signal.connect(Method(&deleter, &PlainDeleter::go));
	s.g.window.set_focus(s.witness);
	Frame *edit = s.edit;
	s.g.window.set_focus(edit);
	EXPECT_EQ(s.g.window.get_focused_child(), nullptr);
	EXPECT_FALSE(Frame::exists(edit));
	s.press('x', GUI::KEY_x);
	EXPECT_EQ(s.went_on(), "ok");
}

TEST(DeferredDelete, AQueuedFrameDestroyedMeanwhileLeavesTheQueue) {
	Gui g;
	LineEdit *edit = memnew(LineEdit("ab"));
	ColumnContainer *box = memnew(ColumnContainer);
	box->add(edit);
	g.root->add(box);
	Deaths deaths;
	deaths.watch(edit);
	deaths.watch(box);
	{
		HandlerScope dispatch;
		Frame::delete_when_idle(edit);
		EXPECT_TRUE(Frame::exists(edit));
		memdelete(edit); // by C++, which owned it another way
		EXPECT_EQ(deaths.count, 1);
		// A queued frame's former parent freed meanwhile does not take it along.
		Frame::delete_when_idle(box);
		memdelete(box);
		EXPECT_EQ(deaths.count, 2);
	}
	EXPECT_EQ(deaths.count, 2);
	EXPECT_FALSE(Frame::exists(edit));
	EXPECT_FALSE(Frame::exists(box));
}

TEST(DeferredDelete, OutsideEveryDispatchAFrameIsFreedAtOnce) {
	LineEdit *edit = memnew(LineEdit("ab"));
	Frame::delete_when_idle(edit);
	EXPECT_FALSE(Frame::exists(edit));
	Frame::delete_when_idle(nullptr);
}

// Nested scopes free only when the outermost ends.
TEST(DeferredDelete, OnlyTheOutermostDispatchFrees) {
	LineEdit *edit = memnew(LineEdit("ab"));
	{
		HandlerScope outer;
		{
			HandlerScope inner;
			Frame::delete_when_idle(edit);
		}
		EXPECT_TRUE(Frame::exists(edit));
	}
	EXPECT_FALSE(Frame::exists(edit));
}

// Tells whether a window was destroyed.
struct WindowDeaths {
	static int count;
	static void hook(Window *) { count++; }
};
int WindowDeaths::count = 0;

TEST(DeferredDelete, AWindowDeletedDuringADispatchIsHiddenAndOffTheModalStackUntilItEnds) {
	Gui g;
	LineEdit *witness = memnew(LineEdit(""));
	witness->set_focus_mode(GUI::FOCUS_ALL);
	g.root->add(witness);
	g.window.set_focus(witness);
	Window *modal = memnew(Window(&g.window, Window::MODE_MODAL));
	ColumnContainer *box = memnew(ColumnContainer);
	LineEdit *edit = memnew(LineEdit("ab"));
	box->add(edit);
	modal->set_root_frame(box);
	modal->show();
	ASSERT_TRUE(modal->is_visible());
	Deaths deaths;
	deaths.watch(edit);
	void (*old_hook)(Window *) = Window::destroy_hook;
	Window::destroy_hook = &WindowDeaths::hook;
	WindowDeaths::count = 0;
	{
		HandlerScope dispatch;
		Window::delete_when_idle(modal);
		EXPECT_TRUE(modal->is_withdrawn());
		EXPECT_FALSE(modal->is_visible());
		EXPECT_EQ(deaths.count, 0);
		// Keys and the pointer reach the root again, not the withdrawn modal window.
		g.window.key('x', GUI::KEY_x, true, false, 0);
		EXPECT_EQ(witness->get_text(), "x");
		EXPECT_EQ(g.window.find_window_at_pos(GUI::Point(1, 1)), &g.window);
	}
	EXPECT_EQ(deaths.count, 1);
	Window::destroy_hook = old_hook;
}

TEST(DeferredDelete, AWithdrawnWindowIsFreedWithItsParentWhenThatGoesFirst) {
	ImagePainter painter(100, 100);
	GUI::Skin skin;
	Window *top = memnew(Window(&painter, nullptr, &skin));
	Window *child = memnew(Window(top));
	ColumnContainer *box = memnew(ColumnContainer);
	child->set_root_frame(box);
	Deaths deaths;
	deaths.watch(box);
	{
		HandlerScope dispatch;
		Window::delete_when_idle(child);
		Window::delete_when_idle(top);
		// C++ frees the top meanwhile, and the queued child with it.
		memdelete(top);
		EXPECT_EQ(deaths.count, 1);
	}
	EXPECT_EQ(deaths.count, 1);
}

} // namespace
