// AudioMixerSoftware: 64 voices resampled in 13-bit fixed point into chunks of 256 stereo frames.
#ifndef AUDIO_MIXER_SOFTWARE_H
#define AUDIO_MIXER_SOFTWARE_H

#include <stdint.h>

#include <atomic>

#include "audio/audio_mixer.h"

// Output frames are interleaved stereo 32-bit sums: a full-scale 16-bit value
// at volume 255 on one side adds about 2^23; voices add without clamping.
//
// Everything but is_voice_active runs on the audio thread, or on another
// thread while it holds the audio server's lock. Nothing here allocates after
// construction.
class AudioMixerSoftware : public AudioMixer {
public:
	enum {
		MAX_VOICES = 64,
		MIX_CHUNK_SIZE = 256,
		MIX_FRAC_BITS = 13,
		MIX_FRAC_LEN = 1 << MIX_FRAC_BITS,
		MIX_FRAC_MASK = MIX_FRAC_LEN - 1,
		// Steps beyond this many frames per output frame are held there, so
		// positions never overflow.
		MAX_STEP = 1 << 28,
	};

	struct Voice {
		int32_t sample = -1;
		int64_t pos = 0;
		int32_t increment = 1;
		int32_t vol_l = 0, vol_r = 0;
		int32_t old_vol_l = 0, old_vol_r = 0;
		int32_t filter_hist[4] = { 0, 0, 0, 0 };
		int32_t filter_coefs[3] = { 0, 0, 0 };
		uint8_t volume = 0;
		uint8_t pan = 0;
		uint8_t depth = 0;
		uint8_t chorus = 0;
		uint8_t reverb = 0;
		uint32_t speed = 0;
		int32_t check = -1;
		uint32_t cutoff = 0;
		uint8_t resonance = 0;
		int32_t filter_target_coefs[3] = { 0, 0, 0 };
		bool filter_active = false;
		bool first_mix = false;
		bool active = false;
		// Which life of the sample id the voice plays: a sample destroyed and
		// its id handed to a new one must not be played by the old voice.
		uint32_t sample_serial = 0;
		// The voice's id while active, else -1: the one field read from other
		// threads, so that the check and the active flag are seen together.
		std::atomic<int32_t> live_id{ -1 };
	};

private:
	Voice voices[MAX_VOICES];
	uint32_t mix_rate = 44100;
	InterpolationType interpolation = INTERPOLATION_LINEAR;
	int32_t mix_buffer[MIX_CHUNK_SIZE * 2];
	int32_t mix_chunk_left = 0;
	int32_t check_counter = 1;
	bool mixing = false;

	// The voice an id names, or null.
	Voice *get_voice(int p_voice);
	const Voice *get_voice(int p_voice) const;
	void deactivate(Voice &v);
	void mix_chunk();
	void mix_voice(Voice &v);

public:
	int voice_alloc(int p_sample, int p_offset) override;
	void voice_stop(int p_voice) override;
	void voice_set_volume(int p_voice, unsigned char p_volume) override;
	void voice_set_pan(int p_voice, unsigned char p_pan, unsigned char p_depth) override;
	void voice_set_speed(int p_voice, unsigned int p_speed) override;
	void voice_set_pitch(int p_voice, unsigned int p_pitch) override;
	void voice_set_filter(int p_voice, AudioFilterType p_type, unsigned int p_cutoff, unsigned char p_resonance) override;
	void voice_set_chorus(int p_voice, unsigned char p_chorus) override;
	void voice_set_reverb(int p_voice, unsigned char p_reverb) override;
	unsigned char voice_get_volume(int p_voice) const override;
	unsigned char voice_get_pan(int p_voice) const override;
	unsigned char voice_get_depth(int p_voice) const override;
	unsigned int voice_get_speed(int p_voice) const override;
	unsigned char voice_get_chorus(int p_voice) const override;
	unsigned char voice_get_reverb(int p_voice) const override;
	bool is_voice_active(int p_voice) const override;

	void set_mix_rate(unsigned int p_rate);
	// Overwrites p_frames stereo frames of p_buffer; the stream of frames is
	// the same however the requests are cut. Returns p_frames.
	int mix(int *p_buffer, int p_frames);

	AudioMixerSoftware();
};

#endif
