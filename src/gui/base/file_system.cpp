// GUI::FileSystem: the factory and the two path helpers every file system shares.
#include "gui/base/file_system.h"

namespace GUI {

FileSystem::InstanceFunc FileSystem::instance_func = nullptr;

String FileSystem::get_abs_dir_path(String p_dir) {
	String previous = get_current_dir();
	change_dir(p_dir);
	String absolute = get_current_dir();
	change_dir(previous);
	return absolute;
}

String FileSystem::get_abs_file_path(String p_path) {
	int slash = -1;
	for (int i = p_path.length() - 1; i >= 0; i--) {
		if (p_path[i] == '/') {
			slash = i;
			break;
		}
	}
	// A bare name lies in the current directory, and a path whose only "/"
	// leads it lies in the root: neither loses its name or its place.
	String dir;
	if (slash < 0) {
		dir = get_current_dir();
	} else {
		dir = get_abs_dir_path(slash == 0 ? String("/") : p_path.substr(0, slash));
	}
	String file = p_path.substr(slash + 1, p_path.length() - slash - 1);
	if (dir.length() > 0 && dir[dir.length() - 1] == '/') {
		return dir + file;
	}
	return dir + "/" + file;
}

} // namespace GUI
