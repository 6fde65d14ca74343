// IAPI_Layer: the reflective operations, each answered through one emission of its signal.
#include "types/iapi/iapi_layer.h"

// The signals belong to the object, and the const operations still emit them:
// handlers answer through the arguments and do not change the object's state.

void IAPI_Layer::set(String p_path, const Variant &p_value) {
	layer_set_signal.call(p_path, p_value);
	property_changed_signal.call(p_path);
}

Variant IAPI_Layer::get(String p_path) const {
	Variant res;
	const_cast<IAPI_Layer *>(this)->layer_get_signal.call(p_path, res);
	if (strict_get) {
		ERR_FAIL_COND_V(res.get_type()==Variant::NIL, res);
	}
	return res;
}

void IAPI_Layer::get_property_list(List<IAPI::PropertyInfo> *p_list) const {
	const_cast<IAPI_Layer *>(this)->layer_get_property_list_signal.call(p_list);
}

IAPI::PropertyHint IAPI_Layer::get_property_hint(String p_path) const {
	IAPI::PropertyHint hint;
	const_cast<IAPI_Layer *>(this)->layer_get_property_hint_signal.call(p_path, hint);
	return hint;
}

Variant IAPI_Layer::call(String p_method, const List<Variant> &p_args) {
	Variant res;
	layer_call_signal.call(p_method, p_args, res);
	return res;
}

void IAPI_Layer::get_method_list(List<IAPI::MethodInfo> *p_list) const {
	const_cast<IAPI_Layer *>(this)->layer_get_method_list_signal.call(p_list);
}

void IAPI_Layer::init() {
	layer_init_signal.call();
}

void IAPI_Layer::predelete() {
	layer_predelete_signal.call();
}
