// The README's game (examples/game) through the real program under Xvfb: every line of it runs, the ball comes to rest on the floor, lit on the side the camera sees, the floor shows where the camera sees it, the scene shows around the GUI button that xdotool clicks, the click is heard, and the README shows the script as it is.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "lua/gui_program_support.h"
#include "support/run_program.h"
#include "support/run_tool.h"
#include "support/temp_folder.h"
#include "lua/window_close_support.h"

// Last: Xlib's macros (None, Bool) would rename what the headers above declare.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using test_support::ProgramRun;
using test_support::TempFolder;

namespace {

using test_support::request_close;

const int WIDTH = 320, HEIGHT = 240;
const unsigned CLEAR_RGB = (40u << 16) | (50u << 8) | 80u; // the script's clear colour

std::string game_folder() {
	return std::string(KESTRIN_SOURCE_DIR) + "/examples/game";
}

std::string read_text(const std::string &p_path) {
	std::ifstream in(p_path, std::ios::binary);
	std::ostringstream s;
	s << in.rdbuf();
	return s.str();
}

// The lines of the script that hold code, from Debian's Lua compiler listing:
// every instruction's line, but for each function's closing return, which a
// function that returns on its own never reaches.
std::set<int> code_lines(const std::string &p_script) {
	std::string listing = test_support::run_tool_checked({ "luac5.1", "-o", "/dev/null", "-l", p_script });
	std::set<int> lines;
	std::istringstream in(listing);
	std::string row;
	int pending = 0; // the line of the function's last instruction so far
	bool pending_return = false;
	auto settle = [&]() {
		if (pending && !pending_return) {
			lines.insert(pending);
		}
		pending = 0;
	};
	while (std::getline(in, row)) {
		if (row.rfind("main <", 0) == 0 || row.rfind("function <", 0) == 0) {
			settle();
			continue;
		}
		size_t open = row.find('['), close = row.find(']');
		if (row.empty() || row[0] != '\t' || open == std::string::npos || close == std::string::npos) {
			continue;
		}
		if (pending) {
			lines.insert(pending);
		}
		pending = std::stoi(row.substr(open + 1, close - open - 1));
		pending_return = row.find("RETURN", close) != std::string::npos;
	}
	settle();
	return lines;
}

std::set<int> lines_that_ran(const std::string &p_out) {
	std::set<int> ran;
	std::istringstream words(test_support::line_after(p_out, "ran lines "));
	int n;
	while (words >> n) {
		ran.insert(n);
	}
	return ran;
}

// The window's pixel as 0xRRGGBB, read back from the X server; ~0 when it cannot be read.
unsigned window_pixel(const std::string &p_window, int p_x, int p_y) {
	Display *d = XOpenDisplay(nullptr);
	if (!d) {
		return ~0u;
	}
	unsigned rgb = ~0u;
	XImage *image = XGetImage(d, (Window)std::stoul(p_window), p_x, p_y, 1, 1, AllPlanes, ZPixmap);
	if (image) {
		unsigned long p = XGetPixel(image, 0, 0);
		rgb = (unsigned)(((p & image->red_mask) >> 16) << 16 | ((p & image->green_mask) >> 8) << 8 | (p & image->blue_mask));
		XDestroyImage(image);
	}
	XCloseDisplay(d);
	return rgb;
}

// Waits (ten seconds at most) until the middle of the view has shown the
// ball for a third of a second without a break: falling, it crosses the
// middle in under a tenth, so it has landed where it rests.
bool rests_in_the_middle(const std::string &p_window) {
	const long long start = test_support::now_msec();
	long long shown_since = -1;
	while (test_support::now_msec() - start < 10000) {
		long long now = test_support::now_msec();
		unsigned centre = window_pixel(p_window, WIDTH / 2, HEIGHT / 2);
		// Black: the window shows no frame yet.
		if (centre == CLEAR_RGB || centre == 0 || centre == ~0u) {
			shown_since = -1;
		} else if (shown_since < 0) {
			shown_since = now;
		} else if (now - shown_since >= 330) {
			return true;
		}
		usleep(20 * 1000);
	}
	return false;
}

// The script's scene, restated: the camera's place and the default
// projection (60 degrees vertically, aspect 4/3), the light and the materials.
const double PI = 3.14159265358979323846;
const double CAMERA[3] = { 0, 1, 6 };
const double FOV_Y = 60, ASPECT = 4.0 / 3.0;
const double LIGHT_TURN_X = 50; // degrees, about X
const double LIGHT_AMBIENT[3] = { 60, 60, 60 }, LIGHT_DIFFUSE[3] = { 255, 240, 200 };
const double BALL[3] = { 200, 60, 30 }, FLOOR[3] = { 90, 140, 90 }; // ambient and diffuse alike, no specular
// GL's own scene ambient, which the renderer leaves as it is.
const double SCENE_AMBIENT = 0.2;

// A directional light arrives from its matrix's +Y side: the +Y axis turned
// about X by the angle is (0, cos, sin).
void light_towards(double r_l[3]) {
	double a = LIGHT_TURN_X * PI / 180;
	r_l[0] = 0;
	r_l[1] = std::cos(a);
	r_l[2] = std::sin(a);
}

// Fixed-function lighting of one directional light on a material whose
// ambient and diffuse colours are both p_material (0..255 each), for the unit
// normal p_n: ambient (scene and light) plus diffuse by Lambert's cosine law,
// clamped per channel, as 0xRRGGBB.
unsigned lambert(const double p_material[3], const double p_n[3]) {
	double l[3];
	light_towards(l);
	double cosine = std::max(0.0, p_n[0] * l[0] + p_n[1] * l[1] + p_n[2] * l[2]);
	unsigned rgb = 0;
	for (int c = 0; c < 3; c++) {
		double m = p_material[c] / 255;
		double v = m * (SCENE_AMBIENT + LIGHT_AMBIENT[c] / 255) + cosine * m * LIGHT_DIFFUSE[c] / 255;
		v = std::min(1.0, v);
		rgb = rgb << 8 | (unsigned)std::lround(v * 255);
	}
	return rgb;
}

// The window pixel (x right, y down) where the camera (unturned, looking
// along -Z) shows the world point p, through a perspective of FOV_Y and ASPECT.
void project(const double p_world[3], int &r_x, int &r_y) {
	double x = p_world[0] - CAMERA[0], y = p_world[1] - CAMERA[1], z = p_world[2] - CAMERA[2];
	double f = 1 / std::tan(FOV_Y * PI / 360);
	double ndc_x = f / ASPECT * x / -z, ndc_y = f * y / -z;
	r_x = (int)std::floor((ndc_x + 1) / 2 * WIDTH);
	r_y = (int)std::floor((1 - ndc_y) / 2 * HEIGHT);
}

// Whether every channel of a is within p_tolerance of b's.
bool near_rgb(unsigned p_a, unsigned p_b, int p_tolerance) {
	for (int shift = 0; shift < 24; shift += 8) {
		int a = (int)(p_a >> shift & 0xff), b = (int)(p_b >> shift & 0xff);
		if (std::abs(a - b) > p_tolerance) {
			return false;
		}
	}
	return true;
}

std::string hex(unsigned p_rgb) {
	char text[16];
	snprintf(text, sizeof(text), "%06x", p_rgb);
	return text;
}

// The loudest sample sox finds in the sound the disk driver wrote (44100 Hz,
// 16-bit stereo); stat reports on the error output, which the argument vector
// hands to the standard output.
double loudest(const std::string &p_raw) {
	std::string stat = test_support::run_tool({ "sh", "-c", "exec \"$@\" 2>&1", "sh", "sox", "-t", "raw", "-r", "44100", "-e",
			"signed-integer", "-b", "16", "-c", "2", p_raw, "-n", "stat" });
	std::string label = "Maximum amplitude:";
	size_t at = stat.find(label);
	return at == std::string::npos ? -1 : std::atof(stat.c_str() + at + label.size());
}

} // namespace

TEST(GameExample, TheReadmeShowsTheScriptAsItIs) {
	std::string readme = read_text(std::string(KESTRIN_SOURCE_DIR) + "/README.md");
	size_t section = readme.find("\n## Writing a game\n");
	ASSERT_NE(section, std::string::npos);
	size_t start = readme.find("\n```lua\n", section);
	ASSERT_NE(start, std::string::npos);
	start += 8;
	size_t end = readme.find("\n```\n", start);
	ASSERT_NE(end, std::string::npos);
	EXPECT_EQ(readme.substr(start, end - start + 1), read_text(game_folder() + "/main.lua"));
}

TEST(GameExample, EveryLineRunsAndTheSceneShowsAroundTheButton) {
	TempFolder work;
	std::string heard = work / "heard.raw";
	std::string exe = KESTRIN_EXECUTABLE;
	std::string wrapper = std::string(KESTRIN_SOURCE_DIR) + "/tests/lua/game_example_lines.lua";
	// The wrapper is the main script; the game folder, as the working directory, holds the resources.
	test_support::ProgramLimits limits;
	limits.time_msec = 90000;
	test_support::LiveProgram game(exe, { exe, wrapper }, game_folder(),
			{ { "SDL_VIDEODRIVER", "x11" }, { "SDL_AUDIODRIVER", "disk" }, { "SDL_DISKAUDIOFILE", heard } }, limits);
	ASSERT_TRUE(game.started());
	ASSERT_TRUE(game.wait_line("game running", nullptr, 60000)) << game.output();
	std::string window = test_support::visible_window_id("kestrin game");
	ASSERT_FALSE(window.empty());

	// A fall of 3 units takes under a second: the ball has come to rest
	// before the button (at (10, 10), some 20 pixels high) drops it again.
	EXPECT_TRUE(rests_in_the_middle(window)) << "the ball did not come to rest";
	ASSERT_TRUE(gui_program::xdotool(window, gui_program::click_words(window, 22, 20)));
	EXPECT_TRUE(game.wait_line("dropped", nullptr)) << game.output();
	// The ball leaves the middle of the view at once and falls back into it.
	long long dropped_at = test_support::now_msec(), back_after = -1;
	bool left = false;
	while (test_support::now_msec() - dropped_at < 6000 && back_after < 0) {
		bool clear = window_pixel(window, WIDTH / 2, HEIGHT / 2) == CLEAR_RGB;
		left = left || clear;
		if (left && !clear) {
			back_after = test_support::now_msec() - dropped_at;
		}
		usleep(20 * 1000);
	}
	EXPECT_TRUE(left) << "the ball did not leave its rest";
	EXPECT_GE(back_after, 0) << "the ball did not come back";
	usleep(1000 * 1000);

	unsigned centre = window_pixel(window, WIDTH / 2, HEIGHT / 2);
	unsigned top_right = window_pixel(window, WIDTH - 4, 4);
	unsigned above_floor = window_pixel(window, 4, HEIGHT / 2 - 20);
	unsigned on_button = window_pixel(window, 14, 14);
	EXPECT_EQ(hex(top_right), hex(CLEAR_RGB)) << "the GUI hides the scene";
	EXPECT_EQ(hex(above_floor), hex(CLEAR_RGB)) << "the GUI hides the scene";
	EXPECT_NE(hex(on_button), hex(CLEAR_RGB)) << "no button drawn";

	// The ball at rest (centre at the camera's height) shows the middle of the
	// view its point facing the camera, normal +Z, lit by the light's cosine.
	const double towards_camera[3] = { 0, 0, 1 }, up[3] = { 0, 1, 0 };
	unsigned lit_ball = lambert(BALL, towards_camera);
	EXPECT_TRUE(near_rgb(centre, lit_ball, 6)) << "the ball's side facing the camera: " << hex(centre) << ", lit " << hex(lit_ball);
	// A floor point left of the ball and nearer the camera, where the camera sees it.
	const double floor_point[3] = { -2, 0, 2 };
	int floor_x = 0, floor_y = 0;
	project(floor_point, floor_x, floor_y);
	ASSERT_TRUE(floor_x > 0 && floor_x < WIDTH && floor_y > HEIGHT / 2 && floor_y < HEIGHT) << floor_x << "," << floor_y;
	unsigned floor_seen = window_pixel(window, floor_x, floor_y);
	unsigned lit_floor = lambert(FLOOR, up);
	EXPECT_TRUE(near_rgb(floor_seen, lit_floor, 4)) << "the floor at " << floor_x << "," << floor_y << ": " << hex(floor_seen) << ", lit " << hex(lit_floor);

	ASSERT_TRUE(request_close(window));
	ProgramRun r = game.finish(60000);
	ASSERT_EQ(r.status, 0) << r.out;
	std::string rest = test_support::line_after(r.out, "the ball rests at height ");
	ASSERT_FALSE(rest.empty()) << r.out;
	// A sphere of radius 1 on the plane y = 0.
	EXPECT_NEAR(std::atof(rest.c_str()), 1.0, 0.05) << r.out;

	std::set<int> ran = lines_that_ran(r.out);
	std::set<int> code = code_lines(game_folder() + "/main.lua");
	ASSERT_GT(code.size(), 60u);
	std::vector<int> missed;
	for (int line : code) {
		if (!ran.count(line)) {
			missed.push_back(line);
		}
	}
	std::ostringstream shown;
	for (int line : missed) {
		shown << " " << line;
	}
	EXPECT_TRUE(missed.empty()) << "lines of examples/game/main.lua that never ran:" << shown.str() << "\n" << r.out;

	// The click's sound reached the output: sox finds it above the silence.
	EXPECT_GT(loudest(heard), 0.05);
}
