// The binding layer's page (src/lua/bindings/README.md) is the folder's map: every file of the folder is named on it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string FOLDER = std::string(KESTRIN_SOURCE_DIR) + "/src/lua/bindings";

std::string page() {
	std::ifstream in(FOLDER + "/README.md", std::ios::binary);
	std::ostringstream s;
	s << in.rdbuf();
	return s.str();
}

} // namespace

// A file is named as itself ("`binding_support.cpp`"), or, for a header and
// its source named together, by their common stem ("`core_wrappers`").
TEST(BindingsReadme, NamesEveryFileOfTheFolder) {
	const std::string text = page();
	ASSERT_FALSE(text.empty());
	std::vector<std::string> missing;
	for (const auto &entry : std::filesystem::directory_iterator(FOLDER)) {
		if (!entry.is_regular_file()) {
			continue;
		}
		const std::filesystem::path &file = entry.path();
		const std::string name = file.filename().string();
		const std::string stem = file.stem().string();
		const bool pair = file.extension() == ".h" || file.extension() == ".cpp";
		if (text.find("`" + name + "`") == std::string::npos && !(pair && text.find("`" + stem + "`") != std::string::npos)) {
			missing.push_back(name);
		}
	}
	std::string listed;
	for (const std::string &name : missing) {
		listed += "\n  " + name;
	}
	EXPECT_TRUE(missing.empty()) << "files the page does not name:" << listed;
}
