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

// The script with the level's nodes built where its marker line stands. The
// application object registers the node types that loading needs.
std::string level_script() {
	std::string nodes = level_model().build("nodes.level");
	nodes.pop_back(); // the marker keeps its own line end
	return lua_fixture("lua/bindings/script_api_scene_node/a_scene_of_several_levels_is_stored_loaded_in_a_fresh_run_and_instanced_twice.lua",
			{ { "level_nodes", nodes } });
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

// The script class of the door answers a property, a method and the node's
// events, and records what it hears in the global log.
TEST(ScriptApiSceneNode, ALuaScriptOnASceneNodeAnswersAndHearsItsNode) {
	TempFolder base;
	base.write("door.lua", lua_fixture("lua/bindings/script_api_scene_node/a_lua_script_on_a_scene_node_answers_and_hears_its_node_door.lua"));
	base.write("main.lua", lua_fixture("lua/bindings/script_api_scene_node/a_lua_script_on_a_scene_node_answers_and_hears_its_node.lua"));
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
	base.write("house.lua", lua_fixture("lua/bindings/script_api_scene_node/a_stored_scenes_script_and_its_values_come_back_in_the_next_run_house.lua"));
	base.write("main.lua", lua_fixture("lua/bindings/script_api_scene_node/a_stored_scenes_script_and_its_values_come_back_in_the_next_run.lua"));
	ProgramRun saved = run_program(base.path(), { "save" });
	EXPECT_EQ(saved.status, 0) << saved.out;
	EXPECT_EQ(saved.out, "0\n");
	ProgramRun loaded = run_program(base.path(), { "load" });
	EXPECT_EQ(loaded.status, 0) << loaded.out;
	EXPECT_EQ(loaded.out, "house\tred\tthe house is red\nhouse\ttrue\tnil\tnil\n");
}

} // namespace
