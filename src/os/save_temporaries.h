// The names a save's temporary takes beside the file it replaces, shared by the disk's driver that makes them and the listings that pass them by.
#ifndef SAVE_TEMPORARIES_H
#define SAVE_TEMPORARIES_H

#include <string>

#include "types/string/rstring.h"

// How many names a temporary of one path may take.
const int SAVE_TEMPORARY_NAMES = 1000;
// The longest file name, in bytes, that the file systems take.
const int SAVE_NAME_MAX = 255;

// The p_which-th name (from 0) of a temporary of p_path, in UTF-8: the path
// with ".saving" added, then with ".saving.1", ".saving.2" and so on. Where
// the file name and the suffix together pass SAVE_NAME_MAX bytes, the file
// name is cut at the start of a character to make room, the suffix kept, so
// every name a file system takes can be saved and the temporary is still
// told from stored files.
std::string save_temporary_path(const std::string &p_path, int p_which);
String save_temporary_path(const String &p_path, int p_which);

// True for a file name that a temporary of some save may have.
bool is_save_temporary_name(const String &p_name);

#endif
