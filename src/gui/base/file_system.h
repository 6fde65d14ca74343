// GUI::FileSystem: the toolkit's own view of directories and files, so a file dialog can browse any source; drivers install the factory.
#ifndef GUI_FILE_SYSTEM_H
#define GUI_FILE_SYSTEM_H

#include "types/string/rstring.h"

namespace GUI {

// Operations answering bool answer true on failure (list_dir_begin,
// change_dir, make_dir, rename, remove). Each object keeps its own current
// directory and listing.
class FileSystem {
public:
	typedef FileSystem *(*InstanceFunc)();
	// Makes a new file system owned by the caller; null until a driver installs one.
	static InstanceFunc instance_func;
	static bool has_instance_func() { return instance_func != nullptr; }

	virtual bool list_dir_begin() = 0;
	// The next entry's name, setting *r_is_dir when it is a directory; an empty string ends the listing.
	virtual String get_next(bool *r_is_dir) = 0;
	virtual void list_dir_end() = 0;
	virtual int get_drive_count() = 0;
	virtual String get_drive(int p_drive) = 0;
	// True when the directory was not entered; the current one then stays.
	virtual bool change_dir(String p_dir) = 0;
	virtual String get_current_dir() = 0;
	virtual bool make_dir(String p_dir) = 0;
	// True for an existing path that is not a directory.
	virtual bool file_exists(String p_file) = 0;
	// The absolute form of the directory, or the current directory when it
	// cannot be entered; the current directory is the same afterwards.
	virtual String get_abs_dir_path(String p_dir);
	// The directory part (up to the last "/") made absolute, then "/" and the file part.
	virtual String get_abs_file_path(String p_path);
	virtual bool rename(String p_from, String p_to) = 0;
	// A file, or an empty directory.
	virtual bool remove(String p_name) = 0;
	virtual ~FileSystem() {}
};

} // namespace GUI

#endif
