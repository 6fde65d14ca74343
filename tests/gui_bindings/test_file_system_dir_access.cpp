// The GUI file system over the directory driver on a real folder: the factory, listing, entering, creating, renaming, removing, and the absolute-path helpers.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "drivers/libc/dir_access_dirent.h"
#include "drivers/libc/file_access_posix.h"
#include "gui/base/file_system.h"
#include "gui_bindings/file_system_dir_access.h"
#include "os/dir_access.h"
#include "os/memory.h"
#include "support/temp_folder.h"
#include "support/test_support.h"
#include "support/text.h"

using test_support::ReportCapture;
using test_support::S;
using test_support::str;
using test_support::TempFolder;

namespace {

// Runs a GUI file system against a temporary folder and checks its answers against what is on
// disk. SetUp registers the drivers, gets an instance from the factory and moves it into the
// folder, so relative names in the tests start there. The operations that change or open something
// answer true on failure, whereas file_exists answers true when the file is found. The last test
// stands apart from the fixture, because it needs the directory driver to be absent.
class GuiFileSystem : public ::testing::Test {
protected:
	TempFolder folder;
	GUI::FileSystem *fs = nullptr;

	void SetUp() override {
		test_support::ensure_memory_pools();
		FileAccessPosix::set_as_default();
		DirAccessDirent::set_as_default();
		// The directory driver is registered before the factory is used, since a file system
		// constructed without one has no accessor and reports an error.
		FileSystem_DirAccess::set_as_default();
		fs = GUI::FileSystem::instance_func();
		ASSERT_NE(fs, nullptr);
		ASSERT_FALSE(fs->change_dir(S(folder.path())));
	}
	void TearDown() override {
		// TearDown also runs after a fatal failure in SetUp, when the pointer may still be null.
		if (fs) {
			memdelete(fs);
		}
	}

	// Every entry of a listing, directories marked with a trailing "/".
	std::set<std::string> listing() {
		// A set makes the comparison independent of the order in which the directory yields its
		// entries; a repeated name would go unnoticed.
		std::set<std::string> names;
		EXPECT_FALSE(fs->list_dir_begin());
		// The bound turns a listing that never ends into a failed comparison instead of a hang.
		for (int guard = 0; guard < 1000; guard++) {
			bool is_dir = false;
			String name = fs->get_next(&is_dir);
			// An empty name marks the end of the listing.
			if (name.length() == 0) {
				break;
			}
			names.insert(str(name) + (is_dir ? "/" : ""));
		}
		fs->list_dir_end();
		return names;
	}
};

// Clears the directory driver's factory, as a process without one has it.
struct NoDirDriver : DirAccess {
	// Nothing here puts the factory back; the fixture's SetUp registers the driver again for its
	// own tests.
	static void clear() { instance_func = nullptr; }
};

} // namespace

TEST_F(GuiFileSystem, TheFactoryMakesFileSystemsThatStartWhereADirectoryAccessorStarts) {
	EXPECT_EQ(GUI::FileSystem::instance_func, &FileSystem_DirAccess::create_fs);
	GUI::FileSystem *other = GUI::FileSystem::instance_func();
	DirAccess *d = DirAccess::create();
	ASSERT_NE(other, nullptr);
	ASSERT_NE(d, nullptr);
	EXPECT_EQ(str(other->get_current_dir()), str(d->get_current_dir()));
	// Each browses on its own.
	EXPECT_EQ(str(fs->get_current_dir()), folder.path());
	// Only fs was moved in SetUp, so a current directory shared between instances would show up
	// here.
	EXPECT_NE(str(other->get_current_dir()), folder.path());
	memdelete(d);
	memdelete(other);
}

TEST_F(GuiFileSystem, AListingNamesEveryEntryAndMarksDirectories) {
	folder.write("a.txt", "a");
	folder.write("b.cfg", "");
	folder.make_dir("sub");
	EXPECT_EQ(listing(), (std::set<std::string>{ "./", "../", "a.txt", "b.cfg", "sub/" }));
	EXPECT_EQ(fs->get_drive_count(), 0);
	EXPECT_EQ(str(fs->get_drive(0)), "");
}

TEST_F(GuiFileSystem, ChangingMakingAndTestingAnswerTrueOnFailure) {
	folder.write("file", "x");
	EXPECT_FALSE(fs->make_dir("made"));
	EXPECT_TRUE(folder.exists("made"));
	// The second attempt fails because the directory now exists.
	EXPECT_TRUE(fs->make_dir("made"));
	EXPECT_TRUE(fs->change_dir("missing"));
	// A failed change must leave the current directory as it was.
	EXPECT_EQ(str(fs->get_current_dir()), folder.path());
	EXPECT_FALSE(fs->change_dir("made"));
	EXPECT_EQ(str(fs->get_current_dir()), folder / "made");
	EXPECT_FALSE(fs->change_dir(".."));
	// Names are the directory driver's to resolve: absolute ones name the same file from anywhere.
	EXPECT_TRUE(fs->file_exists(S(folder / "file")));
	// A directory exists under this name, but it does not count as a file.
	EXPECT_FALSE(fs->file_exists(S(folder / "made")));
	EXPECT_FALSE(fs->file_exists(S(folder / "nothing")));
}

TEST_F(GuiFileSystem, RenameAndRemoveReachTheDisk) {
	folder.write("old.txt", "kept bytes");
	folder.make_dir("empty");
	EXPECT_FALSE(fs->rename(S(folder / "old.txt"), S(folder / "new.txt")));
	EXPECT_FALSE(folder.exists("old.txt"));
	EXPECT_EQ(folder.read("new.txt"), "kept bytes");
	EXPECT_FALSE(fs->remove(S(folder / "new.txt")));
	EXPECT_FALSE(folder.exists("new.txt"));
	// The same call removes an empty directory as well as a file.
	EXPECT_FALSE(fs->remove(S(folder / "empty")));
	EXPECT_FALSE(folder.exists("empty"));
	// Failures answer true and change nothing.
	ReportCapture capture;
	EXPECT_TRUE(fs->rename(S(folder / "absent"), S(folder / "other")));
	EXPECT_TRUE(fs->remove(S(folder / "absent")));
	EXPECT_FALSE(folder.exists("other"));
}

TEST_F(GuiFileSystem, AbsoluteDirectoriesLeaveTheCurrentDirectoryAlone) {
	folder.make_dir("a/b");
	ASSERT_FALSE(fs->change_dir("a/b"));
	struct Case {
		const char *dir;
		std::string expected;
	};
	const Case cases[] = {
		{ "..", folder / "a" },
		{ "missing", folder / "a/b" },
		{ ".", folder / "a/b" },
		{ "../..", folder.path() },
	};
	// The cases share one file system, so a directory left behind by one would spoil the next: if
	// ".." stayed in a, then "." would give a instead of a/b. A directory that cannot be entered
	// yields the current one.
	for (const Case &c : cases) {
		EXPECT_EQ(str(fs->get_abs_dir_path(c.dir)), c.expected) << c.dir;
		EXPECT_EQ(str(fs->get_current_dir()), folder / "a/b") << c.dir;
	}
}

TEST_F(GuiFileSystem, AbsoluteFilePathsJoinTheDirectoryAndTheName) {
	folder.make_dir("sub");
	struct Case {
		const char *path;
		std::string expected;
	};
	const Case cases[] = {
		{ "sub/file.txt", folder / "sub/file.txt" },
		{ "sub/", folder / "sub/" },
		{ "file.txt", folder / "file.txt" },
		{ "/etc", "/etc" },
		{ "missing/x", folder / "x" },
	};
	// The directory part is resolved and the name appended without having to exist. "sub/" has an
	// empty name and keeps its slash, while "missing/x" loses its unknown directory and becomes x
	// in the current one.
	for (const Case &c : cases) {
		EXPECT_EQ(str(fs->get_abs_file_path(c.path)), c.expected) << c.path;
		EXPECT_EQ(str(fs->get_current_dir()), folder.path()) << c.path;
	}
}

TEST(GuiFileSystemWithoutDriver, AFileSystemWithoutAnAccessorReportsAndAnswersFailure) {
	test_support::ensure_memory_pools();
	// Must come before the constructor, which is where the accessor is obtained and its absence
	// reported.
	NoDirDriver::clear();
	ReportCapture capture;
	FileSystem_DirAccess fs;
	EXPECT_EQ(capture.single(), "Condition ' !dir_access ' failed.");
	EXPECT_TRUE(fs.list_dir_begin());
	bool is_dir = true;
	EXPECT_EQ(str(fs.get_next(&is_dir)), "");
	fs.list_dir_end();
	EXPECT_TRUE(fs.change_dir("/"));
	EXPECT_EQ(str(fs.get_current_dir()), "");
	EXPECT_TRUE(fs.make_dir("x"));
	// False is the failure answer here, since true would mean the file was found.
	EXPECT_FALSE(fs.file_exists("/etc/passwd"));
	EXPECT_TRUE(fs.rename("a", "b"));
	EXPECT_TRUE(fs.remove("a"));
	EXPECT_EQ(fs.get_drive_count(), 0);
}
