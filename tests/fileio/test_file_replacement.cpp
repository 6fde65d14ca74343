// The save through a temporary on real files: the temporary is a new file of a free name, links under its names are left alone, saves of one path that overlap each rename a whole file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "drivers/libc/dir_access_dirent.h"
#include "drivers/libc/file_access_posix.h"
#include "fileio/file_replacement.h"
#include "os/file_access.h"
#include "support/file_size_limit.h"
#include "support/temp_folder.h"
#include "support/text.h"

using test_support::is_regular_file;
using test_support::link_target;
using test_support::names_in_folder;
using test_support::TempFolder;

namespace {

using test_support::S;
using test_support::str;

void write_text(FileReplacement &p_save, const std::string &p_text) {
	p_save.get_file()->store_buffer((const uint8_t *)p_text.data(), (int32_t)p_text.size());
}

class FileReplacementTest : public ::testing::Test {
protected:
	TempFolder folder;

	void SetUp() override {
		FileAccessPosix::set_as_default();
		DirAccessDirent::set_as_default();
	}
};

} // namespace

TEST_F(FileReplacementTest, TheTemporaryIsNamedAfterThePath) {
	EXPECT_EQ(str(FileReplacement::temporary_path("a/b.cfg")), "a/b.cfg.saving");
	EXPECT_EQ(str(FileReplacement::temporary_path("a/b.cfg", 0)), "a/b.cfg.saving");
	EXPECT_EQ(str(FileReplacement::temporary_path("a/b.cfg", 1)), "a/b.cfg.saving.1");
	EXPECT_EQ(str(FileReplacement::temporary_path("a/b.cfg", 27)), "a/b.cfg.saving.27");
}

TEST_F(FileReplacementTest, TemporaryNamesAreToldFromOthers) {
	struct Case {
		const char *name;
		bool temporary;
	} cases[] = {
		{ "map_3.saving", true },
		{ "map_3.saving.1", true },
		{ "map_3.saving.999", true },
		{ ".saving", true },
		{ "map_3", false },
		{ "map_3.saving.", false },
		{ "map_3.saving.0", false },
		{ "map_3.saving.x", false },
		{ "map_3.saving.1.2", false },
		{ "map_3.savings", false },
		{ "map_3.saving2", false },
		{ "saving", false },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(FileReplacement::is_temporary(c.name), c.temporary) << c.name;
	}
}

TEST_F(FileReplacementTest, ASaveWritesTheNewFileUnderTheFirstFreeNameAndLeavesTheOthersAsTheyWere) {
	std::string path = folder / "game.cfg";
	folder.write("game.cfg", "old");
	folder.write("victim", "someone else's");
	folder.write("game.cfg.saving", "left by a save that never ended");
	ASSERT_EQ(symlink((folder / "victim").c_str(), (folder / "game.cfg.saving.1").c_str()), 0);

	FileReplacement save;
	ASSERT_EQ(save.open(S(path)), OK);
	EXPECT_TRUE(is_regular_file(folder / "game.cfg.saving.2")) << "the first name nothing stands at";
	write_text(save, "new");
	ASSERT_EQ(save.commit(3), OK);

	EXPECT_TRUE(is_regular_file(path));
	EXPECT_EQ(folder.read("game.cfg"), "new");
	EXPECT_EQ(folder.read("victim"), "someone else's") << "nothing is written through a link";
	EXPECT_EQ(link_target(folder / "game.cfg.saving.1"), folder / "victim");
	EXPECT_EQ(folder.read("game.cfg.saving"), "left by a save that never ended");
	EXPECT_EQ(names_in_folder(folder.path()),
			(std::vector<std::string>{ "game.cfg", "game.cfg.saving", "game.cfg.saving.1", "victim" }));
}

TEST_F(FileReplacementTest, ALinkToAFolderOrToNothingUnderTheNameIsPassedBy) {
	std::string path = folder / "values";
	folder.make_dir("elsewhere");
	ASSERT_EQ(symlink((folder / "elsewhere").c_str(), (folder / "values.saving").c_str()), 0);
	ASSERT_EQ(symlink((folder / "elsewhere/made").c_str(), (folder / "values.saving.1").c_str()), 0);
	FileReplacement save;
	ASSERT_EQ(save.open(S(path)), OK);
	write_text(save, "v");
	ASSERT_EQ(save.commit(), OK);
	EXPECT_EQ(folder.read("values"), "v");
	EXPECT_EQ(names_in_folder(folder / "elsewhere"), std::vector<std::string>{}) << "no file is made where a link points";
}

TEST_F(FileReplacementTest, OverlappingSavesOfOnePathEachMoveAWholeFileOntoIt) {
	std::string path = folder / "game.cfg";
	folder.write("game.cfg", "old");
	FileReplacement outer;
	ASSERT_EQ(outer.open(S(path)), OK);
	write_text(outer, "outer, first half; ");
	{
		FileReplacement inner;
		ASSERT_EQ(inner.open(S(path)), OK);
		write_text(inner, "inner, whole");
		ASSERT_EQ(inner.commit(), OK);
	}
	EXPECT_EQ(folder.read("game.cfg"), "inner, whole");
	write_text(outer, "second half");
	ASSERT_EQ(outer.commit(), OK);
	EXPECT_EQ(folder.read("game.cfg"), "outer, first half; second half");
	EXPECT_EQ(names_in_folder(folder.path()), std::vector<std::string>{ "game.cfg" });
}

TEST_F(FileReplacementTest, AnAbandonedSaveRemovesOnlyItsOwnTemporary) {
	std::string path = folder / "values";
	FileReplacement first;
	ASSERT_EQ(first.open(S(path)), OK);
	{
		FileReplacement second;
		ASSERT_EQ(second.open(S(path)), OK);
		write_text(second, "dropped");
	}
	EXPECT_EQ(names_in_folder(folder.path()), std::vector<std::string>{ "values.saving" });
	write_text(first, "kept");
	ASSERT_EQ(first.commit(), OK);
	EXPECT_EQ(folder.read("values"), "kept");
	EXPECT_EQ(names_in_folder(folder.path()), std::vector<std::string>{ "values" });
}

TEST_F(FileReplacementTest, ASaveWhoseEveryNameIsTakenIsRefusedAndKeepsTheOldFile) {
	std::string path = folder / "values";
	folder.write("values", "old");
	for (int i = 0; i < FileReplacement::MAX_TEMPORARIES; i++) {
		ASSERT_EQ(symlink("nowhere", str(FileReplacement::temporary_path(S(path), i)).c_str()), 0) << i;
	}
	FileReplacement save;
	EXPECT_EQ(save.open(S(path)), ERR_ALREADY_EXISTS);
	EXPECT_EQ(save.commit(), ERR_FILE_CANT_WRITE);
	EXPECT_EQ(folder.read("values"), "old");
	EXPECT_EQ(names_in_folder(folder.path()).size(), (size_t)FileReplacement::MAX_TEMPORARIES + 1);
	EXPECT_FALSE(test_support::path_exists(folder / "nowhere"));
}
