// AudioMixerSoftware: voice ids and operations, the chunk loop and the requests cut at chunk boundaries.
#include "audio/audio_mixer_software.h"

#include <math.h>
#include <string.h>

#include "audio/audio_sample_manager_software.h"
#include "types/typedefs.h"

namespace {

// Ids wrap before check * 64 + index leaves a signed 32-bit integer.
const int32_t CHECK_LIMIT = 1 << 25;

// The resonance table: -0.1875 dB a step, truncated to five decimals.
float resonance_gain(int p_index) {
	// Dividing by 20 makes this an amplitude gain: step 0 gives 1, step 32 is -6 dB and gives
	// 0.50118. The tiny addend keeps a product that rounding left just below a whole number from
	// being floored one step too low.
	double value = pow(10.0, -0.1875 * p_index / 20.0);
	return (float)(floor(value * 100000.0 + 1e-9) / 100000.0);
}

} // namespace

AudioMixerSoftware::Voice *AudioMixerSoftware::get_voice(int p_voice) {
	return const_cast<Voice *>(static_cast<const AudioMixerSoftware *>(this)->get_voice(p_voice));
}

const AudioMixerSoftware::Voice *AudioMixerSoftware::get_voice(int p_voice) const {
	if (p_voice < 0) {
		return nullptr;
	}
	// The remainder picks the slot and the quotient is the check number: id 197 is slot 5 with
	// check 3, and is refused once slot 5 is inactive or has been given out under another check.
	// Negative ids are turned away first because their remainder would index before the array.
	const Voice &v = voices[p_voice % MAX_VOICES];
	if (!v.active || v.check != p_voice / MAX_VOICES) {
		return nullptr;
	}
	return &v;
}

void AudioMixerSoftware::deactivate(Voice &v) {
	v.active = false;
	v.live_id.store(-1, std::memory_order_release);
}

// Takes the lowest free slot and resets its state, so nothing of the slot's former sound carries
// over.
int AudioMixerSoftware::voice_alloc(int p_sample, int p_offset) {
	(void)p_offset; // every voice starts at the sample's first frame
	AudioSampleManagerSoftware *asms = AudioSampleManagerSoftware::get_singleton();
	ERR_FAIL_COND_V(!asms, AUDIO_VOICE_INVALID_ID);
	ERR_FAIL_COND_V(!asms->check( p_sample ), AUDIO_VOICE_INVALID_ID);
	int index = -1;
	for (int i = 0; i < MAX_VOICES; i++) {
		if (!voices[i].active) {
			index = i;
			break;
		}
	}
	if (index < 0) {
		return AUDIO_VOICE_INVALID_ID; // no voice is taken from another sound
	}
	Voice &v = voices[index];
	v.sample = p_sample;
	v.sample_serial = asms->get_serial(p_sample);
	v.volume = 255;
	v.pan = 128;
	v.depth = 128;
	v.chorus = 0;
	v.reverb = 0;
	// One sample frame per second, a placeholder until the caller sets the real rate with
	// voice_set_speed.
	v.speed = 1;
	v.first_mix = true;
	v.active = true;
	v.check = check_counter;
	check_counter++;
	// The largest check, 33554431, with slot 63 gives the id 2147483647, exactly the top of the
	// range.
	if (check_counter >= CHECK_LIMIT) {
		check_counter = 1;
	}
	v.increment = 1;
	// Zero gains also tell voice_stop that the voice has not been heard yet, so it is dropped
	// without a fade.
	v.vol_l = v.vol_r = v.old_vol_l = v.old_vol_r = 0;
	memset(v.filter_hist, 0, sizeof(v.filter_hist));
	v.pos = 0;
	v.filter_active = false;
	int id = v.check * MAX_VOICES + index;
	// Published last, so is_voice_active confirms the id only after the voice is set up.
	v.live_id.store(id, std::memory_order_release);
	return id;
}

void AudioMixerSoftware::voice_stop(int p_voice) {
	Voice *v = get_voice(p_voice);
	if (!v) {
		return;
	}
	// A chunk_signal handler gets here before the chunk's voices are mixed. The voice is mixed now
	// and then deactivated, so the loop in mix_chunk skips it and it is not added twice.
	if (mixing && (v->vol_l != 0 || v->vol_r != 0)) {
		// Inside a chunk: fade from the last gains to silence over this chunk.
		v->volume = 0;
		mix_voice(*v);
	}
	deactivate(*v);
}

// Declares v in the calling method and returns from that method on a stale id, so it has to stand
// as a statement of its own, once per method.
#define VOICE_OR_FAIL(m_voice)                                    \
	Voice *v = get_voice(m_voice);                                \
	if (!v) {                                                     \
		ERR_PRINT("Index idx out of size (MAX_VOICES).");         \
		return;                                                   \
	}

// A getter answers 0 for a stale id, which the caller cannot tell from a real 0 without
// is_voice_active.
#define VOICE_OR_FAIL_V(m_voice)                                  \
	const Voice *v = get_voice(m_voice);                          \
	if (!v) {                                                     \
		ERR_PRINT("Index idx out of size (MAX_VOICES).");         \
		return 0;                                                 \
	}

void AudioMixerSoftware::voice_set_volume(int p_voice, unsigned char p_volume) {
	VOICE_OR_FAIL(p_voice);
	v->volume = p_volume;
}

void AudioMixerSoftware::voice_set_pan(int p_voice, unsigned char p_pan, unsigned char p_depth) {
	VOICE_OR_FAIL(p_voice);
	v->pan = p_pan;
	v->depth = p_depth;
}

void AudioMixerSoftware::voice_set_speed(int p_voice, unsigned int p_speed) {
	VOICE_OR_FAIL(p_voice);
	v->speed = p_speed;
}

void AudioMixerSoftware::voice_set_pitch(int p_voice, unsigned int p_pitch) {
	(void)p_pitch;
	VOICE_OR_FAIL(p_voice);
}

void AudioMixerSoftware::voice_set_filter(int p_voice, AudioFilterType p_type, unsigned int p_cutoff, unsigned char p_resonance) {
	VOICE_OR_FAIL(p_voice);
	if (p_type == AUDIO_FILTER_NONE) {
		v->filter_active = false;
		return;
	}
	if (v->filter_active && v->cutoff == p_cutoff && v->resonance == p_resonance) {
		return;
	}
	v->cutoff = p_cutoff;
	v->resonance = p_resonance;
	v->filter_active = true;
	// The low-pass's coefficients are kept for the voice; rendering does not
	// filter, so they do not change what is heard.
	float omega = 2.0f * 3.14159265f * (float)p_cutoff / (float)(mix_rate ? mix_rate : 1);
	// A cutoff of 0 would otherwise make the division below infinite.
	if (omega <= 0.0f) {
		omega = 1e-6f;
	}
	float c = 1.0f / omega;
	float r = resonance_gain(p_resonance >> 1);
	float lim = (1.0f - r) * omega;
	if (lim > 2.0f) {
		lim = 2.0f;
	}
	float d = c * (r - lim);
	float e = c * c;
	float a = 1.0f / (1.0f + d + e);
	// The three add up to 1 before scaling. With omega 0.5 and resonance 0, d is 2, e is 4 and a
	// is 1/7, giving about 0.143, 1.429 and -0.571, stored as 18, 182 and -73.
	float coefs[3] = { a, 1.0f - a + e * a, -e * a };
	for (int i = 0; i < 3; i++) {
		float scaled = coefs[i] * 128.0f;
		// Out-of-range values are held at the ends before converting.
		if (!(scaled > -2147483000.0f)) {
			// NaN fails the comparison as well and ends up here, since converting it to an integer
			// is undefined.
			scaled = -2147483000.0f;
		} else if (scaled > 2147483000.0f) {
			scaled = 2147483000.0f;
		}
		v->filter_target_coefs[i] = (int32_t)scaled;
	}
}

void AudioMixerSoftware::voice_set_chorus(int p_voice, unsigned char p_chorus) {
	VOICE_OR_FAIL(p_voice);
	v->chorus = p_chorus;
}

void AudioMixerSoftware::voice_set_reverb(int p_voice, unsigned char p_reverb) {
	VOICE_OR_FAIL(p_voice);
	v->reverb = p_reverb;
}

unsigned char AudioMixerSoftware::voice_get_volume(int p_voice) const {
	VOICE_OR_FAIL_V(p_voice);
	return v->volume;
}

unsigned char AudioMixerSoftware::voice_get_pan(int p_voice) const {
	VOICE_OR_FAIL_V(p_voice);
	return v->pan;
}

unsigned char AudioMixerSoftware::voice_get_depth(int p_voice) const {
	VOICE_OR_FAIL_V(p_voice);
	return v->depth;
}

unsigned int AudioMixerSoftware::voice_get_speed(int p_voice) const {
	VOICE_OR_FAIL_V(p_voice);
	return v->speed;
}

unsigned char AudioMixerSoftware::voice_get_chorus(int p_voice) const {
	VOICE_OR_FAIL_V(p_voice);
	return v->chorus;
}

unsigned char AudioMixerSoftware::voice_get_reverb(int p_voice) const {
	VOICE_OR_FAIL_V(p_voice);
	return v->reverb;
}

bool AudioMixerSoftware::is_voice_active(int p_voice) const {
	if (p_voice < 0) {
		return false;
	}
	// One atomic read answers both questions, whether the slot is in use and whether it is still
	// this voice, without touching the fields get_voice looks at.
	return voices[p_voice % MAX_VOICES].live_id.load(std::memory_order_acquire) == p_voice;
}

void AudioMixerSoftware::set_mix_rate(unsigned int p_rate) {
	mix_rate = p_rate;
}

void AudioMixerSoftware::mix_chunk() {
	// Frames not yet handed out by mix() would be overwritten by a new chunk.
	ERR_FAIL_COND(mix_chunk_left);
	AudioSampleManagerSoftware *asms = AudioSampleManagerSoftware::get_singleton();
	ERR_FAIL_COND(!asms);
	mixing = true;
	// Cleared before the signal, because a voice stopped by a handler is already mixed into this
	// buffer.
	memset(mix_buffer, 0, sizeof(mix_buffer));
	// 256 frames in microseconds, rounded down: 5804 at a rate of 44100. A rate of 0 announces 0
	// instead of dividing by it.
	chunk_signal.call(mix_rate ? 256000000u / mix_rate : 0u);
	for (int i = 0; i < MAX_VOICES; i++) {
		if (voices[i].active) {
			mix_voice(voices[i]);
		}
	}
	// Set only once the chunk is complete; after an early return it stays 0, which is how mix()
	// notices the failure.
	mix_chunk_left = MIX_CHUNK_SIZE;
	mixing = false;
}

// Frames are two ints each, and a chunk may span calls: asking for 600 with nothing left takes
// 256, 256 and 88, and keeps 168 for the next call.
int AudioMixerSoftware::mix(int *p_buffer, int p_frames) {
	int todo = p_frames;
	int *dst = p_buffer;
	while (todo > 0) {
		if (mix_chunk_left == 0) {
			mix_chunk();
			if (mix_chunk_left == 0) {
				// No chunk could be made (no sample store): the rest is silence.
				memset(dst, 0, sizeof(int) * 2 * (size_t)todo);
				break;
			}
		}
		int n = todo < mix_chunk_left ? todo : mix_chunk_left;
		// The read position follows from what is left: with 168 of 256 frames remaining, copying
		// resumes at frame 88.
		memcpy(dst, &mix_buffer[(MIX_CHUNK_SIZE - mix_chunk_left) * 2], sizeof(int) * 2 * (size_t)n);
		dst += n * 2;
		mix_chunk_left -= n;
		todo -= n;
	}
	return p_frames;
}

AudioMixerSoftware::AudioMixerSoftware() {
	memset(mix_buffer, 0, sizeof(mix_buffer));
}
