// Modules whose first line begins with "#", through the real program's require and LuaManager:load_file: the line is skipped and line numbers hold, and a chunk precompiled by luac5.1 after it loads, as lua5.1 loads the same files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/run_tool.h"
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
	// What of the chunk that luac5.1 made of COMPILED_SOURCE follows the text
	// (a negative count: all of it).
	int compiled_bytes = 0;
	// The precompiled chunk's version byte changed to one Lua 5.1 refuses.
	bool bad_version = false;
};

const char *const COMPILED_SOURCE = "local x = 'binary'\nreturn x .. ' ' .. debug.getinfo(1, 'l').currentline\n";
const int ALL = -1;

// A "#" line of exactly p_length bytes with its line end. The reader hands
// Lua the file in pieces of 256 bytes (253 after a byte order mark): these
// end the line at a piece's last byte, or put its line end first in the next.
std::string hash_line(size_t p_length) {
	return "#" + std::string(p_length - 2, 'x') + "\n";
}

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
	{ "hash_to_piece_end", hash_line(256) + "return 'to end ' .. debug.getinfo(1, 'l').currentline\n", false },
	{ "hash_to_piece_end_marked", hash_line(253) + "return 'to end ' .. debug.getinfo(1, 'l').currentline\n", true },
	{ "hash_past_piece_end", hash_line(257) + "return 'past end ' .. debug.getinfo(1, 'l').currentline\n", false },
	// Precompiled chunks.
	{ "compiled", "", false, ALL },
	{ "compiled_marked", "", true, ALL },
	{ "compiled_after_hash", "#!/usr/bin/env lua5.1\n", false, ALL },
	{ "compiled_after_hash_marked", "#!/usr/bin/env lua5.1\n", true, ALL },
	{ "compiled_after_empty_hash", "#\n", false, ALL },
	{ "compiled_after_windows_hash", "#!x\r\n", false, ALL },
	{ "compiled_after_hash_to_piece_end", hash_line(256), false, ALL },
	{ "compiled_after_hash_to_piece_end_marked", hash_line(253), true, ALL },
	{ "compiled_after_hash_past_piece_end", hash_line(257), false, ALL },
	{ "compiled_after_hash_past_piece_end_marked", hash_line(254), true, ALL },
	{ "compiled_after_long_hash", hash_line(700), false, ALL },
	{ "compiled_after_long_hash_marked", hash_line(700), true, ALL },
	{ "compiled_truncated_after_hash", "#!x\n", false, 40 },
	{ "compiled_bad_version_after_hash", "#!x\n", false, ALL, true },
	// A binary chunk after a line that is not the first is text to Lua.
	{ "compiled_after_two_hash_lines", "#!x\n#y\n", false, ALL },
};

// Each module's one result (require gives one) after its name, or the loader's message and then the name alone;
// then each module again through LuaManager:load_file (ours) or loadfile (lua5.1), a failed load's message
// followed by the name and the answer (15, a file that does not compile, where lua5.1's loadfile fails).
std::string driver(bool p_ours) {
	std::string names;
	for (const Module &m : modules) {
		names += std::string("'") + m.name + "', ";
	}
	const std::string required = p_ours ? "print(name, require('res://cases/' .. name .. '.lua'))"
										: "local f, e = loadfile('cases/' .. name .. '.lua') if f then print(name, (f())) else print(e) print(name) end";
	const std::string loaded = p_ours ? "local code, f = LuaManager:get_singleton():load_file('res://cases/' .. name .. '.lua', '') "
										"if code == OK then print(name, (f())) else print(f) print(name, code) end"
									  : "local f, e = loadfile('cases/' .. name .. '.lua') if f then print(name, (f())) else print(e) print(name, 15) end";
	const std::string list = "local names = { " + names + "}\n";
	return list + "for _, name in ipairs(names) do " + required + " end\n" + "for _, name in ipairs(names) do " + loaded + " end\n";
}

// The chunk luac5.1 makes of COMPILED_SOURCE (its source named "compiled.lua").
std::string compile_source(const TempFolder &p_work) {
	p_work.write("compiled.lua", COMPILED_SOURCE);
	test_support::run_tool_checked({ "luac5.1", "-o", p_work.path() + "/compiled.luac", p_work.path() + "/compiled.lua" });
	return test_support::read_file(p_work.path() + "/compiled.luac");
}

void write_cases(const TempFolder &p_base, bool p_ours, const std::string &p_compiled) {
	p_base.write("main.lua", driver(p_ours));
	p_base.make_dir("cases");
	for (const Module &m : modules) {
		std::string compiled = m.compiled_bytes < 0 ? p_compiled : p_compiled.substr(0, (size_t)m.compiled_bytes);
		if (m.bad_version && compiled.size() > 4) {
			compiled[4] = 0x50;
		}
		p_base.write(std::string("cases/") + m.name + ".lua", (p_ours && m.marked ? MARK : "") + m.text + compiled);
	}
}

} // namespace

TEST(HashLines, RequireAndLoadFileSkipAFirstLineBeginningWithHashAsLua51Does) {
	const std::string lua51 = "/usr/bin/lua5.1";
	ASSERT_EQ(access(lua51.c_str(), X_OK), 0) << "lua5.1 is not installed";
	TempFolder work, ours_base, stock_base;
	const std::string compiled = compile_source(work);
	ASSERT_EQ(compiled.substr(0, 5), "\x1bLuaQ") << "luac5.1 made no Lua 5.1 chunk";
	write_cases(ours_base, true, compiled);
	write_cases(stock_base, false, compiled);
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
	EXPECT_NE(stock.out.find("hash_past_piece_end\tpast end 2\n"), std::string::npos) << stock.out;
	EXPECT_NE(stock.out.find("compiled_after_long_hash\tbinary 2\n"), std::string::npos) << stock.out;
	EXPECT_NE(stock.out.find("compiled_truncated_after_hash.lua: unexpected end in precompiled chunk"), std::string::npos)
			<< stock.out;
	EXPECT_NE(stock.out.find("compiled_bad_version_after_hash.lua: bad header in precompiled chunk"), std::string::npos)
			<< stock.out;
	EXPECT_NE(stock.out.find("compiled_after_two_hash_lines.lua:2:"), std::string::npos) << stock.out;
}
