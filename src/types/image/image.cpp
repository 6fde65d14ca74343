// Image: sizing, pixel reading and the whole-image transformations; also the pool allocator's byte mover.
#include "types/image/image.h"

#include <math.h>
#include <string.h>

int Image::get_format_palette_size(Format p_format) {
	switch (p_format) {
		case FORMAT_INDEXED:
			return 256 * 3;
		case FORMAT_INDEXED_ALPHA:
			return 256 * 4;
		default:
			return 0;
	}
}

int Image::get_pixel_data_size(int p_width, int p_height, Format p_format) {
	if (p_width < 0 || p_height < 0) {
		return -1;
	}
	// Computed in 64 bits: width × height × 4 overflows 32 bits long before the
	// values stop fitting an int.
	int64_t size = (int64_t)p_width * (int64_t)p_height * (int64_t)get_format_pixel_size(p_format);
	if (size > INT32_MAX) {
		return -1;
	}
	return (int)size;
}

int Image::get_data_size(int p_width, int p_height, Format p_format) {
	int rows = get_pixel_data_size(p_width, p_height, p_format);
	if (rows < 0) {
		return -1;
	}
	int64_t size = (int64_t)rows + get_format_palette_size(p_format);
	if (size > INT32_MAX) {
		return -1;
	}
	return (int)size;
}

Color Image::decode_pixel(const uint8_t *p_src, Format p_format) {
	switch (p_format) {
		case FORMAT_GRAYSCALE:
		case FORMAT_INDEXED:
		case FORMAT_INDEXED_ALPHA:
			// An index reads as a grey: the palette is never consulted.
			return Color(p_src[0], p_src[0], p_src[0], 255);
		case FORMAT_GRAYSCALE_ALPHA:
			return Color(p_src[0], p_src[0], p_src[0], p_src[1]);
		case FORMAT_RGB:
			return Color(p_src[0], p_src[1], p_src[2], 255);
		case FORMAT_RGBA:
			return Color(p_src[0], p_src[1], p_src[2], p_src[3]);
	}
	return Color();
}

Image::Image() :
		format(FORMAT_GRAYSCALE), width(0), height(0) {
}

Image::Image(int p_width, int p_height, Format p_format) :
		format(FORMAT_GRAYSCALE), width(0), height(0) {
	create(p_width, p_height, p_format);
}

Image::Image(int p_width, int p_height, Format p_format, const DVector<uint8_t> &p_data) :
		format(FORMAT_GRAYSCALE), width(0), height(0) {
	create(p_width, p_height, p_format, p_data);
}

bool Image::empty() const {
	return data.size() == 0;
}

bool Image::size_in_limits(int p_width, int p_height) const {
	// Tested without forming p_width-1, which would overflow for the smallest int.
	if (p_width < 1 || p_width > MAX_WIDTH) {
		ERR_PRINT("Index p_width-1 out of size (MAX_WIDTH).");
		return false;
	}
	if (p_height < 1 || p_height > MAX_HEIGHT) {
		ERR_PRINT("Index p_height-1 out of size (MAX_HEIGHT).");
		return false;
	}
	return true;
}

void Image::clear_from(DVector<uint8_t> &r_block, int p_from) {
	int size = r_block.size();
	if (p_from >= size) {
		return;
	}
	r_block.write_lock();
	uint8_t *w = r_block.write();
	if (w) {
		memset(w + p_from, 0, (size_t)(size - p_from));
	}
	r_block.write_unlock();
}

bool Image::allocate(int p_width, int p_height, Format p_format) {
	int size = get_data_size(p_width, p_height, p_format);
	ERR_FAIL_COND_V(size<0, false);
	DVector<uint8_t> block;
	if (block.resize(size) != OK) {
		return false;
	}
	clear_from(block, 0);
	data = block;
	width = p_width;
	height = p_height;
	format = p_format;
	return true;
}

Error Image::create(int p_width, int p_height, Format p_format) {
	width = 0;
	height = 0;
	format = FORMAT_GRAYSCALE;
	if (!size_in_limits(p_width, p_height)) {
		return ERR_PARAMETER_RANGE_ERROR;
	}
	int size = get_data_size(p_width, p_height, p_format);
	ERR_FAIL_COND_V(size<0, ERR_PARAMETER_RANGE_ERROR);
	int kept = data.size();
	Error err = data.resize(size);
	if (err != OK) {
		// The array has reported; the image stays at 0 × 0 so no access trusts the block.
		return err;
	}
	clear_from(data, kept);
	height = p_height;
	width = p_width;
	format = p_format;
	return OK;
}

Error Image::create(int p_width, int p_height, Format p_format, const DVector<uint8_t> &p_data) {
	width = 0;
	height = 0;
	format = FORMAT_GRAYSCALE;
	if (!size_in_limits(p_width, p_height)) {
		return ERR_PARAMETER_RANGE_ERROR;
	}
	// Pixel access trusts the block to hold every row; a short block (a truncated
	// file, a corrupt byte form) is refused rather than read past its end. A
	// longer one is fine: the indexed formats may carry their palette block.
	int needed = get_pixel_data_size(p_width, p_height, p_format);
	ERR_FAIL_COND_V(p_data.size()<needed, ERR_INVALID_DATA);
	height = p_height;
	width = p_width;
	format = p_format;
	data.reference(p_data);
	return OK;
}

Color Image::get_pixel(int p_x, int p_y) const {
	ERR_FAIL_INDEX_V(p_x, width, Color());
	ERR_FAIL_INDEX_V(p_y, height, Color());

	int pixel_size = get_format_pixel_size(format);
	if (pixel_size == 0) {
		return Color();
	}
	Color c;
	data.read_lock();
	const uint8_t *ptr = data.read();
	// Null only when the block could not be locked; the size invariant covers the rest.
	if (ptr) {
		size_t ofs = ((size_t)p_y * (size_t)width + (size_t)p_x) * (size_t)pixel_size;
		c = decode_pixel(ptr + ofs, format);
	}
	data.read_unlock();
	return c;
}

void Image::take(const Image &p_other) {
	data = p_other.data;
	width = p_other.width;
	height = p_other.height;
	format = p_other.format;
}

void Image::convert(Format p_format) {
	Image dst;
	if (!dst.allocate(width, height, p_format)) {
		return;
	}
	for (int x = 0; x < width; x++) {
		for (int y = 0; y < height; y++) {
			dst.put_pixel(x, y, get_pixel(x, y));
		}
	}
	take(dst);
}

Color Image::sample_bilinear(int p_x, int p_y, int p_new_width, int p_new_height) const {
	float sx = (float)p_x * (float)width / (float)p_new_width;
	float sy = (float)p_y * (float)height / (float)p_new_height;
	// sx and sy stay below the old size, so these never clamp; they only keep
	// the conversions defined.
	int ix = sx < 0.0f ? 0 : (sx >= (float)width ? width - 1 : (int)sx);
	int iy = sy < 0.0f ? 0 : (sy >= (float)height ? height - 1 : (int)sy);
	float fx = sx - (float)ix;
	float fy = sy - (float)iy;

	Color p0 = get_pixel(ix, iy);
	Color p1 = ix >= width - 1 ? p0 : get_pixel(ix + 1, iy);
	Color p2 = iy >= height - 1 ? p0 : get_pixel(ix, iy + 1);

	// The diagonal neighbour is not used: the horizontal and the vertical blend
	// are averaged.
	auto blend = [fx, fy](uint8_t c0, uint8_t c1, uint8_t c2) -> uint8_t {
		float horizontal = (float)c0 + ((float)c1 - (float)c0) * fx;
		float vertical = (float)c0 + ((float)c2 - (float)c0) * fy;
		float v = (horizontal + vertical) * 0.5f;
		if (!(v > 0.0f)) {
			return 0;
		}
		if (v > 255.0f) {
			return 255;
		}
		return (uint8_t)(int)v;
	};
	return Color(blend(p0.r, p1.r, p2.r), blend(p0.g, p1.g, p2.g), blend(p0.b, p1.b, p2.b),
			blend(p0.a, p1.a, p2.a));
}

void Image::resize(int p_width, int p_height, Interpolation p_interpolation) {
	ERR_FAIL_COND(p_width<=0);
	ERR_FAIL_COND(p_height<=0);
	ERR_FAIL_COND(p_width>MAX_WIDTH);
	ERR_FAIL_COND(p_height>MAX_HEIGHT);

	if (p_width == width && p_height == height) {
		return;
	}
	Image dst;
	if (!dst.allocate(p_width, p_height, format)) {
		return;
	}
	// Blending palette indices would make colours up, so the plain indexed
	// format always samples; the indexed-with-alpha format is blended like grey.
	Interpolation interpolation = format == FORMAT_INDEXED ? INTERPOLATE_NEAREST : p_interpolation;

	for (int y = 0; y < p_height; y++) {
		for (int x = 0; x < p_width; x++) {
			switch (interpolation) {
				case INTERPOLATE_NEAREST: {
					int sx = x * width / p_width;
					int sy = y * height / p_height;
					dst.put_pixel(x, y, get_pixel(sx, sy));
				} break;
				case INTERPOLATE_BILINEAR: {
					dst.put_pixel(x, y, sample_bilinear(x, y, p_width, p_height));
				} break;
				default:
					// An unknown interpolation leaves the pixel as allocated.
					break;
			}
		}
	}
	take(dst);
}

void Image::crop(int p_width, int p_height, bool p_centered) {
	ERR_FAIL_COND(p_width<=0);
	ERR_FAIL_COND(p_height<=0);
	ERR_FAIL_COND(p_width>MAX_WIDTH);
	ERR_FAIL_COND(p_height>MAX_HEIGHT);

	if (p_width == width && p_height == height) {
		return;
	}
	Image dst;
	if (!dst.allocate(p_width, p_height, format)) {
		return;
	}
	// Negative offsets when the canvas shrinks; integer division toward zero.
	int ox = p_centered ? (p_width - width) / 2 : 0;
	int oy = p_centered ? (p_height - height) / 2 : 0;

	for (int y = 0; y < p_height; y++) {
		for (int x = 0; x < p_width; x++) {
			int sx = x - ox;
			int sy = y - oy;
			bool outside = sx < 0 || sx >= width || sy < 0 || sy >= height;
			dst.put_pixel(x, y, outside ? Color(0, 0, 0, 255) : get_pixel(sx, sy));
		}
	}
	take(dst);
}

void Image::flip_h() {
	for (int y = 0; y < height / 2; y++) {
		for (int x = 0; x < width; x++) {
			Color a = get_pixel(x, y);
			Color b = get_pixel(x, height - 1 - y);
			put_pixel(x, y, b);
			put_pixel(x, height - 1 - y, a);
		}
	}
}

void Image::make_mipmap(Image &p_target) const {
	ERR_FAIL_COND(height<=1);
	ERR_FAIL_COND(width<=1);

	// Built apart and handed over at the end, so the target may be this image.
	Image mip;
	if (!mip.allocate(width / 2, height / 2, format)) {
		return;
	}
	for (int y = 0; y < mip.height; y++) {
		for (int x = 0; x < mip.width; x++) {
			Color c[4] = { get_pixel(2 * x, 2 * y), get_pixel(2 * x + 1, 2 * y), get_pixel(2 * x, 2 * y + 1),
				get_pixel(2 * x + 1, 2 * y + 1) };
			int r = (c[0].r + c[1].r + c[2].r + c[3].r) / 4;
			int g = (c[0].g + c[1].g + c[2].g + c[3].g) / 4;
			int b = (c[0].b + c[1].b + c[2].b + c[3].b) / 4;
			int a = (c[0].a + c[1].a + c[2].a + c[3].a) / 4;
			mip.put_pixel(x, y, Color(r, g, b, a));
		}
	}
	p_target.take(mip);
}

namespace {

// A unit component (-1 to 1) as a byte, 0 at -1 and 255 at 1, rounded; NaN and
// out-of-range values are clamped before the conversion.
uint8_t normal_component_byte(float p_v) {
	float v = p_v * 127.5f + 127.5f + 0.5f;
	if (!(v > 0.0f)) {
		return 0;
	}
	if (v >= 255.0f) {
		return 255;
	}
	return (uint8_t)(int)v;
}

} // namespace

Color Image::normal_at(int p_x, int p_y, float p_strength) const {
	// Heights are the greys scaled to 0 to 1; slopes by central differences,
	// one-sided at the borders. The normal's x points right, y up the picture
	// (against the row order) and z out of it.
	auto height_at = [this](int p_hx, int p_hy) -> float {
		return (float)grey_of(get_pixel(p_hx, p_hy)) / 255.0f;
	};
	int xl = p_x > 0 ? p_x - 1 : p_x;
	int xr = p_x < width - 1 ? p_x + 1 : p_x;
	int yu = p_y > 0 ? p_y - 1 : p_y;
	int yd = p_y < height - 1 ? p_y + 1 : p_y;
	float dx = xr > xl ? (height_at(xr, p_y) - height_at(xl, p_y)) / (float)(xr - xl) : 0.0f;
	float dy = yd > yu ? (height_at(p_x, yd) - height_at(p_x, yu)) / (float)(yd - yu) : 0.0f;
	float nx = -dx * p_strength;
	float ny = dy * p_strength;
	float nz = 1.0f;
	float len = sqrtf(nx * nx + ny * ny + nz * nz);
	return Color(normal_component_byte(nx / len), normal_component_byte(ny / len), normal_component_byte(nz / len),
			255);
}

void Image::make_normal_map(float p_strength) {
	ERR_FAIL_COND(empty());

	Image dst;
	if (!dst.allocate(width, height, FORMAT_RGB)) {
		return;
	}
	for (int y = 0; y < height; y++) {
		for (int x = 0; x < width; x++) {
			dst.put_pixel(x, y, normal_at(x, y, p_strength));
		}
	}
	take(dst);
}

void movemem_system(void *p_to, void *p_from, int p_amount) {
	// A negative count would turn into a huge unsigned one.
	ERR_FAIL_COND(p_amount<0);
	if (p_amount == 0) {
		return;
	}
	memmove(p_to, p_from, (size_t)p_amount);
}
