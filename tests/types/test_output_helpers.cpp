// The output helpers: ld_fputs's line buffer, and udp_printf's fallback to standard output and its datagrams through a stand-in driver.
#include <gtest/gtest.h>

#include <stdio.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "os/udp_connection.h"
#include "support/temp_folder.h"
#include "support/test_support.h"
#include "types/output_helpers.h"

using test_support::ReportCapture;
using test_support::TempFolder;

namespace {

// Collects what the process writes to its standard output while it lives.
class StdoutCapture {
	TempFolder tmp;
	int saved_fd = -1;
	std::string path;

public:
	StdoutCapture() :
			path(tmp / "stdout") {
		fflush(stdout);
		saved_fd = dup(1);
		FILE *f = fopen(path.c_str(), "w");
		dup2(fileno(f), 1);
		fclose(f);
	}
	std::string text() {
		fflush(stdout);
		return test_support::read_file(path);
	}
	~StdoutCapture() {
		std::string captured = text();
		dup2(saved_fd, 1);
		close(saved_fd);
		// GoogleTest reports failures on standard output too: show them.
		if (::testing::Test::HasFailure()) {
			fprintf(stderr, "%s", captured.c_str());
		}
	}
};

// The peer lookups asked for since the driver was installed.
int peer_lookups = 0;

// A UDP driver that records datagrams and keeps a queue of waiting ones.
struct RecordingUDP : UDPConnection {
	static std::vector<std::string> sent;
	static std::vector<Peer> peers;
	static int waiting;
	static int dropped;
	// What the send prints through udp_printf while it runs, if anything.
	static const char *print_while_sending;

	static UDPConnection *make() { return new RecordingUDP; }
	// Installs the driver with nothing recorded, waiting or looked up yet.
	static void install() {
		create_func = make;
		sent.clear();
		peers.clear();
		waiting = 0;
		dropped = 0;
		print_while_sending = nullptr;
		peer_lookups = 0;
	}

	Error listen(int p_port) override {
		(void)p_port;
		return OK;
	}
	Error send(const Peer &p_peer, const uint8_t *p_data, int p_count) override {
		sent.emplace_back((const char *)p_data, (size_t)p_count);
		peers.push_back(p_peer);
		if (print_while_sending) {
			udp_printf("%s", print_while_sending);
		}
		return OK;
	}
	int get_pending_count() const override { return waiting; }
	int get_pending_size() const override { return waiting ? 1 : 0; }
	Peer get_pending_peer() const override { return Peer(); }
	void drop_pending() override {
		waiting--;
		dropped++;
	}
	int read_pending(uint8_t *p_dst, int p_max) override {
		(void)p_dst;
		(void)p_max;
		return -1;
	}
	void close() override {}
};

std::vector<std::string> RecordingUDP::sent;
std::vector<UDPConnection::Peer> RecordingUDP::peers;
int RecordingUDP::waiting = 0;
int RecordingUDP::dropped = 0;
const char *RecordingUDP::print_while_sending = nullptr;

bool no_address(uint32_t *r_address, int32_t *r_port) {
	peer_lookups++;
	*r_address = 0;
	*r_port = 4000;
	return true;
}

bool local_peer(uint32_t *r_address, int32_t *r_port) {
	peer_lookups++;
	*r_address = 0x0100007F;
	*r_port = 4000;
	return true;
}

} // namespace

TEST(OutputHelpers, LdFputsKeepsStandardOutputLinesInItsBufferAndWritesNothing) {
	StdoutCapture out;
	EXPECT_EQ(ld_fputs("first line\n", stdout), 11);
	EXPECT_STREQ(ld_fputs_line_buffer(), "first line\n");
	EXPECT_EQ(ld_fputs("sec", stdout), 3);
	EXPECT_EQ(ld_fputs("ond\n", stdout), 4);
	EXPECT_STREQ(ld_fputs_line_buffer(), "second\n");
	EXPECT_EQ(ld_fputs("third", stdout), 5);
	EXPECT_EQ(ld_fputs("", stdout), 0);
	EXPECT_EQ(out.text(), "");
}

TEST(OutputHelpers, LdFputsEndsALineAt255Characters) {
	ld_fputs("\n", stdout);
	std::string long_text(300, 'x');
	long_text[254] = 'y';
	EXPECT_EQ(ld_fputs(long_text.c_str(), stdout), 300);
	EXPECT_EQ(std::string(ld_fputs_line_buffer()), long_text.substr(0, 255)) << "the 255th character ends the line";
	EXPECT_EQ(ld_fputs(std::string(210, 'z').c_str(), stdout), 210);
	EXPECT_EQ(std::string(ld_fputs_line_buffer()), std::string(45, 'x') + std::string(210, 'z'));
}

TEST(OutputHelpers, LdFputsToAnyOtherStreamIsFputs) {
	TempFolder tmp;
	FILE *f = fopen((tmp / "out").c_str(), "w");
	ASSERT_NE(f, nullptr);
	EXPECT_GE(ld_fputs("to a file\n", f), 0);
	fclose(f);
	EXPECT_EQ(tmp.read("out"), "to a file\n");
}

TEST(OutputHelpers, LdFputsRefusesANullText) {
	ReportCapture capture;
	EXPECT_EQ(ld_fputs(nullptr, stdout), EOF);
	EXPECT_EQ(capture.single(), "Condition ' !p_text ' failed. returned: EOF");
	EXPECT_EQ(capture.reports()[0].file, "types/output_helpers");
}

TEST(OutputHelpers, UdpPrintfWithoutADriverPrintsToStandardOutput) {
	StdoutCapture out;
	ReportCapture capture;
	EXPECT_EQ(udp_printf("value %d and %s\n", 42, "text"), 18);
	EXPECT_EQ(udp_printf("again\n"), 6);
	EXPECT_EQ(out.text(), "value 42 and text\nagain\n");
	EXPECT_TRUE(capture.reports().empty());
}

TEST(OutputHelpers, UdpPrintfWithoutARegistryPrintsToStandardOutput) {
	RecordingUDP::install();
	StdoutCapture out;
	EXPECT_EQ(udp_printf("no registry %i\n", 1), 14);
	EXPECT_EQ(out.text(), "no registry 1\n");
	EXPECT_TRUE(RecordingUDP::sent.empty());
}

TEST(OutputHelpers, UdpPrintfWithoutAPeerAddressPrintsAndAsksAgainNextTime) {
	RecordingUDP::install();
	udp_printf_set_peer_lookup(no_address);
	StdoutCapture out;
	udp_printf("one\n");
	udp_printf("two\n");
	EXPECT_EQ(out.text(), "one\ntwo\n");
	EXPECT_EQ(peer_lookups, 2);
	EXPECT_TRUE(RecordingUDP::sent.empty());
	udp_printf_set_peer_lookup(nullptr);
}

TEST(OutputHelpers, UdpPrintfSendsNumberedDatagramsAndDropsWaitingOnes) {
	RecordingUDP::install();
	udp_printf_set_peer_lookup(local_peer);
	StdoutCapture out;
	RecordingUDP::waiting = 3;
	EXPECT_EQ(udp_printf("hello %s", "peer"), 10);
	EXPECT_EQ(RecordingUDP::dropped, 3);
	EXPECT_EQ(udp_printf("%d", 7), 1);
	ASSERT_EQ(RecordingUDP::sent, (std::vector<std::string>{ "0: hello peer", "1: 7" }));
	EXPECT_EQ(RecordingUDP::peers[0].host, 0x0100007Fu);
	EXPECT_EQ(RecordingUDP::peers[0].port, 4000);
	EXPECT_EQ(peer_lookups, 1) << "the peer is looked up once";
	EXPECT_EQ(out.text(), "");

	// A long message is cut to the 512-byte buffer; the result is the full length.
	std::string long_text(600, 'q');
	EXPECT_EQ(udp_printf("%s", long_text.c_str()), 600);
	EXPECT_EQ(RecordingUDP::sent.back(), "2: " + std::string(508, 'q'));

	// A call made while one runs prints instead, and the outer call still sends.
	RecordingUDP::print_while_sending = "inner\n";
	EXPECT_EQ(udp_printf("outer"), 5);
	RecordingUDP::print_while_sending = nullptr;
	EXPECT_EQ(out.text(), "inner\n");
	EXPECT_EQ(RecordingUDP::sent.back(), "3: outer");
	EXPECT_EQ(udp_printf("after"), 5);
	EXPECT_EQ(RecordingUDP::sent.back(), "4: after") << "the flag was cleared";
	udp_printf_set_peer_lookup(nullptr);
}

TEST(OutputHelpers, ResetPutsBothHelpersBackAsTheProcessStartedThem) {
	RecordingUDP::install();
	udp_printf_set_peer_lookup(local_peer);
	udp_printf("first");
	udp_printf("second");
	ld_fputs("a line\n", stdout);
	ld_fputs("half", stdout);
	output_helpers_reset();
	EXPECT_STREQ(ld_fputs_line_buffer(), "");

	// The installed lookup again: without a registry the message is printed.
	{
		StdoutCapture out;
		EXPECT_EQ(udp_printf("no registry\n"), 12);
		EXPECT_EQ(out.text(), "no registry\n");
	}
	// No peer kept and the count from 0: the peer is looked up afresh.
	peer_lookups = 0;
	udp_printf_set_peer_lookup(local_peer);
	udp_printf("third");
	EXPECT_EQ(peer_lookups, 1);
	EXPECT_EQ(RecordingUDP::sent, (std::vector<std::string>{ "0: first", "1: second", "0: third" }));
	udp_printf_set_peer_lookup(nullptr);
}
