// Fuzz target: number parsing of String (configuration values, script and stored text) and the text form of any double.
#include <string.h>

#include <string>

#include "fuzz_support.h"
#include "types/string/rstring.h"

// The input as text, one character per byte; its first 8 bytes also as a
// double to write with the number of decimals of the 9th.
void kestrin_fuzz_init() {
	fuzz::start_engine();
}

void kestrin_fuzz_seeds(fuzz::SeedWriter &p_writer) {
	const double numbers[] = { 0, -1, 3.25, 1e9, -2147483648.0, 4294967296.0, 1e300, 1.0 / 3.0 };
	const int decimals[] = { -1, 0, 2, 6, 9 };
	int n = 0;
	for (double number : numbers) {
		for (int d : decimals) {
			CharString text = String::num(number, d).utf8();
			p_writer.seed("num_" + std::to_string(n++), fuzz::Bytes(text.get_data(), text.get_data() + text.length()));
		}
	}
	const char *written[] = { "-0", "12.5.6", "--3", "1e5", " 42", "9999999999", "0.000000001", "-.5" };
	for (const char *w : written) {
		p_writer.seed("text_" + std::to_string(n++), fuzz::Bytes(w, w + strlen(w)));
	}
	p_writer.seed("hex", [] {
		CharString text = String::hex(-123456, true).utf8();
		return fuzz::Bytes(text.get_data(), text.get_data() + text.length());
	}());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	std::basic_string<String::CharType> chars(p_data, p_data + p_size);
	String text(chars.c_str(), (int)chars.size());
	text.to_int();
	double value = text.to_double();
	String::num(value, (int)(p_size % 10) - 1);
	text.strip_edges().to_double();
	text.get_slice(".", 1).to_int();
	if (p_size >= 9) {
		double raw;
		memcpy(&raw, p_data, sizeof(raw));
		String::num(raw, (int)(int8_t)p_data[8]);
		int32_t bits;
		memcpy(&bits, p_data, sizeof(bits));
		String::hex(bits, p_data[8] & 1);
	}
	return 0;
}
