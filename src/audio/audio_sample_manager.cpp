// AudioSampleManager: the singleton of the sample store.
#include "audio/audio_sample_manager.h"

AudioSampleManager *AudioSampleManager::singleton = nullptr;

AudioSampleManager *AudioSampleManager::get_singleton() {
	return singleton;
}

AudioSampleManager::AudioSampleManager() {
	previous = singleton;
	singleton = this;
}

AudioSampleManager::~AudioSampleManager() {
	if (singleton == this) {
		singleton = previous;
		return;
	}
	for (AudioSampleManager *s = singleton; s; s = s->previous) {
		if (s->previous == this) {
			s->previous = previous;
			return;
		}
	}
}
