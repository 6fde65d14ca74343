// Saves and loads that script code makes while another save or load runs (from an object's getter, a content pack's script, a creation function, a scene's script): each answers for what it was given and owns its refusals, script errors, nesting, written objects and load bound, and the one around it sees only its answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "fileio/variant_serialize.h"
#include "fileio/iapi_data.h"
#include "game3/map.h"
#include "game3/map_data.h"
#include "lua/script_lua_test_support.h"
#include "os/http_peer.h"
#include "scene/nodes/scene_node.h"
#include "support/lua_fixture.h"
#include "support/test_support.h"

using script_lua_test::ScriptTest;
using script_lua_test::SQLiteStore;
using test_support::lua_fixture;
using test_support::ReportCapture;

namespace {

// A store or a load of the Lua fixture, by its name there, and the text
// its case expects of it.
struct Named {
	const char *name;
	const char *expected;
};

void PrintTo(const Named &p_named, std::ostream *r_out) {
	*r_out << p_named.name;
}

// What a new reader finds in each outer store once its save wrote the
// object whole (the variant file also holds its number 'ver'), or the pack
// map with its one cell.
const Named outer_stores[] = {
	{ "variant_file", "ver 2, a 1" },
	{ "file_database", "load 0, a 1" },
	{ "sql_database", "load 0, a 1" },
	{ "map_file", "load 0, placed" },
};

// The stores whose save of the refused map every writer refuses.
const char *const refused_saves[] = { "variant_file", "map_file", "file_database" };

// A load that fails through script code it calls, and what it answers the
// script: the maps' readers ERR_INVALID_DATA, the object databases their
// error for a block that cannot be read, the readers of one value nil.
const Named failing_loads[] = {
	{ "map_file", "24" },
	{ "local_map", "24" },
	{ "map_response", "24" },
	{ "variant_file_value", "nil" },
	{ "file_database", "16" },
	{ "sql_database", "32" },
	{ "object_store", "nil" },
};

// The report of a value refused by the thread's bound.
const char *const TOO_DEEP_ACROSS_SAVES =
		"Variant Nesting Too Deep: saves and loads that script code made inside one another nest past the thread's bound.";

// The maps' three readers.
const char *const map_readers[] = { "map_file", "local_map", "map_response" };

// The port of the program's one HTTP peer, started by the first case that
// asks (starting Python costs more than a case); 0 when it did not start.
// It ends with the process.
int peer_port() {
	static net_test::HttpPeer peer;
	static const bool started = peer.start();
	return started ? peer.port() : 0;
}

class NestedSavesAndLoads : public ScriptTest {
protected:
	IAPI_Persist *store = nullptr;
	SQLiteStore *database = nullptr;
	Quorvel::MapData *data = nullptr;

	void SetUp() override {
		ScriptTest::SetUp();
		store = IAPI_Persist::get_singleton();
		register_once("SceneNode", SceneNode::_iapi_default_instance_func);
		register_once("IAPIData", IAPIData::instance_func);
		// A map is saved to a database only when the store can make one again.
		register_once("Quorvel::Map", [](const String &, const Table<String, Variant> &) {
			return IAPIRef(iref_from_new<Quorvel::Map>(memnew(Quorvel::Map(2.0f, 2.0f, 2, 4, 4))));
		});
		// The store's database holds the content pack, its floor's scene and
		// the scene script.
		database = new SQLiteStore(resources / "objects.db");
		data = memnew(Quorvel::MapData);
		resources.write("pack.lua", lua_fixture("lua/nested_saves_and_loads/pack.lua"));
		resources.write("scene_reader.lua", lua_fixture("lua/nested_saves_and_loads/scene_reader.lua"));
		store_scene("packs/nested/floor");
		store_scene("packs/nested", stored_script("pack.lua", "scripts/nested_pack"));
		stored_script("scene_reader.lua", "scripts/scene_reader");
		lua("folder = '" + resources.path() + "'");
		lua(lua_fixture("lua/nested_saves_and_loads/stores.lua"));
	}
	void TearDown() override {
		lua("release() outer = nil");
		collect();
		memdelete(data);
		collect();
		delete database;
		ScriptTest::TearDown();
	}

	// The outer store's save, with the action (a Lua expression naming a
	// function) run by script code the save calls: "inner A, outer B",
	// with A the action's answer.
	std::string save_around(const char *p_outer, const std::string &p_action) {
		lua(std::string("outer = outer_stores.") + p_outer + "() answer = outer.save(" + p_action + ")");
		return "inner " + global("inner_answer") + ", outer " + global("answer");
	}
	std::string stored() { return eval("outer.stored()"); }
};

class NestedRefusedSave : public NestedSavesAndLoads,
						  public testing::WithParamInterface<std::tuple<Named, const char *>> {};

class NestedFailedLoad : public NestedSavesAndLoads,
						 public testing::WithParamInterface<std::tuple<Named, Named>> {};

class MapReadWhosePackReadsAMap : public NestedSavesAndLoads, public testing::WithParamInterface<const char *> {};

} // namespace

// A refused save inside the outer one answers its refusal; the outer save
// counts only what it wrote itself, answers 0 and writes its object whole.
TEST_P(NestedRefusedSave, ARefusedSaveInScriptCodeOfAnotherSaveLeavesThatSaveWhole) {
	const Named &outer = std::get<0>(GetParam());
	const char *inner = std::get<1>(GetParam());
	ReportCapture reports; // the refusal's report
	EXPECT_EQ(save_around(outer.name, std::string("refused_saves.") + inner), "inner 24, outer 0");
	EXPECT_EQ(stored(), outer.expected);
}

INSTANTIATE_TEST_SUITE_P(Stores, NestedRefusedSave,
		testing::Combine(testing::ValuesIn(outer_stores), testing::ValuesIn(refused_saves)),
		[](const testing::TestParamInfo<std::tuple<Named, const char *>> &p_info) {
			return std::string(std::get<0>(p_info.param).name) + "_around_" + std::get<1>(p_info.param);
		});

// A load that failed through the script code it called answers its failure
// and takes back the script's errors: the outer save lacks nothing by them.
TEST_P(NestedFailedLoad, ALoadThatFailedThroughItsScriptCodeFailsNoSaveAroundIt) {
	const Named &outer = std::get<0>(GetParam());
	const Named &load = std::get<1>(GetParam());
	net_test::ensure_network_services();
	const int port = peer_port();
	ASSERT_NE(port, 0) << "the HTTP peer started";
	lua("prepare_failing_loads(" + std::to_string(port) + ")");
	lua_test::StdoutCapture out; // the failing script code's tracebacks
	ReportCapture reports;
	std::string answers = save_around(outer.name, std::string("failing_loads.") + load.name);
	std::string printed = out.text(); // so that what fails below shows
	EXPECT_EQ(answers, std::string("inner ") + load.expected + ", outer 0");
	EXPECT_EQ(stored(), outer.expected);
	EXPECT_NE(printed.find("raised"), std::string::npos) << "the load's script code failed\n" << printed;
}

INSTANTIATE_TEST_SUITE_P(Stores, NestedFailedLoad,
		testing::Combine(testing::ValuesIn(outer_stores), testing::ValuesIn(failing_loads)),
		[](const testing::TestParamInfo<std::tuple<Named, Named>> &p_info) {
			return std::string(std::get<0>(p_info.param).name) + "_around_" + std::get<1>(p_info.param).name;
		});

// A map read whose pack's script reads another map, whose own pack raises:
// the inner read answers its loss, and the outer one, which placed every
// cell, answers 0.
TEST_P(MapReadWhosePackReadsAMap, AnswersForItsOwnCellsOnly) {
	net_test::ensure_network_services();
	const int port = peer_port();
	ASSERT_NE(port, 0) << "the HTTP peer started";
	lua("prepare_failing_loads(" + std::to_string(port) + ")");
	lua_test::StdoutCapture out;
	ReportCapture reports;
	lua(std::string(R"(
		local inside = false
		pack_hooks.floor_index = function()
		  if inside then error('the pack raised', 0) end
		  inside = true
		  inner_answer = tostring(failing_loads.map_file())
		  inside = false
		  return 0
		end
		local m = fresh_map()
		answer = failing_loads.)") + GetParam() + R"((m)
		where = placed(m))");
	out.text(); // so that what fails below shows
	EXPECT_EQ("inner " + global("inner_answer") + ", outer " + global("answer"), "inner 24, outer 0");
	EXPECT_EQ(global("where"), "placed");
}

INSTANTIATE_TEST_SUITE_P(Readers, MapReadWhosePackReadsAMap, testing::ValuesIn(map_readers));

// A value 80 arrays deep saves whole on its own, and so it does from the
// getter of an object 60 deep in another save; read back it is as deep.
TEST_F(NestedSavesAndLoads, AValueSavedInsideAnotherSaveHasTheWholeNestingOfItsOwn) {
	lua(lua_fixture("lua/nested_saves_and_loads/deep_values.lua"));
	lua(R"(
		local deep = nested(7, 80)
		local alone = VariantFile()
		alone:set('deep', deep)
		alone_answer = alone:save(path_of('alone.vf'))
		outer = outer_stores.variant_file()
		local o = object_whose_getter_runs(function()
		  local vf = VariantFile()
		  vf:set('deep', deep)
		  return vf:save(path_of('inner.vf'))
		end)
		local vf = VariantFile()
		vf:set('nested', nested(o, 59))
		answer = vf:save(path_of('outer.vf'))
		local back = VariantFile()
		back:load(path_of('inner.vf'))
		read_back = depth_of(back:get('deep')))");
	EXPECT_EQ(global("alone_answer"), "0");
	EXPECT_EQ("inner " + global("inner_answer") + ", outer " + global("answer"), "inner 0, outer 0");
	EXPECT_EQ(global("read_back"), "80 arrays around 7");
}

// The same value read by a creation function that a read 60 deep calls.
TEST_F(NestedSavesAndLoads, AValueReadInsideAnotherReadHasTheWholeNestingOfItsOwn) {
	lua(lua_fixture("lua/nested_saves_and_loads/deep_values.lua"));
	lua(R"(
		local alone = VariantFile()
		alone:set('deep', nested(7, 80))
		assert(alone:save(path_of('alone.vf')) == 0)
		LuaIAPIFactory:get_singleton():register_type('DeepReader', function()
		  local inner = VariantFile()
		  inner:load(path_of('alone.vf'))
		  inner_read = depth_of(inner:get('deep'))
		  return IAPIData()
		end)
		local made = Lua__IAPIData()
		made:tolua__set_instance({ persist_as = function() return 'DeepReader' end })
		local vf = VariantFile()
		vf:set('nested', nested(made, 59))
		assert(vf:save(path_of('outer.vf')) == 0)
		local back = VariantFile()
		back:load(path_of('outer.vf'))
		outer_read = depth_of(back:get('nested')))");
	EXPECT_EQ(global("inner_read"), "80 arrays around 7");
	EXPECT_EQ(global("outer_read"), "59 arrays around IAPIData");
}

// A getter that saves its own object into another file while the outer save
// writes that object: the other file gets the object whole.
TEST_F(NestedSavesAndLoads, AGetterThatSavesItsOwnObjectWritesItWhole) {
	lua(R"(
		local o
		local saving = false
		o = object_whose_getter_runs(function()
		  if saving then
		    return inner_answer
		  end
		  saving = true
		  local vf = VariantFile()
		  vf:set('copy', o)
		  local answer = vf:save(path_of('copy.vf'))
		  saving = false
		  return answer
		end)
		local vf = VariantFile()
		vf:set('obj', o)
		answer = vf:save(path_of('outer.vf'))
		local back = VariantFile()
		back:load(path_of('copy.vf'))
		local copy = back:get('copy')
		copy_read = tostring(copy and copy:get('a')))");
	EXPECT_EQ("inner " + global("inner_answer") + ", outer " + global("answer"), "inner 0, outer 0");
	EXPECT_EQ(global("copy_read"), "1");
}

// A scene's script that reads a file of 16,383 objects while a read of 2
// objects (the scene node and its script) makes the scene: each read is
// within the bound of one load, and each gets its value whole.
TEST_F(NestedSavesAndLoads, AReadThatAScenesScriptMakesIsBoundedAsALoadOfItsOwn) {
	const int many = IAPI_Persist::MAX_LOAD_OBJECTS - 1;
	lua("many_objects = " + std::to_string(many));
	lua(R"(
		local objects = {}
		for i = 1, many_objects do objects[i] = IAPIData() end
		local big = VariantFile()
		big:set('many', objects)
		assert(big:save(path_of('many.vf')) == 0)
		local node = SceneNode()
		node:set_script(IAPI_Persist:get_singleton():load('scripts/scene_reader'))
		local outer = VariantFile()
		outer:set('scene', node)
		assert(outer:save(path_of('scene.vf')) == 0))");
	collect(); // neither the objects nor the stored script live on
	lua(R"(
		scene_hooks.made = function()
		  local r = VariantFile()
		  r:load(path_of('many.vf'))
		  local v = r:get('many')
		  inner_read = type(v) == 'userdata' and v:get_type() == Variant.VARIANT_ARRAY
		    and tostring(v:size()) or tostring(v)
		end
		local back = VariantFile()
		back:load(path_of('scene.vf'))
		local scene = back:get('scene')
		outer_read = scene and tostring(scene:get_script() ~= nil) or 'nil')");
	EXPECT_EQ(global("inner_read"), std::to_string(many));
	EXPECT_EQ(global("outer_read"), "true");
}

// Saves that script code makes inside one another without end, each of a
// value 100 arrays deep: the thread's bound refuses the innermost one's
// value (MAX_TOTAL_NESTING over 101 levels a save), with a report of its
// own, and every save around it answers for itself.
TEST_F(NestedSavesAndLoads, SavesMadeInsideOneAnotherStopAtTheThreadsBound) {
	const int per_save = 101; // the arrays and the object inside them
	lua(lua_fixture("lua/nested_saves_and_loads/deep_values.lua"));
	ReportCapture reports;
	lua(R"(
		answers = {}
		local level = 0
		deepest = 0
		local o = Lua__IAPIData()
		local function save_again()
		  local vf = VariantFile()
		  vf:set('v', nested(o, 100))
		  return vf:save(path_of('level.vf'))
		end
		o:tolua__set_instance({
		  get_property_list = function(self, list) list:push_back(IAPI.PropertyInfo(Variant.INT, 'a')) end,
		  get = function(self, path)
		    level = level + 1
		    deepest = math.max(deepest, level)
		    answers[level] = save_again()
		    level = level - 1
		    return 1
		  end,
		})
		outer_answer = save_again()
		inner_answers = table.concat(answers, ','))");
	const int levels = VariantSerialize::MAX_TOTAL_NESTING / per_save;
	std::string expected = "";
	for (int i = 1; i < levels; i++) {
		expected += "0,";
	}
	EXPECT_EQ(global("outer_answer"), "0");
	EXPECT_EQ(global("inner_answers"), expected + "24");
	std::vector<std::string> texts = reports.texts();
	EXPECT_EQ(std::count(texts.begin(), texts.end(), std::string(TOO_DEEP_ACROSS_SAVES)), 1);
}

// Reads that creation functions make inside one another without end: the
// innermost read's value is refused, and every read around it gets its own.
TEST_F(NestedSavesAndLoads, ReadsMadeInsideOneAnotherStopAtTheThreadsBound) {
	const int per_read = 101;
	lua(lua_fixture("lua/nested_saves_and_loads/deep_values.lua"));
	ReportCapture reports;
	lua(R"(
		reads = {}
		local level = 0
		local function read_again()
		  local r = VariantFile()
		  r:load(path_of('again.vf'))
		  return depth_of(r:get('v'))
		end
		LuaIAPIFactory:get_singleton():register_type('Again', function()
		  level = level + 1
		  reads[level] = read_again()
		  level = level - 1
		  return IAPIData()
		end)
		local made = Lua__IAPIData()
		made:tolua__set_instance({ persist_as = function() return 'Again' end })
		local vf = VariantFile()
		vf:set('v', nested(made, 100))
		assert(vf:save(path_of('again.vf')) == 0)
		outer_read = read_again()
		innermost = reads[#reads]
		levels = #reads)");
	EXPECT_EQ(global("outer_read"), "100 arrays around IAPIData");
	EXPECT_EQ(global("levels"), std::to_string(VariantSerialize::MAX_TOTAL_NESTING / per_read));
	EXPECT_EQ(global("innermost"), "0 arrays around nil");
	std::vector<std::string> texts = reports.texts();
	EXPECT_EQ(std::count(texts.begin(), texts.end(), std::string(TOO_DEEP_ACROSS_SAVES)), 1);
}
