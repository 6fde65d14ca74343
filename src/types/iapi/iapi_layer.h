// IAPI_Layer: an IAPI whose reflection is answered by the handlers connected to its signals, one set per class level.
#ifndef IAPI_LAYER_H
#define IAPI_LAYER_H

#include "types/iapi/iapi.h"

// Each reflective operation emits its own signal once. A derived class
// connects, in its constructor, handler methods that answer only for its own
// paths and methods; base levels connect first, so their properties come
// first in the list, and where two levels answer the same name the later
// connection's answer stands.
class IAPI_Layer : public IAPI {
	IOBJ_TYPE(IAPI_Layer, IAPI);

public:
	Signal<Method2<const String &, const Variant &> > layer_set_signal;
	Signal<Method2<const String &, Variant &> > layer_get_signal;
	Signal<Method1<List<IAPI::PropertyInfo> *> > layer_get_property_list_signal;
	Signal<Method2<const String &, IAPI::PropertyHint &> > layer_get_property_hint_signal;
	Signal<Method3<const String &, const List<Variant> &, Variant &> > layer_call_signal;
	Signal<Method1<List<IAPI::MethodInfo> *> > layer_get_method_list_signal;
	Signal<Method> layer_init_signal;
	Signal<Method> layer_predelete_signal;
	// When true, a NIL answer of get() is reported; nothing sets it.
	bool strict_get = false;

	// Emits layer_set_signal, then property_changed_signal with the path,
	// whether or not a handler took the value.
	void set(String p_path, const Variant &p_value) override;
	Variant get(String p_path) const override;
	void get_property_list(List<IAPI::PropertyInfo> *p_list) const override;
	IAPI::PropertyHint get_property_hint(String p_path) const override;
	Variant call(String p_method, const List<Variant> &p_args) override;
	void get_method_list(List<IAPI::MethodInfo> *p_list) const override;
	void init() override;
	// The last moment at which handlers can act on the object.
	void predelete() override;

	IAPI_Layer() {}
	~IAPI_Layer() override {}
};

#endif
