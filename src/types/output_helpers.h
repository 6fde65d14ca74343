// The output helpers: a line-buffering fputs and a printf-style logger that sends each message as one UDP datagram.
#ifndef OUTPUT_HELPERS_H
#define OUTPUT_HELPERS_H

#include <stdint.h>
#include <stdio.h>

// Both keep their state in unlocked statics for the life of the process: one
// thread at a time.
extern "C" {

// fputs for every stream but standard output. Text for standard output is
// collected into a 256-byte line buffer instead and written nowhere: a newline,
// or the character that brings the line to 255, ends the line. Returns the
// length of the text.
int ld_fputs(const char *p_text, FILE *p_stream);

// Sends "<n>: <message>" (n counts the messages sent, from 0; at most 511
// bytes) as one datagram to the peer named by "udp_printf_host" and
// "udp_printf_port" of the configuration, then drops every datagram waiting on
// the connection, and returns vsnprintf's result. Without a UDP driver, a
// registry or a peer address (and inside a call made while another runs) it
// writes the message with vprintf and returns vprintf's result.
int udp_printf(const char *p_format, ...) __attribute__((format(printf, 1, 2)));

} // extern "C"

// The line buffer of ld_fputs: a line that has ended reads as a C string,
// its newline included.
const char *ld_fputs_line_buffer();

// How udp_printf finds its peer while it has none: false when there is no
// configuration registry; otherwise r_address is the resolved address of
// "udp_printf_host" (0 when that value is not a string or its lookup failed)
// and r_port the integer of "udp_printf_port". The installed lookup reads
// GlobalVars::get_singleton() and resolves the host with the Resolver.
typedef bool (*UdpPrintfPeerLookup)(uint32_t *r_address, int32_t *r_port);
// Replaces the lookup; null puts back the installed one.
void udp_printf_set_peer_lookup(UdpPrintfPeerLookup p_lookup);

// Puts both helpers back as the process started them: an empty line buffer, no
// connection (the one held is forgotten, not deleted: its driver made it), no
// peer, the message count at 0 and the installed lookup. The program never
// calls it; tests do, so that each case meets a logger of its own.
void output_helpers_reset();

#endif
