// Fuzz support: a peer on 127.0.0.1 inside the target that answers every connection with the reply set for the current input.
#ifndef REPLY_PEER_H
#define REPLY_PEER_H

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>

#include "fuzz_support.h"

namespace fuzz {

// The peer answers each connection with the reply set for the current input:
// it reads the request to its empty line, sends the reply and closes.
class ReplyPeer {
	int listener = -1;
	int peer_port = 0;
	std::mutex lock;
	fuzz::Bytes reply;

	static void read_request(int p_socket) {
		std::string request;
		char chunk[512];
		while (request.find("\r\n\r\n") == std::string::npos) {
			ssize_t n = recv(p_socket, chunk, sizeof(chunk), 0);
			if (n <= 0) {
				return;
			}
			request.append(chunk, (size_t)n);
		}
	}

	void serve(int p_socket) {
		read_request(p_socket);
		fuzz::Bytes bytes;
		{
			std::lock_guard<std::mutex> hold(lock);
			bytes = reply;
		}
		size_t sent = 0;
		while (sent < bytes.size()) {
			ssize_t n = send(p_socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
			if (n <= 0) {
				break;
			}
			sent += (size_t)n;
		}
		// The client closes first, so that nothing it sent is left unread
		// (which would reset the connection before it read the reply).
		shutdown(p_socket, SHUT_WR);
		char drain[512];
		while (recv(p_socket, drain, sizeof(drain), 0) > 0) {
		}
		close(p_socket);
	}

	void run() {
		for (;;) {
			int s = accept(listener, nullptr, nullptr);
			if (s < 0) {
				continue;
			}
			timeval limit = { 2, 0 };
			setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
			setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
			serve(s);
		}
	}

public:
	void start() {
		listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
		sockaddr_in address = {};
		address.sin_family = AF_INET;
		address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		socklen_t len = sizeof(address);
		if (listener < 0 || bind(listener, (sockaddr *)&address, sizeof(address)) != 0 || listen(listener, 8) != 0 ||
				getsockname(listener, (sockaddr *)&address, &len) != 0) {
			perror("the HTTP peer cannot listen");
			abort();
		}
		peer_port = ntohs(address.sin_port);
		std::thread([this] { run(); }).detach(); // serves until the process ends
	}
	int port() const { return peer_port; }
	void set_reply(const uint8_t *p_data, size_t p_size) {
		std::lock_guard<std::mutex> hold(lock);
		reply.assign(p_data, p_data + p_size);
	}
};

// Milliseconds on a monotonic clock, for the targets' bounded waits.
inline long long now_msec() {
	return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

inline Bytes text(const std::string &p_text) {
	return Bytes(p_text.begin(), p_text.end());
}

// The network services and a peer that serves until the process ends; after start_engine.
inline ReplyPeer *start_reply_peer() {
	start_network();
	ReplyPeer *peer = new ReplyPeer;
	peer->start();
	return peer;
}

} // namespace fuzz

#endif
