// Base64 text of a string, for HTTP Basic authorisation.
#ifndef BASE64_H
#define BASE64_H

#include "types/string/rstring.h"

// Standard Base64 (RFC 4648, with "=" padding, on one line) of the text taken
// as one byte per character: characters of complete groups of three through
// the ASCII form (above 127 becomes "?"), the one or two left at the end by
// their low 8 bits.
String to_base_64(const String &p_text);

#endif
