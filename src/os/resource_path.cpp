// The one rewriting of resource prefixes ("res://" and its kin) that every file and directory path passes through.
#include "os/resource_path.h"

#include "types/global_vars.h"

String resource_path_fix(const String &p_path) {
	// Before the start-up has made the registry there is nothing to expand into.
	GlobalVars *vars = GlobalVars::get_singleton();
	return vars ? vars->translate_path(p_path) : p_path;
}
