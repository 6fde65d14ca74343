// Variants holding engine arrays made from literal values, one maker per array kind.
#ifndef TEST_SUPPORT_VARIANT_ARRAYS_H
#define TEST_SUPPORT_VARIANT_ARRAYS_H

#include <stdint.h>

#include <vector>

#include "types/dvector.h"
#include "types/variant.h"

namespace test_support {

template <class T>
DVector<T> dvector_of(const std::vector<T> &p_values) {
	DVector<T> a;
	for (const T &v : p_values) {
		a.push_back(v);
	}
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
