// The HTTP client's multipart POST against a real local HTTP server: the exact bytes, the action address, refused fields.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "os/http_client.h"
#include "os/http_client_test_helpers.h"
#include "support/test_support.h"
#include "support/variant_arrays.h"

using net_test::nap;
using net_test::now_msec;
using net_test::poll_reply;
using test_support::ReportCapture;

namespace {

const std::string boundary = "----------OmBFQEuUJClcPfXhe7MMMS";
const std::string closing = "--" + boundary + "--\r\n";

std::string text_part(const std::string &p_name, const std::string &p_value) {
	return "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + p_name + "\"\r\n\r\n" + p_value + "\r\n";
}

std::string file_part(const std::string &p_name, const std::string &p_bytes) {
	return "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + p_name + "\"; filename=\"" + p_name +
			"\"\r\nContent-Type: application/octet-stream\r\n\r\n" + p_bytes + "\r\n";
}

std::string post_header(const std::string &p_path, const std::string &p_host, size_t p_body_size, const std::string &p_authorization = "") {
	return "POST " + p_path + " HTTP/1.1\r\nHost: " + p_host + "\r\nConnection: close\r\n" + p_authorization +
			"Content-Type: multipart/form-data; boundary=" + boundary + "\r\nContent-Length: " + std::to_string(p_body_size - 2) + "\r\n\r\n";
}

Variant byte_array(const std::string &p_bytes) {
	return test_support::byte_array(std::vector<uint8_t>(p_bytes.begin(), p_bytes.end()));
}

std::string std_text(const String &p_text) {
	return p_text.ascii().get_data();
}

class HttpPostTest : public net_test::HttpPeerTest {
protected:
	// Posts the fields to /upload and gives the bytes the server received.
	std::string posted(HTTPClient &p_client, const Table<String, Variant> &p_fields, const char *p_url = "/upload") {
		if (p_client.get_status() == HTTPClient::STATUS_NONE) {
			EXPECT_EQ(p_client.connect("127.0.0.1", peer.port()), OK);
		}
		EXPECT_EQ(p_client.post(p_url, p_fields), 0);
		EXPECT_EQ(p_client.get_status(), HTTPClient::STATUS_SENDING);
		poll_reply(p_client);
		return peer.request(0);
	}
};

} // namespace

TEST_F(HttpPostTest, AnEmptyTableSendsOnlyTheClosingLine) {
	HTTPClient client;
	Table<String, Variant> fields;
	std::string sent = posted(client, fields);
	EXPECT_EQ(sent, post_header("/upload", "127.0.0.1", closing.size()) + closing);
	EXPECT_NE(sent.find("Content-Length: 36\r\n"), std::string::npos);
	EXPECT_EQ(client.get_status(), HTTPClient::STATUS_DATA_READY);
	EXPECT_EQ(client.get_http_status(), 200);
}

TEST_F(HttpPostTest, ATextFieldIsAPartWithItsValue) {
	HTTPClient client;
	Table<String, Variant> fields;
	fields["name"] = Variant("abc");
	std::string body = text_part("name", "abc") + closing;
	EXPECT_EQ(posted(client, fields), post_header("/upload", "127.0.0.1", body.size()) + body);

	uint8_t reply[8];
	long long deadline = now_msec() + net_test::WAIT_MSEC;
	int n = 0;
	while (n == 0 && now_msec() < deadline) {
		n = client.get_data(reply, 8);
		nap();
	}
	EXPECT_EQ(std::string((char *)reply, n > 0 ? n : 0), "ok");
}

TEST_F(HttpPostTest, AByteArrayIsAFilePartWithItsBytesUnchanged) {
	HTTPClient client;
	Table<String, Variant> fields;
	const std::string bytes("\x00\x01\xff", 3);
	fields["data"] = byte_array(bytes);
	std::string body = file_part("data", bytes) + closing;
	EXPECT_EQ(posted(client, fields), post_header("/upload", "127.0.0.1", body.size()) + body);
}

TEST_F(HttpPostTest, FieldsGoInTheTablesOrderAsTheirTextForms) {
	HTTPClient client("alice", "open sesame");
	Table<String, Variant> fields;
	fields["title"] = Variant("My map");
	fields["count"] = Variant(42);
	fields["scale"] = Variant(2.5);
	fields["data"] = byte_array("xyz");
	fields["author"] = Variant(String("Jos\xe9"));

	// The table travels by value: the order is that of the copy post receives.
	Table<String, Variant> copy = fields;
	std::string body;
	for (const String *k = copy.next(nullptr); k; k = copy.next(k)) {
		const Variant &v = *copy.getptr(*k);
		if (v.get_type() == Variant::BYTE_ARRAY) {
			body += file_part(std_text(*k), "xyz");
		} else {
			body += text_part(std_text(*k), std_text(v.get_string()));
		}
	}
	body += closing;
	std::string sent = posted(client, fields);
	EXPECT_EQ(sent, post_header("/upload", "127.0.0.1", body.size(), "Authorization: Basic YWxpY2U6b3BlbiBzZXNhbWU=\r\n") + body);
	EXPECT_NE(sent.find(text_part("count", "42")), std::string::npos);
	EXPECT_NE(sent.find(text_part("scale", "2.5")), std::string::npos);
}

TEST_F(HttpPostTest, CharactersAbove127AreSentAsQuestionMarks) {
	HTTPClient client;
	Table<String, Variant> fields;
	const String::CharType key[] = { 'k', 0x263A, 0 };
	const String::CharType value[] = { 'v', 0xE9, 0 };
	fields[String(key)] = Variant(String(value));
	std::string body = text_part("k?", "v?") + closing;
	EXPECT_EQ(posted(client, fields), post_header("/upload", "127.0.0.1", body.size()) + body);
}

TEST_F(HttpPostTest, AnActionAddressNamesTheHostAndPath) {
	struct Case {
		const char *action;
		const char *host;
		const char *path;
	} cases[] = {
		{ "http://h/u.php", "h", "/u.php" },
		{ "http://maps.example/up/load.php?x=1", "maps.example", "/up/load.php?x=1" },
		{ "http://h", "h", "/" },
		{ "h/u", "h", "/u" },
	};
	int index = 0;
	for (const Case &c : cases) {
		HTTPClient client;
		ASSERT_EQ(client.connect("127.0.0.1", peer.port()), OK);
		Table<String, Variant> fields;
		fields["action"] = Variant(c.action);
		ASSERT_EQ(client.post("/ignored", fields), 0) << c.action;
		poll_reply(client);
		std::string body = text_part("action", c.action) + closing;
		EXPECT_EQ(peer.request(index++), post_header(c.path, c.host, body.size()) + body) << c.action << ": sent on the same connection";
	}
}

TEST_F(HttpPostTest, APostWithoutAConnectionFailsAtTheFirstPoll) {
	HTTPClient client;
	Table<String, Variant> fields;
	fields["a"] = Variant("b");
	EXPECT_EQ(client.post("/upload", fields), 0);
	EXPECT_EQ(client.get_status(), HTTPClient::STATUS_SENDING);
	ReportCapture capture;
	EXPECT_EQ(client.poll(), FAILED);
	EXPECT_EQ(capture.single(), "poll_data failed");
	EXPECT_EQ(client.get_status(), HTTPClient::STATUS_ERROR);
}

TEST_F(HttpPostTest, FieldNamesHaveQuotesAndLineEndsPercentEncoded) {
	HTTPClient client;
	Table<String, Variant> fields;
	fields["a\"b\r\nc"] = Variant("v");
	fields["f\"ile"] = byte_array("1");
	Table<String, Variant> copy = fields;
	std::string body;
	for (const String *k = copy.next(nullptr); k; k = copy.next(k)) {
		body += *k == "f\"ile" ? file_part("f%22ile", "1") : text_part("a%22b%0D%0Ac", "v");
	}
	body += closing;
	EXPECT_EQ(posted(client, fields), post_header("/upload", "127.0.0.1", body.size()) + body);
}

TEST_F(HttpPostTest, RefusedFieldsLeaveTheQueuedRequestAlone) {
	struct Case {
		const char *name;
		const char *url;
		Variant action; // NIL: no action field
		Variant value;
		const char *report;
	} cases[] = {
		{ "a text value holding the boundary", "/upload", Variant(), Variant(("x\r\n--" + boundary + "\r\ny").c_str()),
				"Form value refused: it holds the multipart boundary" },
		{ "a byte array holding the boundary", "/upload", Variant(), byte_array("x" + boundary), "Form value refused: it holds the multipart boundary" },
		{ "a path with a line feed", "/up\nload", Variant(), Variant("v"), "Condition ' has_control_characters(path) ' failed. returned: -1" },
		{ "an action path with a carriage return", "/upload", Variant("http://h/a\rb"), Variant("v"),
				"Condition ' has_control_characters(path) ' failed. returned: -1" },
		{ "an action host with a line feed", "/upload", Variant("http://h\nX: y/a"), Variant("v"),
				"Condition ' has_control_characters(target_host) ' failed. returned: -1" },
	};
	int index = 0;
	for (const Case &c : cases) {
		HTTPClient client;
		ASSERT_EQ(client.connect("127.0.0.1", peer.port()), OK);
		ASSERT_EQ(client.get("/data/3", -1, -1, false), OK);
		Table<String, Variant> fields;
		fields["field"] = c.value;
		if (c.action.get_type() != Variant::NIL) {
			fields["action"] = c.action;
		}
		ReportCapture capture;
		EXPECT_EQ(client.post(c.url, fields), -1) << c.name;
		EXPECT_EQ(capture.single(), c.report) << c.name;
		EXPECT_EQ(client.get_status(), HTTPClient::STATUS_SENDING) << c.name;
		EXPECT_EQ(poll_reply(client), HTTPClient::STATUS_DATA_READY) << c.name;
		EXPECT_EQ(peer.request(index++).substr(0, 17), "GET /data/3 HTTP/") << c.name << ": the earlier GET went out";
	}
}

TEST_F(HttpPostTest, ASecondPostReplacesTheQueuedRequest) {
	HTTPClient client;
	ASSERT_EQ(client.connect("127.0.0.1", peer.port()), OK);
	Table<String, Variant> first;
	first["n"] = Variant(1);
	Table<String, Variant> second;
	second["n"] = Variant(2);
	EXPECT_EQ(client.post("/upload", first), 0);
	EXPECT_EQ(client.post("/upload", second), 0);
	poll_reply(client);
	std::string body = text_part("n", "2") + closing;
	EXPECT_EQ(peer.request(0), post_header("/upload", "127.0.0.1", body.size()) + body);
}
