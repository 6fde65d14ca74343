// AudioServerLock: holds the current audio server's lock for a scope (nothing when no server exists).
#ifndef AUDIO_SERVER_LOCK_H
#define AUDIO_SERVER_LOCK_H

#include "audio/audio_server.h"
#include "types/no_raise_scope.h"

class AudioServerLock {
	AudioServer *server;

public:
	AudioServerLock() :
			server(AudioServer::get_singleton()) {
		if (server) {
			server->lock();
		}
	}
	// (A script server's unlock runs here: its call is protected.)
	~AudioServerLock() {
		NoRaiseScope no_raise;
		if (server) {
			server->unlock();
		}
	}
	AudioServerLock(const AudioServerLock &) = delete;
	AudioServerLock &operator=(const AudioServerLock &) = delete;
	AudioServer *get() const { return server; }
};

#endif
