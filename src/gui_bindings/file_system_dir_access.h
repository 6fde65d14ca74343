// FileSystem_DirAccess: the GUI file system over the engine's directory service, and the factory that start-up installs for the toolkit.
#ifndef FILE_SYSTEM_DIR_ACCESS_H
#define FILE_SYSTEM_DIR_ACCESS_H

#include "gui/base/file_system.h"

class DirAccess;

// Every operation forwards to a directory accessor of the installed driver,
// which this object owns. Without one (no driver installed), listings are
// empty, paths are empty and every change answers failure.
class FileSystem_DirAccess : public GUI::FileSystem {
	DirAccess *dir_access;

public:
	bool list_dir_begin() override;
	String get_next(bool *r_is_dir) override;
	void list_dir_end() override;
	int get_drive_count() override;
	String get_drive(int p_drive) override;
	bool change_dir(String p_dir) override;
	String get_current_dir() override;
	bool make_dir(String p_dir) override;
	bool file_exists(String p_file) override;
	bool rename(String p_from, String p_to) override;
	bool remove(String p_name) override;

	// A new file system, owned by the caller.
	static GUI::FileSystem *create_fs();
	// Installs create_fs as the toolkit's factory.
	static void set_as_default();

	FileSystem_DirAccess();
	~FileSystem_DirAccess() override;
	FileSystem_DirAccess(const FileSystem_DirAccess &) = delete;
	FileSystem_DirAccess &operator=(const FileSystem_DirAccess &) = delete;
};

#endif
