// The one rewriting of resource prefixes ("res://" and its kin) that every file and directory path passes through.
#include "os/resource_path.h"

String resource_path_fix(const String &p_path) {
	// The configuration registry does the expansion; until it exists, paths pass unchanged.
	return p_path;
}
