// The POSIX TCP client: connecting by name through the resolver, sending and reading without blocking, and the peer's close.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "drivers/libc/tcp_client_posix.h"
#include "os/http_peer.h"
#include "os/memory.h"
#include "os/resolver.h"
#include "os/thread.h"
#include "support/test_support.h"

using net_test::nap;
using net_test::now_msec;
using test_support::ReportCapture;

namespace {

// A listening socket on 127.0.0.1 and the connections it accepts, all made by the test itself.
class Listener {
	int fd = -1;
	int listen_port = 0;

public:
	Listener() {
		fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
		struct sockaddr_in a = {};
		a.sin_family = AF_INET;
		a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		// The port in the address is still 0, so the system picks a free one; getsockname below
		// reads back which one it was, and tests running side by side do not fight over a fixed
		// number.
		bind(fd, (struct sockaddr *)&a, sizeof(a));
		listen(fd, 4);
		socklen_t len = sizeof(a);
		getsockname(fd, (struct sockaddr *)&a, &len);
		listen_port = ntohs(a.sin_port);
	}
	~Listener() { close(fd); }
	int port() const { return listen_port; }
	// An accepted connection whose reads give up after five seconds, or -1.
	int accept_one() {
		// Waiting here with a limit keeps accept from blocking forever when the client never
		// arrives; the caller then sees -1.
		struct pollfd p = { fd, POLLIN, 0 };
		if (::poll(&p, 1, 5000) != 1) {
			return -1;
		}
		int c = accept(fd, nullptr, nullptr);
		struct timeval tv = { 5, 0 };
		setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
		return c;
	}
};

// A port on which nothing listens.
int closed_port() {
	// The listener closes its socket when the function returns, so the number handed back belonged
	// to a real port that has just stopped listening.
	Listener l;
	return l.port();
}

// While it lives, the resolver is one whose lookup thread never runs, so that
// queries stay waiting and no lookup reports behind the test's back.
class IdleResolver : Thread {
	struct Idle : Thread {};
	// The method to run is dropped, so the thread object exists but never looks anything up.
	static Thread *create_idle(const Method &, const Settings &) { return memnew(Idle); }
	static void wait_idle(Thread *) {}

	Resolver *resolver = nullptr;

public:
	IdleResolver() {
		// The order matters: the shared resolver goes first, while its own thread functions are
		// still installed, and the new one is made only after the idle functions are in place, so
		// that its thread comes from create_idle.
		net_test::retire_shared_resolver();
		create_func = create_idle;
		wait_to_finish_func = wait_idle;
		resolver = memnew(Resolver);
	}
	~IdleResolver() {
		// Deleted while wait_idle is still installed, so that a wait for the thread that never ran
		// returns at once; only then are the real services brought back.
		memdelete(resolver);
		net_test::ensure_network_services(); // the SDL threads and a shared resolver again
	}
	Resolver &get() { return *resolver; }
};

class TcpClientTest : public ::testing::Test {
protected:
	void SetUp() override { net_test::ensure_network_services(); }

	// Polls until the client is connected or has given up; at most WAIT_MSEC.
	static void wait_connected(TcpClientPosix &p_client) {
		// A client that never settles ends the loop at the deadline, and the caller's check of the
		// state then fails instead of the test hanging.
		long long deadline = now_msec() + net_test::WAIT_MSEC;
		while ((p_client.get_state() == TcpClientPosix::STATE_RESOLVING || p_client.get_state() == TcpClientPosix::STATE_CONNECTING) &&
				now_msec() < deadline) {
			p_client.poll_data();
			nap();
		}
	}

	// Starts the connection to the peer on this machine and waits for its outcome.
	static void connect_to(TcpClientPosix &p_client, const Listener &p_peer) {
		// The result is ignored because a failed start also shows in the state, which the callers
		// look at.
		p_client.connect_to_host("127.0.0.1", p_peer.port());
		wait_connected(p_client);
	}
};

} // namespace

TEST(TcpClient, CreateWithoutADriverIsReportedAndGivesNothing) {
	// The installed function is put back at the end, since later tests create clients through it.
	// The checks between are EXPECT, which carry on after a mismatch, so the restoring line is
	// still reached.
	TCP_Client::CreateFunc installed = TCP_Client::create_func;
	TCP_Client::create_func = nullptr;
	ReportCapture capture;
	EXPECT_EQ(TCP_Client::create(), nullptr);
	EXPECT_EQ(capture.single(), "Condition ' !create_func ' failed. returned: 0");
	TCP_Client::create_func = installed;
}

TEST_F(TcpClientTest, CreateGivesAnIdleClient) {
	TCP_Client *c = TCP_Client::create();
	ASSERT_NE(c, nullptr);
	TcpClientPosix *posix = dynamic_cast<TcpClientPosix *>(c);
	ASSERT_NE(posix, nullptr);
	EXPECT_EQ(posix->get_state(), TcpClientPosix::STATE_NONE);
	EXPECT_FALSE(c->is_connected());
	EXPECT_EQ(c->poll_data(), FAILED);
	uint8_t b;
	EXPECT_EQ(c->read(&b, 1, false), -1);
	EXPECT_EQ(c->send_data(&b, 1, false), -1);
	EXPECT_EQ(c->get_local_port(), -1);
	memdelete(c);
}

TEST_F(TcpClientTest, ConnectsSendsAndReadsWithAPeer) {
	Listener peer;
	TcpClientPosix client;
	ASSERT_EQ(client.connect_to_host("127.0.0.1", peer.port()), OK);
	// True straight after the start, when the client may still be resolving or connecting; only
	// get_state tells whether the connection is really up.
	EXPECT_TRUE(client.is_connected());
	wait_connected(client);
	ASSERT_EQ(client.get_state(), TcpClientPosix::STATE_CONNECTED);
	int conn = peer.accept_one();
	ASSERT_GE(conn, 0);

	struct sockaddr_in seen = {};
	socklen_t len = sizeof(seen);
	getpeername(conn, (struct sockaddr *)&seen, &len);
	// The client's local port is what the peer sees as the remote port, there in network byte
	// order, hence ntohs.
	EXPECT_EQ(client.get_local_port(), ntohs(seen.sin_port));

	const uint8_t ping[] = { 'p', 'i', 'n', 'g' };
	EXPECT_EQ(client.send_data(ping, 4, true), 4);
	char got[4] = {};
	// TCP may deliver the four bytes in pieces; MSG_WAITALL joins them before the comparison.
	ASSERT_EQ(recv(conn, got, 4, MSG_WAITALL), 4);
	EXPECT_EQ(std::string(got, 4), "ping");

	uint8_t buf[16];
	// On a live connection 0 means that nothing has arrived yet, as opposed to the -1 of a client
	// that is not connected.
	EXPECT_EQ(client.read(buf, 16, false), 0) << "nothing pending";
	EXPECT_EQ(client.read(buf, 0, false), 0);
	send(conn, "pong", 4, 0);
	// A blocking read, because the four bytes may still be on their way when it starts.
	EXPECT_EQ(client.read(buf, 4, true), 4);
	EXPECT_EQ(std::string((char *)buf, 4), "pong");
	close(conn);
}

TEST_F(TcpClientTest, AfterThePeerClosesThePendingBytesComeThenNothing) {
	Listener peer;
	TcpClientPosix client;
	connect_to(client, peer);
	int conn = peer.accept_one();
	ASSERT_GE(conn, 0);
	send(conn, "bye", 3, 0);
	close(conn);

	uint8_t buf[16];
	int got = 0;
	long long deadline = now_msec() + net_test::WAIT_MSEC;
	// The client notices the close only by reading, so the loop reads until the state changes. The
	// read that meets the end still gives 0 or more; only a later one, on the idle client, gives
	// -1.
	while (client.get_state() == TcpClientPosix::STATE_CONNECTED && now_msec() < deadline) {
		int n = client.read(buf + got, 16 - got, false);
		ASSERT_GE(n, 0);
		got += n;
		nap();
	}
	EXPECT_EQ(std::string((char *)buf, got), "bye");
	EXPECT_EQ(client.get_state(), TcpClientPosix::STATE_NONE);
	EXPECT_EQ(client.read(buf, 16, false), -1);
	EXPECT_EQ(client.poll_data(), FAILED);
}

TEST_F(TcpClientTest, ASecondConnectWhileResolvingIsRefused) {
	// Keeps the query waiting for as long as the test needs; a real lookup could finish before the
	// second connect and change the state under test.
	IdleResolver idle;
	TcpClientPosix client;
	ASSERT_EQ(client.connect_to_host("localhost", 80), OK);
	ASSERT_EQ(client.get_state(), TcpClientPosix::STATE_RESOLVING);
	ReportCapture capture;
	EXPECT_EQ(client.connect_to_host("127.0.0.1", 80), FAILED);
	EXPECT_EQ(capture.single(), "Trying to connect when already connected!\n");
	EXPECT_EQ(client.get_state(), TcpClientPosix::STATE_RESOLVING);
	client.disconnect();
}

TEST_F(TcpClientTest, SendAndReadWaitWhileResolving) {
	IdleResolver idle;
	TcpClientPosix client;
	client.connect_to_host("localhost", 80);
	ASSERT_EQ(client.get_state(), TcpClientPosix::STATE_RESOLVING);
	uint8_t b = 'x';
	// Still resolving counts as not ready yet, so both calls give 0 and not the -1 of an idle
	// client.
	EXPECT_EQ(client.send_data(&b, 1, false), 0);
	EXPECT_EQ(client.read(&b, 1, false), 0);
	client.disconnect();
}

TEST_F(TcpClientTest, AKnownNameConnectsAtOnce) {
	Listener peer;
	{
		// This connection leaves the address known to the resolver, so the second client can skip
		// the resolving state. The peer never accepts either of them; the listen queue of 4 is
		// enough for the connects to succeed.
		TcpClientPosix first;
		connect_to(first, peer);
		ASSERT_EQ(first.get_state(), TcpClientPosix::STATE_CONNECTED);
	}
	TcpClientPosix second;
	EXPECT_EQ(second.connect_to_host("127.0.0.1", peer.port()), OK);
	// Either state is right, since a connect to the same machine may be complete before the call
	// returns.
	int state = second.get_state();
	EXPECT_TRUE(state == TcpClientPosix::STATE_CONNECTING || state == TcpClientPosix::STATE_CONNECTED) << state;
}

TEST_F(TcpClientTest, ANameThatDoesNotResolveEndsIdle) {
	TcpClientPosix client;
	ReportCapture capture;
	// The ending .invalid is reserved for names that never resolve. The start still gives OK,
	// because the failure is known only after the lookup and comes out of a later poll_data.
	ASSERT_EQ(client.connect_to_host("no-such-host.invalid", 80), OK);
	Error err = OK;
	long long deadline = now_msec() + net_test::WAIT_MSEC;
	while (err == OK && now_msec() < deadline) {
		err = client.poll_data();
		nap();
	}
	EXPECT_EQ(err, FAILED);
	EXPECT_EQ(client.get_state(), TcpClientPosix::STATE_NONE);
	EXPECT_EQ(capture.single(), "gethostbyname failed!");
}

TEST_F(TcpClientTest, ARefusedConnectionIsReportedAndEndsIdle) {
	int port = closed_port();
	TcpClientPosix client;
	ReportCapture capture;
	// The result is not checked: the refusal may come from the start itself or from a later poll,
	// depending on whether the address is already known. The end state and the single report are
	// the same.
	client.connect_to_host("127.0.0.1", port);
	wait_connected(client);
	EXPECT_EQ(client.get_state(), TcpClientPosix::STATE_NONE);
	EXPECT_EQ(capture.single(), "Connection to remote host failed!");
	EXPECT_EQ(client.poll_data(), FAILED);
	EXPECT_FALSE(client.is_connected());
}

// With the address already known, the system settles a connect to this
// machine at once: the refusal fails the start itself and leaves the client idle.
TEST_F(TcpClientTest, ARefusalKnownAtOnceFailsTheStart) {
	Listener peer;
	{
		TcpClientPosix first;
		connect_to(first, peer);
		ASSERT_EQ(first.get_state(), TcpClientPosix::STATE_CONNECTED) << "the address is known from here on";
	}
	int port = closed_port();
	TcpClientPosix client;
	ReportCapture capture;
	EXPECT_EQ(client.connect_to_host("127.0.0.1", port), FAILED);
	EXPECT_EQ(client.get_state(), TcpClientPosix::STATE_NONE);
	EXPECT_FALSE(client.is_connected());
	EXPECT_EQ(capture.single(), "Connection to remote host failed!");
	// Idle, so it may start again; a listening port still connects.
	EXPECT_EQ(client.connect_to_host("127.0.0.1", peer.port()), OK);
	int state = client.get_state();
	EXPECT_TRUE(state == TcpClientPosix::STATE_CONNECTING || state == TcpClientPosix::STATE_CONNECTED) << state;
}

// Writing to a reset connection raises SIGPIPE by default, which would end the whole test program;
// reaching the checks after the loop shows that the client prevents it.
TEST_F(TcpClientTest, SendingToAClosedConnectionFailsWithoutASignal) {
	Listener peer;
	TcpClientPosix client;
	connect_to(client, peer);
	int conn = peer.accept_one();
	ASSERT_GE(conn, 0);
	// Close with a reset, so that the client's next sends fail at once.
	struct linger lg = { 1, 0 };
	setsockopt(conn, SOL_SOCKET, SO_LINGER, &lg, sizeof(lg));
	close(conn);

	ReportCapture capture;
	const uint8_t data[1024] = {};
	int result = 0;
	long long deadline = now_msec() + net_test::WAIT_MSEC;
	// The reset may take a moment to reach the client, so the first sends can still succeed; the
	// loop repeats until one fails.
	while (result != -1 && now_msec() < deadline) {
		result = client.send_data(data, sizeof(data), false);
		nap();
	}
	EXPECT_EQ(result, -1);
	EXPECT_EQ(capture.single(), "Server disconnected!\n");
	// A failed send leaves the state as it was, so the state alone does not reveal the break;
	// is_connected does.
	EXPECT_EQ(client.get_state(), TcpClientPosix::STATE_CONNECTED);
	EXPECT_FALSE(client.is_connected());

	capture.clear();
	uint8_t b;
	EXPECT_EQ(client.read(&b, 1, false), -1);
	EXPECT_EQ(client.poll_data(), FAILED);
	// One report comes from read and one from poll_data, with the same text. The send below comes
	// after this check, so it is not part of the count.
	EXPECT_EQ(capture.texts(), std::vector<std::string>(2, "Trying to poll when not connected!\n"));
	EXPECT_EQ(client.send_data(data, 1, false), -1);

	// Broken counts as not connected: the client may connect again.
	EXPECT_EQ(client.connect_to_host("127.0.0.1", peer.port()), OK);
}

TEST_F(TcpClientTest, NegativeLengthsAreRefused) {
	Listener peer;
	TcpClientPosix client;
	connect_to(client, peer);
	// The client must be connected here, or the -1 below could come from the missing connection
	// instead of the length.
	ASSERT_EQ(client.get_state(), TcpClientPosix::STATE_CONNECTED);
	ReportCapture capture;
	uint8_t b[4];
	EXPECT_EQ(client.read(b, -1, false), -1);
	EXPECT_EQ(client.send_data(b, -1, false), -1);
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "Condition ' p_length < 0 || !p_buffer ' failed. returned: -1",
									   "Condition ' p_length < 0 || !p_data ' failed. returned: -1" }));
	EXPECT_TRUE(client.is_connected());
}

TEST_F(TcpClientTest, PortsOutsideTheRangeAreRefused) {
	TcpClientPosix client;
	// The nearest values on either side of the valid range 0 to 65535. The capture is made anew
	// for each, so each refusal has to report once.
	for (int port : { -1, 65536 }) {
		ReportCapture capture;
		EXPECT_EQ(client.connect_to_host("127.0.0.1", port), ERR_INVALID_PARAMETER) << port;
		EXPECT_EQ(capture.single(), "Condition ' p_port < 0 || p_port > 65535 ' failed. returned: ERR_INVALID_PARAMETER");
		EXPECT_EQ(client.get_state(), TcpClientPosix::STATE_NONE);
	}
}

TEST_F(TcpClientTest, DisconnectWhileResolvingAbortsTheQuery) {
	IdleResolver idle;
	TcpClientPosix client;
	client.connect_to_host("localhost", 80);
	// The client's query is the first of a fresh resolver and so holds record 0, which the lookups
	// below rely on.
	ASSERT_EQ(idle.get().poll(0), Resolver::STATUS_WAITING);
	client.disconnect();
	EXPECT_EQ(client.get_state(), TcpClientPosix::STATE_NONE);
	// Aborting does not free record 0 yet, so a new lookup is given record 1.
	EXPECT_EQ(idle.get().lookup_hostname("127.0.0.1"), 1) << "the lookup thread still holds the aborted query";
	// This is the step that releases aborted records; after it the next lookup gets 0 again.
	idle.get().process_events();
	EXPECT_EQ(idle.get().lookup_hostname("127.0.0.1"), 0) << "the aborted query's record is free";
}
