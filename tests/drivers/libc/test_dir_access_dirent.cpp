// The dirent directory driver on a real folder: listing, current directories, creation, removal, copy, free space.
#include <gtest/gtest.h>

#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <string>

#include "drivers/libc/dir_access_dirent.h"
#include "drivers/libc/file_access_posix.h"
#include "os/memory.h"
#include "support/temp_folder.h"
#include "support/test_support.h"
#include "support/text.h"

using test_support::ReportCapture;
using test_support::TempFolder;

namespace {

using test_support::S;
using test_support::str;

// Gives an empty string when getcwd fails, for instance when the path does not fit the 4096 bytes
// with its terminator.
std::string process_cwd() {
	char buf[4096];
	return getcwd(buf, sizeof(buf)) ? buf : "";
}

// Every entry of a listing with its directory flag ("name/" for directories).
std::multiset<std::string> list(DirAccess &p_dir) {
	// A multiset keeps repeats, so an entry handed out twice makes the comparison fail instead of
	// disappearing.
	std::multiset<std::string> names;
	// list_dir_begin() answers true on failure, so a false result means that the listing is open.
	EXPECT_FALSE(p_dir.list_dir_begin());
	while (true) {
		bool is_dir = false;
		String name = p_dir.get_next(&is_dir);
		// The empty name is the only end mark, and an entry's name cannot be empty.
		if (name.length() == 0) {
			break;
		}
		names.insert(str(name) + (is_dir ? "/" : ""));
	}
	return names;
}

// Runs the body with the process in another working directory, then goes back.
struct InProcessDir {
	// Filled before the constructor's body changes the directory; the destructor needs it to go
	// back. The working directory belongs to the whole process, so leaving it changed would affect
	// later tests.
	std::string saved;
	explicit InProcessDir(const std::string &p_dir) : saved(process_cwd()) { EXPECT_EQ(chdir(p_dir.c_str()), 0); }
	~InProcessDir() { EXPECT_EQ(chdir(saved.c_str()), 0); }
};

} // namespace

TEST(DirAccessDirent, CreateGivesAnAccessorOnceInstalled) {
	DirAccessDirent::set_as_default();
	DirAccess *d = DirAccess::create();
	ASSERT_NE(d, nullptr);
	EXPECT_NE(dynamic_cast<DirAccessDirent *>(d), nullptr);
	// create() hands over an object made with the engine's allocator, so the caller frees it with
	// memdelete.
	memdelete(d);
}

TEST(DirAccessDirent, StartsInTheProcessDirectoryMadeAbsolute) {
	DirAccessDirent d;
	EXPECT_EQ(str(d.get_current_dir()), process_cwd());
	EXPECT_EQ(d.get_current_dir()[0], '/');
}

TEST(DirAccessDirent, ListingGivesEveryEntryWithItsKindThenEmptyForever) {
	TempFolder tmp;
	tmp.write("file.txt", "x");
	tmp.make_dir("sub");
	DirAccessDirent d;
	ASSERT_FALSE(d.change_dir(S(tmp.path())));
	// The entries for the folder itself and its parent are part of the listing and are flagged as
	// directories; callers have to skip them on their own.
	std::multiset<std::string> expected = { "./", "../", "file.txt", "sub/" };
	EXPECT_EQ(list(d), expected);
	// Asking again after the end must stay harmless and keep giving the empty name, without a new
	// list_dir_begin().
	EXPECT_EQ(d.get_next(nullptr).length(), 0);
	EXPECT_EQ(d.get_next(nullptr).length(), 0);
}

TEST(DirAccessDirent, ListingWithoutAFlagAndEndingEarly) {
	TempFolder tmp;
	tmp.write("a", "");
	tmp.write("b", "");
	DirAccessDirent d;
	ASSERT_FALSE(d.change_dir(S(tmp.path())));
	ASSERT_FALSE(d.list_dir_begin());
	// The file system picks the order of entries, so only the presence of a first name can be
	// checked.
	EXPECT_GT(d.get_next().length(), 0);
	// Ends the listing while entries are still left. The count of 4 below is the two files plus
	// the two dot entries, which shows that nothing was carried over.
	d.list_dir_end();
	EXPECT_EQ(d.get_next().length(), 0);
	// A new listing starts again from the first entry.
	EXPECT_EQ(list(d).size(), 4u);
}

TEST(DirAccessDirent, NamesAreDecodedFromUTF8OrTakenByteForByte) {
	TempFolder tmp;
	// Five bytes that decode to three characters: C3 A9 is U+00E9, on both sides of the t.
	tmp.write("\xc3\xa9t\xc3\xa9", "");
	// The byte FF does not occur in valid UTF-8, so decoding this name fails and each byte becomes
	// one character: four in all, the last being 0xFF.
	tmp.write("raw\xff", "");
	DirAccessDirent d;
	ASSERT_FALSE(d.change_dir(S(tmp.path())));
	ASSERT_FALSE(d.list_dir_begin());
	bool saw_utf8 = false, saw_raw = false;
	for (String name = d.get_next(); name.length() > 0; name = d.get_next()) {
		if (name.length() == 3 && name[0] == 0xE9 && name[1] == 't' && name[2] == 0xE9) {
			saw_utf8 = true;
		}
		if (name.length() == 4 && name[0] == 'r' && name[3] == 0xFF) {
			saw_raw = true;
		}
	}
	EXPECT_TRUE(saw_utf8);
	EXPECT_TRUE(saw_raw);
}

TEST(DirAccessDirent, ListingAGoneDirectoryFailsAndListsNothing) {
	TempFolder tmp;
	tmp.make_dir("gone");
	DirAccessDirent d;
	// The accessor enters the folder while it still exists. Removing it afterwards leaves the
	// accessor with a path that can no longer be opened.
	ASSERT_FALSE(d.change_dir(S(tmp / "gone")));
	ASSERT_EQ(rmdir((tmp / "gone").c_str()), 0);
	EXPECT_TRUE(d.list_dir_begin());
	EXPECT_EQ(d.get_next().length(), 0);
}

TEST(DirAccessDirent, ChangeDirMovesRelativelyAndAbsolutelyWithoutMovingTheProcess) {
	TempFolder tmp;
	tmp.make_dir("a/b");
	std::string cwd = process_cwd();
	DirAccessDirent d;
	ASSERT_FALSE(d.change_dir(S(tmp / "a")));
	// Since change_dir() resolves links, these comparisons need the temporary folder's own path to
	// be free of links.
	EXPECT_EQ(str(d.get_current_dir()), tmp / "a");
	EXPECT_FALSE(d.change_dir("b"));
	EXPECT_EQ(str(d.get_current_dir()), tmp / "a/b");
	EXPECT_FALSE(d.change_dir(".."));
	EXPECT_FALSE(d.change_dir(".."));
	EXPECT_EQ(str(d.get_current_dir()), tmp.path());
	// Dot parts are worked out along the way: into a, stay, into b, back to a, into b again, which
	// ends at a/b.
	EXPECT_FALSE(d.change_dir("a/./b/../b"));
	EXPECT_EQ(str(d.get_current_dir()), tmp / "a/b");
	// The accessor moved five times, yet the process must end up where it was, because other code
	// resolves its relative paths there.
	EXPECT_EQ(process_cwd(), cwd);
}

TEST(DirAccessDirent, ChangeDirResolvesLinks) {
	TempFolder tmp;
	tmp.make_dir("real");
	ASSERT_EQ(symlink((tmp / "real").c_str(), (tmp / "link").c_str()), 0);
	DirAccessDirent d;
	ASSERT_FALSE(d.change_dir(S(tmp / "link")));
	EXPECT_EQ(str(d.get_current_dir()), tmp / "real");
}

TEST(DirAccessDirent, FailedChangeDirKeepsTheCurrentDirectory) {
	TempFolder tmp;
	tmp.write("file", "");
	DirAccessDirent d;
	ASSERT_FALSE(d.change_dir(S(tmp.path())));
	// Each entry fails for its own reason: nothing there, not a directory, and an empty path. The
	// last would reduce to the current folder if handled as text only, but it must fail because
	// the folder it goes through does not exist.
	for (const char *bad : { "missing", "file", "", "missing/.." }) {
		EXPECT_TRUE(d.change_dir(bad)) << bad;
		EXPECT_EQ(str(d.get_current_dir()), tmp.path()) << bad;
	}
}

TEST(DirAccessDirent, AccessorsKeepTheirOwnCurrentDirectories) {
	TempFolder tmp;
	tmp.make_dir("one");
	tmp.make_dir("two");
	DirAccessDirent a, b;
	ASSERT_FALSE(a.change_dir(S(tmp / "one")));
	// Moving the second accessor comes before either is checked, so a current directory shared
	// between them would show in the first.
	ASSERT_FALSE(b.change_dir(S(tmp / "two")));
	EXPECT_EQ(str(a.get_current_dir()), tmp / "one");
	EXPECT_EQ(str(b.get_current_dir()), tmp / "two");
}

TEST(DirAccessDirent, MakeDirCreatesUnderTheCurrentDirectory) {
	TempFolder tmp;
	std::string cwd = process_cwd();
	DirAccessDirent d;
	ASSERT_FALSE(d.change_dir(S(tmp.path())));
	// A relative name is taken from the accessor's directory, not the process's, unlike
	// file_exists(), rename() and remove() further down.
	EXPECT_FALSE(d.make_dir("made"));
	EXPECT_TRUE(std::filesystem::is_directory(tmp / "made"));
	EXPECT_EQ(process_cwd(), cwd);
	EXPECT_FALSE(d.make_dir(S(tmp / "absolute")));
	EXPECT_TRUE(std::filesystem::is_directory(tmp / "absolute"));
	// A true result is a failure. An existing directory counts as one, and so does a missing
	// parent, since only the last level is created.
	EXPECT_TRUE(d.make_dir("made")) << "exists already";
	EXPECT_TRUE(d.make_dir("missing/child"));
}

TEST(DirAccessDirent, MakeDirUsesMode0775LessTheMask) {
	TempFolder tmp;
	// The mask belongs to the process, so it is fixed for one call and put back before any
	// assertion can leave the test. With 022 taken out of 0775, the mode becomes 0755.
	mode_t old_mask = umask(022);
	DirAccessDirent d;
	EXPECT_FALSE(d.make_dir(S(tmp / "m")));
	umask(old_mask);
	struct stat st;
	ASSERT_EQ(stat((tmp / "m").c_str(), &st), 0);
	EXPECT_EQ(st.st_mode & 0777, 0755u);
}

TEST(DirAccessDirent, FileExistsIsFalseForDirectories) {
	TempFolder tmp;
	tmp.write("f", "");
	tmp.make_dir("d");
	DirAccessDirent d;
	EXPECT_TRUE(d.file_exists(S(tmp / "f")));
	EXPECT_FALSE(d.file_exists(S(tmp / "d")));
	EXPECT_FALSE(d.file_exists(S(tmp / "missing")));
}

TEST(DirAccessDirent, RelativeFileOperationsFollowTheProcessDirectory) {
	TempFolder tmp;
	tmp.make_dir("accessor");
	tmp.make_dir("process");
	tmp.write("process/f", "x");
	DirAccessDirent d;
	ASSERT_FALSE(d.change_dir(S(tmp / "accessor")));
	// Declared after tmp, so it is destroyed first and the process leaves the folder before that
	// is deleted. Only this directory holds f, so the calls below can succeed only if they follow
	// the process.
	InProcessDir in(tmp / "process");
	EXPECT_TRUE(d.file_exists("f"));
	EXPECT_EQ(d.rename("f", "g"), OK);
	EXPECT_TRUE(tmp.exists("process/g"));
	EXPECT_EQ(d.remove("g"), OK);
	EXPECT_FALSE(tmp.exists("process/g"));
}

TEST(DirAccessDirent, RenameMovesOrFails) {
	TempFolder tmp;
	tmp.write("from", "data");
	DirAccessDirent d;
	EXPECT_EQ(d.rename(S(tmp / "from"), S(tmp / "to")), OK);
	EXPECT_FALSE(tmp.exists("from"));
	EXPECT_EQ(tmp.read("to"), "data");
	// The first rename took the source away, so the same source now gives FAILED.
	EXPECT_EQ(d.rename(S(tmp / "from"), S(tmp / "again")), FAILED);
}

TEST(DirAccessDirent, RemoveTakesFilesEmptyDirectoriesAndLinks) {
	TempFolder tmp;
	tmp.write("file", "");
	tmp.make_dir("empty");
	tmp.make_dir("full");
	tmp.write("full/x", "");
	ASSERT_EQ(symlink((tmp / "full").c_str(), (tmp / "dirlink").c_str()), 0);
	ASSERT_EQ(symlink((tmp / "nowhere").c_str(), (tmp / "dangling").c_str()), 0);
	DirAccessDirent d;
	EXPECT_EQ(d.remove(S(tmp / "file")), OK);
	EXPECT_EQ(d.remove(S(tmp / "empty")), OK);
	// A directory with contents is refused as a whole: its file has to be there afterwards.
	EXPECT_EQ(d.remove(S(tmp / "full")), FAILED);
	EXPECT_TRUE(tmp.exists("full/x"));
	// The link names a directory that is not empty. Following it would end in a refusal, so
	// success means that the link itself was removed.
	EXPECT_EQ(d.remove(S(tmp / "dirlink")), OK);
	EXPECT_TRUE(tmp.exists("full/x")) << "removing a link leaves what it names";
	// Nothing stands behind this link, so a removal that first looked at the target would wrongly
	// take it for missing.
	EXPECT_EQ(d.remove(S(tmp / "dangling")), OK);
	EXPECT_EQ(d.remove(S(tmp / "missing")), FAILED);
	EXPECT_FALSE(tmp.exists("file"));
	EXPECT_FALSE(tmp.exists("empty"));
	EXPECT_FALSE(tmp.exists("dirlink"));
	EXPECT_FALSE(tmp.exists("dangling"));
}

namespace {

// One copy on a real folder: what is there before, the destination, and what must follow.
struct DirentCopyCase {
	const char *name;
	enum { FILE, DIRECTORY, NOTHING } source;
	std::string source_bytes;
	// Null and an empty string differ here: null writes no file, while an empty string would write
	// an empty one.
	const char *old_destination; // the destination file's contents before the copy; null when none
	const char *to; // under the folder
	Error result;
	std::vector<std::string> reports;
	bool made; // whether the destination exists after the copy
	std::string destination; // its contents then
};

} // namespace

TEST(DirAccessDirent, CopyMakesAnExactFileOrNothing) {
	std::string large;
	for (int i = 0; i < 70000; i++) {
		// The factor 31 is odd, so 256 bytes in a row take all 256 values, and i / 256 shifts each
		// following block by one: byte 0 is 0 and byte 256 is 1. A block copied twice or out of
		// place is therefore noticed, and 70000 bytes is more than a 16-bit count can hold.
		large += (char)(i * 31 + i / 256);
	}
	const char *const open_failed = "Condition ' err ' failed. returned: err";
	const DirentCopyCase cases[] = {
		{ "70000 bytes", DirentCopyCase::FILE, large, nullptr, "dst", OK, {}, true, large },
		{ "an empty file", DirentCopyCase::FILE, "", nullptr, "dst", OK, {}, true, "" },
		{ "over an existing destination", DirentCopyCase::FILE, "new", "much older contents", "dst", OK, {}, true, "new" },
		{ "a missing source", DirentCopyCase::NOTHING, "", nullptr, "dst", ERR_FILE_CANT_OPEN, { open_failed }, false, "" },
		{ "a directory", DirentCopyCase::DIRECTORY, "", nullptr, "dst", ERR_FILE_CANT_OPEN, { open_failed }, false, "" },
		{ "to an unwritable place", DirentCopyCase::FILE, "x", nullptr, "no/such/dst", ERR_FILE_CANT_OPEN, { open_failed }, false, "" },
	};
	// Makes FileAccess::create() give POSIX streams, so the outcome does not depend on which
	// driver an earlier test installed.
	FileAccessPosix::set_as_default();
	for (const DirentCopyCase &c : cases) {
		SCOPED_TRACE(c.name);
		// A folder for each case, so a destination left by one copy cannot pass for the result of
		// the next.
		TempFolder tmp;
		if (c.source == DirentCopyCase::FILE) {
			tmp.write("src", c.source_bytes);
		} else if (c.source == DirentCopyCase::DIRECTORY) {
			tmp.make_dir("src");
		}
		// In the overwriting case the old contents are 19 bytes and the new ones 3, so a copy that
		// did not empty the destination first would leave a tail.
		if (c.old_destination) {
			tmp.write(c.to, c.old_destination);
		}
		DirAccessDirent d;
		ReportCapture capture;
		EXPECT_EQ(d.copy(S(tmp / "src"), S(tmp / c.to)), c.result);
		EXPECT_EQ(capture.texts(), c.reports);
		EXPECT_EQ(tmp.exists(c.to), c.made);
		if (c.made) {
			// Compared inside EXPECT_TRUE, so a mismatch prints the message rather than two blocks
			// of 70000 raw bytes.
			EXPECT_TRUE(tmp.read(c.to) == c.destination) << "the destination holds exactly the source's bytes";
		}
		if (c.source == DirentCopyCase::FILE) {
			EXPECT_TRUE(tmp.read("src") == c.source_bytes) << "the source is left as it was";
		}
	}
}

TEST(DirAccessDirent, FreeSpaceIsTheFileSystemsFreeBytesIn64Bits) {
	TempFolder tmp;
	DirAccessDirent d;
	ASSERT_FALSE(d.change_dir(S(tmp.path())));
	struct statvfs vfs;
	ASSERT_EQ(statvfs(tmp.path().c_str(), &vfs), 0);
	// The block count is widened before the multiplication, which keeps the product in 64 bits.
	// f_bfree also includes blocks reserved for privileged users, so the driver has to report
	// those as free too.
	uint64_t expected = (uint64_t)vfs.f_bfree * vfs.f_frsize;
	uint64_t got = d.get_space_left();
	// Other programs write meanwhile: allow 64 MiB of drift.
	uint64_t drift = got > expected ? got - expected : expected - got;
	EXPECT_LT(drift, 64ull << 20);
	// The check means something only when more than 4 GiB is free: a value cut to 32 bits could
	// not exceed 0xFFFFFFFF.
	if (expected > 0x100000000ull) {
		EXPECT_GT(got, 0xFFFFFFFFull) << "no wrap beyond 4 GiB";
	}
}

TEST(DirAccessDirent, FreeSpaceOfAGoneDirectoryIsAllOnes) {
	TempFolder tmp;
	tmp.make_dir("gone");
	DirAccessDirent d;
	ASSERT_FALSE(d.change_dir(S(tmp / "gone")));
	ASSERT_EQ(rmdir((tmp / "gone").c_str()), 0);
	// Failure is the largest 64-bit value, which keeps it apart from a full disk, where the answer
	// is 0.
	EXPECT_EQ(d.get_space_left(), ~(uint64_t)0);
}

TEST(DirAccessDirent, HasNoDrives) {
	DirAccessDirent d;
	EXPECT_EQ(d.get_drive_count(), 0);
	// With no drives, index 0 is already out of range, and the answer is an empty name.
	EXPECT_EQ(d.get_drive(0).length(), 0);
}
