// The map example run by the real program under Xvfb: its ball comes to rest on the block under it, the frame shows the map below the loop's background, and its block is drawn from outside only, lit where the light falls.
#include <gtest/gtest.h>

#include <math.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "drivers/libc/temp_folder.h"
#include "lua/example_folder_support.h"
#include "support/run_program.h"
#include "support/run_tool.h"

using test_support::line_after;

namespace {

struct Vec {
	double x, y, z;
};

Vec sub(const Vec &a, const Vec &b) {
	return { a.x - b.x, a.y - b.y, a.z - b.z };
}

Vec cross(const Vec &a, const Vec &b) {
	return { a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x };
}

double dot(const Vec &a, const Vec &b) {
	return a.x * b.x + a.y * b.y + a.z * b.z;
}

// One face of the example's block: four corners, then its normal.
typedef std::array<Vec, 5> Face;

std::string example_script() {
	std::ifstream in(example_folder::source("map") + "/main.lua");
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The example's face table and the order in which it takes each face's
// corners for its two triangles, read by lua5.1 from the script's own text.
bool read_block(std::vector<Face> &r_faces, std::vector<int> &r_order) {
	std::string script = example_script();
	std::smatch table, order;
	if (!std::regex_search(script, table, std::regex("local faces = (\\{[\\s\\S]*?\\n\\t\\})")) ||
			!std::regex_search(script, order, std::regex("in ipairs\\((\\{ [0-9, ]+ \\})\\) do"))) {
		return false;
	}
	std::string out = test_support::run_tool_checked({ "lua5.1", "-e",
			"local faces = " + table[1].str() + " local order = " + order[1].str() +
					" print(#faces, #order) for _, c in ipairs(order) do io.write(c, ' ') end print()"
					" for _, f in ipairs(faces) do for _, p in ipairs(f) do io.write(p[1], ' ', p[2], ' ', p[3], ' ') end print() end" });
	std::istringstream in(out);
	size_t faces = 0, corners = 0;
	in >> faces >> corners;
	r_order.resize(corners);
	for (int &c : r_order) {
		in >> c;
	}
	r_faces.resize(faces);
	for (Face &f : r_faces) {
		for (Vec &v : f) {
			in >> v.x >> v.y >> v.z;
		}
	}
	return (bool)in;
}

// The example's block, its material and its light, as its script sets them.
const double BLOCK_HALF = 1, BLOCK_HEIGHT = 2;
const double MATERIAL[3] = { 200, 170, 110 }; // its ambient and diffuse colour
const double LIGHT_AMBIENT = 120;
const double LIGHT_DIFFUSE[3] = { 255, 240, 220 };
// The light's +Y axis, where it comes from, after its turn of 60 degrees about X
// (the turn about Y that follows leaves the axis's height alone).
const double LIGHT_HEIGHT = 0.5;
// OpenGL's own ambient light of the scene, which the renderer leaves as it is.
const double GL_SCENE_AMBIENT = 0.2;

// The colour OpenGL's lighting gives a face of the block whose normal is
// turned by p_facing (the cosine) towards the light.
std::array<double, 3> lit_colour(double p_facing) {
	std::array<double, 3> c;
	for (int i = 0; i < 3; i++) {
		double m = MATERIAL[i] / 255;
		c[i] = 255 * (m * (LIGHT_AMBIENT / 255 + GL_SCENE_AMBIENT) + std::max(p_facing, 0.0) * m * LIGHT_DIFFUSE[i] / 255);
	}
	return c;
}

std::array<int, 3> colour_of(const std::string &p_text) {
	std::array<int, 3> c = { -1, -1, -1 };
	sscanf(p_text.c_str(), "%d,%d,%d", &c[0], &c[1], &c[2]);
	return c;
}

// The example in a folder of its own, its camera at the place given.
test_support::ProgramRun run_with_camera(const TempFolder &p_root, const std::vector<std::string> &p_place) {
	const std::string base = example_folder::copy("map", p_root.path());
	EXPECT_FALSE(base.empty());
	std::vector<std::string> args = { "snapshot" };
	args.insert(args.end(), p_place.begin(), p_place.end());
	return test_support::run_engine(KESTRIN_EXECUTABLE, base, args, true);
}

} // namespace

TEST(MapExampleWindow, TheBallRestsOnTheBlocksAndTheMapIsDrawn) {
	TempFolder root;
	const std::string base = example_folder::copy("map", root.path());
	ASSERT_FALSE(base.empty());

	test_support::ProgramRun r = test_support::run_engine(KESTRIN_EXECUTABLE, base, { "snapshot" }, true);
	ASSERT_EQ(r.status, 0) << r.out;
	// Started by the path of its main script, from the folder above, it finds the shared folder as well.
	std::string exe = KESTRIN_EXECUTABLE;
	test_support::ProgramRun by_path = test_support::run_program(exe, { exe, "map/main.lua", "snapshot" }, root.path(),
			test_support::engine_environment(true), test_support::engine_limits());
	ASSERT_EQ(by_path.status, 0) << by_path.out;
	EXPECT_EQ(by_path.out, r.out);
	EXPECT_EQ(line_after(r.out, "map "), "3 12 12") << r.out;
	// Dropped over the cell at column 6, row 6 of the platform: it rests on
	// the block's top (one floor, 2 units) at its radius (0.5), where it fell.
	double x = 0, y = 0, z = 0;
	ASSERT_EQ(sscanf(line_after(r.out, "ball ").c_str(), "%lf %lf %lf", &x, &y, &z), 3) << r.out;
	EXPECT_NEAR(x, 12.5, 0.01);
	EXPECT_NEAR(y, 2.0 + 0.5, 0.05);
	EXPECT_NEAR(z, 12.5, 0.01);
	// The camera looks down at the platform's middle; the map does not reach
	// the frame's corners, which keep the loop's clear colour.
	const std::string background = "80,80,100";
	EXPECT_EQ(line_after(r.out, "corners "), background + " " + background + " " + background + " " + background);
	std::string centre = line_after(r.out, "centre ");
	EXPECT_FALSE(centre.empty()) << r.out;
	EXPECT_NE(centre, background);
}

// The renderer draws a triangle from the side where its corners run
// clockwise; each of the block's faces must show that side outwards, along
// its normal, and lie on the block's surface.
TEST(MapExample, EveryFaceOfTheBlockRunsClockwiseSeenFromOutside) {
	std::vector<Face> faces;
	std::vector<int> order;
	ASSERT_TRUE(read_block(faces, order));
	ASSERT_EQ(faces.size(), 6u);
	ASSERT_EQ(order.size(), 6u);
	const Vec centre = { 0, BLOCK_HEIGHT / 2, 0 };
	for (size_t i = 0; i < faces.size(); i++) {
		const Face &f = faces[i];
		const Vec &normal = f[4];
		std::string name = "face " + std::to_string(i + 1);
		for (int k = 0; k < 4; k++) {
			Vec out = sub(f[k], centre);
			// On the face's side of the block, whose half extents are 1, 1 and 1.
			EXPECT_DOUBLE_EQ(dot(out, normal), BLOCK_HALF) << name << " corner " << k + 1;
		}
		for (int t = 0; t < 2; t++) {
			const Vec &a = f[order[3 * t] - 1], &b = f[order[3 * t + 1] - 1], &c = f[order[3 * t + 2] - 1];
			// Seen from the normal's side of a right-handed frame, counter-clockwise
			// corners turn their cross product towards the viewer.
			EXPECT_LT(dot(cross(sub(b, a), sub(c, a)), normal), 0) << name << " triangle " << t + 1;
		}
	}
}

// A camera straight above a block of the platform (column 3, row 4, far from
// the ball and the wall, near enough that the block itself is drawn, not a
// far-view bundle) sees its top, lit by the light from above.
TEST(MapExampleWindow, ACameraAboveABlockSeesItsTopLit) {
	TempFolder root;
	test_support::ProgramRun r = run_with_camera(root, { "7", "12", "9", "90" });
	ASSERT_EQ(r.status, 0) << r.out;
	std::array<int, 3> centre = colour_of(line_after(r.out, "centre "));
	std::array<double, 3> lit = lit_colour(LIGHT_HEIGHT);
	std::array<double, 3> unlit = lit_colour(-LIGHT_HEIGHT);
	for (int i = 0; i < 3; i++) {
		EXPECT_NEAR(centre[i], lit[i], 3) << "channel " << i << ": " << line_after(r.out, "centre ");
		EXPECT_GT(lit[i] - unlit[i], 40);
	}
}

// Inside a block, looking down at its bottom: every face of it turns its
// drawn side outwards, so the camera sees through them all to the loop's
// background.
TEST(MapExampleWindow, ACameraInsideABlockSeesNoneOfItsFaces) {
	TempFolder root;
	test_support::ProgramRun r = run_with_camera(root, { "7", "1", "9", "90" });
	ASSERT_EQ(r.status, 0) << r.out;
	const std::string background = "80,80,100";
	EXPECT_EQ(line_after(r.out, "centre "), background) << r.out;
	EXPECT_EQ(line_after(r.out, "corners "), background + " " + background + " " + background + " " + background);
}
