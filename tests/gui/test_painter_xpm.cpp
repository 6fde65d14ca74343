// XPM text to bitmaps: the values line's checks, colour lines, short or missing lines, and the pixmaps of installed packages against netpbm's reader.
#include <gtest/gtest.h>

#include <dirent.h>
#include <stdio.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "gui/gui_test_support.h"
#include "gui/image_painter.h"
#include "gui/xpm_text.h"
#include "support/run_tool.h"

using GColor = GUI::Color;
using GUI::Point;

namespace {

int load(ImagePainter &p, const std::vector<std::string> &p_lines, bool p_counted = true) {
	// The pointers refer into p_lines, so they hold only while the caller's strings live, which
	// covers the load call.
	std::vector<const char *> ptrs;
	for (const std::string &l : p_lines) {
		ptrs.push_back(l.c_str());
	}
	// Without a count the loader knows just the values line to tell how many strings to read. Pass
	// p_counted as false only for complete data: 1 + colours + height lines.
	return p_counted ? p.load_xpm(ptrs.data(), (int)ptrs.size()) : p.load_xpm(ptrs.data());
}

TEST(PainterXPM, FourByFourWithTheTransparentColourGetsAlpha) {
	ImagePainter p(4, 4);
	// The values are width, height, colours and characters per pixel, so 4 4 2 1 is followed by
	// two colour lines and four rows.
	int id = load(p, { "4 4 2 1", ". c #FF00FF", "# c #102030", "#..#", ".##.", ".##.", "#..#" }, false);
	ASSERT_GE(id, 0);
	const ImagePainter::Bitmap *b = p.get_bitmap(id);
	ASSERT_TRUE(b);
	EXPECT_TRUE(b->with_alpha);
	EXPECT_EQ(b->pixels[0], GColor(0x10, 0x20, 0x30, 255));
	// A pixel of the transparent colour is stored as all zeros, with the magenta dropped along
	// with the alpha. Index 5 is row 1, column 1, which shows that rows are laid end to end.
	EXPECT_EQ(b->pixels[1], GColor(0, 0, 0, 0));
	EXPECT_EQ(b->pixels[5], GColor(0x10, 0x20, 0x30, 255));
}

TEST(PainterXPM, ColourLinesThatAreNotHexGiveOpaqueBlack) {
	struct Case {
		// Only a c directly after the key is followed, and its hex digits are read up to the first
		// other character. Digits not given count as 0, so both #12 and #12g456 become (0x12, 0,
		// 0).
		const char *line;
		GColor want;
	} cases[] = {
		{ "x c None", GColor(0, 0, 0, 255) },
		{ "x c black", GColor(0, 0, 0, 255) },
		{ "x s thing c #FFFFFF", GColor(0, 0, 0, 255) },
		{ "x\tc\t#a0B0c0", GColor(0xa0, 0xb0, 0xc0, 255) },
		{ "x c #12", GColor(0x12, 0, 0, 255) },
		{ "x c #12g456", GColor(0x12, 0, 0, 255) },
		{ "x m #FFFFFF", GColor(0, 0, 0, 255) },
	};
	for (const Case &c : cases) {
		ImagePainter p(4, 4);
		// The row's second character, y, has no colour line. It gives opaque black rather than a
		// failed load.
		int id = load(p, { "2 1 1 1", c.line, "xy" });
		ASSERT_GE(id, 0) << c.line;
		EXPECT_EQ(p.get_bitmap(id)->pixels[0], c.want) << c.line;
		EXPECT_EQ(p.get_bitmap(id)->pixels[1], GColor(0, 0, 0, 255)) << "missing key, " << c.line;
		EXPECT_FALSE(p.get_bitmap(id)->with_alpha) << c.line;
	}
}

TEST(PainterXPM, TheFirstLineOfARepeatedKeyWins) {
	ImagePainter p(4, 4);
	int id = load(p, { "1 1 2 2", "ab c #010203", "ab c #040506", "ab" });
	ASSERT_GE(id, 0);
	EXPECT_EQ(p.get_bitmap(id)->pixels[0], GColor(1, 2, 3, 255));
}

TEST(PainterXPM, ValuesOutsideTheLimitsAreRefusedWithTheirReports) {
	struct Case {
		const char *values;
		const char *report; // null: refused without a report
	} cases[] = {
		{ "4 4 32767 1", "XPM data wth colors > 32766 not supported" },
		{ "4 4 2 6", "XPM data with characters per pixel > 5 " },
		{ "32768 4 2 1", "Image width > 32767 pixels for data\n" },
		{ "4 32768 2 1", "Image height > 32767 pixels for data\n" },
		{ "4 4 0 1", nullptr },
		{ "4 4 -2 1", "XPM data with invalid values" },
		{ "0 4 2 1", "XPM data with invalid values" },
		{ "4 0 2 1", "XPM data with invalid values" },
		{ "4 4 2 0", "XPM data with invalid values" },
		{ "4 4 2", "XPM data with invalid values" },
		{ "-4 4 2 1", "XPM data with invalid values" },
	};
	for (const Case &c : cases) {
		ImagePainter p(4, 4);
		test_support::ReportCapture reports;
		// The lines after the values form a whole 4 x 4 picture with two colours, so a refusal can
		// only come from the values line.
		EXPECT_EQ(load(p, { c.values, ". c #000000", "# c #FFFFFF", "....", "....", "....", "...." }), -1) << c.values;
		if (c.report) {
			EXPECT_TRUE(has_report(reports, c.report)) << c.values;
		} else {
			EXPECT_TRUE(reports.texts().empty()) << c.values;
		}
		// The values must be judged before anything is allocated: no bitmap is ever made, as
		// opposed to made and then removed.
		EXPECT_EQ(p.count_calls("create_bitmap"), 0) << c.values;
		EXPECT_EQ(p.bitmap_count(), 0) << c.values;
	}
}

TEST(PainterXPM, ShortOrMissingLinesLeaveNoBitmapBehind) {
	struct Case {
		const char *name;
		std::vector<std::string> lines;
	} cases[] = {
		{ "short row", { "4 2 1 1", ". c #000000", "....", "..." } },
		{ "short key", { "4 1 1 2", ".", "........" } },
		{ "rows missing", { "4 3 1 1", ". c #000000", "....", "...." } },
		{ "colours missing", { "4 1 3 1", ". c #000000", "....", } },
		{ "empty", {} },
	};
	for (const Case &c : cases) {
		ImagePainter p(4, 4);
		test_support::ReportCapture reports;
		EXPECT_EQ(load(p, c.lines), -1) << c.name;
		EXPECT_EQ(p.bitmap_count(), 0) << c.name;
		EXPECT_FALSE(reports.texts().empty()) << c.name;
	}
	ImagePainter p(4, 4);
	// The null stands where the pixel row should be. In the uncounted form it is the only sign
	// that the data stops early.
	const char *with_null[] = { "2 1 1 1", ". c #000000", nullptr };
	EXPECT_EQ(p.load_xpm(with_null), -1);
	EXPECT_EQ(p.bitmap_count(), 0);
}

// True when every colour line gives its colour as "c #RRGGBB" or "c None" right after the key:
// the forms this reader and netpbm's read alike.
bool comparable(const std::vector<std::string> &p_lines, int p_colors, int p_cpp) {
	// The caller must have checked that p_lines holds 1 + p_colors lines, as they are indexed here
	// without a test.
	for (int k = 0; k < p_colors; k++) {
		std::istringstream in(p_lines[1 + k].substr(p_cpp));
		std::string key, value;
		in >> key >> value;
		// Seven characters are the # and six digits. Shorter and longer hex forms are turned down,
		// so the two readers are compared only where they agree on the meaning.
		bool hex = value.size() == 7 && value[0] == '#' && value.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos;
		if (key != "c" || (!hex && value != "None")) {
			return false;
		}
	}
	return true;
}

// A netpbm file's header numbers and where its raster begins.
bool pnm_header(const std::string &p_data, std::string &r_magic, int r_numbers[3], int p_count, size_t &r_raster) {
	size_t i = 0;
	auto skip = [&]() {
		// Comments run to the end of their line and may stand between any two numbers, so blanks
		// and comments are passed in one loop.
		while (i < p_data.size() && (isspace((unsigned char)p_data[i]) || p_data[i] == '#')) {
			if (p_data[i] == '#') {
				while (i < p_data.size() && p_data[i] != '\n') {
					i++;
				}
			} else {
				i++;
			}
		}
	};
	r_magic = p_data.substr(0, 2);
	i = 2;
	// p_count is 3 for maps, which give width, height and maximum value, and 2 for bitmaps, which
	// have no maximum. r_numbers has room for no more than 3.
	for (int n = 0; n < p_count; n++) {
		skip();
		size_t start = i;
		while (i < p_data.size() && isdigit((unsigned char)p_data[i])) {
			i++;
		}
		if (start == i) {
			return false;
		}
		r_numbers[n] = atoi(p_data.substr(start, i - start).c_str());
	}
	// Exactly one blank separates the last number from the raster. Calling skip here would also
	// swallow pixel bytes that happen to look like blanks or a #.
	r_raster = i + 1;
	return true;
}

std::string read_file(const std::string &p_path) {
	// Binary mode keeps raster bytes as they are. A file that cannot be opened gives an empty
	// string, which the caller meets as a file without lines.
	std::ifstream f(p_path, std::ios::binary);
	std::stringstream s;
	s << f.rdbuf();
	return s.str();
}

TEST(PainterXPM, PixmapsOfInstalledPackagesMatchNetpbm) {
	const char *folder = "/usr/share/pixmaps";
	DIR *dir = opendir(folder);
	ASSERT_TRUE(dir) << folder;
	std::vector<std::string> files;
	while (dirent *e = readdir(dir)) {
		std::string name = e->d_name;
		if (name.size() > 4 && name.compare(name.size() - 4, 4, ".xpm") == 0) {
			files.push_back(std::string(folder) + "/" + name);
		}
	}
	closedir(dir);
	// mkstemp writes the final name over the X characters, so the path must be a writable array,
	// not a pointer to a literal.
	char alpha_path[] = "/tmp/kestrin_xpm_alpha_XXXXXX";
	int fd = mkstemp(alpha_path);
	ASSERT_GE(fd, 0);
	// Only the name is needed from here on, since the converter writes the mask to that path for
	// each picture and read_file opens it again.
	close(fd);
	int compared = 0;
	for (const std::string &path : files) {
		std::vector<std::string> lines = xpm_strings(read_file(path));
		int w = 0, h = 0, colors = 0, cpp = 0;
		// The order of the tests matters: the line count is checked before comparable indexes the
		// colour lines. Pictures that fail are passed over, not counted as errors.
		if (lines.empty() || sscanf(lines[0].c_str(), "%d %d %d %d", &w, &h, &colors, &cpp) != 4 ||
				(int)lines.size() < 1 + colors + h || !comparable(lines, colors, cpp)) {
			continue;
		}
		std::string ppm = test_support::run_tool_checked({ "xpmtoppm", "--alphaout=" + std::string(alpha_path), path });
		std::string pgm = read_file(alpha_path);
		std::string magic, amagic;
		int n[3], an[3];
		size_t raster, araster;
		ASSERT_TRUE(pnm_header(ppm, magic, n, 3, raster)) << path;
		// The mask comes as a bitmap (a set bit is transparent) or as a grey map (0 is transparent).
		ASSERT_TRUE(pgm.size() >= 2 && (pgm.compare(0, 2, "P4") == 0 || pgm.compare(0, 2, "P5") == 0)) << path;
		bool mask_bits = pgm.compare(0, 2, "P4") == 0;
		ASSERT_TRUE(pnm_header(pgm, amagic, an, mask_bits ? 2 : 3, araster)) << path;
		ASSERT_EQ(magic, "P6") << path;
		ASSERT_EQ(an[0], w);
		ASSERT_EQ(an[1], h);
		// A bitmap packs eight pixels into a byte and pads each row to a whole byte, so a width of
		// 10 takes (10 + 7) / 8 = 2 bytes. A grey map takes one byte per pixel.
		size_t mask_row = mask_bits ? (size_t)(w + 7) / 8 : (size_t)w;
		ASSERT_EQ(n[0], w);
		ASSERT_EQ(n[1], h);
		ASSERT_EQ(n[2], 255) << path;
		// Both rasters must be long enough before the loops below read them by plain index.
		ASSERT_GE(ppm.size(), raster + (size_t)w * h * 3) << path;
		ASSERT_GE(pgm.size(), araster + mask_row * h) << path;

		ImagePainter p(4, 4);
		int id = load(p, lines);
		ASSERT_GE(id, 0) << path;
		const ImagePainter::Bitmap *b = p.get_bitmap(id);
		ASSERT_EQ(b->width, w);
		ASSERT_EQ(b->height, h);
		for (int y = 0; y < h; y++) {
			for (int x = 0; x < w; x++) {
				size_t at = (size_t)y * w + x;
				const unsigned char *rgb = (const unsigned char *)ppm.data() + raster + at * 3;
				unsigned char m = (unsigned char)pgm[araster + (size_t)y * mask_row + (mask_bits ? (size_t)x / 8 : (size_t)x)];
				// The leftmost pixel is the highest bit: x 10 lies in byte 1 at bit 7 - 2 = 5.
				bool opaque = mask_bits ? ((m >> (7 - x % 8)) & 1) == 0 : m != 0;
				GColor want(rgb[0], rgb[1], rgb[2], 255);
				// The mask has to be asked first, because the colour the converter writes for a
				// transparent pixel says nothing about what the loader stores.
				if (!opaque) {
					want = GColor(0, 0, 0, 255); // "None" reads as opaque black here
				} else if (want == GColor(255, 0, 255, 255)) {
					want = GColor(0, 0, 0, 0); // the transparent colour
				}
				ASSERT_EQ(b->pixels[at], want) << path << " at " << x << "," << y;
			}
		}
		compared++;
	}
	unlink(alpha_path);
	// Skipped files must not let the test pass empty-handed, so at least one picture has to be
	// compared in full.
	EXPECT_GE(compared, 1) << "no comparable XPM file in " << folder;
}

} // namespace
