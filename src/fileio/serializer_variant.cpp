// The Variant operations of the four streams: each hands the value to the Variant byte form.
#include "fileio/deserializer_buffer.h"
#include "fileio/deserializer_file.h"
#include "fileio/serializer_array.h"
#include "fileio/serializer_file.h"
#include "types/variant.h"

// A failed read leaves its error on the stream (Variant::deserialize sets
// it), where get_error shows it to callers of these void operations.

void SerializerArray::add_variant(const Variant &p_variant) {
	p_variant.serialize(this);
}

void Serializer_File::add_variant(const Variant &p_variant) {
	p_variant.serialize(this);
}

void DeserializerBuffer::get_variant(Variant &r_variant) {
	r_variant.deserialize(this);
}

void Deserializer_File::get_variant(Variant &r_variant) {
	r_variant.deserialize(this);
}
