// Variant: the engine's tagged value of nineteen kinds, the currency of properties, calls, configuration and scripts.
#ifndef VARIANT_H
#define VARIANT_H

#include <stdint.h>

#include "types/color.h"
#include "types/dvector.h"
#include "types/iapi/iobj_on_demand.h"
#include "types/iapi/iref.h"
#include "types/image/image.h"
#include "types/math/matrix4.h"
#include "types/math/plane.h"
#include "types/math/quat.h"
#include "types/math/rect3.h"
#include "types/math/vector3.h"
#include "types/string/rstring.h"
#include "types/typedefs.h"

// The fixed-width integer names that scripts and stored type names use (the
// same types as SDL's, so both may be seen together).
typedef uint8_t Uint8;
typedef int8_t Sint8;
typedef uint16_t Uint16;
typedef int16_t Sint16;
typedef uint32_t Uint32;
typedef int32_t Sint32;
typedef uint64_t Uint64;
typedef int64_t Sint64;

// One value of one kind. Scalars live inline, text in the String member, and
// everything larger in a box of its own: copying a math value allocates one
// small block, while arrays, image pixels and objects are shared and counted
// (a write through any holder first makes the array private to it).
//
// Getters asked for the wrong kind report and return the neutral value of
// their result (0, false, "", an empty array or image, the identity matrix or
// quaternion, opaque black, a null reference); the Variant is unchanged.
class Variant {
public:
	// The numbers are stored in the byte form and seen by scripts.
	enum Type {
		NIL = 0,
		BOOL = 1,
		INT = 2,
		REAL = 3,
		STRING = 4,
		INT_ARRAY = 20,
		REAL_ARRAY = 21,
		STRING_ARRAY = 22,
		BYTE_ARRAY = 23,
		VARIANT_ARRAY = 24,
		VECTOR3 = 40,
		MATRIX4 = 41,
		PLANE = 42,
		RECT3 = 43,
		AABB = RECT3, // a second name for scripts
		QUAT = 44,
		COLOR = 50,
		IMAGE = 70,
		IOBJ = 100,
		IOBJ_OD = 101,
	};

private:
	Type _type;
	union {
		bool _bool;
		int _int;
		double _real;
		void *tother; // the box of every other kind but STRING; null for NIL
	} _t;
	String _string; // the text of a STRING; empty for every other kind

	template <class T>
	T *box() const { return (T *)_t.tother; }
	// A new box holding a copy of the value, as the Variant's payload of that
	// kind; NIL after a report when it cannot be allocated.
	template <class T>
	void store_box(Type p_type, const T &p_value);
	// Sizes a new array box of p_len default elements; NIL after a report for
	// p_len below 1 or when the box cannot be had.
	template <class T>
	void create_array(Type p_type, int p_len);
	// As create_array, every element set to 0.
	template <class T>
	void create_zeroed_array(Type p_type, int p_len);
	template <class T>
	void set_array(Type p_type, const DVector<T> &p_array);
	// Stores a copy of the other's value into this NIL Variant.
	void copy_payload(const Variant &p_variant);
	String array_text() const;
	// The byte form through one of the writers' sinks (defined with them,
	// which alone instantiate it): a stream's own operations, or the memory
	// form's gathering of whole values.
	template <class Sink>
	void write_byte_form(Sink &p_sink) const;

public:
	Variant() { init(); }
	Variant(bool p_bool);
	Variant(signed char p_int);
	Variant(unsigned char p_int);
	Variant(short p_int);
	Variant(unsigned short p_int);
	Variant(int p_int);
	// The same 32 bits: values from 2^31 up read back negative.
	Variant(unsigned int p_int);
	// The low 32 bits; values outside the 32-bit range report "Value too large!".
	Variant(long p_int);
	Variant(unsigned long p_int);
	Variant(long long p_int);
	Variant(unsigned long long p_int);
	Variant(float p_real);
	Variant(double p_real);
	Variant(const char *p_string);
	Variant(const wchar_t *p_string);
	Variant(const String &p_string);
	Variant(const Vector3 &p_vector3);
	Variant(const Matrix4 &p_matrix4);
	Variant(const Plane &p_plane);
	Variant(const Rect3 &p_rect3);
	Variant(const Quat &p_quat);
	Variant(const Color &p_color);
	Variant(const Image &p_image);
	Variant(const IObjRef &p_iobj);
	// Any handle: held as an IObjRef.
	template <class T>
	Variant(const IRef<T> &p_ref) {
		init();
		set_IOBJ(IObjRef(p_ref));
	}
	Variant(const IObjOnDemand &p_iobj_od);
	Variant(const Variant &p_variant);
	// As create(p_type, p_len).
	Variant(Type p_type, int p_len);
	~Variant() { clear(); }

	Variant &operator=(const Variant &p_variant) {
		set_variant(p_variant);
		return *this;
	}

	// Marks raw storage as NIL without releasing anything.
	void init() {
		_type = NIL;
		_t.tother = nullptr;
	}
	// Releases the payload and leaves NIL.
	void clear();
	// Copies the other value (shares arrays, pixels and objects); nothing for itself.
	void set_variant(const Variant &p_variant);
	// Clears, then stores the default of the type: false, 0, 0.0, "", p_len
	// zeroed or default array elements, zero vectors, planes and boxes, identity
	// matrix and quaternion, opaque black, an empty image, a null reference, an
	// on-demand reference with id -1. Array kinds refuse a p_len below 1.
	void create(Type p_type, int p_len = 0);

	void set_bool(bool p_bool);
	void set_int(int p_int);
	void set_real(double p_real);
	void set_string(String p_string);
	void set_vector3(const Vector3 &p_vector3);
	void set_matrix4(const Matrix4 &p_matrix4);
	void set_plane(const Plane &p_plane);
	void set_rect3(const Rect3 &p_rect3);
	void set_quat(const Quat &p_quat);
	void set_color(const Color &p_color);
	// Shares the image's pixels.
	void set_image(const Image &p_image);
	void set_IOBJ(const IObjRef &p_iobj);
	void set_IOBJ_OD(const IObjOnDemand &p_iobj_od);
	// Share the caller's elements until either side writes. An empty array
	// is refused like create() with length 0 and leaves NIL.
	void set_int_array(const DVector<int> &p_array);
	void set_real_array(const DVector<double> &p_array);
	void set_string_array(const DVector<String> &p_array);
	void set_byte_array(const DVector<Uint8> &p_array);
	void set_variant_array(const DVector<Variant> &p_array);

	Type get_type() const { return _type; }
	bool is_nil() const { return _type == NIL; }
	// The element count of an array kind; 0 for every other kind.
	int size() const;
	// "void", "bool", "int", "real_t", "String", "int[]" ... ; "" for other numbers.
	static String get_type_string(Type p_type);

	// BOOL itself, INT and REAL compared with 0.
	bool get_bool() const;
	// BOOL as 1 or 0, INT itself, REAL truncated toward zero (clamped to the
	// int range), NIL 0 without a report. Text is never parsed.
	int get_int() const;
	// INT converted, REAL itself, BOOL as 1.0 or 0.0.
	double get_real() const;
	// The text form of every kind.
	String get_string() const;
	Vector3 get_vector3() const;
	Matrix4 get_matrix4() const;
	Plane get_plane() const;
	Rect3 get_rect3() const;
	Quat get_quat() const;
	Color get_color() const;
	Image get_image() const;
	IObjRef get_IOBJ() const;
	IObjOnDemand get_IOBJ_OD() const;
	DVector<int> get_int_array() const;
	DVector<double> get_real_array() const;
	DVector<String> get_string_array() const;
	DVector<Uint8> get_byte_array() const;
	DVector<Variant> get_variant_array() const;

	operator bool() const { return get_bool(); }
	operator int() const { return get_int(); }
	operator Uint8() const { return (Uint8)get_int(); }
	operator Sint8() const { return (Sint8)get_int(); }
	operator Uint16() const { return (Uint16)get_int(); }
	operator Sint16() const { return (Sint16)get_int(); }
	operator Uint32() const { return (Uint32)get_int(); }
	operator Uint64() const { return (Uint64)(int64_t)get_int(); }
	operator Sint64() const { return (Sint64)get_int(); }
	operator float() const { return (float)get_real(); }
	operator double() const { return get_real(); }
	operator String() const { return get_string(); }
	operator Vector3() const { return get_vector3(); }
	operator Matrix4() const { return get_matrix4(); }
	operator Plane() const { return get_plane(); }
	operator Rect3() const { return get_rect3(); }
	operator Quat() const { return get_quat(); }
	operator Color() const { return get_color(); }
	operator Image() const { return get_image(); }
	operator IObjRef() const { return get_IOBJ(); }
	operator IObjOnDemand() const { return get_IOBJ_OD(); }

	// Element access of the array kinds; indexes out of range are reported by
	// the array and give its default. Writes make a shared array private first.
	int array_get_int(int p_index) const;
	void array_set_int(int p_index, int p_value);
	double array_get_real(int p_index) const;
	void array_set_real(int p_index, double p_value);
	String array_get_string(int p_index) const;
	void array_set_string(int p_index, String p_value);
	Uint8 array_get_byte(int p_index) const;
	void array_set_byte(int p_index, unsigned char p_value);
	// Any array kind: the element as INT, REAL, STRING, INT (bytes) or a copy.
	Variant array_get(int p_index) const;
	// Any array kind: the value converted to the element kind (get_int,
	// get_real, get_string, the low 8 bits of get_int, or a copy).
	void array_set(int p_index, const Variant &p_value);
	Variant operator[](int p_index) const { return array_get(p_index); }
	// One element of a VARIANT_ARRAY, for assigning to at once: the array is made
	// private to this Variant first, and the reference stays valid only until
	// the array is next changed in size. A wrong kind or index gives one shared
	// fallback Variant (reported), which is all that an assignment then changes.
	Variant &operator[](int p_index);

	// Returns an empty String; nothing reads it.
	String textualize() const { return String(); }
	// Does nothing.
	void parse(String) {}

	// The byte form, written and read by the byte streams (defined with them):
	// the type byte, then the payload. Objects with an id are written as the
	// id, objects without one inline (type, creation parameters, properties).
	void serialize(Serializer *p_serializer) const;
	// Reads one value; this Variant changes only when the whole value was read
	// (a stored NIL clears it). OK, or the error met, which is also left on the
	// stream: its truncation error (ERR_INVALID_DATA in memory, ERR_FILE_CORRUPT
	// from a file), ERR_INVALID_DATA for an unknown type, mode, image format,
	// a count the rest of the stream cannot hold or nesting too deep, ERR_BUG
	// for an inline object whose type cannot be made. A stream that has already
	// failed is not read.
	Error deserialize(Deserializer *p_deserializer);
};

#endif
