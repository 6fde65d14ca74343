// AudioMixerSoftware::mix_voice: one voice over one chunk, cut into segments at loop points and limits, each rendered by a test-free kernel.
#include "audio/audio_mixer_software.h"

#include "audio/audio_sample_manager_software.h"
#include "types/typedefs.h"

namespace {

// The running state a kernel carries from segment to segment.
struct ResampleState {
	int64_t pos; // local position: 13 fraction bits, relative to the source pointer
	int32_t increment;
	int32_t gain_l, gain_r; // 8 fraction bits when ramping
	int32_t gain_inc_l, gain_inc_r;
};

template <class T>
inline int32_t sample_value(const T *p_src, int64_t p_index) {
	// 8-bit values count as 16-bit ones times 256.
	return sizeof(T) == 1 ? (int32_t)p_src[p_index] * 256 : (int32_t)p_src[p_index];
}

// One kernel per sample width, channel count, ramp and interpolation: the
// choice is made once per segment, so the frame loop is straight arithmetic.
template <class T, bool STEREO, bool RAMP, int INTERPOLATION>
void do_resample(const T *p_src, int32_t *p_dst, int p_frames, ResampleState &r_state) {
	const int channels = STEREO ? 2 : 1;
	int64_t pos = r_state.pos;
	const int64_t inc = r_state.increment;
	int32_t gl = r_state.gain_l, gr = r_state.gain_r;
	const int32_t dl = r_state.gain_inc_l, dr = r_state.gain_inc_r;
	for (int i = 0; i < p_frames; i++) {
		int64_t idx = pos >> AudioMixerSoftware::MIX_FRAC_BITS;
		int32_t f = (int32_t)(pos & AudioMixerSoftware::MIX_FRAC_MASK);
		int32_t sl = sample_value(p_src, idx * channels);
		int32_t sr = STEREO ? sample_value(p_src, idx * channels + 1) : sl;
		if (INTERPOLATION == INTERPOLATION_LINEAR) {
			int32_t nl = sample_value(p_src, (idx + 1) * channels);
			sl = sl + (((nl - sl) * f) >> AudioMixerSoftware::MIX_FRAC_BITS);
			if (STEREO) {
				int32_t nr = sample_value(p_src, (idx + 1) * channels + 1);
				sr = sr + (((nr - sr) * f) >> AudioMixerSoftware::MIX_FRAC_BITS);
			} else {
				sr = sl;
			}
		}
		if (RAMP) {
			p_dst[0] += (int32_t)(((int64_t)sl * (gl >> 8)) >> 8);
			p_dst[1] += (int32_t)(((int64_t)sr * (gr >> 8)) >> 8);
			gl += dl;
			gr += dr;
		} else {
			p_dst[0] += (int32_t)(((int64_t)sl * gl) >> 8);
			p_dst[1] += (int32_t)(((int64_t)sr * gr) >> 8);
		}
		p_dst += 2;
		pos += inc;
	}
	r_state.pos = pos;
	r_state.gain_l = gl;
	r_state.gain_r = gr;
}

typedef void (*ResampleFunc)(const void *, int32_t *, int, ResampleState &);

template <class T, bool STEREO, bool RAMP, int INTERPOLATION>
void resample_entry(const void *p_src, int32_t *p_dst, int p_frames, ResampleState &r_state) {
	do_resample<T, STEREO, RAMP, INTERPOLATION>((const T *)p_src, p_dst, p_frames, r_state);
}

template <class T, int INTERPOLATION>
ResampleFunc pick_for(bool p_stereo, bool p_ramp) {
	if (p_stereo) {
		return p_ramp ? resample_entry<T, true, true, INTERPOLATION> : resample_entry<T, true, false, INTERPOLATION>;
	}
	return p_ramp ? resample_entry<T, false, true, INTERPOLATION> : resample_entry<T, false, false, INTERPOLATION>;
}

ResampleFunc pick_kernel(bool p_16bit, bool p_stereo, bool p_ramp, InterpolationType p_interpolation) {
	if (p_interpolation == INTERPOLATION_LINEAR) {
		return p_16bit ? pick_for<int16_t, INTERPOLATION_LINEAR>(p_stereo, p_ramp) : pick_for<int8_t, INTERPOLATION_LINEAR>(p_stereo, p_ramp);
	}
	return p_16bit ? pick_for<int16_t, INTERPOLATION_NEAREST>(p_stereo, p_ramp) : pick_for<int8_t, INTERPOLATION_NEAREST>(p_stereo, p_ramp);
}

} // namespace

void AudioMixerSoftware::mix_voice(Voice &v) {
	AudioSampleManagerSoftware *asms = AudioSampleManagerSoftware::get_singleton();
	ERR_FAIL_COND(!asms);
	// A destroyed sample, or its id taken by a newer one, ends the voice silently.
	if (!asms->check(v.sample) || asms->get_serial(v.sample) != v.sample_serial) {
		deactivate(v);
		return;
	}

	const int size = asms->get_size(v.sample);
	const AudioSampleLoopType loop_type = asms->get_loop_type(v.sample);
	const bool is_16 = asms->get_format(v.sample) == AUDIO_SAMPLE_FORMAT_PCM16;
	const bool stereo = asms->is_stereo(v.sample);
	const uint8_t *data = (const uint8_t *)asms->get_data_ptr(v.sample);
	if (!data || size <= 0) {
		deactivate(v);
		return;
	}
	const bool loops = loop_type != AUDIO_SAMPLE_LOOP_NONE;
	const int64_t loop_begin = (int64_t)asms->get_loop_begin(v.sample) << MIX_FRAC_BITS;
	const int64_t loop_end = (int64_t)asms->get_loop_end(v.sample) << MIX_FRAC_BITS;
	const int64_t fp_size = (int64_t)size << MIX_FRAC_BITS;
	const int64_t backward_limit = loops ? loop_begin : 0;
	const int64_t forward_limit = loops ? loop_end : fp_size;
	const int frame_bytes = (stereo ? 2 : 1) * (is_16 ? 2 : 1);

	v.old_vol_l = v.vol_l;
	v.old_vol_r = v.vol_r;
	v.vol_l = (int32_t)v.volume * (255 - (int32_t)v.pan);
	v.vol_r = (int32_t)v.volume * (int32_t)v.pan;
	if (v.first_mix) {
		v.old_vol_l = v.vol_l;
		v.old_vol_r = v.vol_r;
		v.first_mix = false;
	}

	int64_t magnitude = mix_rate ? (((int64_t)v.speed << MIX_FRAC_BITS) / (int64_t)mix_rate) : 0;
	if (magnitude > MAX_STEP) {
		magnitude = MAX_STEP;
	}
	// The direction survives from chunk to chunk; a zero step keeps forward.
	v.increment = v.increment < 0 ? -(int32_t)magnitude : (int32_t)magnitude;
	if (v.increment == 0) {
		return; // too slow to move: silent, and the voice stays where it is
	}

	ResampleState state;
	const int32_t dl = v.vol_l - v.old_vol_l;
	const int32_t dr = v.vol_r - v.old_vol_r;
	const bool ramp = dl != 0 || dr != 0;
	if (ramp) {
		state.gain_l = v.old_vol_l << 8;
		state.gain_r = v.old_vol_r << 8;
	} else {
		state.gain_l = v.vol_l;
		state.gain_r = v.vol_r;
	}
	state.gain_inc_l = dl;
	state.gain_inc_r = dr;

	int todo = MIX_CHUNK_SIZE;
	int32_t *dst = mix_buffer;
	while (todo > 0) {
		if (v.increment >= 0) {
			if (loops && v.pos >= loop_end) {
				if (loop_type == AUDIO_SAMPLE_LOOP_PING_PONG) {
					v.pos = 2 * loop_end - v.pos;
					v.increment = -v.increment;
				} else {
					v.pos = loop_begin + (v.pos - loop_end);
				}
			} else if (v.pos >= fp_size) {
				deactivate(v);
				return;
			}
		} else {
			if (loops && v.pos < loop_begin) {
				if (loop_type == AUDIO_SAMPLE_LOOP_PING_PONG) {
					v.pos = 2 * loop_begin - v.pos;
					v.increment = -v.increment;
				} else {
					v.pos = loop_end - (loop_begin - v.pos);
				}
			} else if (v.pos < 0) {
				deactivate(v);
				return;
			}
		}
		// A wrap that lands outside the data (a step longer than the loop)
		// would read outside the sample's block: the voice ends instead.
		if (v.pos < 0 || v.pos > fp_size) {
			deactivate(v);
			return;
		}

		const int64_t limit = v.increment < 0 ? backward_limit : forward_limit;
		int64_t count = (limit - v.pos) / v.increment + 1;
		if (count <= 0) {
			deactivate(v);
			return;
		}
		int n = count >= todo ? todo : (int)count;

		state.pos = v.pos & MIX_FRAC_MASK;
		state.increment = v.increment;
		const uint8_t *src = data + (v.pos >> MIX_FRAC_BITS) * frame_bytes;
		pick_kernel(is_16, stereo, ramp, interpolation)(src, dst, n, state);
		v.pos = ((v.pos >> MIX_FRAC_BITS) << MIX_FRAC_BITS) + state.pos;
		dst += n * 2;
		todo -= n;
	}
}
