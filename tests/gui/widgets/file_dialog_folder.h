// A real folder for file dialog tests: files, folders, hidden entries, names with spaces and non-ASCII letters, and links inside and out, with the listing a dialog should show worked out by the test itself and ordered by the sort tool.
#ifndef TESTS_GUI_WIDGETS_FILE_DIALOG_FOLDER_H
#define TESTS_GUI_WIDGETS_FILE_DIALOG_FOLDER_H

#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "drivers/libc/dir_access_dirent.h"
#include "drivers/libc/file_access_posix.h"
#include "gui/base/file_system.h"
#include "gui_bindings/file_system_dir_access.h"
#include "support/run_tool.h"
#include "support/temp_folder.h"
#include "support/test_support.h"

namespace file_dialog_test {

struct Entry {
	std::string name;
	bool dir;
};

// What the folder holds besides the links: every kind of name the dialog meets.
inline const std::vector<Entry> &folder_entries() {
	static const std::vector<Entry> entries = {
		{ "alpha.txt", false },
		{ "Beta.png", false },
		{ "photo.PNG.bak", false },
		{ "my notes.txt", false },
		{ "\xc3\xbcn\xc3\xaf" "c\xc3\xb8" "d\xc3\xa9.txt", false }, // ünïcødé.txt
		{ "zoo.jpg", false },
		{ "a", false },
		{ "A", false },
		{ "Zebra", false },
		{ ".hidden", false },
		{ "Zeta", true },
		{ "src", true },
		{ "sub dir", true },
		{ "\xc3\x96lfass", true }, // Ölfass
		{ ".git", true },
	};
	return entries;
}

// Installs the real directory driver and the GUI file system over it.
inline void use_real_file_system() {
	test_support::ensure_memory_pools();
	FileAccessPosix::set_as_default();
	DirAccessDirent::set_as_default();
	FileSystem_DirAccess::set_as_default();
}

// The folder, with a file in "sub dir", a link to "src" (inside) and two
// links that lead out of it ("escape" to the root, "up" to the parent).
inline void fill_folder(const test_support::TempFolder &p_folder) {
	for (const Entry &e : folder_entries()) {
		if (e.dir) {
			p_folder.make_dir(e.name);
		} else {
			p_folder.write(e.name, e.name);
		}
	}
	p_folder.write("sub dir/inside.txt", "x");
	EXPECT_EQ(symlink("src", (p_folder / "inner").c_str()), 0);
	EXPECT_EQ(symlink("/", (p_folder / "escape").c_str()), 0);
	EXPECT_EQ(symlink("..", (p_folder / "up").c_str()), 0);
}

// Lines in the order of the sort tool folding letter case (C locale: bytes,
// a-z onto A-Z, ties broken by the bytes themselves).
inline std::vector<std::string> sorted_by_tool(const std::vector<std::string> &p_lines) {
	std::string input;
	for (const std::string &l : p_lines) {
		input += l + "\n";
	}
	std::string out = test_support::run_tool_checked({ "env", "LC_ALL=C", "sort", "-f" }, input);
	std::vector<std::string> lines;
	std::istringstream in(out);
	std::string line;
	while (std::getline(in, line)) {
		lines.push_back(line);
	}
	return lines;
}

// The dialog's listing of the folder's top: no hidden names, no parent
// (the folder is the base), the inside link as a folder, the outside links
// left out, folders as a blank, the name and "/"; files pass when the test
// says so.
template <class Pass>
std::vector<std::string> expected_top_listing(bool p_files, Pass p_pass) {
	std::vector<std::string> shown;
	for (const Entry &e : folder_entries()) {
		if (e.name[0] == '.') {
			continue;
		}
		if (e.dir) {
			shown.push_back(" " + e.name + "/");
		} else if (p_files && p_pass(e.name)) {
			shown.push_back(e.name);
		}
	}
	shown.push_back(" inner/");
	return sorted_by_tool(shown);
}

inline std::vector<std::string> expected_top_listing(bool p_files = true) {
	return expected_top_listing(p_files, [](const std::string &) { return true; });
}

// Whether the pattern occurs in the name with ASCII letters of either case.
inline bool contains_ascii_nocase(const std::string &p_name, const std::string &p_pattern) {
	auto up = [](std::string s) {
		for (char &c : s) {
			if (c >= 'a' && c <= 'z') {
				c = (char)(c - 'a' + 'A');
			}
		}
		return s;
	};
	return up(p_name).find(up(p_pattern)) != std::string::npos;
}

} // namespace file_dialog_test

#endif
