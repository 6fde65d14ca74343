// SerializerArray: the memory form's writer, appending to a shared byte array it owns.
#ifndef SERIALIZER_ARRAY_H
#define SERIALIZER_ARRAY_H

#include "fileio/serializer.h"
#include "types/dvector.h"

// Read back by DeserializerBuffer. Strings end in a 0 byte that their length
// counts. The array holds exactly the bytes written so far and grows by
// exactly each write's bytes (no spare room), so callers that write much
// should expect one block resize per write. A Variant is one write, its whole
// byte form at once, but for the blocks of inline objects and for long arrays
// and strings, which are writes of their own.
class SerializerArray : public Serializer {
	DVector<uint8_t> array;

	void append(const uint8_t *p_bytes, int p_count);
	void append_le(uint64_t p_value, int p_bytes);
	template <class U>
	void append_all_le(const U *p_values, int p_count);
	template <class U>
	void add_all(const U *p_values, int p_count, void (SerializerArray::*p_add)(U));
	bool is_plain_writer() const;

public:
	SerializerArray() {}

	void add_int8(int8_t p_value) override;
	void add_uint8(uint8_t p_value) override;
	void add_uint8_array(const uint8_t *p_values, int p_count) override;
	void add_int16(int16_t p_value) override;
	void add_uint16(uint16_t p_value) override;
	void add_uint16_array(const uint16_t *p_values, int p_count) override;
	void add_int32(int32_t p_value) override;
	void add_uint32(uint32_t p_value) override;
	void add_uint32_array(const uint32_t *p_values, int p_count) override;
	void add_int64(int64_t p_value) override;
	void add_uint64(uint64_t p_value) override;
	void add_uint64_array(const uint64_t *p_values, int p_count) override;
	void add_float(float p_value) override;
	void add_float_array(const float *p_values, int p_count) override;
	void add_double(double p_value) override;
	void add_double_array(const double *p_values, int p_count) override;
	void add_string(String p_string) override;
	void add_variant(const Variant &p_variant) override;

	// The bytes written so far, shared: later writes do not change the copy.
	DVector<uint8_t> get_array() const { return array; }
	// Forgets everything written; the next write starts at byte 0.
	void clear() { array.resize(0); }
};

#endif
