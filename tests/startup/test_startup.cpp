// The real program started in temporary folders: arguments from the command line and from "cmdline", the arg table, require, and the exit status of failing main scripts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/lua_fixture.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

using test_support::lua_fixture;
using test_support::ProgramRun;
using test_support::run_program;
using test_support::TempFolder;

namespace {

// Prints every argument, one line each, from -1 up to the first missing one.
std::string print_args_script() {
	return lua_fixture("startup/startup/print_args.lua");
}

std::string program() {
	// Returned as a std::string so that the tests can join it with + into the output they expect.
	return KESTRIN_EXECUTABLE;
}

// The program linked into a folder of its own, where it finds its "cmdline".
struct ProgramFolder {
	TempFolder folder;
	std::string exe;

	ProgramFolder() {
		exe = folder / "kestrin";
		// Each run passes this link's path as the program's own name, so the folder looked in for
		// "cmdline" is the link's and not the one the real executable lies in. The check is an
		// EXPECT because gtest's ASSERT macros return from the function, which a constructor does
		// not allow.
		EXPECT_EQ(symlink(program().c_str(), exe.c_str()), 0);
		// The default main script, which runs when "cmdline" names no script of its own. A test
		// that leaves "cmdline" out still has it here.
		folder.write("main.lua", print_args_script());
	}
	// Started without arguments, from another working directory.
	ProgramRun run(const TempFolder &p_elsewhere) { return run_program(exe, { exe }, p_elsewhere.path()); }
};

} // namespace

TEST(Startup, ArgumentsFromTheCommandLineReachTheMainScript) {
	TempFolder base, cwd;
	base.write("main.lua", print_args_script());
	ProgramRun r = run_program(program(), { program(), base.path(), "extra" }, cwd.path());
	EXPECT_EQ(r.status, 0) << r.out;
	// The script's indices lie one below those of the argument list: element 0, the program,
	// becomes arg[-1], the base folder arg[0] and "extra" arg[1].
	EXPECT_EQ(r.out, "arg[-1]=" + program() + "\narg[0]=" + base.path() + "\narg[1]=extra\n");
}

TEST(Startup, WithArgumentsTheWorkingDirectoryStays) {
	TempFolder base, cwd;
	cwd.write("marker", "here");
	// The marker is opened by a relative name and exists in cwd but not in base, so a program that
	// changed into its base folder would print "moved".
	base.write("main.lua", "print(io.open('marker') ~= nil and 'same directory' or 'moved')");
	ProgramRun r = run_program(program(), { program(), base.path() }, cwd.path());
	EXPECT_EQ(r.out, "same directory\n");
}

TEST(Startup, TheExampleFolderRuns) {
	TempFolder cwd;
	std::string example = std::string(KESTRIN_SOURCE_DIR) + "/examples/hello";
	ProgramRun r = run_program(program(), { program(), example }, cwd.path());
	EXPECT_EQ(r.status, 0) << r.out;
	// Searched for rather than compared whole, so the example may print other lines around this
	// one.
	EXPECT_NE(r.out.find("arg[0] = " + example), std::string::npos) << r.out;
}

struct CmdlineCase {
	const char *label;
	std::string content;
	std::vector<std::string> args; // after the executable's path
};

std::vector<CmdlineCase> cmdline_cases() {
	// The longest piece taken from a line at once. A line of 300 bytes therefore arrives as two
	// arguments, of 255 and 45 bytes. After a line of exactly 255 bytes what remains is its bare
	// line ending, which counts as an empty line and ends the list, so "next" does not arrive.
	std::string a255(255, 'A');
	return {
		{ "plain lines", "one\ntwo\n", { "one", "two" } },
		{ "carriage returns", "one\r\ntwo\r\n", { "one", "two" } },
		{ "a last line without ending", "one\ntwo", { "one", "two" } },
		{ "a line of 300 bytes", std::string(300, 'A') + "\nnext\n", { a255, std::string(45, 'A'), "next" } },
		{ "a line of exactly 255 bytes", a255 + "\nnext\n", { a255 } },
		{ "an empty line ends the list", "one\n\nthree\n", { "one" } },
		{ "an empty first line", "\nignored\n", {} },
		{ "a carriage return first", "\r\nignored\n", {} },
		{ "an empty file", "", {} },
	};
}

TEST(Startup, CmdlineGivesTheArgumentsWhenThereAreNone) {
	for (const CmdlineCase &c : cmdline_cases()) {
		// Made anew for each case, so no "cmdline" is left over from the case before.
		ProgramFolder program_folder;
		TempFolder elsewhere;
		program_folder.folder.write("cmdline", c.content);
		ProgramRun r = program_folder.run(elsewhere);
		std::string expected = "arg[-1]=" + program_folder.exe + "\n";
		for (size_t i = 0; i < c.args.size(); i++) {
			// The first line of "cmdline" takes index 0, as the base folder does on a command
			// line: "one\ntwo\n" gives arg[0]=one and arg[1]=two. With no arguments just the
			// arg[-1] line is expected.
			expected += "arg[" + std::to_string(i) + "]=" + c.args[i] + "\n";
		}
		EXPECT_EQ(r.status, 0) << c.label << "\n" << r.out;
		EXPECT_EQ(r.out, expected) << c.label;
	}
}

TEST(Startup, ACmdlineScriptNameIsTheMainScriptAndTheBase) {
	ProgramFolder program_folder;
	TempFolder elsewhere;
	program_folder.folder.write("cmdline", "second.lua\nsecond line\n\nfourth\n");
	// The first print tells this script from the main.lua that ProgramFolder wrote beside it,
	// which would print the same arguments.
	program_folder.folder.write("second.lua", "print('second.lua runs')\n" + print_args_script());
	ProgramRun r = program_folder.run(elsewhere);
	EXPECT_EQ(r.status, 0) << r.out;
	EXPECT_EQ(r.out, "second.lua runs\narg[-1]=" + program_folder.exe + "\narg[0]=second.lua\narg[1]=second line\n");
}

TEST(Startup, WithoutCmdlineTheProgramEndsWithStatusOne) {
	ProgramFolder program_folder;
	TempFolder elsewhere;
	ProgramRun r = program_folder.run(elsewhere);
	EXPECT_EQ(r.status, 1);
	// The folder does hold a main.lua, so the empty output shows that it was not run.
	EXPECT_EQ(r.out, "");
}

// The ending decides, not a ".lua" somewhere in the name: "x.lua.txt" falls back to main.lua,
// while ".lua", which is nothing but the ending, counts as a script.
TEST(Startup, OnlyAFirstArgumentEndingInLuaNamesTheMainScript) {
	struct Case {
		const char *first;
		const char *runs;
	} cases[] = {
		{ "abc", "main.lua" },
		{ "x.lua.txt", "main.lua" },
		{ "other.lua", "other.lua" },
		{ ".lua", ".lua" },
	};
	for (const Case &c : cases) {
		TempFolder cwd;
		for (const char *script : { "main.lua", "other.lua", ".lua" }) {
			// Each script prints its own name, so the output tells which one ran.
			cwd.write(script, std::string("print('") + script + "')");
		}
		// The base folder named by the argument does not exist: the resources are the working directory.
		ProgramRun r = run_program(program(), { program(), c.first }, cwd.path());
		EXPECT_EQ(r.status, 0) << c.first << "\n" << r.out;
		EXPECT_EQ(r.out, std::string(c.runs) + "\n") << c.first;
	}
}

TEST(Startup, AMissingMainScriptEndsWithStatusOne) {
	TempFolder base, cwd;
	ProgramRun r = run_program(program(), { program(), base.path() }, cwd.path());
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.out, "file res://main.lua not found\n");
}

TEST(Startup, AMainScriptThatDoesNotCompileEndsWithStatusOne) {
	TempFolder base, cwd;
	base.write("main.lua", "x = = 1");
	ProgramRun r = run_program(program(), { program(), base.path() }, cwd.path());
	EXPECT_EQ(r.status, 1);
	// The whole output is compared: the position names the chunk without its temporary folder, and
	// no traceback follows, unlike for a script that raises.
	EXPECT_EQ(r.out, "main.lua:1: unexpected symbol near '='\n");
}

TEST(Startup, AMainScriptThatRaisesEndsWithStatusOneAfterTheTraceback) {
	TempFolder base, cwd;
	base.write("main.lua", "local function explode() error('the main script broke') end\nexplode()\n");
	ProgramRun r = run_program(program(), { program(), base.path() }, cwd.path());
	EXPECT_EQ(r.status, 1);
	EXPECT_NE(r.out.find("main.lua:1: the main script broke\nstack traceback:"), std::string::npos) << r.out;
	EXPECT_NE(r.out.find("in function 'explode'"), std::string::npos) << r.out;
}

TEST(Startup, AMainScriptReturningFalseStillSucceeds) {
	TempFolder base, cwd;
	base.write("main.lua", "return false");
	EXPECT_EQ(run_program(program(), { program(), base.path() }, cwd.path()).status, 0);
	// Replaces the script just run; a table as the result must leave the status at 0 as well.
	base.write("main.lua", "return {}");
	EXPECT_EQ(run_program(program(), { program(), base.path() }, cwd.path()).status, 0);
}

TEST(Startup, ScriptsRequiredByTheMainScriptAreCachedAndCanHaveTheirOwnGlobals) {
	TempFolder base, cwd;
	base.write("lib.lua", "print('lib runs') return { value = 5 }");
	base.write("env.lua", "own_global = 'inside' class('MadeByEnv') return own_global");
	base.write("main.lua", lua_fixture("startup/startup/scripts_required_by_the_main_script_are_cached_and_can_have_their_own_globals.lua"));
	ProgramRun r = run_program(program(), { program(), base.path() }, cwd.path());
	EXPECT_EQ(r.status, 0) << r.out;
	// The exact comparison holds "lib runs" once, so a second run of lib.lua would fail here.
	EXPECT_EQ(r.out, "lib runs\n5\ninside\tnil\ttable\n");
}

TEST(Startup, ConfigurationFilesChooseTheResourcesFolderTheOverrideLast) {
	TempFolder base, cwd;
	base.make_dir("first");
	base.make_dir("second");
	// The base folder itself gets no main.lua, so a script runs only if the configured resources
	// folder is used.
	base.write("first/main.lua", "print('first')");
	base.write("second/main.lua", "print('second')");
	// CRLF endings and a last line without a line feed, as a hand-edited file has.
	base.write("game.cfg", "[path]\r\nresources=\"first\"\r\n");
	ProgramRun r = run_program(program(), { program(), base.path() }, cwd.path());
	EXPECT_EQ(r.status, 0) << r.out;
	EXPECT_EQ(r.out, "first\n");

	// Written after the first run, which had to see game.cfg alone. Both files now set the same
	// key, so "second" in the output shows which of them wins.
	base.write("game_override.cfg", "; the override wins\n[path]\nresources=\"second\"");
	r = run_program(program(), { program(), base.path() }, cwd.path());
	EXPECT_EQ(r.status, 0) << r.out;
	EXPECT_EQ(r.out, "second\n");
}
