// The one rewriting of resource prefixes ("res://" and its kin) that every file and directory path passes through.
#include "os/resource_path.h"

namespace {
ResourcePathTranslator translator = nullptr;
ResourcePathRegistryTranslator registry_translate = nullptr;
const void *registry = nullptr;
} // namespace

String resource_path_fix(const String &p_path) {
	// An installed expansion wins; otherwise the configuration registry does it,
	// and before the start-up has made the registry paths pass unchanged.
	if (translator) {
		return translator(p_path);
	}
	return registry_translate ? registry_translate(registry, p_path) : p_path;
}

bool resource_path_is_rooted(const String &p_path) {
	int len = p_path.length();
	if (len > 0 && p_path[0] == '/') {
		return true;
	}
	if (len > 2 && p_path[1] == ':' && (p_path[2] == '/' || p_path[2] == '\\')) {
		return true;
	}
	return p_path.find("://") == 3;
}

void resource_path_set_translator(ResourcePathTranslator p_translator) {
	translator = p_translator;
}

void resource_path_set_registry(ResourcePathRegistryTranslator p_translate, const void *p_registry) {
	registry_translate = p_translate;
	registry = p_registry;
}

void resource_path_clear_registry(const void *p_registry) {
	if (registry == p_registry) {
		registry_translate = nullptr;
		registry = nullptr;
	}
}
