// A memory writer that counts the primitive writes made through it, each kind on its own.
#ifndef COUNTING_SERIALIZER_H
#define COUNTING_SERIALIZER_H

#include "fileio/serializer_array.h"

namespace fileio_test {

// Being a subclass, it also takes the writers' one-call-per-element path for
// arrays.
class CountingSerializer : public SerializerArray {
public:
	int floats = 0, doubles = 0, uint8s = 0, uint16s = 0, uint32s = 0, uint64s = 0;

	// Every primitive write, of any kind.
	int calls() const { return floats + doubles + uint8s + uint16s + uint32s + uint64s; }

	void add_float(float p_value) override {
		floats++;
		SerializerArray::add_float(p_value);
	}
	void add_double(double p_value) override {
		doubles++;
		SerializerArray::add_double(p_value);
	}
	void add_uint8(uint8_t p_value) override {
		uint8s++;
		SerializerArray::add_uint8(p_value);
	}
	void add_uint16(uint16_t p_value) override {
		uint16s++;
		SerializerArray::add_uint16(p_value);
	}
	void add_uint32(uint32_t p_value) override {
		uint32s++;
		SerializerArray::add_uint32(p_value);
	}
	void add_uint64(uint64_t p_value) override {
		uint64s++;
		SerializerArray::add_uint64(p_value);
	}
};

} // namespace fileio_test

#endif
