// Text coming back from the system (file names, directories, command output) turned into engine strings.
#include "drivers/libc/system_text.h"

String system_text_decode(const char *p_bytes) {
	String text;
	if (!text.parse_utf8(p_bytes)) {
		return text;
	}
	// Byte values, not the sign-extended ones a plain C string would give.
	for (const unsigned char *b = (const unsigned char *)p_bytes; *b; b++) {
		text += (String::CharType)*b;
	}
	return text;
}
