// A signal's emission left by a longjmp out of a connected method, as a Lua error leaves engine frames: where the jump is caught and the thread's unwind log undone, the emission has ended, so what it deferred is carried out and the signal can be cleared and destroyed.
#include <gtest/gtest.h>

#include <csetjmp>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "types/signals/signals.h"
#include "types/signals/signals_test_support.h"
#include "types/unwind_log.h"

using test_support::ReportCapture;

namespace {

using SignalUnwind = signals_test::SignalsFixture;

std::jmp_buf catcher;

class Jumper : public SignalTarget {
public:
	std::string name;
	std::vector<std::string> *calls;
	std::function<void()> action; // run before the jump
	bool jump = false;

	Jumper(const std::string &p_name, std::vector<std::string> *p_calls) :
			name(p_name), calls(p_calls) {}
	void on() {
		calls->push_back(name);
		if (action) {
			std::function<void()> run = action;
			action = nullptr;
			run();
		}
		if (jump) {
			jump = false;
			std::longjmp(catcher, 1);
		}
	}
};

// Emits as an engine call into Lua that catches an error does: the log's
// size before, and where the jump lands, what was entered since undone.
// True when the emission was left by the jump.
bool emit_caught(Signal<> &p_signal) {
	const int mark = UnwindLog::size();
	if (setjmp(catcher) == 0) {
		p_signal.call();
		return false;
	}
	UnwindLog::unwind_to(mark, &mark);
	return true;
}

TEST_F(SignalUnwind, AConnectionMadeInALeftEmissionIsCalledByTheNext) {
	std::vector<std::string> calls;
	Signal<> s;
	Jumper a("a", &calls), b("b", &calls);
	s.connect(Method(&a, &Jumper::on));
	a.action = [&]() { s.connect(Method(&b, &Jumper::on)); };
	a.jump = true;
	const int size = UnwindLog::size();
	ASSERT_TRUE(emit_caught(s));
	EXPECT_EQ(UnwindLog::size(), size) << "the emission's entry is gone";
	EXPECT_EQ(calls, (std::vector<std::string>{ "a" }));
	calls.clear();
	EXPECT_FALSE(emit_caught(s));
	EXPECT_EQ(calls, (std::vector<std::string>{ "a", "b" }));
}

TEST_F(SignalUnwind, ARemovalMadeInALeftEmissionIsCarriedOut) {
	std::vector<std::string> calls;
	long before = blocks();
	{
		Signal<> s;
		Jumper a("a", &calls), b("b", &calls);
		s.connect(Method(&a, &Jumper::on));
		int id = s.connect(Method(&b, &Jumper::on));
		a.action = [&]() { s.disconnect(id); };
		a.jump = true;
		ASSERT_TRUE(emit_caught(s));
		calls.clear();
		EXPECT_FALSE(emit_caught(s));
		EXPECT_EQ(calls, (std::vector<std::string>{ "a" }));
		// Outside any emission, a clear is no misuse.
		ReportCapture reports;
		s.clear();
		EXPECT_EQ(reports.texts(), std::vector<std::string>{});
	}
	EXPECT_EQ(blocks(), before) << "every connection freed";
}

// Left from inside an emission of another signal, nested in this one's, and
// caught outside both: both end.
TEST_F(SignalUnwind, NestedEmissionsLeftTogetherBothEnd) {
	std::vector<std::string> calls;
	Signal<> outer, inner;
	Jumper a("a", &calls), b("b", &calls);
	outer.connect(Method(&a, &Jumper::on));
	inner.connect(Method(&b, &Jumper::on));
	a.action = [&]() { inner.call(); };
	b.jump = true;
	ASSERT_TRUE(emit_caught(outer));
	EXPECT_EQ(calls, (std::vector<std::string>{ "a", "b" }));
	ReportCapture reports;
	outer.clear();
	inner.clear();
	EXPECT_EQ(reports.texts(), std::vector<std::string>{});
}

// A signal destroyed by its own slot after an emission of it was left: the
// running emission alone is told, none in a frame that is gone.
TEST_F(SignalUnwind, ASignalDestroyedByItsSlotAfterALeftEmissionStopsOnlyTheRunningOne) {
	std::vector<std::string> calls;
	std::unique_ptr<Signal<> > s(new Signal<>);
	Jumper a("a", &calls);
	s->connect(Method(&a, &Jumper::on));
	a.jump = true;
	ASSERT_TRUE(emit_caught(*s));
	const int size = UnwindLog::size();
	a.action = [&]() { s.reset(); };
	{
		ReportCapture reports; // destroying a signal while it emits is reported
		EXPECT_FALSE(emit_caught(*s));
	}
	EXPECT_FALSE(s);
	EXPECT_EQ(UnwindLog::size(), size);
	EXPECT_EQ(calls, (std::vector<std::string>{ "a", "a" }));
}

// The emission below frames of the engine's, as where a Lua error leaves it:
// deeper than the frames of the code that uses the signal next.
__attribute__((noinline)) void emit_below_engine_frames(Signal<> &p_signal) {
	volatile char engine_frames[512];
	engine_frames[0] = 0;
	p_signal.call();
	engine_frames[1] = engine_frames[0];
}

// Emits as a library's protected call does around a C function: the jump is
// caught and nothing of the log undone. True when the emission was left.
bool emit_escaped(Signal<> &p_signal) {
	if (setjmp(catcher) == 0) {
		emit_below_engine_frames(p_signal);
		return false;
	}
	return true;
}

// Left to a catcher that undoes nothing, the emission is over as soon as the
// signal is next used: a connection made then is called by the next
// emission, and a clear and the signal's end are no misuse.
TEST_F(SignalUnwind, AnEmissionLeftToACatcherNotOursIsOverWhenTheSignalIsNextUsed) {
	std::vector<std::string> calls;
	long before = blocks();
	{
		Signal<> s;
		Jumper a("a", &calls), b("b", &calls);
		s.connect(Method(&a, &Jumper::on));
		a.jump = true;
		const int size = UnwindLog::size();
		ASSERT_TRUE(emit_escaped(s));
		EXPECT_EQ(UnwindLog::size(), size + 1) << "nothing undid the emission's entry";
		s.connect(Method(&b, &Jumper::on));
		EXPECT_EQ(UnwindLog::size(), size) << "the connect ended it";
		calls.clear();
		EXPECT_FALSE(emit_caught(s));
		EXPECT_EQ(calls, (std::vector<std::string>{ "a", "b" }));
		a.jump = true;
		ASSERT_TRUE(emit_escaped(s));
		ReportCapture reports;
		s.clear();
		EXPECT_EQ(reports.texts(), std::vector<std::string>{}) << "the clear";
	}
	EXPECT_EQ(blocks(), before) << "every connection freed";
}

// A signal destroyed after an emission of it was left to a catcher not
// ours: no misuse, and nothing written into the frame that is gone.
TEST_F(SignalUnwind, ASignalDestroyedAfterAnEmissionLeftToACatcherNotOursIsNoMisuse) {
	std::vector<std::string> calls;
	const int size = UnwindLog::size();
	std::unique_ptr<Signal<> > s(new Signal<>);
	Jumper a("a", &calls);
	s->connect(Method(&a, &Jumper::on));
	a.jump = true;
	ASSERT_TRUE(emit_escaped(*s));
	ReportCapture reports;
	s.reset();
	EXPECT_EQ(reports.texts(), std::vector<std::string>{});
	EXPECT_EQ(UnwindLog::size(), size);
}

} // namespace
