// The save through a temporary on real files: the temporary is a new, private, locked file of a free name that fits the file system, what is not an ended save's temporary is left alone under its names, saves of one path that overlap each rename a whole file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "drivers/libc/dir_access_dirent.h"
#include "drivers/libc/file_access_posix.h"
#include "fileio/file_replacement.h"
#include "os/file_access.h"
#include "support/file_size_limit.h"
#include "support/temp_folder.h"
#include "support/test_support.h"
#include "support/text.h"

using test_support::is_regular_file;
using test_support::link_target;
using test_support::names_in_folder;
using test_support::ReportCapture;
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

// A name that would pass 255 bytes with its suffix keeps the suffix and as
// many whole characters of the file name as fit; the folders are kept whole.
TEST_F(FileReplacementTest, TheTemporarysNameIsCutToFitAFileName) {
	std::string e_acute = "\xc3\xa9";
	std::string accents;
	for (int i = 0; i < 127; i++) {
		accents += e_acute;
	}
	struct Case {
		std::string name;
		int which;
		std::string expected; // the model: the name's first characters, suffix kept
	} cases[] = {
		{ std::string(248, 'n'), 0, std::string(248, 'n') + ".saving" },
		{ std::string(248, 'n'), 1, std::string(246, 'n') + ".saving.1" },
		{ std::string(249, 'n'), 0, std::string(248, 'n') + ".saving" },
		{ std::string(255, 'n'), 0, std::string(248, 'n') + ".saving" },
		{ std::string(255, 'n'), 999, std::string(244, 'n') + ".saving.999" },
		{ std::string(246, 'n'), 9, std::string(246, 'n') + ".saving.9" },
		{ std::string(246, 'n'), 10, std::string(245, 'n') + ".saving.10" },
		// 255 bytes: "a" and 127 two-byte characters; 248 bytes of room end inside one.
		{ "a" + accents, 0, "a" + accents.substr(0, 246) + ".saving" },
		{ accents, 0, accents.substr(0, 248) + ".saving" },
	};
	for (const Case &c : cases) {
		std::string what = std::to_string(c.name.size()) + " bytes, name " + std::to_string(c.which);
		String temporary = FileReplacement::temporary_path(String::utf8(("/saves/" + c.name).c_str()), c.which);
		EXPECT_EQ(str(temporary), "/saves/" + c.expected) << what;
		EXPECT_LE(str(temporary).size(), 7u + 255u) << what;
		EXPECT_TRUE(FileReplacement::is_temporary(temporary)) << what;
	}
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

// The link is no temporary of a save: it keeps its name, and the ended
// save's temporary below it keeps the numbering whole while it stands.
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

// Someone else's entries under a temporary's names are no ended save's
// temporaries: a folder, a FIFO (never opened: its open would wait), links to
// anything; they stay, and the save writes under the first free name.
TEST_F(FileReplacementTest, WhatIsNoTemporaryOfASaveIsLeftUnderItsNames) {
	std::string path = folder / "values";
	folder.write("target", "kept");
	std::string names[] = { "values.saving", "values.saving.1", "values.saving.2", "values.saving.3" };
	folder.make_dir(names[0]);
	ASSERT_EQ(mkfifo((folder / names[1]).c_str(), 0600), 0);
	ASSERT_EQ(symlink((folder / "target").c_str(), (folder / names[2]).c_str()), 0);
	ASSERT_EQ(symlink((folder / "absent").c_str(), (folder / names[3]).c_str()), 0);
	FileReplacement save;
	ASSERT_EQ(save.open(S(path)), OK);
	EXPECT_TRUE(is_regular_file(folder / "values.saving.4"));
	write_text(save, "v");
	ASSERT_EQ(save.commit(), OK);
	EXPECT_EQ(folder.read("values"), "v");
	EXPECT_EQ(folder.read("target"), "kept");
	EXPECT_FALSE(folder.exists("absent")) << "a dangling link's target is not made";
	EXPECT_EQ(names_in_folder(folder.path()),
			(std::vector<std::string>{ "target", "values", names[0], names[1], names[2], names[3] }));
}

// A running save holds a lock on its temporary, which tells it from what an
// ended save left.
TEST_F(FileReplacementTest, ATemporaryIsLockedWhileItIsWritten) {
	std::string path = folder / "values";
	FileReplacement save;
	ASSERT_EQ(save.open(S(path)), OK);
	write_text(save, "v");
	int other = open((path + ".saving").c_str(), O_RDONLY);
	ASSERT_GE(other, 0);
	EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0);
	close(other);
	ASSERT_EQ(save.commit(), OK);
	EXPECT_EQ(names_in_folder(folder.path()), std::vector<std::string>{ "values" });
}

// While it is written the temporary is the saving process's alone (0600,
// whatever the umask and the replaced file's mode): no one can open it and
// read what comes after.
TEST_F(FileReplacementTest, ATemporaryIsPrivateWhileItIsWritten) {
	std::string path = folder / "secret.cfg";
	folder.write("secret.cfg", "old");
	ASSERT_EQ(chmod(path.c_str(), 0644), 0);
	mode_t mask = umask(0);
	FileReplacement save;
	Error err = save.open(S(path));
	umask(mask);
	ASSERT_EQ(err, OK);
	write_text(save, "password=1");
	struct stat st;
	ASSERT_EQ(lstat((path + ".saving").c_str(), &st), 0);
	EXPECT_EQ(st.st_mode & 07777, 0600u);
	ASSERT_EQ(save.commit(), OK);
	ASSERT_EQ(lstat(path.c_str(), &st), 0);
	EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST_F(FileReplacementTest, ASaveReclaimsTheTemporariesOfEndedSavesAndTakesTheFirstName) {
	std::string path = folder / "values";
	folder.write("values.saving", "left by a killed save");
	folder.write("values.saving.1", "left by another");
	FileReplacement save;
	ASSERT_EQ(save.open(S(path)), OK);
	EXPECT_EQ(names_in_folder(folder.path()), std::vector<std::string>{ "values.saving" });
	write_text(save, "v");
	ASSERT_EQ(save.commit(), OK);
	EXPECT_EQ(names_in_folder(folder.path()), std::vector<std::string>{ "values" });
}

TEST_F(FileReplacementTest, ASaveInAFolderThatIsNotThereOrOnAnOpenStreamCannotOpen) {
	FileReplacement missing;
	EXPECT_EQ(missing.open(S(folder / "no/such")), ERR_FILE_CANT_OPEN);
	EXPECT_EQ(missing.commit(), ERR_FILE_CANT_WRITE);

	FileAccessPosix f;
	ASSERT_EQ(f.open(S(folder / "a"), FileAccess::WRITE), OK);
	FileReplacement busy(&f);
	ReportCapture capture;
	EXPECT_EQ(busy.open(S(folder / "b")), ERR_ALREADY_IN_USE) << "an open stream stays as it is";
	EXPECT_EQ(capture.single(), "Condition ' f ' failed. returned: ERR_ALREADY_IN_USE");
	EXPECT_TRUE(f.is_open());
	EXPECT_EQ(names_in_folder(folder.path()), std::vector<std::string>{ "a" });
}
