// An example run from a folder of its own: the example's files and the examples' shared folder copied side by side, so that a run's database and recordings stay out of the source tree.
#ifndef TESTS_LUA_EXAMPLE_FOLDER_SUPPORT_H
#define TESTS_LUA_EXAMPLE_FOLDER_SUPPORT_H

#include <filesystem>
#include <string>

namespace example_folder {

// The examples' folder in the source tree.
inline std::string source(const std::string &p_name) {
	return std::string(KESTRIN_SOURCE_DIR) + "/examples/" + p_name;
}

// Copies examples/<name> and examples/shared under p_root, as the source
// tree holds them; the example's base folder, empty when the copy failed.
inline std::string copy(const std::string &p_name, const std::string &p_root) {
	std::error_code ec;
	for (const std::string &folder : { p_name, std::string("shared") }) {
		std::filesystem::copy(source(folder), p_root + "/" + folder, std::filesystem::copy_options::recursive, ec);
		if (ec) {
			return std::string();
		}
	}
	// A database a run in the source tree left behind is not the copy's.
	std::filesystem::remove(p_root + "/" + p_name + "/sqlite.db", ec);
	return p_root + "/" + p_name;
}

} // namespace example_folder

#endif
