// The image loader registry: registration and the search for the loader that reads a file.
#include "fileio/image_loader.h"

#include "os/access_owner.h"
#include "os/memory.h"
#include "types/typedefs.h"

ImageFormatLoader *ImageLoader::loader[MAX_LOADERS] = {};
int ImageLoader::loader_count = 0;

ImageScanLineLoader *ImageFormatLoader::open_image(String p_path, FileAccess *p_fileaccess) {
	(void)p_path;
	(void)p_fileaccess;
	return nullptr;
}

void ImageLoader::add_image_format_loader(ImageFormatLoader *p_loader) {
	ERR_FAIL_COND(loader_count >=MAX_LOADERS);
	// A null entry would be called on the next load.
	ERR_FAIL_COND(!p_loader);
	loader[loader_count++] = p_loader;
}

Error ImageLoader::load_image(String p_path, Image *p_image, FileAccess *p_fileaccess) {
	FileAccessRef own_access;
	FileAccess *f = p_fileaccess;
	if (!f) {
		own_access.reset(FileAccess::create());
		f = own_access.get();
		// Without a file driver there is nothing to read with (create has reported).
		ERR_FAIL_COND_V(!f, ERR_FILE_CANT_OPEN);
	}

	Error result = ERR_FILE_UNRECOGNIZED;
	for (int i = 0; i < loader_count; i++) {
		result = loader[i]->load_image(p_path, p_image, f);
		if (result != ERR_FILE_UNRECOGNIZED) {
			break;
		}
	}

	return result;
}

ImageScanLineLoader *ImageLoader::open_image(String p_path, FileAccess *p_fileaccess) {
	(void)p_path;
	(void)p_fileaccess;
	return nullptr;
}
