// The one rewriting of resource prefixes ("res://" and its kin) that every file and directory path passes through.
#ifndef RESOURCE_PATH_H
#define RESOURCE_PATH_H

#include "types/string/rstring.h"

// The path with "tex://", "script://", "db://" and "res://" expanded into the
// configured directories; any other path comes back unchanged.
String resource_path_fix(const String &p_path);

#endif
