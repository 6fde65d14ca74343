// Fuzz target: XM modules loaded by AudioStreamXM from a real file (whole, music only, instruments only), then played for a few hundred ticks through the mixer.

#include "audio/audio_mixer_software.h"
#include "audio/audio_stream_xm.h"
#include "drivers/libc/file_access_posix.h"
#include "fuzz_audio_server.h"
#include "fuzz_support.h"
#include "xm_writer.h"

namespace {

// Loads each input as an XM module from a scratch file, in a way chosen by the input's last byte,
// then plays it in two stages: first through the mixer, then by calling the tick function
// directly. The audio server is made once and kept for all runs, while the stream lives for a
// single run. The seeds are modules put together in memory and turned into file bytes by write.
fuzz::LockedAudioServer *server = nullptr;

std::string input_path() {
	return fuzz::scratch_dir() + "/input.xm";
}

} // namespace

void kestrin_fuzz_init() {
	fuzz::start_engine();
	FileAccessPosix::set_as_default();
	server = new fuzz::LockedAudioServer(1 << 21);
}

void kestrin_fuzz_seeds(fuzz::SeedWriter &p_writer) {
	using namespace xm_test;
	Module m;
	m.channels = 4;
	m.orders = { 0, 1, 0 };
	m.restart = 1;
	Pattern &a = m.add_pattern(32);
	// Every effect once, with notes, instruments and volume-column bytes around them.
	for (int e = 0; e < 26; e++) {
		// Row e holds effect e, on channels 0 to 3 in turn. The parameter wraps at 256: effect 7
		// gets 259, stored as 3.
		a.at(e, e & 3, 4) = make_cell((uint8_t)(1 + e * 3), (uint8_t)(1 + (e & 1)), (uint8_t)(0x10 + e * 9), (uint8_t)e, (uint8_t)(e * 37));
	}
	// Note 97 is the key-off of XM; row 30 is free because the effects end at row 25.
	a.at(30, 0, 4).note = 97;
	Pattern &b = m.add_pattern(16);
	b.packed = false;
	b.at(0, 1, 4) = make_cell(49, 2, 0xF3, 0x0E, 0x93);
	b.at(15, 3, 4) = make_cell(50, 1, 0xA5, 0x0D, 0x02);
	Instrument one = simple_instrument(constant_sample(40, 300));
	one.volume_envelope.points = { { 0, 0 }, { 4, 64 }, { 10, 20 }, { 40, 0 } };
	// In XM, 7 turns on the envelope, its sustain point and its loop; the 1 used for panning below
	// only turns the envelope on.
	one.volume_envelope.type = 7;
	one.volume_envelope.sustain = 1;
	one.volume_envelope.loop_end = 2;
	one.panning_envelope.points = { { 0, 0 }, { 9, 64 } };
	one.panning_envelope.type = 1;
	one.fadeout = 300;
	m.instruments.push_back(one);
	Instrument two;
	Sample s16;
	s16.sixteen = true;
	for (int i = 0; i < 200; i++) {
		// From i = 109 the product passes 32767 and wraps to negative, so the data swings across
		// the whole range.
		s16.data.push_back((int16_t)(i * 301));
	}
	s16.loop = 2;
	s16.loop_start = 20;
	s16.loop_length = 100;
	s16.relative_note = -5;
	s16.finetune = 60;
	two.samples = { s16, Sample(), constant_sample(-20, 50) };
	for (int i = 0; i < 96; i++) {
		// A third of the notes map to the empty middle sample.
		two.note_map[i] = (uint8_t)(i % 3);
	}
	m.instruments.push_back(two);
	m.instruments.push_back(Instrument());
	p_writer.seed("every_effect", write(m));
	m.linear = false;
	m.tempo = 0;
	m.bpm = 0;
	p_writer.seed("amiga_speed_0", write(m));
	Module small;
	small.channels = 1;
	small.add_pattern(0).cells.resize(1);
	small.instruments.push_back(simple_instrument(constant_sample(1, 4)));
	p_writer.seed("zero_rows", write(small));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	if (!fuzz::write_file(input_path(), p_data, p_size)) {
		return 0;
	}
	String path = String::utf8(input_path().c_str());
	AudioStreamXM stream;
	// This byte is also part of the file; an empty input gets mode 0, the whole load.
	uint8_t mode = p_size ? p_data[p_size - 1] : 0;
	Error err;
	if ((mode & 3) == 1) {
		// Only the music's result decides whether to go on; the instruments may fail.
		err = stream.load_song_music(path);
		stream.load_song_instruments(path);
	} else if ((mode & 3) == 2) {
		err = stream.load_song_instruments(path);
	} else {
		err = stream.load_song(path);
	}
	// A failed instruments-only load still goes on, so play also meets a stream without a song.
	if (err != OK && (mode & 3) != 2) {
		return 0;
	}
	stream.play();
	AudioMixerSoftware *mixer = static_cast<AudioMixerSoftware *>(server->get_mixer());
	int buffer[2 * 1024];
	// About 300 ticks at 125 BPM; ticks follow the chunks.
	for (int i = 0; i < 150 && stream.get_status() == AudioStream::PLAY; i++) {
		mixer->mix(buffer, 1024);
	}
	for (int t = 0; t < 300 && stream.get_status() == AudioStream::PLAY; t++) {
		stream.xm_player_process_tick();
	}
	return 0;
}
