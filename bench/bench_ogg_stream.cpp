// Ogg Vorbis streaming cost: the stream's decode into its ring, resampling and mixing of a whole file, beside the decoder's own ov_read of the same file.
//
// The file is the sound theme's bell (a real stereo 44100 Hz file). Each
// iteration plays it once to its end: poll, then one mix of 1024 frames per
// frame, as the scene loop and the audio callback would.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include <tremor/ivorbisfile.h>

#include "audio/audio_stream_ogg_vorbis.h"
#include "audio/audio_test_support.h"
#include "drivers/libc/file_access_posix.h"
#include "drivers/sdl/mutex_sdl.h"
#include "support/bench_main.h"

namespace {

const char *const FILE_PATH = "/usr/share/sounds/freedesktop/stereo/bell.oga";

void BM_StreamPlayThrough(benchmark::State &state) {
	FileAccessPosix::set_as_default();
	Mutex_SDL::set_as_default();
	audio_test::LockedServer server;
	std::vector<int> buffer(2 * 1024);
	for (auto _ : state) {
		AudioStreamOGGVorbis stream;
		stream.set_loop(false);
		if (stream.load_stream(FILE_PATH) != OK) {
			state.SkipWithError("the sound theme's bell is missing");
			return;
		}
		stream.play();
		while (stream.get_status() == AudioStream::PLAY) {
			stream.poll(0.016f);
			stream.mix_callback(buffer.data(), 1024);
		}
		benchmark::DoNotOptimize(buffer.data());
	}
	state.SetLabel("one play of the file per iteration");
}
BENCHMARK(BM_StreamPlayThrough)->Unit(benchmark::kMillisecond);

void BM_DecoderRead(benchmark::State &state) {
	std::vector<char> buffer(32768);
	for (auto _ : state) {
		FILE *f = fopen(FILE_PATH, "rb");
		OggVorbis_File vf;
		if (!f || ov_open(f, &vf, nullptr, 0) != 0) {
			if (f) {
				fclose(f);
			}
			state.SkipWithError("the sound theme's bell is missing");
			return;
		}
		int section = 0;
		while (ov_read(&vf, buffer.data(), (int)buffer.size(), &section) > 0) {
			benchmark::DoNotOptimize(buffer.data());
		}
		ov_clear(&vf);
	}
	state.SetLabel("one decode of the file per iteration");
}
BENCHMARK(BM_DecoderRead)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
	return test_support::benchmark_main(argc, argv);
}
