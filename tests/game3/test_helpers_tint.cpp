// The tints of the script helpers that need no graphics driver: an Image tinted into a copy, a painter bitmap tinted in place, and mix sizes refused.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "game3/helpers.h"
#include "gui/image_painter.h"
#include "render/texture.h"
#include "support/test_support.h"
#include "types/image/image.h"

using test_support::ReportCapture;

namespace {

// Checks the gray-level tint on images and painter bitmaps, and the refusal of bad mix sizes,
// without a graphics driver. Expected pixels come from small tables or from the same integer rule
// worked out here, and both divisions of that rule truncate. The two forms differ in their result:
// an Image comes back as a tinted copy with each pixel's alpha kept, while a bitmap is rewritten
// in place, turns opaque and keeps its pure white pixels. Calls that should be refused run under a
// ReportCapture, which counts what they report.
struct Rgba {
	int r, g, b, a;
};

// The tint rule in integers: gray = (r + g + b) / 3, each channel t · gray / 255.
Rgba tinted(Rgba p_pixel, Rgba p_tint) {
	// For (200, 100, 50) the gray is 350 / 3 = 116, and a tint channel of 90 gives 90 · 116 / 255
	// = 40. The tint's alpha is not used.
	int gray = (p_pixel.r + p_pixel.g + p_pixel.b) / 3;
	return { p_tint.r * gray / 255, p_tint.g * gray / 255, p_tint.b * gray / 255, p_pixel.a };
}

TEST(HelpersTint, AnImageIsTintedByEachPixelsGrayLevelKeepingItsAlpha) {
	struct Case {
		// The last row has a sum of 2, which divides down to gray 0, so a nearly black pixel turns
		// fully black even under a white tint.
		Rgba pixel, tint, want;
	} cases[] = {
		{ { 30, 60, 90, 100 }, { 255, 255, 0, 255 }, { 60, 60, 0, 100 } },
		{ { 255, 255, 255, 0 }, { 10, 20, 30, 0 }, { 10, 20, 30, 0 } },
		{ { 0, 0, 0, 255 }, { 255, 255, 255, 255 }, { 0, 0, 0, 255 } },
		{ { 1, 1, 0, 7 }, { 255, 255, 255, 255 }, { 0, 0, 0, 7 } },
	};
	for (const Case &c : cases) {
		Image image;
		ASSERT_EQ(image.create(1, 1, Image::FORMAT_RGBA), OK);
		image.put_pixel(0, 0, Color(c.pixel.r, c.pixel.g, c.pixel.b, c.pixel.a));
		Image out = HelpersC::mix_image_color(image, Color(c.tint.r, c.tint.g, c.tint.b, c.tint.a));
		Color got = out.get_pixel(0, 0);
		EXPECT_EQ(got.r, c.want.r);
		EXPECT_EQ(got.g, c.want.g);
		EXPECT_EQ(got.b, c.want.b);
		EXPECT_EQ(got.a, c.want.a);
		Color kept = image.get_pixel(0, 0);
		// In the first row red would be 60 instead of 30 if the tint had been written into the
		// source.
		EXPECT_EQ(kept.r, c.pixel.r) << "the source is not changed";
	}
}

TEST(HelpersTint, EveryPixelOfALargerImageIsTintedInItsOwnFormat) {
	std::mt19937 rng(9);
	std::uniform_int_distribution<int> byte(0, 255);
	const Rgba tint{ 200, 90, 255, 3 };
	for (Image::Format format : { Image::FORMAT_RGBA, Image::FORMAT_RGB }) {
		Image image;
		ASSERT_EQ(image.create(7, 5, format), OK);
		std::vector<Rgba> source;
		for (int y = 0; y < 5; y++) {
			for (int x = 0; x < 7; x++) {
				// An RGB image stores no alpha, so its pixels are expected to read back as opaque.
				// The random draw is skipped for it.
				Rgba p{ byte(rng), byte(rng), byte(rng), format == Image::FORMAT_RGBA ? byte(rng) : 255 };
				image.put_pixel(x, y, Color(p.r, p.g, p.b, p.a));
				source.push_back(p);
			}
		}
		Image out = HelpersC::mix_image_color(image, Color(tint.r, tint.g, tint.b, tint.a));
		ASSERT_EQ(out.get_format(), format);
		ASSERT_EQ(out.get_width(), 7);
		ASSERT_EQ(out.get_height(), 5);
		for (int y = 0; y < 5; y++) {
			for (int x = 0; x < 7; x++) {
				// The source was filled row by row, so y · 7 + x finds the pixel put at (x, y).
				Rgba want = tinted(source[y * 7 + x], tint);
				Color got = out.get_pixel(x, y);
				EXPECT_EQ(got.r, want.r) << x << "," << y;
				EXPECT_EQ(got.g, want.g) << x << "," << y;
				EXPECT_EQ(got.b, want.b) << x << "," << y;
				EXPECT_EQ(got.a, want.a) << x << "," << y;
			}
		}
	}
	// An image without pixels gives an empty image back.
	EXPECT_TRUE(HelpersC::mix_image_color(Image(), Color(1, 2, 3)).empty());
}

TEST(HelpersTint, APainterBitmapKeepsItsWhiteAndBecomesOpaque) {
	ImagePainter painter(4, 4);
	int bitmap = painter.create_bitmap(GUI::Point(3, 2), GUI::MODE_PIXMAP, true);
	ASSERT_GE(bitmap, 0);
	// Two of these are one step short of white: 254 + 255 + 255 = 764 and 255 + 254 + 254 = 763
	// both give gray 254, so they must be tinted. Gray 255 needs all three channels at 255.
	const GUI::Color pixels[6] = { GUI::Color(255, 255, 255, 10), GUI::Color(30, 60, 90, 0), GUI::Color(254, 255, 255, 255),
		GUI::Color(0, 0, 0, 128), GUI::Color(200, 100, 50, 77), GUI::Color(255, 254, 254, 255) };
	for (int i = 0; i < 6; i++) {
		painter.set_bitmap_pixel(bitmap, GUI::Point(i % 3, i / 3), pixels[i], pixels[i].a);
	}
	struct Form {
		const char *what;
		bool engine_color;
	} forms[] = { { "GUI colour", false }, { "engine colour", true } };
	for (const Form &f : forms) {
		// The tint works in place, so the pixels are written afresh for each form; otherwise the
		// second form would tint the output of the first.
		for (int i = 0; i < 6; i++) {
			painter.set_bitmap_pixel(bitmap, GUI::Point(i % 3, i / 3), pixels[i], pixels[i].a);
		}
		const Rgba tint{ 0, 255, 0, 40 };
		// The helper has one overload per colour type, and both must give the same pixels.
		if (f.engine_color) {
			HelpersC::mix_bitmap_color(&painter, bitmap, Color(tint.r, tint.g, tint.b, tint.a));
		} else {
			HelpersC::mix_bitmap_color(&painter, bitmap, GUI::Color(tint.r, tint.g, tint.b, tint.a));
		}
		for (int i = 0; i < 6; i++) {
			const GUI::Color &p = pixels[i];
			int gray = (p.r + p.g + p.b) / 3;
			// White keeps its colour yet still becomes opaque: (255, 255, 255, 10) turns into
			// (255, 255, 255, 255). The tint's alpha of 40 appears nowhere in the result.
			Rgba want = gray == 255 ? Rgba{ p.r, p.g, p.b, 255 } : Rgba{ tint.r * gray / 255, tint.g * gray / 255, tint.b * gray / 255, 255 };
			GUI::Color got = painter.get_bitmap_pixel(bitmap, GUI::Point(i % 3, i / 3));
			EXPECT_EQ(got.r, want.r) << f.what << " " << i;
			EXPECT_EQ(got.g, want.g) << f.what << " " << i;
			EXPECT_EQ(got.b, want.b) << f.what << " " << i;
			EXPECT_EQ(got.a, want.a) << f.what << " " << i;
		}
	}
	// (30, 60, 90, 0) tinted green is (0, 60, 0) and opaque.
	GUI::Color second = painter.get_bitmap_pixel(bitmap, GUI::Point(1, 0));
	// Fixed numbers, so that a mistake shared by the helper and the formula in the loop would
	// still show.
	EXPECT_EQ(second.g, 60);
	EXPECT_EQ(second.a, 255);
}

TEST(HelpersTint, NoPainterOrNoBitmapChangesNothing) {
	ImagePainter painter(2, 2);
	// Clears the record of calls so that the count at the end covers this test's tints alone.
	painter.clear_calls();
	{
		ReportCapture capture;
		HelpersC::mix_bitmap_color(nullptr, 0, GUI::Color(1, 2, 3, 4));
		EXPECT_EQ(capture.reports().size(), 1u);
	}
	// No bitmap was created on this painter, so the id names none and no pixel may be written.
	HelpersC::mix_bitmap_color(&painter, 77, GUI::Color(1, 2, 3, 4));
	EXPECT_EQ(painter.count_calls("set_bitmap_pixel"), 0);
}

TEST(HelpersTint, MixSizesOutsideTheImageLimitsAreRefused) {
	// The last pair is the lowest and the highest int, whose product no int can hold. The lowest
	// is written as a subtraction because 2147483648 does not fit an int literal.
	const int sizes[][2] = { { 0, 4 }, { 4, 0 }, { -1, 3 }, { Image::MAX_WIDTH + 1, 1 }, { 1, Image::MAX_HEIGHT + 1 }, { -2147483647 - 1, 2147483647 } };
	for (const auto &s : sizes) {
		ReportCapture capture;
		HelpersC::mix_textures_begin(s[0], s[1], Color(255, 0, 0));
		EXPECT_EQ(capture.reports().size(), 1u) << s[0] << " x " << s[1];
		// Cleared between calls so that each count belongs to one call.
		capture.clear();
		// An empty mix hands out no texture, before any renderer is asked.
		EXPECT_TRUE(HelpersC::mix_textures_end().is_null());
		EXPECT_EQ(capture.reports().size(), 1u);
		capture.clear();
		// The null texture is reported even though there is no mix to add it to.
		HelpersC::mix_textures_add(IRef<Texture>());
		EXPECT_EQ(capture.reports().size(), 1u) << "a null texture is reported";
	}
}

} // namespace
