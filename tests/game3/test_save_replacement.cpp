// What every store's save leaves at the player's path, on real files: only a regular file (or nothing, or a link to a file) replaced, and every name the file system takes saved again and again.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/types.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "game3/store_saves_support.h"

using namespace store_saves;
using test_support::link_target;
using test_support::names_in_folder;

namespace {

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
