// Fuzz target: Ogg Vorbis files opened by AudioStreamOGGVorbis from a real file, played to their end (or a bound) through poll and the mix callback, looping once when the input asks.
#include <fstream>
#include <iterator>

#include "audio/audio_stream_ogg_vorbis.h"
#include "drivers/libc/file_access_posix.h"
#include "fuzz_audio_server.h"
#include "fuzz_support.h"

namespace {

fuzz::LockedAudioServer *server = nullptr;

std::string input_path() {
	return fuzz::scratch_dir() + "/input.ogg";
}

fuzz::Bytes read_file(const char *p_path) {
	std::ifstream in(p_path, std::ios::binary);
	return fuzz::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

void kestrin_fuzz_init() {
	fuzz::start_engine();
	FileAccessPosix::set_as_default();
	server = new fuzz::LockedAudioServer(1 << 20);
}

void kestrin_fuzz_seeds(fuzz::SeedWriter &p_writer) {
	// Real files of the sound theme, whole and cut after their headers.
	for (const char *name : { "bell", "complete", "audio-channel-front-left" }) {
		fuzz::Bytes bytes = read_file((std::string("/usr/share/sounds/freedesktop/stereo/") + name + ".oga").c_str());
		if (bytes.empty()) {
			continue;
		}
		p_writer.seed(name, bytes);
		p_writer.seed(std::string(name) + "_cut", fuzz::Bytes(bytes.begin(), bytes.begin() + (long)(bytes.size() / 3)));
	}
	p_writer.seed("page_magic", { 'O', 'g', 'g', 'S', 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 30 });
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	if (!fuzz::write_file(input_path(), p_data, p_size)) {
		return 0;
	}
	AudioStreamOGGVorbis stream;
	stream.set_loop(p_size > 0 && (p_data[p_size - 1] & 1));
	if (stream.load_stream(String::utf8(input_path().c_str())) != OK) {
		return 0;
	}
	stream.play();
	int buffer[2 * 1024];
	for (int frame = 0; frame < 200 && stream.get_status() == AudioStream::PLAY; frame++) {
		stream.poll(0.016f);
		for (int i = 0; i < 2 * 1024; i++) {
			buffer[i] = 0;
		}
		stream.mix_callback(buffer, 1024);
		if (stream.get_repeats() > 1) {
			break;
		}
	}
	return 0;
}
