// Text coming back from the system (file names, directories, command output) turned into engine strings.
#ifndef SYSTEM_TEXT_H
#define SYSTEM_TEXT_H

#include "types/string/rstring.h"

// Decoded from UTF-8; bytes that are not valid UTF-8 are taken one character
// each, with their values 0 to 255.
String system_text_decode(const char *p_bytes);

#endif
