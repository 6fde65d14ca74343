// AudioServer: the one interface through which scripts and the audio classes play effects, add output streams and keep the mix out while they change shared data.
#ifndef AUDIO_SERVER_H
#define AUDIO_SERVER_H

#include <stdint.h>

#include <atomic>

#include "types/error_list.h"
#include "types/signals/method.h"

class AudioMixer;

enum {
	AUDIO_FX_INVALID_ID = -1,
};

// Output streams receive (buffer, frames) once per mix on the audio thread and
// add interleaved stereo 32-bit frames at the stream mix rate into the
// buffer, where a 16-bit value v at full volume counts as v * 255. They must
// not overwrite the buffer, keep the pointer or block.
class AudioServer {
	static AudioServer *singleton;
	// The server that was the singleton before this one: it is again when
	// this one goes (a script's own server must not leave none behind).
	AudioServer *previous = nullptr;

	// Written by the game thread, read by the mix on the audio thread.
	std::atomic<float> music_volume;
	std::atomic<float> sfx_volume;

public:
	// The eight parameters of one sound effect.
	struct FxParams {
		float volume; // 0..1, times the effect volume
		float pan; // 0 left .. 1 right
		float depth;
		float rate_shift; // factor on the sample's C-5 rate
		float cutoff; // Hz; negative: no filter
		float resonance;
		float chorus;
		float reverb;

		FxParams() :
				volume(1.0f), pan(0.5f), depth(0.5f), rate_shift(1.0f), cutoff(-1.0f), resonance(0.0f), chorus(0.0f), reverb(0.0f) {}
	};

	// The server constructed last that still lives (null when none does).
	static AudioServer *get_singleton();

	// Plain values without a range check; the streams scale themselves by them.
	void set_music_volume(float p_volume);
	float get_music_volume() const;
	void set_sfx_volume(float p_volume);
	float get_sfx_volume() const;
	// A volume as the byte a stream scales its samples by: 255 times the
	// volume, held to 0..255 before it is converted (a volume above 1 plays
	// at full volume, never at what the wrapped byte would say; NaN is silent).
	static uint8_t volume_byte(float p_volume) {
		float v = p_volume * 255.0f;
		if (!(v > 0.0f)) {
			return 0;
		}
		return v >= 255.0f ? 255 : (uint8_t)v;
	}

	virtual AudioMixer *get_mixer() = 0;
	// Registers a stream (once); the caller holds the lock.
	virtual void request_output_stream(Method2<int *, int> p_method) = 0;
	virtual void cancel_output_stream(Method2<int *, int> p_method) = 0;
	// The rate, in frames per second, at which output streams deliver.
	virtual int get_stream_mix_rate() const = 0;
	// A new effect playing the store's sample, or AUDIO_FX_INVALID_ID. Null
	// parameters mean the defaults.
	virtual int play_fx(int p_sample, const FxParams *p_params) = 0;
	virtual void change_fx(int p_fx, const FxParams *p_params) = 0;
	virtual Error get_fx_params(int p_fx, FxParams *r_params) = 0;
	// True from play_fx until the effect's voice ends.
	virtual bool is_fx_active(int p_fx) const = 0;
	virtual void stop_fx(int p_fx) = 0;
	// While held, the audio thread does not mix.
	virtual void lock() = 0;
	virtual void unlock() = 0;

	AudioServer();
	virtual ~AudioServer();
};

#endif
