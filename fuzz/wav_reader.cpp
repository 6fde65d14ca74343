// Fuzz target: WAV files read by AudioFormatLoaderWAV from a real file into the sample store, and every sample it accepts played through the mixer with loops and steps taken from the input.
#include <string.h>

#include "audio/audio_mixer_software.h"
#include "audio/audio_sample_manager_software.h"
#include "drivers/libc/file_access_posix.h"
#include "fileio/audio_loader_wav.h"
#include "fuzz_support.h"

namespace {

// Passes each input through a scratch file to the WAV loader and, when that gives back a sample
// id, mixes the sample once and destroys it. The store and the mixer are made once at start-up and
// serve all later runs, so a run stops its voice and frees its sample before it returns. The input
// has two uses: its bytes are the file, and its last eight, read backwards, are the play settings.
// The seeds are small WAV files built in memory.
AudioSampleManagerSoftware *store = nullptr;
AudioMixerSoftware *mixer = nullptr;

std::string input_path() {
	return fuzz::scratch_dir() + "/input.wav";
}

// Low byte first, as RIFF stores numbers: 44100 (0xAC44) becomes 44 AC. Bits above the lowest 16
// are dropped.
void put16(fuzz::Bytes &r_out, uint32_t p_value) {
	r_out.push_back((uint8_t)(p_value & 0xFF));
	r_out.push_back((uint8_t)(p_value >> 8));
}

void put32(fuzz::Bytes &r_out, uint32_t p_value) {
	put16(r_out, p_value & 0xFFFF);
	put16(r_out, p_value >> 16);
}

// p_id must have at least four characters. No pad byte is written, so bodies need an even length,
// as those of the seeds have.
void put_chunk(fuzz::Bytes &r_out, const char *p_id, const fuzz::Bytes &p_body) {
	r_out.insert(r_out.end(), p_id, p_id + 4);
	put32(r_out, (uint32_t)p_body.size());
	r_out.insert(r_out.end(), p_body.begin(), p_body.end());
}

fuzz::Bytes wav(int p_channels, uint32_t p_rate, int p_bits, int p_frames, bool p_list) {
	fuzz::Bytes fmt;
	put16(fmt, 1);
	put16(fmt, (uint32_t)p_channels);
	put32(fmt, p_rate);
	// Bytes per second, then bytes per frame: 44100 Hz, 2 channels and 16 bits give 176400 and 4.
	put32(fmt, p_rate * (uint32_t)(p_channels * p_bits / 8));
	put16(fmt, (uint32_t)(p_channels * p_bits / 8));
	put16(fmt, (uint32_t)p_bits);
	fuzz::Bytes data;
	for (int i = 0; i < p_frames * p_channels * (p_bits / 8); i++) {
		data.push_back((uint8_t)(i * 37 + 11));
	}
	fuzz::Bytes chunks;
	if (p_list) {
		put_chunk(chunks, "LIST", { 'I', 'N', 'F', 'O' });
	}
	put_chunk(chunks, "fmt ", fmt);
	put_chunk(chunks, "data", data);
	fuzz::Bytes out = { 'R', 'I', 'F', 'F' };
	// The RIFF size leaves out its own 8-byte header but counts the "WAVE" tag, hence the 4.
	put32(out, (uint32_t)(chunks.size() + 4));
	out.insert(out.end(), { 'W', 'A', 'V', 'E' });
	out.insert(out.end(), chunks.begin(), chunks.end());
	return out;
}

// Plays the sample for a few chunks: loop kind, loop points and speed come
// from the input's last bytes, so the reads at the sample's ends are reached.
void play(int p_id, const uint8_t *p_data, size_t p_size) {
	uint8_t tail[8] = { 0 };
	for (size_t i = 0; i < 8 && i < p_size; i++) {
		tail[i] = p_data[p_size - 1 - i];
	}
	int size = store->get_size(p_id);
	// Modulo size + 1 lets a loop point equal the size, one past the last frame, and avoids
	// dividing by zero for an empty sample.
	store->set_loop_end(p_id, (int)(((uint32_t)tail[1] << 8 | tail[2]) % (uint32_t)(size + 1)));
	store->set_loop_begin(p_id, (int)(((uint32_t)tail[3] << 8 | tail[4]) % (uint32_t)(size + 1)));
	store->set_loop_type(p_id, (AudioSampleLoopType)(tail[0] % 3));
	int voice = mixer->voice_alloc(p_id, 0);
	mixer->voice_set_speed(voice, (uint32_t)tail[5] << 16 | (uint32_t)tail[6] << 8 | tail[7]);
	mixer->voice_set_pan(voice, tail[6], 0);
	int buffer[2 * 700];
	mixer->mix(buffer, 700);
	mixer->voice_stop(voice);
}

} // namespace

void kestrin_fuzz_init() {
	fuzz::start_engine();
	store = new AudioSampleManagerSoftware(1 << 23);
	mixer = new AudioMixerSoftware;
}

void kestrin_fuzz_seeds(fuzz::SeedWriter &p_writer) {
	p_writer.seed("mono8", wav(1, 8000, 8, 40, false));
	p_writer.seed("stereo16", wav(2, 44100, 16, 300, true));
	p_writer.seed("mono24", wav(1, 48000, 24, 100, false));
	p_writer.seed("stereo32", wav(2, 96000, 32, 64, true));
	p_writer.seed("one_frame", wav(2, 22050, 16, 1, false));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	if (!fuzz::write_file(input_path(), p_data, p_size)) {
		return 0;
	}
	FileAccessPosix file;
	AudioFormatLoaderWAV loader;
	int id = loader.load_sample(String::utf8(input_path().c_str()), &file);
	if (id >= 0) {
		play(id, p_data, p_size);
		store->destroy(id);
	}
	return 0;
}
