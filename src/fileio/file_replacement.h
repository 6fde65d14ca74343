// FileReplacement: a file saved under a temporary name beside its path and moved onto the path only once every byte is written.
#ifndef FILE_REPLACEMENT_H
#define FILE_REPLACEMENT_H

#include <stdint.h>

#include "types/error_list.h"
#include "types/script_errors.h"
#include "types/string/rstring.h"

class FileAccess;

// One save: open, write through get_file(), then commit. Until the commit
// succeeds the path keeps its old file, byte for byte; a failed or abandoned
// save leaves no temporary behind. The temporary is a file that this save
// alone created, so saves of one path that nest or overlap each write a
// whole file of their own, and none writes through a link someone left
// under a temporary's name. Main thread only, one save per object.
class FileReplacement {
	FileAccess *file = nullptr;
	bool owns_file = false;
	String path;
	String temporary;
	bool writing = false;
	ScriptErrors::Watch script_errors;

	void remove_temporary();

	FileReplacement(const FileReplacement &) = delete;
	FileReplacement &operator=(const FileReplacement &) = delete;

public:
	// Names tried for a temporary before a save gives up.
	static const int MAX_TEMPORARIES = 1000;

	// The p_which-th name the new content may be written under: the path
	// with ".saving" added, then with ".saving.1", ".saving.2" and so on.
	static String temporary_path(const String &p_path, int p_which = 0);
	// True for a file name that a temporary of some save may have.
	static bool is_temporary(const String &p_name);
	// False when something other than a regular file stands at the path (a
	// directory, a device), which a save must not replace; true also when
	// nothing does. p_file, or one of the default driver, looks at the file.
	static bool can_replace(const String &p_path, FileAccess *p_file = nullptr);

	// Writes through p_file, which stays the caller's and is left closed; with
	// none, through a file access of the default driver owned by this object.
	explicit FileReplacement(FileAccess *p_file = nullptr);
	// Abandons a save that was not committed.
	~FileReplacement();

	// Creates the temporary beside p_path and opens it for writing, under the
	// first of its names that nothing stands at: OK, or the open's error
	// (ERR_FILE_CANT_OPEN without a file access, ERR_ALREADY_EXISTS when
	// every name is taken). Reports nothing. The save runs from p_since on
	// (from the open when not given; a save that runs script code before it
	// opens gives its own start).
	Error open(String p_path, ScriptErrors::Watch p_since = ScriptErrors::Watch());
	// The open temporary's stream, to write the content through.
	FileAccess *get_file() const { return file; }
	// Closes the temporary and moves it onto the path when no write, flush or
	// close failed, no script code that the save called failed meanwhile (the
	// content would lack what the script did not give) and, for
	// p_expected_length of 0 or more, the file on disk holds that many bytes.
	// Otherwise ERR_FILE_CANT_WRITE: the temporary is removed and the path
	// keeps its old file. Reports nothing.
	Error commit(int64_t p_expected_length = -1);
	// Closes and removes the temporary; the path keeps its old file.
	void abandon();
};

#endif
