// The output helper ld_fputs, with its process-wide line buffer.
#include "types/output_helpers.h"

#include "types/typedefs.h"

namespace {

// Collects text for standard output in one shared buffer, a line at a time across calls, and hands
// text for other streams to fputs.
enum {
	LINE_BUFFER_SIZE = 256,
	LINE_MAX_CHARS = 255,
};

char line_buffer[LINE_BUFFER_SIZE];
int line_pos = 0;

} // namespace

extern "C" int ld_fputs(const char *p_text, FILE *p_stream) {
	ERR_FAIL_COND_V(!p_text, EOF);
	if (p_stream != stdout) {
		return fputs(p_text, p_stream);
	}
	int len = 0;
	for (const char *c = p_text; *c; c++, len++) {
		line_buffer[line_pos++] = *c;
		// At 255 characters the terminator goes to index 255, the buffer's last byte.
		if (*c == '\n' || line_pos == LINE_MAX_CHARS) {
			line_buffer[line_pos] = 0;
			line_pos = 0;
		}
	}
	return len;
}

const char *ld_fputs_line_buffer() {
	return line_buffer;
}

void output_helpers_reset() {
	line_buffer[0] = 0;
	line_pos = 0;
	udp_printf_reset();
}
