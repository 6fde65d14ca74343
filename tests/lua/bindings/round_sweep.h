// The error sweep over a script's round(): each point of the round in turn raises once, a finaliser's error or memory running out, caught by the script's pcall.
#ifndef TEST_LUA_BINDINGS_ROUND_SWEEP_H
#define TEST_LUA_BINDINGS_ROUND_SWEEP_H

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "lua/lua_test_support.h"
#include "support/lua_countdown.h"
#include "support/test_support.h"

namespace round_sweep {

// One round whose armed error fired: the kind of error and its point, whether
// it reached the script's pcall, its message, and what the round reported.
struct Point {
	std::string arm;
	int n = 0;
	bool caught = false;
	std::string error;
	std::vector<std::string> reports;
};

// For each kind of error and n = 1, 2, ... below p_limit: arms the n-th
// point, runs round() in a pcall (ok, err) with its output and reports
// captured and, where the error fired, hands the point to p_check. A kind
// ends at the first n whose error never fired, which must come before
// p_limit; some error of each kind must reach the script. A fatal failure
// in p_check ends the sweep there.
inline void sweep(lua_State *L, int p_limit, const std::function<void(const Point &)> &p_check) {
	test_support::LuaCountdown countdown(L);
	for (const std::string arm : { "arm_allocation_failure", "arm_countdown" }) {
		int caught = 0;
		int n = 1;
		for (; n < p_limit; n++) {
			Point point;
			{
				lua_test::StdoutCapture quiet; // (an error inside a callback prints its traceback)
				test_support::ReportCapture capture;
				const std::string code = arm + "(" + std::to_string(n) + ") ok, err = pcall(round) fired = disarm_countdown()";
				ASSERT_EQ(lua_test::run(L, code), "") << code;
				point.reports = capture.texts();
			}
			if (lua_test::global_text(L, "fired") != "true") {
				break;
			}
			point.arm = arm;
			point.n = n;
			point.caught = lua_test::global_text(L, "ok") == "false";
			point.error = lua_test::global_text(L, "err");
			caught += point.caught;
			p_check(point);
			if (testing::Test::HasFatalFailure()) {
				return;
			}
		}
		EXPECT_LT(n, p_limit) << arm;
		EXPECT_GT(caught, 0) << arm;
	}
}

} // namespace round_sweep

#endif
