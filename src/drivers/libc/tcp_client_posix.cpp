// The TCP client driver over non-blocking BSD sockets.
#include "drivers/libc/tcp_client_posix.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include "os/memory.h"
#include "os/resolver.h"

void TcpClientPosix::set_as_default() {
	// Replaces the creation function for all later calls; clients that already exist are not
	// touched.
	TCP_Client::create_func = TcpClientPosix::create;
}

TCP_Client *TcpClientPosix::create() {
	return memnew(TcpClientPosix);
}

TcpClientPosix::TcpClientPosix() {
	memset(&address, 0, sizeof(address));
}

// Also aborts a name lookup that is still under way, not only the socket.
TcpClientPosix::~TcpClientPosix() {
	disconnect();
}

// An attempt still resolving or connecting counts as connected, which is what makes
// connect_to_host refuse a second start. After a failed send the state is still STATE_CONNECTED
// but the descriptor is -1, so the answer is false and a new connect is allowed.
bool TcpClientPosix::is_connected() const {
	switch (state) {
		case STATE_RESOLVING:
		case STATE_CONNECTING:
			return true;
		case STATE_CONNECTED:
			return socket_fd != -1;
		default:
			return false;
	}
}

Error TcpClientPosix::connect_to_host(const String &p_host, int p_port) {
	printf("Connecting to host %s:%d\n", p_host.ascii().get_data(), p_port);
	if (is_connected()) {
		ERR_PRINT("Trying to connect when already connected!\n");
		return FAILED;
	}
	// htons would silently connect to another port.
	ERR_FAIL_COND_V(p_port < 0 || p_port > 65535, ERR_INVALID_PARAMETER);
	Resolver *resolver = Resolver::get_singleton();
	ERR_FAIL_COND_V(!resolver, ERR_UNCONFIGURED);

	state = STATE_RESOLVING;
	socket_fd = -1;
	query_id = resolver->lookup_hostname(p_host);
	if (query_id == Resolver::RESOLVER_INVALID_ID) {
		state = STATE_ERROR;
		return FAILED;
	}
	// Set before the first poll, because a lookup that is already answered makes poll_data go
	// straight on to connect_socket, which reads the port.
	port = p_port;
	Error err = poll_data();
	// A connect under way may already be settled (on this machine's own
	// addresses the system answers at once): one more look, which never
	// waits, lets a refusal fail the start itself, so the caller never takes
	// an attempt that has ended for a connection under way.
	if (err == OK && state == STATE_CONNECTING) {
		err = poll_data();
	}
	// poll_data answers OK even when the connect it just tried was refused; the fall back to
	// STATE_NONE is the sign of that failure.
	if (err == OK && state == STATE_NONE) {
		return FAILED;
	}
	return err;
}

void TcpClientPosix::connect_socket(uint32_t p_address) {
	if (p_address == 0) {
		disconnect();
		return;
	}
	// Close-on-exec, so that programs started by the shell service never inherit the connection.
	socket_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
	if (socket_fd < 0) {
		socket_fd = -1;
		ERR_PRINT("Socket creation failed!");
		disconnect();
		return;
	}
	// Added to the flags already set. Without it connect, send and recv could hold up the caller.
	int flags = fcntl(socket_fd, F_GETFL, 0);
	fcntl(socket_fd, F_SETFL, flags | O_NONBLOCK);

	memset(&address, 0, sizeof(address));
	address.sin_family = AF_INET;
	address.sin_port = htons((uint16_t)port);
	// Already in network byte order, unlike the port, so it is not swapped.
	address.sin_addr.s_addr = p_address;

	errno = 0;
	if (::connect(socket_fd, (struct sockaddr *)&address, sizeof(address)) == 0) {
		printf("TCP Client Posix Connected!\n");
		state = STATE_CONNECTED;
	} else if (errno == EINPROGRESS) {
		printf("TCP Client Posix Connected!\n");
		state = STATE_CONNECTING;
	} else {
		ERR_PRINT("Connection to remote host failed!");
		disconnect();
	}
}

// Takes at most one step per call, from the lookup to the connect or from the connect to its
// result. The caller repeats it and reads the outcome from the state.
Error TcpClientPosix::poll_data() {
	errno = 0;
	switch (state) {
		case STATE_RESOLVING: {
			Resolver *resolver = Resolver::get_singleton();
			// Without a resolver the status is an error, so the retrieve below runs only when
			// there is one.
			int status = resolver ? resolver->poll(query_id) : (int)Resolver::STATUS_ERROR;
			if (status == Resolver::STATUS_WAITING) {
				return OK;
			}
			if (status != Resolver::STATUS_DONE) {
				disconnect();
				return FAILED;
			}
			uint32_t resolved = resolver->retrieve(query_id);
			query_id = -1; // the record is free again and may belong to another query
			connect_socket(resolved);
			return OK;
		}
		case STATE_CONNECTING: {
			errno = 0;
			// Calling connect again on the same socket asks how the pending attempt stands: 0 or
			// EISCONN means it is up, EALREADY that it still runs, and an error such as
			// ECONNREFUSED that it has failed.
			if (::connect(socket_fd, (struct sockaddr *)&address, sizeof(address)) == 0 || errno == EISCONN) {
				state = STATE_CONNECTED;
			} else if (errno == EALREADY || errno == EINPROGRESS || errno == EINTR) {
				// still under way
			} else {
				ERR_PRINT("Connection to remote host failed!");
				disconnect();
			}
			return OK;
		}
		// The socket is not probed here; a close by the peer shows up in read or in a failing
		// send.
		case STATE_CONNECTED:
			if (socket_fd == -1) {
				ERR_PRINT("Trying to poll when not connected!\n");
				return FAILED;
			}
			return OK;
		default:
			return FAILED;
	}
}

void TcpClientPosix::close_after_send_failure() {
	// Comes before the close, which could overwrite errno.
	perror("shit?");
	close(socket_fd);
	socket_fd = -1;
	ERR_PRINT("Server disconnected!\n");
}

// Without blocking, a single send is tried and may take less than asked: if the system accepts
// 1000 of 4096 bytes, the result is 1000 and the caller must offer the other 3096 again. A result
// of 0 means that nothing could go out yet, -1 that the connection is unusable or the arguments
// are bad.
int TcpClientPosix::send_data(const uint8_t *p_data, int p_length, bool p_blocking) {
	switch (state) {
		case STATE_RESOLVING:
		case STATE_CONNECTING:
			return 0;
		case STATE_CONNECTED:
			if (socket_fd == -1) {
				return -1;
			}
			break;
		default:
			return -1;
	}
	errno = 0;
	if (p_length == 0) {
		return 0;
	}
	// A negative length would become a huge one for the system.
	ERR_FAIL_COND_V(p_length < 0 || !p_data, -1);

	int sent = 0;
	while (sent < p_length) {
		ssize_t n = send(socket_fd, p_data + sent, (size_t)(p_length - sent), MSG_NOSIGNAL);
		if (n >= 0) {
			if (!p_blocking) {
				return (int)n;
			}
			sent += (int)n;
			continue;
		}
		if (errno == EAGAIN || errno == EWOULDBLOCK) {
			if (!p_blocking) {
				return 0;
			}
			usleep(1);
			continue;
		}
		if (errno == EINTR) {
			continue;
		}
		close_after_send_failure();
		return -1;
	}
	return p_length;
}

int TcpClientPosix::read(uint8_t *p_buffer, int p_length, bool p_blocking) {
	switch (state) {
		case STATE_RESOLVING:
		case STATE_CONNECTING:
			return 0;
		case STATE_CONNECTED:
			if (socket_fd == -1) {
				ERR_PRINT("Trying to poll when not connected!\n");
				return -1;
			}
			break;
		default:
			return -1;
	}
	if (p_length == 0) {
		return 0;
	}
	// A negative length would let the system write past the buffer.
	ERR_FAIL_COND_V(p_length < 0 || !p_buffer, -1);

	int total = 0;
	while (total < p_length) {
		ssize_t n = recv(socket_fd, p_buffer + total, (size_t)(p_length - total), 0);
		if (n > 0) {
			total += (int)n;
			continue;
		}
		if (n == 0) {
			// Bytes received before the close are still handed over. If 300 came first, this call
			// returns 300 and the next one -1, because the state is now STATE_NONE.
			disconnect(); // the peer has closed
			return total;
		}
		if (errno == EAGAIN || errno == EWOULDBLOCK) {
			if (!p_blocking) {
				return total;
			}
			continue;
		}
		if (errno == EINTR) {
			continue;
		}
		ERR_PRINT("Error reading");
		return -1;
	}
	return total;
}

void TcpClientPosix::disconnect() {
	if (socket_fd != -1) {
		close(socket_fd);
		socket_fd = -1;
	}
	// Tested before the state is reset below, since only a lookup still under way has a query to
	// abort.
	if (query_id != -1 && state == STATE_RESOLVING) {
		Resolver *resolver = Resolver::get_singleton();
		if (resolver) {
			resolver->abort(query_id);
		}
	}
	state = STATE_NONE;
	query_id = -1;
}

int TcpClientPosix::get_local_port() const {
	if (socket_fd == -1) {
		return -1;
	}
	struct sockaddr_in local;
	socklen_t len = sizeof(local);
	if (getsockname(socket_fd, (struct sockaddr *)&local, &len) != 0) {
		return -1;
	}
	return ntohs(local.sin_port);
}
