// The registry of image format loaders, and the interfaces a format loader implements.
#ifndef IMAGE_LOADER_H
#define IMAGE_LOADER_H

#include "types/error_list.h"
#include "types/image/image.h"
#include "types/string/rstring.h"

class FileAccess;

// Reads an image line by line. Scripts see the interface; no format provides it.
class ImageScanLineLoader {
public:
	virtual int get_width() = 0;
	virtual int get_height() = 0;
	virtual Image::Format get_format() = 0;
	// Reads the next line into p_image; r_line receives its number. False at the end.
	virtual bool get_scanline(Image *p_image, int &r_line) = 0;

	virtual ~ImageScanLineLoader() {}
};

// One image file format.
//
// load_image contract: with a non-empty path the loader opens p_fileaccess on
// it for reading and closes it again before returning; with an empty path the
// access is already open (a memory file, for instance) and is read from its
// current position and left open. ERR_FILE_UNRECOGNIZED means "not my format",
// so that the registry asks the next loader; any other answer ends the search.
// p_image is changed only when the answer is OK.
class ImageFormatLoader {
public:
	virtual Error load_image(String p_path, Image *p_image, FileAccess *p_fileaccess) = 0;
	// Null: no format reads line by line.
	virtual ImageScanLineLoader *open_image(String p_path, FileAccess *p_fileaccess);

	virtual ~ImageFormatLoader() {}
};

// Holds up to eight loaders, asked in registration order. It does not own them:
// whoever registers a loader keeps it alive for as long as images are loaded.
// Main thread only.
class ImageLoader {
public:
	enum {
		MAX_LOADERS = 8,
	};

protected:
	// Protected: tests put the registry back as it was between cases; the
	// engine itself never takes a loader away.
	static ImageFormatLoader *loader[MAX_LOADERS];
	static int loader_count;

public:
	// Appends the loader; a ninth is refused with a report.
	static void add_image_format_loader(ImageFormatLoader *p_loader);
	static int get_loader_count() { return loader_count; }

	// Loads the image with the first loader that recognises the data:
	// ERR_FILE_UNRECOGNIZED when none does (or none is registered). Without
	// p_fileaccess a file access of the installed driver is made for the call.
	static Error load_image(String p_path, Image *p_image, FileAccess *p_fileaccess = nullptr);
	// Always null.
	static ImageScanLineLoader *open_image(String p_path, FileAccess *p_fileaccess);

	virtual ~ImageLoader() {}
};

#endif
