// IAPIData: a property bag, an object whose properties are whatever has been set on it.
#ifndef IAPI_DATA_H
#define IAPI_DATA_H

#include "types/iapi/iapi.h"
#include "types/table.h"

// Keys are only added or replaced, never removed; a key set to NIL stays,
// listed with type NIL. Stored like any object, through its property list.
class IAPIData : public IAPI {
	IOBJ_TYPE(IAPIData, IAPI);

	Table<String, Variant> data;

public:
	// Stores a copy of the value under the path; emits no signal.
	void set(String p_path, const Variant &p_value) override;
	// A copy of the stored value; NIL, after a report, for a path never set.
	Variant get(String p_path) const override;
	// Appends one USAGE_DEFAULT entry per stored path, typed by its value.
	void get_property_list(List<IAPI::PropertyInfo> *p_list) const override;

	// The creation function of the type "IAPIData": a new, empty bag.
	static IAPIRef instance_func(const String &p_type, const Table<String, Variant> &p_params);

	IAPIData() {}
	~IAPIData() override {}
};

#endif
