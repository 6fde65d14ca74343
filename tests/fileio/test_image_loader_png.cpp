// The PNG loader on real files: every colour type against netpbm's decoding, memory files, refused depths, broken and cut files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/libc/file_access_posix.h"
#include "fileio/image_loader_png.h"
#include "fileio/test_png_files.h"
#include "os/file_access_memory.h"
#include "support/temp_folder.h"
#include "support/test_support.h"
#include "support/text.h"

using namespace png_test;
using test_support::ReportCapture;
using test_support::TempFolder;

namespace {

using test_support::S;

// Hands the loader an access that is not open, so the loader has to open the path itself. The
// closing check runs after failures as well as successes, which covers the early returns for
// damaged files.
Error load_path(const std::string &p_path, Image *r_image) {
	FileAccessPosix f;
	ImageLoader_PNG loader;
	Error err = loader.load_image(S(p_path), r_image, &f);
	EXPECT_FALSE(f.is_open()) << "the loader closes what it opened: " << p_path;
	return err;
}

// Hands the loader a stream that is already open. The path is empty because the loader reads the
// open stream instead of opening anything, and for the same reason it must not close it, even when
// loading fails.
Error load_bytes(const std::string &p_bytes, Image *r_image) {
	FileAccessMemory f;
	EXPECT_EQ(f.open(to_dvector(p_bytes), FileAccess::READ), OK);
	ImageLoader_PNG loader;
	Error err = loader.load_image(String(), r_image, &f);
	EXPECT_TRUE(f.is_open()) << "a stream handed over open stays open";
	return err;
}

// The palette entries (r, g, b) of a PNG file.
std::vector<uint8_t> palette_of(const std::string &p_png) {
	for (const Chunk &c : chunks_of(p_png)) {
		if (c.type == "PLTE") {
			return std::vector<uint8_t>(c.data.begin(), c.data.end());
		}
	}
	// A PNG without a palette gives an empty list, which makes the bounds check in
	// expect_same_pixels fail instead of letting it read past the end.
	return {};
}

// The pixels netpbm expects, in the loader's layout: palette images as the
// palette entry of each index.
void expect_same_pixels(const Image &p_image, const Netpbm &p_expected, const std::string &p_png,
		const std::string &p_name) {
	// The comparison takes one byte per sample, so both sides must use the range 0 to 255. A
	// failed ASSERT leaves this helper but not the test that called it.
	ASSERT_EQ(p_expected.maxval, 255) << p_name;
	ASSERT_EQ(p_image.get_width(), p_expected.width) << p_name;
	ASSERT_EQ(p_image.get_height(), p_expected.height) << p_name;
	std::vector<uint8_t> got = image_bytes(p_image);
	int pixels = p_expected.width * p_expected.height;
	if (p_image.get_format() == Image::FORMAT_INDEXED) {
		ASSERT_EQ(got.size(), (size_t)pixels) << p_name << ": one index per pixel, no palette block";
		std::vector<uint8_t> palette = palette_of(p_png);
		for (int i = 0; i < pixels; i++) {
			// Palette entries are three bytes long: index 5 starts at byte 15 and ends at byte 17.
			// The check below tests that last byte, so the whole entry is known to lie inside the
			// palette.
			size_t entry = (size_t)got[(size_t)i] * 3;
			ASSERT_LT(entry + 2, palette.size()) << p_name << " pixel " << i;
			for (int c = 0; c < p_expected.depth; c++) {
				// A grey result (depth 1) compares with each of r, g, b.
				uint8_t want = p_expected.samples[(size_t)i * (size_t)p_expected.depth + (size_t)c];
				// With depth 1, k runs from 0 to 2 and the one grey sample must equal all three
				// palette channels. With depth 3, k takes the single value c, so red meets red,
				// green meets green and blue meets blue.
				for (int k = (p_expected.depth == 1 ? 0 : c); k <= (p_expected.depth == 1 ? 2 : c); k++) {
					ASSERT_EQ(palette[entry + (size_t)k], want) << p_name << " pixel " << i << " channel " << k;
				}
			}
		}
		return;
	}
	// The other formats store samples directly. Once the bytes per pixel equal netpbm's depth, the
	// two buffers have the same layout and can be compared byte by byte.
	ASSERT_EQ(Image::get_format_pixel_size(p_image.get_format()), p_expected.depth) << p_name;
	ASSERT_EQ(got.size(), p_expected.samples.size()) << p_name;
	for (size_t i = 0; i < got.size(); i++) {
		ASSERT_EQ(got[i], p_expected.samples[i]) << p_name << " sample " << i;
	}
}

// Tells decode_with_netpbm whether to deliver the alpha channel too; otherwise its depth would
// differ from the loader's pixel size.
bool has_alpha(Image::Format p_format) {
	return p_format == Image::FORMAT_GRAYSCALE_ALPHA || p_format == Image::FORMAT_RGBA;
}

// Grey, 16-bit, 1-bit and 4-bit palette PNGs made with netpbm from a real RGB file.
struct MadeFiles {
	// The paths below point into this folder, so the object has to stay alive while they are in
	// use.
	TempFolder tmp;
	std::string grey8, grey16, bilevel, palette4;

	// The files all derive from one RGB source, each tool's output being the next one's standard
	// input. Their bit depths follow from what the netpbm writers choose, which is why the depth
	// test checks the headers before relying on them.
	MadeFiles() {
		std::string rgb = run_tool_checked({ "pngtopam", RGB_FILE });
		std::string grey = run_tool_checked({ "ppmtopgm" }, rgb);
		grey8 = tmp / "grey8.png";
		write_file(grey8, run_tool_checked({ "pamtopng" }, grey));
		grey16 = tmp / "grey16.png";
		// Raising the maximum sample value to 65535 is what makes pamtopng write 16 bits per
		// sample.
		write_file(grey16, run_tool_checked({ "pamtopng" }, run_tool_checked({ "pamdepth", "65535" }, grey)));
		bilevel = tmp / "bilevel.png";
		write_file(bilevel, run_tool_checked({ "pnmtopng" }, run_tool_checked({ "pgmtopbm" }, grey)));
		palette4 = tmp / "palette4.png";
		// At most 16 colours remain, so an index fits in four bits.
		write_file(palette4, run_tool_checked({ "pnmtopng" }, run_tool_checked({ "pnmquant", "16" }, rgb)));
	}
};

// Bit depth and colour type of a PNG file's header.
std::pair<int, int> depth_and_type(const std::string &p_path) {
	// The signature takes 8 bytes, the IHDR length and type 8 more, width and height another 8.
	// The bit depth is therefore byte 24 and the colour type byte 25. The file must have at least
	// 26 bytes.
	std::string b = read_file(p_path);
	return { (uint8_t)b[24], (uint8_t)b[25] };
}

// One row of the colour type table: a label for failure messages, the file to load and the format
// the loader must choose for it.
struct RealCase {
	const char *name;
	std::string path;
	Image::Format format;
};

} // namespace

TEST(ImageLoaderPNG, RealFilesOfEveryColourTypeMatchNetpbm) {
	TempFolder tmp;
	// netpbm honours the sBIT chunk of libpng's sample by scaling to fewer bits;
	// without the chunk it gives the stored 8-bit samples, which the loader keeps.
	std::string interlaced = tmp / "pngtest.png";
	write_file(interlaced, without_chunk(read_file(RGBA_INTERLACED_FILE), "sBIT"));
	MadeFiles made;

	const RealCase cases[] = {
		{ "RGBA", RGBA_FILE, Image::FORMAT_RGBA },
		{ "interlaced RGBA", RGBA_INTERLACED_FILE, Image::FORMAT_RGBA },
		{ "RGB", RGB_FILE, Image::FORMAT_RGB },
		{ "tall RGB", RGB_TALL_FILE, Image::FORMAT_RGB },
		{ "grey with alpha", GREY_ALPHA_FILE, Image::FORMAT_GRAYSCALE_ALPHA },
		{ "palette", PALETTE_FILE, Image::FORMAT_INDEXED },
		{ "wide palette", PALETTE_WIDE_FILE, Image::FORMAT_INDEXED },
		{ "grey (netpbm)", made.grey8, Image::FORMAT_GRAYSCALE },
	};
	for (const RealCase &c : cases) {
		SCOPED_TRACE(c.name);
		ReportCapture capture;
		Image img;
		ASSERT_EQ(load_path(c.path, &img), OK);
		EXPECT_TRUE(capture.reports().empty());
		EXPECT_EQ(img.get_format(), c.format);
		// Only netpbm reads the copy without sBIT. The loader is given the unchanged sample, chunk
		// included, and must still return the stored 8-bit samples.
		std::string decoded_path = c.path == RGBA_INTERLACED_FILE ? interlaced : c.path;
		Netpbm expected = decode_with_netpbm(decoded_path, has_alpha(c.format));
		expect_same_pixels(img, expected, read_file(c.path), c.name);
	}
}

TEST(ImageLoaderPNG, RowsComeTopFirstWithoutGaps) {
	TempFolder tmp;
	std::string raster;
	// Eighteen samples, 3 by 2 pixels of 3 channels, with the values 13, 26 up to 234. No two are
	// equal, so swapped rows, swapped channels or padding between rows would show in the
	// comparison.
	for (int i = 1; i <= 18; i++) {
		raster += (char)(i * 13);
	}
	std::string png = run_tool_checked({ "pamtopng" }, "P6\n3 2\n255\n" + raster);
	Image img;
	ASSERT_EQ(load_bytes(png, &img), OK);
	EXPECT_EQ(img.get_format(), Image::FORMAT_RGB);
	EXPECT_EQ(img.get_width(), 3);
	EXPECT_EQ(img.get_height(), 2);
	EXPECT_EQ(image_bytes(img), std::vector<uint8_t>(raster.begin(), raster.end()));
}

TEST(ImageLoaderPNG, MemoryFileGivesTheSameImageAsThePathAndStaysOpen) {
	// One file each for direct colour, palette and interlaced data, since these are decoded in
	// different ways.
	for (const std::string &path : { RGBA_FILE, PALETTE_FILE, RGBA_INTERLACED_FILE }) {
		SCOPED_TRACE(path);
		Image by_path, by_bytes;
		ASSERT_EQ(load_path(path, &by_path), OK);
		ASSERT_EQ(load_bytes(read_file(path), &by_bytes), OK);
		EXPECT_EQ(by_bytes.get_format(), by_path.get_format());
		EXPECT_EQ(by_bytes.get_width(), by_path.get_width());
		EXPECT_EQ(image_bytes(by_bytes), image_bytes(by_path));
	}
}

TEST(ImageLoaderPNG, ReadsFromTheCurrentPositionOfAStreamHandedOver) {
	std::string png = read_file(RGB_FILE);
	FileAccessMemory f;
	ASSERT_EQ(f.open(to_dvector("junk" + png + "tail"), FileAccess::READ), OK);
	// Skips the four bytes of "junk", so the signature starts at the current position and not at
	// the start of the stream.
	f.seek(4);
	Image img;
	ImageLoader_PNG loader;
	ASSERT_EQ(loader.load_image(String(), &img, &f), OK);
	EXPECT_EQ(img.get_width(), 50);
	// The loader stops right after the PNG's last byte and leaves "tail" unread, so a caller can
	// go on reading data that follows the image.
	EXPECT_EQ(f.get_pos(), 4u + png.size());
}

TEST(ImageLoaderPNG, OtherBitDepthsAreUnavailable) {
	MadeFiles made;
	struct {
		const char *name;
		std::string path;
		int depth;
	} cases[] = {
		{ "16-bit grey", made.grey16, 16 },
		{ "1-bit grey", made.bilevel, 1 },
		{ "2-bit palette (real)", PALETTE_2BIT_FILE, 2 },
		{ "4-bit palette", made.palette4, 4 },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		ASSERT_EQ(depth_and_type(c.path).first, c.depth) << "the test file has the depth it is meant to have";
		// A small image with known contents. If the loader wrote to it before refusing the depth,
		// its size or format would no longer match the checks below.
		Image img(2, 2, Image::FORMAT_RGB);
		ReportCapture capture;
		EXPECT_EQ(load_path(c.path, &img), ERR_UNAVAILABLE);
		EXPECT_EQ(capture.single(), "Unavailable Depth");
		EXPECT_EQ(capture.reports()[0].file, "fileio/image_loader_png");
		EXPECT_EQ(img.get_width(), 2) << "the image is left as it was";
		EXPECT_EQ(img.get_format(), Image::FORMAT_RGB);
	}
}

TEST(ImageLoaderPNG, DataThatIsNotAPngIsUnrecognizedAndPutBack) {
	// A wrong signature, a true signature cut after three bytes, and no data at all: a short read
	// must count as unrecognized too, not as corrupt.
	for (const std::string &bytes : { std::string("GIF89a and more bytes"), std::string("\x89PN"), std::string() }) {
		SCOPED_TRACE(bytes);
		FileAccessMemory f;
		ASSERT_EQ(f.open(to_dvector("xx" + bytes), FileAccess::READ), OK);
		f.seek(2);
		Image img;
		ImageLoader_PNG loader;
		ReportCapture capture;
		EXPECT_EQ(loader.load_image(String(), &img, &f), ERR_FILE_UNRECOGNIZED);
		EXPECT_TRUE(capture.reports().empty());
		// Position 2 is where the stream stood before the call, after the "xx" prefix. Without
		// going back, the next loader in the registry would miss the first bytes of its own
		// signature.
		EXPECT_EQ(f.get_pos(), 2u) << "the next loader reads from where the stream was";
		EXPECT_TRUE(img.empty());
	}
}

TEST(ImageLoaderPNG, AFileThatCannotBeOpenedGivesTheOpenError) {
	TempFolder tmp;
	ReportCapture capture;
	Image img;
	EXPECT_EQ(load_path(tmp / "missing.png", &img), ERR_FILE_CANT_OPEN);
	// The report quotes the source text of the check, so "err" is the name of the variable; the
	// actual error is the value returned.
	EXPECT_EQ(capture.single(), "Condition ' err ' failed. returned: err");
	capture.clear();
	EXPECT_EQ(load_path(tmp.path(), &img), ERR_FILE_CANT_OPEN) << "a directory";
}

TEST(ImageLoaderPNG, EveryCutOfARealFileFailsCleanly) {
	for (const std::string &path : { RGBA_FILE, PALETTE_FILE, GREY_ALPHA_FILE, RGBA_INTERLACED_FILE }) {
		std::string png = read_file(path);
		ASSERT_GT(png.size(), 100u) << path;
		// Starts at the empty file and ends one byte short of the full one, so the complete file,
		// which would load, is left out.
		for (size_t len = 0; len < png.size(); len++) {
			SCOPED_TRACE(path + " cut to " + std::to_string(len));
			Image img(1, 1, Image::FORMAT_GRAYSCALE);
			ReportCapture capture;
			Error err = load_bytes(png.substr(0, len), &img);
			// The PNG signature is 8 bytes long. With fewer the data cannot be told to be a PNG,
			// and from 8 on it is one that is damaged.
			if (len < 8) {
				EXPECT_EQ(err, ERR_FILE_UNRECOGNIZED);
			} else {
				ASSERT_EQ(err, ERR_FILE_CORRUPT);
				// The header is read up to the first image data chunk's length and type.
				bool in_header = len < chunk_offset(png, "IDAT") + 8;
				EXPECT_EQ(capture.single(),
						in_header ? "Damaged, truncated or oversized PNG data" : "Damaged or truncated PNG data");
			}
			EXPECT_EQ(img.get_width(), 1) << "no half-made image";
		}
	}
}

TEST(ImageLoaderPNG, CopiesCutWithHeadFailCleanlyByPath) {
	TempFolder tmp;
	std::string png = read_file(RGB_FILE);
	// 8 keeps the signature alone; 33 adds the whole IHDR chunk of 4 + 4 + 13 + 4 bytes. Taking 12
	// off the end removes the empty IEND chunk, and taking 1 off leaves its checksum incomplete.
	for (size_t len : { (size_t)8, (size_t)33, png.size() / 2, png.size() - 12, png.size() - 1 }) {
		SCOPED_TRACE(len);
		std::string cut = tmp / ("cut" + std::to_string(len) + ".png");
		write_file(cut, run_tool_checked({ "head", "-c", std::to_string(len), RGB_FILE }));
		// Makes sure that head cut the file as asked, so a tool failure is not mistaken for a
		// loader result.
		ASSERT_EQ(read_file(cut).size(), len);
		Image img;
		ReportCapture capture;
		EXPECT_EQ(load_path(cut, &img), ERR_FILE_CORRUPT);
		EXPECT_TRUE(img.empty());
	}
}

TEST(ImageLoaderPNG, DamagedImageDataFailsCleanly) {
	std::string png = read_file(RGBA_FILE);
	size_t idat = chunk_offset(png, "IDAT");
	ASSERT_NE(idat, std::string::npos);
	// The first two places are the first and the thirteenth data byte of the first IDAT chunk. The
	// last lies ahead of the 12-byte IEND chunk and the 4-byte checksum before it, so it falls
	// inside the preceding chunk.
	for (size_t at : { idat + 8, idat + 20, png.size() - 20 }) {
		SCOPED_TRACE(at);
		std::string broken = png;
		// XOR with a value other than zero changes the byte whatever it was, so the file is sure
		// to differ from the good one.
		broken[at] = (char)(broken[at] ^ 0x5A);
		Image img;
		ReportCapture capture;
		EXPECT_EQ(load_bytes(broken, &img), ERR_FILE_CORRUPT);
		EXPECT_TRUE(img.empty());
	}
}

TEST(ImageLoaderPNG, ImagesBeyondTheSizeLimitAreRefusedBeforeAnyRowIsMade) {
	std::string at_limit = run_tool_checked({ "pamtopng" }, run_tool_checked({ "pgmmake", "0.5", "4096", "2" }));
	Image img;
	// A width of exactly 4096 must still load; 4097, below, is the first that is refused.
	ASSERT_EQ(load_bytes(at_limit, &img), OK);
	EXPECT_EQ(img.get_width(), 4096);

	std::string wide = run_tool_checked({ "pamtopng" }, run_tool_checked({ "pgmmake", "0.5", "4097", "2" }));
	// A header claiming 2^31 − 1 square pixels over a few bytes of data.
	std::string huge_header = read_file(RGB_FILE);
	std::vector<Chunk> chunks = chunks_of(huge_header);
	// The first chunk is IHDR, whose data begins with width and height as 4-byte big-endian
	// numbers. Replacing those 8 bytes leaves the depth, colour type and remaining fields as they
	// were.
	chunks[0].data.replace(0, 8, be32(0x7FFFFFFF) + be32(0x7FFFFFFF));
	std::string huge = build_png(chunks);
	for (const std::string &png : { wide, huge }) {
		Image small(3, 3, Image::FORMAT_RGB);
		ReportCapture capture;
		EXPECT_EQ(load_bytes(png, &small), ERR_FILE_CORRUPT);
		// This is the text of the header stage, which shows that the size was refused before row
		// decoding began.
		EXPECT_EQ(capture.single(), "Damaged, truncated or oversized PNG data");
		EXPECT_EQ(small.get_width(), 3);
	}
}

TEST(ImageLoaderPNG, LibpngIsRefusedAnyBlockLargerThanItsRowsNeed) {
	// libpng buffers some ancillary chunks (pCAL among them) at the length the
	// file claims, up to 2 GiB, before reading them.
	png_io::ReadStructs structs;
	structs.png = png_io::create_read_struct();
	ASSERT_TRUE(structs.png);
	// 4096 pixels of 4 bytes plus the filter byte in front of the row make 16385 bytes, which the
	// limit has to let through. png_malloc_warn returns null on failure where png_malloc would
	// raise an error, so no jump target is needed here.
	void *row = png_malloc_warn(structs.png, 4096 * 4 + 1);
	EXPECT_TRUE(row) << "a row of the widest image";
	png_free(structs.png, row);
	void *huge = png_malloc_warn(structs.png, 100000000);
	EXPECT_FALSE(huge) << "100 MB for one block";
	// png_free accepts null, so this is correct whether or not the block was granted.
	png_free(structs.png, huge);
}

TEST(ImageLoaderPNG, AnAncillaryChunkTooLargeToBufferIsSkipped) {
	std::string png = read_file(RGB_FILE);
	Image plain;
	ASSERT_EQ(load_bytes(png, &plain), OK);
	std::vector<Chunk> chunks = chunks_of(png);
	// Placed directly after IHDR because the PNG standard wants pCAL ahead of the image data. Its
	// nine million bytes are more than the loader lets libpng allocate.
	chunks.insert(chunks.begin() + 1, Chunk{ "pCAL", std::string(9000000, 'x') });
	Image img;
	// The refused allocation costs the chunk alone: libpng drops it and carries on, so the pixels
	// must equal those of the file without it.
	ASSERT_EQ(load_bytes(build_png(chunks), &img), OK);
	EXPECT_EQ(image_bytes(img), image_bytes(plain));
}

TEST(ImageLoaderPNG, RefusesToWorkWithoutAFileAccessOrAnImage) {
	ImageLoader_PNG loader;
	Image img;
	FileAccessPosix f;
	ReportCapture capture;
	EXPECT_EQ(loader.load_image(S(RGB_FILE), &img, nullptr), ERR_INVALID_PARAMETER);
	EXPECT_EQ(capture.single(), "Condition ' !p_fileaccess ' failed. returned: ERR_INVALID_PARAMETER");
	// single() expects exactly one report, so the first one has to go before the next call.
	capture.clear();
	EXPECT_EQ(loader.load_image(S(RGB_FILE), nullptr, &f), ERR_INVALID_PARAMETER);
	EXPECT_EQ(capture.single(), "Condition ' !p_image ' failed. returned: ERR_INVALID_PARAMETER");
}

TEST(ImageLoaderPNG, LoadedImageSharesOneBlockWithoutPaletteBlock) {
	Image img;
	ASSERT_EQ(load_path(PALETTE_WIDE_FILE, &img), OK);
	// 592 by 37 pixels at one index each make 21904 bytes; palette entries stored behind the
	// indices would make the block larger.
	EXPECT_EQ(img.get_data().size(), 592 * 37);
	// get_data returns an array that shares the image's block, which accounts for the second
	// reference. A third would mean that something else still held the block after loading.
	EXPECT_EQ(img.get_data().get_refcount(), 2) << "the image's block plus the copy asked for";
}
