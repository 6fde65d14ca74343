// AudioFormatLoaderWAV: uncompressed integer PCM RIFF/WAVE files, mono or stereo, 8 to 32 bits, as samples of the store.
#ifndef AUDIO_LOADER_WAV_H
#define AUDIO_LOADER_WAV_H

#include "fileio/audio_loader.h"

// Samples wider than 8 bits keep their two most significant bytes (16-bit
// values). A file whose chunks claim more bytes than it holds, whose format
// is not mono or stereo integer PCM of 8, 16, 24 or 32 bits, or whose data
// comes before its format, is refused with a report before any sample is made.
class AudioFormatLoaderWAV : public AudioFormatLoader {
public:
	int load_sample(String p_path, FileAccess *p_file) override;
};

#endif
