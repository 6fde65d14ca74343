// The directory driver over POSIX directory streams, stat and mkdir.
#ifndef DIR_ACCESS_DIRENT_H
#define DIR_ACCESS_DIRENT_H

#include <dirent.h>

#include "os/dir_access.h"

// Each accessor keeps its own absolute current directory and resolves relative
// paths against it itself: the process's working directory never changes, so
// accessors on different threads cannot disturb each other or anyone else.
class DirAccessDirent : public DirAccess {
	DIR *dir_stream = nullptr;
	String current_dir;

	// The path as the C library should see it: absolute paths as they are,
	// relative ones under the current directory.
	String path_in_current_dir(const String &p_path) const;

public:
	// Makes DirAccess::create() give dirent accessors.
	static void set_as_default();
	static DirAccess *create_fs();

	bool list_dir_begin() override;
	String get_next(bool *r_is_dir = nullptr) override;
	void list_dir_end() override;

	// No drives: 0 and an empty name.
	int get_drive_count() override;
	String get_drive(int p_drive) override;

	// The new current directory is what the system makes of the path
	// (absolute, with ".." and links resolved), and must be enterable.
	bool change_dir(String p_dir) override;
	String get_current_dir() override;
	// Permission bits 0775, less the process's creation mask.
	bool make_dir(String p_dir) override;

	// file_exists, rename and remove take relative paths from the process's
	// working directory, not from the accessor's current directory.
	bool file_exists(String p_file) override;
	// 64 bits wide: no wrap beyond 4 GiB.
	uint64_t get_space_left() override;
	Error rename(String p_from, String p_to) override;
	Error remove(String p_name) override;

	// Starts in the process's working directory, made absolute.
	DirAccessDirent();
	~DirAccessDirent();
};

#endif
