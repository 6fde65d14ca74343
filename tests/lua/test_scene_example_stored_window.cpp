// The scene example run by the real program under Xvfb: the first run stores its scene in a new SQLite database (read back with the sqlite3 tool), every run loads it and draws it through the camera, whose view the test works out itself.
#include <gtest/gtest.h>

#include <math.h>

#include <string>

#include "drivers/libc/temp_folder.h"
#include "lua/example_folder_support.h"
#include "support/run_program.h"
#include "support/run_tool.h"

namespace {

using test_support::line_after;

// The example's scene, as its script stores it: a camera six units in front
// of the origin looking down -z, with the default 60 degree, 4/3 projection,
// and the test cube (corners at +-1, turned any way) at the origin.
const double CAMERA_DISTANCE = 6, FOV_Y_DEGREES = 60, ASPECT = 4.0 / 3.0;
const int WIDTH = 320, HEIGHT = 240;

// How far from the origin the ray through a pixel passes.
double ray_miss_distance(double p_px, double p_py) {
	double t = tan(FOV_Y_DEGREES * M_PI / 360.0);
	double dx = (2 * (p_px + 0.5) / WIDTH - 1) * t * ASPECT;
	double dy = (2 * (p_py + 0.5) / HEIGHT - 1) * t;
	// Direction (dx, dy, -1) from (0, 0, d): the distance of the origin from that line.
	double len2 = dx * dx + dy * dy + 1;
	double cx = -dy * CAMERA_DISTANCE, cy = dx * CAMERA_DISTANCE; // (origin - eye) x direction
	return sqrt((cx * cx + cy * cy) / len2);
}

std::string sqlite(const std::string &p_db, const std::string &p_query) {
	std::string out = test_support::sqlite3_tool(p_db, p_query);
	while (!out.empty() && out.back() == '\n') {
		out.pop_back();
	}
	return out;
}

} // namespace

TEST(SceneExampleWindow, TheStoredSceneIsLoadedAndDrawnThroughItsCamera) {
	TempFolder root;
	const std::string base = example_folder::copy("scene", root.path());
	ASSERT_FALSE(base.empty());

	// The background is the loop's clear colour; the cube's faces are lit.
	const std::string background = "80,80,100";
	// The corners' rays pass far outside the cube's corners (sqrt 3 from its
	// centre); the centre's ray goes through the centre.
	ASSERT_GT(ray_miss_distance(0, 0), 2 * sqrt(3.0));
	ASSERT_LT(ray_miss_distance(WIDTH / 2, HEIGHT / 2), 0.1);
	for (int run = 0; run < 2; run++) {
		test_support::ProgramRun r = test_support::run_engine(KESTRIN_EXECUTABLE, base, { "snapshot" }, true);
		ASSERT_EQ(r.status, 0) << "run " << run << "\n" << r.out;
		EXPECT_NE(r.out.find("example (SceneNode)\n  camera (CameraNode)\n  marker (DummyNode)\n"), std::string::npos)
				<< "run " << run << "\n" << r.out;
		EXPECT_EQ(line_after(r.out, "corners "), background + " " + background + " " + background + " " + background)
				<< "run " << run;
		std::string centre = line_after(r.out, "centre ");
		EXPECT_FALSE(centre.empty()) << r.out;
		EXPECT_NE(centre, background) << "run " << run;
		// Stored once, on the first run: one row holding the root, its children inline.
		std::string db = base + "/sqlite.db";
		EXPECT_EQ(sqlite(db, "SELECT count(*), path, type FROM objects"), "1|/scenes/example|SceneNode") << "run " << run;
		for (const char *entry : { "_childs_/camera", "_childs_/marker", "projection_matrix" }) {
			EXPECT_NE(sqlite(db, std::string("SELECT instr(data, CAST('") + entry + "' AS BLOB)) FROM objects"), "0") << entry;
		}
	}
}
