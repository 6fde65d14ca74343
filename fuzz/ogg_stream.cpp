// Fuzz target: Ogg Vorbis files opened by AudioStreamOGGVorbis from a real file, played to their end (or a bound) through poll and the mix callback, looping once when the input asks.
//
// Its mutator mends every whole page's checksum after libFuzzer's mutation:
// otherwise nearly every mutant is a page the decoder drops at its checksum,
// and the packets behind it are never reached.
#include <stdint.h>
#include <string.h>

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

// The page checksum: CRC-32 with the polynomial 0x04c11db7, not reflected,
// starting from 0, over the whole page with its checksum field zeroed.
struct PageCrc {
	uint32_t table[256];
	PageCrc() {
		for (uint32_t i = 0; i < 256; i++) {
			uint32_t r = i << 24;
			for (int b = 0; b < 8; b++) {
				r = (r & 0x80000000u) ? (r << 1) ^ 0x04c11db7u : r << 1;
			}
			table[i] = r;
		}
	}
	uint32_t of(const uint8_t *p_bytes, size_t p_size) const {
		uint32_t crc = 0;
		for (size_t i = 0; i < p_size; i++) {
			crc = (crc << 8) ^ table[((crc >> 24) ^ p_bytes[i]) & 0xff];
		}
		return crc;
	}
};

const size_t PAGE_HEADER = 27; // up to and including the segment count
const size_t CHECKSUM_AT = 22;

// The length of the whole page starting at p_at (capture pattern, header,
// segment table, body), or 0 when it does not fit in the input.
size_t page_length(const uint8_t *p_data, size_t p_size, size_t p_at) {
	if (p_size - p_at < PAGE_HEADER || memcmp(p_data + p_at, "OggS", 4) != 0) {
		return 0;
	}
	size_t segments = p_data[p_at + 26];
	size_t length = PAGE_HEADER + segments;
	if (p_size - p_at < length) {
		return 0;
	}
	for (size_t i = 0; i < segments; i++) {
		length += p_data[p_at + PAGE_HEADER + i];
	}
	return p_size - p_at < length ? 0 : length;
}

// Writes the right checksum into every whole page, found as the decoder's
// sync finds them: a capture pattern anywhere, pages back to back after it.
void mend_page_checksums(uint8_t *p_data, size_t p_size) {
	static const PageCrc crc;
	size_t at = 0;
	while (at < p_size) {
		size_t length = page_length(p_data, p_size, at);
		if (length == 0) {
			at++;
			continue;
		}
		uint8_t *field = p_data + at + CHECKSUM_AT;
		memset(field, 0, 4);
		uint32_t sum = crc.of(p_data + at, length);
		for (int i = 0; i < 4; i++) {
			field[i] = (uint8_t)(sum >> (8 * i)); // little-endian
		}
		at += length;
	}
}

} // namespace

extern "C" size_t LLVMFuzzerMutate(uint8_t *p_data, size_t p_size, size_t p_max_size);

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t *p_data, size_t p_size, size_t p_max_size, unsigned int p_seed) {
	(void)p_seed;
	size_t size = LLVMFuzzerMutate(p_data, p_size, p_max_size);
	mend_page_checksums(p_data, size);
	return size;
}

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
