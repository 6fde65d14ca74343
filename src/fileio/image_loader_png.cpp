// The PNG format loader: reads a PNG stream from a file access through libpng into an Image.
#include "fileio/image_loader_png.h"

#include <setjmp.h>
#include <stdlib.h>

#include "os/file_access.h"
#include "os/open_file_scope.h"
#include "os/memory.h"
#include "types/dvector.h"
#include "types/locked_write.h"
#include "types/typedefs.h"

ImageLoader_PNG *image_loader_png = nullptr;

namespace png_io {

namespace {

// libpng must not print to the process's error stream nor end the process:
// an error returns to the protected step through its jump buffer.
void error_jump(png_structp p_png, png_const_charp p_message) {
	(void)p_message;
	png_longjmp(p_png, 1);
}

void warning_drop(png_structp p_png, png_const_charp p_message) {
	(void)p_png;
	(void)p_message;
}

// libpng reads some ancillary chunks (pCAL, sCAL, tEXt ...) into a buffer of
// the length the file claims, which a hostile file sets near 2 GiB, and its
// chunk limit does not cover them all. Its largest rightful block is a row
// (4096 pixels of 4 bytes) or the inflater's window: a larger one is refused,
// which libpng turns into an error or a skipped chunk.
const png_alloc_size_t MAX_LIBPNG_BLOCK = 8000000;

png_voidp limited_malloc(png_structp p_png, png_alloc_size_t p_size) {
	(void)p_png;
	return p_size > MAX_LIBPNG_BLOCK ? nullptr : malloc(p_size);
}

void limited_free(png_structp p_png, png_voidp p_block) {
	(void)p_png;
	free(p_block);
}

} // namespace

png_structp create_read_struct() {
	// The structures are made for the installed libpng's own version: 1.6
	// refuses to make them for an older one.
	png_structp png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, error_jump, warning_drop, nullptr,
			limited_malloc, limited_free);
	if (png) {
		// libpng refuses larger images while reading the header, before any row
		// buffer is made for them.
		png_set_user_limits(png, Image::MAX_WIDTH, Image::MAX_HEIGHT);
	}
	return png;
}

png_structp create_write_struct() {
	return png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, error_jump, warning_drop);
}

bool read_header(png_structp p_png, png_infop p_info, Header *r_header) {
	if (setjmp(png_jmpbuf(p_png))) {
		return false;
	}
	png_read_info(p_png, p_info);
	png_uint_32 width = 0;
	png_uint_32 height = 0;
	int bit_depth = 0;
	int color_type = 0;
	png_get_IHDR(p_png, p_info, &width, &height, &bit_depth, &color_type, nullptr, nullptr, nullptr);
	r_header->width = width;
	r_header->height = height;
	r_header->bit_depth = bit_depth;
	r_header->color_type = color_type;
	r_header->row_bytes = png_get_rowbytes(p_png, p_info);
	return true;
}

bool read_rows(png_structp p_png, png_bytepp p_rows) {
	if (setjmp(png_jmpbuf(p_png))) {
		return false;
	}
	png_read_image(p_png, p_rows);
	// A stream cut off after its last row still lacks its end: refused too.
	png_read_end(p_png, nullptr);
	return true;
}

bool write_image(png_structp p_png, png_infop p_info, png_uint_32 p_width, png_uint_32 p_height, int p_color_type,
		png_bytepp p_rows) {
	if (setjmp(png_jmpbuf(p_png))) {
		return false;
	}
	png_set_IHDR(p_png, p_info, p_width, p_height, 8, p_color_type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
			PNG_FILTER_TYPE_DEFAULT);
	png_write_info(p_png, p_info);
	png_write_image(p_png, p_rows);
	png_write_end(p_png, nullptr);
	return true;
}

bool format_of_color_type(int p_color_type, Image::Format *r_format) {
	switch (p_color_type) {
		case PNG_COLOR_TYPE_GRAY:
			*r_format = Image::FORMAT_GRAYSCALE;
			return true;
		case PNG_COLOR_TYPE_RGB:
			*r_format = Image::FORMAT_RGB;
			return true;
		case PNG_COLOR_TYPE_PALETTE:
			*r_format = Image::FORMAT_INDEXED;
			return true;
		case PNG_COLOR_TYPE_GRAY_ALPHA:
			*r_format = Image::FORMAT_GRAYSCALE_ALPHA;
			return true;
		case PNG_COLOR_TYPE_RGB_ALPHA:
			*r_format = Image::FORMAT_RGBA;
			return true;
	}
	return false;
}

png_bytepp alloc_rows(int p_height) {
	return (png_bytepp)Memory::alloc_static((uint32_t)(sizeof(png_bytep) * (size_t)p_height), "PNG rows");
}

void point_rows(png_bytepp p_rows, png_bytep p_pixels, int p_height, size_t p_row_size) {
	for (int i = 0; i < p_height; i++) {
		p_rows[i] = p_pixels + (size_t)i * p_row_size;
	}
}

bool read_rows_into(png_structp p_png, png_bytepp p_rows, DVector<uint8_t> &p_data, int p_height, size_t p_row_size,
		bool *r_writable) {
	bool decoded = false;
	uint8_t *pixels = nullptr;
	{
		// The reads are the stream's, a script's perhaps.
		LockedWrite<DVector<uint8_t> > locked(p_data);
		pixels = p_data.write();
		if (pixels) {
			point_rows(p_rows, pixels, p_height, p_row_size);
			decoded = read_rows(p_png, p_rows);
		}
	}
	if (r_writable) {
		*r_writable = pixels != nullptr;
	}
	return decoded;
}

} // namespace png_io

namespace {

enum {
	PNG_SIGNATURE_SIZE = 8,
	// get_buffer counts in 32 bits; libpng's requests are never near this.
	READ_PIECE_MAX = 1 << 30,
};

// Fills libpng's request with exactly that many bytes of the file; a request
// that runs past the end (or meets a read error) fails the decode, so bytes
// that were never read are never taken as image data. Holds only plain values:
// png_error leaves through a longjmp.
void _read_png_data(png_structp p_png, png_bytep p_data, png_size_t p_length) {
	FileAccess *f = (FileAccess *)png_get_io_ptr(p_png);
	while (p_length > 0) {
		int32_t piece = p_length > (png_size_t)READ_PIECE_MAX ? (int32_t)READ_PIECE_MAX : (int32_t)p_length;
		f->get_buffer(p_data, piece);
		p_data += piece;
		p_length -= (png_size_t)piece;
	}
	if (f->eof_reached()) {
		png_error(p_png, "read past the end of the file");
	}
}

// True when the next bytes are the PNG signature.
bool read_signature(FileAccess *p_file) {
	uint8_t signature[PNG_SIGNATURE_SIZE];
	p_file->get_buffer(signature, PNG_SIGNATURE_SIZE);
	return !p_file->eof_reached() && png_sig_cmp(signature, 0, PNG_SIGNATURE_SIZE) == 0;
}

// Reads the header and finds the image format; only 8-bit data of the five
// colour types has one.
Error read_format(png_structp p_png, png_infop p_info, png_io::Header *r_header, Image::Format *r_format) {
	if (!png_io::read_header(p_png, p_info, r_header)) {
		ERR_PRINT("Damaged, truncated or oversized PNG data");
		return ERR_FILE_CORRUPT;
	}
	if (r_header->bit_depth != 8) {
		ERR_PRINT("Unavailable Depth");
		return ERR_UNAVAILABLE;
	}
	if (!png_io::format_of_color_type(r_header->color_type, r_format)) {
		ERR_PRINT("INVALID PNG TYPE");
		return ERR_UNAVAILABLE;
	}
	return OK;
}

// Decodes every row, and the stream's end, into the pixel block.
Error decode_pixels(png_structp p_png, const png_io::Header &p_header, Image::Format p_format, DVector<uint8_t> &r_data) {
	// Both sizes are at most 4096 here (libpng's limit), so the sizes fit 31 bits.
	int width = (int)p_header.width;
	int height = (int)p_header.height;
	int pixel_size = Image::get_format_pixel_size(p_format);
	Error err = r_data.resize((int)p_header.row_bytes * height);
	if (err != OK) {
		return err;
	}
	png_bytepp rows = png_io::alloc_rows(height);
	ERR_FAIL_COND_V(!rows, ERR_OUT_OF_MEMORY);

	bool pixels = false;
	bool decoded = png_io::read_rows_into(p_png, rows, r_data, height, (size_t)width * (size_t)pixel_size, &pixels);
	Memory::free_static(rows);

	ERR_FAIL_COND_V(!pixels, ERR_OUT_OF_MEMORY);
	if (!decoded) {
		ERR_PRINT("Damaged or truncated PNG data");
		return ERR_FILE_CORRUPT;
	}
	return OK;
}

} // namespace

Error ImageLoader_PNG::load_image(String p_path, Image *p_image, FileAccess *p_fileaccess) {
	ERR_FAIL_COND_V(!p_fileaccess, ERR_INVALID_PARAMETER);
	ERR_FAIL_COND_V(!p_image, ERR_INVALID_PARAMETER);

	FileAccess *f = p_fileaccess;
	bool opened_here = !p_path.empty();
	if (opened_here) {
		Error err = f->open(p_path, FileAccess::READ);
		ERR_FAIL_COND_V(err, err);
	}
	// Closed again on every way out, an error of a script's stream included.
	OpenFileScope closer(opened_here ? f : nullptr);
	uint32_t start = f->get_pos();

	png_io::ReadStructs structs;
	structs.png = png_io::create_read_struct();
	png_structp png = structs.png;
	ERR_FAIL_COND_V(!png, ERR_OUT_OF_MEMORY);
	structs.info = png_create_info_struct(png);
	if (!structs.info) {
		ERR_PRINT("Out of Memory");
		return ERR_OUT_OF_MEMORY;
	}

	if (!read_signature(f)) {
		if (!opened_here) {
			// The next loader reads the stream from where it was handed over.
			f->seek(start);
		}
		return ERR_FILE_UNRECOGNIZED;
	}
	png_set_sig_bytes(png, PNG_SIGNATURE_SIZE);
	png_set_read_fn(png, f, _read_png_data);

	png_io::Header header;
	Image::Format format = Image::FORMAT_GRAYSCALE;
	Error err = read_format(png, structs.info, &header, &format);
	if (err != OK) {
		return err;
	}
	DVector<uint8_t> data;
	err = decode_pixels(png, header, format, data);
	if (err != OK) {
		return err;
	}
	// Both sizes are at most 4096 here (libpng's limit).
	return p_image->create((int)header.width, (int)header.height, format, data);
}
