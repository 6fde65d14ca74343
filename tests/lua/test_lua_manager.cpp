// The Lua state and script loading: the state's libraries, file names and the scrambled read, buffers, arguments, require, the protected call and the stack guards.
#include <gtest/gtest.h>

#include <string>

#include "drivers/libc/temp_folder.h"
#include "lua/lua_manager.h"
#include "lua/lua_test_support.h"
#include "os/file_access.h"
#include "support/bytes.h"
#include "support/lua_fixture.h"

using lua_test::LuaTest;
using lua_test::StdoutCapture;
using test_support::ReportCapture;

namespace {

using test_support::lua_fixture;

// Checks LuaManager from the C++ side by what each call leaves behind: its returned code, the
// error text, the engine reports, standard output and the height of the Lua stack. Scripts are
// written to a temporary folder or passed as bytes; loading leaves a function on the stack, which
// call_chunk then runs, while do_file, do_buffer and require load and run in one step. Loading and
// running fail in different ways, so the tests keep the two apart. The later tests cover the
// protected call, the guards that restore or check the stack, finalizers and the allocator given
// to Lua.
std::string scrambled(const std::string &p_plain) {
	std::string out = p_plain;
	for (size_t i = 0; i < out.size(); i++) {
		// The result depends on the byte and on its position, so the index must be the offset from
		// the start of the file. Writing with the reading function works as long as applying it
		// twice at one position gives the byte back.
		out[i] = (char)FileAccess::unencrypt((uint8_t)out[i], (int)i);
	}
	return out;
}

std::string utf8(const String &p_text) {
	// The returned std::string takes its copy before the temporary made by utf8() is destroyed at
	// the end of the statement.
	return p_text.utf8().get_data();
}

// Calls the function on top and gives its first result as text.
std::string call_chunk(lua_State *L) {
	if (lua_pcall(L, 0, 1, 0) != 0) {
		// Copied before the pop, since Lua may free a string once it is off the stack.
		std::string error = lua_tostring(L, -1);
		lua_pop(L, 1);
		return "error: " + error;
	}
	// lua_isstring is true for numbers too, so 5 comes back as "5". Other values give their type's
	// name, such as "nil" or "table".
	std::string value = lua_isstring(L, -1) ? lua_tostring(L, -1) : lua_typename(L, lua_type(L, -1));
	lua_pop(L, 1);
	return value;
}

} // namespace

TEST_F(LuaTest, StateOpensItsLibrariesButNotThePackageLibrary) {
	// Seven type names run together, so a library that is not open would show up as "nil" in its
	// place.
	EXPECT_EQ(eval("type(io) .. type(os) .. type(debug) .. type(coroutine) .. type(string) .. type(table) .. type(math)"),
			"tabletabletabletabletabletabletable");
	EXPECT_EQ(eval("package"), "nil");
	EXPECT_EQ(eval("type(require)"), "function"); // the embedded globals' own
}

TEST_F(LuaTest, RegistryHoldsAWeakScriptCacheReadingThroughToTheGlobals) {
	lua(lua_fixture("lua/lua_manager/registry_holds_a_weak_script_cache_reading_through_to_the_globals.lua"));
}

TEST_F(LuaTest, TheManagerIsTheSingletonAndKeepsOneState) {
	EXPECT_EQ(LuaManager::get_singleton(), manager);
	EXPECT_EQ(manager->get_lua_state(), L);
	EXPECT_EQ(manager->get_load_mode(), LuaManager::MODE_FILESYSTEM);
}

struct PathCase {
	const char *name;
	const char *opened_as;
};

class LoadFilePath : public LuaTest, public testing::WithParamInterface<PathCase> {};

// The path is learnt from a failed open: the file need not exist, because the error text names the
// path that was tried.
TEST_P(LoadFilePath, NamesAreRootedOrPutUnderTheResources) {
	const PathCase &c = GetParam();
	int top = lua_gettop(L);
	String error;
	ReportCapture reports;
	EXPECT_EQ(manager->load_file(L, c.name, error), ERR_FILE_CANT_OPEN);
	std::string expected = std::string("Unable to open file ") + c.opened_as;
	EXPECT_EQ(utf8(error), expected);
	ASSERT_FALSE(reports.reports().empty());
	// Looks at the last report, so earlier ones from the attempt to open the file do no harm; the
	// manager's own has to come at the end.
	EXPECT_EQ(reports.reports().back().text, expected);
	EXPECT_EQ(reports.reports().back().file, "lua/lua_manager");
	EXPECT_EQ(lua_gettop(L), top);
}

INSTANTIATE_TEST_SUITE_P(Names, LoadFilePath,
		testing::Values(PathCase{ "main.lua", "res://main.lua" }, PathCase{ "/no/such/x.lua", "/no/such/x.lua" },
				PathCase{ "C:/x.lua", "C:/x.lua" }, PathCase{ "C:\\x.lua", "C:\\x.lua" },
				PathCase{ "res://x.lua", "res://x.lua" }, PathCase{ "tex://x.lua", "tex://x.lua" },
				PathCase{ "script://x.lua", "res://script://x.lua" }, PathCase{ "db://a.lua", "res://db://a.lua" },
				PathCase{ "C:x.lua", "res://C:x.lua" }));

TEST_F(LuaTest, NamesWithoutLuaAreReadDescrambled) {
	TempFolder dir;
	// The name has no "lua" in it, which selects the scrambled read. Read plain, these bytes would
	// not give back the script's text.
	dir.write("intro", scrambled("return 'from the scrambled file'"));
	String error;
	ASSERT_EQ(manager->load_file(L, String((dir / "intro").c_str()), error), OK);
	EXPECT_EQ(call_chunk(L), "from the scrambled file");
}

TEST_F(LuaTest, NamesHoldingLuaAnywhereAreReadPlain) {
	TempFolder dir;
	// The name ends in .old, so this passes when "lua" is looked for anywhere in the name, and
	// would fail if the ending alone were checked.
	dir.write("intro.lua.old", "return 'plain'");
	String error;
	ASSERT_EQ(manager->load_file(L, String((dir / "intro.lua.old").c_str()), error), OK);
	EXPECT_EQ(call_chunk(L), "plain");
}

TEST_F(LuaTest, ScriptsLongerThanOnePieceLoadWhole) {
	TempFolder dir;
	std::string code = "local t = {}\n";
	// Makes a script of 3,130 bytes. The result "200:199" gives the number of entries and the last
	// value, so a piece lost or read twice would change it or break the syntax.
	for (int i = 0; i < 200; i++) {
		code += "t[#t + 1] = " + std::to_string(i) + "\n";
	}
	code += "return #t .. ':' .. t[200]\n";
	dir.write("long.lua", code);
	String error;
	ASSERT_EQ(manager->load_file(L, String((dir / "long.lua").c_str()), error), OK);
	EXPECT_EQ(call_chunk(L), "200:199");
}

TEST_F(LuaTest, SyntaxErrorIsUnrecognizedFileButLoadStatusForBuffers) {
	TempFolder dir;
	dir.write("bad.lua", "x = = 1");
	int top = lua_gettop(L);
	String file_error;
	{
		ReportCapture reports;
		// The same mistake gives an engine error code for a file and Lua's own status for a
		// buffer, so results of load_file and load_buffer must not be compared with the same
		// constants.
		EXPECT_EQ(manager->load_file(L, String((dir / "bad.lua").c_str()), file_error), ERR_FILE_UNRECOGNIZED);
		ASSERT_EQ(reports.reports().size(), 1u);
		EXPECT_EQ(reports.single(), "error loading: " + utf8(file_error));
	}
	EXPECT_NE(utf8(file_error).find("unexpected symbol"), std::string::npos) << utf8(file_error);
	EXPECT_EQ(lua_gettop(L), top);

	String buffer_error;
	// A new capture after the first has closed, so single() sees the buffer's report alone.
	ReportCapture reports;
	EXPECT_EQ(manager->load_buffer(L, test_support::text_bytes("x = = 1"), "chunk", buffer_error), LUA_ERRSYNTAX);
	EXPECT_EQ(reports.single(), "error loading: " + utf8(buffer_error));
	EXPECT_EQ(lua_gettop(L), top);
}

TEST_F(LuaTest, AFilesChunkIsNamedByThePathItsAuthorWrote) {
	TempFolder dir;
	std::string path = dir.write("named.lua", "x = = 1");
	String error;
	EXPECT_EQ(manager->load_file(L, String(path.c_str()), error), ERR_FILE_UNRECOGNIZED);
	EXPECT_EQ(utf8(error), path + ":1: unexpected symbol near '='");
	// Lua shows the name as it is, not as a quoted string.
	std::string good = dir.write("good.lua", "return debug.getinfo(1, 'S').source");
	ASSERT_EQ(manager->load_file(L, String(good.c_str()), error), OK);
	// The leading @ tells Lua that the name is a file name. Messages then show it without the @,
	// as in the error above, and not in the form [string "..."].
	EXPECT_EQ(call_chunk(L), "@" + good);
}

TEST_F(LuaTest, DoFileAndDoBufferPrintTheCompilersMessage) {
	TempFolder dir;
	std::string path = dir.write("bad.lua", "x = = 1");
	String error;
	StdoutCapture out;
	int top = lua_gettop(L);
	// The arguments after the path are the number of results, the error text, the environment's
	// stack index (0 for none) and a flag: true returns the status, false raises the error in the
	// caller.
	EXPECT_EQ(manager->do_file(L, String(path.c_str()), 0, error, 0, true), ERR_FILE_UNRECOGNIZED);
	EXPECT_EQ(manager->do_buffer(L, test_support::text_bytes("y = = 2"), "@buffer.lua", 0, error, 0, true), LUA_ERRSYNTAX);
	EXPECT_EQ(lua_gettop(L), top);
	EXPECT_EQ(out.text(), path + ":1: unexpected symbol near '='\nbuffer.lua:1: unexpected symbol near '='\n");
	// Both calls write to the same string, so the buffer's message has replaced the file's.
	EXPECT_EQ(utf8(error), "buffer.lua:1: unexpected symbol near '='");
}

TEST_F(LuaTest, DoFileOfAMissingFilePrintsNothing) {
	String error;
	StdoutCapture out;
	EXPECT_EQ(manager->do_file(L, "/no/such/file.lua", 0, error, 0, true), ERR_FILE_CANT_OPEN);
	// A file that cannot be opened is told through the code and the error text; the compiler's
	// message is what gets printed, and here there is none.
	EXPECT_EQ(out.text(), "");
	EXPECT_EQ(utf8(error), "Unable to open file /no/such/file.lua");
}

TEST_F(LuaTest, EmptyBufferLoadsAsAFunctionThatDoesNothing) {
	String error;
	// The function is left on the stack even for no bytes, so a caller can run the result of a
	// successful load without a special case.
	ASSERT_EQ(manager->load_buffer(L, DVector<Uint8>(), "empty", error), 0);
	ASSERT_TRUE(lua_isfunction(L, -1));
	EXPECT_EQ(lua_pcall(L, 0, LUA_MULTRET, 0), 0);
	EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaTest, DoBufferRunsWithResultsAndAnOwnEnvironment) {
	lua_newtable(L);
	// Kept as an absolute index, because the results pushed later would shift a negative one.
	int env = lua_gettop(L);
	String error;
	ASSERT_EQ(manager->do_buffer(L, test_support::text_bytes("secret = 7 return 1, 2"), "chunk", 2, error, env), 0);
	EXPECT_EQ(lua_tonumber(L, -2), 1);
	EXPECT_EQ(lua_tonumber(L, -1), 2);
	lua_pop(L, 2);
	lua_getfield(L, env, "secret");
	EXPECT_EQ(lua_tonumber(L, -1), 7);
	// Removes the field's value and the environment table beneath it; the two results went with
	// the pop before.
	lua_pop(L, 2);
	// The assignment went into the table passed as environment and left the shared globals alone.
	EXPECT_EQ(eval("secret"), "nil");
}

TEST_F(LuaTest, DoFileReturnsTheRunStatusAndPrintsTheTraceback) {
	TempFolder dir;
	dir.write("fails.lua", "error('broken on purpose')");
	// A marker value: it must survive, since a failure while running is told through the status
	// and the printed traceback.
	String error = "untouched";
	StdoutCapture out;
	int top = lua_gettop(L);
	EXPECT_EQ(manager->do_file(L, String((dir / "fails.lua").c_str()), 0, error, 0, true), LUA_ERRRUN);
	// Puts the height back by hand; what a failed run leaves on the stack is not checked here.
	lua_settop(L, top);
	std::string printed = out.text();
	EXPECT_NE(printed.find("broken on purpose"), std::string::npos) << printed;
	EXPECT_NE(printed.find("stack traceback:"), std::string::npos) << printed;
	EXPECT_EQ(utf8(error), "untouched"); // only the load step writes it
}

namespace {

// Held outside the function because run_raising_do_file is called from Lua without arguments.
String raising_path;

// Runs a failing file with the raise flag off, as a script-facing function would.
int run_raising_do_file(lua_State *L) {
	// Static because the error leaves this function without a return. Where Lua raises by longjmp,
	// the destructor of an ordinary local would be skipped.
	static String error;
	LuaManager::get_singleton()->do_file(L, raising_path, 0, error, 0, false);
	// Comes into play if do_file returns after all; the script would then receive this text in
	// place of an error.
	lua_pushstring(L, "not reached");
	return 1;
}

} // namespace

TEST_F(LuaTest, DoFileWithoutTheStatusRaisesInTheCallingScript) {
	TempFolder dir;
	dir.write("fails.lua", "error('raised again')");
	raising_path = String((dir / "fails.lua").c_str());
	lua_register(L, "run_raising_do_file", run_raising_do_file);
	StdoutCapture out;
	lua(lua_fixture("lua/lua_manager/do_file_without_the_status_raises_in_the_calling_script.lua"));
	raising_path = String();
}

TEST_F(LuaTest, ArgumentsGoFromMinusOneUp) {
	char game[] = "game", base[] = "base", script[] = "x.lua";
	char *three[] = { game, base, script, nullptr };
	manager->load_args(3, three);
	// Argument i lands at arg[i - 1]: game at -1, base at 0 and x.lua at 1, with nil after the
	// last.
	EXPECT_EQ(eval("arg[-1] .. ',' .. arg[0] .. ',' .. arg[1] .. ',' .. old_tostring(arg[2])"), "game,base,x.lua,nil");
	manager->load_args(1, three);
	// base was at arg[0] after the first call, so the nil shows that a new call leaves nothing of
	// the old list. With no arguments, arg is still a table, just an empty one.
	EXPECT_EQ(eval("arg[-1] .. ',' .. old_tostring(arg[0])"), "game,nil");
	manager->load_args(0, three);
	EXPECT_EQ(eval("next(arg)"), "nil");
}

TEST_F(LuaTest, RequireWithoutTheGlobalRequireIsABug) {
	// The manager's require goes through the global Lua function of that name, so a script that
	// clears it breaks loading from C++. This must give an error code and leave the stack level.
	lua("require = nil");
	int top = lua_gettop(L);
	String error;
	ReportCapture reports;
	EXPECT_EQ(manager->require("main.lua", error), ERR_BUG);
	EXPECT_EQ(reports.single(), "Condition ' (lua_type(lua_state, (-1)) == 0) ' failed. returned: ERR_BUG");
	EXPECT_EQ(lua_gettop(L), top);
}

TEST_F(LuaTest, RequireRunsTheScriptAndRestoresTheStack) {
	TempFolder dir;
	// The counter would show 2 if the script were run twice. Its result, 'done', must be dropped
	// for the height to match.
	dir.write("main.lua", "ran_main = (ran_main or 0) + 1 return 'done'");
	int top = lua_gettop(L);
	String error;
	EXPECT_EQ(manager->require(String((dir / "main.lua").c_str()), error), OK);
	EXPECT_EQ(lua_gettop(L), top);
	EXPECT_EQ(eval("ran_main"), "1");
}

TEST_F(LuaTest, RequireOfAFailingScriptIsFailedAfterTheTraceback) {
	TempFolder dir;
	dir.write("main.lua", "error('main broke')");
	int top = lua_gettop(L);
	String error;
	StdoutCapture out;
	// The Lua status is reduced to the engine's general FAILED; the details are in the printed
	// traceback.
	EXPECT_EQ(manager->require(String((dir / "main.lua").c_str()), error), FAILED);
	EXPECT_EQ(lua_gettop(L), top);
	EXPECT_NE(out.text().find("main broke"), std::string::npos);
}

TEST_F(LuaTest, DbcallWithAHandlerLeavesOnlyTheResults) {
	lua("function two() return 1, 2 end");
	lua_getglobal(L, "two");
	ASSERT_EQ(lua_dbcall(L, 0, 2, "print_traceback"), 0);
	// The handler has to lie below the function during the call, so it must be taken out
	// afterwards for the results to start at index 1.
	EXPECT_EQ(lua_gettop(L), 2);
	EXPECT_EQ(lua_tonumber(L, 1), 1);
	EXPECT_EQ(lua_tonumber(L, 2), 2);
}

TEST_F(LuaTest, DbcallWithAMissingHandlerStillProtectsAndLeavesANil) {
	// Level 0 keeps Lua from putting the position in front of the message, so the text can be
	// compared exactly.
	lua("function fails() error('plain message', 0) end function two() return 1, 2 end");
	lua_getglobal(L, "fails");
	ASSERT_EQ(lua_dbcall(L, 0, 0, "no_such_handler"), LUA_ERRRUN);
	// A handler name without a global leaves its nil below the error value or the results. Callers
	// must count it: one error makes a height of 2, and two results make 3.
	ASSERT_EQ(lua_gettop(L), 2);
	EXPECT_TRUE(lua_isnil(L, 1));
	EXPECT_STREQ(lua_tostring(L, 2), "plain message");
	lua_settop(L, 0);

	lua_getglobal(L, "two");
	ASSERT_EQ(lua_dbcall(L, 0, 2, "no_such_handler"), 0);
	ASSERT_EQ(lua_gettop(L), 3);
	EXPECT_TRUE(lua_isnil(L, 1));
	EXPECT_EQ(lua_tonumber(L, 3), 2);
}

TEST_F(LuaTest, DbcallThroughPrintTracebackLeavesNilAsTheError) {
	lua("function fails() error('handled') end");
	lua_getglobal(L, "fails");
	StdoutCapture out;
	ASSERT_EQ(lua_dbcall(L, 0, 0, "print_traceback"), LUA_ERRRUN);
	// print_traceback prints the message and returns nothing, which Lua turns into nil as the
	// error value. After this call the text is found in the output and no longer on the stack.
	EXPECT_TRUE(lua_isnil(L, -1));
	std::string printed = out.text();
	EXPECT_NE(printed.find("handled"), std::string::npos);
	EXPECT_NE(printed.find("stack traceback:"), std::string::npos);
}

struct RetopCase {
	int index;
	int expected_top; // with 3 values on the stack at construction
};

class Retop : public LuaTest, public testing::WithParamInterface<RetopCase> {};

TEST_P(Retop, RestoresTheSavedTop) {
	for (int i = 0; i < 3; i++) {
		lua_pushinteger(L, i);
	}
	{
		LuaManager::retop restore(L, GetParam().index);
		// Four values, more than any case keeps, so the guard has something to remove each time.
		lua_pushinteger(L, 9);
		lua_pushinteger(L, 9);
		lua_pushinteger(L, 9);
		lua_pushinteger(L, 9);
	}
	EXPECT_EQ(lua_gettop(L), GetParam().expected_top);
}

// Negative n keeps that many values above the saved top: with 3 saved, -2 gives 5, so two of the
// four pushed values stay. LUA_REGISTRYINDEX restores the saved top itself, and zero or a positive
// index is the new top as it stands.
INSTANTIATE_TEST_SUITE_P(Indexes, Retop,
		testing::Values(RetopCase{ LUA_REGISTRYINDEX, 3 }, RetopCase{ -2, 5 }, RetopCase{ 1, 1 }, RetopCase{ 0, 0 }));

TEST_F(LuaTest, RetopAboveTheTopFillsWithNils) {
	{ LuaManager::retop restore(L, -3); }
	// The saved top is 0, so -3 asks for a height of 3. Raising the top makes Lua fill the new
	// places with nil.
	ASSERT_EQ(lua_gettop(L), 3);
	EXPECT_TRUE(lua_isnil(L, 3));
}

TEST_F(LuaTest, PtopReportsAnUnbalancedStackOnly) {
	ReportCapture reports;
	{ LuaManager::ptop check(L); }
	EXPECT_TRUE(reports.reports().empty());
	{
		LuaManager::ptop check(L);
		lua_pushinteger(L, 1);
	}
	EXPECT_EQ(reports.single(), "Condition ' top != lua_gettop(ls) ' failed.");
	// This guard reports and does not repair: the extra value is still there, unlike after retop.
	EXPECT_EQ(lua_gettop(L), 1);
}

TEST_F(LuaTest, FinalizeRunsTheClassFinalizersOfTheValue) {
	lua(lua_fixture("lua/lua_manager/finalize_runs_the_class_finalizers_of_the_value.lua"));
	lua_pushinteger(L, 5);
	lua_getglobal(L, "probe");
	lua_pushinteger(L, 6);
	// The -2 counts from the top and means the probe lying below the 6. It has to be resolved
	// before anything more is pushed, or it would point at another value.
	LuaManager::finalize(L, -2);
	EXPECT_EQ(lua_gettop(L), 3);
	EXPECT_EQ(eval("finalized"), "1");
}

TEST_F(LuaTest, FinalizeWithAFailingFinalizerNeverUnwindsTheCaller) {
	lua(lua_fixture("lua/lua_manager/finalize_with_a_failing_finalizer_never_unwinds_the_caller.lua"));
	lua_getglobal(L, "probe");
	StdoutCapture out;
	// No protected call surrounds this one, so an error escaping from the finalizer would end the
	// program. It is printed instead, and the value stays on the stack.
	LuaManager::finalize(L, 1);
	EXPECT_EQ(lua_gettop(L), 1);
	EXPECT_NE(out.text().find("finalizer broke"), std::string::npos);
}

TEST_F(LuaTest, LuaMemoryComesFromTheEngineAllocator) {
	// Lua's allocator contract in order: size 0 frees and gives null, a null block with a size
	// allocates, and a block with a size is resized. The third argument is the block's present
	// size, hence 4096 in the release below.
	EXPECT_EQ(lua_alloc(nullptr, nullptr, 0, 0), nullptr);
	void *block = lua_alloc(nullptr, nullptr, 0, 16);
	ASSERT_NE(block, nullptr);
	block = lua_alloc(nullptr, block, 16, 4096);
	ASSERT_NE(block, nullptr);
	EXPECT_EQ(lua_alloc(nullptr, block, 4096, 0), nullptr);
	// One more than 32 bits can hold. Cut down to 32 bits this size would become 0, so it must be
	// refused with null, which Lua takes as being out of memory.
	EXPECT_EQ(lua_alloc(nullptr, nullptr, 0, (size_t)UINT32_MAX + 1), nullptr);
}
