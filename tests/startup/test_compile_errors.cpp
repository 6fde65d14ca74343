// Scripts that do not compile, met through the real program: the compiler's own message under the path the author wrote, for the main script, require and do_file, while a missing file stays "not found".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/run_tool.h"
#include "support/temp_folder.h"

using test_support::ProgramRun;
using test_support::run_program;
using test_support::run_tool_checked;
using test_support::TempFolder;

namespace {

std::string program() {
	return KESTRIN_EXECUTABLE;
}

// What Debian's own Lua 5.1 says of the code compiled under that file name.
std::string lua_compiler_message(const std::string &p_name, const std::string &p_code) {
	// The leading "@" marks the chunk name as a file name, so messages begin "name:line:" instead
	// of quoting the source. The code comes through standard input and needs no escaping, but
	// p_name is pasted into a quoted Lua string and must hold no quote or backslash. Code that
	// compiles gives an empty string, since loadstring then returns one value only.
	return run_tool_checked({ "lua5.1", "-e", "io.write(select(2, loadstring(io.read('*a'), '@" + p_name + "')))" }, p_code);
}

const char *const UNEXPECTED_SYMBOL = "local a = = 3\n";
const char *const MISSING_EQUALS = "x = 1\ny oops\n";

} // namespace

TEST(CompileErrors, TheMainScriptReportsTheCompilersMessageAndEndsWithStatusOne) {
	struct Case {
		const char *label;
		const char *file; // written under the base folder, or the working directory for a script given by path
		bool given_by_path;
		const char *code;
	} cases[] = {
		{ "main.lua of the base folder", "main.lua", false, UNEXPECTED_SYMBOL },
		{ "main.lua, a later line", "main.lua", false, MISSING_EQUALS },
		{ "a script given by path", "game.lua", true, UNEXPECTED_SYMBOL },
	};
	for (const Case &c : cases) {
		TempFolder base, cwd;
		std::vector<std::string> args = { program(), base.path() };
		if (c.given_by_path) {
			cwd.write(c.file, c.code);
			// The name stays relative, so it must be found from the working directory; the base
			// folder is left empty.
			args = { program(), c.file };
		} else {
			base.write(c.file, c.code);
		}
		ProgramRun r = run_program(program(), args, cwd.path());
		EXPECT_EQ(r.status, 1) << c.label;
		std::string expected = lua_compiler_message(c.file, c.code);
		// Guards the comparison below: an expected text that is empty or names another file fails
		// here.
		EXPECT_NE(expected.find(std::string(c.file) + ":"), std::string::npos) << c.label << ": " << expected;
		// Equality over the whole output leaves no room for a traceback or a second message.
		EXPECT_EQ(r.out, expected + "\n") << c.label;
	}
}

TEST(CompileErrors, AMainScriptGivenByAnAbsolutePathIsNamedByIt) {
	TempFolder cwd, scripts;
	scripts.write("abs.lua", MISSING_EQUALS);
	std::string path = scripts / "abs.lua";
	ProgramRun r = run_program(program(), { program(), path }, cwd.path());
	EXPECT_EQ(r.status, 1);
	// Lua shortens long source names in messages; the expected text goes through the same
	// shortening in lua5.1.
	EXPECT_EQ(r.out, lua_compiler_message(path, MISSING_EQUALS) + "\n");
}

TEST(CompileErrors, RequireReportsTheCompilersMessageAndTheScriptGoesOn) {
	TempFolder base, cwd;
	base.make_dir("lib");
	base.write("lib/broken.lua", MISSING_EQUALS);
	// select('#', ...) tells no result (0) from a returned nil (1), which a plain print would not
	// show as a count.
	base.write("main.lua", R"(print(select('#', require('lib/broken.lua')))
print(_global_scripts['res://lib/broken.lua']))");
	ProgramRun r = run_program(program(), { program(), base.path() }, cwd.path());
	EXPECT_EQ(r.status, 0) << r.out;
	// Nothing is returned and nothing cached, as for a missing file.
	EXPECT_EQ(r.out, lua_compiler_message("lib/broken.lua", MISSING_EQUALS) + "\n0\nnil\n");
}

TEST(CompileErrors, AMissingScriptIsStillNotFound) {
	TempFolder base, cwd;
	base.write("main.lua", "require('lib/absent.lua') print('after')\n");
	ProgramRun r = run_program(program(), { program(), base.path() }, cwd.path());
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.out, "file res://lib/absent.lua not found\nafter\n");
}

TEST(CompileErrors, DoFilePrintsTheCompilersMessageAndGivesItBack) {
	TempFolder base, cwd;
	base.make_dir("lib");
	base.write("lib/broken.lua", UNEXPECTED_SYMBOL);
	base.write("main.lua", R"(local status, text = LuaManager:get_singleton():do_file('lib/broken.lua', 0, '')
print(status == ERR_FILE_UNRECOGNIZED, text))");
	ProgramRun r = run_program(program(), { program(), base.path() }, cwd.path());
	EXPECT_EQ(r.status, 0) << r.out;
	std::string message = lua_compiler_message("lib/broken.lua", UNEXPECTED_SYMBOL);
	// The message comes twice: first printed by do_file itself, then by the script as the second
	// result.
	EXPECT_EQ(r.out, message + "\ntrue\t" + message + "\n");
}

TEST(CompileErrors, ARuntimeErrorNamesTheScriptTheSameWay) {
	TempFolder base, cwd;
	base.make_dir("lib");
	base.write("lib/raises.lua", "\nerror('raised in the library')\n");
	base.write("main.lua", "require('lib/raises.lua')\n");
	ProgramRun r = run_program(program(), { program(), base.path() }, cwd.path());
	EXPECT_EQ(r.status, 1);
	// rfind from position 0 matches only at the start, so nothing may be printed before the
	// message.
	EXPECT_EQ(r.out.rfind("lib/raises.lua:2: raised in the library\nstack traceback:", 0), 0u) << r.out;
	EXPECT_NE(r.out.find("main.lua:1:"), std::string::npos) << r.out;
}
