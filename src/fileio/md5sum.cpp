// MD5 message digests (RFC 1321) of byte arrays, memory blocks and whole files, and the digest value with its hex text form.
#include "fileio/md5sum.h"

#include <string.h>

#include "os/access_owner.h"
#include "types/typedefs.h"

namespace {

// Per step: the sine-derived additive constant of RFC 1321.
const uint32_t step_constants[64] = {
	0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
	0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
	0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
	0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
	0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
	0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
	0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
	0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

// Left rotations of the four steps of each round.
const int round_shifts[4][4] = {
	{ 7, 12, 17, 22 },
	{ 5, 9, 14, 20 },
	{ 4, 11, 16, 23 },
	{ 6, 10, 15, 21 },
};

const char hex_digits[] = "0123456789abcdef";

enum {
	// A multiple of the 64-byte block, so each full chunk passes through MD5Update as four whole
	// blocks without being copied into the context.
	FILE_CHUNK = 256,
};

// p_bits must lie between 1 and 31, since at 0 the right shift would be by 32, which is undefined;
// the shift table stays within 4 to 23.
inline uint32_t rotate_left(uint32_t p_value, int p_bits) {
	return (p_value << p_bits) | (p_value >> (32 - p_bits));
}

// The input word taken by step p_step (0 to 63).
inline int word_index(int p_step) {
	// The mask keeps the index modulo 16, so the step number need not be reduced to its round
	// first: step 17 gives 5 * 17 + 1 = 86, and 86 & 15 = 6. The multipliers are odd, so each
	// round takes every word exactly once.
	switch (p_step >> 4) {
		case 0:
			return p_step;
		case 1:
			return (5 * p_step + 1) & 15;
		case 2:
			return (3 * p_step + 5) & 15;
		default:
			return (7 * p_step) & 15;
	}
}

inline uint32_t round_function(int p_round, uint32_t p_x, uint32_t p_y, uint32_t p_z) {
	// Round 0 selects bit by bit, y where x is set and z elsewhere; round 1 selects x where z is
	// set and y elsewhere.
	switch (p_round) {
		case 0:
			return (p_x & p_y) | (~p_x & p_z);
		case 1:
			return (p_x & p_z) | (p_y & ~p_z);
		case 2:
			return p_x ^ p_y ^ p_z;
		default:
			return p_y ^ (p_x | ~p_z);
	}
}

// The block's bytes as words, least significant byte first, whatever the machine's order.
void decode_block(const uint8_t *p_bytes, uint32_t *r_words) {
	for (int i = 0; i < 16; i++) {
		const uint8_t *b = p_bytes + 4 * i;
		// The casts come before the shifts because a promoted byte of 0x80 or more would overflow
		// a signed int when shifted by 24.
		r_words[i] = (uint32_t)b[0] | ((uint32_t)b[1] << 8) | ((uint32_t)b[2] << 16) | ((uint32_t)b[3] << 24);
	}
}

int hex_value(String::CharType p_char) {
	if (p_char >= '0' && p_char <= '9') {
		return p_char - '0';
	}
	if (p_char >= 'a' && p_char <= 'f') {
		return p_char - 'a' + 10;
	}
	if (p_char >= 'A' && p_char <= 'F') {
		return p_char - 'A' + 10;
	}
	return -1;
}

} // namespace

/* Digest */

const MD5Checksum::Digest MD5Checksum::Digest::ZERO;

MD5Checksum::Digest::Digest() {
	clear();
}

MD5Checksum::Digest::Digest(const Digest &p_from) {
	memcpy(digest, p_from.digest, sizeof(digest));
}

MD5Checksum::Digest::Digest(const String &p_text) {
	from_string(p_text);
}

MD5Checksum::Digest &MD5Checksum::Digest::operator=(const Digest &p_from) {
	memcpy(digest, p_from.digest, sizeof(digest));
	return *this;
}

void MD5Checksum::Digest::clear() {
	memset(digest, 0, sizeof(digest));
}

bool MD5Checksum::Digest::is_zero() const {
	return *this == ZERO;
}

bool MD5Checksum::Digest::operator==(const Digest &p_other) const {
	return memcmp(digest, p_other.digest, sizeof(digest)) == 0;
}

String MD5Checksum::Digest::as_string() const {
	String text;
	for (int i = 0; i < 16; i++) {
		text += (String::CharType)hex_digits[digest[i] >> 4];
		text += (String::CharType)hex_digits[digest[i] & 0xF];
	}
	return text;
}

void MD5Checksum::Digest::from_string(const String &p_str) {
	// Cleared before the length check, so a refused text leaves zeros rather than the previous
	// digest.
	clear();
	ERR_FAIL_COND(p_str.size() != 32);
	for (int i = 0; i < 16; i++) {
		int high = hex_value(p_str[2 * i]);
		int low = hex_value(p_str[2 * i + 1]);
		if (high < 0 || low < 0) {
			if (high < 0) {
				ERR_PRINT("Invalid character");
			}
			if (low < 0) {
				ERR_PRINT("Invalid character");
			}
			// The byte keeps the 0 from clear, and the remaining pairs are still read.
			continue;
		}
		digest[i] = (uint8_t)((high << 4) | low);
	}
}

/* The RFC 1321 core */

void MD5Checksum::MD5Init(MD5_CTX *p_ctx) {
	// Zeroing the bit count also marks the block buffer as empty, because MD5Update derives its
	// fill level from it; the buffer itself needs no clearing.
	p_ctx->i[0] = 0;
	p_ctx->i[1] = 0;
	p_ctx->buf[0] = 0x67452301;
	p_ctx->buf[1] = 0xefcdab89;
	p_ctx->buf[2] = 0x98badcfe;
	p_ctx->buf[3] = 0x10325476;
}

void MD5Checksum::MD5Update(MD5_CTX *p_ctx, const uint8_t *p_data, uint32_t p_length) {
	// Bytes waiting in the block buffer: after 100 bytes the count is 800 bits, 800 >> 3 = 100,
	// and 100 & 0x3F = 36.
	uint32_t filled = (p_ctx->i[0] >> 3) & 0x3F;

	// The bit count is a 64-bit number kept in two words; it wraps as RFC 1321 says.
	uint32_t low_bits = p_length << 3;
	// An unsigned sum smaller than its operand has wrapped, so a carry goes into the high word.
	if (p_ctx->i[0] + low_bits < p_ctx->i[0]) {
		p_ctx->i[1]++;
	}
	p_ctx->i[0] += low_bits;
	// The top three bits of the length, which the shift by 3 pushed out of the low word.
	p_ctx->i[1] += p_length >> 29;

	uint32_t words[16];
	while (p_length > 0) {
		uint32_t take = 64 - filled;
		if (take > p_length) {
			take = p_length;
		}
		if (filled == 0 && take == 64) {
			// A whole block straight from the input, without copying it first.
			decode_block(p_data, words);
		} else {
			memcpy(p_ctx->in + filled, p_data, take);
			filled += take;
			if (filled < 64) {
				// The block is still incomplete; its bytes wait for the next call, which finds
				// them through the bit count already updated above.
				return;
			}
			decode_block(p_ctx->in, words);
		}
		Transform(p_ctx->buf, words);
		filled = 0;
		p_data += take;
		p_length -= take;
	}
}

void MD5Checksum::MD5Final(MD5_CTX *p_ctx) {
	static const uint8_t padding[64] = { 0x80 };

	// The length is taken before padding changes it.
	uint32_t length_words[2] = { p_ctx->i[0], p_ctx->i[1] };
	uint32_t filled = (p_ctx->i[0] >> 3) & 0x3F;
	// Padding ends at byte 56 of a block, leaving eight for the length: 3 waiting bytes get 53
	// more, while 60 get 60 and spill into another block. The longest case, 56 waiting, needs all
	// 64 padding bytes.
	uint32_t pad_length = (filled < 56) ? (56 - filled) : (120 - filled);
	MD5Update(p_ctx, padding, pad_length);

	uint32_t words[16];
	decode_block(p_ctx->in, words);
	// Overwrites whatever the buffer's last eight bytes decoded to, as the padding stopped just
	// before them.
	words[14] = length_words[0];
	words[15] = length_words[1];
	Transform(p_ctx->buf, words);

	for (int i = 0; i < 4; i++) {
		uint32_t w = p_ctx->buf[i];
		p_ctx->digest[4 * i] = (uint8_t)(w & 0xFF);
		p_ctx->digest[4 * i + 1] = (uint8_t)((w >> 8) & 0xFF);
		p_ctx->digest[4 * i + 2] = (uint8_t)((w >> 16) & 0xFF);
		p_ctx->digest[4 * i + 3] = (uint8_t)((w >> 24) & 0xFF);
	}
}

void MD5Checksum::Transform(uint32_t *p_buf, const uint32_t *p_in) {
	uint32_t a = p_buf[0];
	uint32_t b = p_buf[1];
	uint32_t c = p_buf[2];
	uint32_t d = p_buf[3];

	for (int step = 0; step < 64; step++) {
		int round = step >> 4;
		uint32_t sum = a + round_function(round, b, c, d) + p_in[word_index(step)] + step_constants[step];
		uint32_t next = b + rotate_left(sum, round_shifts[round][step & 3]);
		// The variables change roles each step, so the order matters: each value is passed on
		// before it is overwritten.
		a = d;
		d = c;
		c = b;
		b = next;
	}

	// Adds the result to the state the block started with, which p_buf has held unchanged during
	// the steps.
	p_buf[0] += a;
	p_buf[1] += b;
	p_buf[2] += c;
	p_buf[3] += d;
}

/* compute */

MD5Checksum::Digest MD5Checksum::compute(const uint8_t *p_data, int p_length) {
	MD5_CTX ctx;
	MD5Init(&ctx);
	// A null block is digested as the empty message, whatever its length.
	if (p_data && p_length > 0) {
		MD5Update(&ctx, p_data, (uint32_t)p_length);
	}
	MD5Final(&ctx);
	Digest result;
	memcpy(result.digest, ctx.digest, sizeof(result.digest));
	return result;
}

MD5Checksum::Digest MD5Checksum::compute(const DVector<uint8_t> &p_array) {
	int length = p_array.size();
	if (length == 0) {
		return compute(nullptr, 0);
	}
	// The lock covers the whole computation because the pointer from read() is used until it ends.
	p_array.read_lock();
	Digest result = compute(p_array.read(), length);
	p_array.read_unlock();
	return result;
}

MD5Checksum::Digest MD5Checksum::compute(String p_path) {
	Digest ret;
	FileAccessRef owner(FileAccess::create());
	FileAccess *f = owner.get();
	ERR_FAIL_COND_V(!f, ret);
	Error err = f->open(p_path, FileAccess::READ);
	ERR_FAIL_COND_V(err != OK, ret);

	MD5_CTX ctx;
	MD5Init(&ctx);
	// Taken once, so the loop asks for this many bytes even if the file changes meanwhile; 600
	// bytes are read as 256, 256 and 88.
	uint32_t remaining = f->get_len();
	uint8_t chunk[FILE_CHUNK];
	while (remaining > 0) {
		uint32_t take = remaining < FILE_CHUNK ? remaining : (uint32_t)FILE_CHUNK;
		f->get_buffer(chunk, (int32_t)take);
		MD5Update(&ctx, chunk, take);
		remaining -= take;
	}
	// A file that ended early (shrunk, or a read error) has no digest of its own.
	err = f->get_error();
	// Checked once after the loop: chunks from a failed read may have entered ctx, but it is
	// dropped here and ret is still zero.
	ERR_FAIL_COND_V(err != OK, ret);
	MD5Final(&ctx);
	memcpy(ret.digest, ctx.digest, sizeof(ret.digest));
	return ret;
}
