// The Variant byte form: a type byte and its payload, objects by id or inline, written and read through the byte streams.
// Sections, in order:
//   state and nesting
//   writing
//   reading
//   entry points
#include "fileio/variant_serialize.h"

#include <string.h>

#include <typeinfo>

#include "fileio/deserializer.h"
#include "fileio/deserializer_buffer.h"
#include "fileio/serializer.h"
#include "fileio/serializer_array.h"
#include "types/iapi/iapi.h"
#include "types/iapi/iapi_persist.h"
#include "types/lock_wait.h"
#include "types/locked_read.h"
#include "types/locked_write.h"
#include "types/reentry_guard.h"
#include "types/running_operation.h"
#include "types/save_load_state.h"
#include "types/script_errors.h"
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

// One more level of the running save's or load's nesting (p_depth, its
// write or read depth), and of the thread's, for the life of the scope.
class DepthScope {
	int &depth;
	int &total;

public:
	DepthScope(SaveLoadState::Walks &p_state, int &p_depth) :
			depth(p_depth), total(p_state.total_depth) {
		depth++;
		total++;
	}
	~DepthScope() {
		depth--;
		total--;
	}
};

// Why a value one level deeper than p_depth is refused, or null.
const char *too_deep(const SaveLoadState::Walks &p_state, int p_depth) {
	if (p_depth >= VariantSerialize::MAX_NESTING) {
		return "Variant Nesting Too Deep";
	}
	if (p_state.total_depth >= VariantSerialize::MAX_TOTAL_NESTING) {
		return "Variant Nesting Too Deep: saves and loads that script code made inside one another nest past the thread's bound.";
	}
	return nullptr;
}

// ---------------------------------------------------------------- writing

// The memory form's own classes write and read arrays of plain values in one
// step with the same bytes; any other stream, a script's subclass included,
// sees one call per element.
bool writes_arrays_whole(const Serializer *p_serializer) {
	return typeid(*p_serializer) == typeid(SerializerArray);
}

bool reads_arrays_whole(const Deserializer *p_deserializer) {
	return typeid(*p_deserializer) == typeid(DeserializerBuffer);
}

template <class T, class Write>
void write_elements(const DVector<T> &p_array, Write p_write) {
	int n = p_array.size();
	LockedRead<DVector<T> > lock(p_array);
	const T *r = p_array.read();
	for (int i = 0; r && i < n; i++) {
		p_write(r[i]);
	}
}

// Writes through the stream's own operations, one call per value and per
// array element, so that a subclass sees every one of them.
class StreamSink {
	Serializer *s;

public:
	enum { WRITES_ELEMENTS_ITSELF = false };

	explicit StreamSink(Serializer *p_serializer) :
			s(p_serializer) {}

	Serializer *stream() { return s; }
	void flush() {}

	void u8(uint8_t p_value) { s->add_uint8(p_value); }
	void u32(uint32_t p_value) { s->add_uint32(p_value); }
	void f64(double p_value) { s->add_double(p_value); }
	void string(const String &p_string) { s->add_string(p_string); }
	void vector3(const Vector3 &p_value) { s->add_vector3(p_value); }
	void matrix4(const Matrix4 &p_value) { s->add_matrix4(p_value); }
	void plane(const Plane &p_value) { s->add_plane(p_value); }
	void rect3(const Rect3 &p_value) { s->add_rect3(p_value); }
	void quat(const Quat &p_value) { s->add_quat(p_value); }
	void color(const Color &p_value) { s->add_color(p_value); }
	void u8_array(const uint8_t *p_values, int p_count) {
		for (int i = 0; i < p_count; i++) {
			s->add_uint8(p_values[i]);
		}
	}
	void u32_array(const uint32_t *p_values, int p_count) {
		for (int i = 0; i < p_count; i++) {
			s->add_uint32(p_values[i]);
		}
	}
	void f64_array(const double *p_values, int p_count) {
		for (int i = 0; i < p_count; i++) {
			s->add_double(p_values[i]);
		}
	}
	void element(const Variant &p_element) { s->add_variant(p_element); }
	void refuse(const char *p_why) {
		ERR_PRINT(p_why);
		VariantSerialize::count_write_refusal();
		s->add_uint8(Variant::NIL);
	}
};

// Gathers the memory form of a whole value in a block of the thread's own and
// hands it to the SerializerArray a block at a time, so that the array (which
// keeps no spare room) grows once per value instead of once per field. Large
// arrays and strings go to the array directly, and whatever has been gathered
// goes first whenever anything else writes to the array (an inline object's
// blocks), so the bytes keep their order. The bytes are those of the stream's
// own operations: SerializerArray overrides none of the composite writes.
class GatherSink {
	enum {
		ROOM = 8192, // bytes of the thread's block
		DIRECT_BYTES = 1024, // pieces larger than this bypass the block
	};

	// One block per thread, used as a stack: a sink started while another is
	// gathering (a report's hook writing a value, say) takes the room above it.
	static uint8_t *space() {
		static thread_local uint8_t block[ROOM];
		return block;
	}
	static int &top() {
		static thread_local int used = 0;
		return used;
	}

	SerializerArray *out;
	const int base;

	// Room for p_bytes at the top of the block, null when the block cannot hold them.
	uint8_t *reserve(int p_bytes) {
		if (top() + p_bytes > ROOM) {
			flush();
			if (top() + p_bytes > ROOM) {
				return nullptr;
			}
		}
		return space() + top();
	}
	void commit(const uint8_t *p_end) { top() = (int)(p_end - space()); }

	static uint8_t *le32(uint8_t *w, uint32_t p_value) {
		w[0] = (uint8_t)p_value;
		w[1] = (uint8_t)(p_value >> 8);
		w[2] = (uint8_t)(p_value >> 16);
		w[3] = (uint8_t)(p_value >> 24);
		return w + 4;
	}
	static uint8_t *le64(uint8_t *w, uint64_t p_value) {
		w = le32(w, (uint32_t)p_value);
		return le32(w, (uint32_t)(p_value >> 32));
	}
	static uint8_t *float_bits(uint8_t *w, float p_value) {
		uint32_t bits;
		memcpy(&bits, &p_value, 4);
		return le32(w, bits);
	}
	static uint8_t *double_bits(uint8_t *w, double p_value) {
		uint64_t bits;
		memcpy(&bits, &p_value, 8);
		return le64(w, bits);
	}
	static uint8_t *byte(uint8_t *w, uint8_t p_value) {
		*w = p_value;
		return w + 1;
	}
	// Numbers, each through p_put while gathered; too many of them go
	// through the array's own write of them all, which gives the same bytes.
	template <class U, class Put>
	void numbers(const U *p_values, int p_count, Put p_put, void (SerializerArray::*p_direct)(const U *, int)) {
		uint8_t *w = p_count <= DIRECT_BYTES / (int)sizeof(U) ? reserve((int)sizeof(U) * p_count) : nullptr;
		if (!w) {
			flush();
			(out->*p_direct)(p_values, p_count);
			return;
		}
		for (int i = 0; i < p_count; i++) {
			w = p_put(w, p_values[i]);
		}
		commit(w);
	}
	// Doubles widened from the floats of a composite value, in order.
	template <int N>
	void widened(const real_t (&p_values)[N]) {
		double values[N];
		for (int i = 0; i < N; i++) {
			values[i] = (double)p_values[i];
		}
		numbers(values, N, double_bits, &SerializerArray::add_double_array);
	}

public:
	enum { WRITES_ELEMENTS_ITSELF = true };

	// (Where a Lua error unwinds the sink, the room it took comes back.)
	explicit GatherSink(SerializerArray *p_out) :
			out(p_out), base(top()) {}
	~GatherSink() {
		flush();
	}

	Serializer *stream() { return out; }
	// Hands what has been gathered to the array.
	void flush() {
		int gathered = top() - base;
		top() = base;
		if (gathered > 0) {
			out->add_uint8_array(space() + base, gathered);
		}
	}

	// Single numbers as arrays of one: the same bytes.
	void u8(uint8_t p_value) { numbers(&p_value, 1, byte, &SerializerArray::add_uint8_array); }
	void u32(uint32_t p_value) { numbers(&p_value, 1, le32, &SerializerArray::add_uint32_array); }
	void f64(double p_value) { numbers(&p_value, 1, double_bits, &SerializerArray::add_double_array); }
	// The count (the text's bytes and the 0 after them), the bytes, the 0.
	void string(const String &p_string) {
		const int chars = p_string.length();
		uint8_t *w = chars <= (DIRECT_BYTES - 5) / 6 ? reserve(5 + 6 * chars) : nullptr;
		if (!w) {
			flush();
			out->add_string(p_string);
			return;
		}
		uint8_t *end = p_string.utf8_to(w + 4);
		le32(w, (uint32_t)(end - (w + 4)) + 1);
		*end++ = 0;
		commit(end);
	}
	void vector3(const Vector3 &p_value) {
		const float values[3] = { p_value.x, p_value.y, p_value.z };
		numbers(values, 3, float_bits, &SerializerArray::add_float_array);
	}
	void matrix4(const Matrix4 &p_value) { widened(p_value.elements); }
	void plane(const Plane &p_value) {
		const real_t values[4] = { p_value.normal.x, p_value.normal.y, p_value.normal.z, p_value.d };
		widened(values);
	}
	void rect3(const Rect3 &p_value) {
		vector3(p_value.pos);
		vector3(p_value.size);
	}
	void quat(const Quat &p_value) {
		const real_t values[4] = { p_value.x, p_value.y, p_value.z, p_value.w };
		widened(values);
	}
	void color(const Color &p_value) {
		const uint8_t values[4] = { p_value.r, p_value.g, p_value.b, p_value.a };
		numbers(values, 4, byte, &SerializerArray::add_uint8_array);
	}
	void u8_array(const uint8_t *p_values, int p_count) { numbers(p_values, p_count, byte, &SerializerArray::add_uint8_array); }
	void u32_array(const uint32_t *p_values, int p_count) { numbers(p_values, p_count, le32, &SerializerArray::add_uint32_array); }
	void f64_array(const double *p_values, int p_count) { numbers(p_values, p_count, double_bits, &SerializerArray::add_double_array); }
	void refuse(const char *p_why) {
		flush(); // a hook that writes meanwhile comes after what went before
		ERR_PRINT(p_why);
		VariantSerialize::count_write_refusal();
		u8(Variant::NIL);
	}
};

template <class T, class Sink, class WriteAll>
void write_elements_whole(const DVector<T> &p_array, Sink &p_sink, WriteAll p_write_all) {
	int n = p_array.size();
	LockedRead<DVector<T> > locked(p_array); // (the writer may be a script's)
	const T *r = p_array.read();
	if (r) {
		p_write_all(p_sink, r, n);
	}
}

// Whether a stored image's pixel block fits its size and format: the rows
// alone (as a PNG load gives them), or for the indexed formats the rows and
// the palette block behind them (as the sizing operations give them). An
// image whose sizes were refused (0 x 0, a block kept from before) holds no
// pixels and reads as the empty image.
bool image_block_fits(uint32_t p_width, uint32_t p_height, int p_format, uint32_t p_bytes) {
	if (p_width == 0 && p_height == 0) {
		return true;
	}
	if (p_width < 1 || p_width > Image::MAX_WIDTH || p_height < 1 || p_height > Image::MAX_HEIGHT) {
		return false;
	}
	Image::Format format = (Image::Format)p_format;
	int rows = Image::get_pixel_data_size((int)p_width, (int)p_height, format);
	int palette = Image::get_format_palette_size(format);
	return p_bytes == (uint32_t)rows || (palette > 0 && p_bytes == (uint32_t)(rows + palette));
}

template <class Sink>
void write_image(Sink &p_sink, const Image &p_image) {
	int format = (int)p_image.get_format();
	if (p_image.empty() || format < 0 || format >= image_format_count) {
		p_sink.string(empty_image_name);
		return;
	}
	// A block of another size (a script's, given to the image with its
	// pixels) would be read back as damage: the value is refused.
	if (!image_block_fits((uint32_t)p_image.get_width(), (uint32_t)p_image.get_height(), format, (uint32_t)p_image.get_data().size())) {
		p_sink.flush();
		ERR_PRINT("Image whose pixel block does not fit its size and format: written as the empty image.");
		VariantSerialize::count_write_refusal();
		p_sink.string(empty_image_name);
		return;
	}
	p_sink.string(image_format_names[format]);
	p_sink.u32((uint32_t)p_image.get_width());
	p_sink.u32((uint32_t)p_image.get_height());
	DVector<uint8_t> data = p_image.get_data();
	p_sink.u32((uint32_t)data.size());
	write_elements_whole(data, p_sink, [](Sink &p_to, const uint8_t *p_bytes, int p_count) { p_to.u8_array(p_bytes, p_count); });
}

template <class Sink>
void write_object(Sink &p_sink, const IObjRef &p_ref) {
	if (p_ref.is_null()) {
		p_sink.u8(IOBJ_MODE_NULL);
		return;
	}
	if (p_ref->get_ID() != OBJ_INVALID_ID) {
		// A stored object of a type the store cannot make (a map, an item
		// scene) loads only into an object made beforehand: a load that meets
		// its id would read a null reference.
		if (!IAPI_Persist::can_make(p_ref->persist_as())) {
			ERR_PRINT("Stored object of a type the store cannot make: written as a null reference.");
			VariantSerialize::count_write_refusal();
			p_sink.u8(IOBJ_MODE_NULL);
			return;
		}
		p_sink.u8(IOBJ_MODE_ID);
		p_sink.u32((uint32_t)p_ref->get_ID());
		return;
	}
	// The object writes its blocks through the stream itself.
	p_sink.flush();
	Serializer *s = p_sink.stream();
	IAPIRef api(p_ref); // reports a failed conversion itself
	if (api.is_null()) {
		ERR_PRINT("INVALID IOBJ");
		s->add_uint8(IOBJ_MODE_NULL);
		return;
	}
	const IAPI *obj = api.ptr();
	if (VariantSerialize::ObjectScope::is_entered(obj)) {
		// The object a database save writes is met again inside its own
		// block: it is stored with the id the save gives it.
		int id = VariantSerialize::SavedObject::id_for(obj);
		if (id != OBJ_INVALID_ID) {
			s->add_uint8(IOBJ_MODE_ID);
			s->add_uint32((uint32_t)id);
			return;
		}
		ERR_PRINT("Object holds itself: written as a null reference where it recurs.");
		VariantSerialize::count_write_refusal();
		s->add_uint8(IOBJ_MODE_NULL);
		return;
	}
	// An object of a class that the store cannot make would make the whole
	// value unreadable (the reader stops inside it): a script's own class
	// that names itself in get_type is one.
	// So would one whose creation function refuses the parameters it writes.
	String type = obj->persist_as();
	if (!IAPI_Persist::can_make(type)) {
		ERR_PRINT("Object of a type the store cannot make: written as a null reference.");
		VariantSerialize::count_write_refusal();
		s->add_uint8(IOBJ_MODE_NULL);
		return;
	}
	if (IAPI_Persist::check_creation_params(obj, type) != OK) {
		VariantSerialize::count_write_refusal(); // reported by the check
		s->add_uint8(IOBJ_MODE_NULL);
		return;
	}
	// Also entered here for classes whose own serialize does not enter itself.
	VariantSerialize::ObjectScope scope(obj);
	s->add_uint8(IOBJ_MODE_INLINE);
	s->add_string(type);
	obj->serialize_creation_params(s);
	if (obj->serialize(s, IAPI::PropertyInfo::USAGE_SERIALIZE) != OK) {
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
		bool ok;
		{
			LockedWrite<DVector<T> > locked(r_array); // (the reader may be a script's)
			T *w = r_array.write();
			ok = w != nullptr;
			for (; ok && done < room; done++) {
				p_read(w[done]);
				ok = p_deserializer->get_error() == OK;
			}
		}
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
	T *w;
	{
		LockedWrite<DVector<T> > locked(r_array);
		w = r_array.write();
		if (w) {
			p_read_all(w, (int)p_count);
		}
	}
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
	if (size > 0 && !count_fits(p_deserializer, size, 1)) {
		return p_deserializer->get_error();
	}
	// A size or format that no longer fits the pixel block is damage: the
	// image would come back of another shape, or empty.
	if (!image_block_fits(width, height, format, size)) {
		ERR_PRINT("Invalid Image Size");
		return ERR_INVALID_DATA;
	}
	DVector<uint8_t> data;
	if (size > 0) {
		if (!read_elements(p_deserializer, size, data, [p_deserializer](uint8_t &r_byte) { r_byte = p_deserializer->get_uint8(); })) {
			return p_deserializer->get_error();
		}
	}
	if (width == 0) {
		r_variant.set_image(Image()); // an image whose sizes were refused
		return OK;
	}
	r_variant.set_image(Image((int)width, (int)height, (Image::Format)format, data));
	return OK;
}

// A stored reference that reads as null is counted for the reader of the
// value, which answers for it (IAPI_LoadSession::get_lost_count).
IAPIRef load_by_id(int p_id) {
	IAPI_Persist *store = IAPI_Persist::get_singleton();
	if (!store) {
		ERR_PRINT("No object store: a stored reference reads as null.");
		IAPI_LoadSession::count_lost();
		return IAPIRef();
	}
	IAPIRef object = store->load(p_id);
	if (object.is_null()) {
		IAPI_LoadSession::count_lost();
	}
	return object;
}

Error read_inline_object(Deserializer *p_deserializer, Variant &r_variant) {
	String type = p_deserializer->get_string();
	Table<String, Variant> params;
	IAPI::deserialize_creation_params(p_deserializer, params);
	if (p_deserializer->get_error() != OK) {
		return p_deserializer->get_error();
	}
	IAPI_Persist *store = IAPI_Persist::get_singleton();
	if (!IAPI_LoadSession::admit_object()) {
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

// The scan of a stored block for the scenes it instances: an inline object
// is read for its creation parameters and its block passed over, and a
// reference by id is not followed (IAPI_InstancingCheck).
Error scan_object(Deserializer *p_deserializer, uint8_t p_mode, Variant &r_variant) {
	r_variant = Variant();
	if (p_mode == IOBJ_MODE_NULL) {
		return OK;
	}
	if (p_mode == IOBJ_MODE_ID || p_mode == IOBJ_MODE_ON_DEMAND) {
		p_deserializer->get_uint32();
		return p_deserializer->get_error();
	}
	if (p_mode != IOBJ_MODE_INLINE) {
		return ERR_INVALID_DATA;
	}
	p_deserializer->get_string();
	Table<String, Variant> params;
	IAPI::deserialize_creation_params(p_deserializer, params);
	const Variant *from = params.getptr(IAPI_InstancingCheck::INSTANCING_PARAM);
	if (from) {
		IAPI_InstancingCheck::found(*from);
	}
	return IAPI_InstancingCheck::skip_property_block(p_deserializer);
}

Error read_object(Deserializer *p_deserializer, Variant &r_variant, bool p_on_demand) {
	uint8_t mode = p_deserializer->get_uint8();
	if (p_deserializer->get_error() != OK) {
		return p_deserializer->get_error();
	}
	if (SaveLoadState::current().instancing_scan) {
		return scan_object(p_deserializer, mode, r_variant);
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
		if (IAPI_LoadSession::is_refused()) {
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

// Stores a value read whole into r_variant through its own setter, straight
// from the read: no Variant in between to copy from.
template <class T, class Set>
Error store_read(Deserializer *p_deserializer, const T &p_value, Set p_set) {
	if (p_deserializer->get_error() != OK) {
		return p_deserializer->get_error();
	}
	p_set(p_value);
	return OK;
}

// Reads the payload of a type byte into r_variant, which changes only when
// the whole value was read.
Error read_payload(Deserializer *p_deserializer, uint8_t p_type, Variant &r_variant) {
	Deserializer *d = p_deserializer;
	Variant &v = r_variant;
	switch (p_type) {
		case Variant::NIL:
			return store_read(d, 0, [&v](int) { v.clear(); });
		case Variant::BOOL:
			return store_read(d, d->get_uint8(), [&v](uint8_t p_byte) { v.set_bool(p_byte != 0); });
		case Variant::INT:
			return store_read(d, d->get_uint32(), [&v](uint32_t p_word) { v.set_int((int)p_word); });
		case Variant::REAL:
			return store_read(d, d->get_double(), [&v](double p_real) { v.set_real(p_real); });
		case Variant::STRING:
			return store_read(d, d->get_string(), [&v](const String &p_string) { v.set_string(p_string); });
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
			return store_read(d, d->get_vector3(), [&v](const Vector3 &p_value) { v.set_vector3(p_value); });
		case Variant::MATRIX4:
			return store_read(d, d->get_matrix4(), [&v](const Matrix4 &p_value) { v.set_matrix4(p_value); });
		case Variant::PLANE:
			return store_read(d, d->get_plane(), [&v](const Plane &p_value) { v.set_plane(p_value); });
		case Variant::RECT3:
			return store_read(d, d->get_rect3(), [&v](const Rect3 &p_value) { v.set_rect3(p_value); });
		case Variant::QUAT:
			return store_read(d, d->get_quat(), [&v](const Quat &p_value) { v.set_quat(p_value); });
		case Variant::COLOR:
			return store_read(d, d->get_color(), [&v](const Color &p_value) { v.set_color(p_value); });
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
}

} // namespace

// ---------------------------------------------------------------- entry points

template <class Sink>
void Variant::write_byte_form(Sink &p_sink) const {
	SaveLoadState::Walks &state = SaveLoadState::current();
	if (const char *why = too_deep(state, state.write_depth)) {
		p_sink.refuse(why);
		return;
	}
	DepthScope depth(state, state.write_depth);

	if (_type == VARIANT_ARRAY) {
		// A copy shares the block, so the elements stay put while they are written.
		DVector<Variant> array = *box<DVector<Variant> >();
		// An array that holds itself is written as nil where it recurs.
		if (state.arrays.has(array.get_mid())) {
			p_sink.refuse("Variant array holds itself: written as nil where it recurs.");
			return;
		}
		ReentryGuard<MID> scope(state.arrays, array.get_mid());
		p_sink.u8(VARIANT_ARRAY);
		p_sink.u32((uint32_t)array.size());
		// Once a stream's own override (or other script code of the
		// operation) has failed, the write has failed: no element is handed
		// to the stream any more (script code that writes through it again and
		// fails again would recurse once more for each, at every level).
		write_elements(array, [&p_sink](const Variant &p_element) {
			if constexpr (Sink::WRITES_ELEMENTS_ITSELF) {
				p_element.write_byte_form(p_sink);
			} else if (!ScriptErrors::stop_asking()) {
				p_sink.element(p_element);
			}
		});
		return;
	}

	p_sink.u8((uint8_t)_type);
	switch (_type) {
		case NIL:
			break;
		case BOOL:
			p_sink.u8(_t._bool ? 1 : 0);
			break;
		case INT:
			p_sink.u32((uint32_t)_t._int);
			break;
		case REAL:
			p_sink.f64(_t._real);
			break;
		case STRING:
			p_sink.string(_string);
			break;
		case INT_ARRAY: {
			const DVector<int> &array = *box<DVector<int> >();
			p_sink.u32((uint32_t)array.size());
			write_elements_whole(array, p_sink, [](Sink &p_to, const int *p_ints, int p_count) { p_to.u32_array((const uint32_t *)p_ints, p_count); });
		} break;
		case REAL_ARRAY: {
			const DVector<double> &array = *box<DVector<double> >();
			p_sink.u32((uint32_t)array.size());
			write_elements_whole(array, p_sink, [](Sink &p_to, const double *p_reals, int p_count) { p_to.f64_array(p_reals, p_count); });
		} break;
		case STRING_ARRAY: {
			const DVector<String> &array = *box<DVector<String> >();
			p_sink.u32((uint32_t)array.size());
			write_elements(array, [&p_sink](const String &p_string) { p_sink.string(p_string); });
		} break;
		case BYTE_ARRAY: {
			const DVector<Uint8> &array = *box<DVector<Uint8> >();
			p_sink.u32((uint32_t)array.size());
			write_elements_whole(array, p_sink, [](Sink &p_to, const Uint8 *p_bytes, int p_count) { p_to.u8_array(p_bytes, p_count); });
		} break;
		case VECTOR3:
			p_sink.vector3(*box<Vector3>());
			break;
		case MATRIX4:
			p_sink.matrix4(*box<Matrix4>());
			break;
		case PLANE:
			p_sink.plane(*box<Plane>());
			break;
		case RECT3:
			p_sink.rect3(*box<Rect3>());
			break;
		case QUAT:
			p_sink.quat(*box<Quat>());
			break;
		case COLOR:
			p_sink.color(*box<Color>());
			break;
		case IMAGE:
			write_image(p_sink, *box<Image>());
			break;
		case IOBJ:
			write_object(p_sink, *box<IObjRef>());
			break;
		case IOBJ_OD:
			p_sink.u8(IOBJ_MODE_ID);
			p_sink.u32((uint32_t)box<IObjOnDemand>()->get_ID());
			break;
		default:
			break;
	}
}

// The memory form's own writer gathers each value whole; every other stream
// sees its own operations.
void Variant::serialize(Serializer *p_serializer) const {
	// An object written inline runs its own serialize, a script's among them:
	// none may delete the stream under the walk.
	RunningOperation running(p_serializer);
	// A script's stream that hands a value of the save back to the engine
	// goes on with that save.
	SaveLoadState::Continuation continued(p_serializer);
	ReentryGuard<const void *> stream(SaveLoadState::current().streams, p_serializer);
	if (writes_arrays_whole(p_serializer)) {
		GatherSink sink(static_cast<SerializerArray *>(p_serializer));
		write_byte_form(sink);
		return;
	}
	StreamSink sink(p_serializer);
	write_byte_form(sink);
}

Error Variant::deserialize(Deserializer *p_deserializer) {
	// A stream that has failed once is read no further: what follows a failed
	// read has no meaning.
	Error err = p_deserializer->get_error();
	if (err != OK) {
		return err;
	}
	// A script's stream that hands the engine a value to read goes on with
	// the load that reads through it.
	SaveLoadState::Continuation continued(p_deserializer);
	SaveLoadState::Walks &state = SaveLoadState::current();
	if (const char *why = too_deep(state, state.read_depth)) {
		ERR_PRINT(why);
		p_deserializer->set_error(ERR_INVALID_DATA);
		return ERR_INVALID_DATA;
	}
	DepthScope depth(state, state.read_depth);
	// Objects read inline are made and set by scripts too: none may delete
	// the stream under the walk.
	RunningOperation running(p_deserializer);
	ReentryGuard<const void *> stream(state.streams, p_deserializer);
	// A value read outside any load is a load of its own: references in it to
	// one stored id share one instance, and what it may create is bounded.
	IAPI_LoadSession session;
	// Its loads wait for another program's lock on the database once, together.
	LockWait wait;

	uint8_t type = p_deserializer->get_uint8();
	err = p_deserializer->get_error();
	if (err == OK) {
		err = read_payload(p_deserializer, type, *this);
	}
	p_deserializer->set_error(err);
	return err;
}

int VariantSerialize::SavedObject::id_for(const void *p_obj) {
	VariantSerialize_SavedObject *saved = SaveLoadState::current().saved_object;
	if (!saved || saved->object != p_obj) {
		return OBJ_INVALID_ID;
	}
	if (saved->id == OBJ_INVALID_ID && saved->reserve) {
		saved->id = saved->reserve(saved->context);
	}
	saved->used = saved->used || saved->id != OBJ_INVALID_ID;
	return saved->id;
}
