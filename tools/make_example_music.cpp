// Writes the examples' song ("examples/shared/music.xm") with the tests' module writer; run by hand when the song changes:
// g++ -std=c++17 -I tests/audio tools/make_example_music.cpp -o /tmp/make_music && /tmp/make_music examples/shared/music.xm
#include "xm_writer.h"
#include <cmath>
using namespace xm_test;
int main(int argc, char **argv) {
	Module m;
	m.name = "kestrin example";
	m.channels = 3;
	m.tempo = 6;
	m.bpm = 120;
	// Each entry is an index into the patterns added below. At 120 BPM a tick lasts 2.5/120 s, so
	// a row of 6 ticks takes 0.125 s, a 32-row pattern 4 s and the four orders 16 s.
	m.orders = { 0, 1, 0, 2 };
	// Notes count semitones from 1, so 49 is C-4. 0 leaves the row empty and the previous note
	// ringing, while 97 is key-off.
	const uint8_t melody[3][16] = {
		{ 49, 53, 56, 61, 56, 53, 49, 0, 51, 54, 58, 63, 58, 54, 51, 0 },
		{ 46, 49, 53, 58, 53, 49, 46, 0, 48, 51, 56, 60, 56, 51, 48, 0 },
		{ 44, 48, 51, 56, 51, 48, 44, 0, 49, 53, 56, 61, 61, 0, 97, 0 },
	};
	const uint8_t bass[3][4] = { { 25, 25, 27, 27 }, { 22, 22, 24, 24 }, { 20, 20, 25, 25 } };
	for (int p = 0; p < 3; p++) {
		Pattern &pat = m.add_pattern(32);
		for (int r = 0; r < 16; r++) {
			if (melody[p][r]) {
				Cell &c = pat.at(r * 2, 0, 3);
				c.note = melody[p][r];
				// Key-off carries no instrument, so it releases the held note.
				c.instrument = melody[p][r] == 97 ? 0 : 1;
			}
		}
		for (int b = 0; b < 4; b++) {
			Cell &c = pat.at(b * 8, 1, 3);
			c.note = bass[p][b];
			c.instrument = 2;
		}
		for (int r = 0; r < 32; r += 4) {
			Cell &c = pat.at(r, 2, 3);
			c.note = (r % 8) ? 73 : 61;
			c.instrument = 3;
			// Volume column values start at 0x10 for silence: 0x40 sets 48 and 0x28 sets 24.
			c.volume = (r % 8) ? 0x28 : 0x40;
		}
		pat.at(0, 0, 3).effect = 4; // light vibrato
		pat.at(0, 0, 3).parameter = 0x42;
	}
	// One 64-frame cycle per waveform, two octaves up so that C-4 sounds near 523 Hz.
	Sample lead;
	for (int i = 0; i < 64; i++) {
		// Both sines complete whole cycles in 64 frames, so the loop joins smoothly.
		lead.data.push_back((int16_t)(40 * std::sin(2 * M_PI * i / 64.0) + 15 * std::sin(6 * M_PI * i / 64.0)));
	}
	lead.loop = 1;
	lead.loop_length = 64;
	lead.relative_note = 24;
	lead.volume = 40;
	Instrument li = simple_instrument(lead);
	li.volume_envelope.points = { { 0, 64 }, { 6, 44 }, { 30, 30 }, { 60, 0 } };
	li.volume_envelope.type = 1 | 2;
	// Holds at the third point, level 30, until key-off or a new note.
	li.volume_envelope.sustain = 2;
	li.fadeout = 2000;
	Sample bass_s;
	for (int i = 0; i < 64; i++) {
		bass_s.data.push_back((int16_t)(i < 32 ? 30 : -30));
	}
	bass_s.loop = 1;
	bass_s.loop_length = 64;
	bass_s.relative_note = 24;
	bass_s.volume = 36;
	Instrument bi = simple_instrument(bass_s);
	bi.volume_envelope.points = { { 0, 64 }, { 40, 20 }, { 48, 0 } };
	// No sustain: the note fades out over 48 ticks, exactly the 8 rows between bass notes.
	bi.volume_envelope.type = 1;
	Sample hat;
	unsigned seed = 12345;
	for (int i = 0; i < 400; i++) {
		// The fixed seed and unsigned wraparound give the same noise on each run, from -30 to 29.
		seed = seed * 1103515245u + 12345u;
		hat.data.push_back((int16_t)((int)((seed >> 16) % 60) - 30));
	}
	hat.volume = 20;
	Instrument hi = simple_instrument(hat);
	hi.volume_envelope.points = { { 0, 64 }, { 3, 0 } };
	hi.volume_envelope.type = 1;
	// Cells number instruments from 1, so this order must match the 1, 2 and 3 used above.
	m.instruments = { li, bi, hi };
	return save(write(m), argv[1]) ? 0 : 1;
}
