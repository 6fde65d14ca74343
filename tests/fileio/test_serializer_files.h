// Test fixture for the file forms: the POSIX file driver, counting its opens.
#ifndef TEST_SERIALIZER_FILES_H
#define TEST_SERIALIZER_FILES_H

#include "drivers/libc/file_access_posix.h"

namespace test_files {

// The engine's POSIX file driver, counting its opens so that tests can see
// whether a caller touched it.
class CountingFile : public FileAccessPosix {
public:
	int open_count = 0;

	Error open(String p_path, int p_mode_flags) override {
		open_count++;
		return FileAccessPosix::open(p_path, p_mode_flags);
	}
};

} // namespace test_files

#endif
