// The sweep of script errors over an indexed collection's calls out (index_error_sweeps/sweep.lua), run for one scenario of a scenarios file and checked: the fixture the sweep programs share, and a case's name made of its scenario's.
#ifndef LUA_INDEX_ERROR_SWEEP_H
#define LUA_INDEX_ERROR_SWEEP_H

#include <gtest/gtest.h>

#include <ctype.h>

#include <ostream>
#include <string>

#include "lua/lua_test_support.h"
#include "support/lua_countdown.h"
#include "support/lua_fixture.h"

namespace index_error_sweep {

struct Case {
	const char *file; // under lua/bindings/index_error_sweeps/
	const char *scenario; // its key in the file's "scenarios"
};

inline void PrintTo(const Case &p_case, std::ostream *r_out) {
	*r_out << p_case.scenario;
}

class IndexErrorSweep : public lua_test::LuaTest, public testing::WithParamInterface<Case> {
protected:
	void TearDown() override {
		lua("scenarios = nil SCENARIO = nil control = nil wrong = nil points = nil collectgarbage()");
		LuaTest::TearDown();
	}

	// Each point of each kind of error (a growing allocation failing, a
	// finaliser raising) counted from the round's start, in turn: none leaves
	// lookups that disagree with the walk, later operations that fail, or a
	// next round unlike the control; and the sweep reaches more than a
	// handful of points.
	void sweep() {
		test_support::LuaCountdown countdown(L);
		lua(test_support::lua_fixture("lua/bindings/gui_error_sweeps/sweep.lua"));
		lua(test_support::lua_fixture("lua/bindings/index_error_sweeps/sweep.lua"));
		lua(test_support::lua_fixture(std::string("lua/bindings/index_error_sweeps/") + GetParam().file));
		lua_pushstring(L, GetParam().scenario);
		lua_setglobal(L, "SCENARIO");
		// The slots' own caught errors print their tracebacks.
		lua_test::StdoutCapture quiet;
		std::string error = lua_test::run(L, "control, wrong, points = sweep_indexes(scenarios[SCENARIO])");
		std::string printed = quiet.text();
		ASSERT_EQ(error, "") << printed.substr(0, 2000);
		std::string control = global("control");
		EXPECT_EQ(control.find("raised"), std::string::npos) << control;
		EXPECT_EQ(control.find("after the"), std::string::npos) << control;
		EXPECT_EQ(global("wrong"), "") << GetParam().scenario;
		EXPECT_GE(std::stoi(global("points")), 8) << GetParam().scenario;
		RecordProperty("points", global("points"));
		RecordProperty("control", control.substr(0, 400));
	}
};

// Each word of the scenario with its first letter in capitals, the rest dropped.
inline std::string case_name(const testing::TestParamInfo<Case> &p_info) {
	std::string name;
	bool word_start = true;
	for (const char *c = p_info.param.scenario; *c; c++) {
		if (!isalnum((unsigned char)*c)) {
			word_start = true;
			continue;
		}
		name += word_start ? (char)toupper((unsigned char)*c) : *c;
		word_start = false;
	}
	return name;
}

} // namespace index_error_sweep

#endif
