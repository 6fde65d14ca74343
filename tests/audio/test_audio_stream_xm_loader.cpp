// The XM song loader: modules written by the test writer load into the song record and the sample store as laid out; truncated and hostile files are refused with nothing left behind.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "audio/audio_sample_manager.h"
#include "xm_test_support.h"

namespace {

using namespace xm_test;

class XmLoader : public XmFixture {
protected:
	AudioSampleManager *store() { return AudioSampleManager::get_singleton(); }
	// Counts the slots in use. Tests compare the number before and after a load, so samples that
	// were already there do not matter.
	int live_samples() {
		int n = 0;
		for (int i = 0; i < 256; i++) {
			n += store()->check(i) ? 1 : 0;
		}
		return n;
	}
	std::vector<int16_t> sample_values(int p_id) {
		int frames = store()->get_size(p_id);
		std::vector<int16_t> out((size_t)frames);
		// The store hands data out in the sample's own width. Eight-bit data goes through a byte
		// buffer and is widened value by value; written straight into out, two frames would share
		// each element.
		if (store()->get_format(p_id) == AUDIO_SAMPLE_FORMAT_PCM16) {
			store()->retrieve_data(p_id, out.data());
		} else {
			std::vector<int8_t> bytes((size_t)frames);
			store()->retrieve_data(p_id, bytes.data());
			for (int i = 0; i < frames; i++) {
				out[(size_t)i] = bytes[(size_t)i];
			}
		}
		return out;
	}
	// A module of two patterns and one instrument of two samples, every part used.
	Module full_module() {
		Module m;
		m.channels = 2;
		m.orders = { 1, 0, 1 };
		Pattern &p0 = m.add_pattern(4);
		p0.at(0, 0, 2).note = 49;
		p0.at(0, 0, 2).instrument = 1;
		Pattern &p1 = m.add_pattern(8);
		p1.at(3, 1, 2).effect = 0x0A;
		p1.at(3, 1, 2).parameter = 0x21;
		Instrument ins;
		Sample a;
		// The file stores differences that wrap in a byte: from 127 to -127 is -254, written as
		// 0x02. These values fail if the loader sums in a wider type without cutting back.
		a.data = { 127, -127, 5, 0, -3 };
		Sample b;
		b.sixteen = true;
		for (int i = 0; i < 40; i++) {
			b.data.push_back((int16_t)(i * 1500 - 30000));
		}
		b.loop = 2;
		b.loop_start = 10;
		b.loop_length = 20;
		b.relative_note = 12;
		b.finetune = -37;
		ins.samples = { a, b };
		// The lower half of the keyboard plays sample 0 and the upper half sample 1, so a shifted
		// or swapped map shows up at entry 48.
		for (int i = 48; i < 96; i++) {
			ins.note_map[i] = 1;
		}
		// Position 300 does not fit in eight bits, so it shows whether the packed point keeps the
		// ninth.
		ins.volume_envelope.points = { { 0, 64 }, { 10, 32 }, { 300, 0 } };
		ins.volume_envelope.type = 3;
		ins.volume_envelope.sustain = 1;
		ins.panning_envelope.points = { { 0, 32 } };
		ins.panning_envelope.type = 5;
		ins.fadeout = 1234;
		ins.vibrato_type = 2;
		ins.vibrato_sweep = 3;
		ins.vibrato_depth = 4;
		ins.vibrato_rate = 5;
		m.instruments.push_back(ins);
		return m;
	}
};

// The store's rate for a sample: the linear frequency of its period, worked
// out here from the power of two rather than the table.
int c5_rate(int p_relative_note, int p_finetune) {
	// The division drops the fraction towards zero: finetune -37 gives -18, so relative note 12
	// has period 4608 - 768 + 18 = 3858. Relative note 100 would give -1792, and the hold at 0
	// makes that the top rate of 535232.
	int period = 4608 - 64 * p_relative_note - p_finetune / 2;
	if (period < 0) {
		period = 0;
	}
	uint32_t base = (uint32_t)std::floor(535232.0 * std::pow(2.0, -(period % 768) / 768.0));
	return (int)(base >> (period / 768));
}

TEST_F(XmLoader, HeaderFields) {
	struct Case {
		int channels_field, channels;
		uint16_t restart;
		int orders;
		int restart_loaded;
	};
	// A channel field of 0 loads as 32, and 0x120 loads as its low byte, 0x20 = 32. A restart
	// position must be below the song length: 2 of 3 orders is kept, while 3 and 7 become 0.
	const Case cases[] = { { 4, 4, 0, 3, 0 }, { 1, 1, 2, 3, 2 }, { 32, 32, 3, 3, 0 }, { 0, 32, 7, 3, 0 }, { 0x120, 32, 1, 2, 1 } };
	for (const Case &k : cases) {
		SCOPED_TRACE("channels " + std::to_string(k.channels_field));
		Module m;
		// Twenty characters fill the name field with no room for a terminator, so the comparison
		// below also shows that the loaded name is ended properly.
		m.name = "Twenty characters!!!";
		m.channels = k.channels_field;
		m.restart = k.restart;
		m.orders.assign((size_t)k.orders, 0);
		m.orders[0] = 2;
		// Only the one-channel case uses Amiga periods, so both states of flag 0x80 are covered.
		m.linear = k.channels_field != 1;
		m.tempo = 3;
		m.bpm = 140;
		AudioStreamXM stream;
		ASSERT_EQ(stream.load_song(save_module(m).c_str()), OK);
		XM_Song *s = stream.get_song();
		EXPECT_STREQ(s->name, "Twenty characters!!!");
		// The low five bits hold the channel count less one, which is how 32 fits in them.
		EXPECT_EQ((s->flags & 31) + 1, k.channels);
		EXPECT_EQ((bool)(s->flags & 0x80), m.linear);
		EXPECT_EQ(s->song_length, k.orders);
		EXPECT_EQ(s->restart_position, k.restart_loaded);
		EXPECT_EQ(s->speed, 3);
		EXPECT_EQ(s->bpm, 140);
		EXPECT_EQ(s->order_table[0], 2);
		EXPECT_EQ(stream.get_name(), String("Twenty characters!!!"));
	}
}

TEST_F(XmLoader, InstrumentsAndSamplesReachTheStore) {
	Module m = full_module();
	AudioStreamXM stream;
	ASSERT_EQ(stream.load_song(save_module(m).c_str()), OK);
	XM_Song *s = stream.get_song();
	ASSERT_EQ(s->pattern_count, 2);
	ASSERT_EQ(s->instrument_count, 1);
	XM_Instrument *ins = s->instruments[0];
	ASSERT_NE(ins, nullptr);
	ASSERT_EQ(ins->sample_count, 2);
	EXPECT_EQ(ins->fadeout, 1234);
	EXPECT_EQ(ins->vibrato_type, 2);
	EXPECT_EQ(ins->vibrato_sweep, 3);
	EXPECT_EQ(ins->vibrato_depth, 4);
	EXPECT_EQ(ins->vibrato_rate, 5);
	for (int n = 0; n < 96; n++) {
		// Two map entries share a byte, the even one in the low nibble. Entry 48 is the low half
		// of byte 24.
		int nibble = (n & 1) ? ins->note_sample_map[n / 2] >> 4 : ins->note_sample_map[n / 2] & 15;
		EXPECT_EQ(nibble, m.instruments[0].note_map[n]) << "map entry " << n;
	}
	// The point count sits in the low bits, and the file's type bits 1, 2 and 4 become 0x80, 0x20
	// and 0x40. Type 3 is on with sustain; type 5 is on with a loop.
	EXPECT_EQ(ins->volume_envelope.flags, 3 | 0x80 | 0x20);
	EXPECT_EQ(ins->panning_envelope.flags, 1 | 0x80 | 0x40);
	EXPECT_EQ(ins->volume_envelope.sustain_point, 1);
	EXPECT_EQ(ins->volume_envelope.points[1], (32 << 9) | 10);
	EXPECT_EQ(ins->volume_envelope.points[2], 300) << "value 0, position in the low 9 bits";

	const XM_Sample &a = ins->samples[0];
	ASSERT_GE(a.sample_id, 0);
	EXPECT_EQ(store()->get_format(a.sample_id), AUDIO_SAMPLE_FORMAT_PCM8);
	EXPECT_EQ(sample_values(a.sample_id), m.instruments[0].samples[0].data) << "8-bit differences 0x7F, 0x02 give 127, -127";
	EXPECT_EQ(store()->get_loop_type(a.sample_id), AUDIO_SAMPLE_LOOP_NONE);
	EXPECT_EQ(store()->get_c5_freq(a.sample_id), 8363);

	const XM_Sample &b = ins->samples[1];
	ASSERT_GE(b.sample_id, 0);
	EXPECT_EQ(store()->get_format(b.sample_id), AUDIO_SAMPLE_FORMAT_PCM16);
	EXPECT_EQ(sample_values(b.sample_id), m.instruments[0].samples[1].data);
	EXPECT_EQ(store()->get_loop_type(b.sample_id), AUDIO_SAMPLE_LOOP_PING_PONG);
	EXPECT_EQ(store()->get_loop_begin(b.sample_id), 10) << "16-bit loops are in frames";
	// The end is start plus length, 10 + 20, so it is one past the last looped frame.
	EXPECT_EQ(store()->get_loop_end(b.sample_id), 30);
	EXPECT_EQ(store()->get_c5_freq(b.sample_id), c5_rate(12, -37));
	EXPECT_EQ(b.relative_note, 12);
	EXPECT_EQ(b.finetune, -37);
}

TEST_F(XmLoader, SampleRatesAndLoopKinds) {
	struct Case {
		int relative, finetune;
		uint8_t loop;
		uint32_t loop_length;
		AudioSampleLoopType expected;
	};
	// Loop kind 3 is not one of the two known kinds, and a forward loop of length 0 has nothing to
	// repeat; both load as no loop. The tuning values run from far below to far above the middle,
	// and the last one hits the lower limit of the period.
	const Case cases[] = { { 0, 0, 0, 10, AUDIO_SAMPLE_LOOP_NONE }, { -12, 0, 1, 10, AUDIO_SAMPLE_LOOP_FORWARD },
		{ 24, 127, 2, 10, AUDIO_SAMPLE_LOOP_PING_PONG }, { -50, -128, 3, 10, AUDIO_SAMPLE_LOOP_NONE },
		{ 100, 0, 1, 0, AUDIO_SAMPLE_LOOP_NONE } };
	for (const Case &k : cases) {
		SCOPED_TRACE("relative " + std::to_string(k.relative) + " finetune " + std::to_string(k.finetune));
		Module m;
		Sample s = constant_sample(3, 50);
		s.relative_note = (int8_t)k.relative;
		s.finetune = (int8_t)k.finetune;
		s.loop = k.loop;
		s.loop_length = k.loop_length;
		m.instruments.push_back(simple_instrument(s));
		AudioStreamXM stream;
		ASSERT_EQ(stream.load_song(save_module(m).c_str()), OK);
		int id = stream.get_song()->instruments[0]->samples[0].sample_id;
		EXPECT_EQ(store()->get_c5_freq(id), c5_rate(k.relative, k.finetune));
		EXPECT_EQ(store()->get_loop_type(id), k.expected);
	}
}

TEST_F(XmLoader, EmptySamplesAndInstrumentsGetNoEntry) {
	Module m;
	Instrument ins;
	Sample empty;
	Sample data = constant_sample(-9, 7);
	// The empty sample comes first, so any data wrongly read for it would shift the values of the
	// second.
	ins.samples = { empty, data };
	m.instruments.push_back(Instrument()); // no samples at all
	m.instruments.push_back(ins);
	AudioStreamXM stream;
	int before = live_samples();
	ASSERT_EQ(stream.load_song(save_module(m).c_str()), OK);
	XM_Song *s = stream.get_song();
	ASSERT_EQ(s->instrument_count, 2);
	// An instrument without samples keeps its number but has no record, so code that walks the
	// table has to expect null.
	EXPECT_EQ(s->instruments[0], nullptr);
	ASSERT_NE(s->instruments[1], nullptr);
	EXPECT_EQ(s->instruments[1]->samples[0].sample_id, -1);
	EXPECT_EQ(sample_values(s->instruments[1]->samples[1].sample_id), data.data) << "no data bytes are read for an empty sample";
	EXPECT_EQ(live_samples(), before + 1);
	stream.clear_song();
	EXPECT_EQ(live_samples(), before) << "clearing destroys the song's samples";
	// The song record belongs to the stream and outlives the clearing, so the pointer taken
	// earlier is still good and shows the default tempo and speed.
	EXPECT_EQ(s->instrument_count, 0);
	EXPECT_EQ(s->bpm, 125);
	EXPECT_EQ(s->speed, 6);
}

TEST_F(XmLoader, PartialLoadsKeepTheOtherPart) {
	Module m = full_module();
	Module other;
	other.channels = 6;
	other.name = "other";
	other.add_pattern(2).cells[0].note = 30;
	other.instruments.push_back(simple_instrument(constant_sample(1, 5)));
	std::string full = save_module(m), second = save_module(other);
	AudioStreamXM stream;
	ASSERT_EQ(stream.load_song(full.c_str()), OK);
	// The address is kept to show later that loading only the music leaves the very same
	// instrument record in place, not a reloaded copy.
	XM_Instrument *kept = stream.get_song()->instruments[0];
	ASSERT_EQ(stream.load_song_music(second.c_str()), OK);
	XM_Song *s = stream.get_song();
	EXPECT_EQ(s->pattern_count, 1);
	EXPECT_EQ((s->flags & 31) + 1, 6);
	EXPECT_STREQ(s->name, "other");
	EXPECT_EQ(s->instrument_count, 1);
	EXPECT_EQ(s->instruments[0], kept);
	EXPECT_EQ(stream.get(String("file")).get_string(), String(full.c_str())) << "only a whole load names the file";

	// The other way round: the instruments are replaced while the name and the single pattern of
	// the second module stay.
	ASSERT_EQ(stream.load_song_instruments(full.c_str()), OK);
	EXPECT_EQ(s->pattern_count, 1);
	EXPECT_STREQ(s->name, "other");
	ASSERT_EQ(s->instrument_count, 1);
	EXPECT_EQ(s->instruments[0]->sample_count, 2);
}

TEST_F(XmLoader, PatternCountOf256LoadsNoPatterns) {
	Module m;
	std::vector<uint8_t> bytes = write(m);
	// The pattern count is a 16-bit little-endian field at offset 70, so these two bytes make 256.
	// Its low byte is 0, and the load succeeds with no patterns.
	bytes[70] = 0;
	bytes[71] = 1;
	AudioStreamXM stream;
	ASSERT_EQ(stream.load_song(save_bytes(bytes).c_str()), OK);
	EXPECT_EQ(stream.get_song()->pattern_count, 0);
}

TEST_F(XmLoader, RefusedFiles) {
	AudioStreamXM stream;
	EXPECT_EQ(stream.load_song((folder.path() + "/missing.xm").c_str()), ERR_FILE_CANT_OPEN);
	EXPECT_EQ(stream.load_song(folder.path().c_str()), ERR_FILE_CANT_OPEN);

	Module m;
	std::vector<uint8_t> bytes = write(m);
	// The format has 0x1A here, after 17 bytes of identification and 20 of name. Any other value
	// means the file is not an XM module.
	bytes[37] = 0x1B;
	EXPECT_EQ(stream.load_song(save_bytes(bytes).c_str()), ERR_FILE_UNRECOGNIZED);

	m.channels = 33;
	m.orders = { 0, 0 };
	m.restart = 1;
	EXPECT_EQ(stream.load_song(save_module(m).c_str()), ERR_FILE_CORRUPT);
	// The refused file's length and restart position are still in the song record: these header
	// fields are stored before the load fails and are not undone.
	EXPECT_EQ(stream.get_song()->song_length, 2);
	EXPECT_EQ(stream.get_song()->restart_position, 1);

	Module many;
	Instrument ins;
	// One more than the 16 samples that a map nibble, 0 to 15, can name.
	ins.samples.assign(17, constant_sample(1, 4));
	many.instruments.push_back(ins);
	int before = live_samples();
	EXPECT_EQ(stream.load_song(save_module(many).c_str()), ERR_FILE_CORRUPT);
	EXPECT_EQ(live_samples(), before);
	EXPECT_EQ(stream.get_song()->instrument_count, 0);
	EXPECT_EQ(stream.get(String("file")).get_string(), String()) << "a failed load keeps the previous file name";
}

TEST_F(XmLoader, EveryTruncationIsRefusedWithNothingLeft) {
	std::vector<uint8_t> bytes = write(full_module());
	int before = live_samples();
	AudioStreamXM stream;
	// One stream takes all the cuts in turn, so anything a failed load left behind would show in
	// the counts of this or a later round.
	for (size_t cut = 0; cut < bytes.size(); cut++) {
		std::vector<uint8_t> part(bytes.begin(), bytes.begin() + (long)cut);
		Error err = stream.load_song(save_bytes(part).c_str());
		EXPECT_NE(err, OK) << "cut at " << cut;
		XM_Song *s = stream.get_song();
		EXPECT_EQ(s->instrument_count, 0) << "cut at " << cut;
		EXPECT_EQ(live_samples(), before) << "cut at " << cut;
		// From 336 bytes on the whole header is there and the pattern count can be read, so a
		// later failure has to take it back.
		if (err != ERR_FILE_UNRECOGNIZED && cut >= 336) {
			EXPECT_EQ(s->pattern_count, 0) << "cut at " << cut;
		}
	}
	// The uncut file loads, which proves that the refusals above came from the cuts and not from
	// the module itself.
	ASSERT_EQ(stream.load_song(save_bytes(bytes).c_str()), OK);
}

TEST_F(XmLoader, HostileSizesAreRefusedQuickly) {
	struct Case {
		const char *name;
		size_t offset; // in the file of full_module
		uint32_t value;
		int width;
	};
	// Offsets: header 60, first pattern 336, its rows 341, its size 343;
	// the instrument follows the two patterns.
	std::vector<uint8_t> plain = write(full_module());
	// A pattern is a 9-byte header and its packed data, whose size is the last two header bytes,
	// low byte first. Adding both leads to the next pattern and then to the instrument. The
	// offsets are worked out from the written file, so they follow any change to full_module.
	size_t pattern1 = 336 + 9 + ((size_t)plain[343] | ((size_t)plain[344] << 8));
	size_t instrument = pattern1 + 9 + ((size_t)plain[pattern1 + 7] | ((size_t)plain[pattern1 + 8] << 8));
	size_t sample0 = instrument + 263;
	const Case cases[] = {
		{ "header size", 60, 0xFFFFFFF0u, 4 },
		{ "pattern header length", 336, 0x7FFFFFFFu, 4 },
		{ "pattern rows", 341, 0xFFFF, 2 },
		{ "pattern data size", 343, 0xFFFF, 2 },
		{ "instrument header size", instrument, 0xFFFFFFFFu, 4 },
		{ "sample count", instrument + 27, 0xFFFF, 2 },
		{ "sample length", sample0, 0xFFFFFFFFu, 4 },
		{ "sample loop start", sample0 + 4, 0xFFFFFFF0u, 4 },
		{ "sample loop length", sample0 + 8, 0xFFFFFFF0u, 4 },
	};
	for (const Case &k : cases) {
		SCOPED_TRACE(k.name);
		std::vector<uint8_t> bytes = plain;
		for (int i = 0; i < k.width; i++) {
			// Fields are little-endian, so the lowest byte goes first, and width keeps a 16-bit
			// field from running into its neighbour.
			bytes[k.offset + (size_t)i] = (uint8_t)(k.value >> (8 * i));
		}
		AudioStreamXM stream;
		auto start = std::chrono::steady_clock::now();
		Error err = stream.load_song(save_bytes(bytes).c_str());
		double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
		// A size taken at its word could mean a huge allocation or a very long loop. The generous
		// limit catches that without depending on the speed of the machine.
		EXPECT_LT(seconds, 2.0);
		if (err == OK) {
			// Only the loop fields and the row count may be accepted: loops are cut to the data.
			XM_Song *s = stream.get_song();
			ASSERT_EQ(s->instrument_count, 1);
			int id = s->instruments[0]->samples[0].sample_id;
			// Sample 0 is the one whose loop fields were overwritten. It has 5 frames, so a loop
			// end beyond 5 would let the mixer read past its data.
			EXPECT_LE(store()->get_loop_end(id), store()->get_size(id));
		}
	}
}

} // namespace
