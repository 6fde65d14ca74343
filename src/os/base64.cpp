// Base64 text of a string.
#include "os/base64.h"

#include <stdint.h>

namespace {

const char base64_alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

} // namespace

// Encodes whole groups of three characters first, then pads a remainder of one or two with "=", so
// the length is always a multiple of four; empty text gives empty text.
String to_base_64(const String &p_text) {
	int len = p_text.length();
	const String::CharType *src = p_text.c_str();
	int full = len - len % 3;
	String out;
	for (int i = 0; i < full; i += 3) {
		uint32_t group = 0;
		for (int j = 0; j < 3; j++) {
			String::CharType c = src[i + j];
			// In a full group a character above 127 goes in as "?", keeping one byte per
			// character.
			group = (group << 8) | (c > 127 ? (uint32_t)'?' : ((uint32_t)c & 0xFF));
		}
		out += (String::CharType)base64_alphabet[(group >> 18) & 63];
		out += (String::CharType)base64_alphabet[(group >> 12) & 63];
		out += (String::CharType)base64_alphabet[(group >> 6) & 63];
		out += (String::CharType)base64_alphabet[group & 63];
	}
	int rest = len - full;
	if (rest == 1) {
		uint32_t b0 = (uint32_t)src[full] & 0xFF;
		// "M" (77) gives indices 19 and 16: "TQ==".
		out += (String::CharType)base64_alphabet[b0 >> 2];
		out += (String::CharType)base64_alphabet[(b0 & 3) << 4];
		out += "==";
	} else if (rest == 2) {
		uint32_t b0 = (uint32_t)src[full] & 0xFF;
		uint32_t b1 = (uint32_t)src[full + 1] & 0xFF;
		// "Ma" (77, 97) gives 19, 22 and 4: "TWE=".
		out += (String::CharType)base64_alphabet[b0 >> 2];
		out += (String::CharType)base64_alphabet[((b0 & 3) << 4) | (b1 >> 4)];
		out += (String::CharType)base64_alphabet[(b1 & 15) << 2];
		out += "=";
	}
	return out;
}
