// The directory driver over POSIX directory streams, stat and mkdir.
#include "drivers/libc/dir_access_dirent.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "drivers/libc/system_text.h"
#include "os/memory.h"

DirAccess *DirAccessDirent::create_fs() {
	return memnew(DirAccessDirent);
}

void DirAccessDirent::set_as_default() {
	instance_func = create_fs;
}

String DirAccessDirent::path_in_current_dir(const String &p_path) const {
	if (p_path.length() > 0 && p_path[0] == '/') {
		return p_path;
	}
	return current_dir + "/" + p_path;
}

bool DirAccessDirent::list_dir_begin() {
	list_dir_end();
	dir_stream = opendir(current_dir.utf8().get_data());
	return dir_stream == nullptr;
}

String DirAccessDirent::get_next(bool *r_is_dir) {
	if (!dir_stream) {
		return "";
	}
	struct dirent *entry = readdir(dir_stream);
	if (!entry) {
		list_dir_end();
		return "";
	}
	String name = system_text_decode(entry->d_name);
	if (r_is_dir) {
		if (entry->d_type == DT_DIR || entry->d_type == DT_REG) {
			// The listing itself says what the entry is: no look-up needed.
			*r_is_dir = entry->d_type == DT_DIR;
		} else {
			// Links and file systems that do not say: examined through the open
			// stream by the entry's own bytes, which a name decoded from
			// invalid UTF-8 could not give back.
			struct stat st;
			*r_is_dir = fstatat(dirfd(dir_stream), entry->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
		}
	}
	return name;
}

void DirAccessDirent::list_dir_end() {
	if (dir_stream) {
		closedir(dir_stream);
		dir_stream = nullptr;
	}
}

int DirAccessDirent::get_drive_count() {
	return 0;
}

String DirAccessDirent::get_drive(int p_drive) {
	(void)p_drive;
	return "";
}

bool DirAccessDirent::change_dir(String p_dir) {
	String fixed = fix_path(p_dir);
	if (fixed.length() == 0) {
		return true; // entering "" fails, as the system's own change of directory does
	}
	String path = path_in_current_dir(fixed);
	char *resolved = realpath(path.utf8().get_data(), nullptr);
	if (!resolved) {
		return true;
	}
	// What entering the directory would need: a directory we may search.
	struct stat st;
	bool enterable = stat(resolved, &st) == 0 && S_ISDIR(st.st_mode) && access(resolved, X_OK) == 0;
	if (enterable) {
		current_dir = system_text_decode(resolved);
	}
	free(resolved);
	return !enterable;
}

String DirAccessDirent::get_current_dir() {
	return current_dir;
}

bool DirAccessDirent::make_dir(String p_dir) {
	String path = path_in_current_dir(fix_path(p_dir));
	return mkdir(path.utf8().get_data(), 0775) != 0;
}

bool DirAccessDirent::file_exists(String p_file) {
	String path = fix_path(p_file);
	struct stat st;
	return stat(path.utf8().get_data(), &st) == 0 && !S_ISDIR(st.st_mode);
}

uint64_t DirAccessDirent::get_space_left() {
	struct statvfs vfs;
	if (statvfs(current_dir.utf8().get_data(), &vfs) != 0) {
		return ~(uint64_t)0;
	}
	// Free blocks are counted in fragment-size units; all of them, the super-user's reserve included.
	return (uint64_t)vfs.f_bfree * (uint64_t)vfs.f_frsize;
}

Error DirAccessDirent::rename(String p_from, String p_to) {
	String from = fix_path(p_from);
	String to = fix_path(p_to);
	return ::rename(from.utf8().get_data(), to.utf8().get_data()) == 0 ? OK : FAILED;
}

Error DirAccessDirent::remove(String p_name) {
	String path = fix_path(p_name);
	CharString bytes = path.utf8();
	// The entry itself: a link is unlinked, never taken for the directory it names.
	struct stat st;
	if (lstat(bytes.get_data(), &st) != 0) {
		return FAILED;
	}
	int err = S_ISDIR(st.st_mode) ? rmdir(bytes.get_data()) : unlink(bytes.get_data());
	return err == 0 ? OK : FAILED;
}

DirAccessDirent::DirAccessDirent() {
	current_dir = ".";
	change_dir(".");
}

DirAccessDirent::~DirAccessDirent() {
	list_dir_end();
}
