// The map renderer seen from Lua scripts: made over a map and its registry, its box and map read back, a script subclass answering the box, the registry kept while a renderer uses it, and script mistakes.
#include <gtest/gtest.h>

#include <string>

#include "game3/map_data.h"
#include "lua/bindings/script_volume_test.h"
#include "support/lua_fixture.h"

namespace {

using test_support::lua_fixture;

class ScriptMapRender : public script_volume_test::ScriptWorldTest {
protected:
	ScriptMapRender() :
			ScriptWorldTest("md, map, r, box, ok, err, cam") {}
};

} // namespace

TEST_F(ScriptMapRender, AScriptRendersItsMapAndReadsTheAnnouncedBox) {
	lua(lua_fixture("lua/bindings/script_api_map_render/a_script_renders_its_map_and_reads_the_announced_box.lua"));
	EXPECT_EQ(eval("table.concat({ box.pos.x, box.pos.y, box.pos.z, box.size.x, box.size.y, box.size.z }, ' ')"),
			"0 0 0 8 4.5 10");
	EXPECT_EQ(eval("tostring(r:get_map() == map) .. ' ' .. r:get_type() .. ' ' .. tostring(r:is_type('MapRender'))"),
			"true Quorvel::MapRender true");
	// A node like any other: named, and found under its parent.
	lua("r:set_name('level') box = Node() box:add_child(r)");
	EXPECT_EQ(eval("box:get_child_count() .. ' ' .. r:get_name()"), "1 level");
	EXPECT_EQ(eval("tostring(box:get_child_by_index(0):get_map() == map)"), "true");
	// Reached again through the tree after the script let go of it.
	lua("r = nil collectgarbage() collectgarbage() r = box:get_child_by_index(0)");
	EXPECT_EQ(eval("tostring(r:get_map() == map)"), "true");
	lua("cam = CameraNode() r:debug_set_force_camera(cam) r:debug_set_force_camera(nil)");
	// The map grows: the box follows.
	lua("map:set_map_size(2, 10, 10) box = r:get_static_volume()");
	EXPECT_EQ(eval("box.size.x .. ' ' .. box.size.y .. ' ' .. box.size.z"), "20 3 20");
}

TEST_F(ScriptMapRender, TheRegistryARendererUsesCannotBeDeleted) {
	lua(R"(md = Quorvel.MapData() map = Quorvel.Map(2, 2, 1, 2, 2) r = Quorvel.MapRender(map, md)
ok, err = pcall(function() md:delete() end))");
	EXPECT_EQ(eval("tostring(ok)"), "false");
	EXPECT_NE(Quorvel::MapData::get_singleton(), nullptr);
	lua("r:delete() r = nil md:delete() md = nil");
	EXPECT_EQ(Quorvel::MapData::get_singleton(), nullptr);
}

TEST_F(ScriptMapRender, AScriptSubclassAnswersTheBoxAndReachesTheBase) {
	lua(lua_fixture("lua/bindings/script_api_map_render/a_script_subclass_answers_the_box_and_reaches_the_base.lua"));
	EXPECT_EQ(eval("r:get_static_volume().size.z .. ' ' .. r:MapRender__get_static_volume().size.z"), "6 6");
	lua("box = r:get_static_volume() ok = box.pos.y");
	EXPECT_EQ(eval("ok"), "2");
}

TEST_F(ScriptMapRender, ScriptMistakesRaiseErrors) {
	lua("md = Quorvel.MapData() map = Quorvel.Map(2, 2, 1, 2, 2)");
	const lua_test::ArgumentCase cases[] = {
		{ "Quorvel.MapRender(map, nil)", "new" },
		{ "Quorvel.MapRender(map, Node())", "new" },
		{ "Quorvel.MapRender.get_map(nil)", "get_map" },
		{ "Quorvel.MapRender.get_static_volume(Node())", "get_static_volume" },
	};
	for (const lua_test::ArgumentCase &k : cases) {
		expect_raises(k);
	}
	// Another kind of object where a map or a camera is taken reads as none:
	// the renderer is inert, the forced camera stays unset.
	{
		test_support::ReportCapture reports;
		lua("r = Quorvel.MapRender(Node(), md) r:debug_set_force_camera(Node())");
		EXPECT_EQ(eval("tostring(r:get_map() == nil) .. ' ' .. r:get_static_volume().size.x"), "true 0");
		EXPECT_FALSE(reports.texts().empty());
		lua("r:delete()");
	}
	// A deleted renderer is refused, not used.
	lua(R"(r = Quorvel.MapRender(map, md) r:delete()
ok, err = pcall(function() return r:get_map() end))");
	EXPECT_EQ(eval("tostring(ok)"), "false");
	EXPECT_NE(eval("err").find("object was deleted"), std::string::npos) << eval("err");
}
