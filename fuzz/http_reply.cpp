// Fuzz target: HTTP replies as HTTPClient reads them, served by a peer on 127.0.0.1 inside the target.
#include <string>

#include "fuzz_support.h"
#include "reply_peer.h"
#include "os/http_client.h"

using fuzz::now_msec;
using fuzz::text;

namespace {

// Drives an HTTPClient against a local peer loaded with the fuzz input, so that the client meets
// the bytes as a reply to its own request. The engine and the peer start once; each run then hands
// over the input, connects, sends a GET, polls until the status leaves the waiting states and
// drains the body.
fuzz::ReplyPeer *peer = nullptr;

// A status not listed here, a failure included, ends the polling loop.
bool waiting(int p_status) {
	return p_status == HTTPClient::STATUS_CONNECTED || p_status == HTTPClient::STATUS_SENDING ||
			p_status == HTTPClient::STATUS_WAITING_REPLY;
}

} // namespace

void kestrin_fuzz_init() {
	fuzz::start_engine();
	peer = fuzz::start_reply_peer();
}

// Replies as servers send them; the engine has no writer of replies.
void kestrin_fuzz_seeds(fuzz::SeedWriter &p_writer) {
	p_writer.seed("ok_with_length", text("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 5\r\n\r\nhello"));
	p_writer.seed("partial_with_range", text("HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 2-5/10\r\nContent-Length: 4\r\n\r\nabcd"));
	p_writer.seed("range_of_unknown_total", text("HTTP/1.0 206 Partial\r\nContent-Range: bytes 0-1/*\r\n\r\nab"));
	p_writer.seed("identity_coding", text("HTTP/1.1 200 OK\r\ntransfer-encoding: identity\r\ncontent-length:  3 \r\n\r\nxyz"));
	p_writer.seed("chunked_refused", text("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n"));
	p_writer.seed("not_found", text("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"));
	p_writer.seed("no_length_until_close", text("HTTP/1.1 200 OK\r\n\r\nbody until the connection closes"));
	p_writer.seed("cut_in_the_header", text("HTTP/1.1 200 OK\r\nContent-Len"));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	// Set before connecting, so that the peer has this input's bytes when the request arrives.
	peer->set_reply(p_data, p_size);
	HTTPClient client;
	if (client.connect("127.0.0.1", peer->port()) != OK) {
		return 0;
	}
	if (client.get("/fuzz", 0, 9, false) != OK) {
		return 0;
	}
	// One limit of five seconds covers both loops, so a reply that never completes cannot hang the
	// run.
	long long deadline = now_msec() + 5000;
	while (waiting(client.get_status()) && now_msec() < deadline) {
		client.poll();
		client.get_progress(0.5f, 0.5f);
	}
	if (client.get_status() == HTTPClient::STATUS_DATA_READY) {
		client.get_total_file_size();
		uint8_t body[4096];
		// Before the deadline only -1 ends the loop; a result of 0 goes round again.
		while (now_msec() < deadline && client.get_data(body, sizeof(body)) != -1) {
			client.get_progress(0.5f, 0.5f);
			client.data_left();
		}
	}
	client.close();
	return 0;
}
