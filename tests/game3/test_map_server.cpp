// The map service client against a local service written for the tests: the requests on the wire, uploads and downloads, accounts, and hostile servers.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "game3/map_server_test_support.h"
#include "game3/variant_file.h"
#include "os/http_peer.h"
#include "support/closed_port.h"

using map_test::bytes_of;
using map_test::small_map;
using map_test::std_of;
using map_test::stored_bytes;
using map_test::str;
using net_test::HttpPeer;
using test_support::ReportCapture;

namespace {

// Encodes the text in standard Base64, so that the tests work out the Authorization header apart
// from the client's own code. Three bytes form a 24-bit number that is written as four 6-bit
// letters: "Man" becomes "TWFu". An empty text gives an empty one.
std::string base64(const std::string &p_text) {
	static const char *abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
	std::string out;
	size_t i = 0;
	// The 2 is added to i rather than taken from size(): the size is unsigned, so for a text of 0
	// or 1 bytes a subtraction would wrap round and the loop would read past the end.
	for (; i + 2 < p_text.size(); i += 3) {
		// Each char goes through uint8_t first. Where char is signed, a byte from 0x80 up would
		// otherwise extend its sign over the upper bits of v and spoil the other letters.
		uint32_t v = ((uint8_t)p_text[i] << 16) | ((uint8_t)p_text[i + 1] << 8) | (uint8_t)p_text[i + 2];
		for (int k = 3; k >= 0; k--) {
			out += abc[(v >> (6 * k)) & 63];
		}
	}
	size_t left = p_text.size() - i;
	// One or two bytes are left, and the missing bits count as zero. "M" fills two letters and
	// gives "TQ==", "Ma" fills three and gives "TWE=".
	if (left) {
		uint32_t v = (uint8_t)p_text[i] << 16;
		if (left == 2) {
			v |= (uint8_t)p_text[i + 1] << 8;
		}
		out += abc[(v >> 18) & 63];
		out += abc[(v >> 12) & 63];
		out += left == 2 ? abc[(v >> 6) & 63] : '=';
		out += '=';
	}
	return out;
}

// The text before the first line break. Without a line break find gives npos and substr returns
// the whole text, so an empty or odd request fails its comparison instead of throwing.
std::string request_line(const std::string &p_request) {
	return p_request.substr(0, p_request.find("\r\n"));
}

// Looks up one header by its exact spelling, case included. The key begins with the line break
// before the name, so a name inside another header's value does not match. A header that is absent
// and one with no value both give an empty string, which is how the account test sees that no
// credentials were sent.
std::string header_value(const std::string &p_request, const std::string &p_name) {
	std::string key = "\r\n" + p_name + ": ";
	size_t at = p_request.find(key);
	if (at == std::string::npos) {
		return std::string();
	}
	at += key.size();
	// If no line break follows, npos - at is still larger than what remains, and substr stops at
	// the end of the text.
	return p_request.substr(at, p_request.find("\r\n", at) - at);
}

// Runs the client against a Python service on this machine. GoogleTest makes a new fixture for
// each test and the peer is a member of it, so request numbers start at 0 and map ids at 100 in
// each test.
class MapServerTest : public map_test::MapServerFixture {
protected:
	HttpPeer peer;

	void SetUp() override {
		map_test::MapServerFixture::SetUp();
		net_test::ensure_network_services();
		// A fatal failure in SetUp keeps the test body from running, so no test goes on without
		// its service.
		ASSERT_TRUE(peer.start()) << "the Python map service did not start";
	}

	Quorvel::MapServer alice() { return Quorvel::MapServer("127.0.0.1", peer.port(), "alice", "open sesame"); }

	// Polls until the request is no longer in progress, or for at most
	// p_msec; every poll must come back at once. The last poll's result.
	Error poll_until_done(Quorvel::MapServer &p_server, long long p_msec = net_test::WAIT_MSEC) {
		long long deadline = net_test::now_msec() + p_msec;
		// A server with no request in progress is not polled at all and gives this OK. Running out
		// of time also returns just the last poll's result, so OK alone does not mean that a
		// response is ready: callers look at get_status() as well.
		Error last = OK;
		while (p_server.get_status() == Quorvel::MapServer::STATUS_IN_PROGRESS && net_test::now_msec() < deadline) {
			long long before = net_test::now_msec();
			last = p_server.poll();
			EXPECT_LT(net_test::now_msec() - before, 1000) << "a poll waited";
			// A refused login leaves the status at STATUS_IN_PROGRESS, so without this break the
			// loop would go on to its deadline.
			if (last == ERR_UNAUTHORIZED) {
				break;
			}
			net_test::nap();
		}
		return last;
	}

	// Fetches a reply whose body is exactly p_body (the peer's raw reply); the
	// server is ready with it.
	void fetch_body(Quorvel::MapServer &p_server, const std::string &p_body) {
		// The length is taken from the body itself, so an empty body is announced as 0 and is
		// complete as soon as the headers end.
		std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(p_body.size()) + "\r\n\r\n" + p_body;
		std::string hex;
		// The whole reply travels in the query of the request as hex, two digits a byte ('H',
		// 0x48, becomes "48"), since zero bytes and line breaks could not stand in a request line.
		// The byte is unsigned so that the shift stays within 0 to 15.
		for (unsigned char byte : reply) {
			static const char *digits = "0123456789abcdef";
			hex += digits[byte >> 4];
			hex += digits[byte & 15];
		}
		// The prefix is read when a request starts, so this also acts on a server made earlier. It
		// stays empty for the rest of the test: a later request that needs "/maps" has to set it
		// again.
		vars->set("http_base_path", "");
		// A failed ASSERT leaves this helper only, and the test that called it goes on with its
		// next statement.
		ASSERT_EQ(p_server.request_get(str("/raw?" + hex)), OK);
		poll_until_done(p_server);
		ASSERT_EQ(p_server.get_status(), Quorvel::MapServer::STATUS_READY);
		ASSERT_EQ(bytes_of(p_server.get_request_response_vector()), p_body);
	}

	// Uploads the map with the name; the id the service gave it.
	int upload(Quorvel::MapServer &p_server, const IRef<Quorvel::Map> &p_map, const std::string &p_name) {
		// The listing shows a map under this value and not under the map's own name: in the
		// listing test the map "a" is uploaded, and listed, as "x y z".
		Table<String, Variant> extra;
		extra["name"] = str(p_name);
		// EXPECT is used here because ASSERT can only stand in a function that returns void, and
		// this one returns the id.
		EXPECT_EQ(p_server.request_upload_map(p_map, extra), OK);
		EXPECT_EQ(poll_until_done(p_server), OK);
		EXPECT_EQ(p_server.get_status(), Quorvel::MapServer::STATUS_READY);
		return p_server.get_last_upload_id();
	}
};

} // namespace

TEST_F(MapServerTest, AnUploadedMapComesBackByItsIdByteForByte) {
	Quorvel::MapServer server = alice();
	IRef<Quorvel::Map> map = small_map(3, "Tower");
	int id = upload(server, map, "Tower");
	EXPECT_EQ(id, 100);

	// The peer keeps the requests in the order they came: 0 is the upload, 1 the download below.
	std::string post = peer.request(0);
	EXPECT_EQ(request_line(post), "POST /maps/upload_map.php HTTP/1.1");
	EXPECT_EQ(header_value(post, "Authorization"), "Basic " + base64("alice:open sesame"));
	EXPECT_NE(post.find("name=\"data\"; filename=\"data\""), std::string::npos);
	EXPECT_NE(post.find(stored_bytes(map)), std::string::npos) << "the form carries the map's stored block";

	ASSERT_EQ(server.request_map(id), OK);
	EXPECT_EQ(poll_until_done(server), OK);
	ASSERT_EQ(server.get_status(), Quorvel::MapServer::STATUS_READY);
	EXPECT_EQ(request_line(peer.request(1)), "GET /maps/get_map.php?mid=100 HTTP/1.1");
	EXPECT_EQ(bytes_of(server.get_request_response_vector()), stored_bytes(map));
	EXPECT_EQ(server.get_request_size(), (int)stored_bytes(map).size());
	EXPECT_FLOAT_EQ(server.get_progress(), 1.0f);

	// Loading into a new map and writing it again gives the same bytes only if the load kept
	// everything that the stored form holds.
	IRef<Quorvel::Map> fresh = map_test::fresh_map();
	ASSERT_EQ(server.load_map_response(fresh), OK);
	EXPECT_EQ(stored_bytes(fresh), stored_bytes(map));

	// The download kept in the local store holds exactly the bytes received.
	Table<String, Variant> record;
	// The record's id names the file in the local store, here "map_100".
	record["id"] = id;
	record["name"] = "Tower";
	ASSERT_EQ(server.store_local_map_response(record), OK);
	VariantFile vf;
	ASSERT_EQ(vf.load(str(local_dir() + "/map_100")), OK);
	EXPECT_EQ(bytes_of(vf.get("map").get_byte_array()), stored_bytes(map));
}

// A reply whose bytes are not a map's (junk, a map cut short, nothing) is
// never stored: the store answers ERR_INVALID_DATA, the record stored before
// under the id stays byte for byte and the listing as it was. A map's reply
// is stored exactly as it came, listed, and loads.
TEST_F(MapServerTest, OnlyAReplyThatLoadsAsAMapIsStoredAndThenExactlyAsItCame) {
	IRef<Quorvel::Map> map = small_map(3, "Tower");
	const std::string whole = stored_bytes(map);
	// Makes sure that the cuts below leave a real part of a map: half of it is then at least 10
	// bytes.
	ASSERT_GT(whole.size(), 20u);
	std::string junk;
	// A fixed seed gives the same junk in every run, so a failure can be repeated. The unsigned
	// product wraps by definition, and the top byte is taken because the low bits of such a
	// sequence repeat after a short period.
	uint32_t seed = 96;
	for (int i = 0; i < 700; i++) {
		seed = seed * 1103515245u + 12345u;
		junk += (char)(seed >> 24);
	}
	struct Case {
		const char *what;
		std::string body;
		Error answer;
	};
	const Case cases[] = {
		{ "700 junk bytes", junk, ERR_INVALID_DATA },
		{ "a map cut short", whole.substr(0, whole.size() / 2), ERR_INVALID_DATA },
		{ "a map without its last byte", whole.substr(0, whole.size() - 1), ERR_INVALID_DATA },
		{ "a map", whole, OK },
	};
	int id = 0;
	for (const Case &c : cases) {
		// Each case works under an id of its own, 1 to 4, so what one case stores cannot pass for
		// the result of another.
		id++;
		// What the store held under the id before: a map record of its own.
		IRef<Quorvel::Map> before = small_map(id, "before");
		Table<String, Variant> earlier;
		earlier["map"] = Variant(IRef<IAPI>(before));
		earlier["name"] = "before";
		// This server is used for its local store calls alone, so nothing has to listen on its
		// port.
		Quorvel::MapServer local("127.0.0.1", 80);
		ASSERT_EQ(local.store_local_map(earlier), OK) << c.what;
		const std::string file = local_dir() + "/map_" + std::to_string(id);
		// The record and the listing are read before the reply is fetched, as the state that a
		// refused reply has to leave in place.
		const std::string file_before = test_support::read_file(file);
		const std::string listing_before = std_of(local.get_local_listing());

		Quorvel::MapServer server = alice();
		{
			SCOPED_TRACE(c.what);
			fetch_body(server, c.body);
		}
		Table<String, Variant> record;
		record["id"] = id;
		record["name"] = str(c.what);
		ReportCapture reports;
		EXPECT_EQ(server.store_local_map_response(record), c.answer) << c.what;
		EXPECT_EQ(bytes_of(server.get_request_response_vector()), c.body) << c.what << ": the response is left as it came";
		// For a refused reply the old record is all there is to check. The checks after this block
		// are for the stored one.
		if (c.answer != OK) {
			EXPECT_EQ(test_support::read_file(file), file_before) << c.what << ": the record before stays";
			EXPECT_EQ(std_of(local.get_local_listing()), listing_before) << c.what << ": the listing stays";
			continue;
		}
		VariantFile vf;
		ASSERT_EQ(vf.load(str(file)), OK) << c.what;
		EXPECT_EQ(bytes_of(vf.get("map").get_byte_array()), c.body) << c.what << ": stored byte for byte";
		EXPECT_EQ(std_of(vf.get("name").get_string()), c.what) << c.what;
		// The name is written out here because just one case is stored. Another case answered with
		// OK would need its own name in this check.
		EXPECT_NE(std_of(local.get_local_listing()).find("name = [[a map]]"), std::string::npos) << c.what << ": listed";
		IRef<Quorvel::Map> back = map_test::fresh_map();
		EXPECT_EQ(local.load_local_map(id, back), OK) << c.what;
		// The bytes are those of map 3 while the record is filed under id 4. They come back
		// unchanged, so the record's id names the file and is not written into the map.
		EXPECT_EQ(stored_bytes(back), whole) << c.what;
	}
}

// A map's reply cut at every length, and with each of its first bytes set to
// 0x00 and to 0xFF: a reply is stored exactly when it loads, and then byte for
// byte; one that does not load leaves no file.
TEST_F(MapServerTest, ADamagedMapReplyIsStoredOnlyWhenItLoads) {
	IRef<Quorvel::Map> map = small_map(3, "Tower");
	const std::string whole = stored_bytes(map);
	std::vector<std::pair<std::string, std::string> > copies;
	// The lengths run from 0 to one less than the whole, so the undamaged map is never among the
	// copies.
	for (size_t length = 0; length < whole.size(); length++) {
		copies.push_back({ "cut at " + std::to_string(length), whole.substr(0, length) });
	}
	for (size_t at = 0; at < 24 && at < whole.size(); at++) {
		for (unsigned char value : { 0x00, 0xFF }) {
			std::string copy = whole;
			copy[at] = (char)value;
			// A byte that already holds the value would give an undamaged copy, which is rightly
			// stored and would falsely raise the count of stored ones.
			if (copy != whole) {
				copies.push_back({ "byte " + std::to_string(at) + " set to " + std::to_string(value), copy });
			}
		}
	}
	Quorvel::MapServer server = alice();
	Quorvel::MapServer local("127.0.0.1", 80);
	// All copies share this one file, so it must not exist when the next copy is tried.
	const std::string file = local_dir() + "/map_9";
	int stored = 0;
	for (const std::pair<std::string, std::string> &c : copies) {
		SCOPED_TRACE(c.first);
		fetch_body(server, c.second);
		Table<String, Variant> record;
		record["id"] = 9;
		ReportCapture reports;
		Error answer = server.store_local_map_response(record);
		if (answer != OK) {
			// Nothing was stored under the id before, so a refused reply must leave no file at
			// all, not even an empty or partial one.
			EXPECT_FALSE(test_support::path_exists(file)) << "answered " << answer;
			continue;
		}
		stored++;
		VariantFile vf;
		ASSERT_EQ(vf.load(str(file)), OK);
		EXPECT_EQ(bytes_of(vf.get("map").get_byte_array()), c.second);
		EXPECT_EQ(local.load_local_map(9, map_test::fresh_map()), OK) << "stored, so it loads";
		// Without this removal the next refused copy would find the file of this one and fail its
		// check.
		ASSERT_EQ(unlink(file.c_str()), 0);
	}
	// Puts the count into the test's result record, where a change in how many damaged copies
	// still load can be seen even while the limit below holds.
	RecordProperty("stored_copies", stored);
	EXPECT_LT(stored, (int)copies.size() / 2) << "nearly every damaged copy is refused";
}

TEST_F(MapServerTest, AWrongPasswordIsUnauthorisedOnEveryPoll) {
	Quorvel::MapServer server("127.0.0.1", peer.port(), "alice", "wrong");
	ASSERT_EQ(server.request_map(1), OK);
	// The helper returns at the first poll with this answer, while the request still counts as in
	// progress.
	EXPECT_EQ(poll_until_done(server), ERR_UNAUTHORIZED);
	for (int i = 0; i < 3; i++) {
		EXPECT_EQ(server.poll(), ERR_UNAUTHORIZED);
		// The status does not change on a refused login. A caller that watches the status alone
		// would wait without end, so it has to look at what poll() returns and end the request
		// with clear().
		EXPECT_EQ(server.get_status(), Quorvel::MapServer::STATUS_IN_PROGRESS);
	}
	EXPECT_EQ(header_value(peer.request(0), "Authorization"), "Basic " + base64("alice:wrong"));
	server.clear();
	EXPECT_EQ(server.get_status(), Quorvel::MapServer::STATUS_NONE);
	EXPECT_EQ(server.poll(), OK);
}

TEST_F(MapServerTest, TheListingSendsItsKeysInOrderAndTheFilterEncoded) {
	Quorvel::MapServer server = alice();
	upload(server, small_map(1, "a"), "x y z");
	upload(server, small_map(2, "b"), "other");
	upload(server, small_map(3, "c"), "x y");
	ASSERT_EQ(server.request_listing(Quorvel::MapServer::PLAYLIST_NEW, Quorvel::MapServer::COLUMN_RATING,
					  Quorvel::MapServer::COLUMN_NAME, "x y", true, 20, 0),
			OK);
	EXPECT_EQ(poll_until_done(server), OK);
	// The three uploads were requests 0 to 2. Each character of the filter is encoded, letters
	// too: "x y" goes out as %78%20%79.
	EXPECT_EQ(request_line(peer.request(3)),
			"GET /maps/get_map_listing.php?sort=2&filter_col=1&filter=%78%20%79&desc=1&page_size=20&page=0&playlist=2 HTTP/1.1");
	// The uploads got the ids 100, 101 and 102. 101, named "other", does not hold the filter's
	// text and is left out.
	EXPECT_EQ(std_of(server.get_request_response()),
			"sort=2;filter_col=1;filter=x y;desc=1;page_size=20;page=0;playlist=2\n"
			"102\tx y\n"
			"100\tx y z\n");
}

TEST_F(MapServerTest, ALoginPageCarriesTheVersionAndTheCredentials) {
	Quorvel::MapServer server = alice();
	ASSERT_EQ(server.request_login("/login.php"), OK);
	EXPECT_EQ(poll_until_done(server), OK);
	// The version is added by request_login from the setting "quor_version". The name and password
	// are not in the path, they go in the Authorization header.
	EXPECT_EQ(request_line(peer.request(0)), "GET /maps/login.php?ver=1.5 HTTP/1.1");
	EXPECT_EQ(std_of(server.get_request_response()), "WELCOME alice 1.5");
}

TEST_F(MapServerTest, ANewAccountReachesTheServiceUnchangedAndCanLogIn) {
	Quorvel::MapServer server = alice();
	// The name and the password hold characters with a meaning of their own in a query: a space,
	// '&', '=', '%' and a backslash. Any of them sent as it is could end the value early or change
	// it.
	const std::string name = "bob & co=50% \\ok";
	const std::string pass = "p=&% w\\d";
	// create_user waits for its answer and returns the text itself, so no poll follows. That is
	// also why it has a time limit of its own.
	EXPECT_EQ(std_of(server.create_user(str(name), str(pass), "b@x.org", 3)), "OK");
	std::string sent = peer.request(0);
	EXPECT_EQ(header_value(sent, "Authorization"), "") << "account creation sends no credentials";
	// The first 31 characters end at "user=", and the other 5 cover 'b' as %62 and the start of
	// 'o' as %6. That is enough to see that plain letters are encoded too.
	EXPECT_EQ(request_line(sent).substr(0, 36), "GET /maps/create_user.php?user=%62%6");
	EXPECT_EQ(server.get_status(), Quorvel::MapServer::STATUS_NONE) << "the object's own request is not touched";

	// The login succeeds only if the service holds the same name and password that were sent, so
	// this checks both after the whole way through the query.
	Quorvel::MapServer bob("127.0.0.1", peer.port(), str(name), str(pass));
	ASSERT_EQ(bob.request_login("/login.php"), OK);
	EXPECT_EQ(poll_until_done(bob), OK);
	EXPECT_EQ(std_of(bob.get_request_response()), "WELCOME " + name + " 1.5");

	// A name already taken is answered with "EXISTS" even though the other values differ. An empty
	// password or mail address gives "ERROR".
	EXPECT_EQ(std_of(server.create_user(str(name), "x", "y", 0)), "EXISTS");
	EXPECT_EQ(std_of(server.create_user("carl", "", "c@x.org", 0)), "ERROR");
	EXPECT_EQ(std_of(server.create_user("carl", "pw", "", 0)), "ERROR");
}

TEST_F(MapServerTest, UploadIdsAreReadFromAnOkReply) {
	struct Case {
		std::string body;
		int id;
	};
	// The number is read up to the first character that is no digit. A reply that does not begin
	// with a capital "OK" gives -1, while "OK" with no number gives 0, so the two can be told
	// apart.
	const Case cases[] = {
		{ "OK 12", 12 }, { "OK 12\r\n", 12 }, { "OK 12\nmore text", 12 }, { "OK 4711\r\n", 4711 },
		{ "ERROR", -1 }, { "ok 12", -1 }, { " OK 12", -1 }, { "OK", 0 },
	};
	for (const Case &c : cases) {
		std::string hex;
		for (unsigned char ch : c.body) {
			char b[3];
			// Two digits and the closing zero fill the three bytes exactly. With a signed char, a
			// byte from 0x80 up would print as eight digits and be cut off.
			snprintf(b, sizeof(b), "%02x", ch);
			hex += b;
		}
		Quorvel::MapServer server = alice();
		vars->set("http_base_path", "");
		ASSERT_EQ(server.request_get(str("/reply?" + hex)), OK) << c.body;
		// Even the "ERROR" body ends the request with OK, because the HTTP exchange itself went
		// well. Only the id tells whether the map was taken.
		EXPECT_EQ(poll_until_done(server), OK) << c.body;
		EXPECT_EQ(server.get_last_upload_id(), c.id) << c.body;
	}
}

TEST_F(MapServerTest, HostileServersNeverHangOrBreakTheClient) {
	struct Case {
		const char *base;
		Quorvel::MapServer::Status end; // after a while
		const char *body; // when ready
	};
	const Case cases[] = {
		{ "/stall", Quorvel::MapServer::STATUS_IN_PROGRESS, "" },
		{ "/silent", Quorvel::MapServer::STATUS_IN_PROGRESS, "" },
		{ "/early", Quorvel::MapServer::STATUS_ERROR, "" },
		{ "/garbage", Quorvel::MapServer::STATUS_ERROR, "" },
		{ "/negative", Quorvel::MapServer::STATUS_ERROR, "" },
		{ "/huge", Quorvel::MapServer::STATUS_ERROR, "" },
		{ "/missing", Quorvel::MapServer::STATUS_ERROR, "" },
		{ "/more", Quorvel::MapServer::STATUS_READY, "abcde" }, // the extra bytes are never read
		{ "/empty", Quorvel::MapServer::STATUS_READY, "" },
	};
	for (const Case &c : cases) {
		// The prefix picks the way the service behaves, as it comes first in the path of the
		// request.
		vars->set("http_base_path", c.base);
		Quorvel::MapServer server = alice();
		ReportCapture capture;
		ASSERT_EQ(server.request_map(1), OK) << c.base;
		bool settles = c.end != Quorvel::MapServer::STATUS_IN_PROGRESS;
		// A case that settles ends the wait early. The two that never answer are polled for 1.5
		// seconds and must then still be in progress, with each poll having come back at once.
		poll_until_done(server, settles ? net_test::WAIT_MSEC : 1500);
		EXPECT_EQ(server.get_status(), c.end) << c.base;
		if (c.end == Quorvel::MapServer::STATUS_READY) {
			EXPECT_EQ(std_of(server.get_request_response()), c.body) << c.base;
			// The response is ready, but neither body begins with "OK", so there is no upload id
			// in it.
			EXPECT_EQ(server.get_last_upload_id(), -1) << c.base;
		} else {
			// Whether the request failed or is still under way, no part of a body is handed out.
			EXPECT_EQ(server.get_request_response_vector().size(), 0) << c.base;
		}
		if (c.end == Quorvel::MapServer::STATUS_ERROR) {
			EXPECT_EQ(server.get_request_size(), -1) << c.base;
		}
		server.clear();
	}
}

TEST_F(MapServerTest, ASizeWithoutRoomIsAnErrorNotAWriteIntoNothing) {
	vars->set("http_base_path", "/largest");
	Quorvel::MapServer server = alice();
	server.set_response_size_max(INT32_MAX); // past the cap: the block itself cannot be that large
	ReportCapture capture;
	ASSERT_EQ(server.request_map(1), OK);
	EXPECT_EQ(poll_until_done(server), FAILED);
	EXPECT_EQ(server.get_status(), Quorvel::MapServer::STATUS_ERROR);
	// Several failures end in STATUS_ERROR, so the report's text is compared to be certain that
	// the lack of room was the one met.
	EXPECT_EQ(capture.texts().back(), "Reply refused: no room for its announced size");
	EXPECT_EQ(server.get_request_response_vector().size(), 0);
}

TEST_F(MapServerTest, AccountCreationGivesUpOnHostileServersWithinItsTimeOut) {
	const char *bases[] = { "/stall", "/silent", "/early", "/garbage", "/negative", "/huge", "/missing" };
	for (const char *base : bases) {
		vars->set("http_base_path", base);
		Quorvel::MapServer server = alice();
		// The call blocks, so the limit is measured around all of it. The 10 seconds allowed below
		// are far above these 800 ms, to leave room for a slow machine; steady_clock is not moved
		// by changes to the system time.
		server.set_create_user_timeout(800);
		ReportCapture capture;
		auto start = std::chrono::steady_clock::now();
		EXPECT_EQ(std_of(server.create_user("u", "p", "e", 1)), "") << base;
		auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
		EXPECT_LT(took, 10000) << base;
		EXPECT_FALSE(capture.texts().empty()) << base;
	}
}

TEST_F(MapServerTest, ANewRequestNeverShowsTheLastResponse) {
	Quorvel::MapServer server = alice();
	ASSERT_EQ(server.request_login("/login.php"), OK);
	poll_until_done(server);
	EXPECT_EQ(std_of(server.get_request_response()), "WELCOME alice 1.5");
	int id = upload(server, small_map(8, "n"), "n");
	ASSERT_EQ(server.request_map(id), OK);
	poll_until_done(server);
	// A second map is built from the same arguments and must have the same bytes, so small_map may
	// not put anything into a map that differs from call to call.
	EXPECT_EQ(bytes_of(server.get_request_response_vector()), stored_bytes(small_map(8, "n")));
	EXPECT_NE(std_of(server.get_request_response()), "WELCOME alice 1.5");
}

TEST_F(MapServerTest, ClearDuringARequestStopsIt) {
	vars->set("http_base_path", "/silent");
	Quorvel::MapServer server = alice();
	ASSERT_EQ(server.request_map(1), OK);
	// One poll moves the request along, so that clear() meets it under way and not just started.
	server.poll();
	server.clear();
	EXPECT_EQ(server.get_status(), Quorvel::MapServer::STATUS_NONE);
	EXPECT_EQ(server.poll(), OK);
	EXPECT_FLOAT_EQ(server.get_progress(), 0.0f);
	ReportCapture capture;
	EXPECT_EQ(server.get_last_upload_id(), -1);
	// After clear() the server is back at STATUS_NONE, and reading an id then counts as reading
	// without a response: exactly one report and -1.
	EXPECT_EQ(capture.single(), "Condition ' status != STATUS_READY ' failed. returned: -1");
}

// For tests in which no request reaches a service: no peer is started, and the ports given are
// never answered.
class MapServerOffline : public iapi_test::StoreTest {};

TEST_F(MapServerOffline, ReadersReportUntilAResponseIsReady) {
	test_support::ensure_memory_pools();
	Quorvel::MapServer server("127.0.0.1", 1);
	ReportCapture capture;
	EXPECT_EQ(std_of(server.get_request_response()), "");
	EXPECT_EQ(server.get_request_response_vector().size(), 0);
	EXPECT_EQ(server.get_last_upload_id(), -1);
	EXPECT_EQ(server.load_map_response(map_test::fresh_map()), FAILED);
	EXPECT_EQ(server.store_local_map_response(Table<String, Variant>()), FAILED);
	// One report for each of the five readers, in the order of the calls above, each ending with
	// the value returned. A reader added above needs its line at the same place here.
	std::vector<std::string> expected = {
		"Condition ' status != STATUS_READY ' failed. returned: \"\"",
		"Condition ' status != STATUS_READY ' failed. returned: DVector<Uint8>()",
		"Condition ' status != STATUS_READY ' failed. returned: -1",
		"Condition ' status != STATUS_READY ' failed. returned: FAILED",
		"Condition ' status != STATUS_READY ' failed. returned: FAILED",
	};
	EXPECT_EQ(capture.texts(), expected);
	EXPECT_EQ(server.get_request_size(), -1);
	EXPECT_FLOAT_EQ(server.get_progress(), 0.0f);
	EXPECT_EQ(server.get_status(), Quorvel::MapServer::STATUS_NONE);
}

TEST_F(MapServerOffline, NullMapsAreRefusedBeforeAnythingIsSent) {
	test_support::ensure_memory_pools();
	Quorvel::MapServer server("127.0.0.1", 1);
	ReportCapture capture;
	EXPECT_EQ(server.request_upload_map(IRef<Quorvel::Map>(), Table<String, Variant>()), FAILED);
	EXPECT_EQ(server.load_map_response(IRef<Quorvel::Map>()), FAILED);
	// Both calls meet the same check and report the same text. "__null" is what NULL expands to
	// under GCC, so the text depends on that definition.
	EXPECT_EQ(capture.texts(), std::vector<std::string>(2, "Condition ' !shared ' failed. returned: __null"));
	EXPECT_EQ(server.get_status(), Quorvel::MapServer::STATUS_NONE);
}

TEST_F(MapServerOffline, AHostWithAControlCharacterIsNeverConnected) {
	test_support::ensure_memory_pools();
	// This test gets as far as the connect, unlike the two above, so it needs the network
	// services.
	net_test::ensure_network_services();
	Quorvel::MapServer server("127.0.0.1\r\nX: y", 80);
	ReportCapture capture;
	EXPECT_EQ(server.request_map(1), FAILED);
	EXPECT_EQ(capture.texts().back(), "Condition ' request_client.connect(host, port) != 0 ' failed. returned: FAILED");
	EXPECT_EQ(server.get_status(), Quorvel::MapServer::STATUS_NONE);
}

TEST(MapServerText, UrlEncodingEncodesEveryCharacter) {
	struct Case {
		// The characters are given as numbers because some of them, such as 0x100, do not fit in a
		// char.
		std::vector<int> text;
		const char *encoded;
	};
	// A backslash gives itself followed by its code, "\%5c". Codes up to 0xFF take two lower case
	// hex digits, and a single character above that makes the whole result empty, whatever stands
	// before it.
	const Case cases[] = {
		{ { 'A', '\\', 'b' }, "%41\\%5c%62" },
		{ { 'a', '\t', ' ' }, "%61%09%20" },
		{ { '&', '=', '%' }, "%26%3d%25" },
		{ { 0xe9, 0xff }, "%e9%ff" },
		{ { 'a', 0x100 }, "" },
		{ {}, "" },
	};
	for (const Case &c : cases) {
		String text;
		for (int ch : c.text) {
			text += (String::CharType)ch;
		}
		EXPECT_EQ(std_of(Quorvel::urlencode(text)), c.encoded) << c.encoded;
	}
}

TEST(MapServerText, UserInformationScramblesAndReadsBackUnderItsKey) {
	test_support::ensure_memory_pools();
	Quorvel::MapServer server("h", 80);
	const char *texts[] = { "", "a", "alice:open sesame", "a text longer than the key, twice over" };
	for (const char *t : texts) {
		String scrambled = server.set_user_info(t);
		EXPECT_EQ(scrambled.length(), (int)strlen(t));
		EXPECT_EQ(std_of(server.get_user_info(scrambled)), t);
		// A model of the scramble: reversed, each character XOR-ed with the key along the result.
		// Ten zero characters scramble to the key itself.
		String zeros;
		// XOR with zero leaves the key's character as it is, and reversing ten equal characters
		// changes nothing, so the result is the key in its own order.
		for (int i = 0; i < 10; i++) {
			zeros += (String::CharType)0;
		}
		String key = Quorvel::encr(zeros, true);
		ASSERT_EQ(key.length(), 10);
		for (int j = 0; j < scrambled.length(); j++) {
			// For "alice:open sesame", 17 characters long, j = 0 pairs the last 'e' with key[0],
			// and j = 10 pairs the 'o' at index 6 with key[0] again.
			EXPECT_EQ((uint32_t)scrambled[j], (uint32_t)(uint8_t)t[strlen(t) - 1 - j] ^ (uint32_t)key[j % 10]) << t;
		}
	}
	// "terces" is the text merely reversed, so this fails if the XOR step is ever lost.
	EXPECT_NE(std_of(server.set_user_info("secret")), "terces");
}

TEST(MapServerText, TheScramblingKeyIsASetting) {
	test_support::ensure_memory_pools();
	GlobalVars *vars = memnew(GlobalVars);
	Quorvel::MapServer server("h", 80);
	// Scrambled before the setting exists, thus under the built-in key. The same server object is
	// used again below, which shows that the key is looked up at each call.
	String built_in = server.set_user_info("credentials");
	vars->set("map_server/user_info_key", "0123456789");
	String under_setting = server.set_user_info("credentials");
	EXPECT_NE(std_of(under_setting), std_of(built_in));
	EXPECT_EQ(std_of(server.get_user_info(under_setting)), "credentials");
	// What was scrambled under one key does not read back under another, so changing the setting
	// makes user information kept from before unreadable.
	EXPECT_NE(std_of(server.get_user_info(built_in)), "credentials");
	memdelete(vars);
}

TEST_F(MapServerTest, RequestsHoldingALineBreakAreNeverSent) {
	Quorvel::MapServer server = alice();
	{
		ReportCapture capture;
		EXPECT_EQ(server.request_get("/login.php\r\nX-Injected: 1"), FAILED);
		EXPECT_EQ(capture.texts().back(), "Condition ' request_client.get(url, -1, -1, false) != OK ' failed. returned: FAILED");
		EXPECT_EQ(server.get_status(), Quorvel::MapServer::STATUS_NONE);
	}
	// Here the line break comes in through the prefix and not through the path given by the
	// caller, and the request is a POST instead of a GET.
	vars->set("http_base_path", "/maps\r\nX-Injected: 1");
	{
		ReportCapture capture;
		EXPECT_EQ(server.request_upload_map(small_map(1, "a"), Table<String, Variant>()), FAILED);
		// The report quotes the failed condition as it stands in the client's source, so rewording
		// that statement means changing this text as well.
		EXPECT_EQ(capture.texts().back(),
				"Condition ' request_client.post(GlobalVars::get_singleton()->get(\"http_base_path\").get_string() + "
				"(String)\"/upload_map.php\", p_extra) == -1 ' failed. returned: FAILED");
		EXPECT_EQ(server.get_status(), Quorvel::MapServer::STATUS_NONE);
	}
}

namespace {

using test_support::closed_port;

// Every way a request starts, on one server object.
struct Start {
	const char *name;
	// A plain function pointer, so the lambdas below can capture nothing and have only the server
	// they are given.
	Error (*start)(Quorvel::MapServer &);
};
// The order counts: the test of the unset prefix pairs each entry with the request line at the
// same place in its own list, so a new entry needs a line there too.
const Start STARTS[] = {
	{ "request_get", [](Quorvel::MapServer &s) { return s.request_get("/login.php?ver=1"); } },
	{ "request_login", [](Quorvel::MapServer &s) { return s.request_login("/login.php"); } },
	{ "request_listing",
			[](Quorvel::MapServer &s) {
				return s.request_listing(Quorvel::MapServer::PLAYLIST_ALL, Quorvel::MapServer::COLUMN_NAME, Quorvel::MapServer::COLUMN_NONE, "", false, 10, 0);
			} },
	{ "request_map", [](Quorvel::MapServer &s) { return s.request_map(7); } },
	{ "request_upload_map", [](Quorvel::MapServer &s) { return s.request_upload_map(small_map(1, "a"), Table<String, Variant>()); } },
};

// The last p_count reports (writing the map for an upload reports on its own before them).
std::vector<std::string> last_reports(const ReportCapture &p_capture, size_t p_count) {
	std::vector<std::string> texts = p_capture.texts();
	// With fewer reports than asked for, the smaller number keeps the start from falling before
	// the first one.
	return std::vector<std::string>(texts.end() - (long)std::min(p_count, texts.size()), texts.end());
}

} // namespace

TEST_F(MapServerTest, ARefusedConnectionFailsTheStartWithNoRequestUnderWay) {
	{
		// The address is known from here on, so a connect starts at once
		// and this machine answers the refusal there.
		Quorvel::MapServer warm = alice();
		ASSERT_EQ(warm.request_login("/login.php"), OK);
		poll_until_done(warm);
		ASSERT_EQ(warm.get_status(), Quorvel::MapServer::STATUS_READY);
	}
	Quorvel::MapServer server("127.0.0.1", closed_port(), "alice", "open sesame");
	// One server goes through all the starts, so a refused connection must leave it fit for the
	// next request.
	for (const Start &c : STARTS) {
		ReportCapture capture;
		EXPECT_EQ(c.start(server), FAILED) << c.name;
		EXPECT_EQ(server.get_status(), Quorvel::MapServer::STATUS_NONE) << c.name;
		EXPECT_EQ(last_reports(capture, 2), (std::vector<std::string>{ "Connection to remote host failed!",
										   "Condition ' request_client.connect(host, port) != 0 ' failed. returned: FAILED" }))
				<< c.name;
		EXPECT_EQ(server.poll(), OK) << c.name << ": nothing to advance";
		EXPECT_FLOAT_EQ(server.get_progress(), 0.0f) << c.name;
	}
}

// game.cfg as a user may write it: the prefix unquoted reads as a number,
// whose text is no path of the service. Nothing goes on the wire.
TEST_F(MapServerTest, APrefixThatIsNoTextSendsNothing) {
	ASSERT_EQ(vars->load_from_file(str(folder.write("game.cfg", "http_base_path = /svc\n"))), OK);
	// Checks what the test rests on: if the unquoted value were read as text, the cases below
	// would prove nothing.
	ASSERT_NE(vars->get("http_base_path").get_type(), Variant::STRING);
	Quorvel::MapServer server = alice();
	const std::string report = "The map service prefix \"http_base_path\" is not text (quote it in game.cfg): the request is not sent";
	for (const Start &c : STARTS) {
		ReportCapture capture;
		EXPECT_EQ(c.start(server), FAILED) << c.name;
		EXPECT_EQ(server.get_status(), Quorvel::MapServer::STATUS_NONE) << c.name;
		EXPECT_EQ(last_reports(capture, 2).back(), report) << c.name;
		std::vector<std::string> texts = capture.texts();
		EXPECT_EQ(std::count(texts.begin(), texts.end(), report), 1) << c.name;
	}
	{
		ReportCapture capture;
		EXPECT_EQ(std_of(server.create_user("dora", "pw", "d@x.org", 1)), "");
		EXPECT_EQ(capture.texts(), std::vector<std::string>{ report });
	}
	// Quoted, as the README shows it, the same file works.
	ASSERT_EQ(vars->load_from_file(str(folder.write("game.cfg", "http_base_path = \"/maps\"\nquor_version = \"1.5\"\n"))), OK);
	// The same server that refused each start above now sends its request, so a bad prefix leaves
	// nothing behind in it.
	ASSERT_EQ(server.request_login("/login.php"), OK);
	EXPECT_EQ(poll_until_done(server), OK);
	EXPECT_EQ(std_of(server.get_request_response()), "WELCOME alice 1.5");
	// Request 0 is this login, so none of the starts above and no account creation got as far as
	// the service.
	EXPECT_EQ(request_line(peer.request(0)), "GET /maps/login.php?ver=1.5 HTTP/1.1") << "nothing refused reached the service";
}

// Without the setting the paths start at the host's root, said once.
TEST_F(MapServerTest, AnUnsetPrefixIsTheEmptyOne) {
	memdelete(vars);
	// The fixture's settings hold a prefix, and setting it to an empty text would still be setting
	// it. A new object is the way to have none, and the two settings the test still needs are put
	// in again.
	vars = memnew(GlobalVars);
	vars->set("path/resources", str(folder.path()));
	vars->set("quor_version", "1.5");
	Quorvel::MapServer server = alice();
	ReportCapture capture;
	const char *const lines[] = {
		"GET /login.php?ver=1 HTTP/1.1",
		"GET /login.php?ver=1.5 HTTP/1.1",
		"GET /get_map_listing.php?sort=1&filter_col=0&filter=&desc=0&page_size=10&page=0&playlist=6 HTTP/1.1",
		"GET /get_map.php?mid=7 HTTP/1.1",
		"POST /upload_map.php HTTP/1.1",
	};
	int index = 0;
	for (const Start &c : STARTS) {
		ASSERT_EQ(c.start(server), OK) << c.name;
		// The result is not checked, as only the request line matters here. Polling to the end
		// makes sure the request has arrived before it is read.
		poll_until_done(server);
		EXPECT_EQ(request_line(peer.request(index)), lines[index]) << c.name;
		index++;
	}
	std::vector<std::string> texts = capture.texts();
	// The capture spans all five requests, so the count shows that the report comes once and not
	// with each request.
	EXPECT_EQ(std::count(texts.begin(), texts.end(), "The map service prefix \"http_base_path\" is not set: request paths start at the host's root"), 1);
}

TEST_F(MapServerTest, CredentialsNeverReachTheReportsOrTheOutput) {
	const std::string secret = "s3cr3t-pw";
	ReportCapture capture;
	// Sends out what is already in the buffer, so that the capture holds only what is written from
	// here on.
	fflush(stdout);
	testing::internal::CaptureStdout();
	{
		Quorvel::MapServer server("127.0.0.1", peer.port(), "alice", str(secret));
		ASSERT_EQ(server.request_map(1), OK);
		poll_until_done(server);
		server.create_user("dora", str(secret), "d@x.org", 1);
		// The second login runs into a malformed reply, so the reports of a failing request are
		// searched as well as those of one that went well.
		vars->set("http_base_path", "/garbage");
		ASSERT_EQ(server.request_login("/login.php"), OK);
		poll_until_done(server);
	}
	// The server's block has ended, so output from its destruction is included, and the flush
	// moves what stdio still holds into the capture before it is read.
	fflush(stdout);
	std::string out = testing::internal::GetCapturedStdout();
	// The password is looked for as it is and in the Base64 form of the Authorization header,
	// since printing that header would give it away just as well.
	for (const std::string &text : { secret, base64("alice:" + secret) }) {
		EXPECT_EQ(out.find(text), std::string::npos) << text;
		for (const std::string &report : capture.texts()) {
			EXPECT_EQ(report.find(text), std::string::npos) << report;
		}
	}
}
