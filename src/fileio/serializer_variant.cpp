// The Variant operations of the four streams, until the Variant byte form is built on them.
#include "fileio/deserializer_buffer.h"
#include "fileio/deserializer_file.h"
#include "fileio/serializer_array.h"
#include "fileio/serializer_file.h"
#include "types/typedefs.h"

// Each stream will hand the value to the Variant's own byte form; until that
// exists nothing is written, and a read marks the stream as failed so that no
// caller takes a missing value for a stored one.

void SerializerArray::add_variant(const Variant &) {
	ERR_PRINT("Variant byte form not available.");
}

void Serializer_File::add_variant(const Variant &) {
	ERR_PRINT("Variant byte form not available.");
}

void DeserializerBuffer::get_variant(Variant &) {
	set_error(ERR_UNAVAILABLE);
	ERR_PRINT("Variant byte form not available.");
}

void Deserializer_File::get_variant(Variant &) {
	set_error(ERR_UNAVAILABLE);
	ERR_PRINT("Variant byte form not available.");
}
