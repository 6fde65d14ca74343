// AudioSampleManager: the singleton of the sample store.
#include "audio/audio_sample_manager.h"

#include "types/singleton_chain.h"

// Keeps track of the current store: a new one becomes the singleton, and the one before it returns
// when it goes.
AudioSampleManager *AudioSampleManager::singleton = nullptr;

AudioSampleManager *AudioSampleManager::get_singleton() {
	return singleton;
}

AudioSampleManager::AudioSampleManager() {
	singleton_chain_enter(singleton, this, &AudioSampleManager::previous);
}

AudioSampleManager::~AudioSampleManager() {
	singleton_chain_leave(singleton, this, &AudioSampleManager::previous);
}
