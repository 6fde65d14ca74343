// Sectioned key-and-value configuration read and written as a stream of signals, and its ".cfg" text file form.
#ifndef CONFIG_FILE_H
#define CONFIG_FILE_H

#include "types/error_list.h"
#include "types/signals/signals.h"
#include "types/string/rstring.h"

class FileAccess;

// A configuration store that keeps no content: load emits one signal per
// section header and entry, and save emits write_entry_signal, on which the
// listeners write their sections and entries with set_section and add_entry.
class ConfigApi {
public:
	// (section, key, value) for every entry; the section is "" before the first header.
	Signal<Method3<String, String, String> > read_entry_signal;
	// (name) for every section header.
	Signal<Method1<String> > read_section_begin_signal;
	// (name of the section being left) when a header follows a section with a
	// non-empty name; the last section of a file gets none.
	Signal<Method1<String> > read_section_end_signal;
	// Once, at the end of every load that succeeds.
	Signal<Method> read_finished_signal;
	// Once per save, while the file is open for writing.
	Signal<Method> write_entry_signal;

	// Writes a section header; only while a save is running.
	virtual void set_section(String p_section) = 0;
	// Writes one entry; an empty comment is left out. Only while a save is running.
	virtual void add_entry(String p_key, String p_value, String p_comment) = 0;
	virtual Error save() = 0;
	virtual Error load() = 0;

	virtual ~ConfigApi() {}
};

// The ".cfg" text form over a file access that the caller owns: "[section]"
// headers, "key=value" entries, ";" comments, LF or CRLF line ends. While a
// load or a save runs, a script (a slot) cannot delete the file object.
class ConfigFile : public ConfigApi {
	FileAccess *file;
	String path;

	bool read_line(String &r_line);
	void parse_line(String p_line, String &r_section);
	void store_bytes(const CharString &p_bytes);

public:
	// The file access stays the caller's; it must outlive this object.
	explicit ConfigFile(FileAccess *p_file);

	// The file that load and save open; resource prefixes are expanded on open.
	void set_path(String p_path);

	// Reads the whole file, emitting the read signals in file order, and
	// closes it. A last line without a line feed is read like any other, and a
	// UTF-8 byte order mark at the start of the file is skipped.
	// ERR_INVALID_PARAMETER for an empty path, else the error of the open.
	// A load or save of this object that a slot starts meanwhile is refused
	// with ERR_ALREADY_IN_USE, as the open of a file access that has a file
	// open answers.
	Error load() override;
	// Opens the path's replacement through the file access (on disk a
	// temporary file beside the path), emits write_entry_signal, and makes
	// the file written the path's. ERR_FILE_CANT_WRITE when a write or the
	// close failed (a full disk), or a slot of the signal (or other script
	// code the save called) failed: on disk the old file stays as it was and
	// no temporary is left, and anything but a regular file at the path (a
	// directory, a device, a FIFO), or a file the process may not write, is
	// refused with ERR_FILE_CANT_OPEN. A load or save of this object that a
	// slot starts meanwhile is refused with ERR_ALREADY_IN_USE.
	// ERR_INVALID_DATA, the old file kept in the same way, when a slot gave
	// text that the file cannot keep in place.
	Error save() override;

	// Text that load would not read back in place is reported and not
	// written, and fails the save it was given for: a line feed or carriage
	// return in a section name, key, value or comment; a ";" (the start of a
	// comment) in a section name or key; and a key that is empty, holds "=",
	// starts with "[", or starts or ends with a character of code 32 or below
	// (load trims those off a key). A ";" in a value or comment, blanks at
	// either end of a value (trimmed on load), and characters above 127
	// (written as "?") are written as they come.
	void set_section(String p_section) override;
	void add_entry(String p_key, String p_value, String p_comment) override;
};

#endif
