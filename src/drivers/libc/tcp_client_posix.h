// The TCP client driver over non-blocking BSD sockets, with names looked up by the resolver.
#ifndef TCP_CLIENT_POSIX_H
#define TCP_CLIENT_POSIX_H

#include <netinet/in.h>

#include "os/tcp_client.h"

// Sends never raise the broken-pipe signal: a connection closed by the peer
// makes the send fail instead.
class TcpClientPosix : public TCP_Client {
public:
	enum State {
		STATE_NONE, // idle: never connected, disconnected, or closed by the peer
		STATE_RESOLVING, // waiting for the resolver's answer to query_id
		STATE_CONNECTING, // the socket exists and a non-blocking connect is under way
		STATE_CONNECTED, // broken when socket_fd is -1 (a send failed)
		STATE_ERROR, // the resolver refused the name
	};

private:
	int socket_fd = -1;
	struct sockaddr_in address;
	int port = 0;
	int query_id = -1;
	int state = STATE_NONE;

	// Makes the socket and starts connecting it to the resolved address
	// (network byte order); any failure ends in STATE_NONE.
	void connect_socket(uint32_t p_address);
	// Closes the socket after a failed send; the state stays STATE_CONNECTED.
	void close_after_send_failure();

public:
	// Makes TCP_Client::create give TcpClientPosix objects.
	static void set_as_default();
	static TCP_Client *create();

	Error connect_to_host(const String &p_host, int p_port) override;
	int send_data(const uint8_t *p_data, int p_length, bool p_blocking) override;
	Error poll_data() override;
	int read(uint8_t *p_buffer, int p_length, bool p_blocking) override;
	void disconnect() override;
	bool is_connected() const override;
	// -1 when there is no socket.
	int get_local_port() const override;

	// One of the State values.
	int get_state() const { return state; }

	TcpClientPosix();
	~TcpClientPosix();
};

#endif
