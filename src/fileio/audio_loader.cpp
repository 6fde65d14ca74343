// AudioLoader: registration and the first loader that accepts the file.
#include "fileio/audio_loader.h"

#include "os/access_owner.h"
#include "os/file_access.h"
#include "types/typedefs.h"

AudioFormatLoader *AudioLoader::loader[AudioLoader::MAX_LOADERS] = {};
int AudioLoader::loader_count = 0;

int AudioLoader::load_sample(String p_path, FileAccess *p_file) {
	FileAccessRef own_access;
	FileAccess *f = p_file;
	if (!f) {
		own_access.reset(FileAccess::create());
		f = own_access.get();
		if (!f) {
			return -1;
		}
	}
	for (int i = 0; i < loader_count; i++) {
		int id = loader[i]->load_sample(p_path, f);
		if (id != -1) {
			return id;
		}
	}
	return -1;
}

void AudioLoader::add_audio_format_loader(AudioFormatLoader *p_loader) {
	ERR_FAIL_COND(loader_count==MAX_LOADERS);
	// A null entry would be called on the next load.
	ERR_FAIL_COND(!p_loader);
	loader[loader_count++] = p_loader;
}
