// AudioSampleManager: the singleton of the sample store.
#include "audio/audio_sample_manager.h"

AudioSampleManager *AudioSampleManager::singleton = nullptr;

AudioSampleManager *AudioSampleManager::get_singleton() {
	return singleton;
}

AudioSampleManager::AudioSampleManager() {
	singleton = this;
}

AudioSampleManager::~AudioSampleManager() {
	if (singleton == this) {
		singleton = nullptr;
	}
}
