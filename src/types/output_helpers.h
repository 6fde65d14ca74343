// The output helpers: a line-buffering fputs and a printf-style logger that sends each message as one UDP datagram.
#ifndef OUTPUT_HELPERS_H
#define OUTPUT_HELPERS_H

#include <stdio.h>

// The datagram logger lives with the network, in the platform layer.
#include "os/udp_printf.h"

// The line buffer keeps its state in unlocked statics for the life of the
// process: one thread at a time.
extern "C" {

// fputs for every stream but standard output. Text for standard output is
// collected into a 256-byte line buffer instead and written nowhere: a newline,
// or the character that brings the line to 255, ends the line. Returns the
// length of the text.
int ld_fputs(const char *p_text, FILE *p_stream);

} // extern "C"

// The line buffer of ld_fputs: a line that has ended reads as a C string,
// its newline included.
const char *ld_fputs_line_buffer();

// Puts both helpers back as the process started them: an empty line buffer and
// the datagram logger's state (udp_printf_reset). The program never calls it;
// tests do, so that each case meets a logger of its own.
void output_helpers_reset();

#endif
