// AudioLoader: the registry of sample loaders, asked in turn to turn a file into a sample of the store.
#ifndef AUDIO_LOADER_H
#define AUDIO_LOADER_H

#include "types/string/rstring.h"

class FileAccess;

// A loader opens the file on the path, creates and fills one sample of the
// store, closes the file and answers the sample's id; -1 when it cannot.
class AudioFormatLoader {
public:
	virtual int load_sample(String p_path, FileAccess *p_file) = 0;
	virtual ~AudioFormatLoader() {}
};

// Static members only. Loaders are not owned and stay registered for the run.
class AudioLoader {
public:
	enum {
		MAX_LOADERS = 8,
	};

protected:
	static AudioFormatLoader *loader[MAX_LOADERS];
	static int loader_count;

public:
	// The first id a loader answers, asked in registration order; -1 when
	// none can. A null file is replaced by a new one of the installed driver.
	static int load_sample(String p_path, FileAccess *p_file = nullptr);
	// Ignores the ninth and later, with a report.
	static void add_audio_format_loader(AudioFormatLoader *p_loader);
};

#endif
