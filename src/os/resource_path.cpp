// The one rewriting of resource prefixes ("res://" and its kin) that every file and directory path passes through.
#include "os/resource_path.h"

namespace {
ResourcePathTranslator translator = nullptr;
}

String resource_path_fix(const String &p_path) {
	// The configuration registry does the expansion; until one is installed, paths pass unchanged.
	return translator ? translator(p_path) : p_path;
}

void resource_path_set_translator(ResourcePathTranslator p_translator) {
	translator = p_translator;
}
