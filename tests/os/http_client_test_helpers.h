// The HTTP client tests' fixture, a fresh local peer for each test, and the wait for a request's reply.
#ifndef HTTP_CLIENT_TEST_HELPERS_H
#define HTTP_CLIENT_TEST_HELPERS_H

#include <gtest/gtest.h>

#include "os/http_client.h"
#include "os/http_peer.h"

namespace net_test {

class HttpPeerTest : public ::testing::Test {
protected:
	HttpPeer peer;

	void SetUp() override {
		ensure_network_services();
		ASSERT_TRUE(peer.start()) << "the Python HTTP peer did not start";
	}
};

// Polls until the request has left the connected, sending and waiting states;
// at most WAIT_MSEC. Gives the status it ended in.
inline int poll_reply(HTTPClient &p_client) {
	long long deadline = now_msec() + WAIT_MSEC;
	while (now_msec() < deadline) {
		int s = p_client.get_status();
		if (s != HTTPClient::STATUS_SENDING && s != HTTPClient::STATUS_WAITING_REPLY && s != HTTPClient::STATUS_CONNECTED) {
			break;
		}
		p_client.poll();
		nap();
	}
	return p_client.get_status();
}

} // namespace net_test

#endif
