// The Variant byte form: a type byte and its payload, objects by id or inline, written and read through the byte streams.
// Sections, in order:
//   state and nesting
//   writing
//   reading
//   entry points
#include "fileio/variant_serialize.h"

#include <typeinfo>

#include "fileio/deserializer.h"
#include "fileio/deserializer_buffer.h"
#include "fileio/serializer.h"
#include "fileio/serializer_array.h"
#include "types/iapi/iapi.h"
#include "types/iapi/iapi_persist.h"
#include "types/reentry_guard.h"
#include "types/variant.h"

// ---------------------------------------------------------------- state and nesting

namespace {

// Object reference modes after an IOBJ or IOBJ_OD type byte.
enum {
	IOBJ_MODE_NULL = 0,
	IOBJ_MODE_ID = 1,
	IOBJ_MODE_INLINE = 2,
	IOBJ_MODE_ON_DEMAND = 3, // read only: an IOBJ that becomes an IOBJ_OD
};

const char *const image_format_names[] = { "grayscale", "grayscale_alpha", "rgb", "rgba", "indexed", "indexed_alpha" };
const int image_format_count = 6;
const char *const empty_image_name = "empty";

thread_local int write_depth = 0;
thread_local int read_depth = 0;

// The variant arrays being written on this thread: an array that holds itself
// is written as nil where it recurs.
thread_local ReentryStack<MID> byte_form_arrays;

class DepthScope {
	int &depth;

public:
	explicit DepthScope(int &p_depth) :
			depth(p_depth) { depth++; }
	~DepthScope() { depth--; }
};

void refuse_write(Serializer *p_serializer, const char *p_why) {
	ERR_PRINT(p_why);
	VariantSerialize::count_write_refusal();
	p_serializer->add_uint8(Variant::NIL);
}

// ---------------------------------------------------------------- writing

template <class T, class Write>
void write_elements(const DVector<T> &p_array, Write p_write) {
	int n = p_array.size();
	p_array.read_lock();
	const T *r = p_array.read();
	for (int i = 0; r && i < n; i++) {
		p_write(r[i]);
	}
	p_array.read_unlock();
}

// The memory form's own classes write and read arrays of plain values in one
// step with the same bytes; any other stream, a script's subclass included,
// sees one call per element.
bool writes_arrays_whole(const Serializer *p_serializer) {
	return typeid(*p_serializer) == typeid(SerializerArray);
}

bool reads_arrays_whole(const Deserializer *p_deserializer) {
	return typeid(*p_deserializer) == typeid(DeserializerBuffer);
}

void write_bytes(Serializer *p_serializer, const DVector<uint8_t> &p_array) {
	if (!writes_arrays_whole(p_serializer)) {
		write_elements(p_array, [p_serializer](uint8_t p_byte) { p_serializer->add_uint8(p_byte); });
		return;
	}
	int n = p_array.size();
	p_array.read_lock();
	const uint8_t *r = p_array.read();
	if (r) {
		p_serializer->add_uint8_array(r, n);
	}
	p_array.read_unlock();
}

template <class T, class WriteAll>
void write_elements_whole(const DVector<T> &p_array, WriteAll p_write_all) {
	int n = p_array.size();
	p_array.read_lock();
	const T *r = p_array.read();
	if (r) {
		p_write_all(r, n);
	}
	p_array.read_unlock();
}

void write_image(Serializer *p_serializer, const Image &p_image) {
	int format = (int)p_image.get_format();
	if (p_image.empty() || format < 0 || format >= image_format_count) {
		p_serializer->add_string(empty_image_name);
		return;
	}
	p_serializer->add_string(image_format_names[format]);
	p_serializer->add_uint32((uint32_t)p_image.get_width());
	p_serializer->add_uint32((uint32_t)p_image.get_height());
	DVector<uint8_t> data = p_image.get_data();
	p_serializer->add_uint32((uint32_t)data.size());
	write_bytes(p_serializer, data);
}

void write_object(Serializer *p_serializer, const IObjRef &p_ref) {
	if (p_ref.is_null()) {
		p_serializer->add_uint8(IOBJ_MODE_NULL);
		return;
	}
	if (p_ref->get_ID() != OBJ_INVALID_ID) {
		p_serializer->add_uint8(IOBJ_MODE_ID);
		p_serializer->add_uint32((uint32_t)p_ref->get_ID());
		return;
	}
	IAPIRef api(p_ref); // reports a failed conversion itself
	if (api.is_null()) {
		ERR_PRINT("INVALID IOBJ");
		p_serializer->add_uint8(IOBJ_MODE_NULL);
		return;
	}
	const IAPI *obj = api.ptr();
	if (VariantSerialize::ObjectScope::is_entered(obj)) {
		ERR_PRINT("Object holds itself: written as a null reference where it recurs.");
		VariantSerialize::count_write_refusal();
		p_serializer->add_uint8(IOBJ_MODE_NULL);
		return;
	}
	// Also entered here for classes whose own serialize does not enter itself.
	VariantSerialize::ObjectScope scope(obj);
	p_serializer->add_uint8(IOBJ_MODE_INLINE);
	p_serializer->add_string(obj->persist_as());
	obj->serialize_creation_params(p_serializer);
	if (obj->serialize(p_serializer, IAPI::PropertyInfo::USAGE_SERIALIZE) != OK) {
		VariantSerialize::count_write_refusal(); // a block its class could not write whole
	}
}

// ---------------------------------------------------------------- reading

// Refuses a count whose elements, each at least p_min_bytes long, cannot all
// be in what is left of the stream, before anything is allocated for them.
// Counts of 2^31 and above, negative as the 32-bit ints they become, go too.
bool count_fits(Deserializer *p_deserializer, uint32_t p_count, uint32_t p_min_bytes) {
	if ((int32_t)p_count >= 0 && p_deserializer->can_read((uint64_t)p_count * p_min_bytes)) {
		return true;
	}
	p_deserializer->set_error(ERR_INVALID_DATA); // kept only when can_read set none
	ERR_PRINT("Invalid Array Count");
	return false;
}

// Reads p_count elements in index order with p_read into r_array, which grows
// as they arrive. False at the first failed read, with the stream's error set.
template <class T, class Read>
bool read_elements(Deserializer *p_deserializer, uint32_t p_count, DVector<T> &r_array, Read p_read) {
	uint32_t done = 0;
	while (done < p_count) {
		uint64_t room = (uint64_t)done * 2;
		if (room < VariantSerialize::FIRST_ROOM) {
			room = VariantSerialize::FIRST_ROOM;
		}
		if (room > p_count) {
			room = p_count;
		}
		if (r_array.resize((int)room) != OK) {
			p_deserializer->set_error(ERR_OUT_OF_MEMORY); // the array has reported
			return false;
		}
		r_array.write_lock();
		T *w = r_array.write();
		bool ok = w != nullptr;
		for (; ok && done < room; done++) {
			p_read(w[done]);
			ok = p_deserializer->get_error() == OK;
		}
		r_array.write_unlock();
		if (!ok) {
			p_deserializer->set_error(ERR_OUT_OF_MEMORY); // kept only when no read failed
			return false;
		}
	}
	return true;
}

// The memory form's reader, once count_fits has seen every element's bytes
// in what is left: the whole array in one step, sized once.
template <class T, class ReadAll>
bool read_elements_whole(Deserializer *p_deserializer, uint32_t p_count, DVector<T> &r_array, ReadAll p_read_all) {
	if (r_array.resize((int)p_count) != OK) {
		p_deserializer->set_error(ERR_OUT_OF_MEMORY); // the array has reported
		return false;
	}
	r_array.write_lock();
	T *w = r_array.write();
	if (w) {
		p_read_all(w, (int)p_count);
	}
	r_array.write_unlock();
	if (!w) {
		p_deserializer->set_error(ERR_OUT_OF_MEMORY);
		return false;
	}
	return p_deserializer->get_error() == OK;
}

// The elements read become the Variant's own, shared without a copy.
void store_array(Variant &r_variant, const DVector<int> &p_array) {
	r_variant.set_int_array(p_array);
}
void store_array(Variant &r_variant, const DVector<double> &p_array) {
	r_variant.set_real_array(p_array);
}
void store_array(Variant &r_variant, const DVector<String> &p_array) {
	r_variant.set_string_array(p_array);
}
void store_array(Variant &r_variant, const DVector<Uint8> &p_array) {
	r_variant.set_byte_array(p_array);
}
void store_array(Variant &r_variant, const DVector<Variant> &p_array) {
	r_variant.set_variant_array(p_array);
}

// Reads a count and its elements into an array Variant. A count of 0 leaves
// NIL with the creation's own report and is no error: nothing follows it.
// As read_array; p_read_all, when given and the stream reads arrays whole,
// reads every element in one call (for element types of exactly p_min_bytes).
template <class T, class Read>
Error read_array_with(Deserializer *p_deserializer, Variant &r_variant, Variant::Type p_type, uint32_t p_min_bytes, Read p_read, void (*p_read_all)(Deserializer *, T *, int)) {
	uint32_t count = p_deserializer->get_uint32();
	if (p_deserializer->get_error() != OK) {
		return p_deserializer->get_error();
	}
	if (count == 0) {
		r_variant.create(p_type, 0);
		return OK;
	}
	if (!count_fits(p_deserializer, count, p_min_bytes)) {
		return p_deserializer->get_error();
	}
	DVector<T> array;
	if (p_read_all && reads_arrays_whole(p_deserializer)) {
		if (!read_elements_whole(p_deserializer, count, array, [p_deserializer, p_read_all](T *w, int n) { p_read_all(p_deserializer, w, n); })) {
			return p_deserializer->get_error();
		}
	} else if (!read_elements(p_deserializer, count, array, p_read)) {
		return p_deserializer->get_error();
	}
	store_array(r_variant, array);
	return OK;
}

template <class T, class Read>
Error read_array(Deserializer *p_deserializer, Variant &r_variant, Variant::Type p_type, uint32_t p_min_bytes, Read p_read) {
	return read_array_with<T>(p_deserializer, r_variant, p_type, p_min_bytes, p_read, nullptr);
}

Error read_image(Deserializer *p_deserializer, Variant &r_variant) {
	String name = p_deserializer->get_string();
	if (p_deserializer->get_error() != OK) {
		return p_deserializer->get_error();
	}
	if (name == empty_image_name) {
		r_variant.set_image(Image());
		return OK;
	}
	int format = -1;
	for (int i = 0; i < image_format_count; i++) {
		if (name == image_format_names[i]) {
			format = i;
		}
	}
	if (format < 0) {
		ERR_PRINT("Invalid Format");
		return ERR_INVALID_DATA;
	}
	uint32_t width = p_deserializer->get_uint32();
	uint32_t height = p_deserializer->get_uint32();
	uint32_t size = p_deserializer->get_uint32();
	if (p_deserializer->get_error() != OK) {
		return p_deserializer->get_error();
	}
	DVector<uint8_t> data;
	if (size > 0) {
		if (!count_fits(p_deserializer, size, 1)) {
			return p_deserializer->get_error();
		}
		if (!read_elements(p_deserializer, size, data, [p_deserializer](uint8_t &r_byte) { r_byte = p_deserializer->get_uint8(); })) {
			return p_deserializer->get_error();
		}
	}
	// Sizes outside 1 to 4096, or too few bytes for them, give the empty image
	// (the image reports it). Stored sizes above 2^31 stay out of range.
	int w = width > (uint32_t)INT32_MAX ? -1 : (int)width;
	int h = height > (uint32_t)INT32_MAX ? -1 : (int)height;
	r_variant.set_image(Image(w, h, (Image::Format)format, data));
	return OK;
}

IAPIRef load_by_id(int p_id) {
	IAPI_Persist *store = IAPI_Persist::get_singleton();
	if (!store) {
		ERR_PRINT("No object store: a stored reference reads as null.");
		return IAPIRef();
	}
	return store->load(p_id);
}

Error read_inline_object(Deserializer *p_deserializer, Variant &r_variant) {
	String type = p_deserializer->get_string();
	Table<String, Variant> params;
	IAPI::deserialize_creation_params(p_deserializer, params);
	if (p_deserializer->get_error() != OK) {
		return p_deserializer->get_error();
	}
	IAPI_Persist *store = IAPI_Persist::get_singleton();
	if (!IAPI_Persist::LoadSession::admit_object()) {
		return ERR_INVALID_DATA;
	}
	IAPIRef iapi;
	if (store) {
		iapi = store->instance_type(type, params);
	}
	ERR_FAIL_COND_V(iapi.is_null(), ERR_BUG);
	Error err = iapi->deserialize(p_deserializer);
	if (err != OK) {
		return err;
	}
	r_variant.set_IOBJ(IObjRef(iapi));
	return OK;
}

Error read_object(Deserializer *p_deserializer, Variant &r_variant, bool p_on_demand) {
	uint8_t mode = p_deserializer->get_uint8();
	if (p_deserializer->get_error() != OK) {
		return p_deserializer->get_error();
	}
	if (mode == IOBJ_MODE_NULL) {
		if (p_on_demand) {
			r_variant.set_IOBJ_OD(IObjOnDemand());
		} else {
			r_variant.set_IOBJ(IObjRef());
		}
		return OK;
	}
	if (mode == IOBJ_MODE_ID || (mode == IOBJ_MODE_ON_DEMAND && !p_on_demand)) {
		int id = (int)p_deserializer->get_uint32();
		if (p_deserializer->get_error() != OK) {
			return p_deserializer->get_error();
		}
		if (p_on_demand || mode == IOBJ_MODE_ON_DEMAND) {
			r_variant.set_IOBJ_OD(IObjOnDemand(id));
			return OK;
		}
		IObjRef object(load_by_id(id));
		if (IAPI_Persist::LoadSession::is_refused()) {
			return ERR_INVALID_DATA; // the load passed its bound: the value is not read
		}
		r_variant.set_IOBJ(object);
		return OK;
	}
	if (mode == IOBJ_MODE_INLINE && !p_on_demand) {
		return read_inline_object(p_deserializer, r_variant);
	}
	ERR_PRINT("Invalid IObj Mode");
	return ERR_INVALID_DATA;
}

// Reads the payload of a type byte into r_variant, which changes only when
// the whole value was read.
Error read_payload(Deserializer *p_deserializer, uint8_t p_type, Variant &r_variant) {
	Deserializer *d = p_deserializer;
	Variant value;
	switch (p_type) {
		case Variant::NIL:
			break;
		case Variant::BOOL:
			value = Variant(d->get_uint8() != 0);
			break;
		case Variant::INT:
			value = Variant((int)d->get_uint32());
			break;
		case Variant::REAL:
			value = Variant(d->get_double());
			break;
		case Variant::STRING:
			value = Variant(d->get_string());
			break;
		case Variant::INT_ARRAY:
			return read_array_with<int>(d, r_variant, Variant::INT_ARRAY, 4, [d](int &r_int) { r_int = (int)d->get_uint32(); },
					[](Deserializer *p_d, int *r_ints, int p_n) { p_d->get_uint32_array((uint32_t *)r_ints, p_n); });
		case Variant::REAL_ARRAY:
			return read_array_with<double>(d, r_variant, Variant::REAL_ARRAY, 8, [d](double &r_real) { r_real = d->get_double(); },
					[](Deserializer *p_d, double *r_reals, int p_n) { p_d->get_double_array(r_reals, p_n); });
		case Variant::STRING_ARRAY:
			// 4 bytes at least: the file form's empty string.
			return read_array<String>(d, r_variant, Variant::STRING_ARRAY, 4, [d](String &r_string) { r_string = d->get_string(); });
		case Variant::BYTE_ARRAY:
			return read_array_with<Uint8>(d, r_variant, Variant::BYTE_ARRAY, 1, [d](Uint8 &r_byte) { r_byte = d->get_uint8(); },
					[](Deserializer *p_d, Uint8 *r_bytes, int p_n) { p_d->get_uint8_array(r_bytes, p_n); });
		case Variant::VARIANT_ARRAY:
			return read_array<Variant>(d, r_variant, Variant::VARIANT_ARRAY, 1, [d](Variant &r_element) { d->get_variant(r_element); });
		case Variant::VECTOR3:
			value = Variant(d->get_vector3());
			break;
		case Variant::MATRIX4:
			value = Variant(d->get_matrix4());
			break;
		case Variant::PLANE:
			value = Variant(d->get_plane());
			break;
		case Variant::RECT3:
			value = Variant(d->get_rect3());
			break;
		case Variant::QUAT:
			value = Variant(d->get_quat());
			break;
		case Variant::COLOR:
			value = Variant(d->get_color());
			break;
		case Variant::IMAGE:
			return read_image(d, r_variant);
		case Variant::IOBJ:
			return read_object(d, r_variant, false);
		case Variant::IOBJ_OD:
			return read_object(d, r_variant, true);
		default:
			ERR_PRINT("Invalid Variant Type");
			return ERR_INVALID_DATA;
	}
	if (d->get_error() != OK) {
		return d->get_error();
	}
	r_variant = value;
	return OK;
}

} // namespace

// ---------------------------------------------------------------- entry points

void Variant::serialize(Serializer *p_serializer) const {
	if (write_depth >= VariantSerialize::MAX_NESTING) {
		refuse_write(p_serializer, "Variant Nesting Too Deep");
		return;
	}
	DepthScope depth(write_depth);
	Serializer *s = p_serializer;

	if (_type == VARIANT_ARRAY) {
		// A copy shares the block, so the elements stay put while they are written.
		DVector<Variant> array = *box<DVector<Variant> >();
		if (byte_form_arrays.has(array.get_mid())) {
			refuse_write(s, "Variant array holds itself: written as nil where it recurs.");
			return;
		}
		ReentryGuard<MID> scope(byte_form_arrays, array.get_mid());
		s->add_uint8(VARIANT_ARRAY);
		s->add_uint32((uint32_t)array.size());
		write_elements(array, [s](const Variant &p_element) { s->add_variant(p_element); });
		return;
	}

	s->add_uint8((uint8_t)_type);
	switch (_type) {
		case NIL:
			break;
		case BOOL:
			s->add_uint8(_t._bool ? 1 : 0);
			break;
		case INT:
			s->add_uint32((uint32_t)_t._int);
			break;
		case REAL:
			s->add_double(_t._real);
			break;
		case STRING:
			s->add_string(_string);
			break;
		case INT_ARRAY: {
			const DVector<int> &array = *box<DVector<int> >();
			s->add_uint32((uint32_t)array.size());
			if (writes_arrays_whole(s)) {
				write_elements_whole(array, [s](const int *p_ints, int p_count) { s->add_uint32_array((const uint32_t *)p_ints, p_count); });
			} else {
				write_elements(array, [s](int p_int) { s->add_uint32((uint32_t)p_int); });
			}
		} break;
		case REAL_ARRAY: {
			const DVector<double> &array = *box<DVector<double> >();
			s->add_uint32((uint32_t)array.size());
			if (writes_arrays_whole(s)) {
				write_elements_whole(array, [s](const double *p_reals, int p_count) { s->add_double_array(p_reals, p_count); });
			} else {
				write_elements(array, [s](double p_real) { s->add_double(p_real); });
			}
		} break;
		case STRING_ARRAY: {
			const DVector<String> &array = *box<DVector<String> >();
			s->add_uint32((uint32_t)array.size());
			write_elements(array, [s](const String &p_string) { s->add_string(p_string); });
		} break;
		case BYTE_ARRAY: {
			const DVector<Uint8> &array = *box<DVector<Uint8> >();
			s->add_uint32((uint32_t)array.size());
			write_bytes(s, array);
		} break;
		case VECTOR3:
			s->add_vector3(*box<Vector3>());
			break;
		case MATRIX4:
			s->add_matrix4(*box<Matrix4>());
			break;
		case PLANE:
			s->add_plane(*box<Plane>());
			break;
		case RECT3:
			s->add_rect3(*box<Rect3>());
			break;
		case QUAT:
			s->add_quat(*box<Quat>());
			break;
		case COLOR:
			s->add_color(*box<Color>());
			break;
		case IMAGE:
			write_image(s, *box<Image>());
			break;
		case IOBJ:
			write_object(s, *box<IObjRef>());
			break;
		case IOBJ_OD:
			s->add_uint8(IOBJ_MODE_ID);
			s->add_uint32((uint32_t)box<IObjOnDemand>()->get_ID());
			break;
		default:
			break;
	}
}

Error Variant::deserialize(Deserializer *p_deserializer) {
	// A stream that has failed once is read no further: what follows a failed
	// read has no meaning.
	Error err = p_deserializer->get_error();
	if (err != OK) {
		return err;
	}
	if (read_depth >= VariantSerialize::MAX_NESTING) {
		ERR_PRINT("Variant Nesting Too Deep");
		p_deserializer->set_error(ERR_INVALID_DATA);
		return ERR_INVALID_DATA;
	}
	DepthScope depth(read_depth);
	// A value read outside any load is a load of its own: references in it to
	// one stored id share one instance, and what it may create is bounded.
	IAPI_Persist::LoadSession session;

	uint8_t type = p_deserializer->get_uint8();
	err = p_deserializer->get_error();
	if (err == OK) {
		err = read_payload(p_deserializer, type, *this);
	}
	p_deserializer->set_error(err);
	return err;
}
