// The XM replayer beside libxmp (a test-only oracle, interpolation off): modules from the test writer give the same rows and ticks at the same times, the same volume curve and the same pitch on every tick.
#include <gtest/gtest.h>

#include <xmp.h>

#include <cmath>
#include <cstdlib>

#include "audio/audio_mixer_software.h"
#include "xm_test_support.h"

namespace {

using namespace xm_test;

// One tick as heard: where it starts (in output frames), which row it plays
// and the tick within that row, and the level of the steady part of the tick.
struct Tick {
	int start = 0;
	int pattern = 0;
	int row = 0;
	int frame = 0;
	double level = 0.0;
	double pitch = 0.0; // hertz, from the left side's upward zero crossings
};

// The frequency of a tone from the spacing of its first and last upward zero
// crossings (placed between frames by the straight line through them); 0
// when fewer than three are found.
double pitch_of(const std::vector<double> &p_left) {
	double first = -1.0, last = -1.0;
	int count = 0;
	for (size_t i = 1; i < p_left.size(); i++) {
		double a = p_left[i - 1], b = p_left[i];
		if (a < 0.0 && b >= 0.0) {
			double at = (double)(i - 1) + (-a) / (b - a);
			if (count == 0) {
				first = at;
			}
			last = at;
			count++;
		}
	}
	return count < 3 ? 0.0 : (count - 1) * 44100.0 / (last - first);
}

std::vector<Tick> render_with_libxmp(const std::vector<uint8_t> &p_module, int p_ticks) {
	std::vector<Tick> out;
	xmp_context ctx = xmp_create_context();
	if (xmp_load_module_from_memory(ctx, p_module.data(), (long)p_module.size()) != 0) {
		ADD_FAILURE() << "libxmp refused the module";
		xmp_free_context(ctx);
		return out;
	}
	xmp_start_player(ctx, 44100, 0);
	xmp_set_player(ctx, XMP_PLAYER_INTERP, XMP_INTERP_NEAREST);
	xmp_set_player(ctx, XMP_PLAYER_DSP, 0);
	int position = 0;
	for (int i = 0; i < p_ticks; i++) {
		if (xmp_play_frame(ctx) != 0) {
			break;
		}
		xmp_frame_info info;
		xmp_get_frame_info(ctx, &info);
		Tick t;
		t.start = position;
		t.pattern = info.pattern;
		t.row = info.row;
		t.frame = info.frame;
		int frames = info.buffer_size / 4;
		const int16_t *pcm = static_cast<const int16_t *>(info.buffer);
		double sum = 0.0;
		int n = 0;
		for (int f = frames / 2; f < frames; f++, n++) {
			sum += std::abs(pcm[f * 2]) + std::abs(pcm[f * 2 + 1]);
		}
		t.level = n ? sum / n : 0.0;
		std::vector<double> left;
		for (int f = frames / 4; f < frames; f++) {
			left.push_back(pcm[f * 2]);
		}
		t.pitch = pitch_of(left);
		position += frames;
		out.push_back(t);
	}
	xmp_end_player(ctx);
	xmp_release_module(ctx);
	xmp_free_context(ctx);
	return out;
}

class XmOracle : public XmFixture {
protected:
	// Our stream played through the software mixer chunk by chunk. A tick runs
	// at the start of a chunk; the chunk after it (past the volume ramp) gives
	// its level. Every case keeps a speed of 2 or more, so each tick changes
	// the player's tick counter.
	std::vector<Tick> render_with_stream(const std::string &p_path, int p_ticks) {
		std::vector<Tick> out;
		AudioStreamXM stream;
		EXPECT_EQ(stream.load_song(p_path.c_str()), OK);
		stream.play();
		AudioMixerSoftware *mixer = static_cast<AudioMixerSoftware *>(server->get_mixer());
		XM_PlayerData *pl = stream.get_player();
		XM_Song *song = stream.get_song();
		const int chunk = AudioMixerSoftware::MIX_CHUNK_SIZE;
		std::vector<int> buffer((size_t)chunk * 2);
		int last_tick = pl->tick;
		bool measure_next = false;
		// The two chunks after a tick's own lie wholly inside the tick (a tick
		// is at least 3.4 chunks long at 255 BPM): they give its pitch.
		std::vector<double> left;
		int pitch_chunks = 0;
		for (int c = 0; c < p_ticks * 8 && (int)out.size() <= p_ticks; c++) {
			mixer->mix(buffer.data(), chunk);
			double sum = 0.0;
			for (int f = 0; f < chunk; f++) {
				sum += std::abs(buffer[(size_t)f * 2]) + std::abs(buffer[(size_t)f * 2 + 1]);
			}
			if (measure_next && !out.empty()) {
				out.back().level = sum / chunk;
				measure_next = false;
				pitch_chunks = 2;
				left.clear();
			}
			if (pitch_chunks > 0 && !out.empty()) {
				for (int f = 0; f < chunk; f++) {
					left.push_back(buffer[(size_t)f * 2]);
				}
				if (--pitch_chunks == 0) {
					out.back().pitch = pitch_of(left);
				}
			}
			if (pl->tick != last_tick) {
				last_tick = pl->tick;
				Tick t;
				t.start = c * chunk;
				t.frame = pl->tick - 1;
				t.row = pl->last_request_row;
				for (int p = 0; p < song->pattern_count; p++) {
					if (song->patterns[p] == pl->reader_pattern) {
						t.pattern = p;
					}
				}
				out.push_back(t);
				measure_next = true;
			}
		}
		if (!out.empty() && measure_next) {
			out.pop_back();
		}
		if ((int)out.size() > p_ticks) {
			out.resize((size_t)p_ticks);
		}
		// Our first tick comes one tick length after the start, libxmp's at
		// once: times count from the first tick.
		int first = out.empty() ? 0 : out[0].start;
		for (Tick &t : out) {
			t.start -= first;
		}
		return out;
	}
};

struct OracleCase {
	const char *name;
	Module module;
	int ticks;
	bool compare_levels;
	bool compare_pitch = false;
};

// A looping 8-bit sine of 8 frames a cycle: C-4 sounds at 8363 / 8 Hz.
Sample sine_sample() {
	Sample s;
	for (int i = 0; i < 8; i++) {
		s.data.push_back((int16_t)std::lround(90.0 * std::sin(2.0 * M_PI * (i + 0.5) / 8.0)));
	}
	s.loop = 1;
	s.loop_length = 8;
	return s;
}

Cell play(uint8_t p_note, uint8_t p_instrument, uint8_t p_volume = 0, uint8_t p_effect = 0, uint8_t p_parameter = 0) {
	return make_cell(p_note, p_instrument, p_volume, p_effect, p_parameter);
}

Cell effect(uint8_t p_effect, uint8_t p_parameter, uint8_t p_volume = 0) {
	return play(0, 0, p_volume, p_effect, p_parameter);
}

std::vector<OracleCase> oracle_cases() {
	std::vector<OracleCase> cases;
	{
		OracleCase k{ "notes over two patterns and three orders", Module(), 150, true };
		Module &m = k.module;
		m.channels = 2;
		m.tempo = 3;
		m.orders = { 0, 1, 0 };
		Pattern &a = m.add_pattern(16);
		a.at(0, 0, 2) = play(49, 1);
		a.at(4, 1, 2) = play(52, 1, 0x30);
		a.at(8, 0, 2) = play(56, 1, 0x20);
		a.at(12, 0, 2) = play(97, 0);
		Pattern &b = m.add_pattern(12);
		b.at(0, 0, 2) = play(40, 1, 0x50);
		b.at(6, 1, 2) = play(97, 0);
		m.instruments.push_back(simple_instrument(constant_sample(40)));
		cases.push_back(k);
	}
	{
		OracleCase k{ "speed and tempo changes", Module(), 120, false };
		Module &m = k.module;
		m.channels = 1;
		m.tempo = 4;
		Pattern &a = m.add_pattern(24);
		a.at(0, 0, 1) = play(49, 1, 0, 0x0F, 0x02);
		a.at(5, 0, 1) = effect(0x0F, 0x9A);
		a.at(9, 0, 1) = effect(0x0F, 0x05);
		a.at(14, 0, 1) = effect(0x0F, 0x40);
		a.at(20, 0, 1) = effect(0x0F, 0x03);
		m.instruments.push_back(simple_instrument(constant_sample(40)));
		cases.push_back(k);
	}
	{
		OracleCase k{ "position jumps and pattern breaks", Module(), 140, false };
		Module &m = k.module;
		m.channels = 2;
		m.tempo = 2;
		m.orders = { 0, 1, 2, 1 };
		Pattern &a = m.add_pattern(10);
		a.at(0, 0, 2) = play(49, 1);
		a.at(3, 1, 2) = effect(0x0D, 0x04);
		Pattern &b = m.add_pattern(10);
		b.at(2, 0, 2) = effect(0x0B, 0x02);
		b.at(2, 1, 2) = effect(0x0D, 0x06);
		Pattern &c = m.add_pattern(8);
		c.at(1, 0, 2) = play(50, 1);
		c.at(7, 1, 2) = effect(0x0B, 0x01);
		m.instruments.push_back(simple_instrument(constant_sample(40)));
		cases.push_back(k);
	}
	{
		// Held at its sustain point: after a key off the fade-out counter only
		// ends the note here (it does not scale the volume as it counts down),
		// which the replayer's own tests check.
		OracleCase k{ "volume envelope up to its sustain point", Module(), 120, true };
		Module &m = k.module;
		m.channels = 1;
		m.tempo = 4;
		Pattern &a = m.add_pattern(32);
		a.at(0, 0, 1) = play(49, 1);
		Instrument ins = simple_instrument(constant_sample(60));
		ins.volume_envelope.points = { { 0, 0 }, { 8, 64 }, { 20, 40 }, { 40, 40 }, { 60, 8 } };
		ins.volume_envelope.type = 1 | 2;
		ins.volume_envelope.sustain = 2;
		ins.fadeout = 1024;
		m.instruments.push_back(ins);
		cases.push_back(k);
	}
	{
		OracleCase k{ "a looping volume envelope", Module(), 100, true };
		Module &m = k.module;
		m.channels = 1;
		m.tempo = 5;
		Pattern &a = m.add_pattern(20);
		a.at(0, 0, 1) = play(49, 1);
		Instrument ins = simple_instrument(constant_sample(60));
		ins.volume_envelope.points = { { 0, 64 }, { 6, 16 }, { 18, 56 } };
		ins.volume_envelope.type = 1 | 4;
		ins.volume_envelope.loop_start = 0;
		ins.volume_envelope.loop_end = 2;
		m.instruments.push_back(ins);
		cases.push_back(k);
	}
	{
		OracleCase k{ "volume slides, set volume and the volume column", Module(), 130, true };
		Module &m = k.module;
		m.channels = 1;
		m.tempo = 6;
		Pattern &a = m.add_pattern(24);
		a.at(0, 0, 1) = play(49, 1, 0x50, 0x0A, 0x03);
		a.at(2, 0, 1) = effect(0x0A, 0x00);
		a.at(4, 0, 1) = effect(0x0A, 0x20);
		a.at(6, 0, 1) = effect(0x0C, 0x10);
		// Volume-column slides (6x, 7x) run on every tick of their row here,
		// the oracle's only after the first: only the fine ones are compared.
		a.at(8, 0, 1) = effect(0x0E, 0xA4);
		a.at(9, 0, 1) = effect(0, 0, 0x93);
		a.at(10, 0, 1) = effect(0x0E, 0xB8);
		a.at(11, 0, 1) = effect(0, 0, 0x82);
		a.at(12, 0, 1) = effect(0, 0, 0x84);
		a.at(14, 0, 1) = effect(0x0C, 0x30);
		a.at(16, 0, 1) = effect(0x0E, 0xC2);
		m.instruments.push_back(simple_instrument(constant_sample(60)));
		cases.push_back(k);
	}
	{
		OracleCase k{ "global volume and its slide", Module(), 100, true };
		Module &m = k.module;
		m.channels = 2;
		m.tempo = 5;
		Pattern &a = m.add_pattern(20);
		a.at(0, 0, 2) = play(49, 1);
		a.at(0, 1, 2) = play(61, 1, 0x30);
		a.at(2, 0, 2) = effect(0x10, 0x20);
		a.at(5, 1, 2) = effect(0x11, 0x20);
		a.at(9, 0, 2) = effect(0x11, 0x04);
		m.instruments.push_back(simple_instrument(constant_sample(50)));
		cases.push_back(k);
	}
	for (bool linear : { true, false }) {
		OracleCase k{ linear ? "pitch: notes, slides and arpeggio (linear)" : "pitch: notes, slides and arpeggio (Amiga)", Module(), 160, false, true };
		Module &m = k.module;
		m.channels = 1;
		m.linear = linear;
		m.tempo = 4;
		Pattern &a = m.add_pattern(40);
		a.at(0, 0, 1) = play(49, 1);
		a.at(2, 0, 1) = play(61, 1);
		a.at(4, 0, 1) = play(37, 1);
		a.at(6, 0, 1) = effect(0x01, 0x08);
		a.at(8, 0, 1) = effect(0x02, 0x10);
		a.at(10, 0, 1) = play(49, 1, 0, 0x00, 0x47);
		a.at(14, 0, 1) = play(56, 1);
		a.at(16, 0, 1) = play(49, 1, 0, 0x03, 0x08);
		a.at(22, 0, 1) = effect(0x0E, 0x13);
		a.at(23, 0, 1) = effect(0x0E, 0x25);
		a.at(24, 0, 1) = play(64, 1);
		a.at(26, 0, 1) = play(52, 1, 0, 0x03, 0x20);
		a.at(30, 0, 1) = effect(0x01, 0x04);
		Instrument ins = simple_instrument(sine_sample());
		ins.samples[0].finetune = linear ? 40 : -56;
		m.instruments.push_back(ins);
		cases.push_back(k);
	}
	{
		OracleCase k{ "pitch: vibrato", Module(), 100, false, true };
		Module &m = k.module;
		m.channels = 1;
		m.tempo = 10;
		Pattern &a = m.add_pattern(10);
		a.at(0, 0, 1) = play(49, 1, 0, 0x04, 0x48);
		a.at(1, 0, 1) = effect(0x04, 0x00);
		a.at(2, 0, 1) = effect(0x04, 0x2C);
		a.at(3, 0, 1) = effect(0x04, 0x00);
		a.at(4, 0, 1) = play(0, 0, 0xB6);
		m.instruments.push_back(simple_instrument(sine_sample()));
		cases.push_back(k);
	}
	return cases;
}

TEST_F(XmOracle, RowsTicksVolumesAndPitchAgreeWithLibxmp) {
	for (const OracleCase &k : oracle_cases()) {
		SCOPED_TRACE(k.name);
		std::vector<uint8_t> bytes = write(k.module);
		std::vector<Tick> want = render_with_libxmp(bytes, k.ticks);
		std::vector<Tick> got = render_with_stream(save_bytes(bytes), k.ticks);
		ASSERT_EQ(want.size(), (size_t)k.ticks);
		ASSERT_EQ(got.size(), (size_t)k.ticks);
		int mismatches = 0;
		for (int i = 0; i < k.ticks && mismatches < 5; i++) {
			const Tick &w = want[(size_t)i], &g = got[(size_t)i];
			if (w.pattern != g.pattern || w.row != g.row || w.frame != g.frame) {
				mismatches++;
				ADD_FAILURE() << "tick " << i << ": libxmp pattern " << w.pattern << " row " << w.row << " tick " << w.frame << ", ours " << g.pattern << " row "
							  << g.row << " tick " << g.frame;
			}
			// Ours runs at a chunk boundary, so within a chunk of the tick's time
			// either way (the first tick being late by up to a chunk too); the
			// chunk length is counted in whole microseconds, a little more later
			// in the song.
			int late = g.start - w.start;
			if (late < -(AudioMixerSoftware::MIX_CHUNK_SIZE + 64) || late > AudioMixerSoftware::MIX_CHUNK_SIZE + 64) {
				mismatches++;
				ADD_FAILURE() << "tick " << i << " starts at frame " << g.start << ", libxmp's at " << w.start;
			}
		}
		if (k.compare_pitch) {
			int sounding = 0;
			for (const Tick &t : want) {
				sounding += t.pitch > 0.0 ? 1 : 0;
			}
			EXPECT_GE(sounding, k.ticks * 9 / 10) << "the tone is measured on almost every tick";
			mismatches = 0;
			for (int i = 0; i < k.ticks && mismatches < 5; i++) {
				double w = want[(size_t)i].pitch, g = got[(size_t)i].pitch;
				if (std::fabs(g - w) > 0.01 * w + 2.0) {
					mismatches++;
					ADD_FAILURE() << "tick " << i << " (row " << want[(size_t)i].row << " tick " << want[(size_t)i].frame << "): pitch " << g << " Hz, libxmp's "
								  << w << " Hz";
				}
			}
		}
		if (!k.compare_levels) {
			continue;
		}
		// The two mixers scale differently: fit one factor, then every tick's
		// level must follow the oracle's within 3% of the loudest.
		double cross = 0.0, self = 0.0, loudest = 0.0;
		for (int i = 0; i < k.ticks; i++) {
			cross += got[(size_t)i].level * want[(size_t)i].level;
			self += want[(size_t)i].level * want[(size_t)i].level;
			loudest = std::max(loudest, got[(size_t)i].level);
		}
		ASSERT_GT(self, 0.0);
		double scale = cross / self;
		mismatches = 0;
		for (int i = 0; i < k.ticks && mismatches < 5; i++) {
			double expected = want[(size_t)i].level * scale;
			if (std::fabs(got[(size_t)i].level - expected) > 0.03 * loudest) {
				mismatches++;
				ADD_FAILURE() << "tick " << i << " (row " << want[(size_t)i].row << " tick " << want[(size_t)i].frame << "): level " << got[(size_t)i].level
							  << ", oracle's scaled " << expected;
			}
		}
	}
}

} // namespace
