// Serializer_File: the file form's writer, through a FileAccess it does not own.
#ifndef SERIALIZER_FILE_H
#define SERIALIZER_FILE_H

#include "fileio/serializer.h"

class FileAccess;

// Read back by Deserializer_File. Strings carry no terminator. The 16-, 32-
// and 64-bit integers (string lengths too) go through the FileAccess and so
// follow its byte-order switch; floats and doubles are always little-endian.
// Writes at the file's position; never opens, seeks, closes or deletes it.
class Serializer_File : public Serializer {
	FileAccess *file;

	template <class U>
	void store_all(const U *p_values, int p_count, void (FileAccess::*p_store)(U));

public:
	// p_file must be open for writing and outlive the writer.
	explicit Serializer_File(FileAccess *p_file);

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
};

#endif
