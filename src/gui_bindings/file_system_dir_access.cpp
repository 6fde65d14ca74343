// FileSystem_DirAccess: each call handed to the owned directory accessor, rename and remove included.
#include "gui_bindings/file_system_dir_access.h"

#include "os/dir_access.h"
#include "os/memory.h"
#include "types/typedefs.h"

FileSystem_DirAccess::FileSystem_DirAccess() {
	dir_access = DirAccess::create();
	// A missing accessor is reported once, here; the object stays usable, and each method tests
	// the pointer and gives its fallback answer.
	if (!dir_access) {
		ERR_PRINT("Condition ' !dir_access ' failed.");
	}
}

FileSystem_DirAccess::~FileSystem_DirAccess() {
	if (dir_access) {
		memdelete(dir_access);
	}
}

GUI::FileSystem *FileSystem_DirAccess::create_fs() {
	return memnew(FileSystem_DirAccess);
}

void FileSystem_DirAccess::set_as_default() {
	// Only the function's address is stored; no accessor is created until the factory is called.
	GUI::FileSystem::instance_func = &FileSystem_DirAccess::create_fs;
}

bool FileSystem_DirAccess::list_dir_begin() {
	// True means the listing could not begin, so a caller that checks it does not go on to read
	// entries.
	return dir_access ? dir_access->list_dir_begin() : true;
}

String FileSystem_DirAccess::get_next(bool *r_is_dir) {
	// Without an accessor r_is_dir is not written, so test the name for empty before reading the
	// flag.
	return dir_access ? dir_access->get_next(r_is_dir) : String();
}

void FileSystem_DirAccess::list_dir_end() {
	if (dir_access) {
		dir_access->list_dir_end();
	}
}

int FileSystem_DirAccess::get_drive_count() {
	return dir_access ? dir_access->get_drive_count() : 0;
}

String FileSystem_DirAccess::get_drive(int p_drive) {
	return dir_access ? dir_access->get_drive(p_drive) : String();
}

bool FileSystem_DirAccess::change_dir(String p_dir) {
	return dir_access ? dir_access->change_dir(p_dir) : true;
}

String FileSystem_DirAccess::get_current_dir() {
	return dir_access ? dir_access->get_current_dir() : String();
}

bool FileSystem_DirAccess::make_dir(String p_dir) {
	return dir_access ? dir_access->make_dir(p_dir) : true;
}

bool FileSystem_DirAccess::file_exists(String p_file) {
	// Here false means not found, not success as in the calls that change something.
	return dir_access ? dir_access->file_exists(p_file) : false;
}

// The directory service answers an Error; this interface answers true on failure.
bool FileSystem_DirAccess::rename(String p_from, String p_to) {
	// The comparison binds tighter than the conditional, so it applies to the accessor's answer
	// alone: OK becomes false, any other Error true. make_dir and change_dir need no such
	// conversion and pass the accessor's answer through.
	return dir_access ? dir_access->rename(p_from, p_to) != OK : true;
}

bool FileSystem_DirAccess::remove(String p_name) {
	return dir_access ? dir_access->remove(p_name) != OK : true;
}
