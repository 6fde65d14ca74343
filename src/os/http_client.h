// The HTTP/1.1 client polled from the frame loop: GET with ranges and Basic authorisation, multipart POST, reply header parsing and body reads.
#ifndef HTTP_CLIENT_H
#define HTTP_CLIENT_H

#include <stdint.h>

#include "os/base64.h"
#include "types/dvector.h"
#include "types/error_list.h"
#include "types/string/rstring.h"
#include "types/table.h"
#include "types/variant.h"

class TCP_Client;

// One client talks to one server over one TCP connection that it owns, and
// carries one request at a time: close, connect and a new get or post start
// the next one. After queuing, the caller calls poll until the status is
// STATUS_DATA_READY (read the body with get_data) or STATUS_ERROR. Used by one
// thread at a time; takes no locks.
class HTTPClient {
public:
	enum Status {
		STATUS_NONE,
		STATUS_CONNECTED,
		STATUS_SENDING,
		STATUS_WAITING_REPLY,
		STATUS_WAITING_DATA, // defined, never entered
		STATUS_DATA_READY,
		STATUS_ERROR,
	};

	enum {
		// A reply header longer than this is refused, so that a hostile server
		// cannot make the client hold an endless header.
		HEADER_SIZE_MAX = 65536,
		// How long a blocking get waits for the reply header by default.
		BLOCKING_TIMEOUT_DEFAULT_MSEC = 30000,
	};

private:
	TCP_Client *tcp = nullptr;
	String header; // one character (0 to 255) per received byte
	String http_version;
	int http_status = 0;
	int total_size = 0;
	String content_type;
	int status = STATUS_NONE;
	int data_left_count = 0; // body bytes still due
	String host;
	int port = 0;
	String username;
	String password;
	int delim_matched = 0;
	DVector<uint8_t> request;
	// Where the request begins in its buffer: a POST's header starts inside
	// the gap kept in front of its body.
	int request_start = 0;
	int request_sent = 0; // counted from request_start
	int blocking_timeout_msec = BLOCKING_TIMEOUT_DEFAULT_MSEC;

	// Stores the request, the buffer's bytes from start on (shared, not
	// copied), and enters STATUS_SENDING.
	void queue_request(const DVector<uint8_t> &p_bytes, int p_start = 0);
	int request_size() const { return request.size() - request_start; }
	void send_request();
	void read_header();
	// True when the reply is accepted; the fields it names are set.
	bool parse_header();
	// Takes one header line's value into the field it names; false, after a
	// report, when the value refuses the reply. Other names are ignored.
	bool read_header_field(const String &p_name, const String &p_value);
	// The "Authorization" line, or an empty text without a user name.
	String authorization_line() const;

	HTTPClient(const HTTPClient &) = delete;
	HTTPClient &operator=(const HTTPClient &) = delete;

public:
	// Asks the TCP client to connect; on OK stores host and port and enters
	// STATUS_CONNECTED. A host holding a control character is refused
	// (ERR_INVALID_PARAMETER) and nothing changes.
	Error connect(const String &p_host, int p_port = 80);
	// Replaces the credentials of later requests; an empty user name sends no
	// authorisation. Credentials are never printed.
	void set_username_password(const String &p_username, const String &p_password);

	// Queues a GET of the path (sent unchanged; refused when it holds a
	// control character). The Range line is sent only when from is not -1 and
	// from is less than to. Blocking waits for the reply header, at most the
	// blocking time-out.
	Error get(const String &p_url, int p_from = -1, int p_to = -1, bool p_blocking = true);

	// Queues a multipart/form-data POST of every field, in the table's order: a
	// BYTE_ARRAY value as a file part named after its key, any other as its
	// text form. A field "action" holding an address takes the Host line and
	// the path from it (the connection stays as it is) and is sent as well.
	// Field names have '"', CR and LF percent-encoded. 0 when queued (in any
	// state; without a connection the first poll fails); -1 after a report,
	// with nothing changed, when the request cannot be built, when the path or
	// host holds a control character, or when a value holds the boundary.
	int post(const String &p_url, Table<String, Variant> p_fields);

	// Advances the request by one step: sends the next part of the request or
	// reads the reply header bytes that have arrived. Never blocks.
	Error poll();

	int get_status() const { return status; }
	// The status code of the last reply whose status line was read; 0 before
	// a reply and after close.
	int get_http_status() const { return http_status; }
	// Body bytes still due by the reply's content length; it can go below 0
	// when the server sends more.
	int data_left() const { return data_left_count; }
	// Reads up to len body bytes that have already arrived into the buffer:
	// their count (0 when none), or -1 once the connection has gone.
	int get_data(uint8_t *p_buffer, int p_len);
	// The size of the whole resource that the reply announces; -1 outside STATUS_DATA_READY.
	int get_total_file_size() const;
	// Progress for a bar split into a send share and a receive share.
	float get_progress(float p_send_share, float p_receive_share) const;

	// Ends the request and the connection; the client may connect again.
	void close();

	// The longest a blocking get waits for the reply header; 0 or less waits forever.
	void set_blocking_timeout(int p_msec) { blocking_timeout_msec = p_msec; }

	// The flag is accepted and has no effect.
	HTTPClient(const String &p_username = "", const String &p_password = "", bool p_flag = false);
	~HTTPClient();
};

#endif
