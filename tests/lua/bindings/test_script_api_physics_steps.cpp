// A world's step and registration as scripts meet them: a step or a registration that a script error unwinds leaves the world as one no error reached would, and removals and registrations in one step end as the last call says.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "lua/bindings/script_volume_test.h"
#include "support/lua_countdown.h"
#include "support/lua_fixture.h"

namespace {

using test_support::lua_fixture;
using test_support::LuaCountdown;
using test_support::ReportCapture;

class ScriptPhysicsSteps : public script_volume_test::ScriptWorldTest {
protected:
	ScriptPhysicsSteps() :
			ScriptWorldTest("world, floor, ball, extra, spheres, visitor, BODIES, handled, OK, ERR, FIRED, CONTACTS, LEAVE, CALLS, RESULT") {}

	// For each kind of error and n = 1, 2, ...: p_point(arm, n) makes the
	// n-th armed call (which sets OK, ERR and FIRED) and checks what it left.
	// A kind ends after the first call whose error never fired; each must
	// end, with more than p_least of its errors reaching the script. The
	// first failure ends the sweep.
	void sweep(int p_least, const std::function<void(const char *, int)> &p_point) {
		for (const char *arm : { "arm_countdown", "arm_allocation_failure" }) {
			int raised = 0;
			bool ended = false;
			for (int n = 1; n < 5000 && !ended; n++) {
				p_point(arm, n);
				ended = eval("tostring(FIRED)") == "false";
				raised += eval("tostring(OK)") == "false";
				if (HasFailure()) {
					return;
				}
			}
			EXPECT_TRUE(ended) << arm;
			EXPECT_GT(raised, p_least) << arm;
		}
	}
};

// Two steps of free fall from rest at height 10, each v = (v + g dt)(1 - 0.1 dt) then y += v dt,
// as check_round gives it: the bodies before, with the probe, after its removal, then v and y,
// and the bodies once the visitor is back.
std::string free_fall_round(int p_bodies) {
	const double g = -9.8, dt = 1.0 / 60;
	double v = 0, y = 10;
	for (int i = 0; i < 2; i++) {
		v = (v + g * dt) * (1 - 0.1 * dt);
		y += v * dt;
	}
	char text[128];
	snprintf(text, sizeof(text), "%d %d %d %.5f %.5f %d", p_bodies, p_bodies + 1, p_bodies, v, y, p_bodies + 1);
	return text;
}

} // namespace

// For each n, the n-th finaliser (then the n-th growing allocation) after the
// step starts raises, caught by the script's pcall; the next round registers a
// new sphere, steps it, and removes it, as in a world no error ever reached.
TEST_F(ScriptPhysicsSteps, AStepUnwoundByAnErrorLeavesTheWorldAsItFoundIt) {
	LuaCountdown countdown(L);
	lua(lua_fixture("lua/bindings/script_api_physics_steps/three_script_spheres_on_a_floor.lua"));
	const std::string control = free_fall_round(3);
	{
		ReportCapture capture;
		EXPECT_EQ(eval("check_round()"), control);
		EXPECT_TRUE(capture.texts().empty());
	}
	EXPECT_NE(eval("CONTACTS"), "0");
	sweep(10, [&](const char *arm, int n) {
		lua(std::string("armed_round('") + arm + "', " + std::to_string(n) + ")");
		ReportCapture capture;
		std::string round = eval("check_round()");
		EXPECT_EQ(round, control) << arm << "(" << n << "): " << global("ERR");
		std::vector<std::string> reports = capture.texts();
		EXPECT_TRUE(reports.empty()) << arm << "(" << n << "): " << reports[0];
	});
}

// The body's box is asked for while it is registered, through its script: an
// error raised there leaves no entry of it behind, which its deletion would
// leave pointing at a freed body.
TEST_F(ScriptPhysicsSteps, ARegistrationUnwoundByAnErrorLeavesNoEntryBehind) {
	LuaCountdown countdown(L);
	lua(lua_fixture("lua/bindings/script_api_physics_steps/three_script_spheres_on_a_floor.lua"));
	sweep(0, [&](const char *arm, int n) {
		ReportCapture capture;
		std::string left = eval(std::string("armed_registration('") + arm + "', " + std::to_string(n) + ")");
		EXPECT_EQ(left, "0") << arm << "(" << n << "): " << global("ERR");
		std::vector<std::string> reports = capture.texts();
		EXPECT_TRUE(reports.empty()) << arm << "(" << n << "): " << reports[0];
	});
}

namespace {

struct LastCallCase {
	const char *calls;
	int bodies;
	bool ball_rests; // on the floor; else it has fallen through where the floor was
};

} // namespace

// The ball's first contact makes the calls; 120 steps later the world holds
// what the last call for each body says, and the ball rests only on a floor
// that is still there.
TEST_F(ScriptPhysicsSteps, ARemovalAndARegistrationInOneStepEndAsTheLastSays) {
	const LastCallCase cases[] = {
		{ "", 2, true },
		{ "remove ball register ball", 2, true },
		{ "remove floor register floor", 2, true },
		{ "remove ball register ball remove ball register ball", 2, true },
		{ "remove floor register floor remove floor", 1, false },
		{ "remove ball register ball remove ball", 1, true },
		{ "register extra remove extra", 2, true },
		{ "register extra remove extra register extra", 3, true },
	};
	const std::string script = lua_fixture("lua/bindings/script_api_physics_steps/the_last_call_of_a_step_wins.lua");
	for (const LastCallCase &c : cases) {
		lua(std::string("CALLS = '") + c.calls + "'");
		lua("RESULT = (function() " + script + "\nend)()");
		std::string result = global("RESULT");
		char handled[8] = "";
		int bodies = -1;
		double y = 0;
		ASSERT_EQ(sscanf(result.c_str(), "%7s %d %lf", handled, &bodies, &y), 3) << c.calls << ": " << result;
		EXPECT_STREQ(handled, "true") << c.calls;
		EXPECT_EQ(bodies, c.bodies) << c.calls;
		if (c.ball_rests) {
			EXPECT_NEAR(y, 0.5, 0.02) << c.calls;
		} else {
			EXPECT_LT(y, -5) << c.calls;
		}
		lua("world:delete() world, floor, ball, extra, RESULT = nil");
		collect();
	}
}
