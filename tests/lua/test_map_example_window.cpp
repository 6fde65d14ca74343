// The map example run by the real program under Xvfb: its ball comes to rest on the block under it, and the frame shows the map below the loop's background.
#include <gtest/gtest.h>

#include <string>

#include "drivers/libc/temp_folder.h"
#include "lua/example_folder_support.h"
#include "support/run_program.h"

using test_support::line_after;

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
