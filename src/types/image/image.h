// Image: a pixel image in one of six byte formats over a shared, copy-on-write byte array.
#ifndef IMAGE_H
#define IMAGE_H

#include <stddef.h>
#include <stdint.h>

#include "types/color.h"
#include "types/dvector.h"
#include "types/typedefs.h"

// Rows run from y = 0 (a PNG's top row) downwards, each width × bytes-per-pixel
// bytes with no gap; pixel (x, y) starts at byte (y × width + x) × bytes-per-pixel.
// The indexed formats reserve their palette block after the last row whenever an
// operation here sizes the data; nothing reads or writes that block, and every
// block an operation here allocates starts with all bytes 0.
//
// Invariant kept by every operation that sets the size: the data holds at least
// width × height × bytes-per-pixel bytes, so pixel access never leaves the block.
class Image {
public:
	// Fixed 32-bit width, so any stored number is a valid value (unknown formats
	// have no pixel bytes and read as opaque black).
	enum Format : int32_t {
		FORMAT_GRAYSCALE = 0,
		FORMAT_GRAYSCALE_ALPHA = 1,
		FORMAT_RGB = 2,
		FORMAT_RGBA = 3,
		FORMAT_INDEXED = 4,
		FORMAT_INDEXED_ALPHA = 5,
	};

	enum Interpolation : int32_t {
		INTERPOLATE_NEAREST = 0,
		INTERPOLATE_BILINEAR = 1,
	};

	enum {
		MAX_WIDTH = 4096,
		MAX_HEIGHT = 4096,
	};

	// Bytes per pixel: 1, 2, 3, 4, 1, 1 for the six formats, 0 for any other number.
	static int get_format_pixel_size(Format p_format);
	// Palette block behind the rows: 768 for FORMAT_INDEXED, 1024 for FORMAT_INDEXED_ALPHA, else 0.
	static int get_format_palette_size(Format p_format);
	// Bytes of pixel rows alone (width × height × bytes per pixel); -1 for a
	// negative size or one that does not fit 31 bits.
	static int get_pixel_data_size(int p_width, int p_height, Format p_format);
	// Bytes the sizing operations allocate: palette block + pixel rows; -1 as above.
	static int get_data_size(int p_width, int p_height, Format p_format);

private:
	Format format;
	DVector<uint8_t> data;
	int width;
	int height;

	// The colour of the pixel bytes at p_src by the format's table.
	static Color decode_pixel(const uint8_t *p_src, Format p_format);
	// Stores the colour at p_dst by the format's table; nothing for unknown formats.
	static void encode_pixel(uint8_t *p_dst, Format p_format, const Color &p_color);
	// Grey of a colour: the mean of r, g, b rounded down; a grey read back is unchanged.
	static uint8_t grey_of(const Color &p_color) {
		return (uint8_t)(((unsigned)p_color.r + (unsigned)p_color.g + (unsigned)p_color.b) / 3);
	}

	bool size_in_limits(int p_width, int p_height) const;
	// Zeroes the block from p_from to its end. Fresh blocks hold whatever the
	// heap held, and the byte form would otherwise store it in object files,
	// database rows and uploads.
	static void clear_from(DVector<uint8_t> &r_block, int p_from);
	// Sets the fields and gives the image a fresh block sized for them (sizes are
	// the caller's to check); false, with the image unchanged, when the block
	// cannot be had (the array has reported).
	bool allocate(int p_width, int p_height, Format p_format);
	// Takes over another image's block and fields (the transformations' last step).
	void take(const Image &p_other);
	Color sample_bilinear(int p_x, int p_y, int p_new_width, int p_new_height) const;
	Color normal_at(int p_x, int p_y, float p_strength) const;

public:
	// The empty image: 0 × 0, FORMAT_GRAYSCALE, no data block.
	Image();
	// As create() with the same arguments, on an empty image.
	Image(int p_width, int p_height, Format p_format);
	Image(int p_width, int p_height, Format p_format, const DVector<uint8_t> &p_data);

	int get_width() const { return width; }
	int get_height() const { return height; }
	Format get_format() const { return format; }
	// An array sharing the pixel block (writing to it copies it first).
	DVector<uint8_t> get_data() const { return data; }
	// True when the data has no block or no bytes; width and height are not consulted.
	bool empty() const;

	// Sizes the image and resizes its data for the format; bytes it adds are 0
	// (the bytes kept from the old block stay). Width and height must lie in 1 to 4096: otherwise width, height
	// and format become 0, the old block stays, and ERR_PARAMETER_RANGE_ERROR is
	// returned. An allocation failure leaves the same state and returns its error.
	Error create(int p_width, int p_height, Format p_format);
	// Shares the given block as the pixels. Sizes outside 1 to 4096 give
	// ERR_PARAMETER_RANGE_ERROR, and a block smaller than the pixel rows
	// (width × height × bytes per pixel) gives ERR_INVALID_DATA; on a refusal
	// width, height and format are 0 and the old block stays.
	Error create(int p_width, int p_height, Format p_format, const DVector<uint8_t> &p_data);

	// Opaque black, after a report, for a pixel outside the image.
	Color get_pixel(int p_x, int p_y) const;
	// Writes nothing, after a report, for a pixel outside the image. Makes a
	// shared block private first.
	void put_pixel(int p_x, int p_y, const Color &p_color);

	// Re-encodes every pixel into p_format (same size).
	void convert(Format p_format);
	// Rescales to 1 to 4096 in each direction.
	void resize(int p_width, int p_height, Interpolation p_interpolation = INTERPOLATE_BILINEAR);
	// Changes the canvas size, keeping the picture at the top-left corner or centred;
	// new canvas is opaque black.
	void crop(int p_width, int p_height, bool p_centered = false);
	// Mirrors the image top to bottom: row y trades places with row height − 1 − y.
	void flip_h();
	// Writes the half-size image (each pixel the mean of a 2 × 2 block, a last
	// odd row or column dropped) into p_target; p_target may be this image.
	void make_mipmap(Image &p_target) const;
	// Turns the image into an FORMAT_RGB normal map of the same size, reading the
	// grey of each pixel as a height; p_strength scales the slopes.
	void make_normal_map(float p_strength = 1.0f);
};

// Copies p_amount bytes from p_from to p_to; the ranges may overlap. The pool
// allocator moves its pieces with it.
void movemem_system(void *p_to, void *p_from, int p_amount);

inline int Image::get_format_pixel_size(Format p_format) {
	switch (p_format) {
		case FORMAT_GRAYSCALE:
			return 1;
		case FORMAT_GRAYSCALE_ALPHA:
			return 2;
		case FORMAT_RGB:
			return 3;
		case FORMAT_RGBA:
			return 4;
		case FORMAT_INDEXED:
		case FORMAT_INDEXED_ALPHA:
			return 1;
	}
	return 0;
}

inline void Image::encode_pixel(uint8_t *p_dst, Format p_format, const Color &p_color) {
	switch (p_format) {
		case FORMAT_GRAYSCALE:
		case FORMAT_INDEXED:
		case FORMAT_INDEXED_ALPHA:
			p_dst[0] = grey_of(p_color);
			break;
		case FORMAT_GRAYSCALE_ALPHA:
			p_dst[0] = grey_of(p_color);
			p_dst[1] = p_color.a;
			break;
		case FORMAT_RGB:
			p_dst[0] = p_color.r;
			p_dst[1] = p_color.g;
			p_dst[2] = p_color.b;
			break;
		case FORMAT_RGBA:
			p_dst[0] = p_color.r;
			p_dst[1] = p_color.g;
			p_dst[2] = p_color.b;
			p_dst[3] = p_color.a;
			break;
	}
}

inline void Image::put_pixel(int p_x, int p_y, const Color &p_color) {
	ERR_FAIL_INDEX(p_x, width);
	ERR_FAIL_INDEX(p_y, height);

	int pixel_size = get_format_pixel_size(format);
	if (pixel_size == 0) {
		return;
	}
	data.write_lock();
	uint8_t *ptr = data.write();
	// Null only when the block could not be had; the size invariant covers the rest.
	if (ptr) {
		size_t ofs = ((size_t)p_y * (size_t)width + (size_t)p_x) * (size_t)pixel_size;
		encode_pixel(ptr + ofs, format, p_color);
	}
	data.write_unlock();
}

#endif
