// The one rewriting of resource prefixes ("res://" and its kin) that every file and directory path passes through.
#ifndef RESOURCE_PATH_H
#define RESOURCE_PATH_H

#include "types/string/rstring.h"

// Expands the prefixes of one path; installed by whoever holds the configured directories.
typedef String (*ResourcePathTranslator)(const String &p_path);

// The path with "tex://", "script://", "db://" and "res://" expanded into the
// configured directories; any other path comes back unchanged.
String resource_path_fix(const String &p_path);

// Installs the expansion (null: paths pass unchanged). Set once at start-up,
// before other threads exist.
void resource_path_set_translator(ResourcePathTranslator p_translator);

#endif
