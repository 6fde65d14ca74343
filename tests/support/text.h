// Engine strings as standard strings, for expectations that read as plain text.
#ifndef TEST_SUPPORT_TEXT_H
#define TEST_SUPPORT_TEXT_H

#include <string>

#include "types/string/rstring.h"

namespace test_support {

// The string's UTF-8 bytes.
inline std::string str(const String &p_string) {
	return std::string(p_string.utf8().get_data());
}

} // namespace test_support

#endif
