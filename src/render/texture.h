// Texture: the abstract two-dimensional image resource that the renderer draws with, its flags and storage modes.
#ifndef TEXTURE_H
#define TEXTURE_H

#include "types/dvector.h"
#include "types/error_list.h"
#include "types/iapi/iapi.h"
#include "types/image/image.h"
#include "types/string/rstring.h"
#include "types/variant.h"

// A texture gets its pixels from an image file named by a path, from the
// bytes of such a file, from an Image, or by create followed by paste_area.
// It remembers the path it came from, and whether the object database keeps
// only that path (STORAGE_FILE) or the file's bytes too (STORAGE_BUILT_IN).
// Drivers implement it; the rest of the engine sees only this class.
class Texture : public IAPI {
	IOBJ_TYPE(Texture, IAPI);

public:
	// Bits of a texture's flags.
	enum {
		FLAG_RESERVED = 1, // kept and reported; nothing reads it
		FLAG_MIPMAPS = 2, // mipmap levels are rebuilt whenever level 0 is written
		FLAG_REPEAT = 4, // coordinates repeat; without it they clamp to the edge
		FLAG_COMPRESS = 8, // kept and reported; no compressed storage is asked for
		FLAG_FILTER = 16, // linear magnification; with mipmaps, linear between levels
		FLAG_USE_GRAYSCALE_AS_INTENSITY = 32, // a grey value also serves as alpha
		FLAG_USE_GRAYSCALE_AS_NORMALMAP = 64, // kept and reported
		FLAGS_DEFAULT = FLAG_MIPMAPS | FLAG_REPEAT | FLAG_FILTER, // 22
	};

	// Every int32_t is a value of the type, so that a number a script hands
	// set_storage_mode is one until the texture looks at it.
	enum StorageMode : int32_t {
		STORAGE_FILE = 0, // the stored object keeps the path; pixels are read from it when rebuilt
		STORAGE_BUILT_IN = 1, // the stored object also carries the file's bytes in "data"
	};

	// Reads an image file (engine prefixes such as "tex://" allowed). A file
	// that cannot be read or decoded leaves an 8 × 8 placeholder with the
	// flags and records the path; the loader's error is returned.
	virtual Error load(String p_path, unsigned int p_flags = FLAGS_DEFAULT) = 0;
	// The bytes of an image file held in memory; the path is left alone.
	virtual Error load(DVector<Uint8> p_data, unsigned int p_flags = FLAGS_DEFAULT) = 0;
	// The image's size, format and pixels; the path is left alone.
	virtual Error load(const Image &p_image, unsigned int p_flags = FLAGS_DEFAULT) = 0;
	// Defines storage of the size and format, its pixels not yet written.
	virtual Error create(int p_width, int p_height, Image::Format p_format, unsigned int p_flags = FLAGS_DEFAULT) = 0;
	// Writes the image's pixels with their top-left corner at (x, y).
	virtual Error paste_area(int p_x, int p_y, const Image &p_image) = 0;
	// Reads the pixels of an area back as FORMAT_RGBA (alpha) or FORMAT_RGB;
	// the texture's pixel (x, y) becomes the image's pixel (0, 0).
	virtual Error copy_area(int p_x, int p_y, int p_width, int p_height, Image &r_image, bool p_alpha = false) const = 0;
	virtual String get_file() const = 0;
	virtual unsigned int get_flags() const = 0;
	virtual Image::Format get_format() const = 0;
	virtual int get_width() const = 0;
	virtual int get_height() const = 0;
	virtual void set_storage_mode(StorageMode p_mode) = 0;
	virtual StorageMode get_storage_mode() const = 0;
	// Records the path and loads nothing.
	virtual void set_storage_file(String p_path) = 0;
	// True when drawing with the texture needs blending.
	virtual bool has_alpha() const = 0;

	Texture() {}
	~Texture() override {}
};

#endif
