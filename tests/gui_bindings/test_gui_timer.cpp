// The GUI timer service over a clock the test sets: firing order and counts, carried-over countdowns, interval changes, a full table, callbacks that add and remove timers, and intervals that must not hang a poll.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gui/gui_test_support.h"
#include "gui_bindings/fixed_clock.h"
#include "gui_bindings/gui_timer.h"

namespace {

// Records each firing as "<name>@<clock ms>".
struct Recorder : public SignalTarget {
	std::vector<std::string> *log = nullptr;
	FixedClock *clock = nullptr;
	std::string name;
	void fire() { log->push_back(name + "@" + std::to_string(clock->ticks / 1000)); }
};

// A timer service over a still clock at 0 ms, with named timers that log their firings.
struct Timed {
	FixedClock clock; // made first: the service reads it when it is made
	GUI_Timer timers;
	std::vector<std::string> log;
	std::vector<std::unique_ptr<Recorder> > recorders;

	int add(const char *p_name, int p_interval) {
		recorders.emplace_back(new Recorder);
		Recorder *r = recorders.back().get();
		r->log = &log;
		r->clock = &clock;
		r->name = p_name;
		return timers.create_timer(Method(r, &Recorder::fire), p_interval);
	}
	void poll_at(uint64_t p_ms) {
		clock.set_ms(p_ms);
		timers.poll();
	}
};

// The firings a timer of the interval makes over a series of polls, computed
// from the rule: it fires each time the time polled so far reaches the next
// multiple of its interval, and reports at the poll that reaches it.
std::vector<std::string> model_firings(const std::string &p_name, int p_interval, const std::vector<int> &p_polls) {
	std::vector<std::string> out;
	long long next = p_interval;
	for (int now : p_polls) {
		while (next <= now) {
			out.push_back(p_name + "@" + std::to_string(now));
			next += p_interval;
		}
	}
	return out;
}

struct PollCase {
	const char *name;
	int interval;
	std::vector<int> polls; // clock values, ms
};

const PollCase poll_cases[] = {
	{ "100 ms at 30 ms steps", 100, { 30, 60, 90, 120, 150, 180, 210, 240, 270, 300, 330, 360, 390, 420 } },
	{ "250 ms polled once after a second", 250, { 1000 } },
	{ "7 ms at uneven steps", 7, { 3, 4, 20, 21, 22, 50, 50, 51 } },
};

TEST(GuiTimer, FiresWhenTheAccumulatedTimeReachesEachMultiple) {
	for (const PollCase &c : poll_cases) {
		Timed t;
		t.add("t", c.interval);
		for (int now : c.polls) {
			t.poll_at(now);
		}
		EXPECT_EQ(t.log, model_firings("t", c.interval, c.polls)) << c.name;
	}
}

TEST(GuiTimer, EdgeOfTheHundredMillisecondTimerAtThirtyMillisecondSteps) {
	std::vector<std::string> want = { "t@120", "t@210", "t@300", "t@420" };
	EXPECT_EQ(model_firings("t", 100, { 30, 60, 90, 120, 150, 180, 210, 240, 270, 300, 330, 360, 390, 420 }), want);
}

TEST(GuiTimer, TimersFireInCreationOrderAndAllFiringsOfOneComeFirst) {
	Timed t;
	t.add("a", 40);
	t.add("b", 30);
	t.poll_at(90); // the first poll counts from construction
	EXPECT_EQ(t.log, (std::vector<std::string>{ "a@90", "a@90", "b@90", "b@90", "b@90" }));
}

TEST(GuiTimer, TwoPollsInOneMillisecondFireOnce) {
	Timed t;
	t.add("t", 10);
	t.clock.ticks = 10400;
	t.timers.poll();
	t.clock.ticks = 10900;
	t.timers.poll();
	EXPECT_EQ(t.log.size(), 1u);
}

TEST(GuiTimer, ANewIntervalCountsFromTheNextFiring) {
	Timed t;
	int id = t.add("t", 100);
	t.poll_at(100);
	t.timers.change_timer_interval(id, 500);
	EXPECT_EQ(t.timers.get_interval(id), 500);
	for (int now = 150; now <= 1300; now += 50) {
		t.poll_at(now);
	}
	EXPECT_EQ(t.log, (std::vector<std::string>{ "t@100", "t@200", "t@700", "t@1200" }));
}

TEST(GuiTimer, IntervalsOfZeroOrBelowAreClampedAndCannotHangAPoll) {
	const int intervals[] = { 0, -1, -2147483647 - 1 };
	for (int interval : intervals) {
		Timed t;
		int id = t.add("t", interval);
		EXPECT_EQ(t.timers.get_interval(id), 1) << interval;
		t.poll_at(5);
		EXPECT_EQ(t.log.size(), 5u) << interval;
		t.timers.change_timer_interval(id, interval);
		EXPECT_EQ(t.timers.get_interval(id), 1) << interval;
	}
}

TEST(GuiTimer, ALongStallFiresABoundedNumberOfTimesAndKeepsThePhase) {
	Timed t;
	t.add("t", 1);
	t.poll_at(4000000000ull); // a 46-day stall
	EXPECT_LE(t.log.size(), (size_t)GUI_Timer::MAX_FIRINGS_PER_POLL + 1);
	EXPECT_GE(t.log.size(), (size_t)GUI_Timer::MAX_FIRINGS_PER_POLL);
	t.log.clear();
	t.poll_at(4000000003ull);
	EXPECT_EQ(t.log.size(), 3u);
}

TEST(GuiTimer, TheTableHoldsTwoThousandFortyEightAndReusesTheLowestFreeId) {
	FixedClock clock;
	GUI_Timer *timers = memnew(GUI_Timer);
	Recorder r;
	for (int i = 0; i < GUI_Timer::MAX_TIMERS; i++) {
		ASSERT_EQ(timers->create_timer(Method(&r, &Recorder::fire), 10), i);
	}
	test_support::ReportCapture capture;
	EXPECT_EQ(timers->create_timer(Method(&r, &Recorder::fire), 10), -1);
	EXPECT_TRUE(capture.texts().empty());
	timers->remove_timer(700);
	timers->remove_timer(5);
	EXPECT_EQ(timers->create_timer(Method(&r, &Recorder::fire), 10), 5);
	EXPECT_EQ(timers->create_timer(Method(&r, &Recorder::fire), 10), 700);
	memdelete(timers);
}

struct BadIdCase {
	int id;
	const char *want;
};

TEST(GuiTimer, BadIdsAreReportedAndRemovingThemIsSilent) {
	FixedClock clock;
	GUI_Timer timers;
	const BadIdCase cases[] = {
		{ -1, "Index p_timer out of size (MAX_TIMERS)." },
		{ 2048, "Index p_timer out of size (MAX_TIMERS)." },
		{ 3, "Condition ' !timers[p_timer].active ' failed." },
	};
	for (const BadIdCase &c : cases) {
		test_support::ReportCapture capture;
		EXPECT_EQ(timers.get_interval(c.id), -1) << c.id;
		timers.change_timer_interval(c.id, 10);
		ASSERT_EQ(capture.texts().size(), 2u) << c.id;
		EXPECT_NE(capture.texts()[0].find(c.want), std::string::npos) << capture.texts()[0];
		EXPECT_NE(capture.texts()[1].find(c.want), std::string::npos) << capture.texts()[1];
		capture.clear();
		timers.remove_timer(c.id);
		EXPECT_TRUE(capture.texts().empty()) << c.id;
	}
}

TEST(GuiTimer, ClockIsTheEngineTicksInMilliseconds) {
	FixedClock clock;
	clock.ticks = 123456789;
	GUI_Timer timers;
	EXPECT_EQ(timers.get_tick_ms(), 123456);
	clock.ticks = (5000000000ull + 17) * 1000; // cut to 32 bits
	EXPECT_EQ((uint32_t)timers.get_tick_ms(), (uint32_t)(5000000000ull + 17));
}

// A callback that removes, creates and removes itself, as the firing rules allow.
struct Juggler : public SignalTarget {
	GUI_Timer *timers = nullptr;
	std::vector<std::string> *log = nullptr;
	int self_id = -1;
	int victim = -1;
	int created = -1;
	std::string name;
	Juggler *spawn = nullptr;
	bool remove_self = false;
	bool remove_self_first = false;
	void fire() {
		log->push_back(name);
		if (remove_self_first) {
			timers->remove_timer(self_id);
		}
		if (victim >= 0) {
			timers->remove_timer(victim);
			victim = -1;
		}
		if (spawn) {
			created = timers->create_timer(Method(spawn, &Juggler::fire), 5);
			spawn = nullptr;
		}
		if (remove_self) {
			timers->remove_timer(self_id);
		}
	}
};

TEST(GuiTimer, CallbacksAddAndRemoveTimersDuringAPoll) {
	FixedClock clock;
	GUI_Timer timers;
	std::vector<std::string> log;
	Juggler a, b, c, d;
	Juggler *all[] = { &a, &b, &c, &d };
	const char *names[] = { "a", "b", "c", "d" };
	for (int i = 0; i < 4; i++) {
		all[i]->timers = &timers;
		all[i]->log = &log;
		all[i]->name = names[i];
	}
	a.self_id = timers.create_timer(Method(&a, &Juggler::fire), 10);
	b.self_id = timers.create_timer(Method(&b, &Juggler::fire), 10);
	c.self_id = timers.create_timer(Method(&c, &Juggler::fire), 10);
	// a removes c, the last entry, so c fires no more; b makes d (in c's freed
	// slot), which is appended and visited in the same poll with the whole
	// elapsed time, so it fires twice.
	a.victim = c.self_id;
	b.spawn = &d;
	clock.set_ms(10);
	timers.poll();
	EXPECT_EQ(log, (std::vector<std::string>{ "a", "b", "d", "d" }));
	EXPECT_EQ(b.created, 2);
	// b now removes itself on firing: d, the last entry, moves into b's place,
	// which this poll has visited, so d waits for the next poll.
	log.clear();
	b.remove_self = true;
	clock.set_ms(20);
	timers.poll();
	EXPECT_EQ(log, (std::vector<std::string>{ "a", "b" }));
	log.clear();
	clock.set_ms(25);
	timers.poll();
	// d sees only this poll's 5 ms: the 10 ms of the poll that skipped it are not made up.
	EXPECT_EQ(log, (std::vector<std::string>{ "d" }));
}

TEST(GuiTimer, ASlotReusedByTheFiringCallbackFiresNoMoreInThatPoll) {
	FixedClock clock;
	GUI_Timer timers;
	std::vector<std::string> log;
	Juggler a, fresh;
	a.timers = fresh.timers = &timers;
	a.log = fresh.log = &log;
	a.name = "a";
	fresh.name = "fresh";
	a.self_id = timers.create_timer(Method(&a, &Juggler::fire), 10);
	// Removed first, so the new timer takes a's slot (id 0) and its place in
	// the list, which this poll has visited: a fires once, fresh not at all.
	a.remove_self_first = true;
	a.spawn = &fresh;
	clock.set_ms(30);
	timers.poll();
	EXPECT_EQ(log, (std::vector<std::string>{ "a" }));
	EXPECT_EQ(a.created, 0);
	clock.set_ms(35);
	timers.poll();
	EXPECT_EQ(log, (std::vector<std::string>{ "a", "fresh" }));
}

// A callback that polls the service again from inside the poll that fires it
// (a script's slot may), moving the clock first by its step; with once, only
// a firing that is not itself inside such a poll polls.
struct NestedPoller : public SignalTarget {
	GUI_Timer *timers = nullptr;
	FixedClock *clock = nullptr;
	uint64_t step_ms = 0;
	bool once = false;
	int *depth = nullptr; // the callbacks' polls running, shared by the timers
	int fired = 0;
	void fire() {
		fired++;
		clock->ticks += step_ms * 1000;
		if (once && *depth > 0) {
			return;
		}
		(*depth)++;
		timers->poll();
		(*depth)--;
	}
};

struct NestedPollCase {
	const char *name;
	uint64_t step_ms; // how far the clock moves at each firing, before the callback's own poll
	bool once;
};

TEST(GuiTimer, APollFromACallbackHandsOutOnlyTheTimeSinceThePollThatRuns) {
	const NestedPollCase cases[] = {
		{ "the clock stands still; the outer firings poll", 0, true },
		{ "the clock stands still; every firing polls", 0, false },
		{ "the clock moves a millisecond at each firing; the outer firings poll", 1, true },
		{ "the clock moves a millisecond at each firing; every firing polls", 1, false },
		{ "the clock moves three milliseconds at each firing; every firing polls", 3, false },
	};
	for (const NestedPollCase &c : cases) {
		FixedClock clock;
		GUI_Timer timers;
		NestedPoller a, b;
		int depth = 0;
		for (NestedPoller *p : { &a, &b }) {
			p->timers = &timers;
			p->clock = &clock;
			p->step_ms = c.step_ms;
			p->once = c.once;
			p->depth = &depth;
		}
		timers.create_timer(Method(&a, &NestedPoller::fire), 10);
		timers.create_timer(Method(&b, &NestedPoller::fire), 10);
		uint64_t now = 0;
		for (int poll = 0; poll < 3; poll++) {
			// 35 ms after the previous poll's end.
			now = clock.ticks / 1000 + 35;
			clock.set_ms(now);
			timers.poll();
		}
		// Every millisecond that passed is handed out once: each 10 ms timer
		// has fired once for every 10 ms up to the clock's last value.
		int due = (int)((clock.ticks / 1000) / 10);
		EXPECT_EQ(a.fired, due) << c.name;
		EXPECT_EQ(b.fired, due) << c.name;
		if (c.step_ms == 0) {
			EXPECT_EQ(due, 10) << c.name;
		}
	}
}

} // namespace
