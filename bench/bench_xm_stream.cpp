// XM replay cost: the stream's replayer driving the software mixer through ten seconds of an eight-channel module, beside libxmp rendering the same module.
//
// The module is made by the tests' module writer: eight channels of notes,
// volume-column commands, slides, vibrato and arpeggio over four patterns,
// with instruments that carry volume envelopes. Each iteration renders
// 441000 stereo frames at 44100 Hz; both sides resample linearly.
#include <benchmark/benchmark.h>

#include <xmp.h>

#include <cstdio>
#include <unistd.h>
#include <string>
#include <vector>

#include "audio/audio_mixer_software.h"
#include "audio/audio_stream_xm.h"
#include "audio/audio_test_support.h"
#include "audio/xm_writer.h"
#include "drivers/libc/file_access_posix.h"
#include "drivers/sdl/mutex_sdl.h"
#include "support/bench_main.h"

namespace {

const int FRAMES = 441000;
// A chunk does not divide the ten seconds evenly: 441000 / 1024 is about 430.7, so the loops run
// 431 times and render 441344 frames. Both benchmarks step the same way, so they overshoot
// equally.
const int CHUNK = 1024;

std::vector<uint8_t> bench_module() {
	using namespace xm_test;
	Module m;
	m.channels = 8;
	m.orders = { 0, 1, 2, 3, 1, 2 };
	for (int p = 0; p < 4; p++) {
		Pattern &pat = m.add_pattern(64);
		for (int r = 0; r < 64; r++) {
			for (int c = 0; c < 8; c++) {
				Cell &cell = pat.at(r, c, 8);
				// Because 3 and 8 share no factor, each row has exactly one channel that satisfies
				// this, and each channel gets a note every eighth row: channel 0 on rows 0, 8, 16,
				// channel 1 on rows 5, 13, 21.
				if ((r + c * 3) % 8 == 0) {
					// Notes stay within 25 to 72, and the volume byte within 0x20 to 0x4F,
					// starting again at 0x20 on row 48.
					cell.note = (uint8_t)(25 + (r * 7 + c * 5 + p * 3) % 48);
					cell.instrument = (uint8_t)(1 + c % 2);
					cell.volume = (uint8_t)(0x20 + (r % 0x30));
				} else if ((r + c) % 5 == 0) {
					static const uint8_t effects[] = { 0x04, 0x0A, 0x00, 0x01, 0x02, 0x06 };
					static const uint8_t params[] = { 0x46, 0x02, 0x37, 0x03, 0x04, 0x01 };
					// One index picks from both tables, so they must keep equal lengths and match
					// the modulus. Row 5 of channel 0 takes index 5, effect 0x06 with parameter
					// 0x01.
					cell.effect = effects[(r + c) % 6];
					cell.parameter = params[(r + c) % 6];
				}
			}
		}
	}
	Instrument a = simple_instrument(constant_sample(30, 4000));
	a.volume_envelope.points = { { 0, 64 }, { 10, 40 }, { 30, 50 }, { 80, 0 } };
	a.volume_envelope.type = 1 | 2;
	a.volume_envelope.sustain = 2;
	a.fadeout = 800;
	Sample tone;
	tone.sixteen = true;
	for (int i = 0; i < 2048; i++) {
		// A sawtooth between -8192 and 8191 that wraps about every 169 values.
		tone.data.push_back((int16_t)((i * 97) % 16384 - 8192));
	}
	tone.loop = 1;
	tone.loop_length = 2048;
	Instrument b = simple_instrument(tone);
	m.instruments = { a, b };
	return write(m);
}

std::string module_path() {
	static std::string path;
	// The file is written on the first call only, and the process id keeps parallel runs apart. A
	// failed open still returns the path, so the failure shows up when load_song reads it.
	if (path.empty()) {
		path = "/tmp/kestrin_bench_xm_" + std::to_string(getpid()) + ".xm";
		std::vector<uint8_t> bytes = bench_module();
		FILE *f = fopen(path.c_str(), "wb");
		if (f) {
			fwrite(bytes.data(), 1, bytes.size(), f);
			fclose(f);
		}
	}
	return path;
}

void BM_StreamReplayAndMix(benchmark::State &state) {
	FileAccessPosix::set_as_default();
	Mutex_SDL::set_as_default();
	audio_test::LockedServer server;
	AudioMixerSoftware *mixer = static_cast<AudioMixerSoftware *>(server.get_mixer());
	std::vector<int> buffer(2 * CHUNK);
	// Declared after the server so that it is destroyed before it.
	AudioStreamXM stream;
	if (stream.load_song(module_path().c_str()) != OK) {
		state.SkipWithError("the module could not be written");
		return;
	}
	for (auto _ : state) {
		stream.stop();
		stream.play();
		for (int done = 0; done < FRAMES; done += CHUNK) {
			mixer->mix(buffer.data(), CHUNK);
			benchmark::DoNotOptimize(buffer.data());
		}
	}
	state.SetLabel("ten seconds of eight channels per iteration");
}
BENCHMARK(BM_StreamReplayAndMix)->Unit(benchmark::kMillisecond);

void BM_LibxmpRender(benchmark::State &state) {
	std::vector<uint8_t> bytes = bench_module();
	xmp_context ctx = xmp_create_context();
	if (xmp_load_module_from_memory(ctx, bytes.data(), (long)bytes.size()) != 0) {
		xmp_free_context(ctx);
		state.SkipWithError("libxmp refused the module");
		return;
	}
	std::vector<int16_t> buffer(2 * CHUNK);
	for (auto _ : state) {
		xmp_start_player(ctx, 44100, 0);
		// The same resampling on both sides: the mixer interpolates linearly.
		xmp_set_player(ctx, XMP_PLAYER_INTERP, XMP_INTERP_LINEAR);
		for (int done = 0; done < FRAMES; done += CHUNK) {
			// The size is in bytes: two channels of two bytes each make 4096 for 1024 frames. The
			// final 0 turns off libxmp's loop check, so the module may repeat to fill the time.
			xmp_play_buffer(ctx, buffer.data(), CHUNK * 4, 0);
			benchmark::DoNotOptimize(buffer.data());
		}
		xmp_end_player(ctx);
	}
	xmp_release_module(ctx);
	xmp_free_context(ctx);
	state.SetLabel("the same ten seconds, libxmp with linear interpolation");
}
BENCHMARK(BM_LibxmpRender)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
	int result = test_support::benchmark_main(argc, argv);
	remove(module_path().c_str());
	return result;
}
