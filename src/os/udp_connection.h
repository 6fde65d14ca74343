// The abstract datagram socket. No driver exists: can_create() is false and no connection is made.
#ifndef UDP_CONNECTION_H
#define UDP_CONNECTION_H

#include <stdint.h>

#include "types/error_list.h"

class UDPConnection {
protected:
	static UDPConnection *(*create_func)();

public:
	// A datagram's far end: the host address as the resolver gives it, and the port.
	struct Peer {
		uint32_t host = 0;
		int32_t port = 0;
	};

	// Binds the connection to a local port for receiving.
	virtual Error listen(int p_port) = 0;
	// Sends one datagram of p_count bytes to the peer.
	virtual Error send(const Peer &p_peer, const uint8_t *p_data, int p_count) = 0;
	// Non-zero while received datagrams are waiting.
	virtual int get_pending_count() const = 0;
	// The byte count of the oldest waiting datagram, 0 when none waits.
	virtual int get_pending_size() const = 0;
	// The sender of the oldest waiting datagram.
	virtual Peer get_pending_peer() const = 0;
	// Takes the oldest waiting datagram and drops it.
	virtual void drop_pending() = 0;
	// Takes the oldest waiting datagram into p_dst (at most p_max bytes) and
	// gives its byte count, or -1 when none waits.
	virtual int read_pending(uint8_t *p_dst, int p_max) = 0;
	// Stops receiving and releases the socket.
	virtual void close() = 0;

	// True when a driver has installed its creation function (never here).
	static bool can_create();
	// A new connection owned by the caller, or null (with a report) without a driver.
	static UDPConnection *create();

	virtual ~UDPConnection() {}
};

#endif
