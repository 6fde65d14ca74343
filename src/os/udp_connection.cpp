// The datagram socket's factory; no driver installs a creation function.
#include "os/udp_connection.h"

#include "types/typedefs.h"

UDPConnection *(*UDPConnection::create_func)() = nullptr;

bool UDPConnection::can_create() {
	return create_func != nullptr;
}

UDPConnection *UDPConnection::create() {
	ERR_FAIL_COND_V(!create_func, 0);
	return create_func();
}
