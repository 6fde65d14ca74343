// Image transformations against hand-computed pixels: convert, resize, crop, flip_h, make_mipmap, make_normal_map.
#include <gtest/gtest.h>

#include <math.h>

#include <functional>

#include "image_test_helpers.h"
#include "support/test_support.h"
#include "types/image/image.h"

using namespace image_test;
using test_support::ReportCapture;

namespace {

// Runs each transformation on images of a few pixels and compares the result with bytes or packed
// colours worked out by hand. Size and format are checked along with the pixels, because these
// calls can replace the size, the format and the block of the image they are made on; make_mipmap
// writes to a target image instead. Copies taken beforehand show that images sharing the old block
// keep their pixels, and block_of shows that a resize or crop to the same size leaves the block
// itself in place. Refused calls run under a ReportCapture and must leave the image, or the
// target, as it was.
const uint32_t BLACK = 0xFF000000u;

// Gives the same packed word as pixels_of, so the two can be compared directly.
uint32_t rgba(int p_r, int p_g, int p_b, int p_a) {
	return Color(p_r, p_g, p_b, p_a).to_32();
}

// A 4 × 4 RGB image whose pixel (x, y) is (x, y, 10 × y + x).
Image numbered_4x4() {
	std::vector<uint8_t> bytes;
	for (int y = 0; y < 4; y++) {
		for (int x = 0; x < 4; x++) {
			bytes.push_back((uint8_t)x);
			bytes.push_back((uint8_t)y);
			bytes.push_back((uint8_t)(10 * y + x));
		}
	}
	return make_image(4, 4, Image::FORMAT_RGB, bytes);
}

// The word numbered_4x4 holds at (x, y): (2, 1) gives the colour (2, 1, 12). No two pixels of that
// image are equal, so a pixel taken from the wrong place shows.
uint32_t numbered(int p_x, int p_y) {
	return Color(p_x, p_y, 10 * p_y + p_x).to_32();
}

// A size that both resize and crop refuse, with the report it gives. Unlike a refused create,
// these calls keep the old size and format.
struct BadCanvas {
	int width;
	int height;
	const char *text;
};

// Tested in this order: width <= 0, height <= 0, width > 4096, height > 4096.
const BadCanvas bad_canvases[] = {
	{ 0, 2, "Condition ' p_width<=0 ' failed." },
	{ -5, 2, "Condition ' p_width<=0 ' failed." },
	{ 0, 0, "Condition ' p_width<=0 ' failed." },
	{ 2, 0, "Condition ' p_height<=0 ' failed." },
	{ 4097, 0, "Condition ' p_height<=0 ' failed." },
	{ 4097, 2, "Condition ' p_width>MAX_WIDTH ' failed." },
	{ 4097, 4097, "Condition ' p_width>MAX_WIDTH ' failed." },
	{ 2, 4097, "Condition ' p_height>MAX_HEIGHT ' failed." },
};

} // namespace

TEST(ImageConvert, RgbToGreyStoresTheGreyOfEachColour) {
	Image img = make_image(3, 1, Image::FORMAT_RGB, { 10, 20, 31, 255, 255, 255, 0, 0, 2 });
	img.convert(Image::FORMAT_GRAYSCALE);
	EXPECT_EQ(img.get_format(), Image::FORMAT_GRAYSCALE);
	EXPECT_EQ(img.get_width(), 3);
	EXPECT_EQ(img.get_height(), 1);
	// The sums are 61, 765 and 2; divided by 3 and rounded down they give 20, 255 and 0.
	EXPECT_EQ(bytes_of(img), (std::vector<uint8_t>{ 20, 255, 0 }));
}

// Each pixel is carried over as if read in the old format and written in the new one. A missing
// alpha becomes 255, an alpha without a place is dropped, and (30, 60, 90) becomes the grey 60. An
// index is treated as a grey, so 17 turns into 17, 17, 17.
TEST(ImageConvert, BetweenFormatsByThePixelTable) {
	struct Case {
		Image::Format from;
		std::vector<uint8_t> bytes;
		Image::Format to;
		std::vector<uint8_t> expected;
	};
	const Case cases[] = {
		{ Image::FORMAT_GRAYSCALE, { 5, 200 }, Image::FORMAT_RGBA, { 5, 5, 5, 255, 200, 200, 200, 255 } },
		{ Image::FORMAT_RGBA, { 1, 2, 3, 4, 5, 6, 7, 8 }, Image::FORMAT_RGB, { 1, 2, 3, 5, 6, 7 } },
		{ Image::FORMAT_RGB, { 1, 2, 3, 5, 6, 7 }, Image::FORMAT_RGBA, { 1, 2, 3, 255, 5, 6, 7, 255 } },
		{ Image::FORMAT_GRAYSCALE_ALPHA, { 9, 1, 8, 2 }, Image::FORMAT_RGBA, { 9, 9, 9, 1, 8, 8, 8, 2 } },
		{ Image::FORMAT_RGBA, { 30, 60, 90, 7, 0, 0, 1, 9 }, Image::FORMAT_GRAYSCALE_ALPHA, { 60, 7, 0, 9 } },
		{ Image::FORMAT_GRAYSCALE, { 5, 200 }, Image::FORMAT_GRAYSCALE, { 5, 200 } },
		{ Image::FORMAT_RGBA, { 1, 2, 3, 4, 5, 6, 7, 8 }, Image::FORMAT_RGBA, { 1, 2, 3, 4, 5, 6, 7, 8 } },
		{ Image::FORMAT_INDEXED, { 17, 3 }, Image::FORMAT_RGB, { 17, 17, 17, 3, 3, 3 } },
	};
	for (const Case &c : cases) {
		Image img = make_image(2, 1, c.from, c.bytes);
		img.convert(c.to);
		EXPECT_EQ(img.get_format(), c.to) << c.from << "->" << c.to;
		EXPECT_EQ(bytes_of(img), c.expected) << c.from << "->" << c.to;
	}
}

TEST(ImageConvert, ToAnIndexedFormatReservesThePaletteBlock) {
	Image img = make_image(2, 1, Image::FORMAT_RGB, { 3, 3, 3, 9, 9, 9 });
	img.convert(Image::FORMAT_INDEXED);
	EXPECT_EQ(img.get_data().size(), 768 + 2);
	EXPECT_EQ(img.get_pixel(0, 0).to_32(), grey(3));
	EXPECT_EQ(img.get_pixel(1, 0).to_32(), grey(9));
	// The source now has a palette block of its own behind its two pixels. Those 768 bytes must
	// not be taken for pixels, and the new block makes room for 1024 instead.
	img.convert(Image::FORMAT_INDEXED_ALPHA);
	EXPECT_EQ(img.get_data().size(), 1024 + 2);
	EXPECT_EQ(img.get_pixel(1, 0).to_32(), grey(9));
}

TEST(ImageConvert, BuildsANewBlockAndLeavesCopiesAlone) {
	Image img = make_image(1, 1, Image::FORMAT_RGB, { 1, 2, 3 });
	Image copy = img;
	// Converting to the format the image already has is not skipped: it builds a new block with
	// equal bytes. Resize and crop to the same size do return early.
	img.convert(Image::FORMAT_RGB);
	EXPECT_NE(block_of(img), block_of(copy));
	img.convert(Image::FORMAT_GRAYSCALE);
	EXPECT_EQ(copy.get_format(), Image::FORMAT_RGB);
	EXPECT_EQ(bytes_of(copy), (std::vector<uint8_t>{ 1, 2, 3 }));
}

TEST(ImageResize, NearestTakesTheRoundedDownSource) {
	Image img = numbered_4x4();
	img.resize(2, 2, Image::INTERPOLATE_NEAREST);
	EXPECT_EQ(img.get_width(), 2);
	EXPECT_EQ(img.get_height(), 2);
	EXPECT_EQ(img.get_format(), Image::FORMAT_RGB);
	// Target x takes source x × 4 / 2, so columns 0 and 2, and the rows likewise. Sampling from
	// pixel centres would pick 1 and 3 instead.
	EXPECT_EQ(pixels_of(img), (std::vector<uint32_t>{ numbered(0, 0), numbered(2, 0), numbered(0, 2), numbered(2, 2) }));
}

TEST(ImageResize, NearestEnlarges) {
	Image img = make_image(2, 1, Image::FORMAT_GRAYSCALE, { 10, 20 });
	img.resize(5, 2, Image::INTERPOLATE_NEAREST);
	// x × 2 / 5: 0, 0, 0, 1, 1
	const std::vector<uint32_t> row = { grey(10), grey(10), grey(10), grey(20), grey(20) };
	// Both target rows come from the single source row, as y × 1 / 2 rounds down to 0 for y = 0
	// and y = 1.
	std::vector<uint32_t> expected = row;
	expected.insert(expected.end(), row.begin(), row.end());
	EXPECT_EQ(pixels_of(img), expected);
}

// Source grey 2 × 2: 0 100 / 200 40. Each target pixel is the mean of the
// horizontal blend (with the right neighbour) and the vertical blend (with the
// one below), a neighbour past the last column or row being the pixel itself.
const uint8_t bilinear_2x2_to_4x4[16] = {
	0, 25, 100, 100,
	50, 75, 85, 85,
	200, 160, 40, 40,
	200, 160, 40, 40,
};

// Target (1, 1) lies at source (0.5, 0.5): the horizontal blend of 0 and 100 is 50, the vertical
// blend of 0 and 200 is 100, and their mean is 75. The usual bilinear filter, which weighs all
// four neighbours, would give 85, so swapping it in changes the results. At (1, 0) the vertical
// blend is the pixel itself, hence (50 + 0) / 2 = 25.
TEST(ImageResize, BilinearAveragesTheHorizontalAndVerticalBlends) {
	Image img = make_image(2, 2, Image::FORMAT_GRAYSCALE, { 0, 100, 200, 40 });
	img.resize(4, 4, Image::INTERPOLATE_BILINEAR);
	EXPECT_EQ(bytes_of(img), std::vector<uint8_t>(bilinear_2x2_to_4x4, bilinear_2x2_to_4x4 + 16));
}

TEST(ImageResize, BilinearBlendsEveryChannelOnItsOwn) {
	// r and a follow the grey pattern, g its complement, b is constant.
	std::vector<uint8_t> bytes;
	for (uint8_t v : { 0, 100, 200, 40 }) {
		// The blends of this pattern come out as whole numbers, so the complement stays exact and
		// rounding cannot make the second channel miss by one.
		bytes.insert(bytes.end(), { v, (uint8_t)(255 - v), 10, v });
	}
	Image img = make_image(2, 2, Image::FORMAT_RGBA, bytes);
	// The interpolation is left out on purpose of the expected values: they match only if the
	// default is bilinear.
	img.resize(4, 4);
	for (int i = 0; i < 16; i++) {
		int v = bilinear_2x2_to_4x4[i];
		EXPECT_EQ(img.get_pixel(i % 4, i / 4).to_32(), rgba(v, 255 - v, 10, v)) << i;
	}
}

// With one row there is no row below, so the vertical blend is the pixel itself and still counts
// for half: x = 1 gives (50 + 0) / 2 = 25, not 50.
TEST(ImageResize, BilinearOfARow) {
	Image img = make_image(2, 1, Image::FORMAT_GRAYSCALE, { 0, 100 });
	img.resize(4, 1, Image::INTERPOLATE_BILINEAR);
	EXPECT_EQ(bytes_of(img), (std::vector<uint8_t>{ 0, 25, 100, 100 }));
}

TEST(ImageResize, BilinearShrinks) {
	// 3 × 1 to 2 × 1: sx = 0 and 1.5 → 10, then (50 + (90 − 50) × 0.5 + 50) / 2 = 60.
	Image img = make_image(3, 1, Image::FORMAT_GRAYSCALE, { 10, 50, 90 });
	img.resize(2, 1, Image::INTERPOLATE_BILINEAR);
	EXPECT_EQ(bytes_of(img), (std::vector<uint8_t>{ 10, 60 }));
}

// A mean of two indices would name an unrelated palette entry, so FORMAT_INDEXED ignores the
// requested filter. The two copies start from the same block and must end with equal bytes.
TEST(ImageResize, IndexedAlwaysSamplesNearest) {
	Image bilinear = make_image(2, 2, Image::FORMAT_INDEXED, { 0, 100, 200, 40 });
	Image nearest = bilinear;
	bilinear.resize(4, 4, Image::INTERPOLATE_BILINEAR);
	nearest.resize(4, 4, Image::INTERPOLATE_NEAREST);
	EXPECT_EQ(bytes_of(bilinear), bytes_of(nearest));
	EXPECT_EQ(bilinear.get_data().size(), 768 + 16);
	// Target column 1 takes source 1 × 2 / 4 = 0, and column 2 takes source 1. A blend would have
	// given 25 in column 1.
	EXPECT_EQ(bilinear.get_pixel(1, 0).to_32(), grey(0));
	EXPECT_EQ(bilinear.get_pixel(2, 0).to_32(), grey(100));
}

// FORMAT_INDEXED_ALPHA does not share that exception: its index bytes are blended like greys.
TEST(ImageResize, IndexedWithAlphaIsInterpolated) {
	Image img = make_image(2, 2, Image::FORMAT_INDEXED_ALPHA, { 0, 100, 200, 40 });
	img.resize(4, 4, Image::INTERPOLATE_BILINEAR);
	std::vector<uint8_t> pixels = bytes_of(img);
	ASSERT_EQ(pixels.size(), 1024u + 16u);
	// Cuts off the 1024 bytes of the palette block, which follow the 16 pixel bytes.
	pixels.resize(16);
	EXPECT_EQ(pixels, std::vector<uint8_t>(bilinear_2x2_to_4x4, bilinear_2x2_to_4x4 + 16));
}

// The value 5 names no interpolation. The size is changed all the same, to 3 × 1 × 3 = 9 bytes.
TEST(ImageResize, AnUnknownInterpolationStillResizes) {
	Image img = make_image(2, 2, Image::FORMAT_RGB, std::vector<uint8_t>(12, 1));
	img.resize(3, 1, (Image::Interpolation)5);
	EXPECT_EQ(img.get_width(), 3);
	EXPECT_EQ(img.get_height(), 1);
	EXPECT_EQ(img.get_data().size(), 9);
}

// The source is all 1, so zeros mean that no pixel was sampled. The dirty blocks have the 36 bytes
// of the new image, so the zeros must also have been written and not just found.
TEST(ImageResize, AnUnknownInterpolationLeavesZeroPixels) {
	Image img = make_image(2, 2, Image::FORMAT_RGB, std::vector<uint8_t>(12, 1));
	leave_dirty_blocks(3 * 4 * 3);
	img.resize(4, 3, (Image::Interpolation)5);
	EXPECT_EQ(bytes_of(img), std::vector<uint8_t>(3 * 4 * 3, 0));
}

// Every transformation that builds an indexed image writes its pixels and
// leaves the palette block behind them as allocated: all 0.
TEST(ImageTransform, NewPaletteBlocksAreZero) {
	struct Case {
		const char *name;
		Image::Format format;
		// Called only after the dirty blocks are laid, so that the allocations inside the
		// transformation can meet them.
		std::function<Image()> make;
	};
	// One byte for each of four pixels, enough for a 2 × 2 image in the one-byte formats used
	// here. The functions below hold it by reference, so it has to outlive the cases.
	const std::vector<uint8_t> pixels = { 10, 20, 30, 40 };
	const Case cases[] = {
		{ "convert to indexed", Image::FORMAT_INDEXED,
				[&] {
					Image i = make_image(2, 2, Image::FORMAT_GRAYSCALE, pixels);
					i.convert(Image::FORMAT_INDEXED);
					return i;
				} },
		{ "convert to indexed with alpha", Image::FORMAT_INDEXED_ALPHA,
				[&] {
					Image i = make_image(2, 2, Image::FORMAT_GRAYSCALE, pixels);
					i.convert(Image::FORMAT_INDEXED_ALPHA);
					return i;
				} },
		{ "resize", Image::FORMAT_INDEXED,
				[&] {
					Image i = make_image(2, 2, Image::FORMAT_INDEXED, pixels);
					i.resize(3, 3, Image::INTERPOLATE_NEAREST);
					return i;
				} },
		{ "crop", Image::FORMAT_INDEXED_ALPHA,
				[&] {
					Image i = make_image(2, 2, Image::FORMAT_INDEXED_ALPHA, pixels);
					i.crop(3, 1);
					return i;
				} },
		{ "mipmap", Image::FORMAT_INDEXED,
				[&] {
					// The source has no palette block, only its four index bytes. The one behind
					// the mipmap's single pixel is therefore new.
					Image i = make_image(2, 2, Image::FORMAT_INDEXED, pixels);
					Image mip;
					i.make_mipmap(mip);
					return mip;
				} },
	};
	for (const Case &c : cases) {
		int palette = Image::get_format_palette_size(c.format);
		// Dirty blocks of every size the case could ask for.
		for (int rows = 1; rows <= 9; rows++) {
			// Here rows counts the pixel bytes. The largest result is the resized 3 × 3 image, so
			// 9 is the last size needed.
			leave_dirty_blocks(palette + rows);
		}
		Image img = c.make();
		ASSERT_EQ(img.get_format(), c.format) << c.name;
		std::vector<uint8_t> bytes = bytes_of(img);
		int rows = img.get_width() * img.get_height();
		// Fatal, because the range taken next would start beyond the end if the data were shorter
		// than the pixels.
		ASSERT_EQ((int)bytes.size(), rows + palette) << c.name;
		std::vector<uint8_t> block(bytes.begin() + rows, bytes.end());
		EXPECT_EQ(nonzero_at(block), std::vector<int>()) << c.name;
	}
}

TEST(ImageResize, TheSameSizeChangesNothing) {
	Image img = numbered_4x4();
	Image copy = img;
	img.resize(4, 4, Image::INTERPOLATE_BILINEAR);
	// Equal pixels would not be enough. The address must be the same, which shows that no new
	// block was built.
	EXPECT_EQ(block_of(img), block_of(copy));
}

// After a refusal the picture is still complete: the size is unchanged and the very same block is
// in place, so the check has to come before anything is allocated or assigned.
TEST(ImageResize, BadSizesAreRefusedInOrder) {
	ReportCapture capture;
	for (const BadCanvas &b : bad_canvases) {
		capture.clear();
		Image img = numbered_4x4();
		const uint8_t *block = block_of(img);
		img.resize(b.width, b.height, Image::INTERPOLATE_NEAREST);
		EXPECT_EQ(capture.single(), b.text) << b.width << "x" << b.height;
		EXPECT_EQ(img.get_width(), 4);
		EXPECT_EQ(img.get_height(), 4);
		EXPECT_EQ(block_of(img), block);
	}
}

TEST(ImageResize, LeavesCopiesAlone) {
	Image img = numbered_4x4();
	Image copy = img;
	img.resize(1, 1, Image::INTERPOLATE_NEAREST);
	EXPECT_EQ(copy.get_width(), 4);
	// The last pixel is the one a shrink inside the shared block would have cut off first.
	EXPECT_EQ(copy.get_pixel(3, 3).to_32(), numbered(3, 3));
}

// The offset is (4 − 2) / 2 = 1 in both directions. The border is opaque black even though this
// format could hold a transparent one.
TEST(ImageCrop, GrowingCentredPlacesThePictureInTheMiddle) {
	Image img = make_image(2, 2, Image::FORMAT_RGBA, { 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4 });
	img.crop(4, 4, true);
	const uint32_t B = BLACK;
	EXPECT_EQ(pixels_of(img), (std::vector<uint32_t>{
			B, B, B, B,
			B, rgba(1, 1, 1, 1), rgba(2, 2, 2, 2), B,
			B, rgba(3, 3, 3, 3), rgba(4, 4, 4, 4), B,
			B, B, B, B }));
}

// Without the third argument the picture is not centred. Each added pixel is stored as 0, 255,
// which is black with full alpha. The rows grow from 4 to 8 bytes, so the second source row has to
// move from byte 4 to byte 8.
TEST(ImageCrop, GrowingNotCentredKeepsTheTopLeftCorner) {
	Image img = make_image(2, 2, Image::FORMAT_GRAYSCALE_ALPHA, { 1, 10, 2, 20, 3, 30, 4, 40 });
	img.crop(4, 3);
	std::vector<uint8_t> expected = {
		1, 10, 2, 20, 0, 255, 0, 255,
		3, 30, 4, 40, 0, 255, 0, 255,
		0, 255, 0, 255, 0, 255, 0, 255,
	};
	EXPECT_EQ(bytes_of(img), expected);
	EXPECT_EQ(img.get_width(), 4);
	EXPECT_EQ(img.get_height(), 3);
}

// The offset is (2 − 4) / 2 = −1, so target (0, 0) takes source (1, 1), and one row or column is
// lost on each side.
TEST(ImageCrop, ShrinkingCentredKeepsTheMiddle) {
	Image img = numbered_4x4();
	img.crop(2, 2, true);
	EXPECT_EQ(pixels_of(img), (std::vector<uint32_t>{ numbered(1, 1), numbered(2, 1), numbered(1, 2), numbered(2, 2) }));
}

TEST(ImageCrop, CentringOffsetsRoundTowardZero) {
	// (1 − 4) / 2 is −1, not −2: a 1 × 1 centred crop of 4 × 4 keeps (1, 1).
	Image shrunk = numbered_4x4();
	shrunk.crop(1, 1, true);
	EXPECT_EQ(pixels_of(shrunk), (std::vector<uint32_t>{ numbered(1, 1) }));

	// (4 − 3) / 2 is 0: the picture stays at the left and top.
	Image grown = make_image(3, 1, Image::FORMAT_GRAYSCALE, { 7, 8, 9 });
	// The height has the same offset, (2 − 1) / 2 = 0, so the added row lies below the picture.
	grown.crop(4, 2, true);
	EXPECT_EQ(bytes_of(grown), (std::vector<uint8_t>{ 7, 8, 9, 0, 0, 0, 0, 0 }));
}

TEST(ImageCrop, ShrinkingNotCentredKeepsTheTopLeft) {
	Image img = numbered_4x4();
	img.crop(3, 1);
	EXPECT_EQ(pixels_of(img), (std::vector<uint32_t>{ numbered(0, 0), numbered(1, 0), numbered(2, 0) }));
}

// Crop must give the same reports in the same order as resize, and refuse before it uses a
// centring offset.
TEST(ImageCrop, BadSizesAreRefusedInOrder) {
	ReportCapture capture;
	for (const BadCanvas &b : bad_canvases) {
		capture.clear();
		Image img = numbered_4x4();
		const uint8_t *block = block_of(img);
		img.crop(b.width, b.height, true);
		EXPECT_EQ(capture.single(), b.text) << b.width << "x" << b.height;
		EXPECT_EQ(img.get_width(), 4);
		EXPECT_EQ(img.get_height(), 4);
		EXPECT_EQ(block_of(img), block);
	}
}

// The centring offset is 0 here, so a full copy would give equal pixels; the shared address shows
// that none was made.
TEST(ImageCrop, TheSameSizeChangesNothing) {
	Image img = numbered_4x4();
	Image copy = img;
	img.crop(4, 4, true);
	EXPECT_EQ(block_of(img), block_of(copy));
}

// The call exchanges whole rows, first with last, and keeps the order inside a row. With three
// rows the middle one has no partner and must come through unchanged.
TEST(ImageFlip, MirrorsTopToBottomKeepingAnOddMiddleRow) {
	Image img = make_image(2, 3, Image::FORMAT_GRAYSCALE, { 1, 2, 3, 4, 5, 6 });
	img.flip_h();
	EXPECT_EQ(bytes_of(img), (std::vector<uint8_t>{ 5, 6, 3, 4, 1, 2 }));
}

TEST(ImageFlip, TwiceRestoresAnyFormat) {
	for (Image::Format f : { Image::FORMAT_GRAYSCALE, Image::FORMAT_GRAYSCALE_ALPHA, Image::FORMAT_RGB,
				 Image::FORMAT_RGBA, Image::FORMAT_INDEXED, Image::FORMAT_INDEXED_ALPHA }) {
		int n = 3 * 4 * Image::get_format_pixel_size(f);
		std::vector<uint8_t> bytes;
		for (int i = 0; i < n; i++) {
			// The cast wraps at 256, but as 7 is odd, up to 48 bytes stay distinct: the last one
			// is 47 × 7 + 3 = 332, stored as 76. Two equal rows could hide a missed swap.
			bytes.push_back((uint8_t)(i * 7 + 3));
		}
		Image img = make_image(3, 4, f, bytes);
		img.flip_h();
		// Without this check a flip that did nothing would pass the test for restoring.
		EXPECT_NE(bytes_of(img), bytes) << f;
		img.flip_h();
		EXPECT_EQ(bytes_of(img), bytes) << f;
	}
}

TEST(ImageFlip, RgbaRowsSwapWhole) {
	Image img = make_image(1, 2, Image::FORMAT_RGBA, { 1, 2, 3, 4, 5, 6, 7, 8 });
	img.flip_h();
	// Reversing all the bytes would also exchange the two rows but give 8, 7, 6, 5, 4, 3, 2, 1.
	// Each pixel must keep its channel order.
	EXPECT_EQ(bytes_of(img), (std::vector<uint8_t>{ 5, 6, 7, 8, 1, 2, 3, 4 }));
}

// The flip has to leave the shared block before it changes rows, or the copy would be turned as
// well.
TEST(ImageFlip, LeavesCopiesAlone) {
	Image img = make_image(1, 2, Image::FORMAT_GRAYSCALE, { 1, 2 });
	Image copy = img;
	img.flip_h();
	EXPECT_EQ(bytes_of(copy), (std::vector<uint8_t>{ 1, 2 }));
	EXPECT_EQ(bytes_of(img), (std::vector<uint8_t>{ 2, 1 }));
}

TEST(ImageMipmap, OfThreeByThreeAveragesTheTopLeftBlock) {
	// 3 / 2 rounds down to 1, so the third column and row have no target pixel. They hold 250,
	// which would lift the means if they were read.
	std::vector<uint8_t> bytes(9 * 4, 250);
	const uint8_t block[4][4] = { { 10, 20, 30, 40 }, { 11, 21, 31, 41 }, { 12, 22, 32, 42 }, { 13, 23, 33, 43 } };
	// Pixel numbers, y × 3 + x, in an image three pixels wide. Times 4 they become byte offsets.
	const int at[4] = { 0, 1, 3, 4 }; // (0,0), (1,0), (0,1), (1,1)
	for (int i = 0; i < 4; i++) {
		for (int c = 0; c < 4; c++) {
			bytes[at[i] * 4 + c] = block[i][c];
		}
	}
	Image img = make_image(3, 3, Image::FORMAT_RGBA, bytes);
	Image mip;
	img.make_mipmap(mip);
	EXPECT_EQ(mip.get_width(), 1);
	EXPECT_EQ(mip.get_height(), 1);
	EXPECT_EQ(mip.get_format(), Image::FORMAT_RGBA);
	// 46 / 4 rounds down to 11, 86 / 4 to 21 ...
	EXPECT_EQ(bytes_of(mip), (std::vector<uint8_t>{ 11, 21, 31, 41 }));
	EXPECT_EQ(img.get_width(), 3) << "the source stays";
}

TEST(ImageMipmap, HalvesEachDirection) {
	Image img = make_image(4, 2, Image::FORMAT_GRAYSCALE, { 0, 4, 8, 8, 4, 0, 8, 9 });
	Image mip;
	img.make_mipmap(mip);
	EXPECT_EQ(mip.get_width(), 2);
	EXPECT_EQ(mip.get_height(), 1);
	// The left block holds 0, 4, 4, 0 with a mean of 2; the right one holds 8, 8, 8, 9, and 33 / 4
	// rounds down to 8.
	EXPECT_EQ(bytes_of(mip), (std::vector<uint8_t>{ 2, 8 }));
}

TEST(ImageMipmap, IndexedTargetCarriesThePaletteBlock) {
	Image img = make_image(2, 2, Image::FORMAT_INDEXED, { 1, 2, 3, 4 });
	Image mip;
	img.make_mipmap(mip);
	EXPECT_EQ(mip.get_format(), Image::FORMAT_INDEXED);
	EXPECT_EQ(mip.get_data().size(), 768 + 1);
	// The indices themselves are averaged, and 10 / 4 rounds down to 2. No palette entry is looked
	// up.
	EXPECT_EQ(mip.get_pixel(0, 0).to_32(), grey(2));
}

TEST(ImageMipmap, RefusesImagesOfOnePixelInEitherDirection) {
	struct Case {
		int width;
		int height;
		const char *text;
	};
	// The height is checked first, so 1 × 1, which fails both checks, reports the height. The 0 ×
	// 0 row means the default image, since create refuses that size.
	const Case cases[] = {
		{ 1, 8, "Condition ' width<=1 ' failed." },
		{ 8, 1, "Condition ' height<=1 ' failed." },
		{ 1, 1, "Condition ' height<=1 ' failed." },
		{ 0, 0, "Condition ' height<=1 ' failed." },
	};
	ReportCapture capture;
	for (const Case &c : cases) {
		capture.clear();
		Image img;
		if (c.width > 0) {
			// Eight bytes fit 1 × 8 and 8 × 1 exactly and are more than 1 × 1 needs, which create
			// accepts.
			img = make_image(c.width, c.height, Image::FORMAT_GRAYSCALE, std::vector<uint8_t>(8, 1));
		}
		Image target = make_image(1, 1, Image::FORMAT_RGB, { 1, 2, 3 });
		img.make_mipmap(target);
		EXPECT_EQ(capture.single(), c.text) << c.width << "x" << c.height;
		EXPECT_EQ(target.get_width(), 1);
		// The target keeps its old picture, so the source has to be checked before the target is
		// touched.
		EXPECT_EQ(bytes_of(target), (std::vector<uint8_t>{ 1, 2, 3 }));
	}
}

// Nothing of the target's former size or format survives: it takes the source's format and the
// mean 100 / 4 = 25. Its copy still holds the old block.
TEST(ImageMipmap, ReplacesTheTargetWithoutTouchingItsCopies) {
	Image img = make_image(2, 2, Image::FORMAT_GRAYSCALE, { 10, 20, 30, 40 });
	Image target = make_image(1, 1, Image::FORMAT_RGB, { 1, 2, 3 });
	Image target_copy = target;
	img.make_mipmap(target);
	EXPECT_EQ(target.get_format(), Image::FORMAT_GRAYSCALE);
	EXPECT_EQ(bytes_of(target), (std::vector<uint8_t>{ 25 }));
	EXPECT_EQ(bytes_of(target_copy), (std::vector<uint8_t>{ 1, 2, 3 }));
}

TEST(ImageMipmap, IntoItselfGivesTheHalfSizeImage) {
	Image img = make_image(2, 2, Image::FORMAT_GRAYSCALE, { 10, 20, 30, 40 });
	// Source and target are one object here, so all source pixels must be read before the target
	// is replaced.
	img.make_mipmap(img);
	EXPECT_EQ(img.get_width(), 1);
	EXPECT_EQ(img.get_height(), 1);
	EXPECT_EQ(bytes_of(img), (std::vector<uint8_t>{ 25 }));
}

TEST(ImageNormalMap, RefusesTheEmptyImage) {
	ReportCapture capture;
	Image img;
	img.make_normal_map(1.0f);
	EXPECT_EQ(capture.single(), "Condition ' empty() ' failed.");
	EXPECT_TRUE(img.empty());
	// A successful call ends in RGB, so the old format shows that the refusal came before any
	// conversion.
	EXPECT_EQ(img.get_format(), Image::FORMAT_GRAYSCALE);
}

TEST(ImageNormalMap, BecomesRgbOfTheSameSize) {
	Image img = make_image(3, 2, Image::FORMAT_RGBA, std::vector<uint8_t>(24, 60));
	Image copy = img;
	img.make_normal_map(2.0f);
	EXPECT_EQ(img.get_format(), Image::FORMAT_RGB);
	EXPECT_EQ(img.get_width(), 3);
	EXPECT_EQ(img.get_height(), 2);
	EXPECT_EQ(img.get_data().size(), 18);
	EXPECT_EQ(copy.get_format(), Image::FORMAT_RGBA);
	EXPECT_EQ(bytes_of(copy), std::vector<uint8_t>(24, 60));
}

TEST(ImageNormalMap, AFlatImagePointsStraightOut) {
	Image img = make_image(2, 2, Image::FORMAT_GRAYSCALE, { 90, 90, 90, 90 });
	img.make_normal_map(5.0f);
	// A flat image has slope 0 at any finite strength, so the normal is (0, 0, 1). The expected
	// bytes fit (n + 1) × 127.5 rounded to the nearest: 0 gives 128 and 1 gives 255.
	EXPECT_EQ(pixels_of(img), std::vector<uint32_t>(4, rgba(128, 128, 255, 255)));
}

TEST(ImageNormalMap, ASlopeTiltsTheNormalAgainstIt) {
	// Heights 0, 0.2, 0.4: every slope 0.2, so the normal is (−0.2, 0, 1) normalised,
	// (−0.196, 0, 0.981), stored as 102, 128, 253.
	Image rising_right = make_image(3, 1, Image::FORMAT_GRAYSCALE, { 0, 51, 102 });
	rising_right.make_normal_map(1.0f);
	// All three pixels are equal, the outer two included, although those have a neighbour on one
	// side only. An edge treated as flat would give 128, 128, 255 there.
	EXPECT_EQ(bytes_of(rising_right), (std::vector<uint8_t>{ 102, 128, 253, 102, 128, 253, 102, 128, 253 }));

	// Rising down the rows tilts the normal up the picture.
	Image rising_down = make_image(1, 3, Image::FORMAT_GRAYSCALE, { 0, 51, 102 });
	rising_down.make_normal_map(1.0f);
	// The second channel goes above the middle where the first one went below it: y is +0.196, and
	// 1.196 × 127.5 is just over 152.5, which rounds to 153.
	EXPECT_EQ(bytes_of(rising_down), (std::vector<uint8_t>{ 128, 153, 253, 128, 153, 253, 128, 153, 253 }));

	// No strength, no slope.
	Image flat = make_image(3, 1, Image::FORMAT_GRAYSCALE, { 0, 51, 102 });
	flat.make_normal_map(0.0f);
	EXPECT_EQ(pixels_of(flat), std::vector<uint32_t>(3, rgba(128, 128, 255, 255)));
}

// Only format and size are fixed for these strengths; the pixel values are left open. 1e30 is
// itself finite, but its square does not fit a float, so working out a length can still reach
// infinity.
TEST(ImageNormalMap, NonFiniteStrengthsStillGiveAnImage) {
	for (float s : { NAN, INFINITY, -INFINITY, 1e30f }) {
		Image img = make_image(3, 1, Image::FORMAT_GRAYSCALE, { 0, 51, 102 });
		img.make_normal_map(s);
		EXPECT_EQ(img.get_format(), Image::FORMAT_RGB) << s;
		EXPECT_EQ(img.get_data().size(), 9) << s;
	}
}
