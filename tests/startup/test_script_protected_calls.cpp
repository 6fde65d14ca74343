// The script's own pcall, xpcall, coroutine runs, loads and guarded library functions, run by the real program: every message, result and nesting depth is what Debian's Lua 5.1 interpreter gives for the same file.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/lua_fixture.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

using test_support::ProgramRun;
using test_support::run_program;
using test_support::TempFolder;

namespace {

// The lines of a run, by the name of the case that printed each (the text
// before its first tab), in the order printed.
struct CaseLines {
	std::vector<std::string> names;
	std::map<std::string, std::string> lines;
};

CaseLines case_lines(const std::string &p_out) {
	CaseLines r;
	std::istringstream in(p_out);
	std::string line;
	while (std::getline(in, line)) {
		size_t tab = line.find('\t');
		std::string name = line.substr(0, tab);
		if (!r.lines.count(name)) {
			r.names.push_back(name);
		}
		r.lines[name] = line;
	}
	return r;
}

// The cases' file run as main.lua in its folder, by lua5.1 and by the
// program: both name the chunk "main.lua", so the messages' positions read
// alike as they are.
struct BothRuns {
	ProgramRun stock;
	ProgramRun ours;
};

const BothRuns &both_runs() {
	static BothRuns runs;
	static bool made = false;
	if (!made) {
		made = true;
		TempFolder base;
		base.write("main.lua", test_support::lua_fixture("lua/c_levels_left.lua") + test_support::lua_fixture("startup/protected_calls/cases.lua"));
		test_support::ProgramLimits limits;
		limits.error_output_too = true;
		runs.stock = run_program("/usr/bin/lua5.1", { "lua5.1", "main.lua" }, base.path(), {}, limits);
		runs.ours = run_program(KESTRIN_EXECUTABLE, { KESTRIN_EXECUTABLE, base.path() }, base.path(),
				test_support::dummy_sdl_drivers(), limits);
	}
	return runs;
}

} // namespace

TEST(ScriptProtectedCalls, EveryCaseAnswersAsLua51Does) {
	const BothRuns &runs = both_runs();
	ASSERT_EQ(runs.stock.status, 0) << runs.stock.out;
	ASSERT_EQ(runs.ours.status, 0) << runs.ours.out;
	CaseLines stock = case_lines(runs.stock.out);
	CaseLines ours = case_lines(runs.ours.out);
	// (the file's last line: every case ran, and Lua's nesting room was there)
	ASSERT_EQ(stock.lines["levels left here"], "levels left here\ttrue") << runs.stock.out;
	ASSERT_GT(stock.names.size(), 50u);
	for (const std::string &name : stock.names) {
		EXPECT_EQ(ours.lines[name], stock.lines[name]) << "case \"" << name << "\"";
	}
	EXPECT_EQ(ours.names, stock.names);
}

TEST(ScriptProtectedCalls, TheDepthsAreCountedToLuasOwnLimit) {
	// Each depth case reached "C stack overflow", in both.
	const BothRuns &runs = both_runs();
	for (const char *name : { "coroutines each resuming the next", "wraps each calling the next",
				 "pcalls each calling the next", "xpcalls each calling the next", "pcalls and resumes in turn" }) {
		for (const ProgramRun *run : { &runs.stock, &runs.ours }) {
			std::string line = case_lines(run->out).lines[name];
			EXPECT_NE(line.find("\tC stack overflow"), std::string::npos) << "case \"" << name << "\": " << line;
		}
	}
}
