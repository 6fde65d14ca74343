// "res://" rooted in a test's scratch folder: the folder, and the translator that puts the prefix there.
#ifndef TEST_SUPPORT_ROOTED_RESOURCES_H
#define TEST_SUPPORT_ROOTED_RESOURCES_H

#include <string>

#include "types/string/rstring.h"

namespace test_support {

// The folder that "res://" names while the translator below is installed.
inline std::string &resource_root() {
	static std::string root;
	return root;
}

// For resource_path_set_translator.
inline String resources_in_folder(const String &p_path) {
	String path = p_path;
	path.replace("res://", String(resource_root().c_str()) + "/");
	return path;
}

} // namespace test_support

#endif
