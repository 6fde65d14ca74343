// PNG compression in memory: libpng writing into and reading from byte arrays through callbacks.
#include "fileio/png_mem_compress.h"

#include <string.h>

#include "fileio/image_loader_png.h"
#include "os/memory.h"
#include "types/typedefs.h"

typedef uint8_t Uint8;

namespace {

// libpng's input: the caller's array, locked for reading while the decode runs.
struct PNGReadStatus {
	const Uint8 *bytes = nullptr;
	size_t len = 0;
	size_t ofs = 0;
	// Set when the input ran out; that failure has been reported already.
	bool short_read = false;
};

// The callbacks hold only plain values: png_error leaves them through a longjmp.

void _PNG_user_write_data(png_structp p_png, png_bytep p_data, png_size_t p_length) {
	DVector<Uint8> *out = (DVector<Uint8> *)png_get_io_ptr(p_png);
	int old_size = out->size();
	if (p_length > (png_size_t)(0x7FFFFFFF - old_size) || out->resize(old_size + (int)p_length) != OK) {
		png_error(p_png, "no room for the compressed data");
	}
	out->write_lock();
	Uint8 *dst = out->write();
	if (dst) {
		memcpy(dst + old_size, p_data, p_length);
	}
	out->write_unlock();
	if (!dst) {
		png_error(p_png, "no room for the compressed data");
	}
}

void _PNG_user_write_flush(png_structp p_png) {
	(void)p_png;
}

// A request beyond the end supplies nothing and fails the decode, so the
// missing bytes are never taken as image data.
void _PNG_user_read_data(png_structp p_png, png_bytep p_data, png_size_t p_length) {
	PNGReadStatus *_readstr = (PNGReadStatus *)png_get_io_ptr(p_png);
	size_t len = _readstr->len;
	if ((_readstr->ofs + p_length) > len) {
		ERR_PRINT("Condition ' (_readstr->ofs + length) > len ' failed.");
		_readstr->short_read = true;
		png_error(p_png, "read past the end of the data");
	}
	memcpy(p_data, _readstr->bytes + _readstr->ofs, p_length);
	_readstr->ofs += p_length;
}

struct WriteStructs {
	png_structp png = nullptr;
	png_infop info = nullptr;
	~WriteStructs() {
		if (png) {
			png_destroy_write_struct(&png, info ? &info : nullptr);
		}
	}
};

// Holds an array's read lock for a scope.
struct ReadLock {
	const DVector<Uint8> &array;
	explicit ReadLock(const DVector<Uint8> &p_array) :
			array(p_array) { array.read_lock(); }
	~ReadLock() { array.read_unlock(); }
};

bool color_type_of_format(Image::Format p_format, int *r_color_type) {
	switch (p_format) {
		case Image::FORMAT_GRAYSCALE:
			*r_color_type = PNG_COLOR_TYPE_GRAY;
			return true;
		case Image::FORMAT_GRAYSCALE_ALPHA:
			*r_color_type = PNG_COLOR_TYPE_GRAY_ALPHA;
			return true;
		case Image::FORMAT_RGB:
			*r_color_type = PNG_COLOR_TYPE_RGB;
			return true;
		case Image::FORMAT_RGBA:
			*r_color_type = PNG_COLOR_TYPE_RGB_ALPHA;
			return true;
		default:
			return false;
	}
}

} // namespace

DVector<uint8_t> PNG_MemCompress::compress(const Image &p_image) {
	WriteStructs structs;
	structs.png = png_io::create_write_struct();
	png_structp png = structs.png;
	if (!png) {
		ERR_PRINT("[write_png_file] png_create_write_struct failed");
		ERR_FAIL_V(DVector<Uint8>());
	}
	structs.info = png_create_info_struct(png);
	if (!structs.info) {
		ERR_PRINT("[write_png_file] png_create_info_struct failed");
		ERR_FAIL_V(DVector<Uint8>());
	}

	DVector<Uint8> result;
	png_set_write_fn(png, &result, _PNG_user_write_data, _PNG_user_write_flush);

	int color_type = 0;
	if (!color_type_of_format(p_image.get_format(), &color_type)) {
		ERR_FAIL_V(DVector<Uint8>());
	}

	int width = p_image.get_width();
	int height = p_image.get_height();
	int row_size = width * Image::get_format_pixel_size(p_image.get_format());
	DVector<Uint8> data = p_image.get_data();
	// The rows are read straight from the pixel block: it must hold them all.
	if (width > 0 && height > 0 && data.size() < Image::get_pixel_data_size(width, height, p_image.get_format())) {
		ERR_FAIL_V(DVector<Uint8>());
	}

	bool written = false;
	if (width > 0 && height > 0) {
		png_bytepp rows = png_io::alloc_rows(height);
		if (rows) {
			ReadLock lock(data);
			const Uint8 *pixels = data.read();
			if (pixels) {
				// Writing without transformations leaves the rows untouched.
				png_io::point_rows(rows, (png_bytep)pixels, height, (size_t)row_size);
				written = png_io::write_image(png, structs.info, (png_uint_32)width, (png_uint_32)height, color_type, rows);
			}
			Memory::free_static(rows);
		}
	} else {
		// libpng refuses the empty size in the header, before it looks at any row.
		written = png_io::write_image(png, structs.info, (png_uint_32)width, (png_uint_32)height, color_type, nullptr);
	}
	if (!written) {
		ERR_PRINT("[write_png_file] Error during init_io");
		ERR_FAIL_V(DVector<Uint8>());
	}
	return result;
}

Image PNG_MemCompress::uncompress(const DVector<uint8_t> &p_png) {
	png_io::ReadStructs structs;
	structs.png = png_io::create_read_struct();
	png_structp png = structs.png;
	ERR_FAIL_COND_V(!png, Image(););
	structs.info = png_create_info_struct(png);
	if (!structs.info) {
		return Image();
	}

	ReadLock input_lock(p_png);
	PNGReadStatus readstr;
	readstr.bytes = p_png.read();
	readstr.len = readstr.bytes ? (size_t)p_png.size() : 0;
	png_set_read_fn(png, &readstr, _PNG_user_read_data);

	png_io::Header header;
	if (!png_io::read_header(png, structs.info, &header)) {
		if (!readstr.short_read) {
			ERR_PRINT("Not a PNG, or damaged or oversized PNG data");
		}
		return Image();
	}
	if (header.bit_depth != 8) {
		return Image();
	}
	Image::Format format = Image::FORMAT_GRAYSCALE;
	if (!png_io::format_of_color_type(header.color_type, &format)) {
		ERR_PRINT("INVALID PNG TYPE");
		return Image();
	}

	// At most 4096 × 4096 here (libpng's limit): the sizes fit 31 bits.
	int width = (int)header.width;
	int height = (int)header.height;
	int pixel_size = Image::get_format_pixel_size(format);
	DVector<Uint8> data;
	if (data.resize((int)header.row_bytes * height) != OK) {
		return Image();
	}
	png_bytepp rows = png_io::alloc_rows(height);
	ERR_FAIL_COND_V(!rows, Image());

	bool decoded = png_io::read_rows_into(png, rows, data, height, (size_t)width * (size_t)pixel_size, nullptr);
	Memory::free_static(rows);

	if (!decoded) {
		if (!readstr.short_read) {
			ERR_PRINT("Damaged or truncated PNG data");
		}
		return Image();
	}
	return Image(width, height, format, data);
}
