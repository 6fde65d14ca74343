// A directory accessor with nothing of its own: every operation answers at once, to reach the base's own code or an owner's.
#ifndef BARE_DIR_ACCESS_H
#define BARE_DIR_ACCESS_H

#include "os/dir_access.h"

namespace os_test {

class BareDir : public DirAccess {
public:
	bool list_dir_begin() override { return true; }
	String get_next(bool *) override { return ""; }
	void list_dir_end() override {}
	int get_drive_count() override { return 0; }
	String get_drive(int) override { return ""; }
	bool change_dir(String) override { return true; }
	String get_current_dir() override { return ""; }
	bool make_dir(String) override { return true; }
	bool file_exists(String) override { return false; }
	uint64_t get_space_left() override { return 0; }
	Error rename(String, String) override { return FAILED; }
	Error remove(String) override { return FAILED; }
};

} // namespace os_test

#endif
