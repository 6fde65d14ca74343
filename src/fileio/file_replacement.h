// FileReplacement: a save that writes a file's new content and makes it the path's only once every byte is written.
#ifndef FILE_REPLACEMENT_H
#define FILE_REPLACEMENT_H

#include <stdint.h>

#include "os/save_temporaries.h"
#include "types/error_list.h"
#include "types/script_errors.h"
#include "types/string/rstring.h"

class FileAccess;

// One save: open, write through get_file(), then commit. The file access
// carries it out (FileAccess::open_replacement): through the disk's driver
// the path keeps its old file, byte for byte, until the commit succeeds, and
// a failed or abandoned save leaves no temporary behind; another file access
// writes the path itself, as a plain open for writing does. Main thread
// only, one save per object.
class FileReplacement {
	FileAccess *file = nullptr;
	bool owns_file = false;
	String path;
	bool writing = false;
	ScriptErrors::Watch script_errors;

	FileReplacement(const FileReplacement &) = delete;
	FileReplacement &operator=(const FileReplacement &) = delete;

	void close_if_left_open(const ScriptErrors::Watch &p_call);

public:
	// Names tried for a temporary before a save gives up.
	static const int MAX_TEMPORARIES = SAVE_TEMPORARY_NAMES;

	// The p_which-th name the disk's driver may write the new content of a
	// path (its prefixes expanded) under: the path with ".saving" added, then
	// ".saving.1", ".saving.2" and so on, the file name cut where a name
	// would be too long.
	static String temporary_path(const String &p_path, int p_which = 0) { return save_temporary_path(p_path, p_which); }
	// True for a file name that a temporary of some save may have.
	static bool is_temporary(const String &p_name) { return is_save_temporary_name(p_name); }

	// Writes through p_file, which stays the caller's and is left closed; with
	// none, through a file access of the default driver owned by this object.
	explicit FileReplacement(FileAccess *p_file = nullptr);
	// Abandons a save that was not committed.
	~FileReplacement();

	// Opens the stream the new content of p_path is written through: OK, or
	// the open's error (ERR_FILE_CANT_OPEN without a file access, where
	// something other than a regular file stands at the path or where the
	// process may not write the file there,
	// ERR_ALREADY_EXISTS when every temporary's name is taken). Reports
	// nothing of its own. The save runs from p_since on (from the open when
	// not given; a save that runs script code before it opens gives its own
	// start).
	Error open(String p_path, ScriptErrors::Watch p_since = ScriptErrors::Watch());
	// The open stream, to write the content through.
	FileAccess *get_file() const { return file; }
	// Closes the stream and makes its content the path's when no write, flush
	// or close failed, no script code that the save called failed meanwhile
	// (the content would lack what the script did not give) and, for
	// p_expected_length of 0 or more, the file holds that many bytes.
	// Otherwise ERR_FILE_CANT_WRITE (through the disk's driver the path keeps
	// its old file). Reports nothing.
	Error commit(int64_t p_expected_length = -1);
	// Closes the stream; through the disk's driver the path keeps its old file.
	void abandon();
};

#endif
