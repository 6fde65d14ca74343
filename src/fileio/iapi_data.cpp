// IAPIData: the property bag's storage and property list.
#include "fileio/iapi_data.h"

#include "os/memory.h"

void IAPIData::set(String p_path, const Variant &p_value) {
	data.set(p_path, p_value);
}

Variant IAPIData::get(String p_path) const {
	// A key set to NIL passes this check and gives NIL without a report, so the return value alone
	// cannot tell it from a path never set.
	ERR_FAIL_COND_V(!data.has(p_path), Variant());
	return data.get(p_path);
}

void IAPIData::get_property_list(List<IAPI::PropertyInfo> *p_list) const {
	for (const String *key = data.next(nullptr); key; key = data.next(key)) {
		// The key comes from the table itself, so this lookup cannot miss.
		p_list->push_back(IAPI::PropertyInfo(data.get(*key).get_type(), *key, IAPI::PropertyInfo::USAGE_DEFAULT));
	}
}

IAPIRef IAPIData::instance_func(const String &p_type, const Table<String, Variant> &p_params) {
	(void)p_type;
	(void)p_params;
	// Both arguments are ignored: creation parameters do not become properties.
	return iref_from_new<IAPI>(memnew(IAPIData));
}
