// The datagram logger finds its peer in the configuration registry: "udp_printf_host" resolved once, "udp_printf_port".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "os/resolver.h"
#include "os/udp_connection.h"
#include "support/test_support.h"
#include "types/global_vars.h"
#include "types/output_helpers.h"

namespace {

// Records the datagrams sent; nothing ever waits.
struct SentDatagrams : UDPConnection {
	// Static because the connection is created through create_func: the tests never hold the
	// object, so what it records has to be readable without one.
	static std::vector<std::string> sent;
	static std::vector<Peer> peers;

	static UDPConnection *make() { return new SentDatagrams; }
	// Installs the driver with nothing recorded yet.
	static void install() {
		create_func = make;
		sent.clear();
		peers.clear();
	}

	Error listen(int) override { return OK; }
	Error send(const Peer &p_peer, const uint8_t *p_data, int p_count) override {
		sent.emplace_back((const char *)p_data, (size_t)p_count);
		peers.push_back(p_peer);
		return OK;
	}
	int get_pending_count() const override { return 0; }
	int get_pending_size() const override { return 0; }
	Peer get_pending_peer() const override { return Peer(); }
	void drop_pending() override {}
	int read_pending(uint8_t *, int) override { return -1; }
	void close() override {}
};

std::vector<std::string> SentDatagrams::sent;
std::vector<UDPConnection::Peer> SentDatagrams::peers;

} // namespace

TEST(UdpPrintfPeer, TheHostAndPortComeFromTheRegistry) {
	SentDatagrams::install();
	Resolver resolver;
	GlobalVars vars;
	vars.set("udp_printf_host", "127.0.0.1");
	vars.set("udp_printf_port", 4000);
	// The result counts the formatted text alone: "to the peer" is 11 characters, while the
	// datagram checked below also carries the "0: " prefix.
	EXPECT_EQ(udp_printf("to %s", "the peer"), 11);
	vars.set("udp_printf_port", 5000); // looked up once: the first peer stays
	udp_printf("again");
	// An ASSERT, since the next lines index peers[1] and must not run with fewer than two
	// datagrams. The prefix goes up by one with each message sent.
	ASSERT_EQ(SentDatagrams::sent, (std::vector<std::string>{ "0: to the peer", "1: again" }));
	// The address bytes 7F 00 00 01 lie in memory in that order, so a little-endian read of the
	// 32-bit value gives 0x0100007F.
	EXPECT_EQ(SentDatagrams::peers[1].host, 0x0100007Fu); // network byte order
	EXPECT_EQ(SentDatagrams::peers[1].port, 4000);
}

TEST(UdpPrintfPeer, AHostThatIsNoTextLeavesNoPeerAndTheMessageIsPrinted) {
	SentDatagrams::install();
	Resolver resolver;
	GlobalVars vars;
	// An integer where the host text belongs. The port is valid, so only the host can be why no
	// datagram goes out.
	vars.set("udp_printf_host", 127);
	vars.set("udp_printf_port", 4000);
	testing::internal::CaptureStdout();
	EXPECT_EQ(udp_printf("printed\n"), 8);
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "printed\n");
	EXPECT_TRUE(SentDatagrams::sent.empty());
}
