// Variants holding engine arrays made from literal values, one maker per array kind.
#ifndef TEST_SUPPORT_VARIANT_ARRAYS_H
#define TEST_SUPPORT_VARIANT_ARRAYS_H

#include <stdint.h>

#include <vector>

#include "types/dvector.h"
#include "types/variant.h"

namespace test_support {

// Sized once and filled in place: appending one by one resizes the block
// each time, which large arrays cannot afford.
template <class T>
DVector<T> dvector_of(const std::vector<T> &p_values) {
	DVector<T> a;
	a.resize((int)p_values.size());
	if (p_values.empty()) {
		return a;
	}
	a.write_lock();
	T *out = a.write();
	for (size_t i = 0; i < p_values.size(); i++) {
		out[i] = p_values[i];
	}
	a.write_unlock();
	return a;
}

inline Variant int_array(const std::vector<int> &p_values) {
	Variant out;
	out.set_int_array(dvector_of(p_values));
	return out;
}

inline Variant real_array(const std::vector<double> &p_values) {
	Variant out;
	out.set_real_array(dvector_of(p_values));
	return out;
}

inline Variant string_array(const std::vector<String> &p_values) {
	Variant out;
	out.set_string_array(dvector_of(p_values));
	return out;
}

inline Variant byte_array(const std::vector<uint8_t> &p_values) {
	Variant out;
	out.set_byte_array(dvector_of(p_values));
	return out;
}

inline Variant variant_array(const std::vector<Variant> &p_values) {
	Variant out;
	out.set_variant_array(dvector_of(p_values));
	return out;
}

} // namespace test_support

#endif
