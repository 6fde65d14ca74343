// AudioMixer: the voice interface the audio server and the music replayers drive, with the signal announcing every chunk.
#ifndef AUDIO_MIXER_H
#define AUDIO_MIXER_H

#include "types/signals/signals.h"

enum {
	AUDIO_VOICE_INVALID_ID = -1,
};

enum AudioFilterType {
	AUDIO_FILTER_NONE = 0,
	AUDIO_FILTER_LOWPASS = 1,
};

enum InterpolationType {
	INTERPOLATION_NEAREST = 0,
	INTERPOLATION_LINEAR = 1,
};

// Voice ids carry a check number: an id kept after its voice stopped or was
// reallocated is refused by every operation.
class AudioMixer {
public:
	// Emitted on the audio thread before each chunk is rendered, with the
	// chunk's length in microseconds; what handlers change is heard in it.
	Signal<Method1<unsigned int> > chunk_signal;

	// A new voice at the start of the store's sample, or AUDIO_VOICE_INVALID_ID.
	virtual int voice_alloc(int p_sample, int p_offset) = 0;
	virtual void voice_stop(int p_voice) = 0;
	virtual void voice_set_volume(int p_voice, unsigned char p_volume) = 0;
	virtual void voice_set_pan(int p_voice, unsigned char p_pan, unsigned char p_depth) = 0;
	// Sample frames per second.
	virtual void voice_set_speed(int p_voice, unsigned int p_speed) = 0;
	virtual void voice_set_pitch(int p_voice, unsigned int p_pitch) = 0;
	virtual void voice_set_filter(int p_voice, AudioFilterType p_type, unsigned int p_cutoff, unsigned char p_resonance) = 0;
	virtual void voice_set_chorus(int p_voice, unsigned char p_chorus) = 0;
	virtual void voice_set_reverb(int p_voice, unsigned char p_reverb) = 0;
	virtual unsigned char voice_get_volume(int p_voice) const = 0;
	virtual unsigned char voice_get_pan(int p_voice) const = 0;
	virtual unsigned char voice_get_depth(int p_voice) const = 0;
	virtual unsigned int voice_get_speed(int p_voice) const = 0;
	virtual unsigned char voice_get_chorus(int p_voice) const = 0;
	virtual unsigned char voice_get_reverb(int p_voice) const = 0;
	// Safe to call from another thread than the mix.
	virtual bool is_voice_active(int p_voice) const = 0;

	virtual ~AudioMixer() {}
};

#endif
