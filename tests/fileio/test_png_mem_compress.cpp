// PNG compression in memory: byte-exact round trips, files netpbm and the loader read, refused formats, cut and broken input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/libc/file_access_posix.h"
#include "fileio/image_loader_png.h"
#include "fileio/png_mem_compress.h"
#include "fileio/test_png_files.h"
#include "os/file_access_memory.h"
#include "support/temp_folder.h"
#include "support/test_support.h"

using namespace png_test;
using test_support::ReportCapture;
using test_support::TempFolder;

namespace {

// An image whose bytes run through every value, so that a swapped channel or
// row shows.
Image pattern_image(int p_width, int p_height, Image::Format p_format) {
	int size = Image::get_pixel_data_size(p_width, p_height, p_format);
	std::string bytes;
	// The factor 7 is odd, so 256 bytes in a row take different values before the slow i / 13 term
	// is counted. That term adds one more step after 13 bytes, which keeps rows from repeating.
	// Byte 1 is 7, byte 13 is 91 + 1 = 92, and byte 37 is 259 + 2 = 261, which the mask wraps to
	// 5.
	for (int i = 0; i < size; i++) {
		bytes += (char)((i * 7 + i / 13) & 0xFF);
	}
	return Image(p_width, p_height, p_format, to_dvector(bytes));
}

// Decodes a file through the engine's loader, handing it a path and a file access that is not open
// yet. The check is EXPECT_EQ because gtest's ASSERT macros need a function returning void; after
// a failure the image is still returned, so the caller's own checks fail too.
Image load_real(const std::string &p_path) {
	FileAccessPosix f;
	ImageLoader_PNG loader;
	Image img;
	EXPECT_EQ(loader.load_image(String(p_path.c_str()), &img, &f), OK) << p_path;
	return img;
}

const char *const failed_text = "Method/Function Failed, returning: DVector<Uint8>()";

} // namespace

TEST(PNGMemCompress, EveryWritableFormatRoundTripsByteForByte) {
	struct {
		const char *name;
		Image::Format format;
		int bytes_per_pixel;
	} cases[] = {
		{ "grey", Image::FORMAT_GRAYSCALE, 1 },
		{ "grey with alpha", Image::FORMAT_GRAYSCALE_ALPHA, 2 },
		{ "RGB", Image::FORMAT_RGB, 3 },
		{ "RGBA", Image::FORMAT_RGBA, 4 },
	};
	for (const auto &c : cases) {
		// An RGB row of width 7 is 21 bytes, which shows a writer that pads its rows; width 1 is
		// the smallest row there is.
		for (int w : { 1, 7, 64 }) {
			SCOPED_TRACE(std::string(c.name) + " width " + std::to_string(w));
			Image img = pattern_image(w, 5, c.format);
			// The capture is in place before compress, so a report from either direction fails the
			// empty check below.
			ReportCapture capture;
			DVector<uint8_t> png = PNG_MemCompress::compress(img);
			// An assertion rather than an expectation: without more than the 8 signature bytes
			// there is nothing worth decoding.
			ASSERT_GT(png.size(), 8);
			EXPECT_EQ(to_string(png).substr(0, 8), std::string("\x89PNG\r\n\x1a\n"));
			Image back = PNG_MemCompress::uncompress(png);
			EXPECT_TRUE(capture.reports().empty());
			EXPECT_EQ(back.get_format(), c.format);
			EXPECT_EQ(back.get_width(), w);
			EXPECT_EQ(back.get_height(), 5);
			EXPECT_EQ(image_bytes(back), image_bytes(img));
			EXPECT_EQ(back.get_data().size(), w * 5 * c.bytes_per_pixel);
		}
	}
}

TEST(PNGMemCompress, RealImagesRoundTripByteForByte) {
	// The palette files are left out because compress refuses indexed formats. The comparison is
	// between decoded pixels, so the interlaced file need not come back interlaced.
	for (const std::string &path : { RGBA_FILE, RGBA_INTERLACED_FILE, RGB_FILE, GREY_ALPHA_FILE, RGB_TALL_FILE }) {
		SCOPED_TRACE(path);
		Image img = load_real(path);
		Image back = PNG_MemCompress::uncompress(PNG_MemCompress::compress(img));
		EXPECT_EQ(back.get_format(), img.get_format());
		EXPECT_EQ(back.get_width(), img.get_width());
		EXPECT_EQ(back.get_height(), img.get_height());
		EXPECT_EQ(image_bytes(back), image_bytes(img));
	}
}

TEST(PNGMemCompress, CompressedBytesAreAPngFileThatNetpbmAndTheLoaderRead) {
	TempFolder tmp;
	struct {
		Image::Format format;
		// Tells pngtopam to keep the alpha samples. Without them a grey-alpha image would give one
		// sample per pixel against the two in its data, and the comparison would fail.
		bool alpha;
	} cases[] = {
		{ Image::FORMAT_GRAYSCALE, false },
		{ Image::FORMAT_GRAYSCALE_ALPHA, true },
		{ Image::FORMAT_RGB, false },
		{ Image::FORMAT_RGBA, true },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE((int)c.format);
		Image img = pattern_image(9, 4, c.format);
		std::string path = tmp / ("out" + std::to_string((int)c.format) + ".png");
		write_file(path, to_string(PNG_MemCompress::compress(img)));

		Netpbm decoded = decode_with_netpbm(path, c.alpha);
		EXPECT_EQ(decoded.width, 9);
		EXPECT_EQ(decoded.height, 4);
		EXPECT_EQ(decoded.maxval, 255);
		EXPECT_EQ(decoded.samples, image_bytes(img)) << "the image's first row is the top row";

		// The second reader gets the bytes from memory, through a file access that is already
		// open, unlike in load_real.
		FileAccessMemory f;
		ASSERT_EQ(f.open(to_dvector(read_file(path)), FileAccess::READ), OK);
		Image loaded;
		ImageLoader_PNG loader;
		ASSERT_EQ(loader.load_image(String(), &loaded, &f), OK);
		EXPECT_EQ(loaded.get_format(), c.format);
		EXPECT_EQ(image_bytes(loaded), image_bytes(img));
	}
}

TEST(PNGMemCompress, IndexedFormatsAreNotWritten) {
	for (Image::Format format : { Image::FORMAT_INDEXED, Image::FORMAT_INDEXED_ALPHA, (Image::Format)9 }) {
		SCOPED_TRACE((int)format);
		Image img(4, 4, format);
		ReportCapture capture;
		EXPECT_EQ(PNG_MemCompress::compress(img).size(), 0);
		// The caller sees an empty array, and the one report carries the reason.
		EXPECT_EQ(capture.single(), failed_text);
		EXPECT_EQ(capture.reports()[0].file, "fileio/png_mem_compress");
	}
}

TEST(PNGMemCompress, AnImageLibpngRefusesGivesAnEmptyArray) {
	Image empty;
	ReportCapture capture;
	EXPECT_EQ(PNG_MemCompress::compress(empty).size(), 0);
	// The order matters: the libpng error is reported first, then the failed call that turns it
	// into an empty array.
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "[write_png_file] Error during init_io", failed_text }));
}

TEST(PNGMemCompress, UncompressReadsPalettesAsIndices) {
	Image loaded = load_real(PALETTE_FILE);
	Image from_bytes = PNG_MemCompress::uncompress(to_dvector(read_file(PALETTE_FILE)));
	EXPECT_EQ(from_bytes.get_format(), Image::FORMAT_INDEXED);
	// One byte per pixel, 2500 in total; pixels expanded to RGB would take 7500.
	EXPECT_EQ(from_bytes.get_data().size(), 50 * 50);
	EXPECT_EQ(image_bytes(from_bytes), image_bytes(loaded));
}

TEST(PNGMemCompress, OtherBitDepthsGiveAnEmptyImageWithoutAReport) {
	// Grey samples are scaled to a maxval of 65535 below, which makes pamtopng write 16 bits per
	// sample.
	std::string grey = run_tool_checked({ "ppmtopgm" }, run_tool_checked({ "pngtopam", RGB_FILE }));
	for (const std::string &png : { run_tool_checked({ "pamtopng" }, run_tool_checked({ "pamdepth", "65535" }, grey)),
				 read_file(PALETTE_2BIT_FILE) }) {
		ReportCapture capture;
		Image img = PNG_MemCompress::uncompress(to_dvector(png));
		EXPECT_TRUE(img.empty());
		EXPECT_EQ(img.get_width(), 0);
		// An unsupported depth is silent, unlike damaged data, which is reported once.
		EXPECT_TRUE(capture.reports().empty());
	}
}

TEST(PNGMemCompress, EveryCutOfTheBytesReportsTheShortReadOnce) {
	std::string png = to_string(PNG_MemCompress::compress(load_real(RGBA_FILE)));
	// The full length is left out, since it would decode. The last round lacks a single byte, from
	// the checksum of the closing chunk, and must still fail.
	for (size_t len = 0; len < png.size(); len++) {
		SCOPED_TRACE(len);
		ReportCapture capture;
		Image img = PNG_MemCompress::uncompress(to_dvector(png.substr(0, len)));
		EXPECT_TRUE(img.empty());
		EXPECT_EQ(capture.single(), "Condition ' (_readstr->ofs + length) > len ' failed.");
	}
}

TEST(PNGMemCompress, BytesThatAreNotAValidPngGiveAnEmptyImage) {
	std::string real = read_file(RGBA_FILE);
	std::string broken = real;
	size_t idat = chunk_offset(real, "IDAT");
	// chunk_offset points at the length field, so 4 bytes of length and 4 of type put the data at
	// 8, and 12 is its fifth byte. XOR with a nonzero value is sure to change it, while the stored
	// CRC stays as it was.
	broken[idat + 12] = (char)(broken[idat + 12] ^ 0x33);
	std::vector<Chunk> chunks = chunks_of(real);
	// The first four bytes of the header chunk are the width, most significant first. build_png
	// computes a fresh CRC, so the refusal does not come from a checksum mismatch.
	chunks[0].data.replace(0, 4, be32(4097));
	std::string too_wide = build_png(chunks);
	for (const std::string &bytes : { std::string("GIF89a, not a PNG at all"), broken, too_wide }) {
		ReportCapture capture;
		Image img = PNG_MemCompress::uncompress(to_dvector(bytes));
		EXPECT_TRUE(img.empty());
		EXPECT_EQ(capture.reports().size(), 1u);
	}
}

TEST(PNGMemCompress, UncompressLeavesTheInputUnlockedAndUnchanged) {
	DVector<uint8_t> bytes = to_dvector(read_file(RGB_FILE));
	Image img = PNG_MemCompress::uncompress(bytes);
	EXPECT_FALSE(bytes.is_locked());
	EXPECT_EQ(to_string(bytes), read_file(RGB_FILE));
	// 100 bytes reach past the signature and header chunk, 8 + 25 = 33 bytes, so decoding stops
	// partway. The lock must be released on this path as well.
	DVector<uint8_t> cut = to_dvector(read_file(RGB_FILE).substr(0, 100));
	ReportCapture capture;
	PNG_MemCompress::uncompress(cut);
	EXPECT_FALSE(cut.is_locked());
}
