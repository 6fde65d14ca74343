// The broad phase seen from Lua scripts: queries against bodies placed by the script, a script broad phase through the hook class, and the mistakes a script can make.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "lua/bindings/script_volume_test.h"
#include "physics/broad_phase_basic.h"
#include "support/lua_fixture.h"

#include <tolua++.h>

namespace {

using test_support::lua_fixture;
using script_volume_test::fixed;
using test_support::ReportCapture;

class ScriptBroadPhase : public script_volume_test::ScriptVolumeTest {
protected:
	BroadPhase::CreateFunc saved = BroadPhase::create_func;

	ScriptBroadPhase() :
			ScriptVolumeTest("bp, a, b, c, m, q, n, hits, ok, err, seen, count, list, body, pos, normal, fetched, names, made, "
							 "connection, first_step") {
		BroadPhaseBasic::set_as_default();
	}
	~ScriptBroadPhase() override { BroadPhase::create_func = saved; }

	void SetUp() override {
		ScriptVolumeTest::SetUp();
		// Two unit spheres at x = 0 and x = 3, a half-unit one at x = 10.
		lua(lua_fixture("lua/bindings/script_api_broad_phase/three_spheres.lua"));
	}

	// The engine's broad phase behind the global "bp".
	BroadPhaseBasic *global_broad_phase() {
		lua_getglobal(L, "bp");
		void *object = tolua_tousertype(L, -1, nullptr);
		lua_pop(L, 1);
		return dynamic_cast<BroadPhaseBasic *>(static_cast<BroadPhase *>(object));
	}

	// A pcall of the chunk's body: "false" and the error text, or "true".
	std::string mistake(const std::string &p_body) {
		lua("ok, err = pcall(function() " + p_body + " end)");
		return eval("tostring(ok)") == "true" ? "true" : "false: " + eval("tostring(err)");
	}
};

} // namespace

// A query sphere of radius 1 at x = 1.5 meets the spheres at 0 and 3, each
// 0.5 deep: the contact's dir is the depth along the line of centres, from
// the body toward the query sphere's far point.
TEST_F(ScriptBroadPhase, AVolumeQueryAnswersEachBodyItMeets) {
	lua(lua_fixture("lua/bindings/script_api_broad_phase/a_volume_query_answers_each_body_it_meets.lua"));
	double depth = 1 + 1 - 1.5;
	EXPECT_EQ(eval("count .. ' ' .. #list"), "2 2");
	EXPECT_EQ(eval("table.concat(names, ', ')"),
			"a " + fixed(depth) + " " + fixed(depth) + ", b " + fixed(depth) + " " + fixed(depth));
	// The room a script asks for bounds what it gets.
	lua("count, list = bp:intersect_volume_and_fetch_contacts(q, m, Vector3(), 1)");
	EXPECT_EQ(eval("count .. ' ' .. #list"), "1 1");
	lua("count, list = bp:intersect_volume_and_fetch_contacts(q, m, Vector3(), 0)");
	EXPECT_EQ(eval("count .. ' ' .. #list"), "0 0");
	// The mask leaves out bodies of other kinds: these are all static.
	lua("count, list = bp:intersect_volume_and_fetch_contacts(q, m, Vector3(), 8, PhysicsBody.FLAG_DYNAMIC)");
	EXPECT_EQ(eval("count"), "0");
}

// A segment along the x axis from x = 1.5 meets the near side of the sphere at 3.
TEST_F(ScriptBroadPhase, ASegmentAnswersTheNearestBodyAndWhereItIsHit) {
	// The hit is written into the vectors the script passes.
	lua(R"(pos, normal = Vector3(), Vector3()
body = bp:intersect_segment(Vector3(1.5, 0, 0), Vector3(8, 0, 0), pos, normal, PhysicsBody.FLAGS_ALL))");
	EXPECT_EQ(eval("tostring(body == b)"), "true");
	EXPECT_EQ(eval("string.format('%.3f %.3f %.3f %.3f', pos.x, pos.y, normal.x, normal.y)"), "2.000 0.000 -1.000 0.000");
	lua("body = bp:intersect_segment(Vector3(6, 5, 0), Vector3(6, -5, 0), pos, normal, PhysicsBody.FLAGS_ALL)");
	EXPECT_EQ(eval("tostring(body) .. ' ' .. pos.y"), "nil -5");
	// Bodies of the excluded owner are passed by (these have none).
	lua("body = bp:intersect_segment(Vector3(1.5, 0, 0), Vector3(8, 0, 0), Vector3(), Vector3(), PhysicsBody.FLAGS_ALL, nil)");
	EXPECT_EQ(eval("tostring(body == b)"), "true");
}

TEST_F(ScriptBroadPhase, AFetchIsWalkedBodyByBody) {
	lua(lua_fixture("lua/bindings/script_api_broad_phase/a_fetch_is_walked_body_by_body.lua"));
	EXPECT_EQ(eval("fetched .. ': ' .. table.concat(seen, ' ')"), "3: a b nil nil nil");
	// A body removed between the fetch and the walk is never answered.
	lua(lua_fixture("lua/bindings/script_api_broad_phase/a_fetch_is_walked_body_by_body_2.lua"));
	EXPECT_EQ(eval("table.concat(seen, ' ')"), "b nil nil");
	EXPECT_EQ(eval("tostring(bp:intersect_volumes_next())"), "nil");
}

// A moving body is paired with the static one its box overlaps.
TEST_F(ScriptBroadPhase, AScriptStepsTheBroadPhase) {
	lua(lua_fixture("lua/bindings/script_api_broad_phase/a_script_steps_the_broad_phase.lua"));
	BroadPhaseBasic *basic = global_broad_phase();
	ASSERT_NE(basic, nullptr);
	EXPECT_EQ(basic->get_pair_map().size(), 2u);
	EXPECT_EQ(eval("tostring(bp:get_narrow_pair_list() ~= nil)"), "true");
	lua("bp:clear_narrow_pair_list()");
	EXPECT_EQ(basic->get_pair_map().size(), 0u);
	EXPECT_EQ(eval("tostring(bp:get_volume_separator_manager() ~= nil)"), "true");
}

// Boxes of spheres on the x axis overlap when their centres are nearer than
// the sum of their radii: the moving sphere's pairs are those.
TEST_F(ScriptBroadPhase, AScriptHearsEachPairTheBroadPhaseMakes) {
	const double fixed_spheres[][2] = { { 0, 1 }, { 3, 1 }, { 10, 0.5 } }; // centre x, radius (SetUp)
	int overlapping = 0;
	for (const auto &sphere : fixed_spheres) {
		overlapping += std::fabs(sphere[0] - 1.5) < sphere[1] + 1 ? 1 : 0;
	}
	std::ifstream file(std::string(KESTRIN_SOURCE_DIR) + "/tests/lua/bindings/narrow_pair_signal.lua");
	std::stringstream script;
	script << file.rdbuf();
	ASSERT_FALSE(script.str().empty());
	lua(script.str());
	BroadPhaseBasic *basic = global_broad_phase();
	ASSERT_NE(basic, nullptr);
	EXPECT_EQ(basic->get_pair_map().size(), (size_t)overlapping) << "made again after the disconnect";
	EXPECT_EQ(eval("first_step .. ' ' .. #made"), std::to_string(overlapping) + " " + std::to_string(overlapping));
	EXPECT_EQ(eval("made[1] .. ' ' .. made[#made]"), "NarrowPair NarrowPair");
}

TEST_F(ScriptBroadPhase, BadCapacitiesAreArgumentErrors) {
	lua("m = Matrix4()");
	for (const char *capacity : { "-1", "1.5", "1025", "0/0", "1/0", "'8'", "nil", "{}" }) {
		std::string result = mistake(std::string("bp:intersect_volume_and_fetch_contacts(q, m, Vector3(), ") + capacity + ")");
		EXPECT_EQ(result.rfind("false: ", 0), 0u) << capacity << ": " << result;
	}
	EXPECT_EQ(mistake("bp:intersect_volume_and_fetch_contacts(q, m, Vector3(), 1024)"), "true");
	EXPECT_NE(mistake("bp:intersect_volume_and_fetch_contacts(nil, m, Vector3(), 4)"), "true");
	EXPECT_NE(mistake("bp:intersect_volume_and_fetch_contacts(a, m, Vector3(), 4)"), "true");
	EXPECT_NE(mistake("bp:intersect_volume_and_fetch_contacts(q, nil, Vector3(), 4)"), "true");
	EXPECT_NE(mistake("bp:intersect_volume_and_fetch_contacts(q, m, Vector3(), 4, 1, 2)"), "true");
	EXPECT_NE(mistake("BroadPhase.intersect_volume_and_fetch_contacts(nil, q, m, Vector3(), 4)"), "true");
}

TEST_F(ScriptBroadPhase, BodiesItHoldsCannotBeDeleted) {
	std::string refused = mistake("a:delete()");
	EXPECT_NE(refused.find("the engine keeps this object"), std::string::npos) << refused;
	lua("bp:remove_body(a)");
	EXPECT_EQ(mistake("a:delete()"), "true");
	std::string gone = mistake("bp:register_body(a)");
	EXPECT_NE(gone.find("object was deleted"), std::string::npos) << gone;
	EXPECT_NE(mistake("bp:register_body(nil)"), "true");
	EXPECT_NE(mistake("bp:register_body()"), "true");
	EXPECT_NE(mistake("bp:remove_body(q)"), "true");
	// Collected while held: the broad phase keeps the body alive.
	lua("n = StaticBody(SphereVolume(1)) bp:register_body(n) n = nil collectgarbage('collect')");
	lua("m = Matrix4() m:set_translation(Vector3(-1.5, 0, 0))");
	EXPECT_EQ(eval("select(1, bp:intersect_volume_and_fetch_contacts(q, m, Vector3(), 8))"), "1");
	// Once the broad phase goes, so does its hold.
	lua("bp:delete()");
	EXPECT_EQ(mistake("b:delete()"), "true");
	std::string deleted = mistake("bp:process(0.1)");
	EXPECT_NE(deleted.find("object was deleted"), std::string::npos) << deleted;
	lua("collectgarbage('collect')");
}

TEST_F(ScriptBroadPhase, CreateAnswersNilWithoutADriver) {
	BroadPhase::create_func = nullptr;
	ReportCapture capture;
	EXPECT_EQ(eval("tostring(BroadPhase:create())"), "nil");
	EXPECT_EQ(capture.texts().size(), 1u);
	EXPECT_NE(mistake("BroadPhase:new()"), "true");
}

// A script broad phase: the engine's calls reach the script's functions, and
// the count a query override answers is cut to the room given.
TEST_F(ScriptBroadPhase, AScriptWritesItsOwnBroadPhase) {
	lua(lua_fixture("lua/bindings/script_api_broad_phase/a_script_writes_its_own_broad_phase.lua"));
	EXPECT_EQ(eval("table.concat(hits, ', ') .. '; ' .. fetched"), "register, process 0.5; 7");
	EXPECT_EQ(eval("count .. ' ' .. #list .. ' ' .. list[1].dir.y .. ' ' .. tostring(list[1].against == b) .. ' ' .. "
				   "tostring(list[2].against)"),
			"3 3 2 true nil");
	// An operation the script left out is its error.
	EXPECT_NE(mistake("n:intersect_volumes_next()"), "true");
	lua("n:delete()");
	EXPECT_EQ(mistake("n:process(1)"), mistake("bp:delete() bp:process(1)"));
}
