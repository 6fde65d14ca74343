// The ".cfg" text form of the configuration store: line reading, header and entry parsing, and writing.
#include "fileio/config_file.h"

#include <string.h>

#include <string>

#include "fileio/file_replacement.h"
#include "os/file_access.h"
#include "os/open_file_scope.h"
#include "types/reentry_guard.h"
#include "types/running_operation.h"
#include "types/script_errors.h"
#include "types/typedefs.h"

namespace {

// The files whose load or save runs on this thread. A slot that loaded or
// saved one of them again would open its one file access under the running
// operation, which would then write or read the wrong file.
thread_local ReentryStack<const ConfigFile *> files_in_use;

// A save under way on this thread, innermost first (a slot may save another
// file): the file access it writes through, the section it is in, and
// whether text that the file cannot keep was given for it.
struct RunningSave {
	const FileAccess *file;
	RunningSave *outer;
	String section = String();
	bool refused = false;
};

thread_local RunningSave *running_saves = nullptr;

// (A Lua error that unwinds the scope takes its save off the list.)
class RunningSaveScope {
	RunningSave save;

public:
	explicit RunningSaveScope(const FileAccess *p_file) :
			save{ p_file, running_saves } {
		running_saves = &save;
	}
	~RunningSaveScope() {
		running_saves = save.outer;
	}
	RunningSaveScope(const RunningSaveScope &) = delete;
	RunningSaveScope &operator=(const RunningSaveScope &) = delete;
	bool refused() const { return save.refused; }
};

// The save writing through p_file, or null. A file access has one file open
// at a time, so at most one save writes through it: the text that another
// ConfigFile over the same access writes goes into that save's file.
RunningSave *save_through(const FileAccess *p_file) {
	for (RunningSave *s = running_saves; s; s = s->outer) {
		if (s->file == p_file) {
			return s;
		}
	}
	return nullptr;
}

enum TextPlace {
	SECTION_NAME,
	KEY,
	VALUE,
	COMMENT,
};

// What the loader does with a byte at either end of a key: drops it when
// its code is 32 or below (a blank, a tab, a control character), so the key
// would read back as another one.
const char *trimmed_edge(unsigned char p_byte, bool p_at_start) {
	static const char *const reasons[2][3] = {
		{ "a blank at its end", "a tab at its end", "a control character at its end" },
		{ "a blank at its start", "a tab at its start", "a control character at its start" },
	};
	if (p_byte > 32) {
		return nullptr;
	}
	return reasons[p_at_start][p_byte == ' ' ? 0 : p_byte == '\t' ? 1 : 2];
}

// What in the written bytes the loader would not read back in place, or
// null: a line feed starts another line (a header or an entry of its own), a
// carriage return is dropped, a ";" ends the line's text (a key or a section
// name would be cut there), and a key ends at its first "=", is trimmed of
// codes 32 and below at both ends, is read as a header when it starts with
// "[", and is no entry at all when it is empty.
const char *unkept_in(const CharString &p_bytes, TextPlace p_place) {
	const char *bytes = p_bytes.get_data();
	for (int i = 0; bytes[i]; i++) {
		if (bytes[i] == '\n') {
			return "a line feed";
		}
		if (bytes[i] == '\r') {
			return "a carriage return";
		}
	}
	if (p_place == SECTION_NAME || p_place == KEY) {
		if (strchr(bytes, ';')) {
			return "\";\"";
		}
	}
	if (p_place == KEY) {
		int length = (int)strlen(bytes);
		if (length == 0) {
			return "no character";
		}
		if (const char *edge = trimmed_edge((unsigned char)bytes[0], true)) {
			return edge;
		}
		if (const char *edge = trimmed_edge((unsigned char)bytes[length - 1], false)) {
			return edge;
		}
		if (strchr(bytes, '=')) {
			return "\"=\"";
		}
		if (bytes[0] == '[') {
			return "\"[\" at its start";
		}
	}
	return nullptr;
}

// The bytes quoted for a report, their line ends written as escapes.
std::string quoted(const CharString &p_bytes) {
	std::string out = "\"";
	for (const char *c = p_bytes.get_data(); *c; c++) {
		out += *c == '\n' ? "\\n" : *c == '\r' ? "\\r" : std::string(1, *c);
	}
	return out + "\"";
}

const char *const PLACE_NAMES[] = { "name", "key", "value", "comment" };

// True when p_text cannot stand where it is written: reported with what it
// was for (p_key names an entry), and the save writing through p_file fails.
bool refused(const FileAccess *p_file, const CharString &p_text, TextPlace p_place, const CharString &p_key) {
	const char *reason = unkept_in(p_text, p_place);
	if (!reason) {
		return false;
	}
	RunningSave *save = save_through(p_file);
	std::string what = "Section " + quoted(p_text);
	if (p_place != SECTION_NAME) {
		what = "Entry " + quoted(p_key) + " of section " + quoted(save ? save->section.ascii() : CharString());
	}
	std::string report = what + " not written: its " + PLACE_NAMES[p_place] + " holds " + reason +
			", which the file cannot keep in place. The save answers ERR_INVALID_DATA.";
	ERR_PRINT(report.c_str());
	if (save) {
		save->refused = true;
	}
	return true;
}

String strip_end(const String &p_text) {
	int end = p_text.length();
	while (end > 0 && p_text[end - 1] <= 32) {
		end--;
	}
	return p_text.left(end);
}

String strip_begin(const String &p_text) {
	int len = p_text.length();
	int begin = 0;
	while (begin < len && p_text[begin] <= 32) {
		begin++;
	}
	return p_text.substr(begin, len - begin);
}

// Some editors begin a UTF-8 file with the byte order mark EF BB BF: it is
// no part of the first line's text (it would hide the first header).
void skip_byte_order_mark(String &r_first_line) {
	if (r_first_line.length() >= 3 && r_first_line[0] == 0xEF && r_first_line[1] == 0xBB && r_first_line[2] == 0xBF) {
		r_first_line = r_first_line.substr(3, r_first_line.length() - 3);
	}
}

} // namespace

ConfigFile::ConfigFile(FileAccess *p_file) :
		file(p_file) {
}

void ConfigFile::set_path(String p_path) {
	path = p_path;
}

// Reads up to and including the next line feed. Bytes are characters of the
// same code (no UTF-8 decoding); carriage returns are dropped wherever they
// stand. True when the end of the file ended the line.
bool ConfigFile::read_line(String &r_line) {
	r_line = String();
	while (true) {
		uint8_t byte = file->get_8();
		if (file->eof_reached()) {
			return true;
		}
		if (byte == 13) {
			continue;
		}
		r_line += (String::CharType)byte;
		if (byte == 10) {
			return false;
		}
	}
}

void ConfigFile::parse_line(String p_line, String &r_section) {
	// Comments run to the end of the line, quotes or not.
	int comment = p_line.find(";");
	if (comment >= 0) {
		p_line = p_line.left(comment);
	}
	const String line = p_line.strip_edges();
	int len = line.length();
	if (len == 0) {
		return;
	}

	if (line[0] == '[') {
		if (r_section.length() > 0) {
			read_section_end_signal.call(r_section);
		}
		// Whatever the last character is, it is taken for the closing bracket.
		r_section = line.substr(1, len - 2);
		read_section_begin_signal.call(r_section);
		return;
	}

	int equal = line.find("=");
	if (equal <= 0) {
		return; // neither a header nor an entry: skipped without a report
	}
	String key = strip_end(line.left(equal));
	String value = strip_begin(line.substr(equal + 1, len - equal - 1));
	read_entry_signal.call(r_section, key, value);
}

Error ConfigFile::load() {
	ERR_FAIL_COND_V(path=="", ERR_INVALID_PARAMETER);
	ERR_FAIL_COND_V(!file, ERR_INVALID_PARAMETER);
	ERR_FAIL_COND_V(files_in_use.has(this), ERR_ALREADY_IN_USE);
	ReentryGuard<const ConfigFile *> in_use(files_in_use, this);
	// The read signals' slots may be scripts: none may delete this file under its load.
	RunningOperation running(this);
	ScriptErrors::Load script_errors;
	Error err = file->open(path, FileAccess::READ);
	ERR_FAIL_COND_V(err, err);
	// A slot's error (or a finaliser's, as a slot's call allocates) that
	// unwinds the load leaves the caller's file access closed too.
	OpenFileScope opened(file);

	String section;
	String line;
	bool at_end = false;
	bool first_line = true;
	while (!at_end) {
		at_end = read_line(line);
		if (first_line) {
			skip_byte_order_mark(line);
			first_line = false;
		}
		// A last line without a line feed is an entry like the others: files
		// edited by hand often end that way.
		parse_line(line, section);
	}

	read_finished_signal.call();
	opened.close();
	return script_errors.answer(OK);
}

Error ConfigFile::save() {
	ERR_FAIL_COND_V(path=="", ERR_INVALID_PARAMETER);
	ERR_FAIL_COND_V(!file, ERR_INVALID_PARAMETER);
	ERR_FAIL_COND_V(files_in_use.has(this), ERR_ALREADY_IN_USE);
	ReentryGuard<const ConfigFile *> in_use(files_in_use, this);
	// Nor may the write signal's slots delete it under its save.
	RunningOperation running(this);
	ScriptErrors::Save script_errors;
	// On disk, written beside the path and moved onto it whole, so a full
	// disk never leaves a cut configuration.
	FileReplacement replacement(file);
	Error err = replacement.open(path, script_errors);
	ERR_FAIL_COND_V(err, err);

	RunningSaveScope running_save(file);
	write_entry_signal.call();

	if (running_save.refused()) {
		replacement.abandon(); // the old file stays: half a save would read back as other entries
		err = ERR_INVALID_DATA;
		ERR_FAIL_COND_V(err, err);
	}
	err = replacement.commit();
	ERR_FAIL_COND_V(err, err);
	return script_errors.answer(OK);
}

// The text's ASCII form (String::ascii: characters above 127 become "?"), one byte per character.
void ConfigFile::store_bytes(const CharString &p_bytes) {
	file->store_buffer((const uint8_t *)p_bytes.get_data(), p_bytes.length());
}

void ConfigFile::set_section(String p_section) {
	ERR_FAIL_COND(!file);
	ERR_FAIL_COND(!file->is_open());
	CharString name = p_section.ascii();
	if (refused(file, name, SECTION_NAME, name)) {
		return; // text the loader would read back otherwise is never written
	}
	if (RunningSave *save = save_through(file)) {
		save->section = p_section;
	}
	file->store_8('\n');
	file->store_8('[');
	store_bytes(name);
	file->store_8(']');
	file->store_8('\n');
	file->store_8('\n');
}

void ConfigFile::add_entry(String p_key, String p_value, String p_comment) {
	ERR_FAIL_COND(!file);
	ERR_FAIL_COND(!file->is_open());
	CharString key = p_key.ascii(), value = p_value.ascii(), comment = p_comment.ascii();
	if (refused(file, key, KEY, key) || refused(file, value, VALUE, key) || refused(file, comment, COMMENT, key)) {
		return;
	}
	store_bytes(key);
	file->store_8('=');
	store_bytes(value);
	file->store_8(' ');
	if (p_comment.length() > 0) {
		file->store_8(';');
		file->store_8(' ');
		store_bytes(comment);
	}
	file->store_8('\n');
}
