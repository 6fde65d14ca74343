// FileReplacement: the save through a temporary file, checked write by write and at the close, then renamed over the old file.
#include "fileio/file_replacement.h"

#include "os/access_owner.h"
#include "os/dir_access.h"
#include "os/file_access.h"
#include "os/memory.h"

String FileReplacement::temporary_path(const String &p_path, int p_which) {
	String name = p_path + ".saving";
	return p_which > 0 ? name + "." + String::num(p_which, 0) : name;
}

bool FileReplacement::is_temporary(const String &p_name) {
	const String mark = ".saving";
	int at = p_name.find_last(mark);
	if (at < 0) {
		return false;
	}
	int after = at + mark.length();
	String rest = p_name.substr(after, p_name.length() - after);
	int which = 0;
	return rest.empty() || (rest[0] == '.' && rest.substr(1, rest.length() - 1).to_plain_int(which) && which > 0);
}

bool FileReplacement::can_replace(const String &p_path, FileAccess *p_file) {
	DirAccessRef da(DirAccess::create());
	if (!da) {
		return true; // the rename will fail and say so
	}
	if (!da->change_dir(p_path)) {
		return false; // a directory
	}
	if (!da->file_exists(p_path)) {
		return true; // nothing there yet
	}
	// Something that is not a directory: only a regular file may be replaced.
	FileAccessRef own(p_file ? nullptr : FileAccess::create());
	FileAccess *probe = p_file ? p_file : own.get();
	return !probe || probe->file_exists(p_path);
}

FileReplacement::FileReplacement(FileAccess *p_file) :
		file(p_file) {
	if (!file) {
		file = FileAccess::create();
		owns_file = file != nullptr;
	}
}

FileReplacement::~FileReplacement() {
	abandon();
	if (owns_file) {
		memdelete(file);
	}
}

Error FileReplacement::open(String p_path, ScriptErrors::Watch p_since) {
	if (!file) {
		return ERR_FILE_CANT_OPEN;
	}
	abandon();
	path = p_path;
	script_errors = p_since;
	// Taken names belong to other saves of the path (running, nested or
	// abandoned by a process that ended) or to someone else: never reused.
	Error err = ERR_ALREADY_EXISTS;
	for (int which = 0; which < MAX_TEMPORARIES && err == ERR_ALREADY_EXISTS; which++) {
		temporary = temporary_path(p_path, which);
		err = file->open_new(temporary);
	}
	writing = err == OK;
	return err;
}

void FileReplacement::remove_temporary() {
	DirAccessRef da(DirAccess::create());
	if (da) {
		da->remove(temporary);
	}
}

Error FileReplacement::commit(int64_t p_expected_length) {
	if (!writing) {
		return ERR_FILE_CANT_WRITE;
	}
	writing = false;
	// A write that came up short anywhere, then the last buffer's flush at the close.
	Error err = file->get_error();
	file->close();
	if (err == OK) {
		err = file->get_error();
	}
	if (err == OK && script_errors.seen()) {
		err = ERR_FILE_CANT_WRITE;
	}
	if (err == OK && p_expected_length >= 0) {
		// A driver that lost bytes without a word shows it as a short file.
		err = file->open(temporary, FileAccess::READ);
		if (err == OK && (int64_t)file->get_len() != p_expected_length) {
			err = ERR_FILE_CANT_WRITE;
		}
		file->close();
	}
	if (err == OK) {
		DirAccessRef da(DirAccess::create());
		err = da ? da->rename(temporary, path) : ERR_FILE_CANT_WRITE;
	}
	if (err != OK) {
		remove_temporary();
		return ERR_FILE_CANT_WRITE;
	}
	return OK;
}

void FileReplacement::abandon() {
	if (!writing) {
		return;
	}
	writing = false;
	file->close();
	remove_temporary();
}
