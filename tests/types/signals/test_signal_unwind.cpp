// A signal's emission left by a Lua error raised in a connected method, caught by the engine's protected call or a script's pcall: the emission has ended, so what it deferred is carried out and the signal can be cleared and destroyed.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "types/signals/signals.h"
#include "types/signals/signals_test_support.h"

using test_support::ReportCapture;

namespace {

// The state whose protected call runs the emission: a connected method
// raises its error there, as a script slot's call does.
lua_State *state = nullptr;

class SignalUnwind : public signals_test::SignalsFixture {
protected:
	void SetUp() override {
		signals_test::SignalsFixture::SetUp();
		state = luaL_newstate();
		ASSERT_NE(state, nullptr);
		luaL_openlibs(state);
	}
	void TearDown() override {
		lua_close(state);
		state = nullptr;
		signals_test::SignalsFixture::TearDown();
	}
};

class Jumper : public SignalTarget {
public:
	std::string name;
	std::vector<std::string> *calls;
	std::function<void()> action; // run before the error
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
			luaL_error(state, "left by %s", name.c_str());
		}
	}
};

int emit(lua_State *L) {
	static_cast<Signal<> *>(lua_touserdata(L, 1))->call();
	return 0;
}

// Emits inside the engine's kind of protected call. True when the emission
// was left by an error.
bool emit_caught(Signal<> &p_signal) {
	int status = lua_cpcall(state, emit, &p_signal);
	lua_settop(state, 0);
	return status != 0;
}

// Emits inside a script's pcall, the library's own. True when the emission
// was left by an error.
bool emit_escaped(Signal<> &p_signal) {
	lua_getglobal(state, "pcall");
	lua_pushcfunction(state, emit);
	lua_pushlightuserdata(state, &p_signal);
	lua_call(state, 2, 1);
	bool left = !lua_toboolean(state, -1);
	lua_settop(state, 0);
	return left;
}

TEST_F(SignalUnwind, AConnectionMadeInALeftEmissionIsCalledByTheNext) {
	std::vector<std::string> calls;
	Signal<> s;
	Jumper a("a", &calls), b("b", &calls);
	s.connect(Method(&a, &Jumper::on));
	a.action = [&]() { s.connect(Method(&b, &Jumper::on)); };
	a.jump = true;
	ASSERT_TRUE(emit_caught(s));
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
	a.action = [&]() { s.reset(); };
	{
		ReportCapture reports; // destroying a signal while it emits is reported
		EXPECT_FALSE(emit_caught(*s));
	}
	EXPECT_FALSE(s);
	EXPECT_EQ(calls, (std::vector<std::string>{ "a", "a" }));
}

// Left to a script's pcall, the emission is over: a connection made then is
// called by the next emission, and a clear and the signal's end are no misuse.
TEST_F(SignalUnwind, AnEmissionLeftToAScriptsPcallIsOver) {
	std::vector<std::string> calls;
	long before = blocks();
	{
		Signal<> s;
		Jumper a("a", &calls), b("b", &calls);
		s.connect(Method(&a, &Jumper::on));
		a.jump = true;
		ASSERT_TRUE(emit_escaped(s));
		s.connect(Method(&b, &Jumper::on));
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

// A signal destroyed after an emission of it was left to a script's pcall:
// no misuse, and nothing written into the frame that is gone.
TEST_F(SignalUnwind, ASignalDestroyedAfterAnEmissionLeftToAScriptsPcallIsNoMisuse) {
	std::vector<std::string> calls;
	std::unique_ptr<Signal<> > s(new Signal<>);
	Jumper a("a", &calls);
	s->connect(Method(&a, &Jumper::on));
	a.jump = true;
	ASSERT_TRUE(emit_escaped(*s));
	ReportCapture reports;
	s.reset();
	EXPECT_EQ(reports.texts(), std::vector<std::string>{});
}

// An emission left by an error after its slot changed the records of the
// objects it reaches (another signal of the slot's object destroyed, a later
// connection to an object disconnected, that object then destroyed), caught
// by the engine or by a script's pcall: what waited is freed without touching
// the destroyed object, the other objects' records stay whole, and the slot's
// object is still dropped by the emitting signal when it goes.
TEST_F(SignalUnwind, RecordsChangedInALeftEmissionStayWhole) {
	const struct {
		const char *name;
		bool (*emit)(Signal<> &);
	} catchers[] = {
		{ "caught by the engine", &emit_caught },
		{ "caught by a script's pcall", &emit_escaped },
	};
	for (const auto &c : catchers) {
		SCOPED_TRACE(c.name);
		std::vector<std::string> calls;
		long before = blocks();
		{
			Signal<> s;
			Jumper a("a", &calls);
			Jumper *b = new Jumper("b", &calls);
			std::vector<std::unique_ptr<Signal<> > > others;
			for (int i = 0; i < 3; i++) {
				others.emplace_back(new Signal<>);
				others[i]->connect(Method(&a, &Jumper::on));
				others[i]->connect(Method(b, &Jumper::on));
			}
			s.connect(Method(&a, &Jumper::on));
			int later = s.connect(Method(b, &Jumper::on));
			a.action = [&]() {
				others[1].reset(); // the middle of both objects' records
				s.disconnect(later);
				delete b;
				b = nullptr;
			};
			a.jump = true;
			ASSERT_TRUE(c.emit(s));
			EXPECT_EQ(calls, (std::vector<std::string>{ "a" }));
			calls.clear();
			EXPECT_FALSE(emit_caught(*others[0]));
			EXPECT_FALSE(emit_caught(*others[2]));
			EXPECT_FALSE(emit_caught(s));
			EXPECT_EQ(calls, (std::vector<std::string>{ "a", "a", "a" }));
			a.clear_connections();
			calls.clear();
			EXPECT_FALSE(emit_caught(s));
			EXPECT_FALSE(emit_caught(*others[0]));
			EXPECT_EQ(calls, std::vector<std::string>{});
			EXPECT_EQ(blocks(), before) << "every connection and record entry freed";
		}
		EXPECT_EQ(blocks(), before);
	}
}

} // namespace
