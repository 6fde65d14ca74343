// Quorvel::MapServer: the map service's requests on the wire, their polling and replies, account creation, and the local map store.
#include "game3/map_server.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "fileio/deserializer_buffer.h"
#include "fileio/file_replacement.h"
#include "fileio/png_mem_compress.h"
#include "fileio/serializer_array.h"
#include "game3/map.h"
#include "game3/variant_file.h"
#include "os/access_owner.h"
#include "os/dir_access.h"
#include "types/global_vars.h"
#include "types/iapi/iapi.h"
#include "types/locked_read.h"
#include "types/running_operation.h"
#include "types/script_errors.h"
#include "types/typedefs.h"

namespace Quorvel {

namespace {

// The built-in scrambling key of the user information, used while the
// configuration names none.
const char *const USER_INFO_KEY_DEFAULT = "qV7#kr2Lm9";
const char *const USER_INFO_KEY_SETTING = "map_server/user_info_key";

// The largest piece poll reads at once.
const int READ_CHUNK = 1023;

String user_info_key() {
	GlobalVars *vars = GlobalVars::get_singleton();
	if (vars) {
		Variant key = vars->get(USER_INFO_KEY_SETTING);
		if (key.get_type() == Variant::STRING && !key.get_string().empty()) {
			return key.get_string();
		}
	}
	return String(USER_INFO_KEY_DEFAULT);
}

String config_text(const char *p_key) {
	GlobalVars *vars = GlobalVars::get_singleton();
	return vars ? vars->get(p_key).get_string() : Variant().get_string();
}

String decimal(int p_value) {
	return String::num(p_value);
}

// One character per byte, 0 bytes dropped.
String text_of_bytes(const DVector<uint8_t> &p_bytes) {
	String text;
	int n = p_bytes.size();
	if (n == 0) {
		return text;
	}
	p_bytes.read_lock();
	const uint8_t *r = p_bytes.read();
	for (int i = 0; i < n; i++) {
		if (r[i] != 0) {
			text += (String::CharType)r[i];
		}
	}
	p_bytes.read_unlock();
	return text;
}

// The map's stored property block in the memory form, as a BYTE_ARRAY.
Error map_bytes(const IRef<Map> &p_map, Variant &r_bytes) {
	SerializerArray writer;
	Error err = p_map->serialize(&writer, IAPI::PropertyInfo::USAGE_SERIALIZE);
	if (err != OK) {
		return err;
	}
	r_bytes = Variant();
	r_bytes.set_byte_array(writer.get_array());
	return OK;
}

Error read_map_bytes(const DVector<uint8_t> &p_bytes, const IRef<Map> &p_map) {
	// A share of the bytes, read-locked for the read: it runs the content
	// packs' scripts, whose errors unwind it, and which may replace the vector
	// the bytes came from.
	const DVector<uint8_t> bytes(p_bytes);
	LockedRead<DVector<uint8_t> > locked(bytes);
	DeserializerBuffer reader(bytes.read(), bytes.size());
	// A download's body and a stored level's bytes hold the block alone.
	reader.expect_block_end();
	return p_map->read_whole(&reader);
}

// Reads the bytes as load_map_response would, into a new map of its own,
// which is cleared after (its gameplay script unloaded, its items left), so
// that only what loads as a map is stored as one: ERR_INVALID_DATA for bytes
// that are not a map's block, or that leave anything out.
Error read_map_bytes_aside(const DVector<uint8_t> &p_bytes) {
	ScriptErrors::Load script_errors;
	IRef<Map> aside = iref_from_new<Map>(memnew(Map));
	Error err = read_map_bytes(p_bytes, aside);
	aside->clear();
	return script_errors.answer(err);
}

String local_map_path(int p_id) {
	// Built from the integer alone: no text from the table or the service
	// reaches the file name.
	return "res://local/map_" + decimal(p_id);
}

// A stored map's number when the name is "map_" and decimal digits only.
bool local_map_number(const String &p_name, long long &r_number) {
	if (p_name.length() <= 4 || p_name.substr(0, 4) != "map_" || p_name.length() > 4 + 18) {
		return false;
	}
	long long n = 0;
	for (int i = 4; i < p_name.length(); i++) {
		String::CharType c = p_name[i];
		if (c < '0' || c > '9') {
			return false;
		}
		n = n * 10 + (c - '0');
	}
	r_number = n;
	return true;
}

// Numbered maps first, by number; other names after them, by name.
bool listing_before(const String &p_a, const String &p_b) {
	long long a = 0;
	long long b = 0;
	bool an = local_map_number(p_a, a);
	bool bn = local_map_number(p_b, b);
	if (an != bn) {
		return an;
	}
	if (an && a != b) {
		return a < b;
	}
	return p_a < p_b;
}

bool ends_with(const String &p_text, const String &p_end) {
	int n = p_text.length() - p_end.length();
	return n >= 0 && p_text.substr(n, p_end.length()) == p_end;
}

const char *const LISTING_KEYS[] = {
	"id", "name", "designer", "rating", "downloads", "description", "my_rating", "game_type", "pack_id", "next_level_id",
};

} // namespace

String urlencode(const String &p_text) {
	static const char *const HEX = "0123456789abcdef";
	String out;
	for (int i = 0; i < p_text.length(); i++) {
		String::CharType c = p_text[i];
		if ((uint32_t)c > 255) {
			return String();
		}
		if (c == '\\') {
			out += (String::CharType)'\\';
		}
		out += (String::CharType)'%';
		out += (String::CharType)HEX[(c >> 4) & 0xf];
		out += (String::CharType)HEX[c & 0xf];
	}
	return out;
}

String encr(const String &p_text, bool p_scramble) {
	String key = user_info_key();
	int k = key.length();
	int n = p_text.length();
	String out;
	for (int j = 0; j < n; j++) {
		int source = n - 1 - j;
		// The key runs along the result when scrambling and along the source
		// when unscrambling, so each undoes the other.
		int key_index = (p_scramble ? j : source) % k;
		uint32_t code = (uint32_t)p_text[source] ^ (uint32_t)key[key_index];
		out += (String::CharType)code;
	}
	return out;
}

String lua_long_string(const String &p_value) {
	for (int level = 0;; level++) {
		String equals;
		for (int i = 0; i < level; i++) {
			equals += (String::CharType)'=';
		}
		String close = "]" + equals + "]";
		// A value ending in "]" and the equal signs would close the string
		// with the first character of the closing bracket; and Lua 5.1
		// refuses "[[" inside a long string of level 0 as nesting.
		if (p_value.find(close) != -1 || ends_with(p_value, "]" + equals) || (level == 0 && p_value.find("[[") != -1)) {
			continue;
		}
		return "[" + equals + "[" + p_value + close;
	}
}

String lua_string_literal(const String &p_value) {
	bool plain = true;
	for (int i = 0; i < p_value.length() && plain; i++) {
		plain = p_value[i] != '\r' && p_value[i] != 0;
	}
	if (plain) {
		return lua_long_string(p_value);
	}
	String out = "\"";
	for (int i = 0; i < p_value.length(); i++) {
		String::CharType c = p_value[i];
		if (c == '\\' || c == '"') {
			out += (String::CharType)'\\';
			out += c;
		} else if (c >= 0 && (c < 32 || c == 127)) {
			// Three digits always, so a digit after it is not taken into the escape.
			out += "\\" + String::chr('0' + c / 100) + String::chr('0' + c / 10 % 10) + String::chr('0' + c % 10);
		} else {
			out += c;
		}
	}
	return out + "\"";
}

/* Requests */

bool MapServer::base_path(String &r_prefix) const {
	GlobalVars *vars = GlobalVars::get_singleton();
	Variant value = vars ? vars->get("http_base_path") : Variant();
	r_prefix = String();
	switch (value.get_type()) {
		case Variant::STRING:
			r_prefix = value.get_string();
			return true;
		case Variant::NIL:
			// A service at the host's root needs no prefix; the text form of
			// the missing value would make every path start with "<nil>".
			if (!base_path_unset_reported) {
				base_path_unset_reported = true;
				ERR_PRINT("The map service prefix \"http_base_path\" is not set: request paths start at the host's root");
			}
			return true;
		default:
			// An unquoted entry in game.cfg ("/svc" reads as the number 0):
			// its text form is no path of the service.
			ERR_PRINT("The map service prefix \"http_base_path\" is not text (quote it in game.cfg): the request is not sent");
			return false;
	}
}

Error MapServer::begin_request(String &r_prefix) {
	request_client.close();
	request_type = REQUEST_NONE;
	status = STATUS_NONE;
	if (!base_path(r_prefix)) {
		return FAILED;
	}
	request_client.set_username_password(user, password);
	ERR_FAIL_COND_V(request_client.connect(host, port) != 0, FAILED);
	return OK;
}

void MapServer::request_queued(RequestType p_type) {
	response_data.resize(0);
	received = 0;
	response_sized = false;
	response_text = String();
	request_type = p_type;
	status = STATUS_IN_PROGRESS;
}

Error MapServer::queue_get(const String &p_path, RequestType p_type) {
	String url;
	Error err = begin_request(url);
	if (err != OK) {
		return err;
	}
	url += p_path;
	ERR_FAIL_COND_V(request_client.get(url, -1, -1, false) != OK, FAILED);
	request_queued(p_type);
	return OK;
}

Error MapServer::request_get(String p_path) {
	return queue_get(p_path, REQUEST_GET);
}

Error MapServer::request_login(String p_page) {
	return request_get(p_page + "?ver=" + config_text("quor_version"));
}

Error MapServer::request_listing(PlayList p_playlist, Column p_sort, Column p_filter_column, String p_filter, bool p_desc, int p_page_size, int p_page) {
	String path = "/get_map_listing.php?sort=" + decimal(p_sort) + "&filter_col=" + decimal(p_filter_column) +
			"&filter=" + urlencode(p_filter) + "&desc=" + (p_desc ? "1" : "0") + "&page_size=" + decimal(p_page_size) +
			"&page=" + decimal(p_page) + "&playlist=" + decimal(p_playlist);
	return request_get(path);
}

Error MapServer::request_map(int p_id) {
	return queue_get("/get_map.php?mid=" + decimal(p_id), REQUEST_DOWNLOAD_MAP);
}

Error MapServer::request_upload_map(IRef<Map> p_map, Table<String, Variant> p_extra, int p_unused) {
	(void)p_unused;
	// Writing or reading a map asks its content packs, items and scripts,
	// which may be scripts: none may delete this client meanwhile.
	RunningOperation running(this);
	if (p_map.is_null()) {
		ERR_PRINT("Condition ' !shared ' failed. returned: __null");
		return FAILED;
	}
	// A script that failed while the map wrote itself gave it less than the
	// map holds: such bytes are not sent.
	ScriptErrors::Save script_errors;
	Variant data;
	Error err = map_bytes(p_map, data);
	ERR_FAIL_COND_V(err != OK, err);
	ERR_FAIL_COND_V(script_errors.seen(), FAILED);
	p_extra["data"] = data;

	String prefix;
	err = begin_request(prefix);
	if (err != OK) {
		return err;
	}
	if (request_client.post(prefix + "/upload_map.php", p_extra) == -1) {
		ERR_PRINT("Condition ' request_client.post(GlobalVars::get_singleton()->get(\"http_base_path\").get_string() + "
				  "(String)\"/upload_map.php\", p_extra) == -1 ' failed. returned: FAILED");
		return FAILED;
	}
	request_queued(REQUEST_UPLOAD_MAP);
	return script_errors.answer(OK);
}

void MapServer::fail_request() {
	status = STATUS_ERROR;
	request_client.close();
}

bool MapServer::size_response() {
	if (response_sized) {
		return true;
	}
	int size = request_client.get_total_file_size();
	if (size < 0 || size > response_size_max) {
		ERR_PRINT("Reply refused: its announced size is negative or too large");
		fail_request();
		return false;
	}
	if (response_data.resize(size) != OK) {
		ERR_PRINT("Reply refused: no room for its announced size");
		fail_request();
		return false;
	}
	response_sized = true;
	return true;
}

Error MapServer::poll() {
	if (status != STATUS_IN_PROGRESS) {
		return OK;
	}
	request_client.poll();
	if (request_client.get_status() == HTTPClient::STATUS_ERROR) {
		if (request_client.get_http_status() == 401) {
			return ERR_UNAUTHORIZED;
		}
		status = STATUS_ERROR;
		return FAILED;
	}
	if (request_client.get_status() != HTTPClient::STATUS_DATA_READY || request_type == REQUEST_NONE) {
		return OK;
	}
	if (!size_response()) {
		return FAILED;
	}

	int size = response_data.size();
	uint8_t chunk[READ_CHUNK];
	while (received < size) {
		int want = std::min(READ_CHUNK, size - received);
		int got = request_client.get_data(chunk, want);
		if (got == -1) {
			fail_request();
			return FAILED;
		}
		if (got == 0) {
			break;
		}
		response_data.write_lock();
		uint8_t *w = response_data.write();
		std::copy(chunk, chunk + got, w + received);
		response_data.write_unlock();
		received += got;
	}
	if (received == size) {
		status = STATUS_READY;
	}
	return OK;
}

float MapServer::get_progress() const {
	switch (status) {
		case STATUS_IN_PROGRESS:
			return request_client.get_progress(0.5f, 0.5f);
		case STATUS_READY:
			return 1.0f;
		default:
			return 0.0f;
	}
}

int MapServer::get_request_size() const {
	if (request_client.get_status() != HTTPClient::STATUS_DATA_READY) {
		return -1;
	}
	return request_client.get_total_file_size();
}

String MapServer::get_request_response() {
	ERR_FAIL_COND_V(status != STATUS_READY, "");
	if (response_text.empty()) {
		response_text = text_of_bytes(response_data);
	}
	return response_text;
}

DVector<uint8_t> MapServer::get_request_response_vector() const {
	ERR_FAIL_COND_V(status != STATUS_READY, DVector<Uint8>());
	return response_data;
}

Error MapServer::load_map_response(IRef<Map> p_map) {
	RunningOperation running(this);
	if (p_map.is_null()) {
		ERR_PRINT("Condition ' !shared ' failed. returned: __null");
		return FAILED;
	}
	ERR_FAIL_COND_V(status != STATUS_READY, FAILED);
	ScriptErrors::Load script_errors;
	return script_errors.answer(read_map_bytes(response_data, p_map));
}

int MapServer::get_last_upload_id() {
	ERR_FAIL_COND_V(status != STATUS_READY, -1);
	String text = get_request_response();
	if (text.find("OK") != 0) {
		return -1;
	}
	int end = text.find("\r", 3);
	if (end == -1) {
		end = text.find("\n", 3);
	}
	if (end == -1) {
		end = text.length();
	}
	return text.substr(3, end - 3).to_int();
}

void MapServer::clear() {
	request_client.close();
	request_type = REQUEST_NONE;
	status = STATUS_NONE;
}

/* Account creation */

String MapServer::create_user(String p_user, String p_password, String p_email, int p_avatar) {
	HTTPClient client;
	client.set_blocking_timeout(create_user_timeout_msec);
	String prefix;
	if (!base_path(prefix)) {
		return "";
	}
	ERR_FAIL_COND_V(client.connect(host, port) != 0, "");

	String pass = urlencode(p_password);
	if (pass.empty()) {
		return "ERROR";
	}
	String email = urlencode(p_email);
	if (email.empty()) {
		return "ERROR";
	}
	String url = prefix + "/create_user.php?user=" + urlencode(p_user) + "&pass=" + pass + "&email=" + email +
			"&avatar=" + decimal(p_avatar);

	auto start = std::chrono::steady_clock::now();
	if (client.get(url, -1, -1, true) != OK) {
		if (client.get_http_status() == 401) {
			return "ERR_UNAUTHORIZED";
		}
		ERR_FAIL_COND_V(client.get_http_status() != 401, "");
	}
	int size = client.get_total_file_size();
	ERR_FAIL_COND_V(size <= 0, "");
	ERR_FAIL_COND_V(size > response_size_max, "");

	String text;
	int got = 0;
	while (got < size) {
		uint8_t chr = 0;
		int n = client.get_data(&chr, 1);
		if (n == -1) {
			ERR_PRINT("Condition ' client.get_data(chr, 1) == -1 ' failed. returned: \"\"");
			return "";
		}
		if (n == 0) {
			// The header came in time; the body must too, or a stalled
			// service would hold the caller for ever.
			bool late = create_user_timeout_msec > 0 &&
					std::chrono::steady_clock::now() - start > std::chrono::milliseconds(create_user_timeout_msec);
			if (late) {
				ERR_PRINT("Condition ' account creation timed out ' failed. returned: \"\"");
				return "";
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
			continue;
		}
		got++;
		if (chr != 0) {
			text += (String::CharType)chr;
		}
	}
	return text;
}

String MapServer::set_user_info(String p_text) {
	return encr(p_text, true);
}

String MapServer::get_user_info(String p_text) {
	return encr(p_text, false);
}

/* The local store */

Error MapServer::store_local_map(Table<String, Variant> p_table, String p_path) {
	RunningOperation running(this);
	// The map's bytes are part of the save: a script that failed while the
	// map wrote itself fails it as one that fails in the file's own write.
	ScriptErrors::Save script_errors;
	ERR_FAIL_COND_V(!p_table.has("map"), ERR_INVALID_DATA);
	int id = -1;
	if (p_table.get("map").get_type() == Variant::IOBJ) {
		IRef<Map> map_iobj = p_table.get("map").get_IOBJ(); // another class reports the failed cast
		ERR_FAIL_COND_V(map_iobj.is_null(), ERR_INVALID_DATA);
		ERR_FAIL_COND_V(map_iobj->get_id() == -1, ERR_INVALID_DATA);
		id = map_iobj->get_id();
		Variant bytes;
		Error err = map_bytes(map_iobj, bytes);
		ERR_FAIL_COND_V(err != OK, err);
		p_table["id"] = Variant(id);
		p_table["map"] = bytes;
	} else {
		ERR_FAIL_COND_V(!p_table.has("id"), ERR_INVALID_DATA);
		ERR_FAIL_COND_V(p_table.get("id").get_int() == -1, ERR_INVALID_DATA);
		id = p_table.get("id").get_int();
	}
	ERR_FAIL_COND_V(script_errors.seen(), ERR_FILE_CANT_WRITE);

	VariantFile vf;
	for (const String *k = p_table.next(nullptr); k; k = p_table.next(k)) {
		vf.set(*k, p_table.get(*k));
	}
	return script_errors.answer(vf.save(p_path.empty() ? local_map_path(id) : p_path));
}

Error MapServer::store_local_map_response(Table<String, Variant> p_table) {
	ERR_FAIL_COND_V(status != STATUS_READY, FAILED);
	RunningOperation running(this);
	// A share of the bytes as downloaded: the read's script code may start
	// another request, which replaces the response.
	const DVector<uint8_t> bytes(response_data);
	Error read = read_map_bytes_aside(bytes);
	if (read != OK) {
		return read;
	}
	Variant stored;
	stored.set_byte_array(bytes);
	p_table["map"] = stored;
	return store_local_map(p_table);
}

Error MapServer::load_local_map(int p_id, IRef<Map> p_map, String p_path) {
	RunningOperation running(this);
	ScriptErrors::Load script_errors;
	String source = p_path.empty() ? local_map_path(p_id) : p_path;
	VariantFile vf;
	Error err = vf.load(source);
	ERR_FAIL_COND_V(err != OK, err);
	ERR_FAIL_COND_V(!vf.has_var("map"), FAILED);
	if (p_map.is_null()) {
		ERR_PRINT("Condition ' !shared ' failed. returned: __null");
		return FAILED;
	}
	DVector<uint8_t> bytes = vf.get("map").get_byte_array();
	p_map->clear();
	err = read_map_bytes(bytes, p_map);
	ERR_FAIL_COND_V(err != OK, err);
	return script_errors.answer(OK);
}

Image MapServer::get_local_screenshot(int p_id) {
	VariantFile vf;
	Error err = vf.load(local_map_path(p_id));
	ERR_FAIL_COND_V(err != OK, Image());
	ERR_FAIL_COND_V(!vf.has_var("image"), Image());
	return PNG_MemCompress::uncompress(vf.get("image").get_byte_array());
}

String MapServer::get_local_listing(Column p_sort, Column p_filter_column, String p_filter, bool p_desc) {
	(void)p_sort;
	(void)p_filter_column;
	(void)p_filter;
	(void)p_desc;
	DirAccessRef da(DirAccess::create());
	ERR_FAIL_COND_V(!da, "");

	String text = "return {\n";
	// Never another folder in its place: one that cannot be entered lists nothing.
	bool entered = !da->change_dir(config_text("path/resources") + "/local/");
	if (!entered) {
		ERR_PRINT("The local maps' folder cannot be entered: nothing is listed.");
		return text + "}";
	}
	std::vector<String> names;
	da->list_dir_begin();
	while (true) {
		bool is_dir = false;
		String name = da->get_next(&is_dir);
		if (name.empty()) {
			break;
		}
		// Directories, and a save still being written, hold no stored map.
		if (!is_dir && !FileReplacement::is_temporary(name)) {
			names.push_back(name);
		}
	}
	da->list_dir_end();
	std::sort(names.begin(), names.end(), listing_before);

	String dir = da->get_current_dir();
	for (const String &name : names) {
		VariantFile vf;
		String file = dir + "/" + name;
		ERR_CONTINUE(vf.load(file) != OK);
		// A listed value that does not read makes the file one that does not
		// load: its record would give the empty text in the value's place.
		bool readable = true;
		for (const char *key : LISTING_KEYS) {
			if (readable && vf.has_var(key) && vf.load_var(key) != OK && !vf.is_loaded(key)) {
				readable = false;
			}
		}
		ERR_CONTINUE(!readable);
		text += "\t{ ";
		for (const char *key : LISTING_KEYS) {
			if (vf.has_var(key)) {
				text += String(key) + " = " + lua_string_literal(vf.get(key).get_string()) + ", ";
			}
		}
		text += "},\n";
	}
	return text + "}";
}

MapServer::MapServer(String p_host, int p_port, String p_user, String p_password) :
		host(p_host), port(p_port), user(p_user), password(p_password) {}

MapServer::~MapServer() {
	request_client.close();
}

} // namespace Quorvel
