// DeserializerBuffer: the memory form's reader, straight from a block of bytes the caller keeps alive.
#ifndef DESERIALIZER_BUFFER_H
#define DESERIALIZER_BUFFER_H

#include "fileio/deserializer.h"

// Reads what SerializerArray wrote (strings end in a counted 0 byte). A read
// that needs more bytes than remain reports, gives 0 or "" and leaves the
// position where it was (a string's length prefix excepted), so the reads
// after it go on from there. Never copies the block.
class DeserializerBuffer : public Deserializer {
	const uint8_t *buffer; // the next unread byte
	int buffer_len; // bytes left

	uint64_t take(int p_bytes);
	bool array_fits(int p_count, int p_size);
	// Reads p_count elements of p_size bytes in one copy, once array_fits has
	// passed them, where the stored order is the machine's and no subclass
	// changes the single reads; false, with nothing read, where the caller
	// must read them one by one.
	bool take_whole(void *p_values, int p_count, int p_size);

protected:
	Error get_truncation_error() const override { return ERR_INVALID_DATA; }

public:
	// p_len bytes from p_buffer, which must outlive the reader. A length of 0
	// or less, or no block, gives a reader with nothing to read.
	DeserializerBuffer(const uint8_t *p_buffer, int p_len);

	int8_t get_int8() override;
	uint8_t get_uint8() override;
	void get_uint8_array(uint8_t *p_values, int p_count) override;
	int16_t get_int16() override;
	uint16_t get_uint16() override;
	void get_uint16_array(uint16_t *p_values, int p_count) override;
	int32_t get_int32() override;
	uint32_t get_uint32() override;
	void get_uint32_array(uint32_t *p_values, int p_count) override;
	int64_t get_int64() override;
	uint64_t get_uint64() override;
	void get_uint64_array(uint64_t *p_values, int p_count) override;
	float get_float() override;
	void get_float_array(float *p_values, int p_count) override;
	double get_double() override;
	void get_double_array(double *p_values, int p_count) override;
	// The counted bytes, which end in the text's one 0 byte; the position
	// then moves past all of them. A 0 before the last counted byte, or a
	// last byte that is not 0, gives "" and fails the stream as damage.
	String get_string() override;
	void get_variant(Variant &r_variant) override;

	uint32_t get_bytes_left() override { return (uint32_t)buffer_len; }
};

#endif
