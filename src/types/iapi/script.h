// Script: the abstract script resource, code from a file or held in the object, that makes script instances for owners.
#ifndef SCRIPT_H
#define SCRIPT_H

#include "types/iapi/iapi.h"

// Runs a script's code on behalf of one owner object; made by the scripting bridge.
class ScriptInstance;

// Knows nothing of the scripting language: the implementation keeps the
// storage mode, the file name and the code, and reports them as properties
// so that a stored script carries them.
class Script : public IAPI {
	IOBJ_TYPE(Script, IAPI);

public:
	// Every int32_t is a value of the type, so that a number a script hands
	// set_storage_mode is one until the script refuses it.
	enum StorageMode : int32_t {
		STORAGE_FILE = 0, // the code comes from the file named by set_storage_file
		STORAGE_BUILT_IN = 1, // the code lives in the object and is stored with it
	};

	// Takes the text as the script's code.
	virtual Error parse(const String &p_code) = 0;
	// Reads the script's code from the file.
	virtual Error load(const String &p_path) = 0;
	// A new instance running this script for the owner.
	virtual IRef<ScriptInstance> instance(IAPIRef p_owner = IAPIRef()) = 0;
	// The file the code comes from.
	virtual String get_file() const = 0;
	virtual void set_storage_mode(StorageMode p_mode) = 0;
	virtual StorageMode get_storage_mode() const = 0;
	virtual void set_storage_file(String p_file) = 0;

	~Script() override {}
};

#endif
