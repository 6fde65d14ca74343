// The HTTP client against a real local HTTP server: the exact GET bytes, reply headers, bodies, progress and hostile servers.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "os/http_client.h"
#include "os/http_client_test_helpers.h"
#include "os/tcp_client.h"
#include "support/closed_port.h"
#include "support/test_support.h"

using net_test::nap;
using net_test::now_msec;
using net_test::poll_reply;
using test_support::ReportCapture;

namespace {

// The body the peer serves for /data/<n> and /private/<n>.
std::string data_bytes(int p_count) {
	std::string s;
	for (int i = 0; i < p_count; i++) {
		s += (char)((i * 7 + 1) % 256);
	}
	return s;
}

std::string hex(const std::string &p_bytes) {
	static const char digits[] = "0123456789abcdef";
	std::string out;
	for (unsigned char c : p_bytes) {
		out += digits[c >> 4];
		out += digits[c & 15];
	}
	return out;
}

String path_of(const std::string &p_path) {
	return String(p_path.c_str());
}

class HttpClientTest : public net_test::HttpPeerTest {
protected:
	// Reads the body in pieces of the given size until the connection ends; at most WAIT_MSEC.
	static std::string read_body(HTTPClient &p_client, int p_piece = 64) {
		std::string body;
		uint8_t buf[1024];
		long long deadline = now_msec() + net_test::WAIT_MSEC;
		while (now_msec() < deadline) {
			int n = p_client.get_data(buf, p_piece);
			if (n < 0) {
				break;
			}
			body.append((const char *)buf, (size_t)n);
			if (n == 0) {
				nap();
			}
		}
		return body;
	}

	Error connect(HTTPClient &p_client, const char *p_host = "127.0.0.1") {
		return p_client.connect(p_host, peer.port());
	}
};

} // namespace

TEST_F(HttpClientTest, APlainGetSendsTheRequestLineHostAndClose) {
	HTTPClient client;
	ASSERT_EQ(connect(client), OK);
	EXPECT_EQ(client.get_status(), HTTPClient::STATUS_CONNECTED);
	ASSERT_EQ(client.get("/data/10", -1, -1, false), OK);
	EXPECT_EQ(client.get_status(), HTTPClient::STATUS_SENDING);
	ASSERT_EQ(poll_reply(client), HTTPClient::STATUS_DATA_READY);

	EXPECT_EQ(peer.request(0), "GET /data/10 HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
	EXPECT_EQ(client.get_http_status(), 200);
	EXPECT_EQ(client.get_total_file_size(), 10);
	EXPECT_EQ(client.data_left(), 10);
	EXPECT_EQ(read_body(client), data_bytes(10));
	EXPECT_EQ(client.data_left(), 0);
}

TEST_F(HttpClientTest, ARangedGetWithCredentialsSendsRangeAndBasicAuthorisation) {
	HTTPClient client("alice", "open sesame");
	ASSERT_EQ(connect(client, "localhost"), OK);
	ASSERT_EQ(client.get("/private/500", 0, 99, false), OK);
	ASSERT_EQ(poll_reply(client), HTTPClient::STATUS_DATA_READY);

	EXPECT_EQ(peer.request(0), "GET /private/500 HTTP/1.1\r\n"
							   "Host: localhost\r\n"
							   "Range: bytes=0-99\r\n"
							   "Connection: close\r\n"
							   "Authorization: Basic YWxpY2U6b3BlbiBzZXNhbWU=\r\n"
							   "\r\n");
	EXPECT_EQ(client.get_http_status(), 206);
	EXPECT_EQ(client.get_total_file_size(), 500) << "the total of the content range";
	EXPECT_EQ(client.data_left(), 100) << "the length of the part";
	EXPECT_EQ(read_body(client), data_bytes(500).substr(0, 100));
}

TEST_F(HttpClientTest, ARangeLineIsSentOnlyForFromBelowTo) {
	struct Case {
		int from, to;
		const char *range; // null: no Range line
	} cases[] = {
		{ 3, 9, "Range: bytes=3-9\r\n" },
		{ 5, 5, nullptr },
		{ 0, -1, nullptr },
		{ -1, 10, nullptr },
		{ 9, 3, nullptr },
		{ 1000000, 2147483647, "Range: bytes=1000000-2147483647\r\n" },
	};
	int index = 0;
	for (const Case &c : cases) {
		HTTPClient client;
		ASSERT_EQ(connect(client), OK);
		ASSERT_EQ(client.get("/data/20", c.from, c.to, false), OK);
		poll_reply(client);
		std::string expected = "GET /data/20 HTTP/1.1\r\nHost: 127.0.0.1\r\n" + std::string(c.range ? c.range : "") + "Connection: close\r\n\r\n";
		EXPECT_EQ(peer.request(index++), expected) << c.from << " to " << c.to;
	}
}

TEST_F(HttpClientTest, AFailedConnectChangesNothing) {
	HTTPClient client;
	ASSERT_EQ(connect(client), OK);
	ReportCapture capture;
	EXPECT_EQ(client.connect("localhost", peer.port()), FAILED);
	EXPECT_EQ(capture.single(), "Trying to connect when already connected!\n");
	EXPECT_EQ(client.get_status(), HTTPClient::STATUS_CONNECTED);
	client.get("/data/1", -1, -1, false);
	poll_reply(client);
	EXPECT_EQ(peer.request(0), "GET /data/1 HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n") << "the first host is kept";
}

TEST_F(HttpClientTest, APasswordWithoutAUserNameSendsNoAuthorisation) {
	HTTPClient client("", "secret");
	ASSERT_EQ(connect(client), OK);
	client.get("/data/1", -1, -1, false);
	poll_reply(client);
	EXPECT_EQ(peer.request(0), "GET /data/1 HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");

	client.close();
	client.set_username_password("bob", "");
	ASSERT_EQ(connect(client), OK);
	client.get("/data/1", -1, -1, false);
	poll_reply(client);
	EXPECT_EQ(peer.request(1), "GET /data/1 HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nAuthorization: Basic Ym9iOg==\r\n\r\n");
}

TEST_F(HttpClientTest, CharactersAbove127AreSentAsQuestionMarks) {
	HTTPClient client;
	ASSERT_EQ(connect(client), OK);
	const String::CharType url[] = { '/', 'c', 'a', 'f', 0xE9, 0 };
	ASSERT_EQ(client.get(String(url), -1, -1, false), OK);
	poll_reply(client);
	EXPECT_EQ(peer.request(0), "GET /caf? HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
}

TEST_F(HttpClientTest, RefusedStatusCodesAreErrorsThatKeepTheCode) {
	struct Case {
		const char *path;
		int code;
	} cases[] = { { "/private/10", 401 }, { "/redirect", 302 }, { "/missing", 404 } };
	for (const Case &c : cases) {
		HTTPClient client("alice", "wrong");
		ASSERT_EQ(connect(client), OK);
		client.get(c.path, -1, -1, false);
		EXPECT_EQ(poll_reply(client), HTTPClient::STATUS_ERROR) << c.path;
		EXPECT_EQ(client.get_http_status(), c.code) << c.path;
	}
}

TEST_F(HttpClientTest, GetNeedsAFreshConnection) {
	HTTPClient client;
	ReportCapture capture;
	EXPECT_EQ(client.get("/data/1", -1, -1, false), FAILED);
	EXPECT_EQ(capture.single(), "Error: not connected (or already sent a request)");
	EXPECT_EQ(client.get_status(), HTTPClient::STATUS_NONE);

	ASSERT_EQ(connect(client), OK);
	ASSERT_EQ(client.get("/data/1", -1, -1, false), OK);
	capture.clear();
	EXPECT_EQ(client.get("/data/2", -1, -1, false), FAILED);
	EXPECT_EQ(capture.single(), "Error: not connected (or already sent a request)");
	EXPECT_EQ(client.get_status(), HTTPClient::STATUS_SENDING);
}

TEST_F(HttpClientTest, CloseAndConnectStartAFreshRequest) {
	HTTPClient client;
	ASSERT_EQ(connect(client), OK);
	client.get("/private/10", -1, -1, false);
	ASSERT_EQ(poll_reply(client), HTTPClient::STATUS_ERROR);
	EXPECT_EQ(client.get_http_status(), 401);

	client.close();
	EXPECT_EQ(client.get_status(), HTTPClient::STATUS_NONE);
	EXPECT_EQ(client.get_http_status(), 0);

	client.set_username_password("alice", "open sesame");
	ASSERT_EQ(connect(client), OK);
	client.get("/private/10", -1, -1, false);
	ASSERT_EQ(poll_reply(client), HTTPClient::STATUS_DATA_READY);
	EXPECT_EQ(client.get_http_status(), 200);
	EXPECT_EQ(read_body(client), data_bytes(10));
}

TEST_F(HttpClientTest, ABlockingGetWaitsForTheHeader) {
	HTTPClient client;
	ASSERT_EQ(connect(client), OK);
	EXPECT_EQ(client.get("/data/7"), OK);
	EXPECT_EQ(client.get_status(), HTTPClient::STATUS_DATA_READY);
	EXPECT_EQ(read_body(client), data_bytes(7));
}

TEST_F(HttpClientTest, ReplyHeadersAreParsedOrRefused) {
	struct Case {
		const char *name;
		std::string reply;
		int status;
		int http_status;
		int total_size; // when ready
		int data_left; // when ready
		const char *report; // the only report, or null for none
	} cases[] = {
		{ "a length", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n0123456789", HTTPClient::STATUS_DATA_READY, 200, 10, 10, nullptr },
		{ "a range of a whole", "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 0-9/500\r\nContent-Length: 10\r\n\r\n0123456789",
				HTTPClient::STATUS_DATA_READY, 206, 500, 10, nullptr },
		{ "an unknown whole", "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 0-9/*\r\nContent-Length: 10\r\n\r\n0123456789",
				HTTPClient::STATUS_DATA_READY, 206, 0, 10, nullptr },
		{ "no space after the colon", "HTTP/1.1 200 OK\r\nContent-Length:10\r\n\r\n", HTTPClient::STATUS_DATA_READY, 200, 10, 10, nullptr },
		{ "spaces around the value", "HTTP/1.1 200 OK\r\nContent-Length:   12  \r\n\r\n", HTTPClient::STATUS_DATA_READY, 200, 12, 12, nullptr },
		{ "names in any case", "HTTP/1.1 200 OK\r\nCONTENT-length: 4\r\ncontent-TYPE: text/plain\r\n\r\n", HTTPClient::STATUS_DATA_READY, 200, 4, 4,
				nullptr },
		{ "a later line wins", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 7\r\n\r\n", HTTPClient::STATUS_DATA_READY, 200, 7, 7, nullptr },
		{ "other lines ignored", "HTTP/1.1 200 OK\r\nServer: x\r\nContent-Length: 3\r\n\r\n", HTTPClient::STATUS_DATA_READY, 200, 3, 3, nullptr },
		{ "status line and empty line only", "HTTP/1.1 200 OK\r\n\r\n", HTTPClient::STATUS_DATA_READY, 200, 0, 0, nullptr },
		{ "an empty line inside", "HTTP/1.1 200 OK\r\r\n\r\nContent-Length: 3\r\n\r\nabc", HTTPClient::STATUS_DATA_READY, 200, 3, 3, nullptr },
		{ "401", "HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\n\r\n", HTTPClient::STATUS_ERROR, 401, 0, 0, nullptr },
		{ "not HTTP", "HTTX/1.1 200 OK\r\n\r\n", HTTPClient::STATUS_ERROR, 0, 0, 0, nullptr },
		{ "a line without a colon", "HTTP/1.1 200 OK\r\nBroken line\r\n\r\n", HTTPClient::STATUS_ERROR, 200, 0, 0, nullptr },
		{ "a negative length", "HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\nabc", HTTPClient::STATUS_ERROR, 200, 0, 0,
				"Reply header refused: Content-Length is not a size" },
		{ "a huge length", "HTTP/1.1 200 OK\r\nContent-Length: 99999999999\r\n\r\nabc", HTTPClient::STATUS_ERROR, 200, 0, 0,
				"Reply header refused: Content-Length is not a size" },
		{ "a length just too large", "HTTP/1.1 200 OK\r\nContent-Length: 2147483648\r\n\r\n", HTTPClient::STATUS_ERROR, 200, 0, 0,
				"Reply header refused: Content-Length is not a size" },
		{ "the largest length", "HTTP/1.1 200 OK\r\nContent-Length: 2147483647\r\n\r\n", HTTPClient::STATUS_DATA_READY, 200, 2147483647,
				2147483647, nullptr },
		{ "a length with letters", "HTTP/1.1 200 OK\r\nContent-Length: 1x0\r\n\r\n", HTTPClient::STATUS_ERROR, 200, 0, 0,
				"Reply header refused: Content-Length is not a size" },
		{ "an empty length", "HTTP/1.1 200 OK\r\nContent-Length: \r\n\r\n", HTTPClient::STATUS_ERROR, 200, 0, 0,
				"Reply header refused: Content-Length is not a size" },
		{ "a huge range total", "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 0-9/99999999999\r\nContent-Length: 10\r\n\r\n",
				HTTPClient::STATUS_ERROR, 206, 0, 0, "Reply header refused: Content-Range total is not a size" },
		{ "a negative range total", "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 0-9/-3\r\n\r\n", HTTPClient::STATUS_ERROR, 206, 0, 0,
				"Reply header refused: Content-Range total is not a size" },
		{ "a range without a total", "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 0-9\r\n\r\n", HTTPClient::STATUS_ERROR, 206, 0, 0,
				"Reply header refused: Content-Range total is not a size" },
		{ "a chunked body", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n", HTTPClient::STATUS_ERROR, 200, 0, 0,
				"Reply header refused: Transfer-Encoding is not supported" },
		{ "an identity body", "HTTP/1.1 200 OK\r\nTransfer-Encoding: identity\r\nContent-Length: 3\r\n\r\nabc", HTTPClient::STATUS_DATA_READY, 200, 3,
				3, nullptr },
		{ "closed in the middle of the header", "HTTP/1.1 200 OK\r\nContent-Le", HTTPClient::STATUS_ERROR, 0, 0, 0, "poll_data failed" },
		{ "closed without a reply", "", HTTPClient::STATUS_ERROR, 0, 0, 0, "poll_data failed" },
		{ "binary noise", std::string("\x00\xff\x13\x10\r\n\x7f garbage", 16), HTTPClient::STATUS_ERROR, 0, 0, 0, "poll_data failed" },
	};
	for (const Case &c : cases) {
		HTTPClient client;
		ASSERT_EQ(connect(client), OK) << c.name;
		ASSERT_EQ(client.get(path_of("/raw?" + hex(c.reply)), -1, -1, false), OK) << c.name;
		ReportCapture capture;
		EXPECT_EQ(poll_reply(client), c.status) << c.name;
		EXPECT_EQ(client.get_http_status(), c.http_status) << c.name;
		if (c.status == HTTPClient::STATUS_DATA_READY) {
			EXPECT_EQ(client.get_total_file_size(), c.total_size) << c.name;
			EXPECT_EQ(client.data_left(), c.data_left) << c.name;
		}
		std::vector<std::string> reports;
		if (c.report) {
			reports.push_back(c.report);
		}
		EXPECT_EQ(capture.texts(), reports) << c.name;
	}
}

TEST_F(HttpClientTest, AHeaderArrivingByteByByteIsCompletedAcrossPolls) {
	struct Case {
		const char *name;
		std::string reply;
		int data_left;
	} cases[] = {
		{ "plain", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabc", 3 },
		// 13, 13, 10, 13, 10 does not end the header: it ends at the next CR LF CR LF.
		{ "a stray carriage return", "HTTP/1.1 200 OK\r\r\n\r\nContent-Length: 2\r\n\r\nab", 2 },
	};
	for (const Case &c : cases) {
		HTTPClient client;
		ASSERT_EQ(connect(client), OK);
		client.get(path_of("/trickle?" + hex(c.reply)), -1, -1, false);
		int polls = 0;
		long long deadline = now_msec() + net_test::WAIT_MSEC;
		while (client.get_status() != HTTPClient::STATUS_DATA_READY && client.get_status() != HTTPClient::STATUS_ERROR && now_msec() < deadline) {
			client.poll();
			polls++;
			nap();
		}
		ASSERT_EQ(client.get_status(), HTTPClient::STATUS_DATA_READY) << c.name;
		EXPECT_GT(polls, 10) << c.name;
		EXPECT_EQ(client.data_left(), c.data_left) << c.name;
		EXPECT_EQ(read_body(client), c.reply.substr(c.reply.size() - c.data_left)) << c.name;
	}
}

TEST_F(HttpClientTest, ABodyWithoutALengthIsReadUntilTheServerCloses) {
	HTTPClient client;
	ASSERT_EQ(connect(client), OK);
	client.get(path_of("/raw?" + hex("HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nhello")), -1, -1, false);
	ASSERT_EQ(poll_reply(client), HTTPClient::STATUS_DATA_READY);
	EXPECT_EQ(client.get_total_file_size(), 0);
	EXPECT_FLOAT_EQ(client.get_progress(0.3f, 0.7f), 1.0f) << "nothing announced counts as fully received";
	ReportCapture capture;
	EXPECT_EQ(read_body(client), "hello");
	EXPECT_EQ(client.get_status(), HTTPClient::STATUS_DATA_READY) << "the close only ends the body";
	uint8_t b[4];
	EXPECT_EQ(client.get_data(b, 4), -1);
	EXPECT_TRUE(capture.reports().empty());

	// The server has gone: a further poll fails.
	EXPECT_EQ(client.poll(), FAILED);
	EXPECT_EQ(capture.single(), "poll_data failed");
	EXPECT_EQ(client.get_status(), HTTPClient::STATUS_ERROR);
}

TEST_F(HttpClientTest, ABodyCutShortIsAnErrorWhenMoreWasAskedThanArrived) {
	HTTPClient client;
	ASSERT_EQ(connect(client), OK);
	client.get(path_of("/raw?" + hex("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc")), -1, -1, false);
	ASSERT_EQ(poll_reply(client), HTTPClient::STATUS_DATA_READY);
	ReportCapture capture;
	EXPECT_EQ(read_body(client, 2), "abc");
	EXPECT_EQ(client.data_left(), 7);
	EXPECT_EQ(capture.single(), "Error reading data");
	EXPECT_EQ(client.get_status(), HTTPClient::STATUS_ERROR);
}

TEST_F(HttpClientTest, BodyBytesNotYetArrivedReadAsNothing) {
	HTTPClient client;
	ASSERT_EQ(connect(client), OK);
	client.get("/slow-body", -1, -1, false);
	ASSERT_EQ(poll_reply(client), HTTPClient::STATUS_DATA_READY);
	uint8_t b[8];
	EXPECT_EQ(client.get_data(b, 3), 0);
	EXPECT_EQ(client.data_left(), 3);
	EXPECT_EQ(read_body(client, 3), "xyz");
	EXPECT_EQ(client.data_left(), 0);
}

TEST_F(HttpClientTest, ProgressFollowsSendingWaitingAndReading) {
	HTTPClient client;
	EXPECT_EQ(client.get_progress(0.3f, 0.7f), 0.0f);
	ASSERT_EQ(connect(client), OK);
	client.get("/data/100", -1, -1, false);
	EXPECT_EQ(client.get_progress(0.3f, 0.7f), 0.0f) << "nothing sent yet";
	ASSERT_EQ(poll_reply(client), HTTPClient::STATUS_DATA_READY);
	EXPECT_FLOAT_EQ(client.get_progress(0.3f, 0.7f), 0.3f);

	uint8_t buf[75];
	int got = 0;
	long long deadline = now_msec() + net_test::WAIT_MSEC;
	while (got < 75 && now_msec() < deadline) {
		int n = client.get_data(buf + got, 75 - got);
		ASSERT_GE(n, 0);
		got += n;
	}
	EXPECT_EQ(client.data_left(), 25);
	EXPECT_EQ(client.get_progress(0.3f, 0.7f), 0.3f + 0.7f * (float)75 / (float)100);

	HTTPClient waiting;
	ASSERT_EQ(connect(waiting), OK);
	waiting.get("/silent", -1, -1, false);
	deadline = now_msec() + net_test::WAIT_MSEC;
	while (waiting.get_status() == HTTPClient::STATUS_SENDING && now_msec() < deadline) {
		waiting.poll();
		nap();
	}
	ASSERT_EQ(waiting.get_status(), HTTPClient::STATUS_WAITING_REPLY);
	EXPECT_EQ(waiting.get_progress(0.3f, 0.7f), 0.3f);
}

TEST_F(HttpClientTest, BodyAndSizeOutsideAReplyAreReported) {
	HTTPClient client;
	ReportCapture capture;
	uint8_t b[4];
	EXPECT_EQ(client.get_data(b, 4), -1);
	EXPECT_EQ(client.get_total_file_size(), -1);
	EXPECT_EQ(capture.texts(), std::vector<std::string>(2, "Condition ' connection.status != STATUS_DATA_READY ' failed. returned: -1"));
}

TEST_F(HttpClientTest, ANegativeBodyLengthIsRefused) {
	HTTPClient client;
	ASSERT_EQ(connect(client), OK);
	client.get("/data/10", -1, -1, false);
	ASSERT_EQ(poll_reply(client), HTTPClient::STATUS_DATA_READY);
	ReportCapture capture;
	uint8_t b[4];
	EXPECT_EQ(client.get_data(b, -1), -1);
	EXPECT_EQ(capture.single(), "Condition ' p_len < 0 || !p_buffer ' failed. returned: -1");
	EXPECT_EQ(client.get_status(), HTTPClient::STATUS_DATA_READY);
}

TEST_F(HttpClientTest, AServerThatNeverAnswersKeepsPollsShortAndBlockingGetsBounded) {
	HTTPClient client;
	ASSERT_EQ(connect(client), OK);
	client.get("/silent", -1, -1, false);
	long long longest = 0;
	long long end = now_msec() + 1000;
	while (now_msec() < end) {
		long long before = now_msec();
		EXPECT_EQ(client.poll(), OK);
		longest = std::max(longest, now_msec() - before);
		nap();
	}
	EXPECT_EQ(client.get_status(), HTTPClient::STATUS_WAITING_REPLY);
	EXPECT_LT(longest, 1000) << "a poll must never wait for the server";

	HTTPClient blocking;
	blocking.set_blocking_timeout(300);
	ASSERT_EQ(connect(blocking), OK);
	ReportCapture capture;
	long long before = now_msec();
	EXPECT_EQ(blocking.get("/silent"), FAILED);
	EXPECT_LT(now_msec() - before, 5000);
	EXPECT_EQ(capture.single(), "Error recieving headers");
	EXPECT_EQ(blocking.get_status(), HTTPClient::STATUS_ERROR);
}

TEST_F(HttpClientTest, AHeaderThatNeverEndsIsRefused) {
	HTTPClient client;
	ASSERT_EQ(connect(client), OK);
	client.get("/huge-header", -1, -1, false);
	ReportCapture capture;
	EXPECT_EQ(poll_reply(client), HTTPClient::STATUS_ERROR);
	EXPECT_EQ(capture.single(), "Reply header too long");
	capture.clear();
	EXPECT_EQ(client.poll(), FAILED) << "the connection was dropped";
	EXPECT_EQ(capture.single(), "poll_data failed");
}

TEST_F(HttpClientTest, AHostThatDoesNotResolveFailsTheBlockingGet) {
	HTTPClient client;
	ASSERT_EQ(client.connect("no-such-host.invalid", 80), OK) << "the lookup goes on after connect";
	ReportCapture capture;
	EXPECT_EQ(client.get("/"), FAILED);
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "gethostbyname failed!", "poll_data failed", "Error recieving headers" }));
}

using test_support::closed_port;

TEST_F(HttpClientTest, ARefusedConnectionFailsTheConnectAndChangesNothing) {
	HTTPClient warm;
	ASSERT_EQ(connect(warm), OK); // the address is known from here on
	ASSERT_EQ(warm.get("/data/1", -1, -1, true), OK);

	HTTPClient client;
	ReportCapture capture;
	EXPECT_EQ(client.connect("127.0.0.1", closed_port()), FAILED);
	EXPECT_EQ(client.get_status(), HTTPClient::STATUS_NONE);
	EXPECT_EQ(capture.single(), "Connection to remote host failed!");
	EXPECT_NE(client.get("/data/1", -1, -1, false), OK) << "nothing is connected to send on";
}

TEST_F(HttpClientTest, ControlCharactersInHostOrPathAreRefused) {
	struct Case {
		const char *name;
		String::CharType bad;
	} cases[] = {
		{ "carriage return", '\r' },
		{ "line feed", '\n' },
		{ "tab", '\t' },
		{ "delete", 127 },
		{ "a wide character whose low byte is a line feed", (String::CharType)0xFFFFFF0A },
	};
	for (const Case &c : cases) {
		const String::CharType host_text[] = { '1', '2', '7', '.', '0', '.', '0', '.', '1', c.bad, 'X', 0 };
		const String::CharType path_text[] = { '/', 'a', c.bad, 'X', '-', 'I', ':', ' ', '1', 0 };
		HTTPClient client;
		{
			ReportCapture capture;
			EXPECT_EQ(client.connect(String(host_text), peer.port()), ERR_INVALID_PARAMETER) << c.name;
			EXPECT_EQ(capture.single(), "Condition ' has_control_characters(p_host) ' failed. returned: ERR_INVALID_PARAMETER") << c.name;
			EXPECT_EQ(client.get_status(), HTTPClient::STATUS_NONE) << c.name;
		}
		ASSERT_EQ(connect(client), OK);
		{
			ReportCapture capture;
			EXPECT_EQ(client.get(String(path_text), -1, -1, false), FAILED) << c.name;
			EXPECT_EQ(capture.single(), "Condition ' has_control_characters(p_url) ' failed. returned: FAILED") << c.name;
			EXPECT_EQ(client.get_status(), HTTPClient::STATUS_CONNECTED) << c.name;
		}
	}
	// Nothing refused reached the server: its first request is a later, valid one.
	HTTPClient client;
	ASSERT_EQ(connect(client), OK);
	client.get("/data/1", -1, -1, false);
	poll_reply(client);
	EXPECT_EQ(peer.request(0), "GET /data/1 HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
}

TEST(HttpClient, WithoutATcpDriverNothingConnects) {
	TCP_Client::CreateFunc installed = TCP_Client::create_func;
	TCP_Client::create_func = nullptr;
	{
		ReportCapture capture;
		HTTPClient client;
		EXPECT_EQ(capture.single(), "Condition ' !create_func ' failed. returned: 0");
		capture.clear();
		EXPECT_EQ(client.connect("127.0.0.1", 80), ERR_UNCONFIGURED);
		EXPECT_EQ(capture.single(), "Condition ' !tcp ' failed. returned: ERR_UNCONFIGURED");
		capture.clear();
		EXPECT_EQ(client.poll(), ERR_UNCONFIGURED);
		EXPECT_EQ(client.get_status(), HTTPClient::STATUS_ERROR);
		EXPECT_EQ(capture.single(), "poll_data failed");
		client.close();
	}
	TCP_Client::create_func = installed;
}
