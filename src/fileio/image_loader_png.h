// The PNG format loader over libpng, and the libpng plumbing it shares with the in-memory PNG compressor.
#ifndef IMAGE_LOADER_PNG_H
#define IMAGE_LOADER_PNG_H

#include <stddef.h>

#include <png.h>

#include "fileio/image_loader.h"
#include "types/dvector.h"

// Reads 8-bit PNGs of every colour type into an Image without transforming the
// samples: a palette image keeps its indices (FORMAT_INDEXED) and loses its
// palette; interlaced files are read too. Other bit depths and images wider or
// taller than 4096 pixels are refused. Keeps no state between calls.
class ImageLoader_PNG : public ImageFormatLoader {
public:
	// OK; ERR_FILE_UNRECOGNIZED when the data does not start with the PNG
	// signature (the registry then asks the next loader; a stream given open
	// is put back where it was); ERR_UNAVAILABLE for a PNG of another bit depth
	// or colour type; ERR_FILE_CORRUPT for a damaged or truncated PNG or one
	// beyond 4096 × 4096; the open's error when the path cannot be opened.
	Error load_image(String p_path, Image *p_image, FileAccess *p_fileaccess) override;
};

// The loader the start-up makes and registers; null until then.
extern ImageLoader_PNG *image_loader_png;

// libpng's failures end in a longjmp. Every libpng call that can fail is made
// inside one of the protected steps below, each of which sets its own return
// point and holds only plain values, so that no C++ object is ever jumped over;
// the callers keep their arrays and clean-up outside.
namespace png_io {

struct Header {
	png_uint_32 width = 0;
	png_uint_32 height = 0;
	int bit_depth = 0;
	int color_type = 0;
	size_t row_bytes = 0;
};

// A read structure for the installed libpng, whose errors return to the
// protected step that made them and whose warnings are dropped, limited to
// images of at most 4096 × 4096 pixels and to blocks of at most 8,000,000
// bytes (a larger one is refused, as when memory runs out); null when libpng
// cannot make one.
png_structp create_read_struct();
// A write structure with the same error handling; null when libpng cannot make one.
png_structp create_write_struct();

// Reads the chunks up to the image data; false when libpng refused the stream
// (damaged, cut short, or beyond the size limit).
bool read_header(png_structp p_png, png_infop p_info, Header *r_header);
// Reads every row (any interlacing) and the end of the stream; false when
// libpng refused the data. The rows' contents are then meaningless.
bool read_rows(png_structp p_png, png_bytepp p_rows);
// Writes a whole 8-bit, non-interlaced PNG through the installed write
// function; false when libpng refused.
bool write_image(png_structp p_png, png_infop p_info, png_uint_32 p_width, png_uint_32 p_height, int p_color_type,
		png_bytepp p_rows);

// The Image format of an 8-bit PNG colour type; false for any other type.
bool format_of_color_type(int p_color_type, Image::Format *r_format);

// A table for p_height row pointers from the static pool (free it with
// Memory::free_static); null when there is no room.
png_bytepp alloc_rows(int p_height);
// Points the p_height rows at their places in the pixel block, one after the
// other, p_row_size bytes each.
void point_rows(png_bytepp p_rows, png_bytep p_pixels, int p_height, size_t p_row_size);
// Reads every row into the block of p_data (p_height rows of p_row_size bytes,
// one after the other) through the row table p_rows; false when libpng refused
// the data. *r_writable (when given) is false when the block could not be
// written, and then nothing was read.
bool read_rows_into(png_structp p_png, png_bytepp p_rows, DVector<uint8_t> &p_data, int p_height, size_t p_row_size,
		bool *r_writable);

// A read structure and its info structure, destroyed together when this goes.
struct ReadStructs {
	png_structp png = nullptr;
	png_infop info = nullptr;
	~ReadStructs() {
		if (png) {
			png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
		}
	}
};

} // namespace png_io

#endif
