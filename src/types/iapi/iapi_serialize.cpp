// IAPI's property block: refused until the Variant byte form is in place.
#include "types/iapi/iapi.h"

// Writing an object without its values would store a broken block: until the
// values can be written, these report and store or read nothing.

Error IAPI::serialize(Serializer *p_serializer, unsigned int p_usage) const {
	(void)p_serializer;
	(void)p_usage;
	ERR_FAIL_V(ERR_UNAVAILABLE);
}

Error IAPI::deserialize(Deserializer *p_deserializer) {
	(void)p_deserializer;
	ERR_FAIL_V(ERR_UNAVAILABLE);
}
