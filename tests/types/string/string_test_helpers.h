// Helpers for the String tests: readable failure output and character-list builders.
#ifndef STRING_TEST_HELPERS_H
#define STRING_TEST_HELPERS_H

#include <stdint.h>

#include <ostream>
#include <string>
#include <vector>

#include "types/string/rstring.h"

// Prints a String in failure messages: printable ASCII as is, anything else as \x{...}.
inline void PrintTo(const String &p_str, std::ostream *p_os) {
	*p_os << '"';
	for (int i = 0; i < p_str.length(); i++) {
		String::CharType c = p_str.c_str()[i];
		if (c >= 32 && c < 127) {
			*p_os << (char)c;
		} else {
			*p_os << "\\x{" << std::hex << (int64_t)c << std::dec << "}";
		}
	}
	*p_os << '"';
}

namespace string_test {

// A String holding exactly these characters (0 included).
inline String chars(const std::vector<int32_t> &p_chars) {
	String s;
	for (int32_t c : p_chars) {
		s += (String::CharType)c;
	}
	return s;
}

// The characters of a String, for comparison.
inline std::vector<int32_t> chars_of(const String &p_str) {
	std::vector<int32_t> out;
	for (int i = 0; i < p_str.length(); i++) {
		out.push_back(p_str.c_str()[i]);
	}
	return out;
}

// The bytes of a CharString.
inline std::vector<uint8_t> bytes_of(const CharString &p_str) {
	const char *d = p_str.get_data();
	return std::vector<uint8_t>(d, d + p_str.length());
}

// A NUL-terminated byte string from a list of bytes.
inline std::string bytes(const std::vector<uint8_t> &p_bytes) {
	return std::string(p_bytes.begin(), p_bytes.end());
}

// The String as 8-bit text (low bytes), for readable expectations.
inline std::string narrow(const String &p_str) {
	std::string out;
	for (int i = 0; i < p_str.length(); i++) {
		out += (char)(p_str.c_str()[i] & 0xFF);
	}
	return out;
}

} // namespace string_test

#endif
