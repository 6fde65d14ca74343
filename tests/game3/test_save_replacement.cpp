// What every store's save leaves at the player's path, on real files: the replaced file's permission bits, owner and group, only a regular file (or nothing, or a link to a file) replaced, and every name the file system takes saved again and again.
#include <gtest/gtest.h>

#include <errno.h>
#include <grp.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/types.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "game3/store_saves_support.h"

using namespace store_saves;
using test_support::link_target;
using test_support::names_in_folder;

namespace {

std::string octal(mode_t p_mode) {
	char text[16];
	snprintf(text, sizeof(text), "0%o", (unsigned)p_mode);
	return text;
}

// A user and groups that no file of the test system has.
const uid_t OTHER_USER = 4321;
const gid_t OTHER_GROUP = 8765;
const gid_t SECOND_GROUP = 5678;
// The unprivileged user a child drops to.
const uid_t NOBODY = 65534;

// The temporary's name of a file name, as a model: ".saving" (and ".N"
// after the first) added, with as many whole characters of the name as fit
// in 255 bytes before it.
std::string fitted_temporary(const std::string &p_name, int p_which) {
	std::string suffix = ".saving" + (p_which > 0 ? "." + std::to_string(p_which) : std::string());
	std::string kept;
	for (size_t i = 0; i < p_name.size();) {
		size_t length = 1;
		while (i + length < p_name.size() && ((unsigned char)p_name[i + length] & 0xC0) == 0x80) {
			length++;
		}
		if (kept.size() + length + suffix.size() > 255) {
			break;
		}
		kept += p_name.substr(i, length);
		i += length;
	}
	return kept + suffix;
}

class SaveReplacement : public StoreSaves {};

} // namespace

TEST_F(SaveReplacement, EveryStoreKeepsThePermissionBitsOfTheFileItReplaces) {
	for (const StoreCase &s : EVERY_STORE) {
		for (mode_t mode : { 0600, 0640, 0604, 0444, 0751 }) {
			std::string what = case_name(s, octal(mode));
			std::string path = place(s.store, std::to_string(s.store) + "_" + octal(mode));
			ASSERT_EQ(save(s.store, path, 1), OK) << what;
			ASSERT_EQ(chmod(path.c_str(), mode), 0) << what;
			{
				Umask none(0); // a mode made from the umask would be 0666
				EXPECT_EQ(save(s.store, path, 2), OK) << what;
			}
			EXPECT_EQ(mode_of(path) & 07777, mode) << what;
			EXPECT_TRUE(S_ISREG(mode_of(path))) << what;
			EXPECT_EQ(stamp_of(s.store, path), 2) << what;
		}
	}
}

// As an open for writing would make it: 0666 less the umask.
TEST_F(SaveReplacement, EveryStoreGivesANewFileTheModeOfAPlainOpen) {
	for (const StoreCase &s : EVERY_STORE) {
		for (mode_t mask : { 022, 027, 077, 0 }) {
			std::string what = case_name(s, "umask " + octal(mask));
			std::string path = place(s.store, std::to_string(s.store) + "_" + octal(mask));
			{
				Umask masked(mask);
				EXPECT_EQ(save(s.store, path, 1), OK) << what;
			}
			EXPECT_EQ(mode_of(path) & 07777, 0666 & ~mask) << what;
		}
	}
}

// The set-id bits go: new content is not the program someone marked.
TEST_F(SaveReplacement, EveryStoreLeavesOutTheSetIdBitsOfTheFileItReplaces) {
	for (const StoreCase &s : EVERY_STORE) {
		std::string path = place(s.store, std::to_string(s.store));
		ASSERT_EQ(save(s.store, path, 1), OK) << s.name;
		ASSERT_EQ(chmod(path.c_str(), 06750), 0) << s.name;
		EXPECT_EQ(save(s.store, path, 2), OK) << s.name;
		EXPECT_EQ(mode_of(path) & 07777, 0750u) << s.name;
	}
}

TEST_F(SaveReplacement, EveryStoreKeepsTheOwnerAndGroupOfTheFileItReplaces) {
	if (geteuid() != 0) {
		GTEST_SKIP() << "only a process that may give files away can keep another user's";
	}
	for (const StoreCase &s : EVERY_STORE) {
		std::string path = place(s.store, std::to_string(s.store));
		ASSERT_EQ(save(s.store, path, 1), OK) << s.name;
		ASSERT_EQ(chown(path.c_str(), OTHER_USER, OTHER_GROUP), 0) << s.name;
		ASSERT_EQ(chmod(path.c_str(), 0640), 0) << s.name;
		EXPECT_EQ(save(s.store, path, 2), OK) << s.name;
		struct stat st;
		ASSERT_EQ(stat(path.c_str(), &st), 0) << s.name;
		EXPECT_EQ(st.st_uid, OTHER_USER) << s.name;
		EXPECT_EQ(st.st_gid, OTHER_GROUP) << s.name;
		EXPECT_EQ(st.st_mode & 07777, 0640u) << s.name;
		EXPECT_EQ(stamp_of(s.store, path), 2) << s.name;
	}
}

// A process that may not give the file away saves it all the same, as its
// own; it keeps the file's group where it is a member of it. The file is
// one the process may write: through its group, or as one of the others.
TEST_F(SaveReplacement, AProcessThatMayNotGiveTheFileAwaySavesItAsItsOwn) {
	if (geteuid() != 0) {
		GTEST_SKIP() << "the test drops from the super-user to another user in a child";
	}
	struct Case {
		const char *what;
		gid_t file_group;
		gid_t group_after; // the child's own group where it may not keep the file's
		mode_t mode;
	} cases[] = {
		{ "a group of the saver's", SECOND_GROUP, SECOND_GROUP, 0664 },
		{ "a group the saver is not in", OTHER_GROUP, NOBODY, 0666 },
	};
	ASSERT_EQ(chmod(folder.path().c_str(), 0711), 0); // the child passes through to its folder
	for (const StoreCase &s : EVERY_STORE) {
		for (const Case &c : cases) {
			std::string what = case_name(s, c.what);
			std::string path = place(s.store, std::to_string(s.store) + "_" + std::to_string(c.file_group));
			ASSERT_EQ(save(s.store, path, 1), OK) << what;
			ASSERT_EQ(chmod(folder_of(path).c_str(), 0777), 0);
			ASSERT_EQ(chown(path.c_str(), OTHER_USER, c.file_group), 0) << what;
			ASSERT_EQ(chmod(path.c_str(), c.mode), 0) << what;
			int answer = run_in_child([&] {
				gid_t groups[] = { SECOND_GROUP };
				if (setgroups(1, groups) != 0 || setgid(NOBODY) != 0 || setuid(NOBODY) != 0) {
					return 255;
				}
				return (int)save(s.store, path, 2);
			});
			EXPECT_EQ(answer, OK) << what;
			struct stat st;
			ASSERT_EQ(stat(path.c_str(), &st), 0) << what;
			EXPECT_EQ(st.st_uid, NOBODY) << what;
			EXPECT_EQ(st.st_gid, c.group_after) << what;
			EXPECT_EQ(st.st_mode & 07777, c.mode) << what;
			EXPECT_EQ(stamp_of(s.store, path), 2) << what;
		}
	}
}

// What stands at the path and is not a regular file stays, refused as an
// open for writing refuses it, and nothing is left beside it. A FIFO is
// never opened (its open would wait for a writer).
TEST_F(SaveReplacement, NoStoreReplacesAnythingButARegularFile) {
	struct Case {
		const char *what;
		std::function<bool(const std::string &, const std::string &)> make; // (path, a folder beside it)
		mode_t type;
	} cases[] = {
		{ "a FIFO", [](const std::string &p, const std::string &) { return mkfifo(p.c_str(), 0644) == 0; }, S_IFIFO },
		{ "a character device", [](const std::string &p, const std::string &) { return mknod(p.c_str(), S_IFCHR | 0644, makedev(1, 3)) == 0; },
				S_IFCHR },
		{ "a folder", [](const std::string &p, const std::string &) { return mkdir(p.c_str(), 0755) == 0; }, S_IFDIR },
		{ "a link to a folder",
				[](const std::string &p, const std::string &beside) { return mkdir(beside.c_str(), 0755) == 0 && symlink(beside.c_str(), p.c_str()) == 0; },
				S_IFLNK },
		{ "a link to a FIFO",
				[](const std::string &p, const std::string &beside) { return mkfifo(beside.c_str(), 0644) == 0 && symlink(beside.c_str(), p.c_str()) == 0; },
				S_IFLNK },
	};
	for (const StoreCase &s : EVERY_STORE) {
		for (const Case &c : cases) {
			std::string what = case_name(s, c.what);
			std::string path = place(s.store, std::to_string(s.store) + "_" + std::to_string(&c - cases));
			ASSERT_EQ(save(s.store, path, 1), OK) << what; // (the database's object gets its file's id)
			ASSERT_EQ(unlink(path.c_str()), 0) << what;
			std::string beside = folder_of(path) + "/beside";
			if (!c.make(path, beside)) {
				if (c.type == S_IFCHR) {
					continue; // this process may not make device nodes
				}
				FAIL() << what << ": cannot be made";
			}
			std::vector<std::string> before = names_in_folder(folder_of(path));
			EXPECT_EQ(save(s.store, path, 2), ERR_FILE_CANT_OPEN) << what;
			EXPECT_EQ(mode_of(path) & S_IFMT, c.type) << what << ": the entry stays as it was";
			EXPECT_EQ(names_in_folder(folder_of(path)), before) << what << ": nothing is left beside it";
		}
	}
}

// A link at the path is replaced as before: the link itself becomes the
// saved file, and what it points at is not written.
TEST_F(SaveReplacement, ALinkToAFileOrToNothingAtThePathBecomesTheSavedFile) {
	for (const StoreCase &s : EVERY_STORE) {
		for (bool dangling : { false, true }) {
			std::string what = case_name(s, dangling ? "a link to nothing" : "a link to a file");
			std::string path = place(s.store, std::to_string(s.store) + (dangling ? "_dangling" : "_file"));
			std::string target = folder_of(path) + "/target";
			ASSERT_EQ(save(s.store, path, 1), OK) << what;
			ASSERT_EQ(rename(path.c_str(), target.c_str()), 0) << what;
			ASSERT_EQ(symlink((dangling ? target + ".gone" : target).c_str(), path.c_str()), 0) << what;
			std::string kept = test_support::read_file(target);
			EXPECT_EQ(save(s.store, path, 2), OK) << what;
			EXPECT_TRUE(test_support::is_regular_file(path)) << what;
			EXPECT_EQ(stamp_of(s.store, path), 2) << what;
			EXPECT_EQ(test_support::read_file(target), kept) << what << ": the link's file is not written";
			EXPECT_FALSE(test_support::path_exists(target + ".gone")) << what;
		}
	}
}

// Names of up to 255 bytes: the temporary's name is cut to fit, and the
// temporaries that killed saves left under such names are reclaimed.
TEST_F(SaveReplacement, EveryNameTheFileSystemTakesIsSavedAgainAndAgain) {
	std::vector<std::string> names;
	for (int length = 248; length <= 255; length++) {
		names.push_back(std::string((size_t)length, 'n'));
	}
	names.push_back("a" + [] {
		std::string e;
		for (int i = 0; i < 127; i++) {
			e += "\xc3\xa9"; // é: a character that a cut at a byte would split
		}
		return e;
	}());
	for (const StoreCase &s : EVERY_STORE) {
		if (s.store == FILE_DATABASE) {
			continue; // it names its files by their ids
		}
		for (const std::string &name : names) {
			std::string what = case_name(s, std::to_string(name.size()) + " bytes");
			std::string path = place(s.store, std::to_string(s.store) + "_" + std::to_string(&name - &names[0]), name);
			for (int stamp = 1; stamp <= 3; stamp++) {
				EXPECT_EQ(save(s.store, path, stamp), OK) << what << ", save " << stamp;
			}
			// What two saves killed while they wrote leave.
			std::string dir = folder_of(path);
			for (int which : { 0, 1 }) {
				test_support::write_file(dir + "/" + fitted_temporary(name, which), "cut short");
			}
			EXPECT_EQ(save(s.store, path, 4), OK) << what;
			EXPECT_EQ(stamp_of(s.store, path), 4) << what;
			EXPECT_EQ(names_in_folder(dir), std::vector<std::string>{ name }) << what;
		}
	}
}

TEST_F(SaveReplacement, TheLocalListingPassesByTheTemporariesOfALongName) {
	std::string name(255, 'm');
	std::string path = local_dir() + "/" + name;
	ASSERT_EQ(save(LOCAL_MAP, path, 1), OK);
	std::string stored = test_support::read_file(path);
	for (int which : { 0, 1, 2 }) {
		test_support::write_file(local_dir() + "/" + fitted_temporary(name, which), stored);
	}
	std::string listing = std_of(server.get_local_listing());
	EXPECT_EQ(listing, "return {\n\t{ id = [[3]], },\n}") << "one stored map, and no temporary";
}

namespace {

// Gives the file an access list in which the user p_user has p_permission
// (a rwx triple as 0 to 7) and everyone else what the mode p_mode gives,
// the mask letting through all the group's and p_user's bits. The file
// system's own form of the list: a version, then (tag, permission, id) entries.
bool give_access_list(const std::string &p_path, uid_t p_user, int p_permission, mode_t p_mode) {
	struct Entry {
		uint16_t tag;
		uint16_t permission;
		uint32_t id;
	} entries[] = {
		{ 0x01, (uint16_t)((p_mode >> 6) & 7), 0xFFFFFFFFu }, // the owner
		{ 0x02, (uint16_t)p_permission, (uint32_t)p_user },
		{ 0x04, (uint16_t)((p_mode >> 3) & 7), 0xFFFFFFFFu }, // the owning group
		{ 0x10, (uint16_t)(((p_mode >> 3) | p_permission) & 7), 0xFFFFFFFFu }, // the mask
		{ 0x20, (uint16_t)(p_mode & 7), 0xFFFFFFFFu }, // others
	};
	std::string bytes = { 2, 0, 0, 0 };
	for (const Entry &e : entries) {
		const uint8_t fields[8] = { (uint8_t)e.tag, (uint8_t)(e.tag >> 8), (uint8_t)e.permission, (uint8_t)(e.permission >> 8),
			(uint8_t)e.id, (uint8_t)(e.id >> 8), (uint8_t)(e.id >> 16), (uint8_t)(e.id >> 24) };
		bytes.append((const char *)fields, 8);
	}
	return setxattr(p_path.c_str(), "system.posix_acl_access", bytes.data(), bytes.size(), 0) == 0;
}

} // namespace

// A save refuses a file that its process may not write, as an open of it for
// writing would: ERR_FILE_CANT_OPEN, the file as it was (bytes, mode, a link
// still a link) and nothing left beside it. A file the process may write is
// replaced and keeps its mode, the super-user's save of a 0444 file included.
// The saver is an ordinary user in a folder of its own.
TEST_F(SaveReplacement, EveryStoreRefusesAFileThatItsProcessMayNotWrite) {
	if (geteuid() != 0) {
		GTEST_SKIP() << "the test drops from the super-user to another user in a child";
	}
	const int NO_LIST = -1;
	struct Case {
		const char *what;
		bool as_super_user; // saved without dropping to the ordinary user
		uid_t owner;
		gid_t group;
		mode_t mode;
		int listed_permission; // the saver's in the file's access list, or NO_LIST
		bool through_link; // the path is a link to the file, beside it
		Error answer;
	} cases[] = {
		{ "0444, the saver's", false, NOBODY, NOBODY, 0444, NO_LIST, false, ERR_FILE_CANT_OPEN },
		{ "0400, the saver's", false, NOBODY, NOBODY, 0400, NO_LIST, false, ERR_FILE_CANT_OPEN },
		{ "0555, the saver's", false, NOBODY, NOBODY, 0555, NO_LIST, false, ERR_FILE_CANT_OPEN },
		{ "0466, the saver's: others may write it, its owner not", false, NOBODY, NOBODY, 0466, NO_LIST, false, ERR_FILE_CANT_OPEN },
		{ "0664 of another user and a group the saver is not in", false, OTHER_USER, OTHER_GROUP, 0664, NO_LIST, false, ERR_FILE_CANT_OPEN },
		{ "0666 of another user whose access list lets the saver read only", false, OTHER_USER, OTHER_GROUP, 0666, 4, false,
				ERR_FILE_CANT_OPEN },
		{ "a link to a 0444 file of the saver's", false, NOBODY, NOBODY, 0444, NO_LIST, true, ERR_FILE_CANT_OPEN },
		{ "0644, the saver's", false, NOBODY, NOBODY, 0644, NO_LIST, false, OK },
		{ "0664 of another user, in a group of the saver's", false, OTHER_USER, SECOND_GROUP, 0664, NO_LIST, false, OK },
		{ "0646 of another user", false, OTHER_USER, OTHER_GROUP, 0646, NO_LIST, false, OK },
		{ "0644 of another user whose access list lets the saver write", false, OTHER_USER, OTHER_GROUP, 0644, 6, false, OK },
		{ "a link to a 0644 file of the saver's", false, NOBODY, NOBODY, 0644, NO_LIST, true, OK },
		{ "0444 saved by the super-user", true, 0, 0, 0444, NO_LIST, false, OK },
	};
	ASSERT_EQ(chmod(folder.path().c_str(), 0711), 0); // the child passes through to its folder
	for (const StoreCase &s : EVERY_STORE) {
		for (const Case &c : cases) {
			std::string what = case_name(s, c.what);
			std::string path = place(s.store, std::to_string(s.store) + "_" + std::to_string(&c - cases));
			std::string dir = folder_of(path);
			ASSERT_EQ(save(s.store, path, 1), OK) << what;
			ASSERT_EQ(chown(dir.c_str(), NOBODY, NOBODY), 0) << what;
			std::string file = path;
			if (c.through_link) {
				file = dir + "/target";
				ASSERT_EQ(rename(path.c_str(), file.c_str()), 0) << what;
				ASSERT_EQ(symlink(file.c_str(), path.c_str()), 0) << what;
			}
			ASSERT_EQ(chown(file.c_str(), c.owner, c.group), 0) << what;
			ASSERT_EQ(chmod(file.c_str(), c.mode), 0) << what;
			if (c.listed_permission != NO_LIST) {
				ASSERT_TRUE(give_access_list(file, NOBODY, c.listed_permission, c.mode)) << what << ": " << strerror(errno);
			}
			mode_t mode_before = mode_of(path);
			mode_t file_mode_before = mode_of(file); // with an access list, its mask in the group's bits
			std::string bytes_before = test_support::read_file(file);
			std::vector<std::string> names_before = names_in_folder(dir);
			int answer = run_in_child([&] {
				if (!c.as_super_user) {
					gid_t groups[] = { SECOND_GROUP };
					if (setgroups(1, groups) != 0 || setgid(NOBODY) != 0 || setuid(NOBODY) != 0) {
						return 255;
					}
				}
				return (int)save(s.store, path, 2);
			});
			EXPECT_EQ(answer, c.answer) << what;
			if (c.answer != OK) {
				EXPECT_EQ(mode_of(path), mode_before) << what << ": the entry stays as it was";
				EXPECT_TRUE(test_support::read_file(file) == bytes_before) << what << ": the file stays as it was";
				EXPECT_EQ(names_in_folder(dir), names_before) << what << ": nothing is left beside it";
			} else {
				EXPECT_EQ(stamp_of(s.store, path), 2) << what;
				EXPECT_EQ(mode_of(path) & 07777, file_mode_before & 07777) << what;
				EXPECT_TRUE(S_ISREG(mode_of(path))) << what;
			}
		}
	}
}
