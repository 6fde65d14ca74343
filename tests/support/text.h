// Engine strings as standard strings and back, for tests that build paths and expect plain text.
#ifndef TEST_SUPPORT_TEXT_H
#define TEST_SUPPORT_TEXT_H

#include <string>

#include "types/string/rstring.h"

namespace test_support {

// The string's UTF-8 bytes.
inline std::string str(const String &p_string) {
	return std::string(p_string.utf8().get_data());
}

// A standard string (a path, mostly) as an engine string, one character per byte.
inline String S(const std::string &p_text) {
	return String(p_text.c_str());
}

} // namespace test_support

#endif
