// The HTTP/1.1 client: connecting, GET requests, sending, reading and parsing the reply header, body reads and progress.
// Sections, in order:
//   Request text and form parts
//   Connection and requests
//   Sending and the reply header
//   The body and progress
#include "os/http_client.h"

#include <stdio.h>
#include <string.h>

#include <chrono>

#include "os/memory.h"
#include "os/tcp_client.h"

/* Request text and form parts */

namespace {

const uint8_t header_delim[] = { '\r', '\n', '\r', '\n' };
const int delim_size = 4;

// A character as the request carries it: the ASCII form of String.
uint8_t request_byte(String::CharType p_char) {
	return p_char > 127 ? (uint8_t)'?' : (uint8_t)(p_char & 0xFF);
}

// CR, LF or another control character would let the text end a request line
// or header early and start one of its own.
bool has_control_characters(const String &p_text) {
	const String::CharType *c = p_text.c_str();
	for (int i = 0; i < p_text.length(); i++) {
		uint8_t b = request_byte(c[i]);
		if (b < 32 || b == 127) {
			return true;
		}
	}
	return false;
}

// Every POST uses this one multipart boundary.
const char boundary[] = "----------OmBFQEuUJClcPfXhe7MMMS";
const int boundary_length = 32;
// Room in front of the body for the Content-Length digits and the empty line.
const int length_reserved_bytes = 14;

// Writes the text as request bytes; gives the position after it.
int write_text(uint8_t *p_to, int p_at, const String &p_text) {
	const String::CharType *c = p_text.c_str();
	for (int i = 0; i < p_text.length(); i++) {
		p_to[p_at + i] = request_byte(c[i]);
	}
	return p_at + p_text.length();
}

bool holds_boundary(const uint8_t *p_bytes, int p_length) {
	for (int i = 0; i + boundary_length <= p_length; i++) {
		if (memcmp(p_bytes + i, boundary, boundary_length) == 0) {
			return true;
		}
	}
	return false;
}

// A field name inside the quotes of its part header: a quote, CR or LF in it
// would end the name or the header line early.
String escape_field_name(const String &p_name) {
	String out;
	const String::CharType *c = p_name.c_str();
	for (int i = 0; i < p_name.length(); i++) {
		switch (request_byte(c[i])) {
			case '"':
				out += "%22";
				break;
			case '\r':
				out += "%0D";
				break;
			case '\n':
				out += "%0A";
				break;
			default:
				out += c[i];
		}
	}
	return out;
}

// The text after the address's scheme: host up to the first "/", the path from it on.
void split_action(const String &p_action, String &r_host, String &r_path) {
	String address = p_action.get_slice("//", 1);
	int slash = address.find("/");
	if (slash == -1) {
		r_host = address;
		r_path = "/";
	} else {
		r_host = address.substr(0, slash);
		r_path = address.substr(slash, address.length() - slash);
	}
}

// The POST header up to "Content-Length: "; its digits follow once the body is complete.
String post_header_text(const String &p_path, const String &p_host, const String &p_authorization) {
	String text = "POST " + p_path + " HTTP/1.1\r\n";
	text += "Host: " + p_host + "\r\n";
	text += "Connection: close\r\n";
	text += p_authorization;
	text += String("Content-Type: multipart/form-data; boundary=") + boundary + "\r\n";
	text += "Content-Length: ";
	return text;
}

// Appends one form part: a byte array as a file part, any other value as its
// text form. 0, or -1 after a report with the buffer possibly grown (the
// caller drops it). The buffer is named as the report spells it.
int append_form_part(DVector<uint8_t> &data, const String &p_key, const Variant &p_value) {
	String name = escape_field_name(p_key);
	bool is_file = p_value.get_type() == Variant::BYTE_ARRAY;
	String part_head = String("--") + boundary + "\r\n" + "Content-Disposition: form-data; name=\"" + name + "\"";
	DVector<uint8_t> bytes;
	String text;
	int payload_length;
	if (is_file) {
		part_head += "; filename=\"" + name + "\"\r\nContent-Type: application/octet-stream\r\n\r\n";
		bytes = p_value.get_byte_array();
		payload_length = bytes.size();
	} else {
		part_head += "\r\n\r\n";
		text = p_value.get_string();
		payload_length = text.length();
	}
	int old_size = data.size();
	int field_size = part_head.length() + payload_length + 2;
	ERR_FAIL_COND_V(data.resize(old_size + field_size), -1);

	data.write_lock();
	uint8_t *w = data.write();
	bool refused = !w;
	if (w) {
		int at = write_text(w, old_size, part_head);
		int payload_at = at;
		if (is_file) {
			bytes.read_lock();
			const uint8_t *r = bytes.read();
			if (r) {
				memcpy(w + at, r, (size_t)payload_length);
			}
			bytes.read_unlock();
			refused = !r;
			at += payload_length;
		} else {
			at = write_text(w, at, text);
		}
		w[at] = '\r';
		w[at + 1] = '\n';
		if (!refused && holds_boundary(w + payload_at, payload_length)) {
			data.write_unlock();
			ERR_PRINT("Form value refused: it holds the multipart boundary");
			return -1;
		}
	}
	data.write_unlock();
	ERR_FAIL_COND_V(refused, -1);
	return 0;
}

// Appends the closing boundary line. 0, or -1 after a report.
int append_closing_line(DVector<uint8_t> &data) {
	CharString final = (String("--") + boundary + "--\r\n").ascii();
	int old_size = data.size();
	ERR_FAIL_COND_V(data.resize(old_size + final.length()), -1);
	data.write_lock();
	uint8_t *w = data.write();
	if (w) {
		memcpy(w + old_size, final.get_data(), (size_t)final.length());
	}
	data.write_unlock();
	ERR_FAIL_COND_V(!w, -1);
	return 0;
}

// Completes the header with the Content-Length and the empty line and writes
// it so that it ends where the body begins (at the gap's end). Gives the
// position of the header's first byte, or -1 after a report.
int write_header_into_gap(DVector<uint8_t> &p_data, int p_gap, const String &p_header_text) {
	// Counts the body up to the closing boundary's "--", not the CR LF after it.
	int content_length = p_data.size() - p_gap - 2;
	char digits[16];
	snprintf(digits, sizeof(digits), "%d", content_length);
	String header_end = String(digits) + "\r\n\r\n";
	int header_length = p_header_text.length();
	int header_start = p_gap - header_length - header_end.length();

	p_data.write_lock();
	uint8_t *w = p_data.write();
	if (w) {
		write_text(w, header_start, p_header_text);
		write_text(w, header_start + header_length, header_end);
	}
	p_data.write_unlock();
	ERR_FAIL_COND_V(!w, -1);
	return header_start;
}

} // namespace

/* Connection and requests */

HTTPClient::HTTPClient(const String &p_username, const String &p_password, bool p_flag) {
	(void)p_flag;
	username = p_username;
	password = p_password;
	tcp = TCP_Client::create();
	status = STATUS_NONE;
}

HTTPClient::~HTTPClient() {
	if (tcp) {
		memdelete(tcp);
	}
}

Error HTTPClient::connect(const String &p_host, int p_port) {
	ERR_FAIL_COND_V(has_control_characters(p_host), ERR_INVALID_PARAMETER);
	ERR_FAIL_COND_V(!tcp, ERR_UNCONFIGURED);
	Error err = tcp->connect_to_host(p_host, p_port);
	if (err != OK) {
		return err;
	}
	host = p_host;
	port = p_port;
	status = STATUS_CONNECTED;
	return OK;
}

void HTTPClient::set_username_password(const String &p_username, const String &p_password) {
	username = p_username;
	password = p_password;
}

String HTTPClient::authorization_line() const {
	if (username.empty()) {
		return String();
	}
	return "Authorization: Basic " + to_base_64(username + ":" + password) + "\r\n";
}

void HTTPClient::queue_request(const DVector<uint8_t> &p_bytes, int p_start) {
	request = p_bytes;
	request_start = p_start;
	request_sent = 0;
	header = String();
	delim_matched = 0;
	// The sizes belong to the new reply: one without a length must not show
	// the size of the previous resource.
	total_size = 0;
	data_left_count = 0;
	status = STATUS_SENDING;
}

Error HTTPClient::get(const String &p_url, int p_from, int p_to, bool p_blocking) {
	if (status != STATUS_CONNECTED) {
		ERR_PRINT("Error: not connected (or already sent a request)");
		return FAILED;
	}
	ERR_FAIL_COND_V(has_control_characters(p_url), FAILED);

	String text = "GET " + p_url + " HTTP/1.1\r\n";
	text += "Host: " + host + "\r\n";
	if (p_from != -1 && p_from < p_to) {
		text += "Range: bytes=" + String::num(p_from) + "-" + String::num(p_to) + "\r\n";
	}
	text += "Connection: close\r\n";
	text += authorization_line();
	text += "\r\n";

	DVector<uint8_t> bytes;
	ERR_FAIL_COND_V(bytes.resize(text.length()), FAILED);
	bytes.write_lock();
	uint8_t *w = bytes.write();
	if (w) {
		const String::CharType *c = text.c_str();
		for (int i = 0; i < text.length(); i++) {
			w[i] = request_byte(c[i]);
		}
	}
	bytes.write_unlock();
	ERR_FAIL_COND_V(!w, FAILED);
	queue_request(bytes);

	if (!p_blocking) {
		return OK;
	}
	// Spins without sleeping, as the caller asked to wait; the time-out keeps
	// a server that never answers from holding the game.
	std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
	while (status != STATUS_DATA_READY && status != STATUS_ERROR) {
		poll();
		if (blocking_timeout_msec > 0 && status != STATUS_DATA_READY && status != STATUS_ERROR &&
				std::chrono::steady_clock::now() - start > std::chrono::milliseconds(blocking_timeout_msec)) {
			status = STATUS_ERROR;
		}
	}
	if (status == STATUS_ERROR) {
		ERR_PRINT("Error recieving headers");
		return FAILED;
	}
	return OK;
}

int HTTPClient::post(const String &p_url, Table<String, Variant> p_fields) {
	String path = p_url;
	String target_host = host;
	const Variant *action = p_fields.getptr("action");
	if (action) {
		split_action(action->get_string(), target_host, path);
	}
	ERR_FAIL_COND_V(has_control_characters(path), -1);
	ERR_FAIL_COND_V(has_control_characters(target_host), -1);

	String header_text = post_header_text(path, target_host, authorization_line());
	int header_length = header_text.length();

	// The body goes behind a gap; the header, whose length is known only once
	// the body is complete, is written into the end of the gap.
	DVector<uint8_t> data;
	ERR_FAIL_COND_V(data.resize(header_length + length_reserved_bytes ), -1);
	int gap = header_length + length_reserved_bytes;

	for (const String *key = p_fields.next(nullptr); key; key = p_fields.next(key)) {
		if (append_form_part(data, *key, *p_fields.getptr(*key)) != 0) {
			return -1;
		}
	}
	if (append_closing_line(data) != 0) {
		return -1;
	}
	int header_start = write_header_into_gap(data, gap, header_text);
	if (header_start < 0) {
		return -1;
	}
	// The buffer itself becomes the request: sending starts at the header's
	// first byte, so the body is never copied.
	queue_request(data, header_start);
	return 0;
}

/* Sending and the reply header */

Error HTTPClient::poll() {
	if (!tcp) {
		status = STATUS_ERROR;
		ERR_PRINT("poll_data failed");
		return ERR_UNCONFIGURED;
	}
	Error err = tcp->poll_data();
	if (err != OK) {
		ERR_PRINT("poll_data failed");
		status = STATUS_ERROR;
		return err;
	}
	switch (status) {
		case STATUS_SENDING:
			send_request();
			break;
		case STATUS_DATA_READY:
			break;
		default:
			read_header();
			break;
	}
	return OK;
}

void HTTPClient::send_request() {
	int size = request_size();
	int sent = 0;
	if (request_sent < size) {
		request.read_lock();
		const uint8_t *bytes = request.read();
		sent = bytes ? tcp->send_data(bytes + request_start + request_sent, size - request_sent, false) : -1;
		request.read_unlock();
	}
	if (sent == -1) {
		ERR_PRINT("seld_data failed");
		status = STATUS_ERROR;
		return;
	}
	request_sent += sent;
	if (request_sent >= size) {
		request.clear();
		request_start = 0;
		request_sent = 0;
		status = STATUS_WAITING_REPLY;
	}
}

void HTTPClient::read_header() {
	while (true) {
		if (header.length() >= HEADER_SIZE_MAX) {
			ERR_PRINT("Reply header too long");
			status = STATUS_ERROR;
			tcp->disconnect();
			return;
		}
		uint8_t byte = 0;
		int n = tcp->read(&byte, 1, false);
		if (n == -1) {
			ERR_PRINT("Error reading header");
			status = STATUS_ERROR;
			return;
		}
		if (n == 0) {
			return; // nothing more has arrived yet
		}
		// A mismatching byte is not tested again against the first terminator
		// byte. Past a complete terminator (polls after a refused reply) the
		// match starts over instead of reading beyond it.
		int at = delim_matched < delim_size ? delim_matched : 0;
		delim_matched = (byte == header_delim[at]) ? at + 1 : 0;
		header += (String::CharType)byte;
		if (delim_matched == delim_size) {
			status = parse_header() ? STATUS_DATA_READY : STATUS_ERROR;
			return;
		}
	}
}

bool HTTPClient::read_header_field(const String &p_name, const String &p_value) {
	if (p_name.nocasecmp_to("content-type") == 0) {
		content_type = p_value;
	} else if (p_name.nocasecmp_to("content-length") == 0) {
		int length = 0;
		if (!p_value.to_plain_int(length)) {
			ERR_PRINT("Reply header refused: Content-Length is not a size");
			return false;
		}
		data_left_count = length;
		if (http_status == 200) {
			total_size = length;
		}
	} else if (p_name.nocasecmp_to("content-range") == 0) {
		int slash = p_value.find("/");
		String total = slash == -1 ? String() : p_value.right(slash);
		if (total != "*") {
			int size = 0;
			if (!total.to_plain_int(size)) {
				ERR_PRINT("Reply header refused: Content-Range total is not a size");
				return false;
			}
			total_size = size;
		}
	} else if (p_name.nocasecmp_to("transfer-encoding") == 0) {
		// The body is handed out as it arrives: a coded one would reach
		// the caller with its framing in the data.
		if (p_value.nocasecmp_to("identity") != 0) {
			ERR_PRINT("Reply header refused: Transfer-Encoding is not supported");
			return false;
		}
	}
	return true;
}

bool HTTPClient::parse_header() {
	if (header.substr(0, 5) != "HTTP/") {
		return false;
	}
	http_version = header.substr(5, 3);
	http_status = header.substr(9, 3).to_int();
	if (http_status != 200 && http_status != 206) {
		return false;
	}

	// Lines end with a line feed; the last one before the final empty line
	// ends before the header's last two characters.
	int line_start = header.find("\n", 1) + 1;
	int last = header.length() - 2;
	while (true) {
		int lf = header.find("\n", line_start);
		if (lf == -1 || lf >= last) {
			break;
		}
		String line = header.substr(line_start, lf - line_start - 1); // without the carriage return
		line_start = lf + 1;
		if (line.empty()) {
			continue;
		}
		int colon = line.find(":");
		if (colon == -1) {
			return false;
		}
		String name = line.substr(0, colon);
		// HTTP allows any optional white space around the value.
		if (!read_header_field(name, line.right(colon).strip_edges())) {
			return false;
		}
	}
	return true;
}

/* The body and progress */

int HTTPClient::get_data(uint8_t *p_buffer, int p_len) {
	if (status != STATUS_DATA_READY) {
		ERR_PRINT("Condition ' connection.status != STATUS_DATA_READY ' failed. returned: -1");
		return -1;
	}
	// A negative length would let the system write past the buffer.
	ERR_FAIL_COND_V(p_len < 0 || !p_buffer, -1);
	int got = tcp->read(p_buffer, p_len, false);
	if (got == -1) {
		if (p_len < data_left_count) {
			ERR_PRINT("Error reading data");
			status = STATUS_ERROR;
		}
		return -1;
	}
	data_left_count -= got;
	return got;
}

int HTTPClient::get_total_file_size() const {
	if (status != STATUS_DATA_READY) {
		ERR_PRINT("Condition ' connection.status != STATUS_DATA_READY ' failed. returned: -1");
		return -1;
	}
	return total_size;
}

float HTTPClient::get_progress(float p_send_share, float p_receive_share) const {
	switch (status) {
		case STATUS_SENDING: {
			int size = request_size();
			return size > 0 ? p_send_share * (float)request_sent / (float)size : 0.0f;
		}
		case STATUS_WAITING_REPLY:
			return p_send_share;
		case STATUS_DATA_READY:
			// Nothing announced counts as fully received.
			if (total_size == 0) {
				return p_send_share + p_receive_share;
			}
			return p_send_share + p_receive_share * (float)(total_size - data_left_count) / (float)total_size;
		default:
			return 0.0f;
	}
}

void HTTPClient::close() {
	if (tcp) {
		tcp->disconnect();
	}
	status = STATUS_NONE;
	request.clear();
	request_start = 0;
	request_sent = 0;
	http_status = 0;
	header = String();
	delim_matched = 0;
}
