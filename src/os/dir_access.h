// The abstract directory service: listing, a current directory of its own, creating, renaming, removing and copying.
#ifndef DIR_ACCESS_H
#define DIR_ACCESS_H

#include <stdint.h>

#include "types/error_list.h"
#include "types/string/rstring.h"

// Every path argument passes through fix_path. list_dir_begin, change_dir and
// make_dir answer true for failure; copy, rename and remove answer Error codes.
class DirAccess {
public:
	typedef DirAccess *(*CreateFunc)();

protected:
	// Set once at start-up by the driver's set_as_default.
	static CreateFunc instance_func;

public:
	// Starts listing the current directory (ending any listing in progress).
	virtual bool list_dir_begin() = 0;
	// The next entry's name ("." and ".." included, in the file system's own
	// order; callers that need an order sort), an empty string at the end,
	// which also ends the listing. When given, *r_is_dir tells whether the
	// entry is a directory.
	virtual String get_next(bool *r_is_dir = nullptr) = 0;
	virtual void list_dir_end() = 0;

	virtual int get_drive_count() = 0;
	virtual String get_drive(int p_drive) = 0;

	// Makes the path (relative ones taken from the current directory) the
	// current directory, held absolute. On failure the current directory stays.
	virtual bool change_dir(String p_dir) = 0;
	// Absolute.
	virtual String get_current_dir() = 0;
	// A relative path is created under the current directory.
	virtual bool make_dir(String p_dir) = 0;

	// True when the path exists and is not a directory.
	virtual bool file_exists(String p_file) = 0;
	// Free bytes on the file system of the current directory, all ones when unknown.
	virtual uint64_t get_space_left() = 0;

	// An exact byte copy through two file streams of the installed file driver.
	virtual Error copy(String p_from, String p_to);
	virtual Error rename(String p_from, String p_to) = 0;
	// Removes a file, or an empty directory.
	virtual Error remove(String p_name) = 0;

	virtual ~DirAccess() {}

	// A new accessor of the installed driver, owned by the caller (memdelete), or null.
	static DirAccess *create();

	// The path with its resource prefix ("res://" and kin) expanded.
	String fix_path(String p_path) const;
};

#endif
