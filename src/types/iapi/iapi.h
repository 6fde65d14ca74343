// IAPI: the reflection interface of persistent objects (properties with usage flags and hints, methods, id, dependencies).
#ifndef IAPI_H
#define IAPI_H

#include "types/iapi/iobj.h"
#include "types/iapi/iref.h"
#include "types/list.h"
#include "types/signals/signals.h"
#include "types/table.h"
#include "types/variant.h"

// Every stored, edited or scripted engine object derives from IAPI. A class
// describes itself by overriding set, get and get_property_list (and, where it
// has them, the hint, call and method-list operations); the stored form, the
// editors and the scripts are built on these alone.
class IAPI : public IObj {
	IOBJ_TYPE(IAPI, IObj);

	ObjID objid = OBJ_INVALID_ID;

public:
	// The description of one property.
	struct PropertyInfo {
		enum {
			USAGE_GENERAL = 1,
			USAGE_DATABASE = 2, // stored by the SQL object database
			USAGE_EDITING = 4,
			USAGE_NETWORK = 8,
			USAGE_PERSISTENT = 16,
			USAGE_CREATION_PARAM = 32, // needed before the object can be created
			USAGE_DEFAULT = USAGE_GENERAL | USAGE_DATABASE | USAGE_EDITING, // 7
			USAGE_SERIALIZE = USAGE_GENERAL | USAGE_DATABASE | USAGE_NETWORK, // 11: files and inline objects
		};

		Variant::Type type;
		String path;
		unsigned int usage_flags;

		PropertyInfo(Variant::Type p_type = Variant::NIL, String p_path = "", unsigned int p_usage_flags = USAGE_DEFAULT) :
				type(p_type), path(p_path), usage_flags(p_usage_flags) {}
	};

	// The editor's description of one property.
	struct PropertyHint {
		enum Type {
			HINT_NONE = 0,
			HINT_RANGE = 1, // "min,max[,step]"
			HINT_ENUM = 2, // "Name0,Name1,..."
			HINT_FLAGS = 3, // "Bit0,,Bit2,...", empty names for unused bits
			HINT_FILE = 4, // "*.lua", ".wav;.ogg"
			HINT_IOBJ_TYPE = 5, // the referenced object's type name
			HINT_SCENE_PATH = 6,
		};

		Type type;
		String hint;
		String description;
		Variant default_value; // NIL when none is given

		PropertyHint(Type p_type = HINT_NONE, String p_hint = "", Variant p_default_value = Variant(), String p_description = "") :
				type(p_type), hint(p_hint), description(p_description), default_value(p_default_value) {}
	};

	// The description of one method (or of a type's creation parameters).
	struct MethodInfo {
		struct ParamInfo {
			Variant::Type type;
			String name;
			PropertyHint hint;

			ParamInfo() :
					type(Variant::NIL) {}
			ParamInfo(Variant::Type p_type, String p_name, const PropertyHint &p_hint = PropertyHint()) :
					type(p_type), name(p_name), hint(p_hint) {}
		};

		String name;
		List<ParamInfo> parameters; // in call order
		Variant::Type return_type;

		MethodInfo(String p_name = "") :
				name(p_name), return_type(Variant::NIL) {}
	};

	// Emitted by subclasses with the path of a property that changed; IAPI
	// itself never emits it.
	Signal<Method1<const String &> > property_changed_signal;

	// Writes the property block: the properties whose usage flags share a bit
	// with p_usage. ERR_INVALID_DATA when a value had to be written as an empty
	// one (nested too deep, or holding itself); the block is still well formed.
	Error serialize(Serializer *p_serializer, unsigned int p_usage) const override;
	// Reads a property block back through set(). Stops at the first failed
	// read and returns the stream's error; properties set before it stay set.
	Error deserialize(Deserializer *p_deserializer) override;
	int get_ID() const override { return objid; }

	// Takes back a value that get() gave for the same path.
	virtual void set(String p_path, const Variant &p_value) = 0;
	// The current value of every listed path; a class may answer NIL for others.
	virtual Variant get(String p_path) const = 0;
	// Appends one entry per property, in the same order every time for the same
	// state; the list is not cleared first.
	virtual void get_property_list(List<PropertyInfo> *p_list) const = 0;
	// The empty hint unless the class describes the path.
	virtual PropertyHint get_property_hint(String p_path) const;
	// Runs a method with the arguments in order and returns its result; NIL,
	// without a report, for names the class does not answer.
	virtual Variant call(String p_method, const List<Variant> &p_params);
	// Appends one entry per method that call() answers.
	virtual void get_method_list(List<MethodInfo> *p_list) const;
	// Appends the ids of the stored objects this object's properties reference
	// (IOBJ and IOBJ_OD values, also one level inside VARIANT_ARRAYs); objects
	// without an id are entered and their dependencies counted as this one's.
	// Neither cleared nor de-duplicated.
	virtual void get_dependency_list(List<int> *p_list);

	// For set(): the property names an entry that the object lacks (a track,
	// a bone or a surface past its count, an index that is no decimal number)
	// or holds a number outside the property's kinds. The setter reports and
	// changes nothing, as it does for a script; a load that hands it such a
	// property has read damaged data, and deserialize fails with
	// ERR_INVALID_DATA.
	static void refuse_stored();
	// For set() of a property whose name indexes the object's own entries:
	// refuse_stored unless p_index, the index as the name spells it, is a
	// decimal number below p_count. True when it is one.
	static bool check_stored_index(const String &p_index, int p_count);
	// For set(): true while a load hands this object a property it read from
	// stored data. A value that a setter of the class keeps and get() gives
	// back is taken then, though a script's set() of the name refuses it.
	bool is_setting_stored() const;

	// For the object databases only.
	void set_ID(int p_id) { objid = p_id; }
	// Writes every USAGE_CREATION_PARAM property as name and value, then "".
	Error serialize_creation_params(Serializer *p_serializer) const;
	// Reads names and values until an empty name; a repeated name keeps the last value.
	static Error deserialize_creation_params(Deserializer *p_deserializer, Table<String, Variant> &p_params);

	IAPI() {}
	~IAPI() override {}
};

#endif
