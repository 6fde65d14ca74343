// The TCP client factory.
#include "os/tcp_client.h"

#include "types/typedefs.h"

// Creation goes through the driver's hook; while unset, it reports and returns null.
TCP_Client::CreateFunc TCP_Client::create_func = nullptr;

TCP_Client *TCP_Client::create() {
	ERR_FAIL_COND_V(!create_func, 0);
	return create_func();
}
