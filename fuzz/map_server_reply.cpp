// Fuzz target: replies of the map service as Quorvel::MapServer reads them (download, upload id, text), served by a peer inside the target.
#include <string>

#include "fileio/serializer_array.h"
#include "fuzz_support.h"
#include "game3/map.h"
#include "game3/map_server.h"
#include "os/memory.h"
#include "reply_peer.h"
#include "types/global_vars.h"

using fuzz::now_msec;
using fuzz::text;

namespace {

// Created once at start-up and shared by all runs. A run first gives it the bytes to answer with,
// then points a new MapServer at its port, so kestrin_fuzz_init must come before the first input.
fuzz::ReplyPeer *peer = nullptr;

// Counts the body itself, so "ERROR" is announced as 5 bytes. Seeds whose announced length must
// disagree with the body write their header out by hand.
fuzz::Bytes reply_of(const std::string &p_body) {
	return text("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(p_body.size()) + "\r\n\r\n" + p_body);
}

} // namespace

void kestrin_fuzz_init() {
	fuzz::start_engine();
	if (GlobalVars::get_singleton()) {
		GlobalVars::get_singleton()->set("http_base_path", "/maps");
	}
	peer = fuzz::start_reply_peer();
}

void kestrin_fuzz_seeds(fuzz::SeedWriter &p_writer) {
	p_writer.seed("upload_id", reply_of("OK 4711\r\n"));
	p_writer.seed("upload_refused", reply_of("ERROR"));
	p_writer.seed("listing_text", reply_of("return {\n\t{ id = [[1]], name = [[a]]=]], },\n}"));
	p_writer.seed("empty_body", reply_of(""));
	p_writer.seed("unauthorised", text("HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\n\r\n"));
	p_writer.seed("negative_size", text("HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\nabcde"));
	// Announces 2 bytes while 5 follow, so the body runs past its counted end.
	p_writer.seed("more_than_announced", text("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nOK 12"));
	IRef<Quorvel::Map> map = memnew(Quorvel::Map(2.0f, 2.0f, 2, 3, 3));
	map->set_id(9);
	fuzz::Bytes block;
	{
		SerializerArray writer;
		map->serialize(&writer, IAPI::PropertyInfo::USAGE_SERIALIZE);
		block = fuzz::bytes_of(writer.get_array());
	}
	p_writer.seed("map_download", reply_of(std::string(block.begin(), block.end())));
	// A map whose key is no UTF-8, and one whose end marker comes before the body's end.
	fuzz::Bytes damaged = fuzz::undecodable_name(block, "size", true);
	p_writer.seed("map_key_not_utf8", reply_of(std::string(damaged.begin(), damaged.end())));
	damaged = fuzz::early_end_marker(block, "size", true);
	p_writer.seed("map_end_marker_early", reply_of(std::string(damaged.begin(), damaged.end())));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	peer->set_reply(p_data, p_size);
	Quorvel::MapServer server("127.0.0.1", peer->port(), "fuzz", "secret");
	if (server.request_map(1) != OK) {
		return 0;
	}
	// Bounds a run to about three seconds, for a reply that never takes the status out of
	// progress.
	long long deadline = now_msec() + 3000;
	while (server.get_status() == Quorvel::MapServer::STATUS_IN_PROGRESS && now_msec() < deadline) {
		// Ends the wait at once, since the loop's own condition looks at nothing but the status
		// and the clock.
		if (server.poll() == ERR_UNAUTHORIZED) {
			break;
		}
		server.get_progress();
		server.get_request_size();
	}
	// The request is for map 1 whatever the input holds, so one finished reply is read in each
	// form: text, upload id, raw bytes and map.
	if (server.get_status() == Quorvel::MapServer::STATUS_READY) {
		server.get_request_response();
		server.get_last_upload_id();
		server.get_request_response_vector();
		IRef<Quorvel::Map> map = memnew(Quorvel::Map(2.0f, 2.0f, 2, 3, 3));
		server.load_map_response(map);
	}
	// Also reached after a timeout or a refusal, so clearing is tried on unfinished requests too.
	server.clear();
	return 0;
}
