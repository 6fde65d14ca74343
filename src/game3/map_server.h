// Quorvel::MapServer: the game's client of the online map-sharing service, and the player's store of local maps.
#ifndef MAP_SERVER_H
#define MAP_SERVER_H

#include <stdint.h>

#include "os/http_client.h"
#include "types/dvector.h"
#include "types/error_list.h"
#include "types/iapi/iref.h"
#include "types/image/image.h"
#include "types/string/rstring.h"
#include "types/table.h"
#include "types/variant.h"

namespace Quorvel {

class Map;

// Every character URL-encoded as "%" and two lower-case hex digits, letters
// and digits too; a backslash is preceded by a plain backslash. The empty
// text when any character is above 255.
String urlencode(const String &p_text);
// Scrambles (true) or unscrambles (false) a user-information text: the
// characters taken last to first, each XOR-ed with a character of the key.
// The key is the configuration key "map_server/user_info_key" when set to a
// non-empty text, else the built-in key; a text reads back only under the key
// it was scrambled with.
String encr(const String &p_text, bool p_scramble);

// Scripts make one, give it the service's host, port and credentials, and
// start one request at a time (a new one abandons the last); poll advances it
// without waiting, and its result is read once get_status is STATUS_READY.
// Account creation is a blocking call on a connection of its own. The local
// store's operations use none of the connection state but the ready response
// that store_local_map_response keeps. While an operation writes or reads a
// map, a script cannot delete the client. Main thread only.
class MapServer {
public:
	enum Column {
		COLUMN_NONE,
		COLUMN_NAME,
		COLUMN_RATING,
		COLUMN_AUTHOR,
		COLUMN_DOWNLOADS,
	};
	enum Status {
		STATUS_NONE,
		STATUS_IN_PROGRESS,
		STATUS_READY,
		STATUS_ERROR,
	};
	enum RequestType {
		REQUEST_NONE,
		REQUEST_GET,
		REQUEST_UPLOAD_MAP,
		REQUEST_DOWNLOAD_MAP,
	};
	enum PlayList {
		PLAYLIST_OWN = 1,
		PLAYLIST_NEW,
		PLAYLIST_STARRED,
		PLAYLIST_MOST_RATED,
		PLAYLIST_MOST_PLAYED,
		PLAYLIST_ALL,
		PLAYLIST_CLUB,
		PLAYLIST_GAMES,
	};
	enum {
		// The largest reply body taken by default: a reply that announces more
		// (or a negative size) is an error, so no server can make the client
		// allocate what it likes.
		RESPONSE_SIZE_MAX = 64 * 1024 * 1024,
		// How long account creation waits for its whole reply by default.
		CREATE_USER_TIMEOUT_MSEC = 30000,
	};

private:
	String host;
	int32_t port;
	String user;
	String password;
	HTTPClient request_client;
	String response_text; // built on first demand, kept until the next request
	DVector<uint8_t> response_data; // sized once to the announced size
	int32_t received = 0;
	RequestType request_type = REQUEST_NONE;
	Status status = STATUS_NONE;
	bool response_sized = false;
	int create_user_timeout_msec = CREATE_USER_TIMEOUT_MSEC;
	int response_size_max = RESPONSE_SIZE_MAX;
	mutable bool base_path_unset_reported = false;

	// Steps common to every request: the last one closed, the path prefix
	// taken, credentials set, connected. FAILED after the prefix's or the
	// connection's report, with the status STATUS_NONE.
	Error begin_request(String &r_prefix);
	// The connection holds a queued request of this type.
	void request_queued(RequestType p_type);
	// A GET of the prefix followed by the path.
	Error queue_get(const String &p_path, RequestType p_type);
	// Sizes the response to the announced size, once; false after the
	// request was put in its error state.
	bool size_response();
	void fail_request();
	// The value of "http_base_path". A key that is not set is the empty
	// prefix (reported once per object); a value that is not text is
	// reported and gives false: the request must not be sent.
	bool base_path(String &r_prefix) const;

	MapServer(const MapServer &) = delete;
	MapServer &operator=(const MapServer &) = delete;

public:
	// A GET of "http_base_path" followed by the path (its query included).
	Error request_get(String p_path);
	// A GET of the page followed by "?ver=" and "quor_version".
	Error request_login(String p_page);
	Error request_listing(PlayList p_playlist, Column p_sort, Column p_filter_column, String p_filter, bool p_desc, int p_page_size, int p_page);
	Error request_map(int p_id);
	// Posts the map's stored property block as the file part "data" beside
	// the fields of p_extra. FAILED, with nothing sent, for a null map and
	// for one whose writing called script code that failed.
	Error request_upload_map(IRef<Map> p_map, Table<String, Variant> p_extra, int p_unused = 0);

	// One step of the open request; never waits. ERR_UNAUTHORIZED (status
	// kept) for an HTTP 401, FAILED with STATUS_ERROR for any other HTTP or
	// connection error, a failed read, and an announced size that is negative,
	// above the size cap or cannot be allocated.
	Error poll();
	int get_status() const { return status; }
	// 0 to 1 while in progress, 1 when ready, 0 otherwise.
	float get_progress() const;
	// The announced size while the connection holds a reply whose data is ready; else -1.
	int get_request_size() const;
	// The response, one character per byte (0 bytes dropped); "" after a report unless ready.
	String get_request_response();
	DVector<uint8_t> get_request_response_vector() const;
	// Reads the response into the map (not cleared first): the map's read result,
	// ERR_INVALID_DATA when it was not read whole (Map::read_whole).
	Error load_map_response(IRef<Map> p_map);
	// The id in an upload's reply "OK <id>", or -1.
	int get_last_upload_id();
	// Closes the connection; the request and status back to none.
	void clear();

	// Creates an account, blocking on a connection of its own for at most the
	// time-out: the reply's text, "ERROR" for an empty or unencodable password
	// or e-mail address, "ERR_UNAUTHORIZED" for an HTTP 401, and "" after a
	// report for any other failure. The open request is not touched.
	String create_user(String p_user, String p_password, String p_email, int p_avatar);
	// 0 or less waits for ever.
	void set_create_user_timeout(int p_msec) { create_user_timeout_msec = p_msec; }
	// The largest reply body taken from now on (RESPONSE_SIZE_MAX at first).
	void set_response_size_max(int p_bytes) { response_size_max = p_bytes; }

	String set_user_info(String p_text);
	String get_user_info(String p_text);

	// The local store: one named-value file per map under "res://local/".
	// Writes a stored map built from the table: a "map" that is a map object
	// is replaced by its stored property block and gives "id"; a plain "map"
	// needs an "id" other than -1. The file is named after the integer id
	// alone unless a path is given. Nothing is written when refused, nor when
	// script code that the map's writing called failed (ERR_FILE_CANT_WRITE).
	Error store_local_map(Table<String, Variant> p_table, String p_path = "");
	// Stores the ready response's bytes as "map" of a copy of the table,
	// exactly as downloaded, once they were read as load_map_response reads
	// them, into a map of its own: bytes that do not read whole as a map
	// answer that read's error (ERR_INVALID_DATA for any that are not a
	// map's block), and nothing is written.
	Error store_local_map_response(Table<String, Variant> p_table);
	// Clears the map and reads the stored map's "map" bytes into it; as
	// load_map_response, ERR_INVALID_DATA when it was not read whole.
	Error load_local_map(int p_id, IRef<Map> p_map, String p_path = "");
	// The PNG of "image" of the map stored for the id; an empty image after a report.
	Image get_local_screenshot(int p_id);
	// Lua source text of a table with one table of strings per stored map
	// that loads, in the order of the file names (map ids numerically). Every
	// value is written as lua_string_literal gives it. The arguments
	// have no effect. An empty listing after a report when the store's
	// folder cannot be entered.
	String get_local_listing(Column p_sort = COLUMN_NONE, Column p_filter_column = COLUMN_NONE, String p_filter = "", bool p_desc = false);

	MapServer(String p_host, int p_port = 80, String p_user = "", String p_password = "");
	~MapServer();
};

// The value as a Lua long string: between "[" n×"=" "[" and "]" n×"=" "]",
// n the smallest level whose closing bracket the value neither contains nor
// could complete with its end.
String lua_long_string(const String &p_value);
// The value as Lua source that gives back exactly its text: the long string,
// or, for a value holding a carriage return or a 0 character (which a long
// string turns into a line feed, and which would cut the listing's text), a
// quoted string with those characters escaped.
String lua_string_literal(const String &p_value);

} // namespace Quorvel

#endif
