// The renderer painter driven by a main script in the real program under Xvfb: the script sets the renderer up for GUI drawing, makes bitmaps from an image and a texture, draws, and reads the frame back.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "drivers/libc/temp_folder.h"
#include "support/lua_fixture.h"
#include "support/run_program.h"

using test_support::lua_fixture;

TEST(GuiPainterScript, AScriptDrawsFillsBitmapsAndThePointerIntoTheFrame) {
	TempFolder base;
	// The script prints the ids and sizes it got, then "x y r g b" for each probe.
	base.write("main.lua", lua_fixture("lua/gui_painter_script_window/a_script_draws_fills_bitmaps_and_the_pointer_into_the_frame.lua"));
	test_support::ProgramRun run = test_support::run_engine(KESTRIN_EXECUTABLE, base.path(), {}, true);
	ASSERT_EQ(run.status, 0) << run.out;
	std::istringstream out(run.out);
	std::string ids;
	std::getline(out, ids);
	// Slots 0 and 1 hold the font atlas and the pointer; the atlas is 256 wide.
	EXPECT_EQ(ids, "2\t3\t3\t2\t2\t3\t256");
	struct Probe {
		int x, y, r, g, b;
	};
	const Probe expected[] = {
		{ 5, 4, 0, 255, 0 }, // the fill
		{ 1, 1, 0, 0, 64 }, // the background
		{ 12, 4, 0, 0, 64 }, // just right of the fill
		{ 20, 20, 0, 0, 50 }, // the image's pixels at (20, 20) on
		{ 22, 21, 160, 200, 50 },
		{ 21, 20, 80, 0, 50 },
		{ 30, 30, 250, 250, 0 }, // the texture's 2 × 3 corner
		{ 31, 32, 250, 250, 0 },
		{ 32, 30, 0, 0, 64 },
		{ 30, 33, 0, 0, 64 },
		{ 40, 8, 0, 0, 0 }, // the pointer's outlined tip at the mouse
		{ 41, 11, 255, 255, 255 }, // its white body
		{ 45, 9, 0, 0, 64 }, // right of the arrow's point
	};
	for (const Probe &p : expected) {
		int x, y, r, g, b;
		ASSERT_TRUE(out >> x >> y >> r >> g >> b) << run.out;
		EXPECT_EQ(x, p.x);
		EXPECT_EQ(y, p.y);
		EXPECT_NEAR(r, p.r, 2) << x << "," << y;
		EXPECT_NEAR(g, p.g, 2) << x << "," << y;
		EXPECT_NEAR(b, p.b, 2) << x << "," << y;
	}
}
