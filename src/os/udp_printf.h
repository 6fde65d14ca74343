// udp_printf: a printf-style logger that sends each message as one UDP datagram to the peer the configuration names.
#ifndef UDP_PRINTF_H
#define UDP_PRINTF_H

#include <stdint.h>

#include "types/variant.h"

// The state lives in unlocked statics for the life of the process: one thread
// at a time.
extern "C" {

// Sends "<n>: <message>" (n counts the messages sent, from 0; at most 511
// bytes) as one datagram to the peer named by "udp_printf_host" and
// "udp_printf_port" of the configuration, then drops every datagram waiting on
// the connection, and returns vsnprintf's result. Without a UDP driver, a
// registry or a peer address (and inside a call made while another runs) it
// writes the message with vprintf and returns vprintf's result.
int udp_printf(const char *p_format, ...) __attribute__((format(printf, 1, 2)));

} // extern "C"

// How udp_printf finds its peer while it has none: false when there is no
// configuration registry; otherwise r_address is the resolved address of
// "udp_printf_host" (0 when that value is not a string or its lookup failed)
// and r_port the integer of "udp_printf_port". The installed lookup reads the
// registry installed below and resolves the host with the Resolver.
typedef bool (*UdpPrintfPeerLookup)(uint32_t *r_address, int32_t *r_port);
// Replaces the lookup; null puts back the installed one.
void udp_printf_set_peer_lookup(UdpPrintfPeerLookup p_lookup);

// Reads one configuration value; p_registry is what the registry installed
// with it. A key that is not set reads as NIL.
typedef Variant (*UdpPrintfRegistryRead)(const void *p_registry, const String &p_key);
// The configuration registry installs its reader when it is made, replacing
// any registry installed before, so this layer never looks up to it.
void udp_printf_set_registry(UdpPrintfRegistryRead p_read, const void *p_registry);
// Removes the registry's reader, only when p_registry is the one installed.
void udp_printf_clear_registry(const void *p_registry);

// Puts the logger back as the process started it: no connection (the one held
// is forgotten, not deleted: its driver made it), no peer, the message count at
// 0 and the installed lookup. Tests call it; the program never does.
void udp_printf_reset();

#endif
