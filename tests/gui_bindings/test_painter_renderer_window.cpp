// The renderer painter in a real window: fills, outlines, clipping, bitmaps from PNG files and pixels, tiling, text of the built-in font against FreeType, and the pointer, read back with glReadPixels.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "drivers/opengl/raster_test_support.h"
#include "fileio/image_loader.h"
#include "fileio/image_loader_png.h"
#include "gui_bindings/font_oracle.h"
#include "gui_bindings/painter_renderer.h"
#include "support/run_tool.h"
#include "support/temp_folder.h"
#include "support/test_support.h"
#include "support/text.h"

using GUI::Point;
using GUI::Rect;
using raster_test::Pixel;
using raster_test::SIZE;
using test_support::ReportCapture;
using test_support::S;
using test_support::TempFolder;
using GColor = GUI::Color;

namespace {

// Plain ints rather than bytes, so that differences and blend products can go negative or beyond
// 255 without wrapping.
struct RGB {
	int r, g, b;
};

// The expected frame, computed here: pixels in the GUI's coordinates (y downward).
struct Expected {
	std::vector<RGB> px;
	explicit Expected(RGB p_background) :
			px((size_t)SIZE * SIZE, p_background) {}
	// The index is not checked. fill() clamps its range before it comes here, but blend() and
	// direct callers must stay inside the frame themselves.
	RGB &at(int p_x, int p_y) { return px[(size_t)p_y * SIZE + p_x]; }
	// Every pixel of [x0, x1) × [y0, y1) inside the frame.
	void fill(int p_x0, int p_y0, int p_x1, int p_y1, RGB p_c) {
		// The ranges are half-open and clamped to the frame, so a rectangle that is partly outside
		// is cut, and one whose end is not past its start paints nothing.
		for (int y = std::max(0, p_y0); y < std::min(SIZE, p_y1); y++) {
			for (int x = std::max(0, p_x0); x < std::min(SIZE, p_x1); x++) {
				at(x, y) = p_c;
			}
		}
	}
	// p_c over the pixel with coverage p_alpha (0 to 255).
	void blend(int p_x, int p_y, RGB p_c, int p_alpha) {
		RGB &d = at(p_x, p_y);
		// The 127 rounds to the nearest integer instead of down. White at alpha 128 over 20 gives
		// (255 * 128 + 20 * 127 + 127) / 255 = 138. Alpha 0 leaves the pixel as it was and alpha
		// 255 replaces it.
		auto mix = [p_alpha](int s, int t) { return (s * p_alpha + t * (255 - p_alpha) + 127) / 255; };
		d = RGB{ mix(p_c.r, d.r), mix(p_c.g, d.g), mix(p_c.b, d.b) };
	}
};

// Draws with the real painter and compares the pixels with a computed frame. A test draws through
// frame_of(), builds an Expected with the same rectangles or pixels, and passes it to matches(),
// which reads the window back.
class PainterWindow : public raster_test::RasterWindow {
protected:
	PainterRenderer *painter = nullptr;
	ImageLoader_PNG png_loader;

	void SetUp() override {
		RasterWindow::SetUp();
		// A fatal failure in the base's SetUp only returns from that function, so it has to be
		// asked for here. The painter then stays null, which TearDown checks for.
		if (HasFatalFailure()) {
			return;
		}
		// As start-up registers it; the case's end takes it away again.
		ImageLoader::add_image_format_loader(&png_loader);
		painter = memnew(PainterRenderer);
		painter->set_screen_size(Point(SIZE, SIZE));
		// The size is set first and the stack reset after it; the test that changes the screen
		// size repeats the pair in the same order.
		painter->reset_local_rect_stack();
	}
	void TearDown() override {
		// The painter goes before the base takes down what it set up, the reverse of the order in
		// SetUp.
		if (painter) {
			memdelete(painter);
		}
		RasterWindow::TearDown();
	}

	// One frame: cleared to the background, pixel coordinates with y downward, the GUI material.
	void frame_of(RGB p_background, const std::function<void()> &p_draw) {
		renderer->frame_begin();
		renderer->render_clear(Renderer::CLEAR_COLOR_DEPTH, Color(p_background.r, p_background.g, p_background.b), 1.0f);
		// The bottom edge is SIZE and the top edge 0, which turns the y axis over: y = 0 is the
		// top row, as in the GUI. gui_at() undoes the same turn when the pixels are read back.
		renderer->render_set_matrix(Renderer::MATRIX_PROJECTION, raster_test::ortho(0, SIZE, SIZE, 0, -1, 1));
		renderer->render_set_matrix(Renderer::MATRIX_CAMERA, Matrix4());
		renderer->render_primitive_set_material(renderer->get_gui_material());
		// The drawing has to run between frame_begin and frame_end, after the matrices and the
		// material are set, so tests hand it over as a function instead of calling the painter
		// directly.
		p_draw();
		renderer->frame_end();
	}

	// The drawn pixel at GUI coordinates (GL's rows run bottom to top).
	static Pixel gui_at(const std::vector<uint8_t> &p_frame, int p_x, int p_y) {
		// The GUI's row 0 is the last row read back, SIZE - 1, and the GUI's row SIZE - 1 is the
		// first.
		return RasterWindow::at(p_frame, p_x, SIZE - 1 - p_y);
	}

	// Every pixel of the frame against the expected one; the first few misses are named.
	::testing::AssertionResult matches(const Expected &p_expected, int p_tolerance = 2) {
		// The window is read back once and then compared pixel by pixel, so a call to this
		// function must follow the frame_of() it checks.
		std::vector<uint8_t> f = frame();
		int misses = 0;
		std::string first;
		for (int y = 0; y < SIZE; y++) {
			for (int x = 0; x < SIZE; x++) {
				Pixel got = gui_at(f, x, y);
				const RGB &e = p_expected.px[(size_t)y * SIZE + x];
				// The tolerance applies to each channel on its own and allows for rounding in
				// blending; a pixel counts as one miss however many of its channels are off.
				if (std::abs(got.r - e.r) > p_tolerance || std::abs(got.g - e.g) > p_tolerance || std::abs(got.b - e.b) > p_tolerance) {
					// The text stops after five pixels, while the count goes on, so a wholly wrong
					// frame still gives a readable message.
					if (misses < 5) {
						first += " (" + std::to_string(x) + ", " + std::to_string(y) + "): got " + std::to_string(got.r) + "," +
								std::to_string(got.g) + "," + std::to_string(got.b) + " expected " + std::to_string(e.r) + "," +
								std::to_string(e.g) + "," + std::to_string(e.b);
					}
					misses++;
				}
			}
		}
		if (misses == 0) {
			return ::testing::AssertionSuccess();
		}
		return ::testing::AssertionFailure() << misses << " pixels differ:" << first;
	}
};

// The three channels differ from each other, so a frame with its channels swapped would not match
// even where nothing was drawn.
const RGB BG{ 20, 30, 40 };

// A binary PPM or PGM of the pixels (grey when p_grey), made an 8-bit grey or RGB PNG (never a palette one) by netpbm's pnmtopng.
std::string png_file(const TempFolder &p_folder, const std::string &p_name, int p_w, int p_h, bool p_grey,
		const std::function<RGB(int, int)> &p_pixel) {
	// P5 carries one byte per pixel and P6 three, with 255 as the highest value. The pixel bytes
	// follow the header's last newline directly, so nothing may be added between them.
	std::string pnm = std::string(p_grey ? "P5\n" : "P6\n") + std::to_string(p_w) + " " + std::to_string(p_h) + "\n255\n";
	for (int y = 0; y < p_h; y++) {
		for (int x = 0; x < p_w; x++) {
			RGB c = p_pixel(x, y);
			if (p_grey) {
				// Only the red field is used for grey, so a caller can leave green and blue at 0.
				// The cast keeps the byte's bits for values above 127, even where char is signed.
				pnm += (char)c.r;
			} else {
				pnm += (char)c.r;
				pnm += (char)c.g;
				pnm += (char)c.b;
			}
		}
	}
	std::string png = test_support::run_tool_checked({ "pnmtopng", "-force" }, pnm);
	return p_folder.write(p_name, png);
}

RGB pattern(int p_x, int p_y) {
	// Each position gets its own mix of channels, so a shifted, mirrored or stretched bitmap shows
	// up: (0, 0) is 11, 7, 3 and (1, 0) is 48, 7, 32. The coordinates must not be negative, since
	// % would then give negative channels.
	return RGB{ (p_x * 37 + 11) % 256, (p_y * 53 + 7) % 256, ((p_x + p_y) * 29 + 3) % 256 };
}

} // namespace

TEST_F(PainterWindow, NothingIsDrawnBeforeTheScreenSizeIsGiven) {
	// Puts the painter back to an empty screen with the same two calls as SetUp. The window itself
	// keeps its size, so a fill that got through would be seen.
	painter->set_screen_size(Point(0, 0));
	painter->reset_local_rect_stack();
	frame_of(BG, [&] { painter->draw_fill_rect(Point(0, 0), Point(10, 10), GColor(255, 0, 0)); });
	EXPECT_TRUE(matches(Expected(BG)));
}

TEST_F(PainterWindow, FillsArePlacedAndCutToTheLocalRectTheClipAndTheScreen) {
	// pos and size are what the painter is given, relative to local; local and clip_rect are in
	// screen coordinates, which is how the expected area is worked out below.
	struct Case {
		const char *name;
		Rect local;
		bool clip;
		Rect clip_rect;
		Point pos, size;
	};
	const Case cases[] = {
		{ "inside", Rect(Point(0, 0), Point(SIZE, SIZE)), false, Rect(), Point(10, 20), Point(30, 15) },
		{ "moved_by_local", Rect(Point(50, 50), Point(40, 40)), false, Rect(), Point(20, 20), Point(10, 10) },
		{ "cut_by_local", Rect(Point(50, 50), Point(40, 40)), false, Rect(), Point(-10, 30), Point(60, 30) },
		{ "cut_by_clip", Rect(Point(0, 0), Point(SIZE, SIZE)), true, Rect(Point(30, 40), Point(20, 25)), Point(10, 10), Point(100, 100) },
		{ "cut_by_screen", Rect(Point(100, 100), Point(200, 200)), false, Rect(), Point(0, 0), Point(100, 100) },
		{ "disjoint_clip", Rect(Point(0, 0), Point(SIZE, SIZE)), true, Rect(Point(90, 90), Point(5, 5)), Point(0, 0), Point(20, 20) },
		{ "negative_size", Rect(Point(0, 0), Point(SIZE, SIZE)), false, Rect(), Point(40, 40), Point(-10, 10) },
		{ "hostile_numbers", Rect(Point(0, 0), Point(SIZE, SIZE)), false, Rect(), Point(2147483600, -2147483600), Point(2147483600, 2147483600) },
	};
	const RGB c{ 200, 120, 60 };
	for (const Case &k : cases) {
		frame_of(BG, [&] {
			painter->push_local_rect(k.local);
			if (k.clip) {
				// The clip stack takes local coordinates.
				painter->push_clip_rect(Rect(k.clip_rect.pos - k.local.pos, k.clip_rect.size));
			}
			painter->draw_fill_rect(k.pos, k.size, GColor(c.r, c.g, c.b));
			// One painter serves all the cases, so a clip or local rectangle left behind would cut
			// the next case too.
			painter->reset_clip_rect_stack();
			painter->reset_local_rect_stack();
		});
		// The drawn set: the rectangle moved by the origin, then the intersection of the areas.
		long long x0 = (long long)k.pos.x + k.local.pos.x, y0 = (long long)k.pos.y + k.local.pos.y;
		// The sums are made in long long because the last case does not fit in int: 2147483600 +
		// 2147483600 is 4294967200.
		long long x1 = x0 + k.size.x, y1 = y0 + k.size.y;
		// Each start takes the largest of the starts, each end the smallest of the ends. For
		// cut_by_local, x runs from -10 + 50 = 40 to 100 and is cut to 50..90, and y runs from 80
		// to 110 and is cut to 80..90.
		x0 = std::max<long long>({ x0, k.local.pos.x, 0 });
		y0 = std::max<long long>({ y0, k.local.pos.y, 0 });
		x1 = std::min<long long>({ x1, (long long)k.local.pos.x + k.local.size.x, SIZE });
		y1 = std::min<long long>({ y1, (long long)k.local.pos.y + k.local.size.y, SIZE });
		if (k.clip) {
			x0 = std::max<long long>(x0, k.clip_rect.pos.x);
			y0 = std::max<long long>(y0, k.clip_rect.pos.y);
			x1 = std::min<long long>(x1, k.clip_rect.pos.x + k.clip_rect.size.x);
			y1 = std::min<long long>(y1, k.clip_rect.pos.y + k.clip_rect.size.y);
		}
		Expected e(BG);
		// An empty or reversed area expects a frame of pure background. With the negative size, x1
		// is 40 - 10 = 30, left of x0 = 40.
		if (x1 > x0 && y1 > y0) {
			e.fill((int)x0, (int)y0, (int)x1, (int)y1, c);
		}
		EXPECT_TRUE(matches(e)) << k.name;
	}
}

TEST_F(PainterWindow, TranslucentFillsBlendOverWhatIsBelow) {
	frame_of(BG, [&] { painter->draw_fill_rect(Point(10, 10), Point(20, 20), GColor(255, 255, 255, 128)); });
	Expected e(BG);
	// The fill's alpha acts as the coverage of every pixel in the square, and the loops end at 30
	// because 10 + 20 is the first pixel outside.
	for (int y = 10; y < 30; y++) {
		for (int x = 10; x < 30; x++) {
			e.blend(x, y, RGB{ 255, 255, 255 }, 128);
		}
	}
	EXPECT_TRUE(matches(e));
}

TEST_F(PainterWindow, AnOutlineIsOnePixelOnEachSide) {
	const RGB c{ 250, 250, 0 };
	frame_of(BG, [&] {
		painter->draw_rect(Point(10, 20), Point(30, 12), GColor(c.r, c.g, c.b));
		// A rectangle without width must leave no line at all, so nothing is added to the expected
		// frame for it.
		painter->draw_rect(Point(60, 60), Point(0, 5), GColor(c.r, c.g, c.b));
	});
	Expected e(BG);
	// The outline lies inside the rectangle: the last row is 20 + 12 - 1 = 31 and the last column
	// 10 + 30 - 1 = 39. The corners are filled twice here, which changes nothing with an opaque
	// colour.
	e.fill(10, 20, 40, 21, c);
	e.fill(10, 31, 40, 32, c);
	e.fill(10, 20, 11, 32, c);
	e.fill(39, 20, 40, 32, c);
	EXPECT_TRUE(matches(e));
}

TEST_F(PainterWindow, APngFileDrawsPixelForPixelAndCutsWithItsSource) {
	TempFolder folder;
	std::string path = png_file(folder, "pattern.png", 21, 13, false, pattern);
	ReportCapture capture;
	int id = painter->load_bitmap(S(path));
	// A new painter already has bitmaps 0 and 1, so the first one a caller loads gets 2 or more.
	ASSERT_GE(id, 2);
	EXPECT_EQ(painter->get_bitmap_size(id), Point(21, 13));
	frame_of(BG, [&] {
		painter->draw_bitmap(id, Point(5, 7));
		// Cut by the local rectangle on its left and top: the source moves along.
		painter->push_local_rect(Rect(Point(60, 60), Point(50, 50)));
		painter->draw_bitmap(id, Point(-4, -3), GColor(255, 255, 255, 255));
		painter->reset_local_rect_stack();
		// The rectangle picks 6 by 5 pixels of the bitmap starting at (3, 2), and they land at
		// (40, 90) without scaling.
		painter->draw_bitmap(id, Point(40, 90), Rect(Point(3, 2), Point(6, 5)), GColor(255, 255, 255, 255));
	});
	// The message after << is evaluated only when the expectation fails, that is when a report
	// exists, so texts()[0] is not read from an empty list.
	EXPECT_TRUE(capture.reports().empty()) << capture.texts()[0];
	Expected e(BG);
	for (int y = 0; y < 13; y++) {
		for (int x = 0; x < 21; x++) {
			e.at(5 + x, 7 + y) = pattern(x, y);
			// The bitmap was placed at (-4, -3) in the local rectangle, so four columns and three
			// rows fall away and source pixel (4, 3) lands on the corner at (60, 60).
			if (x >= 4 && y >= 3) {
				e.at(60 + x - 4, 60 + y - 3) = pattern(x, y);
			}
		}
	}
	for (int y = 0; y < 5; y++) {
		for (int x = 0; x < 6; x++) {
			e.at(40 + x, 90 + y) = pattern(3 + x, 2 + y);
		}
	}
	EXPECT_TRUE(matches(e));
}

TEST_F(PainterWindow, AGreyPngIsAWhiteMaskWhoseAlphaIsItsGrey) {
	TempFolder folder;
	const int grey[2][3] = { { 0, 128, 255 }, { 64, 200, 30 } };
	std::string path = png_file(folder, "mask.png", 3, 2, true, [&](int x, int y) { return RGB{ grey[y][x], 0, 0 }; });
	int id = painter->load_bitmap(S(path));
	ASSERT_GE(id, 0);
	EXPECT_EQ(painter->get_bitmap_size(id), Point(3, 2));
	const RGB tint{ 255, 100, 0 };
	frame_of(BG, [&] {
		painter->draw_bitmap(id, Point(10, 10), GColor(tint.r, tint.g, tint.b, 255));
		painter->draw_bitmap(id, Point(20, 10));
	});
	Expected e(BG);
	for (int y = 0; y < 2; y++) {
		for (int x = 0; x < 3; x++) {
			// The grey value serves as coverage and the colour comes from the draw call alone:
			// grey 0 leaves the background, 255 gives the full tint, and 128 about half of each.
			// The second copy, drawn without a colour, is white.
			e.blend(10 + x, 10 + y, tint, grey[y][x]);
			e.blend(20 + x, 10 + y, RGB{ 255, 255, 255 }, grey[y][x]);
		}
	}
	EXPECT_TRUE(matches(e, 3));
}

TEST_F(PainterWindow, TheSameFileTwiceSharesItsTextureUnderTwoIds) {
	TempFolder folder;
	std::string path = png_file(folder, "twice.png", 4, 4, false, pattern);
	int first = painter->load_bitmap(S(path));
	int second = painter->load_bitmap(S(path));
	ASSERT_GE(first, 0);
	ASSERT_GE(second, 0);
	EXPECT_NE(first, second);
	// Dropping one id must leave the shared texture in place for the other; the drawing below uses
	// the id that remains.
	painter->remove_bitmap(first);
	EXPECT_FALSE(painter->is_bitmap_valid(first));
	frame_of(BG, [&] { painter->draw_bitmap(second, Point(0, 0)); });
	Expected e(BG);
	for (int y = 0; y < 4; y++) {
		for (int x = 0; x < 4; x++) {
			e.at(x, y) = pattern(x, y);
		}
	}
	EXPECT_TRUE(matches(e));
}

TEST_F(PainterWindow, AMissingFileIsReportedAndGivesNoBitmap) {
	ReportCapture capture;
	EXPECT_EQ(painter->load_bitmap("/nonexistent/no.png"), -1);
	std::vector<std::string> t = capture.texts();
	ASSERT_GE(t.size(), 2u);
	// Other reports may come before these, so only the last two are compared, and the size check
	// above keeps the index from going below zero.
	EXPECT_EQ(t[t.size() - 2], "can't load: /nonexistent/no.png");
	EXPECT_EQ(t.back(), "Condition ' err != OK ' failed. returned: GUI::INVALID_BITMAP_ID");
}

TEST_F(PainterWindow, ACreatedBitmapKeepsItsPixelsAndDrawsOnlyItsOwnPart) {
	// 100 × 30 lies in a 128 × 32 texture: drawing it whole must not stretch it.
	int id = painter->create_bitmap(Point(100, 30));
	ASSERT_GE(id, 0);
	EXPECT_EQ(painter->get_bitmap_size(id), Point(100, 30));
	for (int y = 0; y < 30; y++) {
		for (int x = 0; x < 100; x++) {
			RGB c = pattern(x, y);
			painter->set_bitmap_pixel(id, Point(x, y), GColor(c.r, c.g, c.b));
		}
	}
	// The two opposite corners and one point inside are read back; the colours were written
	// without an alpha and come back with 255.
	for (Point p : { Point(0, 0), Point(99, 29), Point(41, 17) }) {
		RGB c = pattern(p.x, p.y);
		EXPECT_EQ(painter->get_bitmap_pixel(id, p), GColor(c.r, c.g, c.b, 255)) << p.x << "," << p.y;
	}
	frame_of(BG, [&] { painter->draw_bitmap(id, Point(3, 40)); });
	Expected e(BG);
	for (int y = 0; y < 30; y++) {
		for (int x = 0; x < 100; x++) {
			e.at(3 + x, 40 + y) = pattern(x, y);
		}
	}
	EXPECT_TRUE(matches(e));
}

TEST_F(PainterWindow, PixelWritesOutsideTheBitmapAreIgnored) {
	int id = painter->create_bitmap(Point(3, 3));
	ASSERT_GE(id, 0);
	// Every pixel gets a known colour first, so that a stray write into the bitmap could be
	// noticed afterwards.
	for (int y = 0; y < 3; y++) {
		for (int x = 0; x < 3; x++) {
			painter->set_bitmap_pixel(id, Point(x, y), GColor(10, 20, 30));
		}
	}
	ReportCapture capture;
	// (3, 0) is inside the 4 × 4 texture but outside the bitmap; the rest lie outside both.
	for (Point p : { Point(3, 0), Point(0, 3), Point(-1, 0), Point(0, -1), Point(2147483647, 5), Point(-2147483647 - 1, 0) }) {
		painter->set_bitmap_pixel(id, p, GColor(255, 255, 255));
		// A read outside the bitmap answers opaque black, which differs from both the colour in
		// the bitmap and the white just written; no report is expected either.
		EXPECT_EQ(painter->get_bitmap_pixel(id, p), GColor(0, 0, 0, 255)) << p.x << "," << p.y;
	}
	EXPECT_TRUE(capture.reports().empty());
	// The pixel right beside the refused (3, 0) still has its first colour.
	EXPECT_EQ(painter->get_bitmap_pixel(id, Point(2, 0)), GColor(10, 20, 30, 255));
	// Drawn with a source reaching into the texture's padding, the padding column shows no written pixel.
	frame_of(BG, [&] { painter->draw_bitmap(id, Point(0, 0), Rect(Point(0, 0), Point(4, 3))); });
	std::vector<uint8_t> f = frame();
	Pixel pad = gui_at(f, 3, 0);
	// Only white, the colour of the refused writes, is ruled out; the test leaves open what the
	// padding column does show.
	EXPECT_FALSE(pad.r == 255 && pad.g == 255 && pad.b == 255);
}

TEST_F(PainterWindow, InvalidBitmapsAreReportedAsTheirOperationSays) {
	struct Case {
		const char *name;
		std::function<void()> call;
		// The full list of texts the call must give, in order; an empty list means that the call
		// has to stay silent.
		std::vector<std::string> reports;
	};
	// Id 300 is inside the table but free, while 5000 is beyond its end, and the two are answered
	// differently. The part-drawing call ignores a free id silently and the whole-bitmap call
	// reports it, so the calls cannot be swapped for each other without a change in reports.
	const Case cases[] = {
		{ "valid_minus_one", [&] { EXPECT_FALSE(painter->is_bitmap_valid(-1)); }, {} },
		{ "valid_out_of_range", [&] { EXPECT_FALSE(painter->is_bitmap_valid(5000)); }, { "Index p_bitmap out of size (MAX_BITMAPS)." } },
		{ "valid_free_slot", [&] { EXPECT_FALSE(painter->is_bitmap_valid(300)); }, {} },
		{ "size_of_invalid", [&] { EXPECT_EQ(painter->get_bitmap_size(300), Point(0, 0)); }, {} },
		{ "draw_part_silent", [&] { painter->draw_bitmap(300, Point(), Rect(Point(), Point(4, 4))); }, {} },
		{ "draw_whole", [&] { painter->draw_bitmap(300, Point()); }, { "Condition ' !is_bitmap_valid(p_bitmap) ' failed." } },
		{ "draw_tiled", [&] { painter->draw_tiled_bitmap(300, Rect(Point(), Point(9, 9)), Point()); },
				{ "Condition ' !is_bitmap_valid(p_bitmap) ' failed." } },
		{ "remove", [&] { painter->remove_bitmap(300); }, { "Condition ' !is_bitmap_valid( p_bitmap ) ' failed." } },
		{ "set_pixel", [&] { painter->set_bitmap_pixel(300, Point(), GColor()); }, { "Condition ' !is_bitmap_valid(p_bitmap) ' failed." } },
		{ "get_pixel",
				[&] { EXPECT_EQ(painter->get_bitmap_pixel(300, Point()), GColor(0, 0, 0, 255)); },
				{ "Condition ' !is_bitmap_valid(p_bitmap) ' failed. returned: GUI::Color()" } },
		{ "turned", [&] { painter->draw_bitmap(0, Point(), GUI::DOWN); }, { "Method/Function Failed." } },
		{ "huge_bitmap", [&] { EXPECT_EQ(painter->create_bitmap(Point(1 << 20, 4)), -1); },
				{ "Condition ' err ' failed. returned: GUI::INVALID_BITMAP_ID" } },
		{ "null_texture", [&] { EXPECT_EQ(painter->create_bitmap_from_texture(IRef<Texture>()), -1); },
				{ "Condition ' p_texture.is_null() ' failed. returned: GUI::INVALID_BITMAP_ID" } },
	};
	for (const Case &c : cases) {
		// A fresh capture for each case keeps one case's reports out of the next comparison.
		ReportCapture capture;
		// The call runs inside a frame even when it draws nothing, so every case can use the same
		// path.
		frame_of(BG, c.call);
		EXPECT_EQ(capture.texts(), c.reports) << c.name;
		for (const test_support::Report &r : capture.reports()) {
			EXPECT_EQ(r.file, "gui_bindings/painter_renderer") << c.name;
		}
	}
}

TEST_F(PainterWindow, TheTableHoldsFourThousandAndNinetySixBitmaps) {
	// One small texture stands behind every entry, so filling the table costs slots and not
	// thousands of textures.
	IRef<Texture> t = renderer->create_texture();
	ASSERT_EQ(t->create(2, 2, Image::FORMAT_RGB, 0), OK);
	int last = -1;
	// Counting starts at 2 because the painter's own two bitmaps hold 0 and 1. Each new bitmap
	// must take the next free id, up to MAX_BITMAPS - 1.
	for (int i = 2; i < PainterRenderer::MAX_BITMAPS; i++) {
		last = painter->create_bitmap_from_texture(t, 1, 1, "");
		ASSERT_EQ(last, i);
	}
	ReportCapture capture;
	EXPECT_EQ(painter->create_bitmap_from_texture(t), -1);
	EXPECT_EQ(capture.single(), "Bitmap array full!");
	// With the table full, the freed slot is the only one left, so the next bitmap has to come
	// back as 77.
	painter->remove_bitmap(77);
	EXPECT_EQ(painter->create_bitmap_from_texture(t, -1, -1, "again"), 77);
	// The size of -1 by -1 passed above means the texture's own size, here 2 by 2, in contrast to
	// the explicit 1 by 1 used when filling.
	EXPECT_EQ(painter->get_bitmap_size(77), Point(2, 2));
}

TEST_F(PainterWindow, TilesRepeatTheBitmapOnTheGridOfTheOffset) {
	int id = painter->create_bitmap(Point(3, 2));
	ASSERT_GE(id, 0);
	for (int y = 0; y < 2; y++) {
		for (int x = 0; x < 3; x++) {
			RGB c = pattern(x, y);
			painter->set_bitmap_pixel(id, Point(x, y), GColor(c.r, c.g, c.b));
		}
	}
	// 23 by 9 is no multiple of the 3 by 2 tile, so tiles are cut at the edges: seven whole
	// columns of tiles and two pixels, four whole rows and one pixel.
	const Rect dest(Point(10, 12), Point(23, 9));
	const Point offset(-7, 1000001);
	frame_of(BG, [&] {
		painter->draw_tiled_bitmap(id, dest, offset);
		// A destination far larger than the screen costs only the visible tiles.
		painter->push_clip_rect(Rect(Point(60, 60), Point(8, 8)));
		// The destination reaches from -2000000000 to 100000000 on both axes, so it covers the
		// whole clip square and only the 8 by 8 pixels there change.
		painter->draw_tiled_bitmap(id, Rect(Point(-2000000000, -2000000000), Point(2100000000, 2100000000)), Point(-2147483647 - 1, 5));
		painter->reset_clip_rect_stack();
	});
	Expected e(BG);
	// C++'s % keeps the sign of the dividend, so the second step lifts a negative remainder into
	// 0..m-1. At the corner (10, 12), x gives 17 mod 3 = 2 and y gives 12 - 1000001 = -999989,
	// which becomes 1, so the corner shows pattern(2, 1).
	auto mod = [](long long a, long long m) { return (int)(((a % m) + m) % m); };
	for (int y = dest.pos.y; y < dest.pos.y + dest.size.y; y++) {
		for (int x = dest.pos.x; x < dest.pos.x + dest.size.x; x++) {
			e.at(x, y) = pattern(mod(x - offset.x, 3), mod(y - offset.y, 2));
		}
	}
	for (int y = 60; y < 68; y++) {
		for (int x = 60; x < 68; x++) {
			// The offset is the lowest int, whose negation does not fit in int, so it is added as
			// a long long constant. At x = 60 this is 2147483708 mod 3 = 2.
			e.at(x, y) = pattern(mod((long long)x + 2147483648LL, 3), mod(y - 5, 2));
		}
	}
	EXPECT_TRUE(matches(e));
}

namespace {

// Draws the text as FreeType renders the built-in font's file into the expected frame, its baseline at p_pos; answers its width.
int draw_oracle_text(font_oracle::FreeTypeFont &p_font, Expected &r_e, Point p_pos, const std::string &p_latin1, RGB p_color) {
	// The distance from the start of the text to the current glyph, in whole pixels; at the end it
	// is the width that is answered.
	int pen = 0;
	for (unsigned char code : p_latin1) {
		font_oracle::Cell cell;
		// A character without a cell is neither drawn nor given any width, so the next glyph takes
		// its place.
		if (!p_font.cell(code, cell)) {
			continue;
		}
		for (int row = 0; row < font_oracle::LINE_HEIGHT; row++) {
			for (int col = 0; col < cell.advance; col++) {
				// Empty pixels are skipped, so blank parts of a cell may lie outside the frame.
				// Covered ones must lie inside, since blend() does not check its position.
				if (cell.at(col, row) > 0) {
					// The cell's row number BASELINE falls on p_pos.y, so the rows before it are
					// above the baseline and the later ones below.
					r_e.blend(p_pos.x + pen + col, p_pos.y - font_oracle::BASELINE + row, p_color, cell.at(col, row));
				}
			}
		}
		pen += cell.advance;
	}
	return pen;
}

} // namespace

TEST_F(PainterWindow, TextOfTheBuiltInFontShowsFreeTypesGlyphs) {
	font_oracle::FreeTypeFont oracle;
	ASSERT_TRUE(oracle.ready()) << KESTRIN_BUILTIN_FONT_FILE;
	EXPECT_EQ(painter->get_font_height(0), 16);
	EXPECT_EQ(painter->get_font_ascent(0), 13);
	// The third line is written as Latin-1 bytes, which equal the Unicode code points, so the loop
	// below can turn each byte into one character.
	const std::string lines[] = { "Kestrin gAi", "Wq{|}@&%$", "\xc9t\xe9 \xe7\xe0 \xfe\xdf" };
	const RGB colors[] = { { 255, 255, 255 }, { 250, 200, 0 }, { 0, 255, 128 } };
	Expected e(BG);
	frame_of(BG, [&] {
		for (int i = 0; i < 3; i++) {
			String text;
			// Taken as unsigned char, because a signed char would make the accented letters
			// negative before the conversion.
			for (unsigned char ch : lines[i]) {
				text += (String::CharType)ch;
			}
			Point at(4, 20 + 30 * i);
			painter->draw_text(0, at, text, GColor(colors[i].r, colors[i].g, colors[i].b));
			// The expected text is drawn in the same pass as the painter's, and its width is
			// compared at once, so a wrong advance is reported for its own line and not only as
			// differing pixels.
			int width = draw_oracle_text(oracle, e, at, lines[i], colors[i]);
			EXPECT_EQ(painter->get_font_string_width(0, text), width) << lines[i];
		}
	});
	EXPECT_TRUE(matches(e, 3));
}

TEST_F(PainterWindow, TextThatTheClipCutsKeepsTheVisiblePartOfEachGlyph) {
	font_oracle::FreeTypeFont oracle;
	ASSERT_TRUE(oracle.ready());
	// The whole text is drawn into a frame of its own first; the expected frame then takes only
	// the clipped window from it, which leaves the cut glyphs in their places.
	Expected full(BG);
	draw_oracle_text(oracle, full, Point(10, 40), "Mg", RGB{ 255, 255, 255 });
	frame_of(BG, [&] {
		painter->push_clip_rect(Rect(Point(13, 30), Point(9, 8)));
		painter->draw_text(0, Point(10, 40), "Mg", GColor(255, 255, 255));
		painter->reset_clip_rect_stack();
	});
	Expected e(BG);
	// The clip at (13, 30) with size 9 by 8 ends before x = 22 and y = 38.
	for (int y = 30; y < 38; y++) {
		for (int x = 13; x < 22; x++) {
			e.at(x, y) = full.at(x, y);
		}
	}
	EXPECT_TRUE(matches(e, 3));
}

TEST_F(PainterWindow, TurnedTextIsReportedOncePerGlyphAndNotShown) {
	ReportCapture capture;
	frame_of(BG, [&] { painter->draw_text(0, Point(30, 30), "abc", GUI::DOWN, GColor(255, 255, 255)); });
	// One report for each of the three letters, so the text is walked to its end although no glyph
	// is shown.
	EXPECT_EQ(capture.texts(), std::vector<std::string>(3, "Method/Function Failed."));
	EXPECT_TRUE(matches(Expected(BG)));
}

TEST_F(PainterWindow, ThePointerIsAnArrowWithItsTipAtTheMouse) {
	// Mid grey differs from both the black outline and the white body of the arrow, so every part
	// of it counts as painted.
	const RGB back{ 128, 128, 128 };
	auto painted_box = [&](int &r_x0, int &r_y0, int &r_x1, int &r_y1) {
		std::vector<uint8_t> f = frame();
		// The box starts inside out, with the minimum past the frame and the maximum before it. If
		// nothing was painted it stays so, and the size worked out from it is not positive and
		// fails the check.
		r_x0 = r_y0 = SIZE;
		r_x1 = r_y1 = -1;
		for (int y = 0; y < SIZE; y++) {
			for (int x = 0; x < SIZE; x++) {
				Pixel p = gui_at(f, x, y);
				if (p.r != back.r || p.g != back.g || p.b != back.b) {
					r_x0 = std::min(r_x0, x);
					r_y0 = std::min(r_y0, y);
					r_x1 = std::max(r_x1, x);
					r_y1 = std::max(r_y1, y);
				}
			}
		}
	};
	struct Case {
		const char *name;
		std::function<void()> setup;
		Point tip;
	};
	// The tip is the mouse position less the hotspot: for the last case 40 - 2 = 38 and 50 - 3 =
	// 47. The other three expect no shift, though two of them pass a hotspot.
	const Case cases[] = {
		{ "default", [] {}, Point(40, 50) },
		{ "restored_default_ignores_hotspot", [&] { painter->set_default_cursor_bitmap(-1, Point(5, 5)); }, Point(40, 50) },
		{ "invalid_cursor_falls_back", [&] { painter->set_cursor_bitmap(999, Point(3, 3)); }, Point(40, 50) },
		{ "default_with_hotspot", [&] { painter->set_default_cursor_bitmap(1, Point(2, 3)); }, Point(38, 47) },
	};
	for (const Case &c : cases) {
		// Both choices are put back first, since a cursor or hotspot from the case before would
		// move the arrow in this one.
		painter->set_cursor_bitmap(-1, Point());
		painter->set_default_cursor_bitmap(-1, Point());
		c.setup();
		frame_of(back, [&] { painter->draw_cursor(Point(40, 50)); });
		int x0, y0, x1, y1;
		painted_box(x0, y0, x1, y1);
		EXPECT_EQ(Point(x0, y0), c.tip) << c.name;
		// The box's far corner is itself a painted pixel, hence the + 1 in both directions.
		EXPECT_EQ(Point(x1 - x0 + 1, y1 - y0 + 1), Point(11, 19)) << c.name;
		std::vector<uint8_t> f = frame();
		// The tip is the outline; one pixel in from the left edge, two down, the body.
		EXPECT_TRUE(raster_test::near_color(gui_at(f, c.tip.x, c.tip.y), 0, 0, 0)) << c.name;
		EXPECT_TRUE(raster_test::near_color(gui_at(f, c.tip.x + 1, c.tip.y + 3), 255, 255, 255)) << c.name;
	}
	painter->set_cursor_visible(false);
	frame_of(back, [&] { painter->draw_cursor(Point(40, 50)); });
	EXPECT_TRUE(matches(Expected(back)));
}

TEST_F(PainterWindow, AChosenCursorBitmapIsDrawnAtTheMouseLessItsHotspot) {
	int id = painter->create_bitmap(Point(4, 4));
	ASSERT_GE(id, 0);
	for (int y = 0; y < 4; y++) {
		for (int x = 0; x < 4; x++) {
			painter->set_bitmap_pixel(id, Point(x, y), GColor(255, 0, 0));
		}
	}
	painter->set_cursor_bitmap(id, Point(1, 2));
	frame_of(BG, [&] { painter->draw_cursor(Point(20, 20)); });
	Expected e(BG);
	// The mouse is at (20, 20) and the hotspot is (1, 2), so the bitmap starts at (19, 18) and its
	// four pixels each way end before 23 and 22.
	e.fill(19, 18, 23, 22, RGB{ 255, 0, 0 });
	EXPECT_TRUE(matches(e));
}

TEST_F(PainterWindow, DisplayServicesAreLeftToTheHost) {
	EXPECT_TRUE(painter->is_fullscreen());
	EXPECT_EQ(painter->get_fullscreen_mode_count(), 0);
	EXPECT_EQ(painter->get_fullscreen_mode(0), Point());
	EXPECT_EQ(painter->get_key_repeat_rate(), 0);
	EXPECT_EQ(painter->get_key_repeat_delay(), 0);
	EXPECT_EQ(painter->get_display_size(), Point(SIZE, SIZE));
	// Lines are not drawn by this painter, even with a width of 5: the frame has to stay
	// background.
	frame_of(BG, [&] { painter->draw_line(Point(0, 0), Point(100, 100), GColor(255, 255, 255), 5); });
	EXPECT_TRUE(matches(Expected(BG)));
}

namespace {

// The OpenGL renderer, noting each primitive the painter gives it (and the texture set before it).
class RecordingRenderer : public Renderer_GL14 {
public:
	// The arrays are copied, since the caller's pointers are only sure to be good during the call.
	// The texture is a plain pointer that keeps nothing alive, so it may be used only while its
	// bitmap exists.
	struct Primitive {
		std::vector<Vector3> vertices;
		std::vector<Color> colors;
		std::vector<float> uvs;
		Texture *texture;
	};
	std::vector<Primitive> primitives;
	// The texture set last. It is not cleared by drawing, so by itself it does not tell whether a
	// primitive used it.
	Texture *texture = nullptr;

	void render_primitive_change_texture(IRef<Texture> p_texture) override {
		texture = p_texture.ptr();
		Renderer_GL14::render_primitive_change_texture(p_texture);
	}
	void render_primitive(int p_points, const Vector3 *p_vertices, const Vector3 *p_normals, const Vector3 *p_third,
			const Color *p_colors, const float *p_uvs) override {
		Primitive p;
		p.vertices.assign(p_vertices, p_vertices + p_points);
		if (p_colors) {
			p.colors.assign(p_colors, p_colors + p_points);
		}
		if (p_uvs) {
			// Two floats for each point, u and then v.
			p.uvs.assign(p_uvs, p_uvs + p_points * 2);
		}
		// A primitive without texture coordinates is noted with no texture, whatever was set
		// before it; otherwise a plain fill after a bitmap would seem to use that bitmap's
		// texture.
		p.texture = p_uvs ? texture : nullptr;
		EXPECT_EQ(p_normals, nullptr);
		EXPECT_EQ(p_third, nullptr);
		primitives.push_back(p);
		// The call is passed on after it is noted, so the real renderer still draws and keeps its
		// state.
		Renderer_GL14::render_primitive(p_points, p_vertices, p_normals, p_third, p_colors, p_uvs);
	}
};

Renderer *make_recording_renderer() {
	return memnew(RecordingRenderer);
}

// Checks the exact geometry handed to the renderer instead of pixels. SetUp leaves a frame open
// with an empty list of primitives, so a test calls the painter and then reads
// renderer->primitives.
class RecordedPainter : public render_test::RenderStore {
protected:
	TimePosix time;
	Main *main = nullptr;
	RecordingRenderer *renderer = nullptr;
	PainterRenderer *painter = nullptr;

	void SetUp() override {
		RenderStore::SetUp();
		Main_SDL::set_as_default();
		// Set after the default platform is chosen and before Main::create(), so the renderer that
		// start-up makes is the recording one; the dynamic_cast below confirms it.
		Renderer::create_func = make_recording_renderer;
		test_support::ReportCapture capture;
		main = Main::create();
		ASSERT_NE(main, nullptr);
		renderer = dynamic_cast<RecordingRenderer *>(Renderer::get_singleton());
		ASSERT_NE(renderer, nullptr);
		painter = memnew(PainterRenderer);
		painter->set_screen_size(Point(640, 480));
		painter->reset_local_rect_stack();
		renderer->frame_begin();
		// Cleared last, so that the exact counts in the tests take in only what the test itself
		// draws.
		renderer->primitives.clear();
	}
	void TearDown() override {
		// A failed ASSERT can leave SetUp at several points, so each pointer is checked. The frame
		// opened in SetUp is closed first, then the painter goes before Main, in the reverse order
		// of making.
		if (renderer) {
			renderer->frame_end();
		}
		if (painter) {
			memdelete(painter);
		}
		if (main) {
			memdelete(main);
		}
		RenderStore::TearDown();
	}
	// Flattens the corners to x, y, x, y and so on, for comparison with a plain list, and checks
	// on the way that each one lies at depth 0.
	static std::vector<float> xy(const RecordingRenderer::Primitive &p_p) {
		std::vector<float> out;
		for (const Vector3 &v : p_p.vertices) {
			out.push_back(v.x);
			out.push_back(v.y);
			EXPECT_EQ(v.z, 0.0f);
		}
		return out;
	}
};

} // namespace

TEST_F(RecordedPainter, AFillIsOneQuadOfItsPlacedCornersInOneColour) {
	painter->push_local_rect(Rect(Point(100, 100), Point(50, 50)));
	// Placed at 140..160 on both axes, and the local rectangle ends at 150, so the quad is only 10
	// by 10.
	painter->draw_fill_rect(Point(40, 40), Point(20, 20), GColor(1, 2, 3, 4));
	ASSERT_EQ(renderer->primitives.size(), 1u);
	const RecordingRenderer::Primitive &p = renderer->primitives[0];
	// The fill's corners in turn: top-left, bottom-left, bottom-right, top-right; cut to the local rectangle.
	EXPECT_EQ(xy(p), (std::vector<float>{ 140, 140, 140, 150, 150, 150, 150, 140 }));
	ASSERT_EQ(p.colors.size(), 4u);
	for (const Color &c : p.colors) {
		// The channels stay on the 0 to 255 scale. Such small whole numbers are exact as floats,
		// so == is fit for them.
		EXPECT_TRUE(c.r == 1 && c.g == 2 && c.b == 3 && c.a == 4);
	}
	EXPECT_TRUE(p.uvs.empty());
}

TEST_F(RecordedPainter, ABitmapInALargerTextureReachesOnlyItsOwnPart) {
	int id = painter->create_bitmap(Point(100, 30));
	ASSERT_GE(id, 0);
	painter->draw_bitmap(id, Point(7, 9), GColor(9, 8, 7, 6));
	ASSERT_EQ(renderer->primitives.size(), 1u);
	const RecordingRenderer::Primitive &p = renderer->primitives[0];
	ASSERT_NE(p.texture, nullptr);
	EXPECT_EQ(p.texture->get_width(), 128);
	EXPECT_EQ(p.texture->get_height(), 32);
	// Top-left, top-right, bottom-right, bottom-left, each with its source corner.
	EXPECT_EQ(xy(p), (std::vector<float>{ 7, 9, 107, 9, 107, 39, 7, 39 }));
	// The coordinates stop at the bitmap's own edge inside the texture: 100 / 128 = 0.78125 and 30
	// / 32 = 0.9375. Powers of two make both exact, so the lists can be compared without a
	// tolerance.
	const float u = 100.0f * (1.0f / 128.0f), v = 30.0f * (1.0f / 32.0f);
	EXPECT_EQ(p.uvs, (std::vector<float>{ 0, 0, u, 0, u, v, 0, v }));
	for (const Color &c : p.colors) {
		EXPECT_TRUE(c.r == 9 && c.g == 8 && c.b == 7 && c.a == 6);
	}
}

TEST_F(RecordedPainter, ACutDestinationMovesItsSourceAlong) {
	int id = painter->create_bitmap(Point(64, 64));
	ASSERT_GE(id, 0);
	painter->push_clip_rect(Rect(Point(10, 20), Point(100, 100)));
	painter->draw_bitmap(id, Point(4, 15), Rect(Point(8, 16), Point(20, 10)));
	ASSERT_EQ(renderer->primitives.size(), 1u);
	const RecordingRenderer::Primitive &p = renderer->primitives[0];
	// Six columns and five rows cut away: the source starts at (14, 21), 14 × 5 pixels.
	EXPECT_EQ(xy(p), (std::vector<float>{ 10, 20, 24, 20, 24, 25, 10, 25 }));
	const float s = 1.0f / 64.0f;
	// The far edges are the cut start plus the cut size, 14 + 14 = 28 and 21 + 5 = 26, so the
	// piece is not scaled.
	EXPECT_EQ(p.uvs, (std::vector<float>{ 14 * s, 21 * s, 28 * s, 21 * s, 28 * s, 26 * s, 14 * s, 26 * s }));
}

TEST_F(RecordedPainter, EveryTexturedPieceSetsItsTextureFirst) {
	int a = painter->create_bitmap(Point(2, 2));
	int b = painter->create_bitmap(Point(2, 2));
	ASSERT_GE(b, 0);
	painter->draw_tiled_bitmap(a, Rect(Point(0, 0), Point(4, 2)), Point(0, 0));
	painter->draw_bitmap(b, Point(10, 10));
	painter->draw_fill_rect(Point(0, 0), Point(1, 1), GColor());
	// Two tiles for the 4 by 2 area, one bitmap and one fill, in the order of the calls.
	ASSERT_EQ(renderer->primitives.size(), 4u);
	EXPECT_EQ(xy(renderer->primitives[0]), (std::vector<float>{ 0, 0, 2, 0, 2, 2, 0, 2 }));
	EXPECT_EQ(xy(renderer->primitives[1]), (std::vector<float>{ 2, 0, 4, 0, 4, 2, 2, 2 }));
	EXPECT_EQ(renderer->primitives[0].texture, renderer->primitives[1].texture);
	// The second bitmap must bring its own texture, or it would be drawn with the one left from
	// the tiles.
	EXPECT_NE(renderer->primitives[1].texture, renderer->primitives[2].texture);
	EXPECT_EQ(renderer->primitives[3].texture, nullptr);
}

TEST_F(PainterWindow, HostileNumbersDrawOnlyWhatFallsOnTheScreen) {
	const int MAX = 2147483647, MIN = -2147483647 - 1;
	int id = painter->create_bitmap(Point(2, 2));
	ASSERT_GE(id, 0);
	// Each point is used both as position and as size, paired with every other and with itself, so
	// the 25 rounds cover sums and differences that overflow int.
	const Point points[] = { Point(MIN, MIN), Point(MAX, MAX), Point(MIN, MAX), Point(-1, -1), Point(0, 0) };
	ReportCapture capture;
	frame_of(BG, [&] {
		for (const Point &a : points) {
			for (const Point &b : points) {
				painter->draw_rect(a, b, GColor(255, 0, 0));
				painter->draw_bitmap(id, a, Rect(b, b));
				painter->draw_tiled_bitmap(id, Rect(a, b), b);
				painter->set_bitmap_pixel(id, a, GColor(255, 0, 0));
				// A local rectangle anywhere: every placement is measured from it.
				painter->push_local_rect(Rect(a, b));
				painter->draw_fill_rect(a, b, GColor(255, 0, 0));
				painter->draw_bitmap(id, b, Rect(a, b));
				painter->draw_cursor(a);
				// Undone in every round, so the next one starts from the full screen and the stack
				// does not grow.
				painter->reset_local_rect_stack();
			}
		}
	});
	// The pixels are not compared here: the test asks that every call returns and that none
	// reports an error.
	EXPECT_TRUE(capture.reports().empty()) << capture.texts()[0];
}
