// The embedded global functions: require with its cache, modes and environments, tracebacks, the Lua-side slots and signals, signal connection and the GUI builder.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "drivers/libc/temp_folder.h"
#include "lua/lua_embedded_chunks.h"
#include "lua/lua_test_support.h"
#include "os/resource_path.h"
#include "support/lua_fixture.h"

using lua_test::LuaTest;
using lua_test::StdoutCapture;

namespace {

using test_support::lua_fixture;

std::string resource_root;

String resources_in_folder(const String &p_path) {
	String path = p_path;
	path.replace("res://", String(resource_root.c_str()) + "/");
	return path;
}

class GlobalsTest : public LuaTest {
protected:
	TempFolder resources;

	void SetUp() override {
		// The base class comes first, as the lua call below needs its state. The root is set
		// before the translator that reads it.
		LuaTest::SetUp();
		resource_root = resources.path();
		resource_path_set_translator(resources_in_folder);
		// select('#', ...) counts nil arguments too, so note('a', nil) logs "a nil" where the
		// length of a table could lose the end. The extra parentheses cut select's result to the
		// one value at i.
		lua("log = {} function note(...) local t = {} for i = 1, select('#', ...) do t[i] = old_tostring((select(i, ...))) end "
			"log[#log + 1] = table.concat(t, ' ') end");
	}
	void TearDown() override {
		resource_path_set_translator(nullptr);
		LuaTest::TearDown();
	}

	std::string log() { return eval("table.concat(log, '; ')"); }
};

std::string file_bytes(const std::string &p_path) {
	// Binary mode keeps line ends as they are on disk, as a byte comparison needs. A file that
	// cannot be opened gives an empty string, not an error.
	std::ifstream in(p_path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

TEST(EmbeddedChunks, ShipTheLuaSourcesByteForByte) {
	std::string class_source = file_bytes(std::string(KESTRIN_SOURCE_DIR) + "/src/lua/class.lua");
	std::string globals_source = file_bytes(std::string(KESTRIN_SOURCE_DIR) + "/src/lua/globals.lua");
	// An unreadable source would read as empty and could equal an empty chunk, so both must hold
	// something before they are compared.
	ASSERT_FALSE(class_source.empty());
	ASSERT_FALSE(globals_source.empty());
	// Built from pointer and size, so the chunk needs no terminating zero and a zero byte inside
	// it would not end the comparison early.
	EXPECT_EQ(std::string((const char *)lua_chunk_class, lua_chunk_class_size), class_source);
	EXPECT_EQ(std::string((const char *)lua_chunk_globals, lua_chunk_globals_size), globals_source);
}

TEST_F(GlobalsTest, TheChunksRunUnderTheirEmbeddedNames) {
	EXPECT_EQ(eval("debug.getinfo(class.create).source"), "tolua embedded: lua/class.lua");
	EXPECT_EQ(eval("debug.getinfo(require).source"), "tolua embedded: lua/globals.lua");
	EXPECT_EQ(eval("weak_val_mt.__mode .. weak_key_mt.__mode"), "vk");
}

TEST_F(GlobalsTest, RelativeAndPrefixedNamesShareOneCacheEntry) {
	resources.make_dir("ui");
	resources.write("ui/menu.lua", "note('ran') return { name = 'menu' }");
	lua(lua_fixture("lua/lua_globals/relative_and_prefixed_names_share_one_cache_entry.lua"));
	// The script logs each time its body runs. A second cache entry for the other spelling of the
	// name would give "ran; ran".
	EXPECT_EQ(log(), "ran");
}

TEST_F(GlobalsTest, AScriptReturningNothingIsCachedAsTrue) {
	resources.write("plain.lua", "note('ran')");
	// The first call passes on what the script returned, which is nothing. The second call is
	// answered from the cache, where true stands for a script that has run without a result.
	EXPECT_EQ(eval("require('plain.lua')"), "nil");
	EXPECT_EQ(eval("require('plain.lua')"), "true");
	EXPECT_EQ(log(), "ran");
}

TEST_F(GlobalsTest, ForceRunsACachedScriptAgain) {
	resources.write("again.lua", "note('ran') return 1");
	// The first call runs the file, the second is answered from the cache, and the third forces a
	// run through its third argument: two runs from three calls. The false before it declines a
	// fresh environment.
	lua("require('again.lua') require('again.lua') require('again.lua', false, true)");
	EXPECT_EQ(log(), "ran; ran");
}

// Expands "tex://" into the folder's textures, then "res://" into the folder.
String textures_in_folder(const String &p_path) {
	String path = p_path;
	path.replace("tex://", String(resource_root.c_str()) + "/textures/");
	return resources_in_folder(path);
}

TEST_F(GlobalsTest, ATexturePrefixedNameIsLoadedAndCachedAsGiven) {
	// Takes the place of the translator from SetUp; TearDown clears whichever one is set.
	resource_path_set_translator(textures_in_folder);
	resources.make_dir("textures");
	resources.write("textures/shader.lua", "return 'from the textures'");
	EXPECT_EQ(eval("require('tex://shader.lua')"), "from the textures");
	EXPECT_EQ(eval("_global_scripts['tex://shader.lua']"), "from the textures");
}

TEST_F(GlobalsTest, ADriveLetterWithoutASlashGoesUnderTheResourcesAsLoadFileOpensIt) {
	resources.write("C:x.lua", "return 'relative'");
	EXPECT_EQ(eval("require('C:x.lua')"), "relative");
	EXPECT_EQ(eval("_global_scripts['res://C:x.lua']"), "relative");
}

TEST_F(GlobalsTest, RootedNamesAreUsedUnchanged) {
	resources.write("abs.lua", "return 'absolute'");
	std::string path = resources / "abs.lua";
	EXPECT_EQ(eval("require('" + path + "')"), "absolute");
	EXPECT_EQ(eval("_global_scripts['" + path + "']"), "absolute");
}

TEST_F(GlobalsTest, AFreshEnvironmentKeepsGlobalsButNotClasses) {
	resources.write("fresh.lua", "leaked = 'yes' class('MadeInFresh') return leaked");
	// The script's assignment to leaked lands in its own environment, so the script reads "yes"
	// back while the shared globals still have nil. A class made by the script does reach the
	// shared globals.
	EXPECT_EQ(eval("require('fresh.lua', true)"), "yes");
	EXPECT_EQ(eval("leaked"), "nil");
	EXPECT_EQ(eval("type(MadeInFresh)"), "table");
}

TEST_F(GlobalsTest, AMissingScriptIsReportedAndGivesNothing) {
	StdoutCapture out;
	// select('#') tells no value at all, counted as 0, from a single nil, counted as 1.
	lua("results = select('#', require('missing.lua'))");
	EXPECT_EQ(out.text(), "file res://missing.lua not found\n");
	EXPECT_EQ(eval("results"), "0");
}

TEST_F(GlobalsTest, AScriptThatDoesNotCompileIsReportedWithTheCompilersMessage) {
	resources.write("broken.lua", "x = = 1");
	StdoutCapture out;
	lua("results = select('#', require('broken.lua'))");
	EXPECT_EQ(out.text(), "broken.lua:1: unexpected symbol near '='\n");
	EXPECT_EQ(eval("results"), "0");
	EXPECT_EQ(eval("_global_scripts['res://broken.lua']"), "nil");
}

TEST_F(GlobalsTest, AnErrorWhileTheScriptRunsReachesTheCallerAndIsNotCached) {
	resources.write("raises.lua", "error('raised by the script')");
	lua(lua_fixture("lua/lua_globals/an_error_while_the_script_runs_reaches_the_caller_and_is_not_cached.lua"));
}

TEST_F(GlobalsTest, DatabaseModeLooksForTheObjectPathWithoutResPrefix) {
	manager->set_load_mode(LuaManager::MODE_DATABASE);
	resources.write("a.lua", "return 'from the file'");
	StdoutCapture out;
	lua("result = require('res://a/b.lua')");
	EXPECT_EQ(out.text(), "script /a/b.lua not found in database\n");
	EXPECT_EQ(eval("result"), "nil");
}

TEST_F(GlobalsTest, FileThenDatabaseModeReportsOnlyTheDatabase) {
	manager->set_load_mode(LuaManager::MODE_FILESYSTEM_DATABASE);
	resources.write("present.lua", "return 'from the file'");
	StdoutCapture out;
	lua("present = require('present.lua') absent = require('absent.lua')");
	// present.lua is found as a file and prints nothing. absent.lua fails in both places, yet the
	// file step's own "not found" line is left out and the database's is printed.
	EXPECT_EQ(out.text(), "script /absent.lua not found in database\n");
	EXPECT_EQ(eval("present"), "from the file");
}

TEST_F(GlobalsTest, PrintTracebackPrintsTheMessageAndTheStack) {
	StdoutCapture out;
	lua("print_traceback('the message')");
	std::string printed = out.text();
	// rfind with position 0 can match at the very start and nowhere else, so this is a test for a
	// prefix.
	EXPECT_EQ(printed.rfind("the message\nstack traceback:", 0), 0u) << printed;
}

TEST_F(GlobalsTest, PrintTracebackInACoroutineShowsTheCoroutine) {
	StdoutCapture out;
	lua(R"(local function inner() print_traceback('in the coroutine') end
coroutine.wrap(function() inner() end)())");
	std::string printed = out.text();
	EXPECT_EQ(printed.rfind("in the coroutine\nstack traceback:", 0), 0u) << printed;
	// inner runs on the coroutine's own stack, so a traceback taken from the main state would have
	// no frame for it.
	EXPECT_NE(printed.find("inner"), std::string::npos) << printed;
}

TEST_F(GlobalsTest, ErrorPrintsTheMessageWithATraceback) {
	StdoutCapture out;
	lua("ERROR(42)");
	std::string printed = out.text();
	EXPECT_EQ(printed.rfind("ERROR: 42\nstack traceback:", 0), 0u) << printed;
}

// ERROR prints the script's own message whole, however long; an error the
// engine reports (print_traceback, the handler of its calls into Lua) is
// printed up to its first 4 KB and marked as cut.
TEST_F(GlobalsTest, ErrorPrintsTheScriptsOwnMessageWholeWhereAReportedErrorIsCut) {
	struct Case {
		const char *name;
		std::string message;
	};
	// Three bytes long. After 4,094 other bytes it fills bytes 4,095 to 4,097, so the 4,096 mark
	// falls inside the character.
	const std::string euro = "\xE2\x82\xAC";
	const Case cases[] = {
		{ "4,095 bytes", std::string(4095, 'a') },
		{ "4,096 bytes", std::string(4096, 'b') },
		{ "4,097 bytes", std::string(4097, 'c') },
		{ "a character across the 4 KB mark", std::string(4094, 'd') + euro + "e" },
		{ "a megabyte", std::string(1 << 20, 'f') },
	};
	for (const Case &c : cases) {
		// Passed as a global with its length, so even the megabyte text needs no quoting and stays
		// out of the chunk's source.
		lua_pushlstring(L, c.message.data(), c.message.size());
		lua_setglobal(L, "message");
		std::string whole;
		{
			StdoutCapture out;
			lua("ERROR(message)");
			whole = out.text();
		}
		std::string expected = "ERROR: " + c.message + "\nstack traceback:";
		// A failure prints the size and not the text, which may be a megabyte long.
		EXPECT_EQ(whole.compare(0, expected.size(), expected), 0) << c.name << ": " << whole.size() << " bytes printed";
		EXPECT_EQ(whole.find("(cut:"), std::string::npos) << c.name;

		std::string reported;
		{
			StdoutCapture out;
			lua("print_traceback(message)");
			reported = out.text();
		}
		// The limit itself still fits: 4,096 bytes are printed whole and 4,097 are cut.
		bool cut = c.message.size() > 4096;
		EXPECT_EQ(reported.find("(cut: the text is " + std::to_string(c.message.size()) + " bytes long)") != std::string::npos, cut)
				<< c.name << ": " << reported.size() << " bytes printed";
		// print_traceback adds nothing in front, so an uncut message stands at position 0 in full.
		EXPECT_EQ(reported.compare(0, c.message.size(), c.message) == 0, !cut) << c.name;
	}
}

TEST_F(GlobalsTest, ScriptInstancesAreAllocatedThenConstructed) {
	lua(lua_fixture("lua/lua_globals/script_instances_are_allocated_then_constructed.lua"));
	EXPECT_EQ(log(), "allocated; constructed 0");
}

TEST_F(GlobalsTest, ASlotCallsTheReceiversMethodWithCallThenBoundArguments) {
	lua(lua_fixture("lua/lua_globals/a_slot_calls_the_receivers_method_with_call_then_bound_arguments.lua"));
	// Two calls, one with 1 and 2 and one with 3; the bound 5 comes after the call's own arguments
	// in both.
	EXPECT_EQ(log(), "true 1 2 5; true 3 5");
}

TEST_F(GlobalsTest, AStaticSlotCallsItsFunction) {
	lua(lua_fixture("lua/lua_globals/a_static_slot_calls_its_function.lua"));
	EXPECT_EQ(log(), "a bound");
}

TEST_F(GlobalsTest, ASlotWhoseReceiverIsGoneCallsNothingAndDisconnects) {
	// The receiver lives only in this chunk, which has ended before the collection.
	lua(lua_fixture("lua/lua_globals/a_slot_whose_receiver_is_gone_calls_nothing_and_disconnects.lua"));
	collect();
	// The collection has emptied the weak reference p. This assert calls the slot twice, which
	// accounts for the two "disconnected" entries, and checks that a call gives one nil and not an
	// empty result.
	lua(R"(assert(slot.instance.p == nil)
assert(select('#', slot(1)) == 1 and slot(1) == nil))");
	EXPECT_EQ(log(), "disconnected; disconnected");
}

TEST_F(GlobalsTest, ALuaSignalCallsItsSlotsInOrder) {
	lua(lua_fixture("lua/lua_globals/a_lua_signal_calls_its_slots_in_order.lua"));
	// Two emissions, 1 and then 2, each reaching a before f; the bound value follows the emitted
	// one.
	EXPECT_EQ(log(), "a 1; f 1 bound; a 2; f 2 bound");
}

TEST_F(GlobalsTest, ConnectingWithoutSignalMethodOrHandlerGivesMinusOne) {
	lua(lua_fixture("lua/lua_globals/connecting_without_signal_method_or_handler_gives_minus_one.lua"));
}

TEST_F(GlobalsTest, ConnectingGoesThroughTheReceiversHandler) {
	lua(lua_fixture("lua/lua_globals/connecting_goes_through_the_receivers_handler.lua"));
	EXPECT_EQ(log(), "class Variant true true extra");
}

TEST_F(GlobalsTest, AddConnectGivesOnlySignalTypesTheirMethods) {
	lua(lua_fixture("lua/lua_globals/add_connect_gives_only_signal_types_their_methods.lua"));
}

namespace {

// Fake GUI classes whose objects are userdata, as engine objects are: a label
// and a container that log what they are given.
std::string fake_gui() {
	return lua_fixture("lua/lua_globals/fake_gui.lua");
}

} // namespace

TEST_F(GlobalsTest, LoadGuiBuildsNamesAssignsAndInitialises) {
	// Has to run first, since the descriptions name the classes it defines.
	lua(fake_gui());
	lua(lua_fixture("lua/lua_globals/load_gui_builds_names_assigns_and_initialises.lua"));
	// Keys are assigned after insertion, so a parent sees the object before its label.
	EXPECT_EQ(log(), "add to parent object; add to box object; add to box object; init box parent true");
}

TEST_F(GlobalsTest, LoadGuiInsertsTheObjectAtItsPositionAmongTheAddArguments) {
	lua(fake_gui());
	// self_pos is the place the new object takes among the arguments: with 'v' first and self_pos
	// 2, the parent's add receives 'v' and then the object.
	lua(R"(parent = Fake:new() parent.label = 'parent'
load_gui({}, { type = Fake, add_args = { 'v', self_pos = 2 } }, parent))");
	EXPECT_EQ(log(), "add to parent v object");
}

TEST_F(GlobalsTest, LoadGuiUsesTheDescriptionsOwnAddAndMakesLabelsOfStrings) {
	lua(fake_gui());
	lua(lua_fixture("lua/lua_globals/load_gui_uses_the_descriptions_own_add_and_makes_labels_of_strings.lua"));
	EXPECT_EQ(log(), "add to parent object; own add parent");
}

TEST_F(GlobalsTest, ContainersAddThroughAddFrameOrSetFrame) {
	lua(lua_fixture("lua/lua_globals/containers_add_through_add_frame_or_set_frame.lua"));
	EXPECT_EQ(eval("table.concat(log, '; ')"), "add_frame frame 1; set_frame single");
}
