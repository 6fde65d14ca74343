// The one rewriting of resource prefixes ("res://" and its kin) that every file and directory path passes through.
#ifndef RESOURCE_PATH_H
#define RESOURCE_PATH_H

#include "types/string/rstring.h"

// Expands the prefixes of one path; installed by whoever holds the configured directories.
typedef String (*ResourcePathTranslator)(const String &p_path);

// The configuration registry's expansion: p_registry is what the registry
// installed with it.
typedef String (*ResourcePathRegistryTranslator)(const void *p_registry, const String &p_path);

// The path with "tex://", "script://", "db://" and "res://" expanded into the
// configured directories; any other path comes back unchanged.
String resource_path_fix(const String &p_path);

// Whether a script or resource name is used as given rather than put under
// "res://": its first character is "/", or its second is ":" and its third "/"
// or "\" (a drive letter), or its first "://" begins at index 3 (a three-letter
// prefix such as "res://" or "tex://"; "db://" and "script://" are not rooted).
// The one rule for every loader and cache key of scripts.
bool resource_path_is_rooted(const String &p_path);

// Installs an expansion that takes precedence over the registry (null: the
// registry expands, or paths pass unchanged without one). Set on the main thread
// before any path is opened; tests use it to root "res://" in a scratch folder.
void resource_path_set_translator(ResourcePathTranslator p_translator);

// The configuration registry installs itself here when it is made, replacing
// any registry installed before, so this layer never looks up to it.
void resource_path_set_registry(ResourcePathRegistryTranslator p_translate, const void *p_registry);
// Removes the registry's expansion, only when p_registry is the one installed:
// paths then pass unchanged until another registry installs itself.
void resource_path_clear_registry(const void *p_registry);

#endif
