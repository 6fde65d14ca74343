// AudioServerLock: holds the current audio server's lock for a scope (nothing when no server exists).
#ifndef AUDIO_SERVER_LOCK_H
#define AUDIO_SERVER_LOCK_H

#include "audio/audio_server.h"

class AudioServerLock {
	AudioServer *server;

public:
	AudioServerLock() :
			server(AudioServer::get_singleton()) {
		if (server) {
			server->lock();
		}
	}
	~AudioServerLock() {
		if (server) {
			server->unlock();
		}
	}
	AudioServerLock(const AudioServerLock &) = delete;
	AudioServerLock &operator=(const AudioServerLock &) = delete;
	AudioServer *get() const { return server; }
};

#endif
