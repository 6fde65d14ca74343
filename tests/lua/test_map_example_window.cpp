// The map example run by the real program under Xvfb: its ball comes to rest on the block under it, and the frame shows the map below the loop's background.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "drivers/libc/temp_folder.h"
#include "support/run_program.h"

using test_support::line_after;

TEST(MapExampleWindow, TheBallRestsOnTheBlocksAndTheMapIsDrawn) {
	TempFolder base;
	std::ifstream in(std::string(KESTRIN_SOURCE_DIR) + "/examples/map/main.lua");
	std::stringstream script;
	script << in.rdbuf();
	ASSERT_FALSE(script.str().empty());
	base.write("main.lua", script.str());

	test_support::ProgramRun r = test_support::run_engine(KESTRIN_EXECUTABLE, base.path(), { "snapshot" }, true);
	ASSERT_EQ(r.status, 0) << r.out;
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
