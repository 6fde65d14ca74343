// The object files of a file database as the damage tests read and write them: their scrambling, and a fixture whose store saves to a file database in a folder of its own.
#ifndef FILE_DB_SWEEP_H
#define FILE_DB_SWEEP_H

#include <string>

#include "fileio/iapi_db_file.h"
#include "fileio/iapi_db_test_helpers.h"
#include "os/file_access.h"
#include "support/temp_folder.h"

namespace iapi_db_test {

// The scrambling is its own inverse: the key byte follows the offset.
inline std::string scramble(std::string p_bytes) {
	for (size_t i = 0; i < p_bytes.size(); i++) {
		p_bytes[i] = (char)FileAccess::unencrypt((uint8_t)p_bytes[i], (int)(i % FileAccess::SCRAMBLE_KEY_LENGTH));
	}
	return p_bytes;
}

// The store's database: the files of a folder of the test's own.
class FileDBTest : public DBTest {
protected:
	test_support::TempFolder folder;
	IAPI_DB_File *db = nullptr;

	void SetUp() override {
		DBTest::SetUp();
		db = memnew(IAPI_DB_File(ustr(folder.path())));
		store->set_db(db);
	}
	void TearDown() override {
		store->set_db(nullptr);
		memdelete(db);
		DBTest::TearDown();
	}
	// The file that holds the object of the id.
	std::string object_path(int p_id) const { return folder / std::to_string(p_id); }
};

} // namespace iapi_db_test

#endif
