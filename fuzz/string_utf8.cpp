// Fuzz target: UTF-8 decoding of String (file names, configuration text, Lua text), checked to give back what it encodes.
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "fuzz_support.h"
#include "lua/lua_value_bridge.h"
#include "types/string/rstring.h"

void kestrin_fuzz_init() {
	fuzz::start_engine();
}

void kestrin_fuzz_seeds(fuzz::SeedWriter &p_writer) {
	// Every length of UTF-8 sequence our encoder writes, from its own output.
	const String::CharType characters[] = { 0x41, 0xE9, 0x20AC, 0x1F600, 0x10FFFF, 0x3FFFFFF, 0x7FFFFFFF, 0 };
	for (int i = 0; characters[i]; i++) {
		String one(&characters[i], 1);
		CharString utf8 = one.utf8();
		p_writer.seed("character_" + std::to_string(i), fuzz::Bytes(utf8.get_data(), utf8.get_data() + utf8.length()));
	}
	CharString text = String(characters, 7).utf8();
	p_writer.seed("all_lengths", fuzz::Bytes(text.get_data(), text.get_data() + text.length()));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	std::string text((const char *)p_data, p_size);
	// The decoders take NUL-terminated text: each piece between NULs in turn.
	size_t start = 0;
	while (start <= text.size()) {
		size_t end = text.find('\0', start);
		if (end == std::string::npos) {
			end = text.size();
		}
		std::string piece = text.substr(start, end - start);
		String decoded;
		if (!decoded.parse_utf8(piece.c_str())) {
			// What was decoded encodes to text that decodes to it again.
			CharString again = decoded.utf8();
			if (String::utf8(again.get_data()) != decoded) {
				fprintf(stderr, "UTF-8 text did not decode to what it encodes\n");
				abort();
			}
		}
		String::utf8(piece.c_str()).ascii(true);
		tolua_string_from_utf8(piece.c_str());
		start = end + 1;
	}
	return 0;
}
