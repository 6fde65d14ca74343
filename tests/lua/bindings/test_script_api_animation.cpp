// Animations, sets, skeleton nodes and animation players seen from Lua scripts: keys sampled against the script's own interpolation, sets and blend times, script subclasses through the hook classes, a player driving a node, and script mistakes.
#include <gtest/gtest.h>

#include <string>

#include "lua/bindings/script_volume_test.h"
#include "support/lua_fixture.h"

namespace {

using test_support::lua_fixture;

class ScriptAnimation : public script_volume_test::ScriptVolumeTest {
protected:
	// The global names that the scripts here assign; a test that uses another one adds it to this
	// list.
	ScriptAnimation() :
			ScriptVolumeTest("anim, set, skel, kid, s, ok, err, list, seen") {}
};

} // namespace

TEST_F(ScriptAnimation, AScriptSamplesWhatItKeyedAgainstItsOwnLine) {
	lua(lua_fixture("lua/bindings/script_api_animation/a_script_samples_what_it_keyed_against_its_own_line.lua"));
	// ok is a table here, with one answer for each check, so a failure shows which one missed.
	// table.concat takes only strings and numbers, so the entries have to be text, not booleans.
	EXPECT_EQ(eval("table.concat(ok, ' ')"), "true true true true true");
}

TEST_F(ScriptAnimation, AScriptReadsTheValueKeysAStepCrosses) {
	lua(lua_fixture("lua/bindings/script_api_animation/a_script_reads_the_value_keys_a_step_crosses.lua"));
	EXPECT_EQ(eval("ok"), "true 1 2 visible 1");
}

TEST_F(ScriptAnimation, AScriptBuildsASetWithBlendTimes) {
	lua(lua_fixture("lua/bindings/script_api_animation/a_script_builds_a_set_with_blend_times.lua"));
	EXPECT_EQ(eval("ok"), "0.25 1 2 true");
}

TEST_F(ScriptAnimation, TheVariadicCallReachesTheReflectiveMethods) {
	lua(lua_fixture("lua/bindings/script_api_animation/the_variadic_call_reaches_the_reflective_methods.lua"));
	EXPECT_EQ(eval("ok"), "2 b");
}

TEST_F(ScriptAnimation, AScriptAnimationAnswersItsOwnProperties) {
	lua(lua_fixture("lua/bindings/script_api_animation/a_script_animation_answers_its_own_properties.lua"));
	EXPECT_EQ(eval("ok"), "42 true");
	// Runs in the same Lua state as the first script, so the globals that one left are still
	// there.
	lua(lua_fixture("lua/bindings/script_api_animation/a_script_animation_answers_its_own_properties_2.lua"));
	EXPECT_EQ(eval("ok"), "1 true 0");
}

TEST_F(ScriptAnimation, AScriptPosesASkeletonAndItsBoundChild) {
	lua(lua_fixture("lua/bindings/script_api_animation/a_script_poses_a_skeleton_and_its_bound_child.lua"));
	EXPECT_EQ(eval("ok"), "3 1 0 3 1 1 0");
}

TEST_F(ScriptAnimation, AScriptSkeletonNodeAnswersItsOwnMethods) {
	lua(lua_fixture("lua/bindings/script_api_animation/a_script_skeleton_node_answers_its_own_methods.lua"));
	EXPECT_EQ(eval("ok"), "1 0");
}

TEST_F(ScriptAnimation, ScriptMistakesRaiseErrorsOrAreRefused) {
	// A string in the place of the track's index is a mistake of type, which raises.
	lua(R"(anim = Animation()
ok, err = pcall(function() return anim:get_track_state('x', 1, Animation.TrackState()) end))");
	EXPECT_EQ(eval("tostring(ok)"), "false");
	// The index has the right type this time and the state is nil; the call must still raise.
	lua("ok, err = pcall(function() return anim:get_track_state(0, 1, nil) end)\n");
	EXPECT_EQ(eval("tostring(ok)"), "false");
	// A count of -1 has the right type but a bad value: it is refused without an error, and the
	// new node keeps its 0 bones.
	lua(R"(skel = SkeletonNode()
ok, err = pcall(function() skel:set_bone_count(-1) return skel:get_bone_count() end))");
	// When pcall succeeds, err holds the function's own answer, so "true 0" means no error and no
	// bones.
	EXPECT_EQ(eval("tostring(ok) .. ' ' .. tostring(err)"), "true 0");
	// Neither ok nor err is read after this call, so the test leaves open whether a nil child
	// raises; it asks only that the node still answers, with no bones added.
	lua("ok, err = pcall(function() skel:bind_child_to_bone(nil, 0) return 1 end)\n");
	EXPECT_EQ(eval("tostring(skel:get_bone_count())"), "0");
	// The variable outlives the object: after delete, set is still a userdata, and using it must
	// raise an error that says why.
	lua(R"(set = AnimationSet() set:delete()
ok, err = pcall(function() return set:get_blend_time('a', 'b') end))");
	EXPECT_EQ(eval("tostring(ok)"), "false");
	EXPECT_NE(eval("err").find("object was deleted"), std::string::npos) << eval("err");
}

TEST_F(ScriptAnimation, AScriptPlayerDrivesANodeAndAnnouncesItsSteps) {
	lua(lua_fixture("lua/bindings/script_api_animation/a_script_player_drives_a_node_and_announces_its_steps.lua"));
	EXPECT_EQ(eval("ok"), "2 1 0 wave true 1 0 0.5 true true");
}

TEST_F(ScriptAnimation, APlayersMistakesAreReportedOrRaiseErrors) {
	// Both arguments to play have types it accepts, so nothing raises although the player was
	// given no animations; the position read back for 7 is -2.
	lua(R"(s = AnimationNode()
ok, err = pcall(function() s:play('x', 7) return s:get_animation_pos(7) end))");
	EXPECT_EQ(eval("tostring(ok) .. ' ' .. tostring(err)"), "true -2");
	// The same call with text in the second place fails the type check and raises.
	lua("ok, err = pcall(function() s:play('x', 'channel') end)\n");
	EXPECT_EQ(eval("tostring(ok)"), "false");
	// A reference of another class is refused by the checked conversion: no set.
	lua("ok, err = pcall(function() s:set_animation_set(Animation()) return s:get_animation_set() == nil end)\n");
	// The second true is the function's answer, that the set reads back as nil; the first says
	// only that nothing raised.
	EXPECT_EQ(eval("tostring(ok) .. ' ' .. tostring(err)"), "true true");
	lua("s:delete() ok, err = pcall(function() return s:get_time_scale() end)\n");
	EXPECT_EQ(eval("tostring(ok)"), "false");
	EXPECT_NE(eval("err").find("object was deleted"), std::string::npos) << eval("err");
}
