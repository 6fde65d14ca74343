// ScriptInstance: one script attached to one owner object, answering what the owner hands on to it.
#ifndef SCRIPT_INSTANCE_H
#define SCRIPT_INSTANCE_H

#include "types/iapi/iapi.h"

// Made by a Script for an owner (Script::instance) and constructed once by
// that owner. The owner forwards to it the properties and calls it does not
// answer itself; the instance answers them through the script, NIL for what
// the script does not know.
class ScriptInstance : public IAPI {
	IOBJ_TYPE(ScriptInstance, IAPI);

public:
	// Runs the script's construction on the instance; called once, after the
	// instance was made.
	virtual Error construct() = 0;

	~ScriptInstance() override {}
};

#endif
