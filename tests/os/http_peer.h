// Network test support: the services the TCP and HTTP clients need, and the Python HTTP peer process.
#ifndef HTTP_PEER_H
#define HTTP_PEER_H

#include <sys/types.h>

#include <string>

#include "support/clock.h"

namespace net_test {

// Installs what start-up installs for networking: the SDL thread driver and
// the POSIX TCP driver for the case, the time service and a resolver for the
// process (made when missing and kept, as in the program).
void ensure_network_services();

// Deletes the shared resolver, if there is one, for a case that makes its own
// as the only one (a second would take the singleton and orphan the first);
// the next ensure_network_services makes a new one.
void retire_shared_resolver();

// Makes the time service for the process when there is none: a POSIX clock
// whose sleeps an Awake cuts short. Kept for the process.
void ensure_process_clock();

// While one lives, the process clock (when ensure_process_clock made it)
// sleeps a millisecond at most: a resolver's thread then answers a queued name,
// or ends, without its half-second sleep.
class Awake {
public:
	Awake();
	~Awake();
	Awake(const Awake &) = delete;
	Awake &operator=(const Awake &) = delete;

private:
	bool held = false;
};

// Sleeps a millisecond between polls, so that waiting loops leave the CPU to
// the peer; the clock is awake meanwhile.
void nap();

// Milliseconds on a monotonic clock, for bounded waiting loops.
using test_support::now_msec;

// How long a waiting loop waits for the peer or the network before it fails:
// generous, since a loaded machine can take seconds to start Python or to
// schedule the peer; a passing case never waits this long.
const long long WAIT_MSEC = 30000;

// The test peer (tests/os/http_peer.py) listening on 127.0.0.1. It ends with
// this object, or by itself after a few minutes.
class HttpPeer {
	pid_t pid = -1;
	int to_peer = -1; // its standard input: closing it ends the peer
	int from_peer = -1;
	int peer_port = 0;
	std::string dump_dir;

public:
	// False when the peer did not report its port within WAIT_MSEC.
	bool start();
	int port() const { return peer_port; }
	// The bytes of the index-th request the peer received (from 0), as they
	// arrived; empty when it has not arrived within five seconds.
	std::string request(int p_index) const;

	HttpPeer() {}
	HttpPeer(const HttpPeer &) = delete;
	HttpPeer &operator=(const HttpPeer &) = delete;
	~HttpPeer();
};

} // namespace net_test

#endif
