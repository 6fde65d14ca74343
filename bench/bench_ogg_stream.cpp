// Ogg Vorbis streaming cost: the stream's decode into its ring, resampling and mixing of a whole file, beside the decoder's own ov_read of the same file.
//
// The file is made when the program starts: 30 seconds of stereo 44100 Hz
// tones (sox), encoded by oggenc, so the stream turns its ring over many times
// and the mix, not the start, is what is measured. Each iteration plays it
// once to its end: poll, then one mix of 1024 frames per frame, as the scene
// loop and the audio callback would.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include <tremor/ivorbisfile.h>

#include "audio/audio_stream_ogg_vorbis.h"
#include "audio/audio_test_support.h"
#include "drivers/libc/file_access_posix.h"
#include "drivers/sdl/mutex_sdl.h"
#include "support/bench_main.h"
#include "support/run_tool.h"

namespace {

const int SECONDS = 30;
const int RATE = 44100;

std::string wav_path() {
	return "/tmp/kestrin_bench_ogg_" + std::to_string(getpid()) + ".wav";
}

std::string file_path() {
	return "/tmp/kestrin_bench_ogg_" + std::to_string(getpid()) + ".ogg";
}

// Two sweeping tones, so the encoder spends bits as it would on music.
bool make_file() {
	ProcessResult made;
	test_support::run_tool({ "sox", "-q", "-n", "-r", std::to_string(RATE), "-c", "2", "-b", "16", wav_path(), "synth", std::to_string(SECONDS),
								   "sine", "220-880", "sine", "330-1320", "vol", "0.5" },
			std::string(), &made);
	ProcessResult encoded = PROCESS_FAILED;
	if (made == PROCESS_SUCCEEDED) {
		test_support::run_tool({ "oggenc", "-Q", "-o", file_path(), wav_path() }, std::string(), &encoded);
	}
	remove(wav_path().c_str());
	return encoded == PROCESS_SUCCEEDED;
}

bool file_ready = false;

void BM_StreamPlayThrough(benchmark::State &state) {
	if (!file_ready) {
		state.SkipWithError("sox or oggenc could not make the file");
		return;
	}
	FileAccessPosix::set_as_default();
	Mutex_SDL::set_as_default();
	audio_test::LockedServer server;
	std::vector<int> buffer(2 * 1024);
	int64_t mixes = 0;
	for (auto _ : state) {
		AudioStreamOGGVorbis stream;
		stream.set_loop(false);
		if (stream.load_stream(file_path().c_str()) != OK) {
			state.SkipWithError("the stream refused the file");
			return;
		}
		stream.play();
		while (stream.get_status() == AudioStream::PLAY) {
			stream.poll(0.016f);
			stream.mix_callback(buffer.data(), 1024);
			mixes++;
		}
		benchmark::DoNotOptimize(buffer.data());
	}
	// About 1292 mixes of 1024 frames play 30 s: the whole file, ring after ring.
	state.counters["mixes per play"] = benchmark::Counter((double)mixes / (double)state.iterations());
	state.SetLabel("one play of the 30 s file per iteration");
}
BENCHMARK(BM_StreamPlayThrough)->Unit(benchmark::kMillisecond);

void BM_DecoderRead(benchmark::State &state) {
	if (!file_ready) {
		state.SkipWithError("sox or oggenc could not make the file");
		return;
	}
	std::vector<char> buffer(32768);
	for (auto _ : state) {
		FILE *f = fopen(file_path().c_str(), "rb");
		OggVorbis_File vf;
		if (!f || ov_open(f, &vf, nullptr, 0) != 0) {
			if (f) {
				fclose(f);
			}
			state.SkipWithError("the decoder refused the file");
			return;
		}
		int section = 0;
		while (ov_read(&vf, buffer.data(), (int)buffer.size(), &section) > 0) {
			benchmark::DoNotOptimize(buffer.data());
		}
		ov_clear(&vf);
	}
	state.SetLabel("one decode of the 30 s file per iteration");
}
BENCHMARK(BM_DecoderRead)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
	if (!test_support::begin_benchmarks(&argc, argv)) {
		return 1;
	}
	file_ready = make_file();
	test_support::run_benchmarks();
	remove(file_path().c_str());
	return 0;
}
