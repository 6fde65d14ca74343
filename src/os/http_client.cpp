// The HTTP/1.1 client: connecting, GET requests, sending, reading and parsing the reply header, body reads and progress.
#include "os/http_client.h"

#include <chrono>

#include "os/memory.h"
#include "os/tcp_client.h"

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

// The whole value as a decimal size that fits a 32-bit int; false for an
// empty, signed, non-digit or too large value.
bool parse_size(const String &p_value, int &r_size) {
	int len = p_value.length();
	if (len == 0) {
		return false;
	}
	int64_t v = 0;
	for (int i = 0; i < len; i++) {
		String::CharType c = p_value[i];
		if (c < '0' || c > '9') {
			return false;
		}
		v = v * 10 + (c - '0');
		if (v > 0x7FFFFFFF) {
			return false;
		}
	}
	r_size = (int)v;
	return true;
}

} // namespace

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

void HTTPClient::queue_request(const DVector<uint8_t> &p_bytes) {
	request = p_bytes;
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
	int size = request.size();
	int sent = 0;
	if (request_sent < size) {
		request.read_lock();
		const uint8_t *bytes = request.read();
		sent = bytes ? tcp->send_data(bytes + request_sent, size - request_sent, false) : -1;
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
		String value = line.right(colon).strip_edges();

		if (name.nocasecmp_to("content-type") == 0) {
			content_type = value;
		} else if (name.nocasecmp_to("content-length") == 0) {
			int length = 0;
			if (!parse_size(value, length)) {
				ERR_PRINT("Reply header refused: Content-Length is not a size");
				return false;
			}
			data_left_count = length;
			if (http_status == 200) {
				total_size = length;
			}
		} else if (name.nocasecmp_to("content-range") == 0) {
			int slash = value.find("/");
			String total = slash == -1 ? String() : value.right(slash);
			if (total != "*") {
				int size = 0;
				if (!parse_size(total, size)) {
					ERR_PRINT("Reply header refused: Content-Range total is not a size");
					return false;
				}
				total_size = size;
			}
		} else if (name.nocasecmp_to("transfer-encoding") == 0) {
			// The body is handed out as it arrives: a coded one would reach
			// the caller with its framing in the data.
			if (value.nocasecmp_to("identity") != 0) {
				ERR_PRINT("Reply header refused: Transfer-Encoding is not supported");
				return false;
			}
		}
	}
	return true;
}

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
			int size = request.size();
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
	request_sent = 0;
	http_status = 0;
	header = String();
	delim_matched = 0;
}
