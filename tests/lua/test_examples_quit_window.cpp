// Every example that runs a main loop, started from a terminal under Xvfb, ends at the first Ctrl+C as the README says a game must: its loop asked to quit, its finish run, status 0.
#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/run_tool.h"
#include "support/temp_folder.h"

using test_support::LiveProgram;
using test_support::ProgramRun;
using test_support::TempFolder;

namespace {

struct QuitExample {
	const char *folder; // under examples/
	const char *title; // its window's; once the window shows, a quit request reaches its loop
	const char *finished; // what its finish (or its quit request) prints
	double own_end; // the seconds after which it ends by itself; 0: it never does
};

// The loops that count their frames print "N frames in S seconds" from their finish.
const QuitExample examples[] = {
	{ "window", "kestrin window example", " frames in ", 5 },
	{ "cube", "kestrin cube example", " frames in ", 10 },
	{ "scene", "kestrin scene example", " frames in ", 10 },
	{ "map", "kestrin map example", " frames in ", 10 },
	{ "menu", "kestrin menu example", "window closed", 0 },
	{ "game", "kestrin game", "the ball rests at height ", 0 },
};

// True once a window of the title shows, within about 45 seconds. Asked
// again and again: a search while other programs make and drop their
// windows may fail with an X error and find nothing.
bool window_shows(const std::string &p_title) {
	for (int i = 0; i < 900; i++) {
		if (!test_support::run_tool({ "xdotool", "search", "--onlyvisible", "--name", p_title }).empty()) {
			return true;
		}
		usleep(50000);
	}
	return false;
}

} // namespace

TEST(ExamplesQuit, EveryLoopEndsAtTheFirstCtrlC) {
	// A copy of the examples: the scene example makes its database beside its script.
	TempFolder work;
	std::filesystem::copy(std::string(KESTRIN_SOURCE_DIR) + "/examples", work.path(), std::filesystem::copy_options::recursive);
	const std::string exe = KESTRIN_EXECUTABLE;
	// Started with SIGINT's default action, as from a terminal: a shell that
	// starts a command in the background has it ignore SIGINT, and an ignored
	// signal stays ignored across exec.
	void (*int_before)(int) = signal(SIGINT, SIG_DFL);
	std::vector<std::unique_ptr<LiveProgram> > programs;
	for (const QuitExample &e : examples) {
		programs.push_back(test_support::start_engine(exe, work / e.folder, {}, true));
	}
	signal(SIGINT, int_before);

	for (size_t i = 0; i < programs.size(); i++) {
		const QuitExample &e = examples[i];
		SCOPED_TRACE(std::string("examples/") + e.folder);
		LiveProgram &program = *programs[i];
		ASSERT_TRUE(program.started());
		// (their first lines wait in the pipe's buffer until they end)
		ASSERT_TRUE(window_shows(e.title)) << program.output();
		ASSERT_EQ(kill(program.process_id(), SIGINT), 0);
	}
	for (size_t i = 0; i < programs.size(); i++) {
		const QuitExample &e = examples[i];
		SCOPED_TRACE(std::string("examples/") + e.folder);
		ProgramRun r = programs[i]->finish();
		EXPECT_FALSE(r.timed_out) << r.out;
		EXPECT_EQ(r.signal, 0) << r.out;
		EXPECT_EQ(r.status, 0) << r.out;
		size_t at = r.out.find(e.finished);
		ASSERT_NE(at, std::string::npos) << r.out;
		if (e.own_end > 0) {
			// Ended by the request, not by its own clock.
			EXPECT_LT(std::atof(r.out.c_str() + at + strlen(e.finished)), e.own_end) << r.out;
		}
	}
}
