// Scene nodes from main scripts run by the real program: a scene of several levels saved to the SQLite object database, instanced twice in the next run, and a Lua script attached to a scene node.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lua/bindings/program_run.h"
#include "support/lua_fixture.h"
#include "support/object_tables.h"
#include "support/run_tool.h"
#include "support/temp_folder.h"

namespace {

using test_support::lua_fixture;
using program_run::run_program;
using test_support::ProgramRun;
using test_support::TempFolder;

std::string sqlite(const std::string &p_db, const std::string &p_query) {
	std::string out = test_support::sqlite3_tool(p_db, p_query);
	while (!out.empty() && out.back() == '\n') {
		out.pop_back();
	}
	return out;
}

// The test's own model of a scene: what the script builds from it, and what
// the script must print of a tree after saving, loading and instancing.
struct Model {
	std::string name;
	bool scene = false; // a SceneNode, else a plain Node
	std::string owner; // the owner's name, "" for none
	int x = 0, y = 0, z = 0; // the local translation
	std::vector<Model> children;

	Model *find(const std::string &p_name) {
		if (name == p_name) {
			return this;
		}
		for (Model &c : children) {
			if (Model *m = c.find(p_name)) {
				return m;
			}
		}
		return nullptr;
	}
	// The form the script's tree() prints.
	std::string print() const {
		std::string out = name + "<" + (owner.empty() ? "-" : owner) + ">" + std::to_string(x) + "," + std::to_string(y) + "," +
				std::to_string(z);
		if (!children.empty()) {
			out += "(";
			for (size_t i = 0; i < children.size(); i++) {
				out += (i ? " " : "") + children[i].print();
			}
			out += ")";
		}
		return out;
	}
	// Lua statements building this node's subtree below the Lua variable p_parent.
	std::string build(const std::string &p_parent) const {
		std::string out;
		for (const Model &c : children) {
			out += "nodes['" + c.name + "'] = " + (c.scene ? "SceneNode()" : "Node()") + "\n";
			out += "nodes['" + c.name + "']:set_name('" + c.name + "')\n";
			out += "place(nodes['" + c.name + "'], " + std::to_string(c.x) + ", " + std::to_string(c.y) + ", " + std::to_string(c.z) + ")\n";
			out += p_parent + ":add_child(nodes['" + c.name + "'])\n";
			if (!c.owner.empty()) {
				out += "nodes['" + c.name + "']:set_owner(nodes['" + c.owner + "'])\n";
			}
			out += c.build("nodes['" + c.name + "']");
		}
		return out;
	}
};

Model leaf(const std::string &p_name, const std::string &p_owner, int p_x, int p_y, int p_z, bool p_scene = false,
		std::vector<Model> p_children = {}) {
	Model m;
	m.name = p_name;
	m.owner = p_owner;
	m.scene = p_scene;
	m.x = p_x;
	m.y = p_y;
	m.z = p_z;
	m.children = p_children;
	return m;
}

// Three levels below the root; the lamp is a scene of its own inside it,
// which keeps its bulb.
Model level_model() {
	Model level = leaf("level", "", 0, 0, 0, true);
	level.children = {
		leaf("room", "level", 1, 0, 0, false,
				{ leaf("table", "level", 0, 1, 0, false, { leaf("cup", "level", 0, 0, 1) }),
						leaf("lamp", "level", 2, 0, 0, true, { leaf("bulb", "lamp", 0, 3, 0) }) }),
		leaf("door", "level", 0, 0, 5),
	};
	return level;
}

// The stored scene as an instance sees it: the root renamed and placed, its
// direct children's owner the instance itself.
Model as_instance(const std::string &p_name, int p_x, int p_y, int p_z, const std::string &p_owner) {
	Model m = level_model();
	m.name = p_name;
	m.owner = p_owner;
	m.x = p_x;
	m.y = p_y;
	m.z = p_z;
	for (Model *n : { m.find("room"), m.find("table"), m.find("cup"), m.find("lamp"), m.find("door") }) {
		n->owner = p_name;
	}
	return m;
}

const char *const TREE_FUNCTIONS = "function place(n, x, y, z) local m = Matrix4() m:set_translation(Vector3(x, y, z)) n:set_local_matrix(m) end\n"
								   "function tree(n)\n"
								   "  local o = n:get_owner()\n"
								   "  local t = n:get_local_matrix():get_translation()\n"
								   "  local s = n:get_name() .. '<' .. (o and o:get_name() or '-') .. '>' .. t.x .. ',' .. t.y .. ',' .. t.z\n"
								   "  local k = {}\n"
								   "  for i = 0, n:get_child_count() - 1 do k[#k + 1] = tree(n:get_child_by_index(i)) end\n"
								   "  if #k > 0 then s = s .. '(' .. table.concat(k, ' ') .. ')' end\n"
								   "  return s\n"
								   "end\n";

std::string level_script() {
	Model level = level_model();
	// The application object registers the node types that loading needs.
	return std::string(TREE_FUNCTIONS) +
			"local main = Main:create()\n"
			"local persist = IAPI_Persist:get_singleton()\n"
			"nodes = {}\n"
			"if arg[1] == 'save' then\n"
			"  nodes.level = SceneNode() nodes.level:set_name('level')\n" +
			level.build("nodes.level") +
			"  print(persist:save(nodes.level, '/scenes/level'))\n"
			"elseif arg[1] == 'instance' then\n"
			"  local id = persist:get_db():get_ID('/scenes/level')\n"
			"  local params = Table_String_Variant_() params:set('instance_from', id)\n"
			"  local a = SceneNode:IAPI_DEFAULT_INSTANCE_FUNC('SceneNode', params)\n"
			"  local b = SceneNode:IAPI_DEFAULT_INSTANCE_FUNC('SceneNode', params)\n"
			"  print(tolua.type(a), a:is_scene_instance(), a:get_ID(), a:get_instanced_from_ID() == id, b:get_instanced_from_ID() == id)\n"
			"  print('A ' .. tree(a)) print('B ' .. tree(b))\n"
			"  a:get_node('room/table/cup'):set_name('mug')\n"
			"  place(a:get_node('room'), 7, 0, 0)\n"
			"  a:remove_child(a:get_node('door'))\n"
			"  print('A ' .. tree(a)) print('B ' .. tree(b))\n"
			"  local world = SceneNode() world:set_name('world')\n"
			"  a:set_name('left') b:set_name('right') place(b, 0, 0, 9)\n"
			"  world:add_child(a) a:set_owner(world) world:add_child(b) b:set_owner(world)\n"
			"  print(persist:save(world, '/scenes/world'))\n"
			"else\n"
			"  print('W ' .. tree(persist:load('/scenes/world')))\n"
			"end\n";
}

TEST(ScriptApiSceneNode, ASceneOfSeveralLevelsIsStoredLoadedInAFreshRunAndInstancedTwice) {
	TempFolder base;
	std::string db = base / "sqlite.db";
	ASSERT_TRUE(test_support::make_object_database(db));
	base.write("main.lua", level_script());

	ProgramRun saved = run_program(base.path(), { "save" });
	EXPECT_EQ(saved.status, 0) << saved.out;
	EXPECT_EQ(saved.out, "0\n");
	// One row: the owned nodes are inline, each under the entry of its path;
	// the lamp's own scene carries its bulb, which the level does not list.
	EXPECT_EQ(sqlite(db, "SELECT count(*), path, type FROM objects"), "1|/scenes/level|SceneNode");
	std::vector<long> at;
	for (const char *entry : { "_childs_/room", "_childs_/room/table", "_childs_/room/table/cup", "_childs_/room/lamp",
				 "_childs_/bulb", "_childs_/door" }) {
		at.push_back(std::stol(sqlite(db, std::string("SELECT instr(data, CAST('") + entry + "' AS BLOB) || X'00') FROM objects")));
		EXPECT_GT(at.back(), 0) << entry;
	}
	EXPECT_TRUE(std::is_sorted(at.begin(), at.end()));
	EXPECT_EQ(sqlite(db, "SELECT instr(data, CAST('_childs_/room/lamp/bulb' AS BLOB)) FROM objects"), "0");

	ProgramRun instanced = run_program(base.path(), { "instance" });
	EXPECT_EQ(instanced.status, 0) << instanced.out;
	Model a = as_instance("level", 0, 0, 0, "");
	Model b = a;
	std::string expected = "SceneNode\ttrue\t-1\ttrue\ttrue\nA " + a.print() + "\nB " + b.print() + "\n";
	a.find("cup")->name = "mug";
	a.find("room")->x = 7;
	a.children.pop_back(); // the door
	expected += "A " + a.print() + "\nB " + b.print() + "\n0\n";
	EXPECT_EQ(instanced.out, expected);

	// The world holds the two instances inline, by their origin only.
	EXPECT_EQ(sqlite(db, "SELECT count(*) FROM objects"), "2");
	EXPECT_EQ(sqlite(db, "SELECT instr(data, CAST('instance_from' AS BLOB) || X'00') > 0, "
						 "instr(data, CAST('_childs_/left/room' AS BLOB)), instr(data, CAST('_childs_/right' AS BLOB) || X'00') > 0 "
						 "FROM objects WHERE path = '/scenes/world'"),
			"1|0|1");

	// Loaded again, each instance is rebuilt from the stored scene and keeps
	// only its own name and place.
	ProgramRun world = run_program(base.path(), { "world" });
	EXPECT_EQ(world.status, 0) << world.out;
	Model w = leaf("world", "", 0, 0, 0, true, { as_instance("left", 0, 0, 0, "world"), as_instance("right", 0, 0, 9, "world") });
	EXPECT_EQ(world.out, "W " + w.print() + "\n");
}

// The script class of the door: it answers a property, a method and the
// node's events, and records what it hears in the global log.
const char *const DOOR_SCRIPT =
		"class('Door')\n"
		"function Door:__init__() self.hinge = 'left' self.opened = 0 end\n"
		"function Door:_get(name) if name == 'hinge' then return self.hinge end if name == 'opened' then return self.opened end end\n"
		"function Door:_set(name, value) log[#log + 1] = 'set ' .. name if name == 'hinge' then self.hinge = value end end\n"
		"function Door:_get_property_list(list)\n"
		"  list:push_back(IAPI.PropertyInfo(Variant.STRING, 'hinge'))\n"
		"  list:push_back(IAPI.PropertyInfo(Variant.INT, 'opened'))\n"
		"end\n"
		"function Door:_get_property_hint(name) if name == 'hinge' then return IAPI.PropertyHint(IAPI.PropertyHint.HINT_ENUM, 'left,right') end end\n"
		"function Door:_get_method_list(list) list:push_back(IAPI.MethodInfo('open')) end\n"
		"function Door:_call(name, ...)\n"
		"  local a, b = ...\n"
		"  if name == 'scene_event' then log[#log + 1] = 'event ' .. a return end\n"
		"  if name == 'scene_process' then log[#log + 1] = string.format('process %d %.3f', a, b) return end\n"
		"  if name == 'open' then self.opened = self.opened + a return 'opened ' .. self.opened end\n"
		"end\n"
		"return Door\n";

const char *const NAME_LISTS = "function names(node)\n"
							   "  local list = List_IAPI__PropertyInfo_() node:get_property_list(list)\n"
							   "  local out = {} for i = 0, list:size() - 1 do out[#out + 1] = list[i].path end\n"
							   "  return table.concat(out, ' ')\n"
							   "end\n"
							   "function methods(node)\n"
							   "  local list = List_IAPI__MethodInfo_() node:get_method_list(list)\n"
							   "  local out = {} for i = 0, list:size() - 1 do out[#out + 1] = list[i].name end\n"
							   "  return table.concat(out, ' ')\n"
							   "end\n";

TEST(ScriptApiSceneNode, ALuaScriptOnASceneNodeAnswersAndHearsItsNode) {
	TempFolder base;
	base.write("door.lua", DOOR_SCRIPT);
	base.write("main.lua", std::string(NAME_LISTS) +
					"log = {}\n"
					"local root = SceneNode() root:set_name('root')\n"
					"local door = SceneNode() door:set_name('door')\n"
					"print(methods(door))\n"
					"print(door:call('set_script', 'door.lua'))\n"
					"print(tolua.type(door:get_script()), door:get_script():get_file())\n"
					"print(names(door))\n"
					"print(methods(door))\n"
					"print(door:get('hinge'), door:get_property_hint('hinge').hint, door:get_property_hint('script').hint)\n"
					"door:set('hinge', 'right')\n"
					"print(door:get('hinge'), door:call('open', 2), door:call('open', 3), door:get('opened'))\n"
					"root:add_child(door) door:set_owner(root)\n"
					"print(table.concat(log, ','))\n"
					"-- In a running scene: entering, two frames in game mode and one in the editor, leaving.\n"
					"log = {}\n"
					"local loop = SceneMainLoop()\n"
					"door:set_process_flags(Node.MODE_FLAG_GAME + Node.CALLBACK_FLAG_NORMAL + Node.CALLBACK_FLAG_POST)\n"
					"loop:set_scene_tree(root)\n"
					"loop:set_process_flags(Node.MODE_FLAG_GAME)\n"
					"loop:iteration(0.016) loop:iteration(0.125)\n"
					"loop:set_process_flags(Node.MODE_FLAG_EDITOR) loop:iteration(0.016)\n"
					"loop:set_scene_tree(nil)\n"
					"print(table.concat(log, ','))\n"
					"door:set_script(nil)\n"
					"print(names(door), door:call('open', 1))\n");
	ProgramRun r = run_program(base.path());
	EXPECT_EQ(r.status, 0) << r.out;
	EXPECT_EQ(r.out, "set_script\n"
					 "nil\n"
					 "Script\tdoor.lua\n"
					 "name process_flags matrix/global_mode matrix/global matrix/pose matrix/position matrix/local script hinge opened\n"
					 "set_script open\n"
					 "left\tleft,right\tScript\n"
					 "right\topened 2\topened 5\t5\n"
					 "set hinge,event 0,event 2\n"
					 "event 4,process 8 0.016,process 32 0.016,process 8 0.125,process 32 0.125,event 5\n"
					 "name process_flags matrix/global_mode matrix/global matrix/pose matrix/position matrix/local script\tnil\n");
}

// A stored scene keeps its script by file name and the script's own values;
// an instance of it starts without the script.
TEST(ScriptApiSceneNode, AStoredScenesScriptAndItsValuesComeBackInTheNextRun) {
	TempFolder base;
	ASSERT_TRUE(test_support::make_object_database(base / "sqlite.db"));
	base.write("house.lua", "class('House')\n"
							"function House:__init__() self.color = 'white' end\n"
							"function House:_get(name) if name == 'color' then return self.color end end\n"
							"function House:_set(name, value) if name == 'color' then self.color = value end end\n"
							"function House:_get_property_list(list) list:push_back(IAPI.PropertyInfo(Variant.STRING, 'color')) end\n"
							"function House:_call(name) if name == 'describe' then return 'the house is ' .. self.color end end\n"
							"return House\n");
	base.write("main.lua", lua_fixture("lua/bindings/script_api_scene_node/a_stored_scenes_script_and_its_values_come_back_in_the_next_run.lua"));
	ProgramRun saved = run_program(base.path(), { "save" });
	EXPECT_EQ(saved.status, 0) << saved.out;
	EXPECT_EQ(saved.out, "0\n");
	ProgramRun loaded = run_program(base.path(), { "load" });
	EXPECT_EQ(loaded.status, 0) << loaded.out;
	EXPECT_EQ(loaded.out, "house\tred\tthe house is red\nhouse\ttrue\tnil\tnil\n");
}

} // namespace
