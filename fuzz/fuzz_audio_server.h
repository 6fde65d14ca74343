// The software audio server the audio fuzz targets mix through: the mix runs on the target's one thread, so a plain lock serves as SDL's.
#ifndef FUZZ_AUDIO_SERVER_H
#define FUZZ_AUDIO_SERVER_H

#include <mutex>

#include "audio/audio_server_software.h"

namespace fuzz {

class LockedAudioServer : public AudioServerSoftware {
	std::recursive_mutex mutex;

public:
	void lock() override { mutex.lock(); }
	void unlock() override { mutex.unlock(); }
	explicit LockedAudioServer(int p_sample_ram) :
			AudioServerSoftware(p_sample_ram) {}
};

} // namespace fuzz

#endif
