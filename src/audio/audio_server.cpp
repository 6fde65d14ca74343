// AudioServer: the singleton and the two volumes.
#include "audio/audio_server.h"

#include "types/singleton_chain.h"

// Keeps a process-wide pointer to the current server, which the constructor and destructor pass
// through a chain of earlier ones, and two volumes that one thread may set while another reads
// them.
AudioServer *AudioServer::singleton = nullptr;

AudioServer *AudioServer::get_singleton() {
	return singleton;
}

void AudioServer::set_music_volume(float p_volume) {
	// Relaxed order is enough: the float publishes no other data.
	music_volume.store(p_volume, std::memory_order_relaxed);
}

float AudioServer::get_music_volume() const {
	return music_volume.load(std::memory_order_relaxed);
}

void AudioServer::set_sfx_volume(float p_volume) {
	sfx_volume.store(p_volume, std::memory_order_relaxed);
}

float AudioServer::get_sfx_volume() const {
	return sfx_volume.load(std::memory_order_relaxed);
}

AudioServer::AudioServer() :
		music_volume(1.0f), sfx_volume(1.0f) {
	singleton_chain_enter(singleton, this, &AudioServer::previous);
}

AudioServer::~AudioServer() {
	singleton_chain_leave(singleton, this, &AudioServer::previous);
}
