// Animations, sets, skeleton nodes and animation players seen from Lua scripts: keys sampled against the script's own interpolation, sets and blend times, script subclasses through the hook classes, a player driving a node, and script mistakes.
#include <gtest/gtest.h>

#include <string>

#include "lua/bindings/script_volume_test.h"

namespace {

class ScriptAnimation : public script_volume_test::ScriptVolumeTest {
protected:
	ScriptAnimation() :
			ScriptVolumeTest("anim, set, skel, kid, s, ok, err, list, seen") {}
};

} // namespace

TEST_F(ScriptAnimation, AScriptSamplesWhatItKeyedAgainstItsOwnLine) {
	lua("anim = Animation()\n"
		"local t = anim:add_track('hips')\n"
		"anim:add_location_key(t, 0, Vector3(0, 0, 0))\n"
		"anim:add_location_key(t, 2, Vector3(2, 4, 6))\n"
		"ok = {}\n"
		"for _, time in ipairs({ 0, 0.5, 1.25, 2, 5 }) do\n"
		"  local st = Animation.TrackState()\n"
		"  local err = anim:get_track_state(t, time, st)\n"
		"  local f = math.min(time, 2) / 2\n"
		"  local l = st.location\n"
		"  ok[#ok + 1] = tostring(err == OK and st.has_location and not st.has_rotation and\n"
		"    math.abs(l.x - 2 * f) < 1e-6 and math.abs(l.y - 4 * f) < 1e-6 and math.abs(l.z - 6 * f) < 1e-6)\n"
		"end\n");
	EXPECT_EQ(eval("table.concat(ok, ' ')"), "true true true true true");
}

TEST_F(ScriptAnimation, AScriptReadsTheValueKeysAStepCrosses) {
	lua("anim = Animation() anim:set_length(3)\n"
		"local t = anim:add_track('prop')\n"
		"for i = 0, 2 do anim:add_value_key(t, i, 'visible', i) end\n"
		"local s = Animation.ValueTrackState()\n"
		"local err = anim:get_value_track_state(t, 1.1, 0.2, s)\n"
		"local v = anim:get_value_frame(t, s.start_frame)\n"
		"ok = table.concat({ tostring(s.has_frames), s.start_frame, s.end_frame, v.name, tostring(v.value) }, ' ')\n");
	EXPECT_EQ(eval("ok"), "true 1 2 visible 1");
}

TEST_F(ScriptAnimation, AScriptBuildsASetWithBlendTimes) {
	lua("set = AnimationSet()\n"
		"set:add_animation('walk', Animation()) set:add_animation('run', Animation())\n"
		"set:add_blend_time('walk', 'run', 0.25) set:add_blend_time('*', '*', 1)\n"
		"set:rename_animation('run', 'sprint')\n"
		"list = List_String_() set:get_animation_list(list)\n"
		"ok = table.concat({ set:get_blend_time('walk', 'run'), set:get_blend_time('walk', 'sprint'), list:size(),\n"
		"  tostring(set:get_animation('run') == nil) }, ' ')\n");
	EXPECT_EQ(eval("ok"), "0.25 1 2 true");
}

TEST_F(ScriptAnimation, TheVariadicCallReachesTheReflectiveMethods) {
	lua("anim = Animation() anim:call('add_track', 'a') anim:call('add_track', 'b')\n"
		"set = AnimationSet() set:call('add_animation', 'jump', anim)\n"
		"ok = anim:get_track_count() .. ' ' .. set:get_animation('jump'):get_track_name(1)\n");
	EXPECT_EQ(eval("ok"), "2 b");
}

TEST_F(ScriptAnimation, AScriptAnimationAnswersItsOwnProperties) {
	lua("anim = Lua__Animation()\n"
		"anim:tolua__set_instance({ get = function(self, p) if p == 'length' then return 42 end return anim:Animation__get(p) end })\n"
		"anim:set_loop(true)\n"
		"ok = tostring(anim:get('length')) .. ' ' .. tostring(anim:get('loops'))\n");
	EXPECT_EQ(eval("ok"), "42 true");
	lua("set = Lua__AnimationSet()\n"
		"seen = 0\n"
		"set:tolua__set_instance({ call = function(self, m, p) seen = seen + 1 return set:AnimationSet__call(m, p) end })\n"
		"set:call('add_animation', 'idle', Animation())\n"
		"ok = seen .. ' ' .. tostring(set:get_animation('idle') ~= nil) .. ' ' .. set:get_animation('idle'):get_track_count()\n");
	EXPECT_EQ(eval("ok"), "1 true 0");
}

TEST_F(ScriptAnimation, AScriptPosesASkeletonAndItsBoundChild) {
	lua("skel = SkeletonNode() skel:set_bone_count(2)\n"
		"local up = Matrix4() up:set_translation(Vector3(0, 1, 0))\n"
		"skel:add_bone(0, 'root', Matrix4()) skel:add_bone(1, 'arm', up, 0)\n"
		"local move = Matrix4() move:set_translation(Vector3(3, 0, 0))\n"
		"skel:set_bone_pose(0, move)\n"
		"kid = Node() kid:set_name('hand') skel:add_child(kid)\n"
		"skel:bind_child_to_bone('hand', 'arm')\n"
		"skel:process()\n"
		"local g = skel:get_bone_skel_global(1):get_translation()\n"
		"local p = kid:get_pose_matrix():get_translation()\n"
		"ok = table.concat({ g.x, g.y, g.z, p.x, p.y, skel:get_bone_id('arm'), skel:get_bone_parent(1) }, ' ')\n");
	EXPECT_EQ(eval("ok"), "3 1 0 3 1 1 0");
}

TEST_F(ScriptAnimation, AScriptSkeletonNodeAnswersItsOwnMethods) {
	lua("skel = Lua__SkeletonNode() skel:set_bone_count(1)\n"
		"seen = 0\n"
		"skel:tolua__set_instance({ call = function(self, m, p) seen = seen + 1 return skel:SkeletonNode__call(m, p) end })\n"
		"local moved = Matrix4() moved:set_translation(Vector3(1, 1, 1))\n"
		"skel:set_bone_pose(0, moved)\n"
		"skel:call('reset_pose')\n"
		"ok = seen .. ' ' .. skel:get_bone_pose(0):get_translation().x\n");
	EXPECT_EQ(eval("ok"), "1 0");
}

TEST_F(ScriptAnimation, ScriptMistakesRaiseErrorsOrAreRefused) {
	lua("anim = Animation()\n"
		"ok, err = pcall(function() return anim:get_track_state('x', 1, Animation.TrackState()) end)\n");
	EXPECT_EQ(eval("tostring(ok)"), "false");
	lua("ok, err = pcall(function() return anim:get_track_state(0, 1, nil) end)\n");
	EXPECT_EQ(eval("tostring(ok)"), "false");
	lua("skel = SkeletonNode()\n"
		"ok, err = pcall(function() skel:set_bone_count(-1) return skel:get_bone_count() end)\n");
	EXPECT_EQ(eval("tostring(ok) .. ' ' .. tostring(err)"), "true 0");
	lua("ok, err = pcall(function() skel:bind_child_to_bone(nil, 0) return 1 end)\n");
	EXPECT_EQ(eval("tostring(skel:get_bone_count())"), "0");
	lua("set = AnimationSet() set:delete()\n"
		"ok, err = pcall(function() return set:get_blend_time('a', 'b') end)\n");
	EXPECT_EQ(eval("tostring(ok)"), "false");
	EXPECT_NE(eval("err").find("object was deleted"), std::string::npos) << eval("err");
}

TEST_F(ScriptAnimation, AScriptPlayerDrivesANodeAndAnnouncesItsSteps) {
	lua("set = AnimationSet()\n"
		"anim = Animation() anim:set_length(1)\n"
		"local t = anim:add_track('Arm')\n"
		"anim:add_location_key(t, 0, Vector3(0, 0, 0)) anim:add_location_key(t, 1, Vector3(4, 2, 0))\n"
		"set:add_animation('wave', anim)\n"
		"kid = Node() kid:set_name('root')\n"
		"local arm = Node() arm:set_name('Arm') kid:add_child(arm)\n"
		"s = AnimationNode() kid:add_child(s) s:set_animation_set(set)\n"
		"seen = {}\n"
		"local receiver = {}\n"
		"function receiver:stepped(t) seen[#seen + 1] = t end\n"
		"s.after_process_signal:connect(receiver, 'stepped')\n"
		"s:play('wave')\n"
		"s:set_current_animation_time(0.5)\n"
		"s:process_apply()\n"
		"local p = arm:get_global_matrix():get_translation()\n"
		"ok = table.concat({ p.x, p.y, p.z, s:get_animation_name(), tostring(s:is_active()), #seen, seen[1], s:get_animation_pos(),\n"
		"  tostring(s:is_queued('wave')), tostring(s:get_animation_set() == set) }, ' ')\n");
	EXPECT_EQ(eval("ok"), "2 1 0 wave true 1 0 0.5 true true");
}

TEST_F(ScriptAnimation, APlayersMistakesAreReportedOrRaiseErrors) {
	lua("s = AnimationNode()\n"
		"ok, err = pcall(function() s:play('x', 7) return s:get_animation_pos(7) end)\n");
	EXPECT_EQ(eval("tostring(ok) .. ' ' .. tostring(err)"), "true -2");
	lua("ok, err = pcall(function() s:play('x', 'channel') end)\n");
	EXPECT_EQ(eval("tostring(ok)"), "false");
	// A reference of another class is refused by the checked conversion: no set.
	lua("ok, err = pcall(function() s:set_animation_set(Animation()) return s:get_animation_set() == nil end)\n");
	EXPECT_EQ(eval("tostring(ok) .. ' ' .. tostring(err)"), "true true");
	lua("s:delete() ok, err = pcall(function() return s:get_time_scale() end)\n");
	EXPECT_EQ(eval("tostring(ok)"), "false");
	EXPECT_NE(eval("err").find("object was deleted"), std::string::npos) << eval("err");
}
