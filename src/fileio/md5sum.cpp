// MD5 message digests (RFC 1321) of byte arrays, memory blocks and whole files, and the digest value with its hex text form.
#include "fileio/md5sum.h"

#include <string.h>

#include "os/access_owner.h"
#include "types/typedefs.h"

namespace {

const char hex_digits[] = "0123456789abcdef";

enum {
	FILE_CHUNK = 256,
};

inline uint32_t rotate_left(uint32_t p_value, int p_bits) {
	return (p_value << p_bits) | (p_value >> (32 - p_bits));
}

// The block's bytes as words, least significant byte first, whatever the machine's order.
void decode_block(const uint8_t *p_bytes, uint32_t *r_words) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
	memcpy(r_words, p_bytes, 64);
#else
	for (int i = 0; i < 16; i++) {
		const uint8_t *b = p_bytes + 4 * i;
		r_words[i] = (uint32_t)b[0] | ((uint32_t)b[1] << 8) | ((uint32_t)b[2] << 16) | ((uint32_t)b[3] << 24);
	}
#endif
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
			continue;
		}
		digest[i] = (uint8_t)((high << 4) | low);
	}
}

/* The RFC 1321 core */

void MD5Checksum::MD5Init(MD5_CTX *p_ctx) {
	p_ctx->i[0] = 0;
	p_ctx->i[1] = 0;
	p_ctx->buf[0] = 0x67452301;
	p_ctx->buf[1] = 0xefcdab89;
	p_ctx->buf[2] = 0x98badcfe;
	p_ctx->buf[3] = 0x10325476;
}

void MD5Checksum::MD5Update(MD5_CTX *p_ctx, const uint8_t *p_data, uint32_t p_length) {
	uint32_t filled = (p_ctx->i[0] >> 3) & 0x3F;

	// The bit count is a 64-bit number kept in two words; it wraps as RFC 1321 says.
	uint32_t low_bits = p_length << 3;
	if (p_ctx->i[0] + low_bits < p_ctx->i[0]) {
		p_ctx->i[1]++;
	}
	p_ctx->i[0] += low_bits;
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
	uint32_t pad_length = (filled < 56) ? (56 - filled) : (120 - filled);
	MD5Update(p_ctx, padding, pad_length);

	uint32_t words[16];
	decode_block(p_ctx->in, words);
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

// The four rounds written out step by step: a rolled loop costs a table
// lookup and a branch on the round per step, several times the work itself.
#define MD5_F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
#define MD5_G(x, y, z) ((y) ^ ((z) & ((x) ^ (y))))
#define MD5_H(x, y, z) ((x) ^ (y) ^ (z))
#define MD5_I(x, y, z) ((y) ^ ((x) | ~(z)))
#define MD5_STEP(f, a, b, c, d, w, k, s) \
	a += f(b, c, d) + (w) + (uint32_t)(k); \
	a = b + rotate_left(a, s)

void MD5Checksum::Transform(uint32_t *p_buf, const uint32_t *p_in) {
	uint32_t a = p_buf[0];
	uint32_t b = p_buf[1];
	uint32_t c = p_buf[2];
	uint32_t d = p_buf[3];
	const uint32_t *x = p_in;

	MD5_STEP(MD5_F, a, b, c, d, x[0], 0xd76aa478, 7);
	MD5_STEP(MD5_F, d, a, b, c, x[1], 0xe8c7b756, 12);
	MD5_STEP(MD5_F, c, d, a, b, x[2], 0x242070db, 17);
	MD5_STEP(MD5_F, b, c, d, a, x[3], 0xc1bdceee, 22);
	MD5_STEP(MD5_F, a, b, c, d, x[4], 0xf57c0faf, 7);
	MD5_STEP(MD5_F, d, a, b, c, x[5], 0x4787c62a, 12);
	MD5_STEP(MD5_F, c, d, a, b, x[6], 0xa8304613, 17);
	MD5_STEP(MD5_F, b, c, d, a, x[7], 0xfd469501, 22);
	MD5_STEP(MD5_F, a, b, c, d, x[8], 0x698098d8, 7);
	MD5_STEP(MD5_F, d, a, b, c, x[9], 0x8b44f7af, 12);
	MD5_STEP(MD5_F, c, d, a, b, x[10], 0xffff5bb1, 17);
	MD5_STEP(MD5_F, b, c, d, a, x[11], 0x895cd7be, 22);
	MD5_STEP(MD5_F, a, b, c, d, x[12], 0x6b901122, 7);
	MD5_STEP(MD5_F, d, a, b, c, x[13], 0xfd987193, 12);
	MD5_STEP(MD5_F, c, d, a, b, x[14], 0xa679438e, 17);
	MD5_STEP(MD5_F, b, c, d, a, x[15], 0x49b40821, 22);

	MD5_STEP(MD5_G, a, b, c, d, x[1], 0xf61e2562, 5);
	MD5_STEP(MD5_G, d, a, b, c, x[6], 0xc040b340, 9);
	MD5_STEP(MD5_G, c, d, a, b, x[11], 0x265e5a51, 14);
	MD5_STEP(MD5_G, b, c, d, a, x[0], 0xe9b6c7aa, 20);
	MD5_STEP(MD5_G, a, b, c, d, x[5], 0xd62f105d, 5);
	MD5_STEP(MD5_G, d, a, b, c, x[10], 0x02441453, 9);
	MD5_STEP(MD5_G, c, d, a, b, x[15], 0xd8a1e681, 14);
	MD5_STEP(MD5_G, b, c, d, a, x[4], 0xe7d3fbc8, 20);
	MD5_STEP(MD5_G, a, b, c, d, x[9], 0x21e1cde6, 5);
	MD5_STEP(MD5_G, d, a, b, c, x[14], 0xc33707d6, 9);
	MD5_STEP(MD5_G, c, d, a, b, x[3], 0xf4d50d87, 14);
	MD5_STEP(MD5_G, b, c, d, a, x[8], 0x455a14ed, 20);
	MD5_STEP(MD5_G, a, b, c, d, x[13], 0xa9e3e905, 5);
	MD5_STEP(MD5_G, d, a, b, c, x[2], 0xfcefa3f8, 9);
	MD5_STEP(MD5_G, c, d, a, b, x[7], 0x676f02d9, 14);
	MD5_STEP(MD5_G, b, c, d, a, x[12], 0x8d2a4c8a, 20);

	MD5_STEP(MD5_H, a, b, c, d, x[5], 0xfffa3942, 4);
	MD5_STEP(MD5_H, d, a, b, c, x[8], 0x8771f681, 11);
	MD5_STEP(MD5_H, c, d, a, b, x[11], 0x6d9d6122, 16);
	MD5_STEP(MD5_H, b, c, d, a, x[14], 0xfde5380c, 23);
	MD5_STEP(MD5_H, a, b, c, d, x[1], 0xa4beea44, 4);
	MD5_STEP(MD5_H, d, a, b, c, x[4], 0x4bdecfa9, 11);
	MD5_STEP(MD5_H, c, d, a, b, x[7], 0xf6bb4b60, 16);
	MD5_STEP(MD5_H, b, c, d, a, x[10], 0xbebfbc70, 23);
	MD5_STEP(MD5_H, a, b, c, d, x[13], 0x289b7ec6, 4);
	MD5_STEP(MD5_H, d, a, b, c, x[0], 0xeaa127fa, 11);
	MD5_STEP(MD5_H, c, d, a, b, x[3], 0xd4ef3085, 16);
	MD5_STEP(MD5_H, b, c, d, a, x[6], 0x04881d05, 23);
	MD5_STEP(MD5_H, a, b, c, d, x[9], 0xd9d4d039, 4);
	MD5_STEP(MD5_H, d, a, b, c, x[12], 0xe6db99e5, 11);
	MD5_STEP(MD5_H, c, d, a, b, x[15], 0x1fa27cf8, 16);
	MD5_STEP(MD5_H, b, c, d, a, x[2], 0xc4ac5665, 23);

	MD5_STEP(MD5_I, a, b, c, d, x[0], 0xf4292244, 6);
	MD5_STEP(MD5_I, d, a, b, c, x[7], 0x432aff97, 10);
	MD5_STEP(MD5_I, c, d, a, b, x[14], 0xab9423a7, 15);
	MD5_STEP(MD5_I, b, c, d, a, x[5], 0xfc93a039, 21);
	MD5_STEP(MD5_I, a, b, c, d, x[12], 0x655b59c3, 6);
	MD5_STEP(MD5_I, d, a, b, c, x[3], 0x8f0ccc92, 10);
	MD5_STEP(MD5_I, c, d, a, b, x[10], 0xffeff47d, 15);
	MD5_STEP(MD5_I, b, c, d, a, x[1], 0x85845dd1, 21);
	MD5_STEP(MD5_I, a, b, c, d, x[8], 0x6fa87e4f, 6);
	MD5_STEP(MD5_I, d, a, b, c, x[15], 0xfe2ce6e0, 10);
	MD5_STEP(MD5_I, c, d, a, b, x[6], 0xa3014314, 15);
	MD5_STEP(MD5_I, b, c, d, a, x[13], 0x4e0811a1, 21);
	MD5_STEP(MD5_I, a, b, c, d, x[4], 0xf7537e82, 6);
	MD5_STEP(MD5_I, d, a, b, c, x[11], 0xbd3af235, 10);
	MD5_STEP(MD5_I, c, d, a, b, x[2], 0x2ad7d2bb, 15);
	MD5_STEP(MD5_I, b, c, d, a, x[9], 0xeb86d391, 21);

	p_buf[0] += a;
	p_buf[1] += b;
	p_buf[2] += c;
	p_buf[3] += d;
}

#undef MD5_F
#undef MD5_G
#undef MD5_H
#undef MD5_I
#undef MD5_STEP

/* compute */

MD5Checksum::Digest MD5Checksum::compute(const uint8_t *p_data, int p_length) {
	MD5_CTX ctx;
	MD5Init(&ctx);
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
	ERR_FAIL_COND_V(err != OK, ret);
	MD5Final(&ctx);
	memcpy(ret.digest, ctx.digest, sizeof(ret.digest));
	return ret;
}
