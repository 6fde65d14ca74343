// GlobalVars: the configuration registry (built-in defaults, configuration files, typed values) and the resource path prefixes.
#ifndef GLOBAL_VARS_H
#define GLOBAL_VARS_H

#include "types/iapi/iapi.h"
#include "types/table.h"
#include "types/variant.h"

// One registry of named values, its keys its properties. Keys from files join
// the section and the key with a slash ("audio/sw_gain"); keys outside any
// section have none ("iapi_db_type"). The start-up makes one, holds it in a
// static strong handle for the life of the process and fills it from
// "game.cfg" and then "game_override.cfg"; every file and directory path of
// the platform layer then passes through translate_path, which the registry
// installs there when it is made (the platform layer never looks up to it).
//
// No locks: a read (every path translation is one) must not overlap a write.
class GlobalVars : public IAPI {
	IOBJ_TYPE(GlobalVars, IAPI);

	static GlobalVars *instance;
	// The registry that was the singleton before this one: it is again when
	// this one goes.
	GlobalVars *previous = nullptr;

	Table<String, Variant> vars;

public:
	// The registry constructed last that still lives; null before the first
	// and once every one is destroyed. When the singleton goes, the registry
	// it took over from is the singleton again (registries may go in any
	// order), and file paths are translated through it.
	static GlobalVars *get_singleton() { return instance; }

	// A copy of the key's value; NIL, without a report, for a key that is not set.
	Variant get(String p_path) const override;
	// Inserts the key or replaces its value, of any kind.
	void set(String p_path, const Variant &p_value) override;
	// One USAGE_DEFAULT entry per key, typed by its value, in the table's order.
	void get_property_list(List<IAPI::PropertyInfo> *p_list) const override;
	// The same empty hint for every key.
	IAPI::PropertyHint get_property_hint(String p_path) const override;

	// Every "tex://", "script://", "db://" and then "res://", wherever it
	// stands, expanded into the configured folders ("path/resources" and the
	// folders under it), as the registry holds them now. A path without them
	// comes back unchanged. For paths that a local script or the player gives.
	String translate_path(String p_path) const;
	// For paths that come from stored or downloaded data: a path that is
	// absolute, has a ".." component or holds a "://" after its leading prefix
	// is refused with a report and "" is returned; otherwise a relative path
	// without a prefix is taken under "res://", and the result is translated.
	// So the answer always names a place inside the configured folders.
	String translate_path_confined(String p_path) const;
	// True when translate_path_confined accepts the path.
	static bool is_path_confined(const String &p_path);

	// Reads one configuration file into the registry, each entry replacing its
	// key. OK, or the error of the file's open (ERR_INVALID_PARAMETER for an
	// empty path), which leaves the registry unchanged.
	Error load_from_file(String p_file);
	// Stores one file entry under section/key, typed from its text: quoted
	// text is a STRING (with \" and \' kept as quotes), then a value holding
	// "." is a REAL, one holding "true" or "yes" the BOOL true, "false" or
	// "no" the BOOL false, and anything else an INT.
	void load_option(String p_section, String p_key, String p_value);

	// Becomes the singleton, until it goes, and holds the built-in defaults.
	GlobalVars();
	~GlobalVars() override;
};

#endif
