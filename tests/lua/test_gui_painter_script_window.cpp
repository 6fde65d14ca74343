// The renderer painter driven by a main script in the real program under Xvfb: the script sets the renderer up for GUI drawing, makes bitmaps from an image and a texture, draws, and reads the frame back.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "drivers/libc/temp_folder.h"
#include "support/run_program.h"

namespace {

// The script prints the ids and sizes it got, then "x y r g b" for each probe.
const char *const SCRIPT =
		"local W, H = 64, 64\n"
		"local main = Main:create(VideoMode(W, H, false, false))\n"
		"assert(main, 'no application object')\n"
		"local renderer = Renderer:get_singleton()\n"
		"assert(renderer and renderer:can_render(), 'no renderer')\n"
		"local painter = PainterRenderer()\n"
		"painter:set_screen_size(GUI.Point(W, H))\n"
		"painter:reset_local_rect_stack()\n"
		"local image = Image(3, 2, Image.FORMAT_RGB)\n"
		"for y = 0, 1 do for x = 0, 2 do image:put_pixel(x, y, Color(80 * x, 200 * y, 50, 255)) end end\n"
		"local from_image = painter:create_bitmap_from_image(image, 'picture')\n"
		"local texture = renderer:create_texture()\n"
		"assert(texture:create(4, 4, Image.FORMAT_RGB, 0) == 0)\n"
		"local fill = Image(4, 4, Image.FORMAT_RGB)\n"
		"for y = 0, 3 do for x = 0, 3 do fill:put_pixel(x, y, Color(250, 250, 0, 255)) end end\n"
		"assert(texture:paste_area(0, 0, fill) == 0)\n"
		"local from_texture = painter:create_bitmap_from_texture(texture, 2, 3)\n"
		"local s1, s2 = painter:get_bitmap_size(from_image), painter:get_bitmap_size(from_texture)\n"
		"print(from_image, from_texture, s1.x, s1.y, s2.x, s2.y, painter:get_bitmap_size(0).x)\n"
		"local shot = renderer:create_texture()\n"
		"assert(shot:create(W, H, Image.FORMAT_RGB, 0) == 0)\n"
		"renderer:set_viewport(0, 0, W, H)\n"
		"renderer:frame_begin()\n"
		"renderer:render_clear(Renderer.CLEAR_COLOR_DEPTH, Color(0, 0, 64, 255), 1)\n"
		"local projection = Matrix4()\n"
		"projection:set_orthogonal(0, W, H, 0, -1, 1)\n"
		"renderer:render_set_matrix(Renderer.MATRIX_PROJECTION, projection)\n"
		"renderer:render_set_matrix(Renderer.MATRIX_CAMERA, Matrix4())\n"
		"renderer:render_primitive_set_material(renderer:get_gui_material())\n"
		"painter:draw_fill_rect(GUI.Point(2, 2), GUI.Point(10, 5), GUI.Color(0, 255, 0))\n"
		"painter:draw_bitmap(from_image, GUI.Point(20, 20))\n"
		"painter:draw_bitmap(from_texture, GUI.Point(30, 30))\n"
		"painter:draw_cursor(GUI.Point(40, 8))\n"
		"renderer:render_to_texture(shot)\n"
		"renderer:frame_end()\n"
		"local frame = Image()\n"
		"assert(shot:copy_area(0, 0, W, H, frame) == 0)\n"
		"for _, p in ipairs({ {5, 4}, {1, 1}, {12, 4}, {20, 20}, {22, 21}, {21, 20}, {30, 30}, {31, 32}, {32, 30}, {30, 33},\n"
		"                     {40, 8}, {41, 11}, {45, 9} }) do\n"
		"  local c = frame:get_pixel(p[1], p[2])\n"
		"  print(p[1], p[2], c.r, c.g, c.b)\n"
		"end\n"
		"painter:delete()\n";

} // namespace

TEST(GuiPainterScript, AScriptDrawsFillsBitmapsAndThePointerIntoTheFrame) {
	TempFolder base;
	base.write("main.lua", SCRIPT);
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
