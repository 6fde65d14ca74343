// Mixing cost per second of output for 1, 16 and 64 looping voices, beside a plain float loop that resamples and pans the same voices.
//
// Each iteration renders one second at 44100 Hz in pieces of 1024 frames, as
// the SDL callback asks for them. The voices loop over 16-bit mono samples
// at speeds spread around the output rate; the float loop does the same
// linear interpolation and panning without fixed point, chunks or segments.
#include <benchmark/benchmark.h>

#include <math.h>

#include <vector>

#include "audio/audio_mixer_software.h"
#include "audio/audio_sample_manager_software.h"
#include "support/bench_main.h"

namespace {

const int RATE = 44100;
const int PIECE = 1024;
const int SAMPLE_FRAMES = 20000;

unsigned speed_of(int p_voice) {
	return (unsigned)(RATE * (0.5 + 0.023 * p_voice));
}

std::vector<int16_t> tone(int p_voice) {
	std::vector<int16_t> v(SAMPLE_FRAMES);
	for (int i = 0; i < SAMPLE_FRAMES; i++) {
		v[(size_t)i] = (int16_t)(12000.0 * sin(i * (0.01 + 0.003 * p_voice)));
	}
	return v;
}

void BM_MixerSoftware(benchmark::State &state) {
	int voices = (int)state.range(0);
	AudioSampleManagerSoftware store(1 << 23);
	AudioMixerSoftware mixer;
	mixer.set_mix_rate(RATE);
	for (int i = 0; i < voices; i++) {
		std::vector<int16_t> data = tone(i);
		int id = store.create(AUDIO_SAMPLE_FORMAT_PCM16, false, SAMPLE_FRAMES);
		store.store_data(id, data.data());
		store.set_loop_end(id, SAMPLE_FRAMES);
		store.set_loop_type(id, AUDIO_SAMPLE_LOOP_FORWARD);
		int v = mixer.voice_alloc(id, 0);
		mixer.voice_set_speed(v, speed_of(i));
		mixer.voice_set_pan(v, (unsigned char)(i * 37), 0);
	}
	std::vector<int> out(PIECE * 2);
	for (auto _ : state) {
		for (int done = 0; done < RATE; done += PIECE) {
			mixer.mix(out.data(), PIECE);
			benchmark::DoNotOptimize(out.data());
		}
	}
	state.counters["voices"] = voices;
	state.SetLabel("one second of output per iteration");
}
BENCHMARK(BM_MixerSoftware)->Arg(1)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);

// The reference: per voice a double position, linear interpolation in
// floats and two float gains, added into a float buffer.
void BM_PlainFloatMix(benchmark::State &state) {
	int voices = (int)state.range(0);
	struct Voice {
		std::vector<float> data;
		double pos = 0.0;
		double step = 0.0;
		float left = 0.0f, right = 0.0f;
	};
	std::vector<Voice> list((size_t)voices);
	for (int i = 0; i < voices; i++) {
		std::vector<int16_t> data = tone(i);
		list[(size_t)i].data.assign(data.begin(), data.end());
		list[(size_t)i].data.push_back(list[(size_t)i].data[0]); // the loop's wrap for the interpolation
		list[(size_t)i].step = (double)speed_of(i) / RATE;
		float pan = (float)((i * 37) % 256) / 255.0f;
		list[(size_t)i].left = 1.0f - pan;
		list[(size_t)i].right = pan;
	}
	std::vector<float> out(PIECE * 2);
	for (auto _ : state) {
		for (int done = 0; done < RATE; done += PIECE) {
			for (float &f : out) {
				f = 0.0f;
			}
			for (Voice &v : list) {
				for (int k = 0; k < PIECE; k++) {
					int i = (int)v.pos;
					float f = (float)(v.pos - i);
					float s = v.data[(size_t)i] + (v.data[(size_t)i + 1] - v.data[(size_t)i]) * f;
					out[(size_t)k * 2] += s * v.left;
					out[(size_t)k * 2 + 1] += s * v.right;
					v.pos += v.step;
					if (v.pos >= SAMPLE_FRAMES) {
						v.pos -= SAMPLE_FRAMES;
					}
				}
			}
			benchmark::DoNotOptimize(out.data());
		}
	}
	state.counters["voices"] = voices;
	state.SetLabel("one second of output per iteration");
}
BENCHMARK(BM_PlainFloatMix)->Arg(1)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
	return test_support::benchmark_main(argc, argv);
}
