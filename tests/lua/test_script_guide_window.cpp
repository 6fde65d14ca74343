// The script guide (doc/script_guide.md) as the program runs it: every Lua example on the page, started the way the page says beside the files it names, prints the text shown after it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/lua_fixture.h"
#include "support/run_program.h"
#include "support/run_tool.h"
#include "support/temp_folder.h"
#include "types/error_list.h"
#include "types/image/image.h"

using test_support::lines_of;
using test_support::ProgramRun;
using test_support::TempFolder;

namespace {

// A Lua block whose first line is this, followed by a path, is a file that the
// next example uses: it is written there, not run.
const std::string FILE_MARK = "-- file: ";

struct Example {
	int line = 0; // where its code block opens on the page
	std::string code;
	std::string printed; // the text block after it; empty when there is none
	bool has_printed = false;
	std::vector<std::pair<std::string, std::string> > files; // (path, text) shown before it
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
	std::vector<std::pair<std::string, std::string> > files;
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
			if (fence == "lua" && body.rfind(FILE_MARK, 0) == 0) {
				std::string path = body.substr(FILE_MARK.size(), body.find('\n') - FILE_MARK.size());
				files.emplace_back(path, body);
			} else if (fence == "lua") {
				Example e;
				e.line = opened;
				e.code = body;
				e.files.swap(files);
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

const std::string PICTURE_MAKER = std::string(KESTRIN_SOURCE_DIR) + "/tests/lua/script_guide/make_pictures.py";

// The guide's rule for a picture that forms.txt describes (name, depth,
// colour type, width, height, the samples row by row): a depth other than 8
// gives ERR_UNAVAILABLE alone; 8 bits give the colour type's format, the size
// and each pixel as that format reads its samples, a palette index as a grey
// level. A transparency chunk changes nothing.
std::string loaded_as_the_guide_says(const std::string &p_form) {
	std::istringstream in(p_form);
	std::string name;
	int depth = 0, colour_type = 0, width = 0, height = 0;
	in >> name >> depth >> colour_type >> width >> height;
	std::vector<int> samples;
	for (int v; in >> v;) {
		samples.push_back(v);
	}
	if (depth != 8) {
		return name + " " + std::to_string(ERR_UNAVAILABLE);
	}
	struct Reading {
		int colour_type;
		Image::Format format;
		int channels;
	};
	const Reading readings[] = {
		{ 0, Image::FORMAT_GRAYSCALE, 1 },
		{ 2, Image::FORMAT_RGB, 3 },
		{ 3, Image::FORMAT_INDEXED, 1 },
		{ 4, Image::FORMAT_GRAYSCALE_ALPHA, 2 },
		{ 6, Image::FORMAT_RGBA, 4 },
	};
	Reading reading{ colour_type, Image::FORMAT_GRAYSCALE, 0 };
	for (const Reading &known : readings) {
		if (known.colour_type == colour_type) {
			reading = known;
		}
	}
	EXPECT_GT(reading.channels, 0) << "a colour type PNG allows: " << p_form;
	std::string out = name + " " + std::to_string(OK) + " " + std::to_string((int)reading.format) + " " +
			std::to_string(width) + " " + std::to_string(height);
	const size_t channels = (size_t)reading.channels;
	for (size_t at = 0; channels > 0 && at + channels <= samples.size(); at += channels) {
		const int *s = &samples[at];
		int r = s[0], g = s[0], b = s[0], a = 255;
		if (channels == 2) {
			a = s[1];
		} else if (channels >= 3) {
			g = s[1];
			b = s[2];
			a = channels == 4 ? s[3] : 255;
		}
		out += " " + std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b) + "," + std::to_string(a);
	}
	return out;
}

} // namespace

TEST(ScriptGuide, EveryExamplePrintsWhatThePageShows) {
	const std::string page = std::string(KESTRIN_SOURCE_DIR) + "/doc/script_guide.md";
	std::vector<Example> examples = examples_of(read_text(page));
	// One for each rule the page teaches.
	ASSERT_GE(examples.size(), 15u) << page;
	const std::string exe = KESTRIN_EXECUTABLE;
	// The pictures the page's image example names, made by another program
	// once and copied beside every example as made (starting the maker costs
	// more than most examples).
	TempFolder made;
	test_support::run_tool_checked({ "python3", PICTURE_MAKER, made.path() });
	// Each example in a folder of its own: they share nothing, so several
	// run at once, and each is checked once all have ended.
	std::vector<std::unique_ptr<TempFolder> > folders;
	std::vector<test_support::ProgramJob> jobs;
	for (const Example &e : examples) {
		SCOPED_TRACE("the example at line " + std::to_string(e.line) + " of doc/script_guide.md");
		ASSERT_TRUE(e.has_printed) << "no text block shows what it prints";
		// As the page starts them: a script in scripts/ under the working directory.
		folders.push_back(std::make_unique<TempFolder>());
		TempFolder &work = *folders.back();
		ASSERT_EQ(mkdir((work / "scripts").c_str(), 0755), 0);
		{
			std::ofstream script(work / "scripts/example.lua", std::ios::binary);
			script << e.code;
		}
		for (const auto &file : e.files) {
			std::filesystem::create_directories(std::filesystem::path(work / file.first).parent_path());
			std::ofstream out(work / file.first, std::ios::binary);
			out << file.second;
		}
		std::filesystem::copy(made.path(), work.path(),
				std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
		test_support::ProgramJob job;
		job.file = exe;
		job.args = { exe, "scripts/example.lua" };
		job.cwd = work.path();
		job.env = { { "SDL_VIDEODRIVER", "x11" }, { "SDL_AUDIODRIVER", "dummy" } };
		jobs.push_back(job);
	}
	const unsigned cores = std::thread::hardware_concurrency();
	const std::vector<ProgramRun> runs = test_support::run_programs(jobs, cores > 1 ? cores : 2);
	for (size_t i = 0; i < examples.size(); i++) {
		SCOPED_TRACE("the example at line " + std::to_string(examples[i].line) + " of doc/script_guide.md");
		EXPECT_EQ(runs[i].status, 0) << runs[i].out;
		EXPECT_EQ(runs[i].out, examples[i].printed);
	}
}

TEST(ScriptGuide, EveryPngFormLoadsAsThePictureSectionSays) {
	TempFolder work;
	ASSERT_EQ(mkdir((work / "scripts").c_str(), 0755), 0);
	work.write("scripts/forms.lua", test_support::lua_fixture("lua/script_guide/every_png_form.lua"));
	test_support::run_tool_checked({ "python3", PICTURE_MAKER, "--every-form", work.path() });
	std::vector<std::string> forms = lines_of(test_support::read_file(work / "forms/forms.txt"));
	// Each bit depth of each colour type, plain and Adam7, and the 8-bit grey,
	// RGB and palette ones with a transparency chunk as well.
	ASSERT_EQ(forms.size(), 36u);

	const std::string exe = KESTRIN_EXECUTABLE;
	ProgramRun r = test_support::run_program(exe, { exe, "scripts/forms.lua" }, work.path(), test_support::dummy_sdl_drivers());
	EXPECT_EQ(r.status, 0) << r.out;
	std::vector<std::string> loaded = lines_of(r.out);
	ASSERT_EQ(loaded.size(), forms.size()) << r.out;
	for (size_t i = 0; i < forms.size(); i++) {
		SCOPED_TRACE(forms[i].substr(0, forms[i].find(' ')));
		EXPECT_EQ(loaded[i], loaded_as_the_guide_says(forms[i]));
	}
}
