// RIFF/WAVE files put together byte by byte by the tests, chunk by chunk, so that each can be made to lie.
#ifndef WAV_BYTES_H
#define WAV_BYTES_H

#include <stdint.h>

#include <string>
#include <vector>

namespace audio_test {

inline void put16(std::vector<uint8_t> &r_out, uint32_t p_value) {
	r_out.push_back((uint8_t)(p_value & 0xFF));
	r_out.push_back((uint8_t)((p_value >> 8) & 0xFF));
}

inline void put32(std::vector<uint8_t> &r_out, uint32_t p_value) {
	put16(r_out, p_value & 0xFFFF);
	put16(r_out, p_value >> 16);
}

// One chunk: its id, the size it claims (its real size unless given) and its bytes.
inline void put_chunk(std::vector<uint8_t> &r_out, const char *p_id, const std::vector<uint8_t> &p_body, int64_t p_claimed = -1) {
	r_out.insert(r_out.end(), p_id, p_id + 4);
	put32(r_out, p_claimed < 0 ? (uint32_t)p_body.size() : (uint32_t)p_claimed);
	r_out.insert(r_out.end(), p_body.begin(), p_body.end());
}

inline std::vector<uint8_t> fmt_body(int p_tag, int p_channels, uint32_t p_rate, int p_bits, int p_extra = 0) {
	std::vector<uint8_t> b;
	put16(b, (uint32_t)p_tag);
	put16(b, (uint32_t)p_channels);
	put32(b, p_rate);
	put32(b, p_rate * (uint32_t)p_channels * (uint32_t)(p_bits / 8));
	put16(b, (uint32_t)(p_channels * (p_bits / 8)));
	put16(b, (uint32_t)p_bits);
	for (int i = 0; i < p_extra; i++) {
		b.push_back(0);
	}
	return b;
}

// "RIFF", a size, "WAVE", then the chunks as given.
inline std::vector<uint8_t> riff(const std::vector<uint8_t> &p_chunks) {
	std::vector<uint8_t> out = { 'R', 'I', 'F', 'F' };
	put32(out, (uint32_t)(p_chunks.size() + 4));
	out.insert(out.end(), { 'W', 'A', 'V', 'E' });
	out.insert(out.end(), p_chunks.begin(), p_chunks.end());
	return out;
}

inline std::vector<uint8_t> simple_wav(int p_channels, uint32_t p_rate, int p_bits, const std::vector<uint8_t> &p_data) {
	std::vector<uint8_t> chunks;
	put_chunk(chunks, "fmt ", fmt_body(1, p_channels, p_rate, p_bits));
	put_chunk(chunks, "data", p_data);
	return riff(chunks);
}

} // namespace audio_test

#endif
