// The one rewriting of resource prefixes ("res://" and its kin) that every file and directory path passes through.
#include "os/resource_path.h"

#include "types/global_vars.h"

namespace {
ResourcePathTranslator translator = nullptr;
}

String resource_path_fix(const String &p_path) {
	// An installed expansion wins; otherwise the configuration registry does it,
	// and before the start-up has made the registry paths pass unchanged.
	if (translator) {
		return translator(p_path);
	}
	GlobalVars *vars = GlobalVars::get_singleton();
	return vars ? vars->translate_path(p_path) : p_path;
}

void resource_path_set_translator(ResourcePathTranslator p_translator) {
	translator = p_translator;
}
