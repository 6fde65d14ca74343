// FileReplacement: one save carried out by its file access, committed or abandoned exactly once.
#include "fileio/file_replacement.h"

#include "os/file_access.h"
#include "os/memory.h"
#include "types/no_raise_scope.h"

FileReplacement::FileReplacement(FileAccess *p_file) :
		file(p_file) {
	if (!file) {
		file = FileAccess::create();
		owns_file = file != nullptr;
	}
}

FileReplacement::~FileReplacement() {
	// A script's stream closes through script code, here perhaps while a Lua
	// error unwinds the save.
	NoRaiseScope no_raise;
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
	Error err = file->open_replacement(p_path);
	writing = err == OK;
	return err;
}

Error FileReplacement::commit(int64_t p_expected_length) {
	if (!writing) {
		return ERR_FILE_CANT_WRITE;
	}
	if (script_errors.seen()) {
		abandon(); // the content lacks what the failed script code did not give
		return ERR_FILE_CANT_WRITE;
	}
	// Still writing while the stream commits: a script's stream commits
	// through its own calls, and a Lua error that unwinds them leaves the
	// save to the destructor, which abandons (closes) it.
	ScriptErrors::Watch committing;
	Error err = file->commit_replacement(path, p_expected_length);
	close_if_left_open(committing);
	writing = false;
	// A stream of a script's own runs script code in its close too.
	return err == OK && !script_errors.seen() ? OK : ERR_FILE_CANT_WRITE;
}

void FileReplacement::abandon() {
	if (!writing) {
		return;
	}
	// (As in commit: an abandon that a Lua error unwinds is done again by
	// the destructor, where no script error may leave.)
	ScriptErrors::Watch abandoning;
	file->abandon_replacement(path);
	close_if_left_open(abandoning);
	writing = false;
}

void FileReplacement::close_if_left_open(const ScriptErrors::Watch &p_call) {
	// A script's stream whose own code failed in the call (an error where
	// its close was looked up or began, given to the script afterwards) may
	// still be open: the save is over either way, so it is closed once more.
	if (p_call.seen() && file->is_open()) {
		file->close();
	}
}
