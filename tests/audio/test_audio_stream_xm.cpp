// The XM replayer and its effects: tick timing, row and order advance, note triggering, periods and frequencies, every effect of a table of cases and the envelopes, each checked against values worked out from the format's rules.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "audio/audio_mixer.h"
#include "types/iapi/iapi_persist.h"
#include "xm_test_support.h"

namespace {

using namespace xm_test;

class XmReplayer : public XmFixture {
protected:
	AudioMixer *mixer() { return server->get_mixer(); }

	// One instrument of a looping constant sample, as many orders of one pattern as asked.
	Module song_of(const std::vector<std::vector<Cell> > &p_rows, int p_channels = 1) {
		// A row may hold fewer cells than there are channels, or none; whatever is not given stays
		// as add_pattern left it. The pattern gets exactly as many rows as asked, so a short song
		// comes round to its first row again quickly, and tests that count ticks have to allow for
		// that.
		Module m;
		m.channels = p_channels;
		Pattern &p = m.add_pattern((int)p_rows.size());
		for (size_t r = 0; r < p_rows.size(); r++) {
			for (size_t c = 0; c < p_rows[r].size(); c++) {
				p.at((int)r, (int)c, p_channels) = p_rows[r][c];
			}
		}
		m.instruments.push_back(simple_instrument(constant_sample(60)));
		return m;
	}
	// Instrument 1 is the one song_of adds, so a plain note sounds without naming it. A bare key
	// off passes instrument 0 instead, as in note(97, 0, 0, 0).
	static Cell note(uint8_t p_note, uint8_t p_effect = 0, uint8_t p_parameter = 0, uint8_t p_instrument = 1) {
		return make_cell(p_note, p_instrument, 0, p_effect, p_parameter);
	}
	// ASSERT macros return from the function they stand in and need it to return void, so the
	// stream is passed by reference rather than handed back. The PLAY check matters because play()
	// leaves a stream stopped when its song has length 0.
	void start(AudioStreamXM &p_stream, const Module &p_module) {
		ASSERT_EQ(p_stream.load_song(save_module(p_module).c_str()), OK);
		p_stream.play();
		ASSERT_EQ(p_stream.get_status(), AudioStream::PLAY);
	}
	XM_Channel &channel(AudioStreamXM &p_stream, int p_index = 0) { return p_stream.get_player()->channels[p_index]; }
};

TEST_F(XmReplayer, TickLengthFollowsTheTempo) {
	AudioStreamXM stream;
	struct Case {
		int bpm, usec;
	};
	// A tick lasts 2500000 / bpm microseconds with the fraction dropped: 2500000 / 255 = 9803.9
	// gives 9803. A bpm of 0 cannot be divided by and gets the 20000 of bpm 125.
	for (Case k : { Case{ 125, 20000 }, Case{ 255, 9803 }, Case{ 32, 78125 }, Case{ 0, 20000 } }) {
		stream.get_player()->bpm = (uint8_t)k.bpm;
		EXPECT_EQ(stream.tick_usec(), k.usec) << "bpm " << k.bpm;
	}
}

TEST_F(XmReplayer, TheClockRunsTicksAtChunkBoundaries) {
	Module m = song_of({ { note(49) } });
	// The loop below feeds 40 x 5804 = 232160 us, which is 11 ticks. At 30 ticks a row they all
	// fall in one row, so the tick counter does not start again and every tick shows as a change.
	m.tempo = 30;
	AudioStreamXM stream;
	start(stream, m);
	XM_PlayerData *pl = stream.get_player();
	int ticks_seen = 0;
	unsigned int elapsed = 0;
	std::vector<unsigned int> tick_times;
	int last_tick = pl->tick;
	// Chunks of 5804 us, as the mixer announces 256 frames at 44100 Hz.
	for (int i = 0; i < 40; i++) {
		stream.mixer_tick_callback(5804);
		elapsed += 5804;
		// A chunk is shorter than a tick, so at most one tick can run in each call and comparing
		// the counter once per chunk misses none.
		if (pl->tick != last_tick) {
			ticks_seen++;
			tick_times.push_back(elapsed);
			last_tick = pl->tick;
		}
	}
	ASSERT_GE(tick_times.size(), 5u);
	// The remainder carries over, so tick k runs in the first chunk that
	// reaches k x 20000 us of playing time.
	for (size_t i = 0; i < tick_times.size(); i++) {
		// Rounding up finds the chunk. Tick 1 is due at 20000, so chunk 4 runs it at 23216; tick 2
		// is due at 40000, so chunk 7 runs it at 40628. Dropping the 3216 us left over after tick
		// 1 would delay tick 2 to chunk 8.
		unsigned int due = 20000u * (unsigned int)(i + 1);
		unsigned int chunk = (due + 5803u) / 5804u;
		EXPECT_EQ(tick_times[i], chunk * 5804u) << "tick " << i;
	}
	(void)ticks_seen;
	stream.pause();
	int before = pl->tick;
	// Five ticks' worth of time in one call, so a paused stream that still counted time would move
	// the tick counter here.
	stream.mixer_tick_callback(100000);
	EXPECT_EQ(pl->tick, before) << "no ticks while paused";
}

TEST_F(XmReplayer, RowsLastSpeedTicks) {
	for (int speed : { 6, 1, 0 }) {
		SCOPED_TRACE("speed " + std::to_string(speed));
		// Reading a row moves current_row on, and reading the last one takes it back to 0. With
		// four rows the value differs after each read, also at the wrap; a pattern of one row
		// would show 0 both times.
		Module m = song_of({ { note(49) }, {}, {}, {} });
		m.tempo = (uint16_t)speed;
		AudioStreamXM stream;
		start(stream, m);
		XM_PlayerData *pl = stream.get_player();
		std::vector<int> row_starts;
		for (int t = 0; t < 20; t++) {
			int row = pl->current_row;
			stream.xm_player_process_tick();
			// The change appears on the tick that reads the row, not on the last tick of the row
			// before. At speed 6 the recorded starts are therefore 0, 6, 12 and 18.
			if (pl->current_row != row || speed == 0) {
				row_starts.push_back(t);
			}
		}
		int per_row = speed == 0 ? 1 : speed;
		for (size_t i = 0; i < row_starts.size(); i++) {
			EXPECT_EQ(row_starts[i], (int)i * per_row);
		}
	}
}

TEST_F(XmReplayer, VolumeReachesTheVoice) {
	struct Case {
		float music_volume;
		int voice_volume;
	};
	// floor(floor(64 * 255 / 64) * 64 * stream / 16384), the stream volume
	// being 255 x the music volume held to 0..255.
	const Case cases[] = { { 1.0f, 254 }, { 0.5f, 126 }, { 1.5f, 254 }, { 1.2f, 254 }, { 2.0f, 254 }, { 1e10f, 254 }, { INFINITY, 254 },
		{ -1.0f, 0 }, { NAN, 0 } };
	// Full volume gives 255 x 64 x 255 / 16384 = 254.003, hence 254 and not 255. At 0.5 the stream
	// volume is 127.5 cut to 127, and 255 x 64 x 127 / 16384 = 126.5 gives 126. Values above 1,
	// infinity included, end like 1, while negative values and NaN end as silence.
	for (const Case &k : cases) {
		SCOPED_TRACE("music volume " + std::to_string(k.music_volume));
		server->set_music_volume(k.music_volume);
		AudioStreamXM stream;
		start(stream, song_of({ { note(49) } }));
		// One whole tick at bpm 125. The voice exists and has its volume only after the first row
		// has been read, so the checks have to follow this call.
		stream.mixer_tick_callback(20000);
		ASSERT_TRUE(channel(stream).active);
		EXPECT_EQ(mixer()->voice_get_volume(channel(stream).voice), k.voice_volume);
	}
	server->set_music_volume(1.0f);
}

TEST_F(XmReplayer, PeriodsAndFrequencies) {
	AudioStreamXM linear, amiga;
	Module m = song_of({ { note(49) } });
	ASSERT_EQ(linear.load_song(save_module(m).c_str()), OK);
	m.linear = false;
	ASSERT_EQ(amiga.load_song(save_module(m).c_str()), OK);
	struct Case {
		AudioStreamXM *stream;
		int note, finetune, period;
		unsigned int hertz;
	};
	// Linear periods fall by 64 a semitone and by half the finetune: note 49 with finetune -128
	// gives 4608 + 64 = 4672. Amiga periods halve with each octave and drop the fraction before
	// doubling: 16 x 907 / 32 = 453.5 becomes 453, so note 60 has period 906 and not 907. Note 0
	// lies below the first real note and still has to give a period.
	const Case cases[] = {
		{ &linear, 49, 0, 4608, 8363 },
		{ &linear, 61, 0, 4608 - 768, 16726 },
		{ &linear, 49, -128, 4672, 0 },
		{ &amiga, 49, 0, 1712, 8363 },
		{ &amiga, 48, 0, 1814, 7892 },
		{ &amiga, 60, 0, 2 * (16 * 907 / 32), 14317456 / (2 * (16 * 907 / 32)) },
		{ &amiga, 0, 0, 2 * 16 * 907, 14317456 / (2 * 16 * 907) },
	};
	for (const Case &k : cases) {
		SCOPED_TRACE("note " + std::to_string(k.note) + " finetune " + std::to_string(k.finetune));
		EXPECT_EQ(k.stream->xm_player_get_period((short)k.note, (signed char)k.finetune), k.period);
		// A hertz of 0 in the table marks a case whose frequency is not compared.
		if (k.hertz) {
			EXPECT_EQ(k.stream->xm_player_get_frequency(k.period), k.hertz);
		}
	}
	// A negative finetune borrows from the row below.
	EXPECT_EQ(amiga.xm_player_get_period(49, -128), amiga.xm_player_get_period(48, 0));
	// Linear: the table read as a power of two.
	for (int p : { 0, 1, 383, 767, 768, 4608, 7000, 9999 }) {
		// The remainder picks the place inside an octave and the quotient the number of halvings.
		// The floor comes before the shift, as with table entries that are whole numbers. Period
		// 4608 is 6 x 768, so 535232 >> 6 = 8363.
		unsigned int want = (unsigned int)std::floor(535232.0 * std::pow(2.0, -(p % 768) / 768.0)) >> (p / 768);
		EXPECT_EQ(linear.xm_player_get_frequency(p), want) << "period " << p;
	}
	EXPECT_EQ(linear.xm_player_get_frequency(-50), 535232u) << "below 0 the highest frequency";
	// This is 40 octaves down. Shifting a 32-bit value by 40 is undefined in C++, so the replayer
	// has to give 0 without relying on the shift.
	EXPECT_EQ(linear.xm_player_get_frequency(768 * 40), 0u) << "far below hearing";
	// Period 0 must not reach the division; it gives the same frequency as period 1.
	EXPECT_EQ(amiga.xm_player_get_frequency(0), 14317456u);
}

TEST_F(XmReplayer, NotesInstrumentsAndKeyOff) {
	Module m;
	m.channels = 1;
	// Rows 0 to 35 are played here. A pattern shorter than that would wrap during the 30 closing
	// ticks and trigger row 0's note again, which would hide whether the released note lives on.
	Pattern &p = m.add_pattern(64);
	p.at(0, 0, 1) = note(49);
	p.at(1, 0, 1).instrument = 1; // same instrument, active: nothing restarts
	p.at(2, 0, 1).instrument = 2; // another: the last note restarts with it
	p.at(3, 0, 1).note = 97; // key off without a volume envelope
	p.at(4, 0, 1) = note(30, 0, 0, 3); // instrument 3 has an envelope
	p.at(5, 0, 1).note = 97;
	p.at(6, 0, 1) = note(40, 0, 0, 9); // no such instrument: dropped
	m.instruments.push_back(simple_instrument(constant_sample(10)));
	Instrument two = simple_instrument(constant_sample(20));
	two.samples[0].volume = 33;
	m.instruments.push_back(two);
	Instrument three = simple_instrument(constant_sample(30));
	// A flat envelope at full level cannot silence the note itself, so after the key off only the
	// fadeout could end it, and that is 0.
	three.volume_envelope.points = { { 0, 64 }, { 100, 64 } };
	three.volume_envelope.type = 1;
	three.fadeout = 0;
	m.instruments.push_back(three);
	// One tick a row, so each call to xm_player_process_tick below plays exactly one row.
	m.tempo = 1;
	AudioStreamXM stream;
	start(stream, m);
	XM_Channel &ch = channel(stream);

	stream.xm_player_process_tick(); // row 0
	EXPECT_TRUE(ch.active);
	// A restarted note gets a new voice id, so comparing ids tells a retrigger from a note that
	// just goes on.
	int first_voice = ch.voice;
	EXPECT_EQ(ch.period, 4608);
	stream.xm_player_process_tick(); // row 1
	EXPECT_EQ(ch.voice, first_voice) << "same instrument without a note changes nothing";
	stream.xm_player_process_tick(); // row 2
	EXPECT_NE(ch.voice, first_voice);
	EXPECT_EQ(ch.volume, 33) << "the new instrument's sample defaults";
	// Row 2 has no note of its own. The channel's remembered note is what the second instrument
	// starts with.
	EXPECT_EQ(ch.last_note, 49);
	stream.xm_player_process_tick(); // row 3: key off, no envelope
	EXPECT_FALSE(ch.active);
	stream.xm_player_process_tick(); // row 4
	EXPECT_TRUE(ch.active);
	stream.xm_player_process_tick(); // row 5: key off with an envelope
	// With a volume envelope a key off only marks the note released and leaves it active; without
	// one, as in row 3, it ends the note at once.
	EXPECT_TRUE(ch.released);
	EXPECT_TRUE(ch.active);
	for (int i = 0; i < 30; i++) {
		stream.xm_player_process_tick();
	}
	EXPECT_TRUE(ch.active) << "a fadeout of 0 never ends a released note";
	EXPECT_EQ(ch.last_note, 30) << "row 6's missing instrument dropped its note";
}

TEST_F(XmReplayer, FadeoutAbove4095EndsAtOnce) {
	Module m = song_of({ { note(49) }, { note(97, 0, 0, 0) } });
	// The envelope is what makes the fadeout count. Without it the key off would end the note
	// whatever the fadeout, and the test would prove nothing about values above 4095.
	m.instruments[0].volume_envelope.points = { { 0, 64 }, { 10, 64 } };
	m.instruments[0].volume_envelope.type = 1;
	m.instruments[0].fadeout = 5000;
	m.tempo = 3;
	AudioStreamXM stream;
	start(stream, m);
	for (int t = 0; t < 3; t++) {
		stream.xm_player_process_tick();
	}
	EXPECT_TRUE(channel(stream).active);
	// Ticks 0 to 2 belong to row 0, so this fourth call is the first one to read the key off.
	stream.xm_player_process_tick(); // the key off's row
	EXPECT_FALSE(channel(stream).active);
	// The channel keeps the voice id after it goes inactive, so the id can still be used to ask
	// the mixer about the voice.
	int voice = channel(stream).voice;
	stream.xm_player_process_tick();
	EXPECT_FALSE(mixer()->is_voice_active(voice)) << "the voice stops on the next tick";
}

TEST_F(XmReplayer, RepeatsCountEveryMoveBack) {
	Module m = song_of({ { note(49) } });
	// Three orders of a one-row pattern at one tick a row, so every tick ends an order. The
	// restart position of 1 differs from 0 to tell a repeat from a fresh start.
	m.orders = { 0, 0, 0 };
	m.restart = 1;
	m.tempo = 1;
	AudioStreamXM stream;
	start(stream, m);
	std::vector<int> orders;
	for (int t = 0; t < 7; t++) {
		stream.xm_player_process_tick();
		orders.push_back(stream.get_player()->current_order);
	}
	// The order moves on in the same tick that reads a pattern's last row, so the first tick
	// already shows 1. Ticks 3, 5 and 7 go from order 2 back to 1, which makes the three repeats.
	EXPECT_EQ(orders, (std::vector<int>{ 1, 2, 1, 2, 1, 2, 1 }));
	EXPECT_EQ(stream.get_repeats(), 3);
	stream.stop();
	// Playing after a stop begins at order 0, not at the restart position, and counts repeats from
	// zero.
	stream.play();
	EXPECT_EQ(stream.get_repeats(), 0);
	EXPECT_EQ(stream.get_player()->current_order, 0);
}

TEST_F(XmReplayer, StatusTransitions) {
	AudioStreamXM stream;
	EXPECT_EQ(stream.get_status(), AudioStream::STOP);
	stream.play();
	EXPECT_EQ(stream.get_status(), AudioStream::STOP) << "a song of length 0 does not play";
	stream.pause();
	EXPECT_EQ(stream.get_status(), AudioStream::STOP);
	start(stream, song_of({ { note(49) } }));
	// A tick has to run first, because play() alone has not read a row and there would be no voice
	// for pause() to silence.
	stream.xm_player_process_tick();
	int voice = channel(stream).voice;
	EXPECT_TRUE(mixer()->is_voice_active(voice));
	stream.pause();
	EXPECT_EQ(stream.get_status(), AudioStream::PAUSE);
	EXPECT_FALSE(mixer()->is_voice_active(voice));
	stream.play();
	EXPECT_EQ(stream.get_status(), AudioStream::PLAY);
	stream.stop();
	EXPECT_EQ(stream.get_status(), AudioStream::STOP);
}

TEST_F(XmReplayer, ObjectInterface) {
	AudioStreamXM stream;
	EXPECT_TRUE(stream.is_type("AudioStreamXM"));
	EXPECT_TRUE(stream.is_type("AudioStream"));
	EXPECT_TRUE(stream.is_type("IAPI"));
	EXPECT_EQ(stream.get_type(), String("AudioStreamXM"));
	EXPECT_TRUE(stream.has_loop());
	EXPECT_EQ(stream.get_audio_type(), AudioStream::MUSIC);
	EXPECT_EQ(stream.get_length(), -1);
	EXPECT_EQ(stream.get_pos(), 0);
	EXPECT_EQ(stream.seek(100), 0u);
	EXPECT_EQ(stream.get_BPM(), -1);
	EXPECT_EQ(stream.get_BPM_sync(), 0u);
	EXPECT_FLOAT_EQ(stream.get_volume(), 1.0f);
	List<IAPI::PropertyInfo> props;
	stream.get_property_list(&props);
	ASSERT_EQ(props.size(), 1);
	EXPECT_EQ(props[0].path, String("file"));
	EXPECT_EQ(props[0].usage_flags, 7u);
	IAPI::PropertyHint hint = stream.get_property_hint("file");
	EXPECT_EQ(hint.type, IAPI::PropertyHint::HINT_FILE);
	EXPECT_EQ(hint.hint, String(".xm"));
	EXPECT_EQ(stream.get_property_hint("other").type, IAPI::PropertyHint::HINT_NONE);

	std::string path = save_module(song_of({ { note(49) } }));
	// Setting the property loads the song at once, which is why the instrument count can be read
	// without a further call.
	stream.set("file", String(path.c_str()));
	EXPECT_EQ(stream.get("file").get_string(), String(path.c_str()));
	EXPECT_EQ(stream.get_song()->instrument_count, 1);
	stream.set("file", String((folder.path() + "/nothing.xm").c_str()));
	EXPECT_EQ(stream.get("file").get_string(), String(path.c_str())) << "a failed load keeps the name";
	stream.set("file", String(""));
	EXPECT_EQ(stream.get("file").get_string(), String());
	EXPECT_EQ(stream.get_song()->instrument_count, 0);
	EXPECT_EQ(stream.get("other").get_type(), Variant::NIL);
}

TEST_F(XmReplayer, LoadingWhilePlayingStopsFirst) {
	Module m = song_of({ { note(49) } });
	AudioStreamXM stream;
	start(stream, m);
	stream.xm_player_process_tick();
	int voice = channel(stream).voice;
	ASSERT_TRUE(mixer()->is_voice_active(voice));
	ASSERT_EQ(stream.load_song(save_module(m).c_str()), OK);
	EXPECT_EQ(stream.get_status(), AudioStream::STOP);
	EXPECT_FALSE(mixer()->is_voice_active(voice));
	// The channel points into the loaded song's instruments. A load replaces them, so a pointer
	// kept over it would refer to the old song.
	EXPECT_EQ(channel(stream).current_instrument, nullptr);
}

TEST_F(XmReplayer, ADestroyedStreamLeavesTheClock) {
	Module m = song_of({ { note(49) } });
	int voice;
	{
		AudioStreamXM stream;
		start(stream, m);
		stream.xm_player_process_tick();
		// The id is copied out because the channel goes away with the stream at the end of this
		// block.
		voice = channel(stream).voice;
	}
	EXPECT_FALSE(mixer()->is_voice_active(voice));
	// Two values a frame for stereo. 1024 frames at 44100 Hz last about 23 ms, more than one tick
	// of 20 ms, so a handler still registered would have a tick to run.
	std::vector<int> buffer(2 * 1024);
	server->mix(buffer.data(), 1024, 44100); // no handler of the gone stream runs
}

/* Effects */

struct EffectCase {
	const char *name;
	std::vector<std::vector<Cell> > rows; // channel 0 (and 1) per row
	// Ticks per row: row r is read on tick r x speed, counting from 0, unless an effect changes
	// the speed or delays the pattern.
	int speed;
	// How many ticks are run, so the last one has index ticks - 1. A case about tick 2 needs 3
	// here.
	int ticks;
	// Checked after the last tick.
	std::function<void(AudioStreamXM &, XM_Channel &)> check;
	bool amiga = false;
};

// A note with its instrument (none for no note and for a key off) and its effect.
Cell cell(uint8_t p_note, uint8_t p_effect, uint8_t p_parameter, uint8_t p_volume = 0) {
	// The volume column is the raw byte of the format: from 0x10 up it sets the volume to the byte
	// less 0x10, so 0x30 means volume 0x20.
	return make_cell(p_note, p_note && p_note != 97 ? 1 : 0, p_volume, p_effect, p_parameter);
}

// Slides skip the first tick of their row, so a row of speed s slides s - 1 times: A24 at speed 6
// raises volume 0x10 by 2 x 5. Fine slides do the reverse and act on the first tick alone.
// Portamento parameters count for four period units each, and a parameter of 0 repeats the last
// one, which is how A00 picks up the slide that effect 6 left behind.
TEST_F(XmReplayer, EffectTable) {
	// Periods in linear mode: note 49 is 4608, one semitone 64.
	const EffectCase cases[] = {
		{ "vibrato peak: speed 1, depth 15, sixteen moves of 4",
			{ { cell(49, 4, 0x1F) } }, 30, 18,
			[](AudioStreamXM &, XM_Channel &c) {
				// Ticks 1 to 17 each use the position and then add 4. Tick 17 therefore reads 64,
				// the peak, and leaves 68. The offset is 3825 / 32 = 119.
				EXPECT_EQ(c.vibrato_position, 68);
				EXPECT_EQ(c.period_offset, 255 * 15 / 32);
			} },
		{ "vibrato past the half turn goes down: position -64",
			{ { cell(49, 4, 0x1F) } }, 60, 50,
			[](AudioStreamXM &, XM_Channel &c) {
				// Tick 49 reads position 4 x 48 = 192, which is -64 in a signed byte, and then
				// moves on to 196, stored as -60.
				EXPECT_EQ(c.vibrato_position, (int8_t)(uint8_t)(4 * 49));
				EXPECT_EQ(c.period_offset, -(255 * 15 / 32));
			} },
		{ "arpeggio 037 on tick 1", { { cell(49, 0, 0x37) } }, 6, 2,
			[](AudioStreamXM &, XM_Channel &c) { EXPECT_EQ(c.period_offset, -192); } },
		{ "arpeggio 037 on tick 2", { { cell(49, 0, 0x37) } }, 6, 3,
			[](AudioStreamXM &, XM_Channel &c) { EXPECT_EQ(c.period_offset, -448); } },
		{ "arpeggio 037 on tick 3", { { cell(49, 0, 0x37) } }, 6, 4,
			[](AudioStreamXM &, XM_Channel &c) { EXPECT_EQ(c.period_offset, 0); } },
		{ "volume slide with both nibbles only slides up", { { cell(49, 10, 0x24, 0x20) } }, 6, 6,
			[](AudioStreamXM &, XM_Channel &c) { EXPECT_EQ(c.volume, 0x10 + 2 * 5); } },
		{ "A00 repeats 6's last slide", { { cell(49, 6, 0x03) }, { cell(0, 10, 0) } }, 4, 8,
			[](AudioStreamXM &, XM_Channel &c) { EXPECT_EQ(c.volume, 64 - 3 * 3 - 3 * 3); } },
		{ "portamento up and down with memories", { { cell(49, 1, 0x02) }, { cell(0, 1, 0) }, { cell(0, 2, 0x05) } }, 3, 9,
			[](AudioStreamXM &, XM_Channel &c) { EXPECT_EQ(c.period, 4608 - 8 * 2 - 8 * 2 + 20 * 2); } },
		{ "fine portamento and fine volume on the first tick", { { cell(49, 14, 0x13) }, { cell(0, 14, 0x10) }, { cell(0, 14, 0xB5) } }, 3, 9,
			[](AudioStreamXM &, XM_Channel &c) {
				// E13 moves the period by 3 x 4 = 12 once in its row, and E10 repeats it from
				// memory. Running on every tick would give 36 a row.
				EXPECT_EQ(c.period, 4608 - 12 - 12);
				EXPECT_EQ(c.volume, 64 - 5);
			} },
		{ "tone portamento slides to the new note", { { cell(49, 0, 0) }, { cell(61, 3, 0x10) } }, 6, 12,
			[](AudioStreamXM &, XM_Channel &c) {
				EXPECT_EQ(c.porta_target_period, 4608 - 768);
				// Row 1 covers ticks 6 to 11 and slides on the last five, 0x10 x 4 = 64 each time.
				// The period is 4288 by then, still short of its target of 3840.
				EXPECT_EQ(c.period, 4608 - 5 * 64);
			} },
		{ "speed 30", { { cell(49, 15, 30) } }, 6, 1, [](AudioStreamXM &s, XM_Channel &) { EXPECT_EQ(s.get_player()->speed, 30); } },
		{ "tempo 31", { { cell(49, 15, 31) } }, 6, 1, [](AudioStreamXM &s, XM_Channel &) { EXPECT_EQ(s.get_player()->bpm, 31); } },
		{ "set volume, panning and global volume", { { cell(49, 12, 0x21) }, { cell(0, 8, 0x99) }, { cell(0, 16, 0x30) }, { cell(0, 12, 0x41) } }, 1, 4,
			[](AudioStreamXM &s, XM_Channel &c) {
				// Row 3 asks for volume 0x41, one above the limit of 64. It is ignored rather than
				// held to 64, so row 0's value stays.
				EXPECT_EQ(c.volume, 0x21);
				EXPECT_EQ(c.panning, 0x99);
				EXPECT_EQ(s.get_player()->global_volume, 0x30);
			} },
		{ "note cut on the first tick", { { cell(49, 14, 0xC0) } }, 6, 1, [](AudioStreamXM &, XM_Channel &c) { EXPECT_FALSE(c.active); } },
		{ "note cut on tick 2", { { cell(49, 14, 0xC2) } }, 6, 2, [](AudioStreamXM &, XM_Channel &c) { EXPECT_TRUE(c.active); } },
		{ "note cut on tick 2, after it", { { cell(49, 14, 0xC2) } }, 6, 3, [](AudioStreamXM &, XM_Channel &c) { EXPECT_FALSE(c.active); } },
		{ "set finetune 3", { { cell(49, 14, 0x53) } }, 6, 1, [](AudioStreamXM &, XM_Channel &c) { EXPECT_EQ(c.finetune, -80); } },
		{ "set finetune F", { { cell(49, 14, 0x5F) } }, 6, 1, [](AudioStreamXM &, XM_Channel &c) { EXPECT_EQ(c.finetune, 112); } },
		{ "pattern delay adds ticks", { { cell(49, 14, 0xE2) }, { cell(50, 0, 0) } }, 3, 5,
			[](AudioStreamXM &, XM_Channel &c) { EXPECT_EQ(c.last_note, 49); } },
		{ "pattern delay then the next row", { { cell(49, 14, 0xE2) }, { cell(50, 0, 0) } }, 3, 6,
			[](AudioStreamXM &, XM_Channel &c) { EXPECT_EQ(c.last_note, 50); } },
		{ "global volume slide waits for tick 1", { { cell(49, 17, 0x05) } }, 6, 1,
			[](AudioStreamXM &s, XM_Channel &) { EXPECT_EQ(s.get_player()->global_volume, 64); } },
		{ "global volume slide down", { { cell(49, 17, 0x05) } }, 6, 4,
			[](AudioStreamXM &s, XM_Channel &) { EXPECT_EQ(s.get_player()->global_volume, 64 - 15); } },
		{ "panning slide waits for tick 1", { { cell(49, 25, 0x30) } }, 6, 1, [](AudioStreamXM &, XM_Channel &c) { EXPECT_EQ(c.panning, 128); } },
		{ "panning slide right", { { cell(49, 25, 0x30) } }, 6, 3, [](AudioStreamXM &, XM_Channel &c) { EXPECT_EQ(c.panning, 128 + 6); } },
		{ "key off effect releases", { { cell(49, 20, 0) } }, 6, 1, [](AudioStreamXM &, XM_Channel &c) { EXPECT_TRUE(c.released); } },
		{ "volume column: set, slide down, fine up", { { cell(49, 0, 0, 0x30) }, { cell(0, 0, 0, 0x62) }, { cell(0, 0, 0, 0x94) } }, 2, 6,
			[](AudioStreamXM &, XM_Channel &c) { EXPECT_EQ(c.volume, 0x20 - 2 * 2 + 4); } },
		{ "volume column: panning and slides", { { cell(49, 0, 0, 0xC4) }, { cell(0, 0, 0, 0xE3) } }, 2, 4,
			[](AudioStreamXM &, XM_Channel &c) { EXPECT_EQ(c.panning, 0x40 + 3 * 2); } },
		{ "sample offset", { { cell(49, 9, 0x12) } }, 6, 1, [](AudioStreamXM &, XM_Channel &c) { EXPECT_EQ(c.sample_offset, 0x1200); } },
		{ "tremolo below zero reaches the voice as 0", { { cell(49, 7, 0x4F, 0x12) } }, 30, 14,
			[](AudioStreamXM &, XM_Channel &c) {
				// Position -64 on the sine's peak: 255 x 15 / 128 = 29 below volume 2.
				EXPECT_EQ(c.volume_offset, -29);
				// The sum 2 - 29 has to be held at 0 before it is scaled. The check uses the
				// server singleton because a lambda without captures cannot call the fixture's
				// mixer().
				EXPECT_EQ(AudioServer::get_singleton()->get_mixer()->voice_get_volume(c.voice), 0);
			} },
	};
	// Other expected values come from the nibbles: arpeggio 037 lowers the period by 3 x 64 = 192
	// and then by 7 x 64 = 448, and finetune is (nibble - 8) x 16, so 3 gives -80 and F gives 112.
	// EE2 adds two ticks, not two rows, so at speed 3 the next row is read on tick 5.
	for (const EffectCase &k : cases) {
		SCOPED_TRACE(k.name);
		Module m = song_of(k.rows);
		m.tempo = (uint16_t)k.speed;
		m.linear = !k.amiga;
		// Each case has its own stream, so no effect memory or global volume is carried over from
		// the case before.
		AudioStreamXM stream;
		start(stream, m);
		// No case runs more ticks than its rows last, so the song does not wrap and read row 0
		// again before the check.
		for (int t = 0; t < k.ticks; t++) {
			stream.xm_player_process_tick();
		}
		k.check(stream, channel(stream));
	}
}

TEST_F(XmReplayer, NoteDelayAndRetrigger) {
	{
		SCOPED_TRACE("E93 retriggers on ticks 0, 3 and 6");
		AudioStreamXM stream;
		Module m = song_of({ { cell(49, 14, 0x93) } });
		m.tempo = 9;
		start(stream, m);
		std::vector<int> restarts;
		// No voice has this id, so the note's first start on tick 0 is recorded along with the
		// retriggers.
		int voice = -1;
		for (int t = 0; t < 9; t++) {
			stream.xm_player_process_tick();
			if (channel(stream).voice != voice) {
				restarts.push_back(t);
				voice = channel(stream).voice;
			}
		}
		EXPECT_EQ(restarts, (std::vector<int>{ 0, 3, 6 }));
	}
	{
		SCOPED_TRACE("E90 does nothing");
		AudioStreamXM stream;
		start(stream, song_of({ { cell(49, 14, 0x90) } }));
		stream.xm_player_process_tick();
		int voice = channel(stream).voice;
		for (int t = 0; t < 5; t++) {
			stream.xm_player_process_tick();
		}
		EXPECT_EQ(channel(stream).voice, voice);
	}
	{
		SCOPED_TRACE("ED2 starts the voice two ticks late");
		AudioStreamXM stream;
		start(stream, song_of({ { cell(49, 14, 0xD2) } }));
		stream.xm_player_process_tick();
		// The row has been read, but the channel has no voice yet. Ticks 0 and 1 pass in silence
		// and tick 2 starts the note.
		EXPECT_EQ(channel(stream).voice, -1);
		stream.xm_player_process_tick();
		EXPECT_EQ(channel(stream).voice, -1);
		stream.xm_player_process_tick();
		EXPECT_NE(channel(stream).voice, -1);
	}
	{
		SCOPED_TRACE("ED with speed 0 does nothing");
		AudioStreamXM stream;
		Module m = song_of({ { cell(49, 14, 0xD2) } });
		// At speed 0 the row lasts a single tick, so a note held back for tick 2 would not sound
		// in it. The delay is ignored and the note starts at once.
		m.tempo = 0;
		start(stream, m);
		stream.xm_player_process_tick();
		EXPECT_NE(channel(stream).voice, -1);
	}
}

TEST_F(XmReplayer, PositionJumpAndBreak) {
	struct Case {
		const char *name;
		Cell a, b; // channels 0 and 1 of row 0 of order 0
		int order, row; // where the next row is read
	};
	// The song has three orders, so a jump to 3 is out of range and play goes on at row 1. A jump
	// and a break in one row combine whichever channel comes first: the jump gives the order and
	// the break the row. Patterns of 8 and 16 rows let a break to row 5 succeed and one to 0x40
	// fall past the end.
	const Case cases[] = {
		{ "jump", cell(0, 11, 2), Cell(), 2, 0 },
		{ "jump past the song is ignored", cell(0, 11, 3), Cell(), 0, 1 },
		{ "break", cell(0, 13, 5), Cell(), 1, 5 },
		{ "jump then break", cell(0, 11, 2), cell(0, 13, 3), 2, 3 },
		{ "break then jump", cell(0, 13, 3), cell(0, 11, 2), 2, 3 },
		{ "break past the pattern's end starts it at row 0", cell(0, 13, 0x40), Cell(), 1, 0 },
	};
	for (const Case &k : cases) {
		SCOPED_TRACE(k.name);
		Module m;
		m.channels = 2;
		m.orders = { 0, 1, 1 };
		Pattern &p0 = m.add_pattern(8);
		p0.at(0, 0, 2) = k.a;
		p0.at(0, 1, 2) = k.b;
		m.add_pattern(16);
		m.patterns[1].at(15, 0, 2).note = 1;
		m.instruments.push_back(simple_instrument(constant_sample(5)));
		m.tempo = 1;
		AudioStreamXM stream;
		start(stream, m);
		stream.xm_player_process_tick(); // row 0, the jump set
		stream.xm_player_process_tick(); // the jump taken, the row read
		XM_PlayerData *pl = stream.get_player();
		EXPECT_EQ(pl->current_order, k.order);
		// Reading a row leaves current_row at the one after it. This holds because no target is
		// the last row of its pattern, where the order would move on instead.
		EXPECT_EQ(pl->current_row, k.row + 1);
	}
}

TEST_F(XmReplayer, Envelopes) {
	struct Case {
		const char *name;
		Envelope env;
		bool release_at_row_1;
		std::vector<int> values; // the envelope value after each tick
	};
	Envelope ramp;
	ramp.points = { { 0, 0 }, { 4, 64 }, { 6, 32 } };
	ramp.type = 1;
	Envelope same;
	// Points 1 and 2 share position 2, so the segment between them has length 0 and no slope. The
	// value stays at the first one's 50 and the later points are not reached.
	same.points = { { 0, 10 }, { 2, 50 }, { 2, 60 }, { 8, 0 } };
	same.type = 1;
	Envelope sustained = ramp;
	// The loop ends on the sustain point. With the key down sustain wins, so the value stays at 64
	// instead of going back to 0.
	sustained.type = 1 | 2 | 4;
	sustained.sustain = 1;
	sustained.loop_start = 0;
	sustained.loop_end = 1;
	Envelope looped = ramp;
	// The loop runs over positions 4 to 6. Reaching 6 goes straight back to 4, so the end point's
	// 32 does not appear and the values alternate between 48 and 64.
	looped.type = 1 | 4;
	looped.loop_start = 1;
	looped.loop_end = 2;
	const Case cases[] = {
		{ "a ramp up and down", ramp, false, { 0, 16, 32, 48, 64, 48, 32, 32, 32 } },
		{ "two points at one position hold the first", same, false, { 10, 30, 50, 50, 50, 50 } },
		{ "sustain holds while the key is down", sustained, false, { 0, 16, 32, 48, 64, 64, 64, 64 } },
		{ "a loop between two points", looped, false, { 0, 16, 32, 48, 64, 48, 64, 48, 64 } },
	};
	for (const Case &k : cases) {
		SCOPED_TRACE(k.name);
		Module m = song_of({ { note(49) } });
		m.instruments[0].volume_envelope = k.env;
		// The song has a single row, and reading it again would restart the note and its envelope.
		// With 31 ticks a row even the longest case, nine ticks, stays inside the first reading.
		m.tempo = 31;
		AudioStreamXM stream;
		start(stream, m);
		std::vector<int> got;
		for (size_t t = 0; t < k.values.size(); t++) {
			stream.xm_player_process_tick();
			got.push_back(channel(stream).volume_envelope_state.value);
		}
		EXPECT_EQ(got, k.values);
	}
}

TEST_F(XmReplayer, EnvelopePointCountsBeyondTheTableAreHeld) {
	AudioStreamXM stream;
	XM_Envelope env = {};
	for (int i = 0; i < 12; i++) {
		// A point packs its value above a 9-bit position. The twelfth is value 55 at position 22,
		// which the 100 ticks below run well past.
		env.points[i] = (uint16_t)((i * 5) << 9 | (i * 2));
	}
	// The low five bits hold the point count: 31 is claimed where the table has 12. The sustain
	// point of 200 is outside it too, and it is consulted because the zeroed channel is not
	// released.
	env.flags = 31 | XM_Envelope::FLAG_ON | XM_Envelope::FLAG_SUSTAIN;
	env.sustain_point = 200;
	XM_Channel ch = {};
	XM_EnvelopeProcess state = {};
	for (int t = 0; t < 100; t++) {
		stream.xm_player_process_envelope(&ch, &state, &env);
	}
	EXPECT_EQ(state.value, 55);
	env.flags = XM_Envelope::FLAG_ON;
	// The first run left the state at the end of the envelope. After the reset, a finished flag
	// could only come from the next call.
	stream.xm_player_envelope_reset(&state);
	stream.xm_player_process_envelope(&ch, &state, &env);
	EXPECT_FALSE(state.finished) << "no points: nothing to read";
}

TEST_F(XmReplayer, EnvelopesReachTheVoice) {
	Module m = song_of({ { note(49) } });
	// Both envelopes are flat, so the first tick already gives the value and the result does not
	// depend on how far they have run.
	m.instruments[0].volume_envelope.points = { { 0, 32 }, { 10, 32 } };
	m.instruments[0].volume_envelope.type = 1;
	m.instruments[0].panning_envelope.points = { { 0, 64 }, { 10, 64 } };
	m.instruments[0].panning_envelope.type = 1;
	m.instruments[0].samples[0].panning = 160;
	AudioStreamXM stream;
	start(stream, m);
	stream.xm_player_process_tick();
	int voice = channel(stream).voice;
	// 255 x 32 / 64 = 127; x 64 x 255 / 16384 = 126.
	EXPECT_EQ(mixer()->voice_get_volume(voice), 126);
	// 160 + (64 - 32) x (128 - 32) / 32 = 256, held at 255.
	EXPECT_EQ(mixer()->voice_get_pan(voice), 255);
}

TEST_F(XmReplayer, ARegisteredTypeMadeByName) {
	// The name has to be registered, with a function that makes the object, before instance_type
	// can find it. The checks below then reach the stream only through its base type.
	IAPI_Persist::get_singleton()->register_type("AudioStreamXM", IAPI_Persist::instance_default<AudioStreamXM>, false, IAPI::MethodInfo(),
			"AudioStream");
	IRef<IAPI> made = IAPI_Persist::get_singleton()->instance_type("AudioStreamXM");
	ASSERT_FALSE(made.is_null());
	EXPECT_EQ(made->get_type(), String("AudioStreamXM"));
	EXPECT_TRUE(made->call("needs_presave", List<Variant>()).get_bool());
}

} // namespace
