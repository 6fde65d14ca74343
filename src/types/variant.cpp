// Variant: storage, conversions, array access and the text form.
// Sections, in order:
//   storage
//   construction
//   setters
//   inspection
//   getters
//   elements
//   text form
#include "types/variant.h"

#include <math.h>

#include "os/memory.h"
#include "types/locked_read.h"
#include "types/reentry_guard.h"
#include "types/save_load_state.h"

// ---------------------------------------------------------------- storage

template <class T>
void Variant::store_box(Type p_type, const T &p_value) {
	// The steps run release, allocate, tag. clear() has already left NIL, so a failed allocation
	// returns with the kind still NIL and no tag ever points at a missing box.
	clear();
	_t.tother = new ("") T(p_value);
	ERR_FAIL_COND(!_t.tother);
	_type = p_type;
}

template <class T>
void Variant::create_array(Type p_type, int p_len) {
	clear();
	// The old value is already gone at this point, so a refused length still empties the Variant
	// instead of leaving it as it was.
	ERR_FAIL_COND(p_len <= 0);
	DVector<T> *array = new ("") DVector<T>;
	_t.tother = array;
	ERR_FAIL_COND(!_t.tother);
	// While the kind is NIL, clear() would not release this box. A failed resize therefore has to
	// delete it here and null the pointer, or the box would leak.
	if (array->resize(p_len) != OK) {
		memdelete(array);
		_t.tother = nullptr;
		return;
	}
	_type = p_type;
}

template <class T>
void Variant::create_zeroed_array(Type p_type, int p_len) {
	create_array<T>(p_type, p_len);
	// create_array returns nothing, so the kind is the only sign of success: it is p_type after a
	// good allocation and NIL after a refusal, when there is no box to write to.
	if (_type != p_type) {
		return;
	}
	DVector<T> *array = box<DVector<T> >();
	array->write_lock();
	T *w = array->write();
	// write() may give null, and the loop condition then skips the zeroing. The pointer is used
	// only between write_lock() and write_unlock().
	for (int i = 0; w && i < p_len; i++) {
		w[i] = 0;
	}
	array->write_unlock();
}

// Wraps a copy of an existing array instead of sizing a new one, so there is no resize step that
// could fail. The kind is again set last, after the box is known to exist.
template <class T>
void Variant::set_array(Type p_type, const DVector<T> &p_array) {
	int p_len = p_array.size();
	clear();
	ERR_FAIL_COND(p_len <= 0);
	DVector<T> *array = new ("") DVector<T>(p_array);
	_t.tother = array;
	ERR_FAIL_COND(!_t.tother);
	_type = p_type;
}

// The box is a void pointer, so each case must delete it as the exact type it was stored with. A
// new boxed kind needs a case here, or its box leaks, and one in copy_payload, or copies of it
// come out NIL. NIL, BOOL, INT and REAL own nothing and fall to the default.
void Variant::clear() {
	switch (_type) {
		case INT_ARRAY:
			memdelete(box<DVector<int> >());
			break;
		case REAL_ARRAY:
			memdelete(box<DVector<double> >());
			break;
		case STRING_ARRAY:
			memdelete(box<DVector<String> >());
			break;
		case BYTE_ARRAY:
			memdelete(box<DVector<Uint8> >());
			break;
		case VARIANT_ARRAY:
			memdelete(box<DVector<Variant> >());
			break;
		case VECTOR3:
			memdelete(box<Vector3>());
			break;
		case MATRIX4:
			memdelete(box<Matrix4>());
			break;
		case PLANE:
			memdelete(box<Plane>());
			break;
		case RECT3:
			memdelete(box<Rect3>());
			break;
		case QUAT:
			memdelete(box<Quat>());
			break;
		case COLOR:
			memdelete(box<Color>());
			break;
		case IMAGE:
			memdelete(box<Image>());
			break;
		case IOBJ:
			memdelete(box<IObjRef>());
			break;
		case IOBJ_OD:
			memdelete(box<IObjOnDemand>());
			break;
		case STRING:
			// The text is a member outside the union, so it is emptied by assignment; there is no
			// box to delete for this kind.
			_string = String();
			break;
		default:
			break;
	}
	// Leaving NIL and a null pointer makes a second clear() harmless, which matters because every
	// setter and the destructor call it.
	_type = NIL;
	_t.tother = nullptr;
}

void Variant::set_variant(const Variant &p_variant) {
	if (&p_variant == this) {
		return;
	}
	// These kinds have no box, so no other Variant can live inside the old value and it can be
	// released before the copy.
	if (_type == NIL || _type == BOOL || _type == INT || _type == REAL || _type == STRING) {
		clear();
		copy_payload(p_variant);
		return;
	}
	// A boxed payload is released only after the copy: the source may live
	// inside it (an element of this Variant's own array, a property of the
	// object it holds).
	Variant old;
	// Ownership of the box moves to the local: both hold the pointer for a moment, then init()
	// makes this Variant forget it without a release. The destructor of the local frees the box
	// when the function returns, after copy_payload has read the source. Calling clear() in place
	// of init() would free the box twice.
	old._type = _type;
	old._t = _t;
	init();
	copy_payload(p_variant);
}

// Expects this Variant to be NIL, so a NIL source needs no work and the clear() inside each setter
// finds nothing to release.
void Variant::copy_payload(const Variant &p_variant) {
	switch (p_variant._type) {
		case NIL:
			break;
		case BOOL:
			set_bool(p_variant._t._bool);
			break;
		case INT:
			set_int(p_variant._t._int);
			break;
		case REAL:
			set_real(p_variant._t._real);
			break;
		case STRING:
			set_string(p_variant._string);
			break;
		case INT_ARRAY:
			// Arrays go through store_box and not set_array, because set_array refuses an empty
			// array while a copy has to keep the kind of its source whatever the length.
			store_box(INT_ARRAY, *p_variant.box<DVector<int> >());
			break;
		case REAL_ARRAY:
			store_box(REAL_ARRAY, *p_variant.box<DVector<double> >());
			break;
		case STRING_ARRAY:
			store_box(STRING_ARRAY, *p_variant.box<DVector<String> >());
			break;
		case BYTE_ARRAY:
			store_box(BYTE_ARRAY, *p_variant.box<DVector<Uint8> >());
			break;
		case VARIANT_ARRAY:
			store_box(VARIANT_ARRAY, *p_variant.box<DVector<Variant> >());
			break;
		case VECTOR3:
			set_vector3(*p_variant.box<Vector3>());
			break;
		case MATRIX4:
			set_matrix4(*p_variant.box<Matrix4>());
			break;
		case PLANE:
			set_plane(*p_variant.box<Plane>());
			break;
		case RECT3:
			set_rect3(*p_variant.box<Rect3>());
			break;
		case QUAT:
			set_quat(*p_variant.box<Quat>());
			break;
		case COLOR:
			set_color(*p_variant.box<Color>());
			break;
		case IMAGE:
			set_image(*p_variant.box<Image>());
			break;
		case IOBJ:
			set_IOBJ(*p_variant.box<IObjRef>());
			break;
		case IOBJ_OD:
			set_IOBJ_OD(*p_variant.box<IObjOnDemand>());
			break;
	}
}

void Variant::create(Type p_type, int p_len) {
	// The NIL case and the unknown-type case store nothing themselves and rely on this call to
	// leave NIL.
	clear();
	switch (p_type) {
		case NIL:
			break;
		case BOOL:
			set_bool(false);
			break;
		case INT:
			set_int(0);
			break;
		case REAL:
			set_real(0.0);
			break;
		case STRING:
			set_string(String());
			break;
		case INT_ARRAY:
			// p_len matters to the array kinds alone. Its default of 0 is refused by them, so
			// create(INT_ARRAY) without a length reports and leaves NIL.
			create_zeroed_array<int>(INT_ARRAY, p_len);
			break;
		case REAL_ARRAY:
			create_zeroed_array<double>(REAL_ARRAY, p_len);
			break;
		case BYTE_ARRAY:
			create_zeroed_array<Uint8>(BYTE_ARRAY, p_len);
			break;
		case STRING_ARRAY:
			// String and Variant elements start out as their own defaults, so they skip the
			// zeroing pass that the plain number kinds need.
			create_array<String>(STRING_ARRAY, p_len);
			break;
		case VARIANT_ARRAY:
			create_array<Variant>(VARIANT_ARRAY, p_len);
			break;
		case VECTOR3:
			set_vector3(Vector3());
			break;
		case MATRIX4:
			set_matrix4(Matrix4());
			break;
		case PLANE:
			set_plane(Plane());
			break;
		case RECT3:
			set_rect3(Rect3());
			break;
		case QUAT:
			set_quat(Quat());
			break;
		case COLOR:
			set_color(Color());
			break;
		case IMAGE:
			set_image(Image());
			break;
		case IOBJ:
			// A null reference still gets a box and the kind IOBJ, so is_nil() is false for it. A
			// null object and no value are two different states.
			set_IOBJ(IObjRef());
			break;
		case IOBJ_OD:
			set_IOBJ_OD(IObjOnDemand());
			break;
		default:
			ERR_PRINT("Forgot something?");
			break;
	}
}

// ---------------------------------------------------------------- construction

Variant::Variant(bool p_bool) {
	// init() has to come first in every constructor: the setters begin with clear(), which would
	// otherwise switch on an uninitialised kind and delete a garbage pointer.
	init();
	set_bool(p_bool);
}

Variant::Variant(signed char p_int) {
	init();
	set_int(p_int);
}

Variant::Variant(unsigned char p_int) {
	init();
	set_int(p_int);
}

Variant::Variant(short p_int) {
	init();
	set_int(p_int);
}

Variant::Variant(unsigned short p_int) {
	init();
	set_int(p_int);
}

Variant::Variant(int p_int) {
	init();
	set_int(p_int);
}

Variant::Variant(unsigned int p_int) {
	init();
	// For example, 4294967295 is stored as -1, and the Uint32 conversion operator turns it back
	// into 4294967295.
	set_int((int)p_int);
}

Variant::Variant(long p_int) {
	init();
	// Where long has 32 bits this test can never be true; it matters on platforms with a 64-bit
	// long.
	if (p_int < INT32_MIN || p_int > INT32_MAX) {
		ERR_PRINT("Value too large!");
	}
	// Going through the unsigned types keeps the low 32 bits by modular arithmetic. 4294967298 is
	// 2^32 + 2, so it is reported and stored as 2.
	set_int((int)(uint32_t)(uint64_t)p_int);
}

Variant::Variant(unsigned long p_int) {
	init();
	// The limit is that of a signed int, so 3000000000 is reported although it fits in 32 bits,
	// and is stored as -1294967296.
	if (p_int > (unsigned long)INT32_MAX) {
		ERR_PRINT("Value too large!");
	}
	set_int((int)(uint32_t)p_int);
}

Variant::Variant(long long p_int) {
	init();
	if (p_int < INT32_MIN || p_int > INT32_MAX) {
		ERR_PRINT("Value too large!");
	}
	set_int((int)(uint32_t)(uint64_t)p_int);
}

Variant::Variant(unsigned long long p_int) {
	init();
	if (p_int > (unsigned long long)INT32_MAX) {
		ERR_PRINT("Value too large!");
	}
	set_int((int)(uint32_t)p_int);
}

Variant::Variant(float p_real) {
	init();
	// The float is widened without rounding, so 0.1f is kept as the double nearest to that float
	// (about 0.100000001), not as 0.1.
	set_real(p_real);
}

Variant::Variant(double p_real) {
	init();
	set_real(p_real);
}

// Without this overload a string literal would become a BOOL, because C++ prefers the built-in
// pointer-to-bool conversion over building a String.
Variant::Variant(const char *p_string) {
	init();
	set_string(String(p_string));
}

Variant::Variant(const wchar_t *p_string) {
	init();
	set_string(String(p_string, -1));
}

Variant::Variant(const String &p_string) {
	init();
	set_string(p_string);
}

Variant::Variant(const Vector3 &p_vector3) {
	init();
	set_vector3(p_vector3);
}

Variant::Variant(const Matrix4 &p_matrix4) {
	init();
	set_matrix4(p_matrix4);
}

Variant::Variant(const Plane &p_plane) {
	init();
	set_plane(p_plane);
}

Variant::Variant(const Rect3 &p_rect3) {
	init();
	set_rect3(p_rect3);
}

Variant::Variant(const Quat &p_quat) {
	init();
	set_quat(p_quat);
}

Variant::Variant(const Color &p_color) {
	init();
	set_color(p_color);
}

Variant::Variant(const Image &p_image) {
	init();
	set_image(p_image);
}

Variant::Variant(const IObjRef &p_iobj) {
	init();
	set_IOBJ(p_iobj);
}

Variant::Variant(const IObjOnDemand &p_iobj_od) {
	init();
	set_IOBJ_OD(p_iobj_od);
}

Variant::Variant(const Variant &p_variant) {
	init();
	// The kind is NIL here, so set_variant takes its short path and no old box has to be kept
	// alive.
	set_variant(p_variant);
}

Variant::Variant(Type p_type, int p_len) {
	init();
	// A refused array length leaves a NIL Variant, which the caller can detect only through
	// get_type() or is_nil().
	create(p_type, p_len);
}

// ---------------------------------------------------------------- setters

void Variant::set_bool(bool p_bool) {
	// The kind and the union member must change together, since every reader picks the member by
	// the kind. clear() comes before both because it needs the old kind to release the old
	// payload.
	clear();
	_type = BOOL;
	_t._bool = p_bool;
}

void Variant::set_int(int p_int) {
	clear();
	_type = INT;
	_t._int = p_int;
}

void Variant::set_real(double p_real) {
	clear();
	_type = REAL;
	_t._real = p_real;
}

// The text is taken by value, so it survives clear() even when the caller passes this Variant's
// own text.
void Variant::set_string(String p_string) {
	clear();
	_type = STRING;
	_string = p_string;
}

void Variant::set_vector3(const Vector3 &p_vector3) {
	store_box(VECTOR3, p_vector3);
}

void Variant::set_matrix4(const Matrix4 &p_matrix4) {
	store_box(MATRIX4, p_matrix4);
}

void Variant::set_plane(const Plane &p_plane) {
	store_box(PLANE, p_plane);
}

void Variant::set_rect3(const Rect3 &p_rect3) {
	store_box(RECT3, p_rect3);
}

void Variant::set_quat(const Quat &p_quat) {
	store_box(QUAT, p_quat);
}

void Variant::set_color(const Color &p_color) {
	store_box(COLOR, p_color);
}

void Variant::set_image(const Image &p_image) {
	store_box(IMAGE, p_image);
}

void Variant::set_IOBJ(const IObjRef &p_iobj) {
	store_box(IOBJ, p_iobj);
}

void Variant::set_IOBJ_OD(const IObjOnDemand &p_iobj_od) {
	store_box(IOBJ_OD, p_iobj_od);
}

void Variant::set_int_array(const DVector<int> &p_array) {
	set_array(INT_ARRAY, p_array);
}

void Variant::set_real_array(const DVector<double> &p_array) {
	set_array(REAL_ARRAY, p_array);
}

void Variant::set_string_array(const DVector<String> &p_array) {
	set_array(STRING_ARRAY, p_array);
}

void Variant::set_byte_array(const DVector<Uint8> &p_array) {
	set_array(BYTE_ARRAY, p_array);
}

void Variant::set_variant_array(const DVector<Variant> &p_array) {
	set_array(VARIANT_ARRAY, p_array);
}

// ---------------------------------------------------------------- inspection

int Variant::size() const {
	// A STRING gives 0 and not its text length. The box needs no null test, because the setters
	// assign an array kind only once its box exists.
	switch (_type) {
		case INT_ARRAY:
			return box<DVector<int> >()->size();
		case REAL_ARRAY:
			return box<DVector<double> >()->size();
		case STRING_ARRAY:
			return box<DVector<String> >()->size();
		case BYTE_ARRAY:
			return box<DVector<Uint8> >()->size();
		case VARIANT_ARRAY:
			return box<DVector<Variant> >()->size();
		default:
			return 0;
	}
}

// AABB has the same number as RECT3, so it is named "Rect3" as well and cannot have a case of its
// own.
String Variant::get_type_string(Type p_type) {
	switch (p_type) {
		case NIL:
			return "void";
		case BOOL:
			return "bool";
		case INT:
			return "int";
		case REAL:
			return "real_t";
		case STRING:
			return "String";
		case INT_ARRAY:
			return "int[]";
		case REAL_ARRAY:
			return "real_t[]";
		case STRING_ARRAY:
			return "String[]";
		case BYTE_ARRAY:
			return "byte[]";
		case VARIANT_ARRAY:
			return "Variant[]";
		case VECTOR3:
			return "Vector3";
		case MATRIX4:
			return "Matrix4";
		case PLANE:
			return "Plane";
		case RECT3:
			return "Rect3";
		case QUAT:
			return "Quat";
		case COLOR:
			return "Color";
		case IMAGE:
			return "Image";
		case IOBJ:
			return "IObj";
		case IOBJ_OD:
			return "IObjOnDemand";
	}
	// Reached by numbers that match no kind, such as 30 cast to Type.
	return "";
}

// ---------------------------------------------------------------- getters

bool Variant::get_bool() const {
	switch (_type) {
		case BOOL:
			return _t._bool;
		case INT:
			return _t._int != 0;
		case REAL:
			// Negative zero counts as false, while NaN is true because it compares unequal to 0.
			return _t._real != 0.0;
		default:
			// NIL ends up here too, so asking an empty Variant for a bool reports, whereas
			// get_int() accepts NIL silently.
			ERR_PRINT("Incompatible Types");
			return false;
	}
}

int Variant::get_int() const {
	switch (_type) {
		case NIL:
			return 0;
		case BOOL:
			return _t._bool ? 1 : 0;
		case INT:
			return _t._int;
		case REAL: {
			// Out-of-range conversions are undefined in C++: clamp first.
			double r = _t._real;
			// Only NaN differs from itself. It would fail both range tests below and reach the
			// cast, whose result would then be undefined.
			if (!(r == r)) {
				return 0;
			}
			// Both limits are exact in a double. 3e9 gives INT32_MAX and -3e9 gives INT32_MIN,
			// while 2.9 passes both tests and is cut to 2, and -2.9 to -2.
			if (r >= 2147483647.0) {
				return INT32_MAX;
			}
			if (r <= -2147483648.0) {
				return INT32_MIN;
			}
			return (int)r;
		}
		default:
			ERR_PRINT("Incompatible Types");
			return 0;
	}
}

double Variant::get_real() const {
	switch (_type) {
		case INT:
			// A double holds every 32-bit int exactly, so nothing is lost here.
			return (double)_t._int;
		case REAL:
			return _t._real;
		case BOOL:
			return _t._bool ? 1.0 : 0.0;
		default:
			ERR_PRINT("Incompatible Types");
			return 0.0;
	}
}

Vector3 Variant::get_vector3() const {
	// Boxed kinds are never converted into each other; the kind must match exactly. The result is
	// a copy, so changing it does not change this Variant.
	ERR_FAIL_COND_V(_type!=VECTOR3, Vector3());
	return *box<Vector3>();
}

Matrix4 Variant::get_matrix4() const {
	ERR_FAIL_COND_V(_type!=MATRIX4, Matrix4());
	return *box<Matrix4>();
}

Plane Variant::get_plane() const {
	ERR_FAIL_COND_V(_type!=PLANE, Plane());
	return *box<Plane>();
}

Rect3 Variant::get_rect3() const {
	ERR_FAIL_COND_V(_type!=RECT3, Rect3());
	return *box<Rect3>();
}

Quat Variant::get_quat() const {
	ERR_FAIL_COND_V(_type!=QUAT, Quat());
	return *box<Quat>();
}

Color Variant::get_color() const {
	ERR_FAIL_COND_V(_type!=COLOR, Color());
	return *box<Color>();
}

Image Variant::get_image() const {
	ERR_FAIL_COND_V(_type!=IMAGE, Image());
	return *box<Image>();
}

IObjRef Variant::get_IOBJ() const {
	ERR_FAIL_COND_V(_type!=IOBJ, IObjRef());
	return *box<IObjRef>();
}

IObjOnDemand Variant::get_IOBJ_OD() const {
	// The fallback is named by its id, so it is on-demand id 0.
	ERR_FAIL_COND_V(_type!=IOBJ_OD, ObjID());
	return *box<IObjOnDemand>();
}

DVector<int> Variant::get_int_array() const {
	// A REAL_ARRAY is refused too: whole arrays are not converted, although array_get and
	// array_set do convert single elements.
	ERR_FAIL_COND_V(_type!=INT_ARRAY, DVector<int>());
	return *box<DVector<int> >();
}

DVector<double> Variant::get_real_array() const {
	ERR_FAIL_COND_V(_type!=REAL_ARRAY, DVector<double>());
	return *box<DVector<double> >();
}

DVector<String> Variant::get_string_array() const {
	ERR_FAIL_COND_V(_type!=STRING_ARRAY, DVector<String>());
	return *box<DVector<String> >();
}

DVector<Uint8> Variant::get_byte_array() const {
	ERR_FAIL_COND_V(_type!=BYTE_ARRAY, DVector<Uint8>());
	return *box<DVector<Uint8> >();
}

DVector<Variant> Variant::get_variant_array() const {
	ERR_FAIL_COND_V(_type!=VARIANT_ARRAY, DVector<Variant>());
	return *box<DVector<Variant> >();
}

// ---------------------------------------------------------------- elements

int Variant::array_get_int(int p_index) const {
	// The kind test must precede box(), which is an unchecked cast and would read another payload
	// as an int array. The index is left to the array to check.
	ERR_FAIL_COND_V(_type != INT_ARRAY, 0);
	return box<DVector<int> >()->get(p_index);
}

void Variant::array_set_int(int p_index, int p_value) {
	ERR_FAIL_COND(_type != INT_ARRAY);
	box<DVector<int> >()->set(p_index, p_value);
}

double Variant::array_get_real(int p_index) const {
	ERR_FAIL_COND_V(_type != REAL_ARRAY, 0);
	return box<DVector<double> >()->get(p_index);
}

void Variant::array_set_real(int p_index, double p_value) {
	ERR_FAIL_COND(_type != REAL_ARRAY);
	box<DVector<double> >()->set(p_index, p_value);
}

String Variant::array_get_string(int p_index) const {
	ERR_FAIL_COND_V(_type != STRING_ARRAY, "");
	return box<DVector<String> >()->get(p_index);
}

void Variant::array_set_string(int p_index, String p_value) {
	ERR_FAIL_COND(_type != STRING_ARRAY);
	box<DVector<String> >()->set(p_index, p_value);
}

Uint8 Variant::array_get_byte(int p_index) const {
	ERR_FAIL_COND_V(_type != BYTE_ARRAY, 0);
	return box<DVector<Uint8> >()->get(p_index);
}

void Variant::array_set_byte(int p_index, unsigned char p_value) {
	ERR_FAIL_COND(_type != BYTE_ARRAY);
	box<DVector<Uint8> >()->set(p_index, p_value);
}

Variant Variant::array_get(int p_index) const {
	// With the kinds limited here, the default case below can only be VARIANT_ARRAY.
	ERR_FAIL_COND_V(_type != VARIANT_ARRAY && _type != INT_ARRAY && _type != BYTE_ARRAY && _type != REAL_ARRAY && _type != STRING_ARRAY, Variant());
	switch (_type) {
		case INT_ARRAY:
			return Variant(box<DVector<int> >()->get(p_index));
		case REAL_ARRAY:
			return Variant(box<DVector<double> >()->get(p_index));
		case STRING_ARRAY:
			return Variant(box<DVector<String> >()->get(p_index));
		case BYTE_ARRAY:
			// Uint8 is unsigned, so byte 200 comes back as INT 200 and never as a negative number.
			return Variant((int)box<DVector<Uint8> >()->get(p_index));
		default:
			return box<DVector<Variant> >()->get(p_index);
	}
}

void Variant::array_set(int p_index, const Variant &p_value) {
	ERR_FAIL_COND(_type != VARIANT_ARRAY && _type != INT_ARRAY && _type != BYTE_ARRAY && _type != REAL_ARRAY && _type != STRING_ARRAY);
	switch (_type) {
		case INT_ARRAY:
			// A value that cannot be converted still overwrites the element: text stored into an
			// INT_ARRAY reports in get_int() and writes 0.
			box<DVector<int> >()->set(p_index, p_value.get_int());
			break;
		case REAL_ARRAY:
			box<DVector<double> >()->set(p_index, p_value.get_real());
			break;
		case STRING_ARRAY:
			box<DVector<String> >()->set(p_index, p_value.get_string());
			break;
		case BYTE_ARRAY:
			// The mask wraps and does not clamp: 300 is stored as 44 and -1 as 255. A REAL is cut
			// to an int first, so 300.7 also gives 44.
			box<DVector<Uint8> >()->set(p_index, (Uint8)(p_value.get_int() & 0xFF));
			break;
		default:
			box<DVector<Variant> >()->set(p_index, p_value);
			break;
	}
}

Variant &Variant::operator[](int p_index) {
	// One fallback for every failed access; assignments through it change only it.
	static Variant _static_variant;
	// A reference needs a real Variant in storage, which only this array kind has. C++ picks this
	// overload for any non-const Variant, even for reading, so v[0] on an INT_ARRAY reports and
	// gives the fallback; array_get() reads every array kind.
	ERR_FAIL_COND_V(_type != VARIANT_ARRAY, _static_variant);
	DVector<Variant> *array = box<DVector<Variant> >();
	ERR_FAIL_INDEX_V(p_index, size(), _static_variant);
	// The element's address stays valid after the unlock: the pool moves a
	// block only when it is resized, and the caller assigns at once.
	array->write_lock();
	Variant *elements = array->write();
	array->write_unlock();
	// Tested after the unlock so that the early return cannot leave the array locked.
	ERR_FAIL_COND_V(!elements, _static_variant);
	return elements[p_index];
}

// ---------------------------------------------------------------- text form

namespace {

// Shared by single REAL values, number arrays and the math kinds, so a number reads the same alone
// and inside a list.
String num_text(double p_num) {
	return String::num(p_num, -1);
}

template <class T>
String numbers_text(const DVector<T> &p_array) {
	String text = "(";
	int n = p_array.size();
	p_array.read_lock();
	const T *r = p_array.read();
	for (int i = 0; r && i < n; i++) {
		if (i > 0) {
			text += ", ";
		}
		// The cast makes bytes print as numbers and not as characters, and is exact for int and
		// Uint8. An empty array gives "()".
		text += num_text((double)r[i]);
	}
	p_array.read_unlock();
	return text + ")";
}

// Writes no brackets, so callers can join several groups. p_values must hold at least p_count
// numbers.
String floats_text(const real_t *p_values, int p_count) {
	String text;
	for (int i = 0; i < p_count; i++) {
		if (i > 0) {
			text += ", ";
		}
		text += num_text((double)p_values[i]);
	}
	return text;
}

} // namespace

// Must be called for array kinds only: whatever is not handled in the switch is read as a
// VARIANT_ARRAY box.
String Variant::array_text() const {
	switch (_type) {
		case INT_ARRAY:
			return numbers_text(*box<DVector<int> >());
		case REAL_ARRAY:
			return numbers_text(*box<DVector<double> >());
		case BYTE_ARRAY:
			return numbers_text(*box<DVector<Uint8> >());
		case STRING_ARRAY: {
			const DVector<String> &array = *box<DVector<String> >();
			String text = "{";
			int n = array.size();
			array.read_lock();
			const String *r = array.read();
			for (int i = 0; r && i < n; i++) {
				if (i > 0) {
					text += ", ";
				}
				// Elements are written as they are, without quotes or escapes, so one that
				// contains ", " looks like two.
				text += r[i];
			}
			array.read_unlock();
			return text + ")";
		}
		default:
			break;
	}

	// An array that holds itself, directly or through others, is written as
	// "(...)" where it recurs instead of recursing until the stack runs out.
	// The arrays being written are those of the running save and load state:
	// script code that an element's text calls (an object's type) makes text
	// forms of its own.
	const DVector<Variant> &array = *box<DVector<Variant> >();
	ReentryStack<MID> &arrays = SaveLoadState::current().text_forms;
	// The test has to come before the guard below, which enters this same array. An array holding
	// 1 and then itself is written as "(1, (...))".
	if (arrays.has(array.get_mid())) {
		return "(...)";
	}
	ReentryGuard<MID> scope(arrays, array.get_mid());
	String text = "(";
	int n = array.size();
	// The lock is tied to the scope because the loop runs get_string() on elements, which can call
	// other code. It is declared after the guard and so released before it.
	LockedRead<DVector<Variant> > lock(array);
	const Variant *r = array.read();
	for (int i = 0; r && i < n; i++) {
		if (i > 0) {
			text += ", ";
		}
		// A nested array comes back into array_text from here, which is how the recursion arises.
		text += r[i].get_string();
	}
	return text + ")";
}

String Variant::get_string() const {
	switch (_type) {
		case NIL:
			return "<nil>";
		case BOOL:
			return _t._bool ? "true" : "false";
		case INT:
			return String::num(_t._int, 0);
		case REAL:
			return num_text(_t._real);
		case STRING:
			return _string;
		case INT_ARRAY:
		case REAL_ARRAY:
		case STRING_ARRAY:
		case BYTE_ARRAY:
		case VARIANT_ARRAY:
			return array_text();
		case VECTOR3: {
			const Vector3 &v = *box<Vector3>();
			// The parts are copied into a local array because floats_text needs consecutive
			// numbers; this avoids relying on the member layout of the class.
			real_t f[3] = { v.x, v.y, v.z };
			return floats_text(f, 3);
		}
		case PLANE: {
			const Plane &p = *box<Plane>();
			// The normal comes first and the distance last, four numbers in one flat list.
			real_t f[4] = { p.normal.x, p.normal.y, p.normal.z, p.d };
			return floats_text(f, 4);
		}
		case QUAT: {
			const Quat &q = *box<Quat>();
			real_t f[4] = { q.x, q.y, q.z, q.w };
			return floats_text(f, 4);
		}
		case RECT3: {
			const Rect3 &r = *box<Rect3>();
			real_t pos[3] = { r.pos.x, r.pos.y, r.pos.z };
			real_t size[3] = { r.size.x, r.size.y, r.size.z };
			// The colon separates the position from the size, giving "px, py, pz:sx, sy, sz".
			return floats_text(pos, 3) + ":" + floats_text(size, 3);
		}
		case COLOR: {
			const Color &c = *box<Color>();
			real_t f[4] = { (real_t)c.r, (real_t)c.g, (real_t)c.b, (real_t)c.a };
			return floats_text(f, 4);
		}
		case MATRIX4: {
			// Row by row out of the column-major storage.
			const Matrix4 &m = *box<Matrix4>();
			real_t f[16];
			for (int i = 0; i < 16; i++) {
				// i counts in reading order: i % 4 is the column and i / 4 the row. i = 1 reads
				// elements[4], i = 4 reads elements[1], and i = 7 reads elements[13], which is row
				// 1, column 3.
				f[i] = m.elements[(i % 4) * 4 + (i / 4)];
			}
			return floats_text(f, 16);
		}
		case IMAGE: {
			const Image &img = *box<Image>();
			// The third number is the image format as a plain integer, so the text gives width,
			// height and format, and no pixels.
			return "Image: " + String::num(img.get_width(), 0) + "x" + String::num(img.get_height(), 0) + "x" +
					String::num((int)img.get_format(), 0);
		}
		case IOBJ: {
			const IObjRef &ref = *box<IObjRef>();
			// A null reference is a valid payload of this kind, so it must be caught before the
			// type and id are read through it.
			if (ref.is_null()) {
				return "<null IObj>";
			}
			return ref->get_type() + ":" + String::num(ref->get_ID(), 0);
		}
		case IOBJ_OD:
			return "IObjOD: " + String::num(box<IObjOnDemand>()->get_ID(), 0);
	}
	// Every kind returns above, so this is reached only when the stored kind is not one of the
	// enumerators.
	return "";
}
