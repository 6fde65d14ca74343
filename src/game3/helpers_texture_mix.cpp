// The script helpers: texture mixing, and tinting images and painter bitmaps by gray level.
#include "game3/helpers.h"

#include "gui/base/painter.h"
#include "render/renderer.h"
#include "render/texture.h"
#include "types/typedefs.h"

// Reports name the helpers, whichever of their files they come from.
#undef ERR_FILE_NAME
#define ERR_FILE_NAME "game3/helpers"

namespace {

// The texture mix being built, from mix_textures_begin on.
Image mix_image;
Color mix_color(0, 0, 0, 255);
int32_t mix_w = 0;
int32_t mix_h = 0;
int32_t mix_count = 0;

// Gray level and tint: integer arithmetic, remainders dropped.
inline int gray_of(int p_r, int p_g, int p_b) {
	return (p_r + p_g + p_b) / 3;
}
inline uint8_t tint(uint8_t p_channel, int p_gray) {
	return (uint8_t)((int)p_channel * p_gray / 255);
}
inline uint8_t over(uint8_t p_source, uint8_t p_mix, int p_alpha) {
	return (uint8_t)(((int)p_source * p_alpha + (int)p_mix * (255 - p_alpha)) / 255);
}

bool mix_size_valid(int p_width, int p_height) {
	return p_width >= 1 && p_width <= Image::MAX_WIDTH && p_height >= 1 && p_height <= Image::MAX_HEIGHT;
}

// The texture's pixels as RGBA at the mix's size; false (after a report) when
// they cannot be read.
bool read_for_mix(const IRef<Texture> &p_texture, int p_width, int p_height, Image &r_source) {
	// The whole texture is read and then rescaled: reading only the mix's area
	// would crop a larger texture instead of scaling it.
	Error err = p_texture->copy_area(0, 0, p_width, p_height, r_source, true);
	ERR_FAIL_COND_V(err != OK, false);
	if (r_source.get_format() != Image::FORMAT_RGBA) {
		r_source.convert(Image::FORMAT_RGBA);
	}
	if (r_source.get_width() != mix_w || r_source.get_height() != mix_h) {
		r_source.resize(mix_w, mix_h, Image::INTERPOLATE_BILINEAR);
	}
	ERR_FAIL_COND_V(r_source.get_width() != mix_w || r_source.get_height() != mix_h, false);
	return true;
}

} // namespace

void HelpersC::mix_textures_begin(int p_width, int p_height, const Color &p_color) {
	mix_count = 0;
	mix_color = p_color;
	if (!mix_size_valid(p_width, p_height)) {
		// An empty mix: later textures change nothing and end hands out none.
		mix_w = 0;
		mix_h = 0;
		mix_image = Image();
		ERR_PRINT("Condition ' p_width < 1 || p_width > Image::MAX_WIDTH || p_height < 1 || p_height > Image::MAX_HEIGHT ' failed.");
		return;
	}
	mix_w = p_width;
	mix_h = p_height;
	mix_image = Image();
	Error err = mix_image.create(mix_w, mix_h, Image::FORMAT_RGBA);
	if (err != OK) {
		mix_w = 0;
		mix_h = 0;
		ERR_PRINT("Condition ' err != OK ' failed.");
	}
}

void HelpersC::mix_textures_add(const IRef<Texture> &p_texture) {
	ERR_FAIL_COND(p_texture.is_null());
	int w = p_texture->get("width").get_int();
	int h = p_texture->get("height").get_int();
	if (w <= 0 || h <= 0) {
		return;
	}
	if (mix_w < 1 || mix_h < 1) {
		// No mix to draw into: counted, as a texture laid onto nothing.
		mix_count++;
		return;
	}
	Image source;
	if (!read_for_mix(p_texture, w, h, source)) {
		return;
	}
	for (int y = 0; y < mix_h; y++) {
		for (int x = 0; x < mix_w; x++) {
			Color s = source.get_pixel(x, y);
			Color out;
			if (mix_count == 0) {
				int gray = gray_of(s.r, s.g, s.b);
				out = Color(tint(mix_color.r, gray), tint(mix_color.g, gray), tint(mix_color.b, gray), 255);
			} else {
				Color m = mix_image.get_pixel(x, y);
				out = Color(over(s.r, m.r, s.a), over(s.g, m.g, s.a), over(s.b, m.b, s.a), 255);
			}
			mix_image.put_pixel(x, y, out);
		}
	}
	mix_count++;
}

IRef<Texture> HelpersC::mix_textures_end() {
	ERR_FAIL_COND_V(mix_w < 1 || mix_h < 1, IRef<Texture>());
	Renderer *renderer = Renderer::get_singleton();
	ERR_FAIL_COND_V(!renderer, IRef<Texture>());
	IRef<Texture> t = renderer->create_texture();
	ERR_FAIL_COND_V(t.is_null(), IRef<Texture>());
	Error err = t->create(mix_w, mix_h, Image::FORMAT_RGBA, Texture::FLAGS_DEFAULT);
	ERR_FAIL_COND_V(err != OK, IRef<Texture>());
	err = t->paste_area(0, 0, mix_image);
	ERR_FAIL_COND_V(err != OK, IRef<Texture>());
	return t;
}

Image HelpersC::mix_image_color(const Image &p_image, const Color &p_color) {
	Image result = p_image;
	int w = p_image.get_width();
	int h = p_image.get_height();
	for (int y = 0; y < h; y++) {
		for (int x = 0; x < w; x++) {
			Color s = p_image.get_pixel(x, y);
			int gray = gray_of(s.r, s.g, s.b);
			result.put_pixel(x, y, Color(tint(p_color.r, gray), tint(p_color.g, gray), tint(p_color.b, gray), s.a));
		}
	}
	return result;
}

void HelpersC::mix_bitmap_color(GUI::Painter *p_painter, int p_bitmap, const GUI::Color &p_color) {
	ERR_FAIL_COND(!p_painter);
	GUI::Point size = p_painter->get_bitmap_size(p_bitmap);
	for (int y = 0; y < size.y; y++) {
		for (int x = 0; x < size.x; x++) {
			GUI::Point at(x, y);
			GUI::Color c = p_painter->get_bitmap_pixel(p_bitmap, at);
			int gray = gray_of(c.r, c.g, c.b);
			// Pure white stays white, so highlights survive the tint.
			if (gray <= 254) {
				c.r = tint(p_color.r, gray);
				c.g = tint(p_color.g, gray);
				c.b = tint(p_color.b, gray);
			}
			c.a = 255;
			p_painter->set_bitmap_pixel(p_bitmap, at, c, 255);
		}
	}
}

void HelpersC::mix_bitmap_color(GUI::Painter *p_painter, int p_bitmap, const Color &p_color) {
	GUI::Color c(p_color.r, p_color.g, p_color.b, p_color.a);
	mix_bitmap_color(p_painter, p_bitmap, c);
}
