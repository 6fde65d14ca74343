// IAPI's stored forms (property block and creation parameters): refused until the byte streams are in place.
#include "types/iapi/iapi.h"

// Saving an object half-way would store a broken block: until the streams
// exist these report and store or read nothing.

Error IAPI::serialize(Serializer *p_serializer, unsigned int p_usage) const {
	(void)p_serializer;
	(void)p_usage;
	ERR_FAIL_V(ERR_UNAVAILABLE);
}

Error IAPI::deserialize(Deserializer *p_deserializer) {
	(void)p_deserializer;
	ERR_FAIL_V(ERR_UNAVAILABLE);
}

Error IAPI::serialize_creation_params(Serializer *p_serializer) const {
	(void)p_serializer;
	ERR_FAIL_V(ERR_UNAVAILABLE);
}

Error IAPI::deserialize_creation_params(Deserializer *p_deserializer, Table<String, Variant> &p_params) {
	(void)p_deserializer;
	(void)p_params;
	ERR_FAIL_V(ERR_UNAVAILABLE);
}
