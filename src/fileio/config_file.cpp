// The ".cfg" text form of the configuration store: line reading, header and entry parsing, and writing.
#include "fileio/config_file.h"

#include "fileio/file_replacement.h"
#include "os/file_access.h"
#include "types/reentry_guard.h"
#include "types/running_operation.h"
#include "types/typedefs.h"

namespace {

// The files whose load or save runs on this thread. A slot that loaded or
// saved one of them again would open its one file access under the running
// operation, which would then write or read the wrong file.
thread_local ReentryStack<const ConfigFile *> files_in_use;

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
	Error err = file->open(path, FileAccess::READ);
	ERR_FAIL_COND_V(err, err);

	String section;
	String line;
	bool at_end = false;
	while (!at_end) {
		at_end = read_line(line);
		// A last line without a line feed is an entry like the others: files
		// edited by hand often end that way.
		parse_line(line, section);
	}

	read_finished_signal.call();
	file->close();
	return OK;
}

Error ConfigFile::save() {
	ERR_FAIL_COND_V(path=="", ERR_INVALID_PARAMETER);
	ERR_FAIL_COND_V(!file, ERR_INVALID_PARAMETER);
	ERR_FAIL_COND_V(files_in_use.has(this), ERR_ALREADY_IN_USE);
	ReentryGuard<const ConfigFile *> in_use(files_in_use, this);
	// Nor may the write signal's slots delete it under its save.
	RunningOperation running(this);
	// On disk, written beside the path and moved onto it whole, so a full
	// disk never leaves a cut configuration.
	FileReplacement replacement(file);
	Error err = replacement.open(path);
	ERR_FAIL_COND_V(err, err);

	write_entry_signal.call();

	err = replacement.commit();
	ERR_FAIL_COND_V(err, err);
	return OK;
}

// One byte per character; characters above 127 become "?".
void ConfigFile::store_text(const String &p_text) {
	CharString bytes = p_text.ascii();
	file->store_buffer((const uint8_t *)bytes.get_data(), bytes.length());
}

void ConfigFile::set_section(String p_section) {
	ERR_FAIL_COND(!file);
	ERR_FAIL_COND(!file->is_open());
	file->store_8('\n');
	file->store_8('[');
	store_text(p_section);
	file->store_8(']');
	file->store_8('\n');
	file->store_8('\n');
}

void ConfigFile::add_entry(String p_key, String p_value, String p_comment) {
	ERR_FAIL_COND(!file);
	ERR_FAIL_COND(!file->is_open());
	store_text(p_key);
	file->store_8('=');
	store_text(p_value);
	file->store_8(' ');
	if (p_comment.length() > 0) {
		file->store_8(';');
		file->store_8(' ');
		store_text(p_comment);
	}
	file->store_8('\n');
}
