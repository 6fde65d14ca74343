// Modules whose first line begins with "#", through the real program's require: the line is skipped and line numbers hold, as lua5.1 loads the same files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/temp_folder.h"

using test_support::ProgramRun;
using test_support::run_program;
using test_support::TempFolder;

namespace {

const std::string MARK = "\xEF\xBB\xBF";

struct Module {
	const char *name;
	std::string text;
	bool marked; // begun with a byte order mark for our program (Lua 5.1 reads none)
};

const std::vector<Module> modules = {
	{ "hash_line", "#!/usr/bin/env lua5.1\nreturn 'hash ' .. debug.getinfo(1, 'l').currentline\n", false },
	{ "hash_syntax", "#!x\nlocal x = 1\nx = = 2\n", false },
	{ "hash_only", "# only a first line", false },
	{ "hash_empty_line", "#\nreturn 'empty ' .. debug.getinfo(1, 'l').currentline\n", false },
	// Longer than one piece of the program's reader.
	{ "hash_long", "#" + std::string(700, 'x') + "\nreturn 'long ' .. debug.getinfo(1, 'l').currentline\n", false },
	{ "hash_after_mark", "#!/usr/bin/env lua5.1\nreturn 'marked ' .. debug.getinfo(1, 'l').currentline\n", true },
	{ "hash_windows_lines", "#!x\r\nreturn 'crlf ' .. debug.getinfo(1, 'l').currentline\r\n", false },
	{ "hash_second_line", "local a = 1\n# not the first\nreturn a\n", false },
	{ "no_hash", "return 'plain ' .. debug.getinfo(1, 'l').currentline\n", false },
};

// Each module's one result (require gives one) after its name, or the loader's message and then the name alone.
std::string driver(bool p_ours) {
	std::string names;
	for (const Module &m : modules) {
		names += std::string("'") + m.name + "', ";
	}
	const std::string load = p_ours ? "print(name, require('res://cases/' .. name .. '.lua'))"
									: "local f, e = loadfile('cases/' .. name .. '.lua') if f then print(name, (f())) else print(e) print(name) end";
	return "for _, name in ipairs({ " + names + "}) do " + load + " end\n";
}

void write_cases(const TempFolder &p_base, bool p_ours) {
	p_base.write("main.lua", driver(p_ours));
	p_base.make_dir("cases");
	for (const Module &m : modules) {
		p_base.write(std::string("cases/") + m.name + ".lua", (p_ours && m.marked ? MARK : "") + m.text);
	}
}

} // namespace

TEST(HashLines, RequireSkipsAFirstLineBeginningWithHashAsLua51Does) {
	const std::string lua51 = "/usr/bin/lua5.1";
	ASSERT_EQ(access(lua51.c_str(), X_OK), 0) << "lua5.1 is not installed";
	TempFolder ours_base, stock_base;
	write_cases(ours_base, true);
	write_cases(stock_base, false);
	ProgramRun ours = run_program(KESTRIN_EXECUTABLE, { KESTRIN_EXECUTABLE, ours_base.path() }, ours_base.path(),
			test_support::dummy_sdl_drivers());
	ProgramRun stock = run_program(lua51, { lua51, "main.lua" }, stock_base.path());
	EXPECT_EQ(ours.status, 0) << ours.out;
	ASSERT_EQ(stock.status, 0) << stock.out;
	EXPECT_EQ(ours.out, stock.out);
	// The cases reached what they are about.
	EXPECT_NE(stock.out.find("hash_line\thash 2\n"), std::string::npos) << stock.out;
	EXPECT_NE(stock.out.find("cases/hash_syntax.lua:3:"), std::string::npos) << stock.out;
	EXPECT_NE(stock.out.find("hash_long\tlong 2\n"), std::string::npos) << stock.out;
	EXPECT_NE(stock.out.find("cases/hash_second_line.lua:2:"), std::string::npos) << stock.out;
}
