// The script guide (doc/script_guide.md) as the program runs it: every Lua example on the page, started the way the page says, prints the text shown after it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/temp_folder.h"

using test_support::ProgramRun;
using test_support::TempFolder;

namespace {

struct Example {
	int line = 0; // where its code block opens on the page
	std::string code;
	std::string printed; // the text block after it; empty when there is none
	bool has_printed = false;
};

std::string read_text(const std::string &p_path) {
	std::ifstream in(p_path, std::ios::binary);
	std::ostringstream s;
	s << in.rdbuf();
	return s.str();
}

// The page's fenced blocks in order: each "```lua" block with the "```text"
// block that follows it before any other block.
std::vector<Example> examples_of(const std::string &p_page) {
	std::vector<Example> found;
	std::istringstream in(p_page);
	std::string row, fence, body;
	int line = 0, opened = 0;
	bool inside = false;
	while (std::getline(in, row)) {
		line++;
		if (!inside && row.rfind("```", 0) == 0) {
			inside = true;
			fence = row.substr(3);
			body.clear();
			opened = line;
			continue;
		}
		if (inside && row == "```") {
			inside = false;
			if (fence == "lua") {
				Example e;
				e.line = opened;
				e.code = body;
				found.push_back(e);
			} else if (fence == "text" && !found.empty() && !found.back().has_printed) {
				found.back().printed = body;
				found.back().has_printed = true;
			}
			continue;
		}
		if (inside) {
			body += row + "\n";
		}
	}
	return found;
}

} // namespace

TEST(ScriptGuide, EveryExamplePrintsWhatThePageShows) {
	const std::string page = std::string(KESTRIN_SOURCE_DIR) + "/doc/script_guide.md";
	std::vector<Example> examples = examples_of(read_text(page));
	// One for each rule the page teaches.
	ASSERT_GE(examples.size(), 9u) << page;
	const std::string exe = KESTRIN_EXECUTABLE;
	for (const Example &e : examples) {
		SCOPED_TRACE("the example at line " + std::to_string(e.line) + " of doc/script_guide.md");
		ASSERT_TRUE(e.has_printed) << "no text block shows what it prints";
		// As the page starts them: a script in scripts/ under the working directory.
		TempFolder work;
		ASSERT_EQ(mkdir((work / "scripts").c_str(), 0755), 0);
		{
			std::ofstream script(work / "scripts/example.lua", std::ios::binary);
			script << e.code;
		}
		ProgramRun r = test_support::run_program(exe, { exe, "scripts/example.lua" }, work.path(),
				{ { "SDL_VIDEODRIVER", "x11" }, { "SDL_AUDIODRIVER", "dummy" } });
		EXPECT_EQ(r.status, 0) << r.out;
		EXPECT_EQ(r.out, e.printed);
	}
}
