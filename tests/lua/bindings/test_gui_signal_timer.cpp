// The signal timer: its timer in the window's service, the signal at each firing, and a destruction that stops the firings even after the window or the service has gone.
#include <gtest/gtest.h>

#include "gui/base/skin.h"
#include "gui/base/window.h"
#include "gui/gui_test_support.h"
#include "gui/image_painter.h"
#include "gui_bindings/fixed_clock.h"
#include "gui_bindings/gui_timer.h"
#include "lua/bindings/gui_signal_timer.h"

namespace {

struct Counter : public SignalTarget {
	int fired = 0;
	void on_timeout() { fired++; }
};

// Owns the window and the timer service through raw pointers, so a test that deletes one itself
// must null its pointer, or the destructor deletes it again. The destructor's body runs before the
// members go, so the window is deleted while its painter and skin still exist.
struct Gui {
	FixedClock clock;
	ImagePainter painter{ 10, 10 };
	GUI::Skin skin;
	GUI_Timer *timers = memnew(GUI_Timer);
	GUI::Window *window = memnew(GUI::Window(&painter, timers, &skin));
	~Gui() {
		if (window) {
			memdelete(window);
		}
		if (timers) {
			memdelete(timers);
		}
	}
};

TEST(SignalTimer, EmitsAtEveryFiringOfItsTimer) {
	Gui g;
	GUI::SignalTimer *st = memnew(GUI::SignalTimer(g.window, 40));
	Counter c;
	st->timeout_signal.connect(Method(&c, &Counter::on_timeout));
	// The id passed in picks nothing: 12345 here and -7 below both reach the object's one timer.
	EXPECT_EQ(st->get_interval(12345), 40);
	// A single poll catches up on what is due: 130 ms hold three whole intervals of 40 (at 40, 80
	// and 120), hence three firings.
	g.clock.set_ms(130);
	g.timers->poll();
	EXPECT_EQ(c.fired, 3);
	st->change_timer_interval(-7, 100);
	EXPECT_EQ(st->get_interval(0), 100);
	memdelete(st);
	g.clock.set_ms(1000);
	g.timers->poll();
	EXPECT_EQ(c.fired, 3);
	// Its slot is free again (slot 0 is the root window's tooltip timer).
	Counter other;
	EXPECT_EQ(g.timers->create_timer(Method(&other, &Counter::on_timeout), 5), 1);
}

TEST(SignalTimer, AFullServiceLeavesItWithoutATimer) {
	Gui g;
	Counter c;
	for (int i = 0; i < GUI_Timer::MAX_TIMERS; i++) {
		g.timers->create_timer(Method(&c, &Counter::on_timeout), 10);
	}
	GUI::SignalTimer st(g.window, 10);
	// Made after the constructor, so the two texts counted below come from the two calls alone, in
	// their order.
	test_support::ReportCapture capture;
	EXPECT_EQ(st.get_interval(0), -1);
	st.change_timer_interval(0, 5);
	ASSERT_EQ(capture.texts().size(), 2u);
	EXPECT_NE(capture.texts()[0].find("Condition ' id == INVALID_TIMER_ID ' failed. returned: -1"), std::string::npos);
	EXPECT_NE(capture.texts()[1].find("Condition ' id == INVALID_TIMER_ID ' failed."), std::string::npos);
}

TEST(SignalTimer, ItRemovesItsTimerFromItsServiceAfterTheWindowHasGone) {
	Gui g;
	GUI::SignalTimer *st = memnew(GUI::SignalTimer(g.window, 10));
	Counter c;
	st->timeout_signal.connect(Method(&c, &Counter::on_timeout));
	memdelete(g.window);
	g.window = nullptr;
	// The interval is still answered, so the lookup does not go through the deleted window.
	EXPECT_EQ(st->get_interval(0), 10);
	memdelete(st);
	// Ten intervals of 10 ms would be due by now had the timer stayed in the service.
	g.clock.set_ms(100);
	g.timers->poll();
	EXPECT_EQ(c.fired, 0);
}

TEST(SignalTimer, AServiceThatHasGoneIsNotReached) {
	Gui g;
	GUI::SignalTimer *st = memnew(GUI::SignalTimer(g.window, 10));
	memdelete(g.timers);
	g.timers = nullptr;
	test_support::ReportCapture capture;
	EXPECT_EQ(st->get_interval(0), -1);
	st->change_timer_interval(0, 3);
	EXPECT_EQ(capture.texts().size(), 2u);
	// Deleted with its service already gone, the case where the destructor has no timer to remove.
	memdelete(st);
}

// Deletes the signal timer whose signal it hears, at the first firing.
struct Deleter : public SignalTarget {
	GUI::SignalTimer *timer = nullptr;
	int fired = 0;
	void on_timeout() {
		fired++;
		GUI::SignalTimer *t = timer;
		// Cleared before the delete, so a further firing would be counted but would not delete the
		// object twice.
		timer = nullptr;
		if (t) {
			memdelete(t);
		}
	}
};

TEST(SignalTimer, DeletedByItsOwnSignalItFiresNoMore) {
	Gui g;
	Deleter d;
	d.timer = memnew(GUI::SignalTimer(g.window, 10));
	d.timer->timeout_signal.connect(Method(&d, &Deleter::on_timeout));
	test_support::ReportCapture capture; // the signal reports its deletion during its own emission
	// Five intervals of 10 ms are due in this one poll; the first firing deletes the timer, and
	// the other four must not come.
	g.clock.set_ms(50);
	g.timers->poll();
	EXPECT_EQ(d.fired, 1);
	g.clock.set_ms(100);
	g.timers->poll();
	EXPECT_EQ(d.fired, 1);
}

TEST(SignalTimer, WithoutAWindowOrAServiceItHasNoTimer) {
	test_support::ReportCapture capture;
	GUI::SignalTimer alone(nullptr, 10);
	EXPECT_EQ(alone.get_interval(0), -1);
	ImagePainter painter(4, 4);
	GUI::Skin skin;
	GUI::Window no_service(&painter, nullptr, &skin);
	GUI::SignalTimer without(&no_service, 10);
	EXPECT_EQ(without.get_interval(0), -1);
}

} // namespace
