// Textures in a real GL context under Xvfb: real PNG files read back byte for byte, flags as GL parameters, areas, failures, and a built-in texture rebuilt in a fresh process.
#include <gtest/gtest.h>

#include <GL/glew.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "drivers/libc/time_posix.h"
#include "drivers/opengl/renderer_gl14.h"
#include "drivers/opengl/texture_test_support.h"
#include "drivers/sdl/main_sdl.h"
#include "support/run_program.h"

using namespace png_test;
using namespace texture_test;
using test_support::ReportCapture;

namespace {

// Gives each test its own window and GL context, deleted again when the test ends. The tests make
// textures through Texture_GL, then look at the result from outside it: by asking the GL for the
// parameters and size it holds, or by copying pixels back and comparing them with netpbm's
// decoding or with the bytes of the source image. The helpers need a current context, so they may
// only run between SetUp and TearDown.
class TexturesWindow : public TextureTest {
protected:
	TimePosix time;
	// Owned by the fixture. A test that deletes it early has to set it back to null, or TearDown
	// would delete it a second time.
	Main *main = nullptr;

	void SetUp() override {
		TextureTest::SetUp();
		// Main::create takes no arguments, so the window and renderer classes have to be chosen
		// before it is called.
		Main_SDL::set_as_default();
		Renderer_GL14::set_as_default();
		ReportCapture capture;
		main = Main::create();
		// A fatal failure in SetUp skips the test body, but TearDown still runs, which is why it
		// checks main for null.
		ASSERT_NE(main, nullptr);
		ASSERT_TRUE(Texture_GL::has_gl());
	}
	void TearDown() override {
		if (main) {
			memdelete(main);
		}
		TextureTest::TearDown();
	}
};

// Leaves the texture bound to GL_TEXTURE_2D. The GL doesn't touch the output when a query fails,
// so v starts as -1 and an unanswered query shows up as a mismatch.
GLint tex_parameter(const Texture_GL &p_texture, GLenum p_name) {
	glBindTexture(GL_TEXTURE_2D, p_texture.get_gl_tex_id());
	GLint v = -1;
	glGetTexParameteriv(GL_TEXTURE_2D, p_name, &v);
	return v;
}

// Asks about level 0 only, the full size image. It tells what the GL really stores, whereas
// get_width and get_height tell what the texture object has recorded.
GLint level_parameter(const Texture_GL &p_texture, GLenum p_name) {
	glBindTexture(GL_TEXTURE_2D, p_texture.get_gl_tex_id());
	GLint v = -1;
	glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, p_name, &v);
	return v;
}

// Reads the whole texture as tightly counted pixels of 4 bytes with p_alpha and 3 without,
// whatever the texture's own format is. The checks are EXPECT because gtest's ASSERT needs a void
// function; after a failed copy the caller still gets a vector and must check its size.
std::vector<uint8_t> read_back(const Texture_GL &p_texture, bool p_alpha) {
	Image image;
	EXPECT_EQ(p_texture.copy_area(0, 0, p_texture.get_width(), p_texture.get_height(), image, p_alpha), OK);
	EXPECT_EQ(image.get_format(), p_alpha ? Image::FORMAT_RGBA : Image::FORMAT_RGB);
	return image_bytes(image);
}

// The palette entries (r, g, b) of a PNG file.
std::vector<uint8_t> palette_of(const std::string &p_png) {
	// Three bytes per entry, in file order, so entry n starts at byte 3 * n. A PNG without a
	// palette gives an empty vector, which makes the bounds check in the indexed case below fail
	// instead of reading past the end.
	for (const Chunk &c : chunks_of(p_png)) {
		if (c.type == "PLTE") {
			return std::vector<uint8_t>(c.data.begin(), c.data.end());
		}
	}
	return {};
}

// What the GL reads back from a texture made from a PNG, by the GL's rule for
// reading textures of fewer components: one component goes to red (green
// and blue 0), a second one to alpha, a missing alpha is 255. netpbm decodes
// the PNG; a palette texture holds each pixel's index, whose palette entry
// netpbm's colour must be.
void expect_texture_holds_png(const Texture_GL &p_texture, const std::string &p_png, const std::string &p_name) {
	// Decoded twice because the depth of the second result tells whether the PNG has alpha: it is
	// then one more than the depth of the first, 4 against 3 for colour or 2 against 1 for grey.
	Netpbm colour = decode_with_netpbm(p_png, false);
	Netpbm with_alpha = decode_with_netpbm(p_png, true);
	// A fatal failure returns from this helper only; the calling loop goes on with the next PNG,
	// so p_name is in the messages to tell the cases apart.
	ASSERT_EQ(p_texture.get_width(), colour.width) << p_name;
	ASSERT_EQ(p_texture.get_height(), colour.height) << p_name;
	std::vector<uint8_t> rgba = read_back(p_texture, true);
	std::vector<uint8_t> rgb = read_back(p_texture, false);
	size_t pixels = (size_t)colour.width * (size_t)colour.height;
	// The sizes are settled before the loop, which indexes both vectors without further checks.
	ASSERT_EQ(rgba.size(), pixels * 4) << p_name;
	ASSERT_EQ(rgb.size(), pixels * 3) << p_name;
	std::vector<uint8_t> palette = palette_of(read_file(p_png));
	for (size_t i = 0; i < pixels; i++) {
		const uint8_t *got = &rgba[i * 4];
		for (int c = 0; c < 3; c++) {
			ASSERT_EQ(rgb[i * 3 + (size_t)c], got[c]) << p_name << " pixel " << i << ": RGB and RGBA reads agree";
		}
		// Alpha is the sample right after the colour samples. For RGBA, pixel 2 has it at 2 * 4 +
		// 3 = 11; for grey with alpha, at 2 * 2 + 1 = 5.
		uint8_t want_alpha = with_alpha.depth == colour.depth + 1 ? with_alpha.samples[i * (size_t)with_alpha.depth + (size_t)colour.depth] : 255;
		switch (p_texture.get_format()) {
			case Image::FORMAT_RGB:
			case Image::FORMAT_RGBA:
				for (int c = 0; c < 3; c++) {
					ASSERT_EQ(got[c], colour.samples[i * 3 + (size_t)c]) << p_name << " pixel " << i << " channel " << c;
				}
				// A texture without alpha must read 255 even if the PNG were to carry some, so the
				// wanted value depends on the texture's format and not just on the file.
				ASSERT_EQ(got[3], p_texture.get_format() == Image::FORMAT_RGBA ? want_alpha : 255) << p_name << " pixel " << i;
				break;
			case Image::FORMAT_GRAYSCALE:
			case Image::FORMAT_GRAYSCALE_ALPHA:
				// With one sample per pixel, samples[i] is pixel i; at any other depth the index
				// below would point into the wrong pixel.
				ASSERT_EQ(colour.depth, 1) << p_name;
				ASSERT_EQ(got[0], colour.samples[i]) << p_name << " pixel " << i;
				ASSERT_EQ(got[1], 0) << p_name << " pixel " << i;
				ASSERT_EQ(got[2], 0) << p_name << " pixel " << i;
				ASSERT_EQ(got[3], p_texture.get_format() == Image::FORMAT_GRAYSCALE_ALPHA ? want_alpha : 255) << p_name << " pixel " << i;
				break;
			case Image::FORMAT_INDEXED: {
				// Red holds the palette index. Index 5 gives entry 15, so its colour is in palette
				// bytes 15 to 17, and the check on entry + 2 covers the last of them.
				size_t entry = (size_t)got[0] * 3;
				ASSERT_LT(entry + 2, palette.size()) << p_name << " pixel " << i;
				for (int c = 0; c < 3; c++) {
					// netpbm gives a single sample per pixel when the picture is grey, and that
					// one sample then has to match the red, green and blue of the palette entry.
					uint8_t want = colour.samples[i * (size_t)colour.depth + (size_t)(colour.depth == 1 ? 0 : c)];
					ASSERT_EQ(palette[entry + (size_t)c], want) << p_name << " pixel " << i << " channel " << c;
				}
				ASSERT_EQ(got[1], 0) << p_name;
				ASSERT_EQ(got[2], 0) << p_name;
				ASSERT_EQ(got[3], 255) << p_name;
				break;
			}
			default:
				FAIL() << p_name << ": unexpected format";
		}
	}
}

// One PNG and the format its texture must have. The path is an owned string because some of the
// files are made at run time in a temporary folder.
struct PngCase {
	const char *name;
	std::string path;
	Image::Format format;
};

// Real files of Debian packages, and files netpbm makes from them in odd
// widths, whose rows are no multiple of 4 bytes.
std::vector<PngCase> png_cases(const TempFolder &p_tmp) {
	// The grey and palette files below are derived from this one decoded picture. The returned
	// paths point into p_tmp, so the folder has to outlive the list.
	std::string rgb = run_tool_checked({ "pngtopam", RGB_FILE });
	std::string grey = p_tmp / "grey.png";
	write_file(grey, run_tool_checked({ "pamtopng" }, run_tool_checked({ "ppmtopgm" }, rgb)));
	std::string grey_alpha = p_tmp / "grey_alpha.png";
	// Seven pixels of two bytes make rows of 14 bytes. With the GL's default alignment of 4 a row
	// would be taken as 16 bytes, so an upload that ignores this would shear the picture.
	write_file(grey_alpha, run_tool_checked({ "pamtopng" }, pam(7, 5, 2, "GRAYSCALE_ALPHA", varied_samples(7 * 5 * 2))));
	std::string rgba_odd = p_tmp / "rgba_odd.png";
	write_file(rgba_odd, run_tool_checked({ "pamtopng" }, pam(5, 3, 4, "RGB_ALPHA", varied_samples(5 * 3 * 4))));
	std::string palette_made = p_tmp / "palette.png";
	// Reducing the picture to at most 64 colours lets it fit a PNG palette, which holds up to 256
	// entries, so that pnmtopng writes an indexed file.
	write_file(palette_made, run_tool_checked({ "pnmtopng" }, run_tool_checked({ "pnmquant", "64" }, rgb)));
	return {
		{ "rgba", RGBA_FILE, Image::FORMAT_RGBA },
		{ "rgb", RGB_FILE, Image::FORMAT_RGB },
		{ "narrow rgb", RGB_TALL_FILE, Image::FORMAT_RGB },
		{ "grey alpha", GREY_ALPHA_FILE, Image::FORMAT_GRAYSCALE_ALPHA },
		{ "palette", PALETTE_FILE, Image::FORMAT_INDEXED },
		{ "wide palette", PALETTE_WIDE_FILE, Image::FORMAT_INDEXED },
		{ "grey (netpbm)", grey, Image::FORMAT_GRAYSCALE },
		{ "odd grey alpha (netpbm)", grey_alpha, Image::FORMAT_GRAYSCALE_ALPHA },
		{ "odd rgba (netpbm)", rgba_odd, Image::FORMAT_RGBA },
		{ "palette (netpbm)", palette_made, Image::FORMAT_INDEXED },
	};
}

} // namespace

TEST_F(TexturesWindow, EveryPngFormatReadsBackAsNetpbmDecodesIt) {
	TempFolder tmp;
	for (const PngCase &c : png_cases(tmp)) {
		SCOPED_TRACE(c.name);
		IRef<Texture_GL> texture(memnew(Texture_GL));
		// Loading a palette PNG makes a report even though it succeeds, as the indexed test below
		// checks; this capture takes the reports of those cases.
		ReportCapture capture;
		ASSERT_EQ(texture->load(String(c.path.c_str()), 0), OK) << c.name;
		EXPECT_EQ(texture->get_format(), c.format) << c.name;
		EXPECT_EQ(texture->get_file(), String(c.path.c_str()));
		expect_texture_holds_png(*texture.ptr(), c.path, c.name);
	}
}

TEST_F(TexturesWindow, EveryPngFormatLoadsFromItsBytesInMemory) {
	TempFolder tmp;
	for (const PngCase &c : png_cases(tmp)) {
		SCOPED_TRACE(c.name);
		IRef<Texture_GL> texture(memnew(Texture_GL));
		ReportCapture capture;
		// The default flags ask for mipmaps, unlike the 0 passed in the test above, and the pixels
		// read back must be the same all the same.
		ASSERT_EQ(texture->load(to_dvector(read_file(c.path)), Texture::FLAGS_DEFAULT), OK) << c.name;
		EXPECT_EQ(texture->get_file(), String()) << "a load from memory names no file";
		expect_texture_holds_png(*texture.ptr(), c.path, c.name);
	}
}

// The load returns OK and still leaves one report. Comparing the whole list of texts checks their
// number too, which makes reports()[0] valid only if that comparison held.
TEST_F(TexturesWindow, AnIndexedImageIsReportedAndKeepsItsIndicesAsGrey) {
	IRef<Texture_GL> texture(memnew(Texture_GL));
	ReportCapture capture;
	ASSERT_EQ(texture->load(String(PALETTE_FILE.c_str())), OK);
	EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Method/Function Failed." });
	EXPECT_EQ(capture.reports()[0].file, "drivers/opengl/texture_gl");
	EXPECT_EQ(texture->get_format(), Image::FORMAT_INDEXED);
	EXPECT_FALSE(texture->has_alpha());
	EXPECT_EQ(texture->get("format").get_string(), "indexed");
}

// A set of flags with the GL parameters they must lead to. One wrap value serves for both
// directions.
struct FlagsCase {
	unsigned int flags;
	GLint min_filter;
	GLint mag_filter;
	GLint wrap;
	GLint generate_mipmap;
};

// Mipmaps alone turn generation on but leave the minifying filter linear; only together with the
// filter flag does it become GL_LINEAR_MIPMAP_LINEAR. The last row adds the bits 1, 8 and 64 to
// the defaults and expects the same parameters as the defaults alone.
TEST_F(TexturesWindow, FlagsBecomeTheTextureParameters) {
	// The GL's own defaults: linear magnification, no mipmap generation.
	const FlagsCase cases[] = {
		{ 0, GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE, GL_FALSE },
		{ Texture::FLAG_RESERVED, GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE, GL_FALSE },
		{ Texture::FLAG_COMPRESS, GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE, GL_FALSE },
		{ Texture::FLAG_USE_GRAYSCALE_AS_NORMALMAP, GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE, GL_FALSE },
		{ Texture::FLAG_MIPMAPS, GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE, GL_TRUE },
		{ Texture::FLAG_REPEAT, GL_LINEAR, GL_LINEAR, GL_REPEAT, GL_FALSE },
		{ Texture::FLAG_FILTER, GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE, GL_FALSE },
		{ Texture::FLAG_FILTER | Texture::FLAG_MIPMAPS, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE, GL_TRUE },
		{ Texture::FLAGS_DEFAULT, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, GL_REPEAT, GL_TRUE },
		{ Texture::FLAGS_DEFAULT | 1 | 8 | 64, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, GL_REPEAT, GL_TRUE },
	};
	for (const FlagsCase &c : cases) {
		SCOPED_TRACE("flags " + std::to_string(c.flags));
		IRef<Texture_GL> texture(memnew(Texture_GL));
		ASSERT_EQ(texture->create(16, 8, Image::FORMAT_RGBA, c.flags), OK);
		// The flags come back exactly as given, including bits that change no parameter.
		EXPECT_EQ(texture->get_flags(), c.flags);
		EXPECT_EQ(tex_parameter(*texture.ptr(), GL_TEXTURE_MIN_FILTER), c.min_filter);
		EXPECT_EQ(tex_parameter(*texture.ptr(), GL_TEXTURE_MAG_FILTER), c.mag_filter);
		EXPECT_EQ(tex_parameter(*texture.ptr(), GL_TEXTURE_WRAP_S), c.wrap);
		EXPECT_EQ(tex_parameter(*texture.ptr(), GL_TEXTURE_WRAP_T), c.wrap);
		EXPECT_EQ(tex_parameter(*texture.ptr(), GL_GENERATE_MIPMAP), c.generate_mipmap);
		EXPECT_EQ(level_parameter(*texture.ptr(), GL_TEXTURE_WIDTH), 16);
		EXPECT_EQ(level_parameter(*texture.ptr(), GL_TEXTURE_HEIGHT), 8);
	}
}

struct AlphaCase {
	Image::Format format;
	unsigned int flags;
	bool alpha;
	GLint internal_format; // as the GL reports the storage it chose
};

// The intensity flag gives alpha to a greyscale image only: the same flag on an RGB image leaves
// it without alpha and stored as plain RGB.
TEST_F(TexturesWindow, TheFormatDecidesAlphaAndTheStorage) {
	const AlphaCase cases[] = {
		{ Image::FORMAT_GRAYSCALE, 0, false, GL_LUMINANCE8 },
		{ Image::FORMAT_GRAYSCALE, Texture::FLAG_USE_GRAYSCALE_AS_INTENSITY, true, GL_INTENSITY8 },
		{ Image::FORMAT_GRAYSCALE_ALPHA, 0, true, GL_LUMINANCE8_ALPHA8 },
		{ Image::FORMAT_RGB, 0, false, GL_RGB8 },
		{ Image::FORMAT_RGB, Texture::FLAG_USE_GRAYSCALE_AS_INTENSITY, false, GL_RGB8 },
		{ Image::FORMAT_RGBA, 0, true, GL_RGBA8 },
	};
	for (const AlphaCase &c : cases) {
		SCOPED_TRACE("format " + std::to_string((int)c.format) + " flags " + std::to_string(c.flags));
		IRef<Texture_GL> texture(memnew(Texture_GL));
		ASSERT_EQ(texture->load(patterned_image(3, 3, c.format), c.flags), OK);
		EXPECT_EQ(texture->has_alpha(), c.alpha);
		// Besides the sized and unsized names, the old GL also knows a bare component count from 1
		// to 4 as an internal format, so the comparison below accepts those numbers for the
		// matching formats.
		GLint internal = level_parameter(*texture.ptr(), GL_TEXTURE_INTERNAL_FORMAT);
		// The GL may answer with the sized or the unsized name.
		bool same = internal == c.internal_format || (c.internal_format == GL_INTENSITY8 && internal == GL_INTENSITY) ||
				(c.internal_format == GL_LUMINANCE8 && (internal == GL_LUMINANCE || internal == 1)) ||
				(c.internal_format == GL_LUMINANCE8_ALPHA8 && (internal == GL_LUMINANCE_ALPHA || internal == 2)) ||
				(c.internal_format == GL_RGB8 && (internal == GL_RGB || internal == 3)) ||
				(c.internal_format == GL_RGBA8 && (internal == GL_RGBA || internal == 4));
		EXPECT_TRUE(same) << "internal format " << internal;
	}
}

TEST_F(TexturesWindow, ASecondCreateKeepsTheNameAndDropsMipmapsItNoLongerAsksFor) {
	IRef<Texture_GL> texture(memnew(Texture_GL));
	ASSERT_EQ(texture->create(8, 8, Image::FORMAT_RGB, Texture::FLAGS_DEFAULT), OK);
	// Creating again must redefine the same GL texture, so that a name taken earlier stays usable
	// after the size and format change.
	unsigned int name = texture->get_gl_tex_id();
	EXPECT_NE(name, 0u);
	EXPECT_TRUE(glIsTexture(name));
	ASSERT_EQ(texture->create(4, 2, Image::FORMAT_RGBA, Texture::FLAG_REPEAT), OK);
	EXPECT_EQ(texture->get_gl_tex_id(), name);
	// Parameters belong to the GL texture and outlast a new image, so the second create has to
	// reset them. If the mipmap filter stayed while no smaller levels were made for the new size,
	// the texture would be incomplete and could not be sampled.
	EXPECT_EQ(tex_parameter(*texture.ptr(), GL_GENERATE_MIPMAP), GL_FALSE);
	EXPECT_EQ(tex_parameter(*texture.ptr(), GL_TEXTURE_MIN_FILTER), GL_LINEAR);
	EXPECT_EQ(level_parameter(*texture.ptr(), GL_TEXTURE_WIDTH), 4);
	EXPECT_EQ(texture->get_width(), 4);
	EXPECT_EQ(texture->get_height(), 2);
	EXPECT_EQ(texture->get_format(), Image::FORMAT_RGBA);
}

TEST_F(TexturesWindow, DestructionDeletesTheGLTexture) {
	unsigned int name = 0;
	{
		IRef<Texture_GL> texture(memnew(Texture_GL));
		ASSERT_EQ(texture->create(8, 8, Image::FORMAT_RGB), OK);
		// Copied out while the texture lives, since the reference goes at the closing brace and
		// the name is needed after it. The window must still exist for glIsTexture to answer.
		name = texture->get_gl_tex_id();
		ASSERT_TRUE(glIsTexture(name));
	}
	EXPECT_FALSE(glIsTexture(name));
}

// The load returns the error, yet the texture ends up active with a real 8 × 8 RGB image in the
// GL. It also keeps the path and flags that were asked for.
TEST_F(TexturesWindow, AMissingFileLeavesAnEightByEightPlaceholder) {
	IRef<Texture_GL> texture(memnew(Texture_GL));
	String path = String((resources / "missing.png").c_str());
	ReportCapture capture;
	EXPECT_EQ(texture->load(path, Texture::FLAG_REPEAT), ERR_FILE_CANT_OPEN);
	EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Condition ' err != OK ' failed. returned: err" });
	EXPECT_TRUE(texture->is_active());
	EXPECT_EQ(texture->get_width(), 8);
	EXPECT_EQ(texture->get_height(), 8);
	EXPECT_EQ(texture->get_format(), Image::FORMAT_RGB);
	EXPECT_FALSE(texture->has_alpha());
	EXPECT_EQ(texture->get_file(), path);
	EXPECT_EQ(texture->get_flags(), (unsigned int)Texture::FLAG_REPEAT);
	EXPECT_EQ(level_parameter(*texture.ptr(), GL_TEXTURE_WIDTH), 8);
}

// The file exists and has a PNG name, so only its content can be refused. The error therefore
// differs from that of a missing file, but the placeholder is the same.
TEST_F(TexturesWindow, AFileNoLoaderTakesLeavesThePlaceholderToo) {
	std::string path = resources.write("notes.png", "these are not pixels");
	IRef<Texture_GL> texture(memnew(Texture_GL));
	ReportCapture capture;
	EXPECT_EQ(texture->load(String(path.c_str())), ERR_FILE_UNRECOGNIZED);
	EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Condition ' err != OK ' failed. returned: err" });
	EXPECT_EQ(texture->get_width(), 8);
	EXPECT_EQ(texture->get_file(), String(path.c_str()));

	IRef<Texture_GL> from_memory(memnew(Texture_GL));
	// Without this the next comparison would also see the report of the first load.
	capture.clear();
	EXPECT_EQ(from_memory->load(to_dvector("these are not pixels")), ERR_FILE_UNRECOGNIZED);
	EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Condition ' err != OK ' failed. returned: err" });
	EXPECT_EQ(from_memory->get_width(), 8);
	EXPECT_EQ(from_memory->get_file(), String());
}

TEST_F(TexturesWindow, AOnePixelAreaHoldsThatPixel) {
	Image image = patterned_image(9, 11, Image::FORMAT_RGB);
	IRef<Texture_GL> texture(memnew(Texture_GL));
	ASSERT_EQ(texture->load(image), OK);
	Image pixel;
	ASSERT_EQ(texture->copy_area(5, 7, 1, 1, pixel, false), OK);
	EXPECT_EQ(pixel.get_width(), 1);
	EXPECT_EQ(pixel.get_height(), 1);
	EXPECT_EQ(pixel.get_format(), Image::FORMAT_RGB);
	std::vector<uint8_t> all = image_bytes(image);
	// Rows come one after another without padding, so the pixel at x 5, y 7 is number 7 * 9 + 5 =
	// 68 and its three bytes start at 204.
	size_t at = (size_t)(7 * 9 + 5) * 3;
	EXPECT_EQ(image_bytes(pixel), std::vector<uint8_t>(all.begin() + (long)at, all.begin() + (long)at + 3));
}

// An area to ask for and what should come of it. The test of refused areas uses the type too, but
// fills the wanted part with zeros and doesn't read it.
struct ClipCase {
	const char *name;
	int x, y, width, height;
	int want_x, want_y, want_width, want_height; // the part inside the 6 × 4 texture
};

// Clipping at the left or top shortens the area as well as moving it: x -2 with width 4 covers
// columns -2 to 1, so two columns are left, starting at 0. In the huge case 5 + 2147483647 doesn't
// fit an int, so the far edge can't be worked out by a plain int addition; one pixel remains, 6 -
// 5 by 4 - 3.
TEST_F(TexturesWindow, AnAreaReachingOutsideIsClippedToTheTexture) {
	const ClipCase cases[] = {
		{ "inside", 1, 1, 3, 2, 1, 1, 3, 2 },
		{ "past the right and bottom", 4, 2, 10, 10, 4, 2, 2, 2 },
		{ "before the left and top", -2, -3, 4, 5, 0, 0, 2, 2 },
		{ "around the whole texture", -1, -1, 100, 100, 0, 0, 6, 4 },
		{ "huge sizes", 5, 3, 2147483647, 2147483647, 5, 3, 1, 1 },
	};
	Image image = patterned_image(6, 4, Image::FORMAT_RGBA);
	std::vector<uint8_t> all = image_bytes(image);
	IRef<Texture_GL> texture(memnew(Texture_GL));
	ASSERT_EQ(texture->load(image, 0), OK);
	for (const ClipCase &c : cases) {
		SCOPED_TRACE(c.name);
		Image area;
		ReportCapture capture;
		ASSERT_EQ(texture->copy_area(c.x, c.y, c.width, c.height, area, true), OK);
		// Clipping is normal use, not an error, so it must not report anything.
		EXPECT_TRUE(capture.reports().empty());
		ASSERT_EQ(area.get_width(), c.want_width);
		ASSERT_EQ(area.get_height(), c.want_height);
		std::vector<uint8_t> want;
		for (int y = 0; y < c.want_height; y++) {
			// Start of one wanted row in the source, four bytes a pixel and six pixels a row. For
			// the area at 4, 2 the first row starts at (2 * 6 + 4) * 4 = 64 and the next at 88,
			// and each gives 2 * 4 = 8 bytes.
			size_t from = ((size_t)(c.want_y + y) * 6 + (size_t)c.want_x) * 4;
			want.insert(want.end(), all.begin() + (long)from, all.begin() + (long)(from + (size_t)c.want_width * 4));
		}
		EXPECT_EQ(image_bytes(area), want);
	}
}

// Edges count as outside: the columns are 0 to 5, so an area at x 6 has none, and one at x -3 with
// width 3 ends just before column 0. Zero and negative sizes are refused the same way, even when
// their corner lies inside.
TEST_F(TexturesWindow, AnAreaWithNoPixelInsideIsRefused) {
	const ClipCase cases[] = {
		{ "right of it", 6, 0, 2, 2, 0, 0, 0, 0 },
		{ "below it", 0, 4, 2, 2, 0, 0, 0, 0 },
		{ "left of it", -3, 0, 3, 2, 0, 0, 0, 0 },
		{ "empty", 1, 1, 0, 0, 0, 0, 0, 0 },
		{ "negative size", 3, 3, -2, -2, 0, 0, 0, 0 },
	};
	IRef<Texture_GL> texture(memnew(Texture_GL));
	ASSERT_EQ(texture->load(patterned_image(6, 4, Image::FORMAT_RGB), 0), OK);
	for (const ClipCase &c : cases) {
		SCOPED_TRACE(c.name);
		// Starts with a size of its own, so that a refused copy which still replaced the image
		// would be noticed.
		Image area = patterned_image(2, 2, Image::FORMAT_GRAYSCALE);
		ReportCapture capture;
		EXPECT_EQ(texture->copy_area(c.x, c.y, c.width, c.height, area, false), ERR_INVALID_PARAMETER);
		EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Condition ' area_width == 0 || area_height == 0 ' failed. returned: ERR_INVALID_PARAMETER" });
		EXPECT_EQ(area.get_width(), 2) << "the image is left alone";
	}
}

TEST_F(TexturesWindow, AReadBackTooLargeForMemoryIsRefused) {
	IRef<Texture_GL> texture(memnew(Texture_GL));
	// Far beyond what the GL stores; the texture records the size all the same.
	ASSERT_EQ(texture->create(50000, 50000, Image::FORMAT_RGBA, 0), OK);
	// The refused definition leaves an error pending in the GL. glGetError clears one error per
	// call, hence the loop; a leftover would otherwise be blamed on a later call.
	while (glGetError() != GL_NO_ERROR) {
	}
	Image area;
	ReportCapture capture;
	// Asking for a single pixel is refused too, because the buffer is sized for the whole texture:
	// 50000 * 50000 * 4 is 10,000,000,000 bytes, which is also more than 32 bits can count.
	EXPECT_EQ(texture->copy_area(0, 0, 1, 1, area, true), ERR_OUT_OF_MEMORY);
	EXPECT_EQ(capture.texts(),
			std::vector<std::string>{ "Condition ' imgdata.size() != (width*height*size) ' failed. returned: ERR_OUT_OF_MEMORY" });
}

TEST_F(TexturesWindow, AReadBackNeverExceedsTheStorageTheGLHolds) {
	IRef<Texture_GL> texture(memnew(Texture_GL));
	ASSERT_EQ(texture->load(patterned_image(16, 16, Image::FORMAT_RGBA), 0), OK);
	// The GL refuses this definition and keeps the 16 × 16 level, while the
	// texture records a size with no pixels at all.
	ASSERT_EQ(texture->create(-1, 0, Image::FORMAT_RGBA, 0), OK);
	while (glGetError() != GL_NO_ERROR) {
	}
	Image area;
	ReportCapture capture;
	// The GL would write the level it holds, 16 * 16 * 4 = 1024 bytes, while the recorded size of
	// -1 × 0 calls for no bytes at all. Any error will do here; what matters is that the copy
	// isn't accepted.
	EXPECT_NE(texture->copy_area(0, 0, 16, 16, area, true), OK);
}

TEST_F(TexturesWindow, PastingAnImageOfAnotherFormatConvertsIt) {
	// Grey of a colour: the mean of r, g and b, rounded down.
	IRef<Texture_GL> rgb(memnew(Texture_GL));
	ASSERT_EQ(rgb->create(4, 4, Image::FORMAT_RGB, 0), OK);
	Image rgba_pixel(1, 1, Image::FORMAT_RGBA);
	rgba_pixel.put_pixel(0, 0, Color(10, 20, 30, 40));
	ASSERT_EQ(rgb->paste_area(2, 1, rgba_pixel), OK);
	Image back;
	ASSERT_EQ(rgb->copy_area(2, 1, 1, 1, back, true), OK);
	// The pasted alpha of 40 is lost in an RGB texture, and a missing alpha reads as 255.
	EXPECT_EQ(image_bytes(back), (std::vector<uint8_t>{ 10, 20, 30, 255 }));

	IRef<Texture_GL> grey(memnew(Texture_GL));
	ASSERT_EQ(grey->create(4, 4, Image::FORMAT_GRAYSCALE, 0), OK);
	Image rgb_block(2, 1, Image::FORMAT_RGB);
	rgb_block.put_pixel(0, 0, Color(10, 20, 31));
	rgb_block.put_pixel(1, 0, Color(255, 254, 0));
	ASSERT_EQ(grey->paste_area(1, 3, rgb_block), OK);
	ASSERT_EQ(grey->copy_area(1, 3, 2, 1, back, false), OK);
	// (10 + 20 + 31) / 3 is 20 and (255 + 254 + 0) / 3 is 169, both rounded down. A grey texture
	// gives its value in red only, so green and blue are 0 for both pixels.
	EXPECT_EQ(image_bytes(back), (std::vector<uint8_t>{ 20, 0, 0, 169, 0, 0 }));

	IRef<Texture_GL> rgba(memnew(Texture_GL));
	ASSERT_EQ(rgba->create(2, 2, Image::FORMAT_RGBA, 0), OK);
	Image grey_pixel(1, 1, Image::FORMAT_GRAYSCALE);
	grey_pixel.put_pixel(0, 0, Color(77, 77, 77));
	ASSERT_EQ(rgba->paste_area(1, 1, grey_pixel), OK);
	ASSERT_EQ(rgba->copy_area(1, 1, 1, 1, back, true), OK);
	// Going the other way, the grey value is spread over red, green and blue, and alpha is filled
	// with 255.
	EXPECT_EQ(image_bytes(back), (std::vector<uint8_t>{ 77, 77, 77, 255 }));
}

TEST_F(TexturesWindow, APixelPastedInItsOwnFormatReadsBack) {
	IRef<Texture_GL> texture(memnew(Texture_GL));
	ASSERT_EQ(texture->load(patterned_image(5, 5, Image::FORMAT_RGBA), 0), OK);
	Image pixel(1, 1, Image::FORMAT_RGBA);
	pixel.put_pixel(0, 0, Color(1, 2, 3, 4));
	// The last column of the first row, so the area touches the texture's edge without crossing
	// it. Alpha 4 must survive, as both sides are RGBA.
	ASSERT_EQ(texture->paste_area(4, 0, pixel), OK);
	Image back;
	ASSERT_EQ(texture->copy_area(4, 0, 1, 1, back, true), OK);
	EXPECT_EQ(image_bytes(back), (std::vector<uint8_t>{ 1, 2, 3, 4 }));
}

// Until create or load has run, both area calls fail before anything else is looked at, each with
// its own report, and the texture offers no properties.
TEST_F(TexturesWindow, ATextureNeverCreatedRefusesAreas) {
	IRef<Texture_GL> texture(memnew(Texture_GL));
	Image image(1, 1, Image::FORMAT_RGB);
	ReportCapture capture;
	EXPECT_EQ(texture->paste_area(0, 0, image), ERR_UNCONFIGURED);
	EXPECT_EQ(texture->copy_area(0, 0, 1, 1, image, false), ERR_UNCONFIGURED);
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "Condition ' !active ' failed. returned: ERR_UNCONFIGURED",
									   "Condition ' !active ' failed. returned: ERR_UNCONFIGURED" }));
	EXPECT_FALSE(texture->is_active());
	List<IAPI::PropertyInfo> list;
	texture->get_property_list(&list);
	EXPECT_EQ(list.size(), 0);
}

TEST_F(TexturesWindow, TheRendererRegistersTheTextureTypeWithItsCreationParameters) {
	ASSERT_TRUE(store->is_type_registered("Texture"));
	EXPECT_TRUE(store->is_type_cached("Texture"));
	IAPI::MethodInfo params = store->get_creation_param_hints("Texture");
	EXPECT_EQ(params.name, String());
	ASSERT_EQ(params.parameters.size(), 2);
	const IAPI::MethodInfo::ParamInfo &file = params.parameters[0];
	EXPECT_EQ(file.name, "file");
	EXPECT_EQ(file.type, Variant::STRING);
	EXPECT_EQ(file.hint.type, IAPI::PropertyHint::HINT_FILE);
	EXPECT_EQ(file.hint.hint, ".png;.tga");
	EXPECT_TRUE(file.hint.default_value.is_nil());
	const IAPI::MethodInfo::ParamInfo &flags = params.parameters[1];
	EXPECT_EQ(flags.name, "flags");
	EXPECT_EQ(flags.type, Variant::INT);
	EXPECT_EQ(flags.hint.type, IAPI::PropertyHint::HINT_FLAGS);
	EXPECT_EQ(flags.hint.hint, "Scissor, Mipmaps, Repeat, Compress, Filters, Intensity, Normalmap");
	// 22 is 2 + 4 + 16, the second, third and fifth names of the hint: Mipmaps, Repeat and
	// Filters. Those are the effects FLAGS_DEFAULT has in the flags test.
	EXPECT_EQ(flags.hint.default_value.get_int(), 22);
	EXPECT_EQ(flags.hint.description, String());

	// An empty table leaves out both parameters, and an object must still be made. Its own type is
	// Texture_GL, but it is persisted under the registered name, so stored data doesn't name the
	// GL class.
	IAPIRef made = store->instance_type("Texture", Table<String, Variant>());
	ASSERT_FALSE(made.is_null());
	EXPECT_EQ(made->get_type(), "Texture_GL");
	EXPECT_EQ(made->persist_as(), "Texture");
}

TEST_F(TexturesWindow, ATextureLoadedBeforeTheRendererIsUploadedOnceOneExists) {
	memdelete(main);
	// Cleared at once, because a fatal failure before the new window exists goes straight to
	// TearDown.
	main = nullptr;
	ASSERT_FALSE(Texture_GL::has_gl());
	Image image = patterned_image(3, 2, Image::FORMAT_RGB);
	IRef<Texture_GL> texture(memnew(Texture_GL));
	{
		ReportCapture capture;
		ASSERT_EQ(texture->load(image, Texture::FLAG_REPEAT), OK);
		EXPECT_EQ(capture.texts(), std::vector<std::string>{ "No OpenGL renderer is ready: the texture is kept in memory until one is." });
		Image pixel(1, 1, Image::FORMAT_RGB);
		pixel.put_pixel(0, 0, Color(9, 8, 7));
		// Pasting has to work on the copy kept in memory too; the pixel reaches the GL with the
		// later upload.
		ASSERT_EQ(texture->paste_area(2, 1, pixel), OK);
	}
	EXPECT_EQ(texture->get_width(), 3);
	// The default classes chosen in SetUp still hold. Nothing is called on the texture between
	// this and the checks, so the new renderer itself must have caused the upload.
	main = Main::create();
	ASSERT_NE(main, nullptr);
	ASSERT_TRUE(texture->is_active());
	EXPECT_EQ(tex_parameter(*texture.ptr(), GL_TEXTURE_WRAP_S), GL_REPEAT);
	std::vector<uint8_t> want = image_bytes(image);
	// The pasted pixel at x 2, y 1 is number 1 * 3 + 2 = 5, the last one, so its bytes are 15 to
	// 17.
	want[15] = 9;
	want[16] = 8;
	want[17] = 7;
	EXPECT_EQ(read_back(*texture.ptr(), false), want);
}

// The second half of the next test, run by it as a fresh process: loads the
// stored texture from the database it names and writes its pixels out.
TEST_F(TexturesWindow, StoredTextureChild) {
	const char *db_file = getenv("KESTRIN_TEXTURE_DB");
	const char *out_file = getenv("KESTRIN_TEXTURE_OUT");
	// In an ordinary run of all tests the variables aren't set, and the test skips itself instead
	// of failing.
	if (!db_file || !out_file) {
		GTEST_SKIP() << "run by BuiltInTextureComesBackInAFreshProcessWithoutItsFile";
	}
	// Declared before the texture, so it is still open when the texture is loaded and is closed
	// only after the reference is gone.
	SQLiteDatabase database(db_file, false);
	IRef<Texture_GL> texture = store->load("textures/wall.png");
	ASSERT_FALSE(texture.is_null());
	EXPECT_EQ(texture->get_storage_mode(), Texture::STORAGE_BUILT_IN);
	std::vector<uint8_t> rgba = read_back(*texture.ptr(), true);
	// Raw RGBA bytes without a header; the parent compares them one to one with netpbm's samples.
	write_file(out_file, std::string(rgba.begin(), rgba.end()));
}

TEST_F(TexturesWindow, BuiltInTextureComesBackInAFreshProcessWithoutItsFile) {
	TempFolder tmp;
	std::string db_file = tmp / "objects.db";
	std::string source = resources / "wall.png";
	// A copy, because the source gets deleted further down and the original is shared with other
	// tests.
	write_file(source, read_file(RGBA_FILE));
	{
		// The block ends the texture and then the database, so the file is closed before the
		// sqlite3 tool and the child process open it.
		SQLiteDatabase database(db_file);
		IRef<Texture_GL> texture(memnew(Texture_GL));
		ASSERT_EQ(texture->load(String(source.c_str())), OK);
		ReportCapture capture;
		EXPECT_TRUE(texture->call("make_built_in", List<Variant>()).is_nil());
		// gtest evaluates the message only when the check fails, and then there is at least one
		// text, so index 0 is valid.
		EXPECT_TRUE(capture.reports().empty()) << capture.texts()[0];
		EXPECT_EQ(texture->get_storage_mode(), Texture::STORAGE_BUILT_IN);
	}
	EXPECT_EQ(test_support::sqlite3_tool(db_file, "SELECT path, type FROM objects"), "/textures/wall.png|Texture\n");
	// With the PNG gone, the child can get the pixels only from the database.
	std::filesystem::remove(source);

	std::string out_file = tmp / "pixels";
	// The link leads to the running test program, so the child is the same binary started again
	// with nothing left in memory from this process.
	std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
	test_support::ProgramRun run = test_support::run_program(exe,
			{ exe, "--gtest_filter=TexturesWindow.StoredTextureChild" }, tmp.path(),
			{ { "KESTRIN_TEXTURE_DB", db_file }, { "KESTRIN_TEXTURE_OUT", out_file } });
	ASSERT_EQ(run.status, 0) << run.out;
	// A skipped test also ends with status 0, so the status alone doesn't prove that the child
	// loaded anything; the count of passed tests does.
	ASSERT_NE(run.out.find("[  PASSED  ] 1 test"), std::string::npos) << run.out;

	Netpbm want = decode_with_netpbm(RGBA_FILE, true);
	ASSERT_EQ(want.depth, 4);
	std::string got = read_file(out_file);
	// Must come before std::equal, which reads as many bytes from got as want has.
	ASSERT_EQ(got.size(), want.samples.size());
	EXPECT_TRUE(std::equal(want.samples.begin(), want.samples.end(), (const uint8_t *)got.data()));
}

TEST_F(TexturesWindow, TheRendererMakesEmptyGLTextures) {
	IRef<Texture> texture = Renderer::get_singleton()->create_texture();
	ASSERT_FALSE(texture.is_null());
	EXPECT_EQ(texture->get_type(), "Texture_GL");
	EXPECT_EQ(texture->get_width(), 0);
	// The renderer hands out the general type; the reference to the derived type is checked for
	// null before use. The texture has neither size nor GL image until create or load is called on
	// it.
	IRef<Texture_GL> gl = texture;
	ASSERT_FALSE(gl.is_null());
	EXPECT_FALSE(gl->is_active());
}
