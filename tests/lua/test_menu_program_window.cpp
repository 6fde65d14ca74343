// The menu example through the real program under Xvfb: its buttons clicked by xdotool act, are pressed by their underlined letters, and are still hit where they are drawn after the window is resized.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "lua/gui_program_support.h"
#include "support/run_program.h"
#include "support/run_tool.h"

namespace {

struct Rgb {
	int r, g, b;
};

// The menu example's window.
const int MENU_WIDTH = 640, MENU_HEIGHT = 600;

struct MenuButton {
	std::string text;
	int x, y, w, h;
};

// The example's buttons as its snapshot run prints them.
std::vector<MenuButton> menu_buttons(const std::string &p_out) {
	std::vector<MenuButton> buttons;
	std::istringstream in(p_out);
	std::string line;
	while (std::getline(in, line)) {
		std::istringstream words(line);
		std::string tag, at, size;
		MenuButton b;
		if (words >> tag >> b.text >> at >> b.x >> b.y >> size >> b.w >> b.h && tag == "button" && at == "at" && size == "size") {
			buttons.push_back(b);
		}
	}
	return buttons;
}

// Clicks the example's buttons in turn, once its menu is drawn, then presses the keys; what it printed.
std::string click_menu(const std::vector<std::string> &p_buttons, const std::vector<std::string> &p_keys) {
	gui_program::MenuRun run;
	EXPECT_TRUE(run.ready) << run.output();
	if (run.ready) {
		for (const std::string &b : p_buttons) {
			EXPECT_TRUE(run.click("menu." + b)) << b;
		}
		EXPECT_TRUE(run.keys(p_keys));
	}
	test_support::ProgramRun end = run.finish();
	EXPECT_EQ(end.status, 0) << end.out;
	return end.out;
}

TEST(GuiProgramWindow, TheMenuExampleLaysOutItsButtonsAndTheyAct) {
	test_support::ProgramRun shot =
			test_support::run_engine(KESTRIN_EXECUTABLE, std::string(KESTRIN_SOURCE_DIR) + "/examples/menu", { "snapshot" }, true);
	ASSERT_EQ(shot.status, 0) << shot.out;
	// Both music streams were made and started.
	EXPECT_NE(shot.out.find("music playing\n"), std::string::npos) << shot.out;
	std::vector<MenuButton> b = menu_buttons(shot.out);
	ASSERT_EQ(b.size(), 3u) << shot.out;
	EXPECT_EQ(b[0].text, "Play");
	EXPECT_EQ(b[1].text, "Options");
	EXPECT_EQ(b[2].text, "Quit");
	for (size_t i = 0; i < b.size(); i++) {
		// One column, centred in the window, top to bottom without overlap.
		EXPECT_EQ(b[i].x, b[0].x) << b[i].text;
		EXPECT_EQ(b[i].w, b[0].w) << b[i].text;
		EXPECT_LE(std::abs(b[i].x + b[i].w / 2 - MENU_WIDTH / 2), 1) << b[i].text;
		EXPECT_GT(b[i].h, 0) << b[i].text;
		EXPECT_LE(b[i].y + b[i].h, MENU_HEIGHT) << b[i].text;
		if (i > 0) {
			EXPECT_GE(b[i].y, b[i - 1].y + b[i - 1].h) << b[i].text;
		}
	}
	std::string out = click_menu({ "Play", "Options" }, { "Escape" });
	EXPECT_NE(out.find("Play pressed\n"), std::string::npos) << out;
	EXPECT_NE(out.find("Options opened\n"), std::string::npos) << out;
	EXPECT_NE(out.find("Escape\n"), std::string::npos) << out;

	out = click_menu({ "Quit" }, {});
	EXPECT_NE(out.find("Quit pressed\n"), std::string::npos) << out;
}

// The underlined letters of Play, Options and Close (on the second window)
// and Quit press them, alone or with Alt, while no dialog is open; with
// Control they press nothing, and while a dialog is open the letters are the
// dialog's.
TEST(GuiProgramWindow, TheMenuButtonsUnderlinedLettersPressThem) {
	gui_program::MenuRun run;
	ASSERT_TRUE(run.ready) << run.output();
	std::string rest;
	ASSERT_TRUE(run.keys({ "p" }));
	EXPECT_TRUE(run.wait_line("Play pressed", &rest)) << run.output();
	ASSERT_TRUE(run.keys({ "alt+o" }));
	EXPECT_TRUE(run.wait_line("Options opened", &rest)) << run.output();
	ASSERT_TRUE(run.keys({ "c" }));
	EXPECT_TRUE(run.wait_line("Options closed", &rest)) << run.output();
	ASSERT_TRUE(run.keys({ "ctrl+p", "ctrl+q" }));
	ASSERT_TRUE(run.open("Message", "message", &rest)) << run.output();
	ASSERT_TRUE(run.keys({ "q", "p", "Escape" }));
	EXPECT_EQ(run.answer("message"), "cancel") << run.output();
	ASSERT_TRUE(run.keys({ "alt+q" }));
	test_support::ProgramRun end = run.finish();
	EXPECT_EQ(end.status, 0) << end.out;
	EXPECT_EQ(gui_program::count_lines(end.out, "Play pressed"), 1) << end.out;
	EXPECT_EQ(gui_program::count_lines(end.out, "Quit pressed"), 1) << end.out;
	// Quit came last, after the dialog had answered.
	EXPECT_LT(end.out.find("message cancel\n"), end.out.find("Quit pressed\n")) << end.out;
}

// A pixel of the window as the X server holds it (what is on the screen),
// or (-1, -1, -1) when it cannot be read.
Rgb screen_pixel(const std::string &p_window_id, int p_x, int p_y) {
	Rgb c{ -1, -1, -1 };
	Display *d = XOpenDisplay(nullptr);
	if (!d) {
		return c;
	}
	XImage *image = XGetImage(d, (Window)std::stoul(p_window_id), p_x, p_y, 1, 1, AllPlanes, ZPixmap);
	if (image) {
		unsigned long p = XGetPixel(image, 0, 0);
		// A 24-bit TrueColor visual: red, green and blue bytes from high to low.
		c = Rgb{ (int)((p >> 16) & 0xff), (int)((p >> 8) & 0xff), (int)(p & 0xff) };
		XDestroyImage(image);
	}
	XCloseDisplay(d);
	return c;
}

bool same_colour(const Rgb &p_a, const Rgb &p_b) {
	return std::abs(p_a.r - p_b.r) <= 2 && std::abs(p_a.g - p_b.g) <= 2 && std::abs(p_a.b - p_b.b) <= 2;
}

// The example's theme (themes/plain): the centre of a button's box, normal
// and under the pointer, and the backdrop around the menu.
const Rgb THEME_BUTTON{ 50, 70, 170 }, THEME_BUTTON_HOVER{ 190, 60, 50 }, THEME_BACKDROP{ 24, 24, 32 };

// After the window is resized the menu is laid out again, centred in the new
// size: it is drawn there (read back from the screen) and a click on the
// drawn Quit button presses Quit.
TEST(GuiProgramWindow, AfterAResizeTheMenuIsDrawnAndHitWhereItIs) {
	const int W = 820, H = 700;
	gui_program::MenuRun run;
	ASSERT_TRUE(run.ready) << run.output();
	gui_program::Place before = gui_program::place_of(run.output(), "menu.Quit");
	ASSERT_TRUE(before.found) << run.output();
	std::string window = test_support::visible_window_id("kestrin menu example");
	ASSERT_FALSE(window.empty());
	test_support::run_tool({ "xdotool", "windowsize", "--sync", window, std::to_string(W), std::to_string(H) });
	std::string rest;
	ASSERT_TRUE(run.wait_line("resized ", &rest)) << run.output();
	EXPECT_EQ(rest, std::to_string(W) + " " + std::to_string(H));
	ASSERT_TRUE(run.wait_line("menu ready", &rest)) << run.output();
	// A centre container moves its content by half of what the window grew.
	gui_program::Place quit = gui_program::place_of(run.output(), "menu.Quit");
	EXPECT_LE(std::abs(quit.x - (before.x + (W - MENU_WIDTH) / 2)), 1) << run.output();
	EXPECT_LE(std::abs(quit.y - (before.y + (H - MENU_HEIGHT) / 2)), 1) << run.output();
	EXPECT_EQ(quit.w, before.w);
	EXPECT_EQ(quit.h, before.h);
	// Inside the box near its left end (clear of the centred text and of the
	// box's two-pixel edge), and just left of it on the backdrop.
	Rgb inside = screen_pixel(window, quit.x + 5, quit.centre_y());
	EXPECT_TRUE(same_colour(inside, THEME_BUTTON) || same_colour(inside, THEME_BUTTON_HOVER))
			<< inside.r << " " << inside.g << " " << inside.b;
	Rgb outside = screen_pixel(window, quit.x - 4, quit.centre_y());
	EXPECT_TRUE(same_colour(outside, THEME_BACKDROP)) << outside.r << " " << outside.g << " " << outside.b;
	ASSERT_TRUE(run.click("menu.Quit"));
	test_support::ProgramRun end = run.finish();
	EXPECT_EQ(end.status, 0) << end.out;
	EXPECT_NE(end.out.find("Quit pressed\n"), std::string::npos) << end.out;
	EXPECT_EQ(end.out.find("shown "), std::string::npos) << end.out;
}

} // namespace
