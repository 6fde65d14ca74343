// udp_printf and its process-wide state: the connection, the resolved peer, the message count and the re-entry flag.
#include "os/udp_printf.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "os/resolver.h"
#include "os/udp_connection.h"
#include "types/typedefs.h"

namespace {

// Numbers each message, formats it into one static buffer and sends it to a peer that is looked up
// on demand and then kept. The connection is obtained first, then the peer; when either is
// lacking, the text goes to vprintf instead. A running flag spans the whole call, so every exit
// after it is set has to clear it.
enum {
	UDP_BUFFER_SIZE = 512,
};

UdpPrintfRegistryRead registry_read = nullptr;
const void *registry = nullptr;

// The peer named in the configuration registry; the host is resolved once,
// by the caller's keeping of the result.
bool registry_peer_lookup(uint32_t *r_address, int32_t *r_port) {
	if (!registry_read) {
		return false;
	}
	uint32_t address = 0;
	Variant host = registry_read(registry, "udp_printf_host");
	Resolver *resolver = Resolver::get_singleton();
	if (host.get_type() == Variant::STRING && resolver) {
		resolver->lookup_blocking(host.get_string(), address); // a failure leaves 0
	}
	*r_address = address;
	*r_port = registry_read(registry, "udp_printf_port").get_int();
	return true;
}

UdpPrintfPeerLookup peer_lookup = registry_peer_lookup;
UDPConnection *udp_connection = nullptr;
uint32_t udp_peer_address = 0;
int32_t udp_peer_port = 0;
int udp_message_count = 0;
bool udp_printf_running = false;
char udp_buffer[UDP_BUFFER_SIZE];

// Clears the running flag because its callers return straight after it, so the nested branch,
// which does not own the flag, must not use it. Ending the argument list stays with the caller.
int print_instead(const char *p_format, va_list p_args) {
	int result = vprintf(p_format, p_args);
	udp_printf_running = false;
	return result;
}

} // namespace

void udp_printf_set_peer_lookup(UdpPrintfPeerLookup p_lookup) {
	peer_lookup = p_lookup ? p_lookup : registry_peer_lookup;
}

void udp_printf_reset() {
	peer_lookup = registry_peer_lookup;
	udp_connection = nullptr;
	udp_peer_address = 0;
	udp_peer_port = 0;
	udp_message_count = 0;
	udp_printf_running = false;
}

void udp_printf_set_registry(UdpPrintfRegistryRead p_read, const void *p_registry) {
	registry_read = p_read;
	registry = p_registry;
}

void udp_printf_clear_registry(const void *p_registry) {
	if (registry == p_registry) {
		registry_read = nullptr;
		registry = nullptr;
	}
}

extern "C" int udp_printf(const char *p_format, ...) {
	ERR_FAIL_COND_V(!p_format, -1);
	va_list args;
	va_start(args, p_format);
	int result;

	if (udp_printf_running) {
		// Called from inside a running call (by the send, say): print, and
		// leave the outer call's flag alone.
		result = vprintf(p_format, args);
		va_end(args);
		return result;
	}
	// Raised before the connection and the peer lookup, so that a call made from within either
	// prints instead of recursing.
	udp_printf_running = true;

	if (!udp_connection && UDPConnection::can_create()) {
		udp_connection = UDPConnection::create();
	}
	if (!udp_connection) {
		result = print_instead(p_format, args);
		va_end(args);
		return result;
	}

	// Zero means no peer yet: a failed lookup is tried again on the next call, while a found
	// address is kept until udp_printf_reset, even if the configuration changes.
	if (udp_peer_address == 0) {
		uint32_t address = 0;
		int32_t port = 0;
		if (!peer_lookup(&address, &port)) {
			result = print_instead(p_format, args);
			va_end(args);
			return result;
		}
		udp_peer_address = address;
		udp_peer_port = port;
		if (udp_peer_address == 0) {
			result = print_instead(p_format, args);
			va_end(args);
			return result;
		}
	}

	// The prefix shares the buffer: "7: " takes 3 bytes, leaving 509 for the text and its closing
	// zero.
	int prefix = snprintf(udp_buffer, UDP_BUFFER_SIZE, "%i: ", udp_message_count++);
	result = vsnprintf(udp_buffer + prefix, (size_t)(UDP_BUFFER_SIZE - prefix), p_format, args);
	va_end(args);

	UDPConnection::Peer peer;
	peer.host = udp_peer_address;
	peer.port = udp_peer_port;
	// The length comes from strlen because result leaves out the prefix and, for a message that
	// was cut, counts characters that never reached the buffer.
	udp_connection->send(peer, (const uint8_t *)udp_buffer, (int)strlen(udp_buffer));
	while (udp_connection->get_pending_count()) {
		udp_connection->drop_pending();
	}

	udp_printf_running = false;
	return result;
}
