// The GUI through the real program under Xvfb: a script builds the painter, timer, skin, root window, event translator and a button; the pointer moved onto it by xdotool shows the theme's hover colour in a glReadPixels read, a click runs the script's slot, and Escape and the window's close reach the script. The menu example's own buttons have a program of their own.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>

#include "lua/gui_program_support.h"
#include "support/lua_fixture.h"
#include "support/run_program.h"
#include "support/run_tool.h"
#include "support/temp_folder.h"
#include "lua/window_close_support.h"

namespace {

using test_support::lua_fixture;
using test_support::request_close;

using test_support::TempFolder;

struct Rgb {
	int r, g, b;
};

// The theme the script opens: every button box one flat colour, so any pixel inside shows it.
const Rgb NORMAL{ 40, 40, 200 }, HOVER{ 200, 40, 40 }, PRESSED{ 40, 200, 40 };

std::string flat_box(const char *p_name, const Rgb &p_c) {
	std::string c = std::to_string(p_c.r) + "," + std::to_string(p_c.g) + "," + std::to_string(p_c.b);
	return std::string("name = ") + p_name + "\nmode = flat\ncolor_upleft = " + c + "\ncolor_downright = " + c +
			"\ncolor_center = " + c + "\nflat_margin = 2\nmargins = 4,4,4,4\ndraw_center = true\n";
}

// The button's place in the 200 × 120 window, and the pixel sampled inside its box, clear of text and pointer.
const int BX = 40, BY = 30, BW = 120, BH = 40;
const int SAMPLE_X = BX + 3, SAMPLE_Y = BY + 3;

// The text after the prefix on the first line that starts with it; empty when none does.
std::string line_after(const std::string &p_out, const std::string &p_prefix) {
	std::istringstream in(p_out);
	std::string line;
	while (std::getline(in, line)) {
		if (line.compare(0, p_prefix.size(), p_prefix) == 0) {
			return line.substr(p_prefix.size());
		}
	}
	return std::string();
}

::testing::AssertionResult near(const std::string &p_sample, const Rgb &p_want) {
	std::istringstream in(p_sample);
	Rgb got{ -1, -1, -1 };
	in >> got.r >> got.g >> got.b;
	if (std::abs(got.r - p_want.r) <= 2 && std::abs(got.g - p_want.g) <= 2 && std::abs(got.b - p_want.b) <= 2) {
		return ::testing::AssertionSuccess();
	}
	return ::testing::AssertionFailure() << "sampled '" << p_sample << "', expected " << p_want.r << " " << p_want.g << " " << p_want.b;
}

TEST(GuiProgramWindow, HoverColourClickEscapeAndCloseReachTheScript) {
	TempFolder folder;
	const std::string ready = folder.path() + "/ready";
	// The script makes the ready file once it draws, so that input sent after it reaches a running GUI.
	folder.write("main.lua", lua_fixture("lua/gui_program_window/hover_colour_click_escape_and_close_reach_the_script.lua"));
	std::filesystem::create_directories(folder / "themes/t");
	folder.write("themes/t/skin.cfg", "[stylebox]\n" + flat_box("n", NORMAL) + flat_box("h", HOVER) + flat_box("p", PRESSED) +
			"[stylebox_list]\nBUTTON_NORMAL = n\nBUTTON_HOVER = h\nBUTTON_PRESSED = p\n");

	// The pointer goes onto the button, stays, clicks; then Escape; then the close request.
	std::thread input([&]() {
		std::string id = test_support::visible_window_id("kestrin gui program test");
		if (id.empty()) {
			return;
		}
		// A loaded machine may map the window long before the script draws: moves made
		// earlier would never reach the button.
		for (int i = 0; i < 300 && access(ready.c_str(), F_OK) != 0; i++) {
			std::this_thread::sleep_for(std::chrono::milliseconds(100));
		}
		// Beside the button first, so that the move onto it is a motion the window sees.
		test_support::run_tool({ "xdotool", "windowfocus", "--sync", id, "mousemove", "--window", id, "5", "5", "sleep", "0.3",
				"mousemove", "--window", id, std::to_string(BX + BW / 2),
				std::to_string(BY + BH / 2), "sleep", "1", "click", "1", "sleep", "1", "key", "--window", id, "Escape" });
		std::this_thread::sleep_for(std::chrono::milliseconds(1000));
		request_close(id);
	});
	test_support::ProgramRun run = test_support::run_engine(KESTRIN_EXECUTABLE, folder.path(),
			{ folder / "themes", KESTRIN_SOURCE_DIR, ready, std::to_string(BX), std::to_string(BY), std::to_string(BW),
					std::to_string(BH), std::to_string(SAMPLE_X), std::to_string(SAMPLE_Y) },
			true);
	input.join();
	const std::string &out = run.out;
	EXPECT_EQ(run.status, 0) << out;
	EXPECT_TRUE(near(line_after(out, "sample normal "), NORMAL)) << out;
	EXPECT_TRUE(near(line_after(out, "sample hover "), HOVER)) << out;
	EXPECT_NE(out.find("hover in\n"), std::string::npos) << out;
	EXPECT_NE(out.find("pressed\n"), std::string::npos) << out;
	EXPECT_NE(out.find("escape\n"), std::string::npos) << out;
	EXPECT_NE(out.find("close\n"), std::string::npos) << out;
	EXPECT_LT(out.find("pressed\n"), out.find("escape\n")) << out;
	EXPECT_LT(out.find("escape\n"), out.find("close\n")) << out;
	EXPECT_EQ(out.find("gave up"), std::string::npos) << out;
}

} // namespace
