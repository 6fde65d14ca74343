// Shared pieces of the audio tests: a software server with a lock of its own, sample makers, and the mix rule written out frame by frame.
#ifndef AUDIO_TEST_SUPPORT_H
#define AUDIO_TEST_SUPPORT_H

#include <stdint.h>

#include <cmath>
#include <mutex>
#include <vector>

#include "audio/audio_sample_manager_software.h"
#include "audio/audio_server_software.h"
#include "support/test_support.h"

namespace audio_test {

// The software server with a plain recursive mutex where SDL's lock would be:
// the test plays the audio thread by calling mix itself.
class LockedServer : public AudioServerSoftware {
	std::recursive_mutex mutex;

public:
	int lock_count = 0;
	void lock() override {
		mutex.lock();
		lock_count++;
	}
	void unlock() override { mutex.unlock(); }
	explicit LockedServer(int p_sample_ram = 1 << 22) :
			AudioServerSoftware(p_sample_ram) {}
};

// A 16-bit mono sine of the amplitude, p_frames long, p_period frames a turn.
inline std::vector<int16_t> sine16(int p_frames, double p_period, double p_amplitude) {
	std::vector<int16_t> v((size_t)p_frames);
	for (int i = 0; i < p_frames; i++) {
		v[(size_t)i] = (int16_t)std::lround(p_amplitude * std::sin(2.0 * M_PI * i / p_period));
	}
	return v;
}

// A sample of the store holding these values (frames of one or two values).
template <class T>
int make_sample(AudioSampleManagerSoftware &p_store, const std::vector<T> &p_values, bool p_stereo) {
	AudioSampleFormat format = sizeof(T) == 2 ? AUDIO_SAMPLE_FORMAT_PCM16 : AUDIO_SAMPLE_FORMAT_PCM8;
	int frames = (int)p_values.size() / (p_stereo ? 2 : 1);
	int id = p_store.create(format, p_stereo, frames);
	if (id >= 0) {
		p_store.store_data(id, p_values.data());
	}
	return id;
}

// What one voice adds to the output, worked out frame by frame from the
// rule: the position moves by speed * 8192 / rate each frame from 0; the
// value is interpolated linearly between the frame at the position and the
// next (silence past the data) and scaled by volume * (255 - pan) on the left
// and volume * pan on the right, shifted by 8. A sample without a loop is
// heard up to and including the frame whose position lands on its length.
struct VoiceModel {
	std::vector<int32_t> values; // frames * channels, 16-bit scale
	bool stereo = false;
	int64_t step = 0;
	int volume = 255;
	int pan = 128;

	int frames() const { return (int)values.size() / (stereo ? 2 : 1); }
	int32_t at(int64_t p_frame, int p_channel) const {
		if (p_frame < 0 || p_frame >= frames()) {
			return 0;
		}
		return values[(size_t)(p_frame * (stereo ? 2 : 1) + (stereo ? p_channel : 0))];
	}
	// Left and right of output frame k (0, 0 once the voice has ended).
	void frame(int64_t p_k, int32_t &r_left, int32_t &r_right) const {
		int64_t pos = p_k * step;
		r_left = r_right = 0;
		if (pos > ((int64_t)frames() << 13)) {
			return;
		}
		int64_t i = pos >> 13;
		int32_t f = (int32_t)(pos & 8191);
		int32_t s[2];
		for (int c = 0; c < 2; c++) {
			int32_t s0 = at(i, c), s1 = at(i + 1, c);
			s[c] = s0 + (((s1 - s0) * f) >> 13);
		}
		r_left = (int32_t)(((int64_t)s[0] * (volume * (255 - pan))) >> 8);
		r_right = (int32_t)(((int64_t)s[1] * (volume * pan)) >> 8);
	}
};

inline int64_t step_for(unsigned p_speed, unsigned p_rate) {
	return ((int64_t)p_speed << 13) / p_rate;
}

} // namespace audio_test

#endif
