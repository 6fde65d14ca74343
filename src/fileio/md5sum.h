// MD5 message digests (RFC 1321) of byte arrays, memory blocks and whole files, and the digest value with its hex text form.
#ifndef MD5SUM_H
#define MD5SUM_H

#include <stdint.h>

#include "types/dvector.h"
#include "types/string/rstring.h"

class MD5Checksum {
public:
	// One digest: the 16 bytes in the order RFC 1321 gives them.
	class Digest {
	public:
		uint8_t digest[16];

		// All 16 bytes 0: stands for "no digest" (a failed computation gives it too).
		static const Digest ZERO;

		Digest();
		Digest(const Digest &p_from);
		// As from_string.
		explicit Digest(const String &p_text);
		Digest &operator=(const Digest &p_from);

		void clear();
		bool is_zero() const;
		bool operator==(const Digest &p_other) const;
		bool operator!=(const Digest &p_other) const { return !(*this == p_other); }

		// 32 lower-case hexadecimal digits, byte 0 first, high digit first.
		String as_string() const;
		// Reads 32 hexadecimal digits of either case. Any other length leaves all
		// bytes 0 after a report; a pair holding a non-digit gives a byte of no meaning.
		void from_string(const String &p_str);
	};

	// The RFC 1321 working state. All arithmetic is on 32-bit words.
	struct MD5_CTX {
		uint32_t i[2]; // message length in bits, low word first
		uint32_t buf[4]; // the state words A, B, C, D
		uint8_t in[64]; // the block being filled
		uint8_t digest[16]; // filled by MD5Final
	};

	// The digest of the array's bytes (the empty message for an empty array).
	static Digest compute(const DVector<uint8_t> &p_array);
	// The digest of the block; a length of 0 or less digests the empty message.
	static Digest compute(const uint8_t *p_data, int p_length);
	// The digest of the file's contents; ZERO after a report when the file
	// cannot be opened or read to its end.
	static Digest compute(String p_path);

	static void MD5Init(MD5_CTX *p_ctx);
	static void MD5Update(MD5_CTX *p_ctx, const uint8_t *p_data, uint32_t p_length);
	// Pads, processes the last block(s) and stores the digest in p_ctx->digest.
	static void MD5Final(MD5_CTX *p_ctx);
	// The compression of one 64-byte block, given as 16 little-endian words.
	static void Transform(uint32_t *p_buf, const uint32_t *p_in);
};

#endif
