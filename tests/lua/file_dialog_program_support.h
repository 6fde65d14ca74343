// The file dialog's listing as the test expects it from a real folder (hidden names left out, sorted as the list inserts, printed as the example prints names), the listing the example printed, and a fixture folder with awkward names.
#ifndef TESTS_LUA_FILE_DIALOG_PROGRAM_SUPPORT_H
#define TESTS_LUA_FILE_DIALOG_PROGRAM_SUPPORT_H

#include <gtest/gtest.h>

#include <stdio.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "lua/gui_program_support.h"
#include "support/temp_folder.h"

namespace file_dialog_program {

// A folder as the dialog should list it: no hidden names (a leading "."),
// directories as a blank, the name and "/", and everything in the order of
// the list's sorted insertion: ASCII letters compared without case, then
// exactly, character by character (UTF-8 bytes keep that order).
inline std::string without_ascii_case(const std::string &p_text) {
	std::string out = p_text;
	for (char &c : out) {
		if (c >= 'A' && c <= 'Z') {
			c = (char)(c - 'A' + 'a');
		}
	}
	return out;
}

// The example's filters: Images (.png) and Text (.txt). A file passes a
// filter whose pattern occurs in its name, ASCII letter case ignored.
const std::vector<std::string> IMAGES = { ".png" }, TEXT = { ".txt" }, BOTH = { ".png", ".txt" }, NONE = {};

inline bool passes(const std::string &p_name, const std::vector<std::string> &p_patterns) {
	if (p_patterns.empty()) {
		return true;
	}
	for (const std::string &p : p_patterns) {
		if (without_ascii_case(p_name).find(without_ascii_case(p)) != std::string::npos) {
			return true;
		}
	}
	return false;
}

// A name as the example prints it: a backslash doubled, a control character
// (DEL included) as a backslash and its three-digit code.
inline std::string printed(const std::string &p_text) {
	std::string out;
	for (unsigned char c : p_text) {
		if (c == '\\') {
			out += "\\\\";
		} else if (c < 32 || c == 127) {
			char code[8];
			snprintf(code, sizeof(code), "\\%03d", c);
			out += code;
		} else {
			out += (char)c;
		}
	}
	return out;
}

// The entries in their printed form. p_patterns: the filters that apply (BOTH
// when the dialog has just been shown).
inline std::vector<std::string> expected_listing(const std::string &p_folder, bool p_at_base,
		const std::vector<std::string> &p_patterns = BOTH) {
	std::vector<std::string> entries;
	for (const auto &e : std::filesystem::directory_iterator(p_folder)) {
		std::string name = e.path().filename().string();
		if (name[0] == '.') {
			continue;
		}
		if (e.is_directory()) {
			entries.push_back(" " + name + "/");
		} else if (passes(name, p_patterns)) {
			entries.push_back(name);
		}
	}
	if (!p_at_base) {
		entries.push_back(" ../");
	}
	std::sort(entries.begin(), entries.end(), [](const std::string &a, const std::string &b) {
		std::string la = without_ascii_case(a), lb = without_ascii_case(b);
		return la != lb ? la < lb : a < b;
	});
	for (std::string &e : entries) {
		e = printed(e);
	}
	return entries;
}

// The listing the example printed for the last showing of the file dialog:
// its "entry file" lines come just before the "shown file" line.
inline std::vector<std::string> listing_of_showing(const std::string &p_out) {
	std::vector<std::string> entries, last;
	std::istringstream in(p_out);
	std::string line;
	while (std::getline(in, line)) {
		if (line.compare(0, 11, "shown file ") == 0) {
			last = entries;
			entries.clear();
		} else if (line.compare(0, 6, "shown ") == 0) {
			entries.clear();
		} else if (line.compare(0, 11, "entry file ") == 0) {
			size_t open = line.find('[');
			if (open != std::string::npos && line.back() == ']') {
				entries.push_back(line.substr(open + 1, line.size() - open - 2));
			}
		}
	}
	return last;
}

inline int index_of(const std::vector<std::string> &p_entries, const std::string &p_entry) {
	auto it = std::find(p_entries.begin(), p_entries.end(), p_entry);
	return it == p_entries.end() ? -1 : (int)(it - p_entries.begin());
}

inline std::vector<std::string> downs(int p_count) {
	return std::vector<std::string>(p_count > 0 ? p_count : 0, "Down");
}

class FileDialogRun : public ::testing::Test {
protected:
	test_support::TempFolder folder;
	std::string base;

	void SetUp() override {
		base = std::filesystem::canonical(folder.path()).string();
		for (const char *dir : { "Zeta", "alpha dir", ".hidden dir", "Ünïcode folder" }) {
			std::filesystem::create_directories(base + "/" + dir);
		}
		for (const char *file : { "b file.txt", "A.txt", "photo.PNG.bak", ".hidden", "é.txt", "zeta.txt", "notes.md", "Zeta/inner.txt",
					 "Ünïcode folder/naïve.txt", "line\nbreak.txt", "back\\slash.txt" }) {
			test_support::write_file(base + "/" + file, "x");
		}
	}

	// The Tab stop just before the dialog's button: the field of the file name.
	static std::string name_field(const std::string &p_out, const std::string &p_button) {
		gui_program::Place button = gui_program::place_of(p_out, "file.button." + p_button);
		for (int i = 2; i < 16; i++) {
			gui_program::Place p = gui_program::place_of(p_out, "file.focus" + std::to_string(i));
			if (p.found && p.x == button.x && p.y == button.y && p.w == button.w) {
				return "file.focus" + std::to_string(i - 1);
			}
		}
		return "file.none";
	}
};


} // namespace file_dialog_program

#endif
