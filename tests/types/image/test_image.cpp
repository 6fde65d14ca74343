// Image: formats and their byte layout, sizing and its limits, pixel access, sharing of the pixel block, and the byte mover.
#include <gtest/gtest.h>

#include <limits.h>

#include "image_test_helpers.h"
#include "support/test_support.h"
#include "types/image/image.h"

using namespace image_test;
using test_support::ReportCapture;

// Checks Image through its public calls: a test builds a small image with create, a constructor or
// make_image, then compares its size, raw bytes or packed pixels with values written out by hand.
// Refused calls run under a ReportCapture, which the table loops clear at the start of each pass,
// so that single() speaks for that row alone. Block addresses from block_of tell whether two
// images still share memory or one has moved to a block of its own. The tables of formats, bad
// sizes and outside points stand outside the tests because two tests run over each of them.
TEST(Image, ScriptConstantsHaveTheirNumbers) {
	EXPECT_EQ(Image::FORMAT_GRAYSCALE, 0);
	EXPECT_EQ(Image::FORMAT_GRAYSCALE_ALPHA, 1);
	EXPECT_EQ(Image::FORMAT_RGB, 2);
	EXPECT_EQ(Image::FORMAT_RGBA, 3);
	EXPECT_EQ(Image::FORMAT_INDEXED, 4);
	EXPECT_EQ(Image::FORMAT_INDEXED_ALPHA, 5);
	EXPECT_EQ(Image::INTERPOLATE_NEAREST, 0);
	EXPECT_EQ(Image::INTERPOLATE_BILINEAR, 1);
	EXPECT_EQ(Image::MAX_WIDTH, 4096);
	EXPECT_EQ(Image::MAX_HEIGHT, 4096);
	// A narrower underlying type would fail here even with all the numbers above unchanged.
	EXPECT_EQ(sizeof(Image::Format), 4u);
}

// This is also the size and format that a refused create goes back to, although there the old
// bytes can stay behind.
TEST(Image, DefaultIsTheEmptyImage) {
	Image img;
	EXPECT_EQ(img.get_width(), 0);
	EXPECT_EQ(img.get_height(), 0);
	EXPECT_EQ(img.get_format(), Image::FORMAT_GRAYSCALE);
	EXPECT_TRUE(img.empty());
	EXPECT_EQ(img.get_data().size(), 0);
}

struct FormatSizes {
	Image::Format format;
	int pixel_size;
	// A count of bytes that does not depend on the image's size. The palette block lies behind the
	// pixel rows.
	int palette_size;
};

// The last two rows are values that name no format. Both their sizes are 0, so create accepts them
// and the image ends up with a width and a height but no bytes.
const FormatSizes format_sizes[] = {
	{ Image::FORMAT_GRAYSCALE, 1, 0 },
	{ Image::FORMAT_GRAYSCALE_ALPHA, 2, 0 },
	{ Image::FORMAT_RGB, 3, 0 },
	{ Image::FORMAT_RGBA, 4, 0 },
	{ Image::FORMAT_INDEXED, 1, 768 },
	{ Image::FORMAT_INDEXED_ALPHA, 1, 1024 },
	{ (Image::Format)6, 0, 0 },
	{ (Image::Format)-1, 0, 0 },
};

TEST(Image, CreateSizesTheDataAsPaletteBlockPlusRows) {
	for (const FormatSizes &f : format_sizes) {
		EXPECT_EQ(Image::get_format_pixel_size(f.format), f.pixel_size) << f.format;
		EXPECT_EQ(Image::get_format_palette_size(f.format), f.palette_size) << f.format;
		Image img;
		EXPECT_EQ(img.create(3, 2, f.format), OK) << f.format;
		EXPECT_EQ(img.get_width(), 3);
		EXPECT_EQ(img.get_height(), 2);
		EXPECT_EQ(img.get_format(), f.format);
		// For 3 × 2 pixels RGB gives 0 + 6 × 3 = 18 bytes, FORMAT_INDEXED 768 + 6 × 1 = 774, and
		// an unknown format 0.
		EXPECT_EQ(img.get_data().size(), f.palette_size + 3 * 2 * f.pixel_size) << f.format;
	}
}

// The zeros have to be written by create and not merely found in fresh memory. Freed blocks full
// of 0xA5, of the very size about to be asked for, would otherwise show through as a list of
// nonzero positions.
TEST(Image, CreateWithoutDataGivesZeroPixelsAndPaletteBlock) {
	for (const FormatSizes &f : format_sizes) {
		const int size = f.palette_size + 5 * 3 * f.pixel_size;
		leave_dirty_blocks(size);
		Image img;
		ASSERT_EQ(img.create(5, 3, f.format), OK) << f.format;
		std::vector<uint8_t> bytes = bytes_of(img);
		ASSERT_EQ((int)bytes.size(), size) << f.format;
		EXPECT_EQ(nonzero_at(bytes), std::vector<int>()) << "format " << f.format;

		// The first image may have taken one of the dirty blocks, so they are laid out again
		// before the constructor is tried.
		leave_dirty_blocks(size);
		Image constructed(5, 3, f.format);
		EXPECT_EQ(nonzero_at(bytes_of(constructed)), std::vector<int>()) << "constructor, format " << f.format;
	}
}

// Creating over an existing image resizes its data and does not lay the pixels out again for the
// new width: 5 and 6 stay the first two bytes and so become the first two pixels of a row of
// three. Only the four added bytes are zeroed.
TEST(Image, CreateWithoutDataKeepsTheOldBytesAndZeroesWhatItAdds) {
	Image img = make_image(2, 1, Image::FORMAT_GRAYSCALE, { 5, 6 });
	leave_dirty_blocks(2 * 3);
	ASSERT_EQ(img.create(3, 2, Image::FORMAT_GRAYSCALE), OK);
	EXPECT_EQ(bytes_of(img), (std::vector<uint8_t>{ 5, 6, 0, 0, 0, 0 }));
}

// These functions answer −1 where a size cannot be given, instead of letting it wrap. A size of 0
// × 0, which create refuses, is answered here with the palette block alone.
TEST(Image, SizeComputationsRefuseWhatDoesNotFit31Bits) {
	EXPECT_EQ(Image::get_data_size(4096, 4096, Image::FORMAT_RGBA), 4096 * 4096 * 4);
	EXPECT_EQ(Image::get_data_size(0, 0, Image::FORMAT_INDEXED), 768);
	// The true size is 2 to the power of 34. Cut to 32 bits it would be 0, which looks like a
	// valid size.
	EXPECT_EQ(Image::get_pixel_data_size(65536, 65536, Image::FORMAT_RGBA), -1);
	// Twice INT_MAX wraps to −2 in 32 bits, so a plain product would not give the expected −1
	// either.
	EXPECT_EQ(Image::get_pixel_data_size(INT_MAX, 2, Image::FORMAT_GRAYSCALE), -1);
	EXPECT_EQ(Image::get_pixel_data_size(-1, 2, Image::FORMAT_GRAYSCALE), -1);
	// The rows alone are INT_MAX bytes and still fit; adding the 768 bytes of the palette block
	// goes over. The sum needs a check as well as the product.
	EXPECT_EQ(Image::get_data_size(INT_MAX, 1, Image::FORMAT_INDEXED), -1);
}

TEST(Image, SizingConstructorCreates) {
	Image img(4, 3, Image::FORMAT_RGBA);
	EXPECT_EQ(img.get_width(), 4);
	EXPECT_EQ(img.get_height(), 3);
	EXPECT_EQ(img.get_format(), Image::FORMAT_RGBA);
	EXPECT_EQ(img.get_data().size(), 48);
	EXPECT_FALSE(img.empty());
}

struct BadSize {
	int width;
	int height;
	const char *text;
};

// The width is checked before the height, so the rows with both wrong report the width. 4097 is
// the first value past the limit, and INT_MIN is the case where p_width-1 itself does not fit an
// int.
const BadSize bad_create_sizes[] = {
	{ 0, 10, "Index p_width-1 out of size (MAX_WIDTH)." },
	{ -3, 10, "Index p_width-1 out of size (MAX_WIDTH)." },
	{ 4097, 10, "Index p_width-1 out of size (MAX_WIDTH)." },
	{ 5000, 10, "Index p_width-1 out of size (MAX_WIDTH)." },
	{ INT_MIN, 10, "Index p_width-1 out of size (MAX_WIDTH)." },
	{ 0, 0, "Index p_width-1 out of size (MAX_WIDTH)." },
	{ 10, 0, "Index p_height-1 out of size (MAX_HEIGHT)." },
	{ 10, 4097, "Index p_height-1 out of size (MAX_HEIGHT)." },
	{ 10, INT_MIN, "Index p_height-1 out of size (MAX_HEIGHT)." },
	{ INT_MAX, INT_MAX, "Index p_width-1 out of size (MAX_WIDTH)." },
};

// A refused create does not leave the old picture usable: width, height and format return to those
// of a fresh image, while the old block stays attached. The size is judged before the length of
// the data, since three bytes would also be too few for 4097 × 10.
TEST(Image, CreateWithDataRefusesSizesOutsideTheLimits) {
	ReportCapture capture;
	for (const BadSize &b : bad_create_sizes) {
		capture.clear();
		Image img(2, 2, Image::FORMAT_RGBA);
		const uint8_t *old_block = block_of(img);
		EXPECT_EQ(img.create(b.width, b.height, Image::FORMAT_RGB, to_dvector({ 1, 2, 3 })), ERR_PARAMETER_RANGE_ERROR)
				<< b.width << "x" << b.height;
		EXPECT_EQ(capture.single(), b.text) << b.width << "x" << b.height;
		EXPECT_EQ(img.get_width(), 0);
		EXPECT_EQ(img.get_height(), 0);
		EXPECT_EQ(img.get_format(), Image::FORMAT_GRAYSCALE);
		// The old block stays.
		EXPECT_EQ(block_of(img), old_block);
		// These are the 2 × 2 × 4 bytes of the former image. After a refusal the length of the
		// data no longer follows from width, height and format.
		EXPECT_EQ(img.get_data().size(), 16);
	}
}

// The overload without data must end in the same state, and still hold 16 bytes: nothing may be
// resized before the size is accepted.
TEST(Image, CreateWithoutDataAppliesTheSameLimits) {
	ReportCapture capture;
	for (const BadSize &b : bad_create_sizes) {
		capture.clear();
		Image img(2, 2, Image::FORMAT_RGBA);
		EXPECT_EQ(img.create(b.width, b.height, Image::FORMAT_RGB), ERR_PARAMETER_RANGE_ERROR)
				<< b.width << "x" << b.height;
		EXPECT_EQ(capture.single(), b.text) << b.width << "x" << b.height;
		EXPECT_EQ(img.get_width(), 0);
		EXPECT_EQ(img.get_height(), 0);
		EXPECT_EQ(img.get_format(), Image::FORMAT_GRAYSCALE);
		EXPECT_EQ(img.get_data().size(), 16);
	}
}

// A constructor returns no error code, so the report and the empty image are the only signs of the
// refusal.
TEST(Image, ConstructorWithBadSizeEndsEmpty) {
	ReportCapture capture;
	Image img(5000, 10, Image::FORMAT_RGB, to_dvector({ 1, 2, 3 }));
	EXPECT_EQ(capture.single(), "Index p_width-1 out of size (MAX_WIDTH).");
	EXPECT_TRUE(img.empty());
	EXPECT_EQ(img.get_width(), 0);
	EXPECT_EQ(img.get_height(), 0);
	EXPECT_EQ(img.get_format(), Image::FORMAT_GRAYSCALE);
}

// A default image is 0 × 0, but that size cannot be asked for; the smallest one create takes is 1
// × 1.
TEST(Image, CreateOfZeroByZeroIsRefusedAndLeavesAFreshImageEmpty) {
	ReportCapture capture;
	Image img;
	EXPECT_EQ(img.create(0, 0, Image::FORMAT_RGB), ERR_PARAMETER_RANGE_ERROR);
	EXPECT_EQ(capture.single(), "Index p_width-1 out of size (MAX_WIDTH).");
	EXPECT_TRUE(img.empty());
}

// The limit of 4096 is inclusive, for the width in one overload of create and for the height in
// the other. Reading y = 4095 shows that the last row can be reached.
TEST(Image, CreateAcceptsTheLimitsThemselves) {
	ReportCapture capture;
	Image wide;
	EXPECT_EQ(wide.create(4096, 1, Image::FORMAT_GRAYSCALE), OK);
	Image tall;
	EXPECT_EQ(tall.create(1, 4096, Image::FORMAT_GRAYSCALE, to_dvector(std::vector<uint8_t>(4096, 7))), OK);
	EXPECT_EQ(tall.get_height(), 4096);
	EXPECT_EQ(tall.get_pixel(0, 4095).to_32(), grey(7));
	EXPECT_TRUE(capture.reports().empty());
}

TEST(Image, CreateWithDataRefusesABlockShorterThanThePixelRows) {
	struct Case {
		int width;
		int height;
		Image::Format format;
		int bytes;
	};
	// Four lengths are one byte short, such as 11 where 2 × 2 RGB needs 12; the remaining one is
	// an array with no bytes at all.
	const Case cases[] = {
		{ 2, 2, Image::FORMAT_RGB, 11 },
		{ 2, 2, Image::FORMAT_RGBA, 15 },
		{ 3, 1, Image::FORMAT_GRAYSCALE_ALPHA, 5 },
		{ 4, 4, Image::FORMAT_GRAYSCALE, 0 },
		{ 4, 4, Image::FORMAT_INDEXED, 15 },
	};
	ReportCapture capture;
	for (const Case &c : cases) {
		capture.clear();
		Image img(1, 1, Image::FORMAT_RGB);
		Error err = img.create(c.width, c.height, c.format, to_dvector(std::vector<uint8_t>((size_t)c.bytes, 1)));
		EXPECT_EQ(err, ERR_INVALID_DATA) << c.format << " " << c.bytes;
		// The expected text carries the condition word for word, names included, so it has to
		// change together with the report.
		EXPECT_EQ(capture.single(), "Condition ' p_data.size()<needed ' failed. returned: ERR_INVALID_DATA")
				<< c.format << " " << c.bytes;
		EXPECT_EQ(img.get_width(), 0);
		EXPECT_EQ(img.get_height(), 0);
		EXPECT_EQ(img.get_format(), Image::FORMAT_GRAYSCALE);
		EXPECT_EQ(img.get_data().size(), 3) << "the old block stays";
	}
}

TEST(Image, ConstructorWithShortDataEndsEmpty) {
	ReportCapture capture;
	Image img(2, 2, Image::FORMAT_RGBA, to_dvector({ 1, 2, 3 }));
	EXPECT_EQ(capture.single(), "Condition ' p_data.size()<needed ' failed. returned: ERR_INVALID_DATA");
	EXPECT_TRUE(img.empty());
	capture.clear();
	// The refused size left the width at 0, so even (0, 0) fails the x check and the default
	// colour comes back.
	EXPECT_EQ(img.get_pixel(0, 0).to_32(), Color().to_32());
	EXPECT_EQ(capture.single(), "Index p_x out of size (width).");
}

// The needed length counts the pixel rows only. An indexed image may therefore hold 2 bytes or 2 +
// 768, and code that reads the palette block cannot take its presence for granted.
TEST(Image, CreateWithDataAcceptsExactAndLongerBlocks) {
	ReportCapture capture;
	// Exactly the rows, as the PNG loader hands over indexed images.
	Image exact(2, 1, Image::FORMAT_INDEXED, to_dvector({ 4, 9 }));
	EXPECT_EQ(exact.get_pixel(1, 0).to_32(), grey(9));
	// With a palette block behind the rows.
	Image longer(2, 1, Image::FORMAT_INDEXED, to_dvector(std::vector<uint8_t>(2 + 768, 5)));
	EXPECT_EQ(longer.get_pixel(0, 0).to_32(), grey(5));
	// An unknown format has no pixel bytes to hold.
	Image unknown;
	// With a pixel size of 0 the needed length is 0, so even an array without bytes passes.
	EXPECT_EQ(unknown.create(2, 2, (Image::Format)9, DVector<uint8_t>()), OK);
	EXPECT_EQ(unknown.get_pixel(1, 1).to_32(), Color().to_32());
	EXPECT_TRUE(capture.reports().empty());
}

// Taking over the data costs no copy; the copy is put off until one of the holders writes.
TEST(Image, CreateWithDataSharesTheBlock) {
	DVector<uint8_t> bytes = to_dvector({ 1, 2, 3, 4, 5, 6 });
	Image img(2, 1, Image::FORMAT_RGB, bytes);
	bytes.read_lock();
	const uint8_t *given = bytes.read();
	bytes.read_unlock();
	EXPECT_EQ(block_of(img), given);
}

struct PixelCase {
	Image::Format format;
	std::vector<uint8_t> bytes;
	// The result when a pixel is read. The encoding test uses the same field for the colour it
	// writes.
	Color read;
};

// Formats without an alpha byte read as opaque. An indexed pixel reads as the grey of its index,
// so 201 gives (201, 201, 201, 255), and an unknown format gives black even though four bytes were
// supplied.
TEST(Image, GetPixelDecodesEachFormat) {
	const PixelCase cases[] = {
		{ Image::FORMAT_GRAYSCALE, { 7 }, Color(7, 7, 7, 255) },
		{ Image::FORMAT_GRAYSCALE_ALPHA, { 7, 9 }, Color(7, 7, 7, 9) },
		{ Image::FORMAT_RGB, { 1, 2, 3 }, Color(1, 2, 3, 255) },
		{ Image::FORMAT_RGBA, { 1, 2, 3, 4 }, Color(1, 2, 3, 4) },
		{ Image::FORMAT_INDEXED, { 200 }, Color(200, 200, 200, 255) },
		{ Image::FORMAT_INDEXED_ALPHA, { 201 }, Color(201, 201, 201, 255) },
		{ (Image::Format)17, { 1, 2, 3, 4 }, Color(0, 0, 0, 255) },
	};
	for (const PixelCase &c : cases) {
		Image img = make_image(1, 1, c.format, c.bytes);
		EXPECT_EQ(img.get_pixel(0, 0).to_32(), c.read.to_32()) << c.format;
	}
}

TEST(Image, PutPixelEncodesEachFormat) {
	// The channels add up to 61, and 61 / 3 rounded down is the stored grey of 20. Alpha 0 reaches
	// only the formats that have a byte for it. Indexed formats store the grey as their index.
	const Color odd(10, 20, 31, 0);
	const PixelCase cases[] = {
		{ Image::FORMAT_GRAYSCALE, { 20 }, odd },
		{ Image::FORMAT_GRAYSCALE_ALPHA, { 20, 0 }, odd },
		{ Image::FORMAT_RGB, { 10, 20, 31 }, odd },
		{ Image::FORMAT_RGBA, { 10, 20, 31, 0 }, odd },
		{ Image::FORMAT_INDEXED, { 20 }, odd },
		{ Image::FORMAT_INDEXED_ALPHA, { 20 }, odd },
		{ Image::FORMAT_GRAYSCALE, { 255 }, Color(255, 255, 255, 255) },
		{ Image::FORMAT_GRAYSCALE_ALPHA, { 255, 128 }, Color(255, 255, 255, 128) },
	};
	for (const PixelCase &c : cases) {
		// Filled with 99 beforehand, so that a byte put_pixel failed to write would show.
		Image img = make_image(1, 1, c.format, std::vector<uint8_t>(c.bytes.size(), 99));
		img.put_pixel(0, 0, c.read);
		EXPECT_EQ(bytes_of(img), c.bytes) << c.format;
	}
}

// The point lies inside the 2 × 2 image and passes the bounds checks, so the format has to stop
// the write: there are no bytes behind it.
TEST(Image, PutPixelOfAnUnknownFormatWritesNothing) {
	ReportCapture capture;
	Image img;
	ASSERT_EQ(img.create(2, 2, (Image::Format)8), OK);
	img.put_pixel(1, 1, Color(1, 2, 3, 4));
	EXPECT_EQ(img.get_pixel(1, 1).to_32(), Color().to_32());
	EXPECT_TRUE(capture.reports().empty());
}

// The mean of v, v and v is v again. A grey formula that lost a level to rounding would show up
// here as a changed byte.
TEST(Image, GreyPixelsReadAndWrittenBackAreUnchanged) {
	std::vector<uint8_t> values;
	for (int v = 0; v < 256; v++) {
		values.push_back((uint8_t)v);
	}
	Image img = make_image(256, 1, Image::FORMAT_GRAYSCALE, values);
	for (int x = 0; x < 256; x++) {
		img.put_pixel(x, 0, img.get_pixel(x, 0));
	}
	EXPECT_EQ(bytes_of(img), values);
}

TEST(Image, PixelsAreRowsTopFirstWithoutGaps) {
	Image img(3, 2, Image::FORMAT_RGB);
	for (int y = 0; y < 2; y++) {
		for (int x = 0; x < 3; x++) {
			// Written out so that the expected zeros come from put_pixel and do not depend on what
			// create leaves.
			img.put_pixel(x, y, Color(0, 0, 0));
		}
	}
	img.put_pixel(2, 1, Color(7, 8, 9));
	img.put_pixel(1, 0, Color(4, 5, 6));
	// A pixel starts at (y × 3 + x) × 3: (1, 0) at byte 3 and (2, 1) at 5 × 3 = 15. Rows of 9
	// bytes follow each other without padding.
	std::vector<uint8_t> expected(18, 0);
	expected[3] = 4;
	expected[4] = 5;
	expected[5] = 6;
	expected[15] = 7;
	expected[16] = 8;
	expected[17] = 9;
	EXPECT_EQ(bytes_of(img), expected);
}

namespace {

// Points outside a 3 by 2 image, each with the report it gives; x is checked first.
const struct OutsideCase {
	int x;
	int y;
	const char *text;
} OUTSIDE_3_BY_2[] = {
	{ -1, 0, "Index p_x out of size (width)." },
	{ 3, 0, "Index p_x out of size (width)." },
	{ 3, 1, "Index p_x out of size (width)." },
	{ 0, -1, "Index p_y out of size (height)." },
	{ 1, -1, "Index p_y out of size (height)." },
	{ 0, 2, "Index p_y out of size (height)." },
	{ -1, -1, "Index p_x out of size (width)." },
};

} // namespace

TEST(Image, GetPixelOutsideReportsAndGivesOpaqueBlack) {
	Image img = make_image(3, 2, Image::FORMAT_RGBA, std::vector<uint8_t>(24, 77));
	ReportCapture capture;
	for (const OutsideCase &c : OUTSIDE_3_BY_2) {
		capture.clear();
		// The answer looks the same as a real black pixel, so only the report tells a caller that
		// the point was outside.
		EXPECT_EQ(img.get_pixel(c.x, c.y).to_32(), Color(0, 0, 0, 255).to_32()) << c.x << "," << c.y;
		EXPECT_EQ(capture.single(), c.text) << c.x << "," << c.y;
		EXPECT_EQ(capture.reports()[0].file, "types/image/image");
	}
}

// Checking the final offset alone would not be enough: (3, 0) has offset 3, which is the valid
// pixel (0, 1) of the next row. Hence x and y are each held to their own range.
TEST(Image, PutPixelOutsideReportsAndWritesNothing) {
	Image img = make_image(3, 2, Image::FORMAT_GRAYSCALE, std::vector<uint8_t>(6, 77));
	ReportCapture capture;
	for (const OutsideCase &c : OUTSIDE_3_BY_2) {
		capture.clear();
		img.put_pixel(c.x, c.y, Color(1, 1, 1));
		EXPECT_EQ(capture.single(), c.text) << c.x << "," << c.y;
		EXPECT_EQ(capture.reports()[0].file, "types/image/image");
		EXPECT_EQ(bytes_of(img), std::vector<uint8_t>(6, 77));
	}
}

TEST(Image, PixelAccessOfTheEmptyImageReports) {
	ReportCapture capture;
	Image img;
	EXPECT_EQ(img.get_pixel(0, 0).to_32(), Color().to_32());
	EXPECT_EQ(capture.single(), "Index p_x out of size (width).");
	capture.clear();
	img.put_pixel(0, 0, Color());
	EXPECT_EQ(capture.single(), "Index p_x out of size (width).");
	EXPECT_TRUE(img.empty());
}

TEST(Image, CopiesShareThePixelBlockUntilOneWrites) {
	Image a = make_image(2, 1, Image::FORMAT_RGB, { 1, 2, 3, 4, 5, 6 });
	Image b = a;
	EXPECT_EQ(block_of(a), block_of(b));

	// The write must first give b a block of its own. Its three other bytes come along, while a
	// stays on the old block.
	b.put_pixel(0, 0, Color(9, 9, 9));
	EXPECT_NE(block_of(a), block_of(b));
	EXPECT_EQ(bytes_of(a), (std::vector<uint8_t>{ 1, 2, 3, 4, 5, 6 }));
	EXPECT_EQ(bytes_of(b), (std::vector<uint8_t>{ 9, 9, 9, 4, 5, 6 }));

	Image c;
	// Assignment over an existing image shares the block just as copying at construction does.
	c = a;
	EXPECT_EQ(block_of(c), block_of(a));
	EXPECT_EQ(c.get_width(), 2);
	EXPECT_EQ(c.get_format(), Image::FORMAT_RGB);
}

TEST(Image, GetDataSharesAndDoesNotSeeLaterWrites) {
	Image img = make_image(1, 1, Image::FORMAT_GRAYSCALE_ALPHA, { 10, 20 });
	DVector<uint8_t> held = img.get_data();
	held.read_lock();
	// block_of locks the same block for reading while held already has it locked, so read locks
	// must be able to nest.
	EXPECT_EQ(held.read(), block_of(img));
	held.read_unlock();
	// This write moves the image to another block, and held keeps the bytes it was given.
	img.put_pixel(0, 0, Color(90, 90, 90, 91));
	EXPECT_EQ(bytes_of(held), (std::vector<uint8_t>{ 10, 20 }));
	EXPECT_EQ(bytes_of(img), (std::vector<uint8_t>{ 90, 91 }));
}

TEST(Image, WritingTheImageLeavesTheCallersArrayAlone) {
	DVector<uint8_t> bytes = to_dvector({ 1, 2, 3 });
	Image img(1, 1, Image::FORMAT_RGB, bytes);
	// Until here both use one block. The image has to part from it before writing, or the caller's
	// 1, 2, 3 would change.
	img.put_pixel(0, 0, Color(7, 7, 7));
	EXPECT_EQ(bytes_of(bytes), (std::vector<uint8_t>{ 1, 2, 3 }));
	// and the other way round: writing the array does not reach the image
	bytes.set(0, 50);
	EXPECT_EQ(bytes_of(img), (std::vector<uint8_t>{ 7, 7, 7 }));
}

// A get_pixel that asked for write access would give b its own block and make reading a shared
// image cost a copy.
TEST(Image, ReadingDoesNotCopyTheBlock) {
	Image a = make_image(2, 2, Image::FORMAT_GRAYSCALE, { 1, 2, 3, 4 });
	Image b = a;
	b.get_pixel(1, 1);
	EXPECT_EQ(block_of(a), block_of(b));
}

// Shrinking the shared block in place would take the second pixel away from the other image.
TEST(Image, CreateWithoutDataKeepsAPrivateBlockOfTheSameSize) {
	Image img = make_image(2, 1, Image::FORMAT_GRAYSCALE, { 5, 6 });
	Image other = img;
	// A shared block is copied before it is resized, so the copy keeps its pixels.
	ASSERT_EQ(img.create(1, 1, Image::FORMAT_GRAYSCALE), OK);
	EXPECT_EQ(img.get_data().size(), 1);
	EXPECT_EQ(bytes_of(other), (std::vector<uint8_t>{ 5, 6 }));
}

TEST(MovememSystem, MovesOverlappingRangesBothWays) {
	uint8_t buf[8] = { 1, 2, 3, 4, 5, 6, 7, 8 };
	// The target starts two bytes after the source. A plain front-to-back copy would read bytes it
	// had already overwritten and give 1, 2, 1, 2, 1, 2, 1, 8.
	movemem_system(buf + 2, buf, 5);
	EXPECT_EQ(std::vector<uint8_t>(buf, buf + 8), (std::vector<uint8_t>{ 1, 2, 1, 2, 3, 4, 5, 8 }));

	uint8_t down[8] = { 1, 2, 3, 4, 5, 6, 7, 8 };
	// Now the target lies before the source, and a back-to-front copy would be the wrong one: the
	// first five bytes would become 7, 8, 6, 7, 8.
	movemem_system(down, down + 3, 5);
	EXPECT_EQ(std::vector<uint8_t>(down, down + 8), (std::vector<uint8_t>{ 4, 5, 6, 7, 8, 6, 7, 8 }));
}

// Zero is a silent no-op, while −1 must be caught before it can be converted to size_t, where it
// would become the largest possible length.
TEST(MovememSystem, NothingMovesForZeroAndANegativeCountIsRefused) {
	ReportCapture capture;
	uint8_t buf[4] = { 1, 2, 3, 4 };
	movemem_system(buf, buf + 1, 0);
	EXPECT_TRUE(capture.reports().empty());
	movemem_system(buf, buf + 1, -1);
	EXPECT_EQ(capture.single(), "Condition ' p_amount<0 ' failed.");
	EXPECT_EQ(std::vector<uint8_t>(buf, buf + 4), (std::vector<uint8_t>{ 1, 2, 3, 4 }));
}
