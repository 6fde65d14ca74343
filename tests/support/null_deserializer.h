// A reader that reads nothing: every number is 0, every text empty, arrays and variants untouched; a test's reader overrides only what it hands out.
#ifndef TEST_SUPPORT_NULL_DESERIALIZER_H
#define TEST_SUPPORT_NULL_DESERIALIZER_H

#include "fileio/deserializer.h"

namespace test_support {

class NullDeserializer : public Deserializer {
public:
	int8_t get_int8() override { return 0; }
	uint8_t get_uint8() override { return 0; }
	void get_uint8_array(uint8_t *, int) override {}
	int16_t get_int16() override { return 0; }
	uint16_t get_uint16() override { return 0; }
	void get_uint16_array(uint16_t *, int) override {}
	int32_t get_int32() override { return 0; }
	uint32_t get_uint32() override { return 0; }
	void get_uint32_array(uint32_t *, int) override {}
	int64_t get_int64() override { return 0; }
	uint64_t get_uint64() override { return 0; }
	void get_uint64_array(uint64_t *, int) override {}
	float get_float() override { return 0; }
	void get_float_array(float *, int) override {}
	double get_double() override { return 0; }
	void get_double_array(double *, int) override {}
	String get_string() override { return String(); }
	void get_variant(Variant &) override {}
};

} // namespace test_support

#endif
