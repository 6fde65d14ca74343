// A scroll box and a list box through the real program under Xvfb: the wheel and a click on the bar, sent by xdotool, scroll the box's frame, and a click and keys on the list reach the script's selection slot.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <cmath>
#include <sstream>
#include <string>
#include <thread>

#include "support/lua_fixture.h"
#include "support/run_program.h"
#include "support/run_tool.h"
#include "support/temp_folder.h"

namespace {

using test_support::lua_fixture;
using test_support::TempFolder;

struct Place {
	int x = 0, y = 0, w = 0, h = 0;
};

Place place_of(const std::string &p_text, const std::string &p_name) {
	Place p;
	std::istringstream in(test_support::line_after(p_text, p_name + " "));
	in >> p.x >> p.y >> p.w >> p.h;
	return p;
}

TEST(ScrollListProgramWindow, TheWheelAndTheBarScrollAndTheListReportsSelections) {
	TempFolder folder;
	const std::string ready = folder.path() + "/ready";
	// The script writes the places it laid out into the ready file once it draws, so that
	// input sent after the file appears reaches a running GUI at known points.
	folder.write("main.lua", lua_fixture("lua/scroll_list_program_window/the_wheel_and_the_bar_scroll_and_the_list_reports_selections.lua"));
	// Containers without margins, so that the bars and the list get room to be clicked in.
	std::filesystem::create_directories(folder / "themes/bare");
	folder.write("themes/bare/skin.cfg", "[stylebox]\nname = bare\nmode = flat\ncolor_upleft = 24,24,32\n"
			"color_downright = 24,24,32\ncolor_center = 24,24,32\nflat_margin = 0\nmargins = 0,0,0,0\ndraw_center = true\n"
			"[stylebox_list]\nCONTAINER = bare\nROOT_CONTAINER = bare\n");
	std::string places;
	std::thread input([&]() {
		std::string id = test_support::visible_window_id("kestrin scroll program test");
		if (id.empty()) {
			return;
		}
		for (int i = 0; i < 300 && access(ready.c_str(), F_OK) != 0; i++) {
			std::this_thread::sleep_for(std::chrono::milliseconds(100));
		}
		places = test_support::read_file(ready);
		Place view = place_of(places, "view"), bar = place_of(places, "bar"), list = place_of(places, "list");
		auto at = [](int p_x, int p_y) { return std::vector<std::string>{ std::to_string(p_x), std::to_string(p_y) }; };
		std::vector<std::string> cmd = { "xdotool", "windowfocus", "--sync", id, "mousemove", "--window", id };
		auto add = [&](std::vector<std::string> p_words) { cmd.insert(cmd.end(), p_words.begin(), p_words.end()); };
		add(at(view.x + 20, view.y + 20));
		// Wheel down, then up, over the scrolled frame.
		add({ "sleep", "0.5", "click", "5", "sleep", "0.5", "click", "4", "sleep", "0.5" });
		// A click on the bar's track below its grabber.
		add({ "mousemove", "--window", id });
		add(at(bar.x + bar.w / 2, bar.y + bar.h - 2));
		add({ "sleep", "0.5", "click", "1", "sleep", "0.5" });
		// A click on the list, then Down and End.
		add({ "mousemove", "--window", id });
		add(at(list.x + 20, list.y + list.h / 2));
		add({ "sleep", "0.5", "click", "1", "sleep", "0.5", "key", "--window", id, "Down", "sleep", "0.5", "key", "--window", id,
				"End" });
		test_support::run_tool(cmd);
	});
	test_support::ProgramRun run = test_support::run_engine(KESTRIN_EXECUTABLE, folder.path(),
			{ folder / "themes", KESTRIN_SOURCE_DIR, ready }, true);
	input.join();
	const std::string &out = run.out;
	EXPECT_EQ(run.status, 0) << out;
	EXPECT_EQ(out.find("gave up"), std::string::npos) << out;
	ASSERT_FALSE(places.empty()) << out;
	double page = atof(test_support::line_after(out, "page ").c_str());
	Place view = place_of(places, "view");
	EXPECT_EQ(page, view.h) << out;
	// The wheel moves an eighth of the page each way and the track click a page
	// on; the range keeps each value inside 0 to 300 - page, to the nearest pixel.
	auto kept = [&](double p_value) { return std::floor(std::max(0.0, std::min(p_value, 300 - page)) + 0.5); };
	double down = kept(page / 8), up = kept(down - page / 8), paged = kept(up + page);
	std::ostringstream want;
	want << "v " << down << "\n";
	if (up != down) {
		want << "v " << up << "\n";
	}
	want << "v " << paged << "\n";
	EXPECT_NE(out.find(want.str()), std::string::npos) << "expected\n" << want.str() << "in\n" << out;
	// Whichever line the click found, Down selects the next one and End the last.
	std::istringstream sel(test_support::line_after(out, "selected "));
	int first = -1;
	sel >> first;
	ASSERT_GE(first, 0) << out;
	ASSERT_LT(first, 28) << out;
	std::string lines = "selected " + std::to_string(first) + " line " + std::to_string(first) + "\nselected " +
			std::to_string(first + 1) + " line " + std::to_string(first + 1) + "\nselected 29 line 29\n";
	EXPECT_NE(out.find(lines), std::string::npos) << "expected\n" << lines << "in\n" << out;
	EXPECT_NE(out.find("done\n"), std::string::npos) << out;
}

} // namespace
