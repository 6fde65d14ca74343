// A small XM module writer for the tests: songs described as plain data and laid out byte by byte as the module format describes them.
#ifndef XM_WRITER_H
#define XM_WRITER_H

#include <stdint.h>

#include <cstdio>
#include <string>
#include <vector>

namespace xm_test {

// One cell as a module file holds it; note 0 and instrument 0 mean none.
struct Cell {
	uint8_t note = 0;
	uint8_t instrument = 0;
	uint8_t volume = 0;
	uint8_t effect = 0;
	uint8_t parameter = 0;
	bool empty() const { return !note && !instrument && !volume && !effect && !parameter; }
};

inline Cell make_cell(uint8_t p_note, uint8_t p_instrument, uint8_t p_volume = 0, uint8_t p_effect = 0, uint8_t p_parameter = 0) {
	Cell c;
	c.note = p_note;
	c.instrument = p_instrument;
	c.volume = p_volume;
	c.effect = p_effect;
	c.parameter = p_parameter;
	return c;
}

struct Pattern {
	int rows = 64;
	std::vector<Cell> cells; // rows * channels, row by row
	bool packed = true; // flag bytes for the cells (else every cell written whole)
	int packing_type = 0;
	Cell &at(int p_row, int p_channel, int p_channels) { return cells[(size_t)(p_row * p_channels + p_channel)]; }
};

struct Envelope {
	std::vector<std::pair<uint16_t, uint16_t> > points; // (tick, value)
	uint8_t sustain = 0, loop_start = 0, loop_end = 0;
	uint8_t type = 0; // bit 0 on, bit 1 sustain, bit 2 loop
};

struct Sample {
	std::vector<int16_t> data; // values (8-bit samples hold -128..127)
	bool sixteen = false;
	uint8_t loop = 0; // 0 none, 1 forward, 2 ping-pong
	uint32_t loop_start = 0, loop_length = 0; // in frames
	uint8_t volume = 64;
	int8_t finetune = 0;
	uint8_t panning = 128;
	int8_t relative_note = 0;
};

struct Instrument {
	std::vector<Sample> samples;
	uint8_t note_map[96] = {};
	Envelope volume_envelope, panning_envelope;
	uint16_t fadeout = 0;
	uint8_t vibrato_type = 0, vibrato_sweep = 0, vibrato_depth = 0, vibrato_rate = 0;
};

struct Module {
	std::string name = "test module";
	int channels = 4;
	bool linear = true;
	uint16_t restart = 0;
	uint16_t tempo = 6;
	uint16_t bpm = 125;
	std::vector<uint8_t> orders = { 0 };
	std::vector<Pattern> patterns;
	std::vector<Instrument> instruments;

	Pattern &add_pattern(int p_rows) {
		Pattern p;
		p.rows = p_rows;
		p.cells.resize((size_t)(p_rows * channels));
		patterns.push_back(p);
		return patterns.back();
	}
};

class Bytes {
public:
	std::vector<uint8_t> v;
	void u8(uint32_t p_value) { v.push_back((uint8_t)p_value); }
	void u16(uint32_t p_value) {
		u8(p_value & 0xFF);
		u8((p_value >> 8) & 0xFF);
	}
	void u32(uint32_t p_value) {
		u16(p_value & 0xFFFF);
		u16(p_value >> 16);
	}
	void text(const std::string &p_text, size_t p_size) {
		for (size_t i = 0; i < p_size; i++) {
			u8(i < p_text.size() ? (uint8_t)p_text[i] : 0);
		}
	}
	void put32_at(size_t p_pos, uint32_t p_value) {
		for (int i = 0; i < 4; i++) {
			v[p_pos + i] = (uint8_t)(p_value >> (8 * i));
		}
	}
};

// The cell bytes of a pattern: a flag byte and the fields it names, or all
// five bytes when the pattern is not packed.
inline std::vector<uint8_t> pattern_cell_bytes(const Pattern &p_pattern) {
	Bytes b;
	for (const Cell &c : p_pattern.cells) {
		if (!p_pattern.packed) {
			b.u8(c.note);
			b.u8(c.instrument);
			b.u8(c.volume);
			b.u8(c.effect);
			b.u8(c.parameter);
			continue;
		}
		uint8_t flags = 0x80 | (c.note ? 1 : 0) | (c.instrument ? 2 : 0) | (c.volume ? 4 : 0) | (c.effect ? 8 : 0) | (c.parameter ? 16 : 0);
		b.u8(flags);
		if (c.note) {
			b.u8(c.note);
		}
		if (c.instrument) {
			b.u8(c.instrument);
		}
		if (c.volume) {
			b.u8(c.volume);
		}
		if (c.effect) {
			b.u8(c.effect);
		}
		if (c.parameter) {
			b.u8(c.parameter);
		}
	}
	return b.v;
}

inline void write_envelope_points(Bytes &b, const Envelope &p_env) {
	for (int i = 0; i < 12; i++) {
		if (i < (int)p_env.points.size()) {
			b.u16(p_env.points[(size_t)i].first);
			b.u16(p_env.points[(size_t)i].second);
		} else {
			b.u16(0);
			b.u16(0);
		}
	}
}

inline std::vector<uint8_t> write(const Module &m) {
	Bytes b;
	b.text("Extended Module: ", 17);
	b.text(m.name, 20);
	b.u8(0x1A);
	b.text("kestrin tests", 20);
	b.u16(0x0104);
	b.u32(276);
	b.u16((uint32_t)m.orders.size());
	b.u16(m.restart);
	b.u16((uint32_t)m.channels);
	b.u16((uint32_t)m.patterns.size());
	b.u16((uint32_t)m.instruments.size());
	b.u16(m.linear ? 1 : 0);
	b.u16(m.tempo);
	b.u16(m.bpm);
	for (int i = 0; i < 256; i++) {
		b.u8(i < (int)m.orders.size() ? m.orders[(size_t)i] : 0);
	}
	for (const Pattern &p : m.patterns) {
		std::vector<uint8_t> data = pattern_cell_bytes(p);
		b.u32(9);
		b.u8((uint32_t)p.packing_type);
		b.u16((uint32_t)p.rows);
		b.u16((uint32_t)data.size());
		b.v.insert(b.v.end(), data.begin(), data.end());
	}
	for (const Instrument &ins : m.instruments) {
		size_t start = b.v.size();
		b.u32(ins.samples.empty() ? 29 : 263);
		b.text("instrument", 22);
		b.u8(0);
		b.u16((uint32_t)ins.samples.size());
		if (ins.samples.empty()) {
			continue;
		}
		b.u32(40);
		for (int i = 0; i < 96; i++) {
			b.u8(ins.note_map[i]);
		}
		write_envelope_points(b, ins.volume_envelope);
		write_envelope_points(b, ins.panning_envelope);
		b.u8((uint32_t)ins.volume_envelope.points.size());
		b.u8((uint32_t)ins.panning_envelope.points.size());
		b.u8(ins.volume_envelope.sustain);
		b.u8(ins.volume_envelope.loop_start);
		b.u8(ins.volume_envelope.loop_end);
		b.u8(ins.panning_envelope.sustain);
		b.u8(ins.panning_envelope.loop_start);
		b.u8(ins.panning_envelope.loop_end);
		b.u8(ins.volume_envelope.type);
		b.u8(ins.panning_envelope.type);
		b.u8(ins.vibrato_type);
		b.u8(ins.vibrato_sweep);
		b.u8(ins.vibrato_depth);
		b.u8(ins.vibrato_rate);
		b.u16(ins.fadeout);
		b.u16(0);
		while (b.v.size() < start + 263) {
			b.u8(0);
		}
		for (const Sample &s : ins.samples) {
			uint32_t bytes_per = s.sixteen ? 2 : 1;
			b.u32((uint32_t)s.data.size() * bytes_per);
			b.u32(s.loop_start * bytes_per);
			b.u32(s.loop_length * bytes_per);
			b.u8(s.volume);
			b.u8((uint8_t)s.finetune);
			b.u8((uint32_t)(s.loop | (s.sixteen ? 16 : 0)));
			b.u8(s.panning);
			b.u8((uint8_t)s.relative_note);
			b.u8(0);
			b.text("sample", 22);
		}
		// Sample data as differences from the previous value.
		for (const Sample &s : ins.samples) {
			int16_t previous = 0;
			for (int16_t value : s.data) {
				int16_t delta = (int16_t)(value - previous);
				previous = value;
				if (s.sixteen) {
					b.u16((uint16_t)delta);
				} else {
					b.u8((uint8_t)delta);
				}
			}
		}
	}
	return b.v;
}

inline bool save(const std::vector<uint8_t> &p_bytes, const std::string &p_path) {
	FILE *f = fopen(p_path.c_str(), "wb");
	if (!f) {
		return false;
	}
	size_t n = p_bytes.empty() ? 0 : fwrite(p_bytes.data(), 1, p_bytes.size(), f);
	fclose(f);
	return n == p_bytes.size();
}

// A one-sample instrument mapping every note to its sample.
inline Instrument simple_instrument(const Sample &p_sample) {
	Instrument ins;
	ins.samples.push_back(p_sample);
	return ins;
}

// A looping 8-bit sample of one constant value: its level in a mix shows the
// volume alone, whatever the pitch and the resampling.
inline Sample constant_sample(int p_value, int p_frames = 2000) {
	Sample s;
	s.data.assign((size_t)p_frames, (int16_t)p_value);
	s.loop = 1;
	s.loop_start = 0;
	s.loop_length = (uint32_t)p_frames;
	return s;
}

} // namespace xm_test

#endif
