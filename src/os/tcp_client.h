// The engine's abstract outgoing TCP connection, opened by host name and advanced by polling.
#ifndef TCP_CLIENT_H
#define TCP_CLIENT_H

#include <stdint.h>

#include "types/error_list.h"
#include "types/string/rstring.h"

// Nothing blocks unless the caller asks for a blocking send or read: the name
// lookup and the connect go on while the owner calls poll_data. Used by one
// thread at a time.
class TCP_Client {
public:
	typedef TCP_Client *(*CreateFunc)();

	// Installed once at start-up by the driver's set_as_default; null until then.
	static CreateFunc create_func;
	// A new client, owned by the caller (memdelete); null after a report without a driver.
	static TCP_Client *create();

	// Starts a connection to the host (a name or dotted address) and port; the
	// answer of a lookup that is already known is used at once. FAILED when
	// the attempt has already ended (a refused connect the system answers at
	// once), with the client idle.
	virtual Error connect_to_host(const String &p_host, int p_port) = 0;
	// Bytes accepted by the system: all of them when blocking; 0 while the
	// connection is still being set up or would block; -1 once it is unusable.
	virtual int send_data(const uint8_t *p_data, int p_length, bool p_blocking) = 0;
	// Advances the lookup and the connect. FAILED when the connection is not usable.
	virtual Error poll_data() = 0;
	// Bytes received into the buffer (at most the length; 0 when nothing is
	// pending); -1 when the connection is unusable.
	virtual int read(uint8_t *p_buffer, int p_length, bool p_blocking) = 0;
	// Closes the connection and gives up a pending lookup.
	virtual void disconnect() = 0;
	// True while resolving, connecting, or connected with a socket.
	virtual bool is_connected() const = 0;
	// The local port of the socket, in host byte order.
	virtual int get_local_port() const = 0;

	virtual ~TCP_Client() {}
};

#endif
