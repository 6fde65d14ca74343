// AudioServer_SDL: the software server heard through SDL's audio callback, with SDL's audio lock as the server's lock.
#ifndef AUDIO_SERVER_SDL_H
#define AUDIO_SERVER_SDL_H

#include <SDL.h>

#include "audio/audio_server_software.h"

// The callback mixes in pieces of at most 1024 frames into one fixed buffer
// and converts them to the device's 8- or 16-bit samples; it allocates
// nothing and never waits. A device that does not open leaves a working
// server whose commands are simply never mixed.
class AudioServer_SDL : public AudioServerSoftware {
public:
	enum {
		PROCESS_FRAMES = 1024,
	};

private:
	int process_buffer[PROCESS_FRAMES * 2];
	SDL_AudioSpec audio_spec;
	bool audio_open = false;

	static void process_cbk(void *p_userdata, Uint8 *p_stream, int p_len);
	void process(Uint8 *p_stream, int p_len);

public:
	// SDL's audio lock; it nests on one thread.
	void lock() override;
	void unlock() override;

	bool is_audio_open() const { return audio_open; }

	explicit AudioServer_SDL(int p_sample_ram);
	~AudioServer_SDL() override;
};

#endif
