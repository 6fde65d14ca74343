// The game table seen from Lua scripts: constants, cells written and read through maps and floors, themes registered by a script's pack, views that keep their map alive, script maps through the hook class, and script mistakes.
#include <gtest/gtest.h>

#include <string>

#include "drivers/opengl/renderer_gl14.h"
#include "game3/map.h"
#include "game3/map_data.h"
#include "lua/bindings/script_volume_test.h"
#include "support/lua_fixture.h"

namespace {

using test_support::lua_fixture;

// Exercises the game's maps, floors, themes, bundles and items as a script sees them. Scripts
// build a map and often a MapData registry, change them, and leave handles in globals that eval()
// reads as text; C++ looks directly only at the MapData singleton and at the bundles' meshes.
// Lifetime runs through these tests: views hold their map, a map holds its registry, and delete()
// ends an object at once. Clean-up therefore deletes the map before the registry, and the renderer
// last.
class ScriptGame : public script_volume_test::ScriptVolumeTest {
protected:
	ScriptGame() :
			ScriptVolumeTest("map, md, f, row, e, c, m, pack, ok, err, got") {}
};

} // namespace

TEST_F(ScriptGame, TheGameConstantsAreTheEnginesValues) {
	// table.concat takes numbers as they are but raises on a nil among them, so a constant missing
	// from the middle of the list cannot pass unnoticed.
	EXPECT_EQ(eval("table.concat({ Quorvel.CELL_RIGHT, Quorvel.CELL_BACK, Quorvel.CELL_LEFT, Quorvel.CELL_FRONT, "
				   "Quorvel.CELL_TOP, Quorvel.CELL_BOTTOM, Quorvel.CELL_ORIENTATION_MAX, Quorvel.TYPE_BOX, "
				   "Quorvel.TYPE_HALF_BLOCK, Quorvel.TYPE_FLOOR, Quorvel.TYPE_FLOOR_NONE, Quorvel.FLOOR_TYPE_MAX, "
				   "Quorvel.Cell.FLOOR_EMPTY, Quorvel.Floor.DEFAULT_COLUMNS, Quorvel.Floor.DEFAULT_ROWS, "
				   "Quorvel.MapData.FLOOR_LOD_DIVISOR }, ' ')"),
			"0 1 2 3 4 5 6 0 1 2 3 4 65535 100 100 16");
	// The last two values are the one size that depends on the mode: a bundle spans 10 floors in
	// play mode and a single floor in design mode.
	EXPECT_EQ(eval("table.concat({ Quorvel.Map.DEFAULT_FLOORS, Quorvel.Map.DEFAULT_FLOOR_HEIGHT, "
				   "Quorvel.Map.DEFAULT_CELL_SIZE, Quorvel.Map.BUNDLE_SIZE_CR_PLAY_MODE, "
				   "Quorvel.Map.BUNDLE_SIZE_CR_DESIGN_MODE, Quorvel.Map.BUNDLE_SIZE_FLOOR_PLAY_MODE, "
				   "Quorvel.Map.BUNDLE_SIZE_FLOOR_DESIGN_MODE }, ' ')"),
			"100 2 2 10 10 10 1");
}

TEST_F(ScriptGame, AScriptWritesAndReadsCells) {
	lua(lua_fixture("lua/bindings/script_api_game/a_script_writes_and_reads_cells.lua"));
	EXPECT_EQ(eval("map:get_floor_count() .. ' ' .. map:get_column_count() .. ' ' .. map:get_row_count() .. ' ' .. "
				   "map:get_floor_height() .. ' ' .. map:get_cell_size()"),
			"3 20 10 2 2");
	// The arguments are floor, column and row: the cell read back says column 7, and row 4 of
	// floor 1 finds it below.
	EXPECT_EQ(eval("(function() local g = map:get_cell(1, 7, 4) return table.concat({ g.floor_theme, "
				   "g.floor_orientation, g.floor_flags, g.col, tostring(g:is_empty()) }, ' ') end)()"),
			"12 3 9 7 false");
	// An empty cell carries the theme 65535, which is FLOOR_EMPTY. Its col stays 0 although column
	// 2 was asked for, so col means something only in a cell that is not empty.
	EXPECT_EQ(eval("(function() local g = map:get_cell(1, 2, 4) return g.floor_theme .. ' ' .. g.floor_orientation .. "
				   "' ' .. g.col .. ' ' .. tostring(g:is_empty()) end)()"),
			"65535 2 0 true");
	lua("f = map:get_floor(1) row = f:get_row(4)");
	// find() gives the place of the first stored cell at or after a column. With cells at 7 and
	// 19, column 7 gives 0, both 8 and 19 give 1, and 30 gives 2, one past the end. A result of 0
	// or more is thus no proof that the column is filled; a row without cells gives -1.
	EXPECT_EQ(eval("row:find(7) .. ' ' .. row:find(19) .. ' ' .. row:find(8) .. ' ' .. row:find(30) .. ' ' .. "
				   "f:get_row(5):find(1) .. ' ' .. tostring(f:is_empty()) .. ' ' .. f:get_cell(19, 4).floor_theme"),
			"0 1 1 2 -1 false 12");
	// A copy of a cell is its own.
	lua("got = Quorvel.Cell(c) got.floor_theme = 3");
	EXPECT_EQ(eval("c.floor_theme .. ' ' .. got.floor_theme"), "12 3");
}

TEST_F(ScriptGame, AScriptsPackRegistersItsFloors) {
	lua(lua_fixture("lua/bindings/script_api_game/a_scripts_pack_registers_its_floors.lua"));
	// The pack is the first one, so its own floor 3 is also number 3 in the registry. Floor type 1
	// is TYPE_HALF_BLOCK.
	EXPECT_EQ(eval("md:get_floor_count() .. ' ' .. md:get_pack_index(pack) .. ' ' .. md:get_floor_index(0, 3) .. ' ' .. "
				   "md:get_floor(3).floor_index .. ' ' .. md:get_floor(3).floor_type .. ' ' .. "
				   "tostring(md:get_content_pack(0) == pack) .. ' ' .. tostring(Quorvel.MapData:get_singleton() == md)"),
			"5 0 3 3 1 true true");
	// A theme read back is a read-only view of its slot.
	lua("ok, err = pcall(function() md:get_floor(0).floor_index = 9 end)");
	EXPECT_EQ(eval("tostring(ok) .. ' ' .. md:get_floor(0).floor_index"), "false 0");
	lua("md:clear()");
	// clear() empties the floors but leaves the content pack registered.
	EXPECT_EQ(eval("md:get_floor_count() .. ' ' .. md:get_content_pack_count()"), "0 1");
	// delete() destroys the registry now; setting the global to nil would leave that to a later
	// collection, and the singleton check below could not rely on it.
	lua("md:delete() md = nil");
	EXPECT_EQ(Quorvel::MapData::get_singleton(), nullptr);
}

TEST_F(ScriptGame, FloorsRowsAndTheEditorStateKeepTheirMapAlive) {
	lua(lua_fixture("lua/bindings/script_api_game/floors_rows_and_the_editor_state_keep_their_map_alive.lua"));
	// Forces the collection that would free the map if the views did not hold it, so the reads
	// below would fail.
	collect();
	EXPECT_EQ(eval("f:get_cell(1, 1).floor_theme .. ' ' .. row:find(1) .. ' ' .. e.floors_below_count"), "4 0 30");
	lua("e.floors_below_count = 5");
	// A smaller size keeps the floor at its place: the view reads the new, empty floor.
	lua("map = Quorvel.Map(2, 2, 2, 5, 5) f = map:get_floor(1) row = f:get_row(4) map:set_map_size(1, 2, 2)");
	// The row view was taken while there were five rows. It now answers -1 like an empty row,
	// while asking the floor for row 4 afresh gives nil.
	EXPECT_EQ(eval("f:get_row_count() .. ' ' .. tostring(f:get_row(4) == nil) .. ' ' .. row:find(3)"), "0 true -1");
	lua("e = map:get_edit_data() e.active_level = 7");
	// A second get_edit_data() sees the value written through the first, so the script gets the
	// map's own state and not a copy.
	EXPECT_EQ(eval("map:get_edit_data().active_level"), "7");
	// Views guard the map against the collector, not against an explicit delete(). Afterwards a
	// call through them has to raise an error and not touch freed memory.
	lua(R"(map:delete()
ok, err = pcall(function() return f:get_cell(0, 0) end))");
	EXPECT_EQ(eval("tostring(ok)"), "false");
	EXPECT_NE(eval("err").find("object was deleted"), std::string::npos) << eval("err");
	lua("ok, err = pcall(function() return e.active_level end)");
	EXPECT_EQ(eval("tostring(ok)"), "false");
}

TEST_F(ScriptGame, AScriptMapAnswersThroughItsInstance) {
	lua(R"(m = Quorvel.Lua__Map()
m:tolua__set_instance({ get_name = function(self) return 'race' end }))");
	// The plain call reaches the script's function, while the name prefixed with the class reaches
	// the engine's. Methods the script leaves out, such as get_floor_count(), go on to the engine.
	EXPECT_EQ(eval("m:get_name() .. ' ' .. m:Map__get_name() .. ' ' .. m:get_floor_count() .. ' ' .. m:get_id()"),
			"race Map 100 -1");
	lua("m:set_id(5) m:set_next_level_id(6) m:set_edit_mode(true)");
	// With blocks of 10 and 11 bundles along each axis, (25, 37, 99) falls in block (2, 3, 9), and
	// 2 * 121 + 3 * 11 + 9 = 284. The way back gives the block's lowest corner, 20,30,90. The
	// three zeros fill the output parameters, which come back as extra results.
	EXPECT_EQ(eval("m:get_id() .. ' ' .. m:get_next_level_id() .. ' ' .. tostring(m:is_edit_mode()) .. ' ' .. "
				   "m:get_bundle_idx(25, 37, 99) .. ' ' .. table.concat({ m:get_bundle_pos(284, 0, 0, 0) }, ',')"),
			"5 6 true 284 20,30,90");
	lua("m:clear()");
	EXPECT_EQ(eval("m:get_id() .. ' ' .. m:get_floor_count()"), "-1 100");
}

TEST_F(ScriptGame, ABundleIndexOfAPlaceFarOutsideTheMapIsNoneWhenAnIntCannotHoldIt) {
	// 100 floors, rows and columns: an 11 x 11 x 11 grid of blocks of 10. A
	// number beyond the int range arrives as the nearest int.
	lua("m = Quorvel.Map()");
	// 2^31 arrives as 2147483647, which is block 214748364. Times 121 or 11 that leaves the int
	// range and gives -1, but as the last coordinate it is not multiplied and fits. The place -10
	// is block -1 and gives -121: the index is checked against the int range, not against the
	// map's size.
	EXPECT_EQ(eval("m:get_bundle_idx(2^31, 0, 0) .. ' ' .. m:get_bundle_idx(1/0, 0, 0) .. ' ' .. "
				   "m:get_bundle_idx(0, -1/0, 0) .. ' ' .. m:get_bundle_idx(0, 0, 2^31) .. ' ' .. m:get_bundle_idx(-10, 0, 0)"),
			"-1 -1 -1 214748364 -121");
	// With no bundles built, both name none.
	lua("m:generate_bundle_at(2^31, 1/0, -1/0) m:request_bundle_refresh_at(-1/0, 2^40, 0)");
	lua("m:delete() m = nil");
}

TEST_F(ScriptGame, ARegistryAMapUsesCannotBeDeleted) {
	// set_map_data() makes the map a user of the registry, and that is what has the delete()
	// refused.
	lua(R"(md = Quorvel.MapData() map = Quorvel.Map(2, 2, 1, 1, 1) map:set_map_data(md)
ok, err = pcall(function() md:delete() end))");
	EXPECT_EQ(eval("tostring(ok)"), "false");
	// The refusal must leave the registry whole, still reachable as the singleton.
	EXPECT_NE(Quorvel::MapData::get_singleton(), nullptr);
	// A slot without a theme reads as the shared empty theme.
	EXPECT_EQ(eval("tostring(md:get_floor(-1).model == nil) .. ' ' .. md:get_floor(5).color.a"), "true 255");
	// The order matters: the registry can be deleted only once the map that uses it is gone.
	lua("map:delete() map = nil md:delete() md = nil");
	EXPECT_EQ(Quorvel::MapData::get_singleton(), nullptr);
}

TEST_F(ScriptGame, ScriptMistakesRaiseErrors) {
	// Each case builds what it needs inside its expression. Node() stands for an object of an
	// unrelated class, both as an argument and as self.
	const lua_test::ArgumentCase cases[] = {
		{ "Quorvel.Map(2, 2, 1, 1, 1):set_cell(0, 0, 0, 'x')", "set_cell" },
		{ "Quorvel.Map(2, 2, 1, 1, 1):set_map_data(Node())", "set_map_data" },
		{ "Quorvel.Map(2, 2, 1, 1, 1):get_floor('a')", "get_floor" },
		{ "Quorvel.Floor(3, 3):get_row()", "get_row" },
		{ "Quorvel.Map.get_edit_data(nil)", "get_edit_data" },
		{ "Quorvel.MapData.get_floor(Node(), 0)", "get_floor" },
		{ "Quorvel.Map(2, 2, 1, 1, 1):generate_bundle('x')", "generate_bundle" },
		{ "Quorvel.Map.refresh_bundles(Node())", "refresh_bundles" },
	};
	for (const lua_test::ArgumentCase &k : cases) {
		expect_raises(k);
	}
	// Places outside the map are refused, not written.
	lua(R"(map = Quorvel.Map(2, 2, 1, 2, 2) c = Quorvel.Cell() c.floor_theme = 1
map:set_cell(0, 5, 0, c) map:set_cell(3, 0, 0, c) map:set_cell(0, -1, 0, c))");
	// The three writes miss by column, by floor and by a negative column. None raises an error,
	// floor 0 stays empty and no floor 3 appears.
	EXPECT_EQ(eval("tostring(map:get_floor(0):is_empty()) .. ' ' .. tostring(map:get_floor(3) == nil)"), "true true");
}

TEST_F(ScriptGame, AScriptBuildsAndRefreshesBundles) {
	Renderer *renderer = nullptr;
	{
		test_support::ReportCapture quiet; // no GL context, no LOD image file
		// Comes before the fixture, whose bundles are built into meshes with surfaces. The pointer
		// is declared outside the block because the renderer has to outlive the map.
		renderer = memnew(Renderer_GL14);
		lua(lua_fixture("lua/bindings/script_api_game/a_script_builds_and_refreshes_bundles.lua"));
	}
	// Counts the vertices of a bundle's first surface; 0 stands for a bundle without a mesh. The
	// global is looked up again on each call, and held keeps the map while its bundles are read.
	auto vertices = [&](int p_idx) {
		IObjRef held = lua_test::global_iobj(L, "map");
		Quorvel::Map *map = dynamic_cast<Quorvel::Map *>(held.ptr());
		IRef<Mesh> mesh = map ? map->get_bundles().get(p_idx).mesh : IRef<Mesh>();
		return mesh.is_null() ? 0 : mesh->get_surface(0)->get_array_len();
	};
	auto marked = [&](int p_idx) {
		IObjRef held = lua_test::global_iobj(L, "map");
		Quorvel::Map *map = dynamic_cast<Quorvel::Map *>(held.ptr());
		return map && map->get_bundles().get(p_idx).needs_refresh;
	};
	// 30 columns and rows: four bundle columns and rows of one block of floors.
	EXPECT_EQ(eval("tostring(map.bundle_material ~= nil) .. ' ' .. map:get_bundle_size_cr() .. ' ' .. "
				   "map:get_bundle_size_floor() .. ' ' .. map:get_bundle_idx(0, 25, 25)"),
			"true 10 10 10");
	EXPECT_EQ(vertices(0), 36);
	EXPECT_EQ(vertices(10), 36);
	// Bundle 5 is block (1, 1), which has no cells and so gets no mesh.
	EXPECT_EQ(vertices(5), 0);
	// Writing a cell only marks its bundle. The mesh changes when the bundle is generated, which
	// also clears the mark and takes it from 36 vertices to 60.
	lua("map:set_cell(0, 5, 6, c)");
	EXPECT_TRUE(marked(0));
	lua("map:generate_bundle_at(0, 6, 5)");
	EXPECT_FALSE(marked(0));
	EXPECT_EQ(vertices(0), 60);
	// The requested bundle is rebuilt by refresh_bundles(). The numbers -1 and 1000 lie outside
	// the grid and are passed over without an error.
	lua("map:request_bundle_refresh(10) map:refresh_bundles() map:generate_bundle(-1) map:generate_bundle(1000)");
	EXPECT_FALSE(marked(10));
	lua("map:set_edit_mode(true) map:generate_bundles()");
	// In design mode a bundle is one floor high, so floor 2 has a layer of its own: 2 * 16 + 10 =
	// 42. With ten floors to a bundle it would share layer 0 and give 10.
	EXPECT_EQ(eval("map:get_bundle_size_floor() .. ' ' .. map:get_bundle_idx(2, 25, 25)"), "1 42");
	EXPECT_EQ(vertices(0), 60);
	// The map goes before the registry it uses, and collect() clears what Lua still holds, so that
	// no mesh is left when the renderer is freed below.
	lua("map:delete() map = nil md:delete() md = nil m = nil c = nil");
	collect();
	memdelete(renderer);
}

TEST_F(ScriptGame, AScriptPlacesTurnsAndRemovesItems) {
	lua(lua_fixture("lua/bindings/script_api_game/a_script_places_turns_and_removes_items.lua"));
	// Adding the item also put its node into the pack as a child, and the node has taken over the
	// item's orientation, 2.
	EXPECT_EQ(eval("map:edit_get_total_used_points() .. ' ' .. tostring(map:has_item(1, 2, 3)) .. ' ' .. "
				   "map:get_item(1, 2, 3).orientation .. ' ' .. map:get_item(1, 2, 3).node:get_name() .. ' ' .. "
				   "pack:get_child_count() .. ' ' .. map:get_item(1, 2, 3).node:get_orientation()"),
			"4 true 2 lamp 1 2");
	// Floor 1, column 2 and row 3 become x = 2 (column), y = 1 (floor) and z = 3 (row).
	EXPECT_EQ(eval("(function() local p = map:get_item(1, 2, 3).node:get_position() return p.x .. ',' .. p.y .. ',' .. p.z end)()"),
			"2,1,3");
	// A location packs three numbers into one int: 262914 = 2 + 3 * 256 + 4 * 65536.
	EXPECT_EQ(eval("table.concat({ Quorvel.Map:get_location(262914, 0, 0, 0) }, ',')"), "2,3,4");
	// This is a place in space, with cells and floors of 2: the middle of column 2 is 2 * 2 + 1 =
	// 5, floor 1 lies at 2, and the middle of row 3 is 3 * 2 + 1 = 7.
	EXPECT_EQ(eval("(function() local t = map:get_position_for_item(1, 2, 3, 0):get_translation() return t.x .. ',' .. t.y .. ',' .. t.z end)()"),
			"5,2,7");
	// Removal has to undo the three effects of adding: the points spent, the entry in the map and
	// the child node in the pack.
	lua("map:remove_item(1, 2, 3)");
	EXPECT_EQ(eval("map:edit_get_total_used_points() .. ' ' .. tostring(map:has_item(1, 2, 3)) .. ' ' .. pack:get_child_count()"),
			"0 false 0");
	// The scene of an item on its own.
	lua(R"(m = Quorvel.MapItemScene() m:set_position(2, 5, 7, 1) m:set_nodes_state(false) m:set_nodes_state(true, nil)
m:set_teleport_mode(true) m:set_map(map))");
	// The last argument of set_position() is the orientation and the second one, the column,
	// becomes x.
	EXPECT_EQ(eval("m:get_orientation() .. ' ' .. m:get_position().x .. ' ' .. tostring(m:get_map() == map)"), "1 5 true");
	const lua_test::ArgumentCase cases[] = {
		{ "Quorvel.Map(2, 2, 1, 1, 1):add_item(0, 0, 0, 'x')", "add_item" },
		{ "Quorvel.Map(2, 2, 1, 1, 1):get_item('a', 0, 0)", "get_item" },
		{ "Quorvel.MapItemScene():set_position('a', 0, 0, 0)", "set_position" },
		{ "Quorvel.MapItemScene.get_map(Node())", "get_map" },
	};
	for (const lua_test::ArgumentCase &k : cases) {
		expect_raises(k);
	}
}

TEST_F(ScriptGame, TheMapsCollisionBodyIsATypeNameOnly) {
	// tolua keeps a metatable for each type name in the Lua registry, with a second one for const.
	// The type is known there, but neither Quorvel nor the globals hold it, so a script cannot
	// reach it as a class.
	EXPECT_EQ(eval("tostring(type(get_registry()['MapCollision']) == 'table') .. ' ' .. "
				   "tostring(type(get_registry()['const MapCollision']) == 'table') .. ' ' .. "
				   "tostring(Quorvel.MapCollision) .. ' ' .. tostring(MapCollision)"),
			"true true nil nil");
}
