// Texture mixing through real GL textures under Xvfb: each mix read back from the texture it gave, against the mix computed here.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <algorithm>
#include <random>
#include <vector>

#include "drivers/opengl/raster_test_support.h"
#include "drivers/opengl/texture_gl.h"
#include "game3/helpers.h"
#include "support/test_support.h"

using raster_test::RasterWindow;
using test_support::ReportCapture;

namespace {

// Runs textures through the HelpersC mix under a real GL context and checks each pixel that comes
// back. A test builds Pictures as plain int pixels, uploads them with texture_of, feeds them to
// mix_textures_add after a mix_textures_begin, then downloads the texture from mix_textures_end
// and compares it with worked constants or with MixModel. The mix under test is state kept behind
// static calls, so each test starts with a begin of its own. An end does not close the mix:
// further layers can be added after it and build on what is there.
struct Rgba {
	int r, g, b, a;
	bool operator==(const Rgba &p_o) const { return r == p_o.r && g == p_o.g && b == p_o.b && a == p_o.a; }
};

struct Picture {
	int w = 0, h = 0;
	std::vector<Rgba> px;
	// Row-major lookup with no bounds check, so the caller keeps p_x and p_y inside the picture.
	// The cast comes first so that the product is formed in size_t.
	Rgba at(int p_x, int p_y) const { return px[(size_t)p_y * w + p_x]; }
};

Picture uniform(int p_w, int p_h, Rgba p_c) {
	Picture p;
	p.w = p_w;
	p.h = p_h;
	p.px.assign((size_t)p_w * p_h, p_c);
	return p;
}

// The generator is passed by reference so that successive pictures differ while the caller's fixed
// seed keeps a run repeatable.
Picture noise(int p_w, int p_h, std::mt19937 &p_rng) {
	std::uniform_int_distribution<int> byte(0, 255);
	Picture p;
	p.w = p_w;
	p.h = p_h;
	for (int i = 0; i < p_w * p_h; i++) {
		// A braced list is evaluated left to right, so the four draws land in r, g, b, a in a
		// fixed order.
		p.px.push_back({ byte(p_rng), byte(p_rng), byte(p_rng), byte(p_rng) });
	}
	return p;
}

// The bilinear rescale as the image type defines it: the point (x·W/w, y·H/h)
// in single precision, the mean of its horizontal and vertical blends.
Picture rescaled(const Picture &p_src, int p_w, int p_h) {
	// At equal sizes every sample would land on a whole pixel, so the source can be handed back as
	// it is.
	if (p_src.w == p_w && p_src.h == p_h) {
		return p_src;
	}
	Picture out;
	out.w = p_w;
	out.h = p_h;
	for (int y = 0; y < p_h; y++) {
		for (int x = 0; x < p_w; x++) {
			// From 3 columns to 9, x = 4 gives 4 · 3 / 9 = 1.33: source column 1, blended one
			// third of the way towards column 2.
			float sx = (float)x * (float)p_src.w / (float)p_w;
			float sy = (float)y * (float)p_src.h / (float)p_h;
			int ix = (int)sx, iy = (int)sy;
			float fx = sx - ix, fy = sy - iy;
			Rgba c0 = p_src.at(ix, iy);
			// The last column and the last row have no further neighbour, so the pixel stands in
			// for it and that blend has no effect. A 1 x 1 source therefore fills the whole result
			// with its one colour.
			Rgba c1 = ix >= p_src.w - 1 ? c0 : p_src.at(ix + 1, iy);
			Rgba c2 = iy >= p_src.h - 1 ? c0 : p_src.at(ix, iy + 1);
			auto blend = [&](int a, int b, int c) {
				// The diagonal neighbour takes no part. With a = 100, b = 200, c = 0 and both
				// fractions 0.5, the blends are 150 and 50 and the result is 100.
				float horizontal = a + (b - a) * fx;
				float vertical = a + (c - a) * fy;
				float v = (horizontal + vertical) * 0.5f;
				// The cast cuts the fraction off, so a tiny float difference around a whole number
				// becomes a full step. That is why rescaled cases are compared with a tolerance of
				// 1.
				return (int)std::max(0.0f, std::min(255.0f, v));
			};
			out.px.push_back({ blend(c0.r, c1.r, c2.r), blend(c0.g, c1.g, c2.g), blend(c0.b, c1.b, c2.b), blend(c0.a, c1.a, c2.a) });
		}
	}
	return out;
}

// The mix rules: the first texture tinted by its gray level, opaque; later
// ones laid over by their alpha, in integers.
struct MixModel {
	Rgba tint{ 0, 0, 0, 255 };
	Picture mix;
	int count = 0;
	// Resetting count makes the next add the base layer again, whatever was mixed before.
	void begin(int p_w, int p_h, Rgba p_tint) {
		mix = uniform(p_w, p_h, { 0, 0, 0, 0 });
		tint = p_tint;
		count = 0;
	}
	void add(const Picture &p_texture) {
		Picture s = rescaled(p_texture, mix.w, mix.h);
		for (size_t i = 0; i < mix.px.size(); i++) {
			Rgba src = s.px[i];
			Rgba &m = mix.px[i];
			// The base layer overwrites the pixel and its own alpha is not read; a gray of 90
			// under a red tint of 255 gives 255 · 90 / 255 = 90.
			if (count == 0) {
				int gray = (src.r + src.g + src.b) / 3;
				m = { tint.r * gray / 255, tint.g * gray / 255, tint.b * gray / 255, 255 };
			} else {
				int a = src.a;
				// The weights a and 255 - a add up to 255, so a channel stays within 0 to 255
				// without clamping. The division truncates, and the exact comparisons depend on
				// that.
				m = { (src.r * a + m.r * (255 - a)) / 255, (src.g * a + m.g * (255 - a)) / 255, (src.b * a + m.b * (255 - a)) / 255, 255 };
			}
		}
		// Raised after the loop, so that all pixels of one layer take the same branch.
		count++;
	}
};

class HelpersMixWindow : public RasterWindow {
protected:
	// Uses EXPECT rather than ASSERT because a fatal gtest assertion cannot be used in a function
	// that returns a value.
	IRef<Texture> texture_of(const Picture &p_picture) {
		Image image;
		EXPECT_EQ(image.create(p_picture.w, p_picture.h, Image::FORMAT_RGBA), OK);
		for (int y = 0; y < p_picture.h; y++) {
			for (int x = 0; x < p_picture.w; x++) {
				Rgba c = p_picture.at(x, y);
				image.put_pixel(x, y, Color(c.r, c.g, c.b, c.a));
			}
		}
		IRef<Texture> t = renderer->create_texture();
		EXPECT_EQ(t->load(image, 0), OK);
		return t;
	}
	// Level 0 straight from the GL, not through the texture's own read-back.
	static Picture read_back(const IRef<Texture> &p_texture) {
		Picture p;
		Texture_GL *gl = dynamic_cast<Texture_GL *>(p_texture.ptr());
		// The 0 x 0 picture returned here then fails the size check of expect_same unless the
		// other picture is empty too.
		if (!gl) {
			ADD_FAILURE() << "not a GL texture";
			return p;
		}
		glBindTexture(GL_TEXTURE_2D, gl->get_gl_tex_id());
		GLint w = 0, h = 0;
		glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
		glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
		// Four bytes per pixel keep each row a multiple of four long, so GL's default pack
		// alignment adds no padding between rows.
		std::vector<uint8_t> bytes((size_t)w * h * 4);
		glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
		p.w = w;
		p.h = h;
		for (size_t i = 0; i < bytes.size(); i += 4) {
			p.px.push_back({ bytes[i], bytes[i + 1], bytes[i + 2], bytes[i + 3] });
		}
		return p;
	}
	// The sizes are asserted first because the loop indexes both pictures by the length of p_got.
	// A fatal failure leaves this helper alone; the calling test runs on.
	static void expect_same(const Picture &p_got, const Picture &p_want, int p_tolerance, const char *p_what) {
		ASSERT_EQ(p_got.w, p_want.w) << p_what;
		ASSERT_EQ(p_got.h, p_want.h) << p_what;
		int wrong = 0;
		// Stops after five wrong pixels, enough to show a pattern without flooding the log.
		for (size_t i = 0; i < p_got.px.size() && wrong < 5; i++) {
			Rgba g = p_got.px[i], w = p_want.px[i];
			// The tolerance covers the colour channels; alpha has to match exactly.
			bool near = std::abs(g.r - w.r) <= p_tolerance && std::abs(g.g - w.g) <= p_tolerance && std::abs(g.b - w.b) <= p_tolerance &&
					g.a == w.a;
			if (!near) {
				wrong++;
				ADD_FAILURE() << p_what << " pixel " << i << ": got " << g.r << " " << g.g << " " << g.b << " " << g.a << ", want " << w.r << " "
							  << w.g << " " << w.b << " " << w.a;
			}
		}
	}
};

// Each step adds one layer to the same mix, so a wanted colour depends on the steps before it.
// Half-transparent blue over (90, 0, 0) gives red 90 · 127 / 255 = 44 and blue 255 · 128 / 255 =
// 128.
TEST_F(HelpersMixWindow, LayersAreTintedThenComposedByTheirAlpha) {
	struct Step {
		const char *what;
		Rgba colour;
		Rgba want;
	} steps[] = {
		{ "first, alpha ignored", { 90, 90, 90, 0 }, { 90, 0, 0, 255 } },
		{ "half over", { 0, 0, 255, 128 }, { 44, 0, 128, 255 } },
		{ "transparent", { 10, 200, 30, 0 }, { 44, 0, 128, 255 } },
		{ "opaque", { 10, 200, 30, 255 }, { 10, 200, 30, 255 } },
	};
	HelpersC::mix_textures_begin(2, 2, Color(255, 0, 0));
	for (const Step &s : steps) {
		HelpersC::mix_textures_add(texture_of(uniform(2, 2, s.colour)));
		IRef<Texture> t = HelpersC::mix_textures_end();
		ASSERT_FALSE(t.is_null()) << s.what;
		// The sources were loaded with flags 0, so the default flags here do not come from them.
		EXPECT_EQ(t->get_flags(), (unsigned)Texture::FLAGS_DEFAULT);
		expect_same(read_back(t), uniform(2, 2, s.want), 0, s.what);
	}
	// With no add in between, two ends must give two separate textures holding the same pixels.
	IRef<Texture> a = HelpersC::mix_textures_end();
	IRef<Texture> b = HelpersC::mix_textures_end();
	EXPECT_TRUE(a != b);
	expect_same(read_back(a), read_back(b), 0, "two ends");
}

TEST_F(HelpersMixWindow, TexturesOfOtherSizesAreRescaledToTheMix) {
	std::mt19937 rng(17);
	struct Case {
		int w, h;
		int sizes[3][2];
	} cases[] = {
		{ 8, 6, { { 8, 6 }, { 8, 6 }, { 8, 6 } } },
		{ 9, 7, { { 9, 7 }, { 16, 16 }, { 3, 5 } } },
		{ 4, 4, { { 32, 2 }, { 1, 1 }, { 4, 8 } } },
	};
	for (const Case &c : cases) {
		MixModel model;
		// The alpha of 0 shows that the tint's alpha has no say: the model still expects an opaque
		// result.
		Rgba tint{ 120, 250, 33, 0 };
		model.begin(c.w, c.h, tint);
		HelpersC::mix_textures_begin(c.w, c.h, Color(tint.r, tint.g, tint.b, tint.a));
		bool rescaled_any = false;
		for (const auto &size : c.sizes) {
			Picture p = noise(size[0], size[1], rng);
			model.add(p);
			HelpersC::mix_textures_add(texture_of(p));
			// Stays set once a layer was rescaled, since its rounding carries into every layer
			// laid over it. The case with equal sizes throughout must match exactly.
			rescaled_any = rescaled_any || size[0] != c.w || size[1] != c.h;
		}
		IRef<Texture> t = HelpersC::mix_textures_end();
		ASSERT_FALSE(t.is_null());
		// A rescaled source may round one step apart from the model's floats.
		expect_same(read_back(t), model.mix, rescaled_any ? 1 : 0, rescaled_any ? "rescaled" : "same size");
	}
}

TEST_F(HelpersMixWindow, TexturesWithoutPixelsAreSkipped) {
	HelpersC::mix_textures_begin(3, 3, Color(0, 0, 255));
	// Created but given no image, so it has no pixels to mix.
	IRef<Texture> empty = renderer->create_texture();
	HelpersC::mix_textures_add(empty);
	// Still the first texture: tinted, not composed.
	HelpersC::mix_textures_add(texture_of(uniform(3, 3, { 255, 255, 255, 0 })));
	// Had the empty texture counted as the base, this white one with alpha 0 would have been
	// composed and left black. Blue shows that it was tinted as the first.
	expect_same(read_back(HelpersC::mix_textures_end()), uniform(3, 3, { 0, 0, 255, 255 }), 0, "after an empty texture");
	{
		ReportCapture capture;
		HelpersC::mix_textures_add(IRef<Texture>());
		EXPECT_EQ(capture.reports().size(), 1u);
	}
	expect_same(read_back(HelpersC::mix_textures_end()), uniform(3, 3, { 0, 0, 255, 255 }), 0, "after a null texture");
}

TEST_F(HelpersMixWindow, ARefusedSizeLeavesAnEmptyMixUntilTheNextBegin) {
	HelpersC::mix_textures_begin(2, 2, Color(255, 255, 255));
	{
		ReportCapture capture;
		// The refused begin also drops the 2 x 2 mix started above, as the null texture from the
		// end below shows.
		HelpersC::mix_textures_begin(0, 2);
		HelpersC::mix_textures_add(texture_of(uniform(2, 2, { 9, 9, 9, 9 })));
		EXPECT_TRUE(HelpersC::mix_textures_end().is_null());
		// The begin and the end account for one report each, so adding a valid texture to an empty
		// mix reports nothing.
		EXPECT_EQ(capture.reports().size(), 2u);
	}
	HelpersC::mix_textures_begin(1, 1, Color(255, 255, 255));
	// The gray level is (30 + 60 + 90) / 3 = 60, and a white tint keeps it.
	HelpersC::mix_textures_add(texture_of(uniform(5, 5, { 30, 60, 90, 255 })));
	expect_same(read_back(HelpersC::mix_textures_end()), uniform(1, 1, { 60, 60, 60, 255 }), 0, "a new mix");
}

} // namespace
