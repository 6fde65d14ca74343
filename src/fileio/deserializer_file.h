// Deserializer_File: the file form's reader, through a FileAccess it does not own.
#ifndef DESERIALIZER_FILE_H
#define DESERIALIZER_FILE_H

#include "fileio/deserializer.h"
#include "types/dvector.h"

class FileAccess;

// Reads what Serializer_File wrote, from the file's position on, in the same
// byte order. A read past the end of the file gives a value without meaning
// and marks the stream as failed (ERR_FILE_CORRUPT); the FileAccess records
// the end of file too. A string length or array count larger than the rest
// of the file is refused before anything is read or allocated for it.
class Deserializer_File : public Deserializer {
	FileAccess *file;
	// Taken once: the file does not change while it is read, and asking a
	// driver for the length again may clear its end-of-file state. Lowered by
	// end_at to the end of the part being read.
	uint32_t file_len;
	bool ends_early = false; // end_at gave an end before the file's
	// Holds one string's bytes; only grows, up to the longest string read plus one byte.
	DVector<uint8_t> scratch;

	void check_end();
	bool array_fits(int p_count, int p_size);
	template <class U>
	U read(U (FileAccess::*p_get)());
	template <class U>
	void read_all(U *p_values, int p_count, U (FileAccess::*p_get)());

protected:
	Error get_truncation_error() const override { return ERR_FILE_CORRUPT; }

public:
	// p_file must be open for reading and outlive the reader. The file's
	// length is taken here, once, before any read of this reader.
	explicit Deserializer_File(FileAccess *p_file);

	// Reads only up to position p_end of the file (where a part of known
	// length ends and the next begins): a read past it fails as one past the
	// end of the file does, and get_bytes_left counts up to it. An end past
	// the file's changes nothing.
	void end_at(uint64_t p_end);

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
	// The counted bytes as text. A 0 among them gives "" and fails the
	// stream as damage, as bytes that are no UTF-8 do.
	String get_string() override;
	void get_variant(Variant &r_variant) override;

	uint32_t get_bytes_left() override;
};

#endif
