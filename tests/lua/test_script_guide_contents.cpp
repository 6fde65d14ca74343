// The script guide (doc/script_guide.md) lists its sections at its top: one link a section, in the page's order, each to the anchor a Markdown viewer gives the section's heading.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> lines_of_page() {
	std::ifstream in(std::string(KESTRIN_SOURCE_DIR) + "/doc/script_guide.md", std::ios::binary);
	std::vector<std::string> lines;
	for (std::string line; std::getline(in, line);) {
		lines.push_back(line);
	}
	return lines;
}

// The anchor of a heading as GitHub's viewer makes it: lower case, every
// character but letters, digits, "_", "-" and spaces dropped, spaces as "-".
std::string anchor_of(const std::string &p_heading) {
	std::string out;
	for (unsigned char c : p_heading) {
		if (std::isalnum(c) || c == '_' || c == '-') {
			out += (char)std::tolower(c);
		} else if (c == ' ') {
			out += '-';
		}
	}
	return out;
}

} // namespace

TEST(ScriptGuideContents, TheTopListsEverySectionInOrder) {
	std::vector<std::string> lines = lines_of_page();
	std::vector<std::string> headings, links;
	bool in_list = false;
	for (const std::string &line : lines) {
		if (line.rfind("## ", 0) == 0) {
			headings.push_back(line.substr(3));
			in_list = false;
		} else if (line == "The sections:" && headings.empty()) {
			in_list = true;
		} else if (in_list && line.rfind("- ", 0) == 0) {
			links.push_back(line.substr(2));
		}
	}
	ASSERT_FALSE(headings.empty());
	ASSERT_EQ(links.size(), headings.size()) << "one link a section, under \"The sections:\" above the first";
	for (size_t i = 0; i < headings.size(); i++) {
		EXPECT_EQ(links[i], "[" + headings[i] + "](#" + anchor_of(headings[i]) + ")") << "section " << i + 1;
	}
}
