// Variant: type numbers and names, construction, the conversion table, neutral values of the wrong kind, defaults, copying and object references.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "types/iapi/iapi_test_support.h"
#include "types/variant.h"

using iapi_test::LifeLog;
using iapi_test::Probe;
using iapi_test::StoreTest;
using iapi_test::str;
using test_support::ReportCapture;

namespace {

// Report text of the scalar getters for a kind they cannot convert. ScalarGettersTable compares it
// exactly, so rewording the report breaks that test.
const char *const INCOMPATIBLE = "Incompatible Types";

Variant vector3_value() {
	return Vector3(1, 2, 3);
}

} // namespace

TEST(VariantKinds, TypeNumbersAndNamesAreFixed) {
	struct Row {
		Variant::Type type;
		int number;
		const char *name;
	} rows[] = {
		{ Variant::NIL, 0, "void" },
		{ Variant::BOOL, 1, "bool" },
		{ Variant::INT, 2, "int" },
		{ Variant::REAL, 3, "real_t" },
		{ Variant::STRING, 4, "String" },
		{ Variant::INT_ARRAY, 20, "int[]" },
		{ Variant::REAL_ARRAY, 21, "real_t[]" },
		{ Variant::STRING_ARRAY, 22, "String[]" },
		{ Variant::BYTE_ARRAY, 23, "byte[]" },
		{ Variant::VARIANT_ARRAY, 24, "Variant[]" },
		{ Variant::VECTOR3, 40, "Vector3" },
		{ Variant::MATRIX4, 41, "Matrix4" },
		{ Variant::PLANE, 42, "Plane" },
		{ Variant::RECT3, 43, "Rect3" },
		{ Variant::QUAT, 44, "Quat" },
		{ Variant::COLOR, 50, "Color" },
		{ Variant::IMAGE, 70, "Image" },
		{ Variant::IOBJ, 100, "IObj" },
		{ Variant::IOBJ_OD, 101, "IObjOnDemand" },
	};
	// Adding or dropping a row has to change this count too, so the table cannot shrink unnoticed
	// while the loop below still passes.
	EXPECT_EQ(sizeof(rows) / sizeof(rows[0]), 19u);
	for (const Row &r : rows) {
		// Every failure in the loop is labelled with the row's type name, because the expectations
		// themselves do not show which row they belong to.
		SCOPED_TRACE(r.name);
		EXPECT_EQ((int)r.type, r.number);
		EXPECT_EQ(str(Variant::get_type_string(r.type)), r.name);
	}
	// AABB has the same number as RECT3, so it is a second name for one kind, and the table lists
	// that kind once, as "Rect3".
	EXPECT_EQ((int)Variant::AABB, 43);
	// 5 and 99 lie in gaps of the numbering, just after STRING at 4 and just before IOBJ at 100.
	// The name lookup has to cope with numbers that belong to no kind.
	EXPECT_EQ(str(Variant::get_type_string((Variant::Type)5)), "");
	EXPECT_EQ(str(Variant::get_type_string((Variant::Type)99)), "");
}

TEST(VariantConstruction, ScalarConstructorsTable) {
	// An INT keeps the low 32 bits of a wider argument: 2^32+5 becomes 5, 2^31 becomes -2147483648
	// and -2147483649 becomes 2147483647. The 64-bit constructors report when the value does not
	// fit an int, while the largest unsigned int turns into -1 without a report. The value column
	// is a double because it serves both INT and REAL rows, and a double holds every 32-bit int
	// exactly.
	struct Row {
		const char *name;
		std::function<Variant()> make;
		Variant::Type type;
		double value;
		bool reports;
	} rows[] = {
		{ "default", [] { return Variant(); }, Variant::NIL, 0, false },
		{ "bool", [] { return Variant(true); }, Variant::BOOL, 1, false },
		{ "signed char", [] { return Variant((signed char)-3); }, Variant::INT, -3, false },
		{ "unsigned char", [] { return Variant((unsigned char)200); }, Variant::INT, 200, false },
		{ "short", [] { return Variant((short)-300); }, Variant::INT, -300, false },
		{ "unsigned short", [] { return Variant((unsigned short)65535); }, Variant::INT, 65535, false },
		{ "int", [] { return Variant(-7); }, Variant::INT, -7, false },
		{ "unsigned int max", [] { return Variant(4294967295u); }, Variant::INT, -1, false },
		{ "long long 2^32+5", [] { return Variant(4294967301LL); }, Variant::INT, 5, true },
		{ "long long -5", [] { return Variant(-5LL); }, Variant::INT, -5, false },
		{ "long long min int", [] { return Variant(-2147483648LL); }, Variant::INT, -2147483648.0, false },
		{ "long long below", [] { return Variant(-2147483649LL); }, Variant::INT, 2147483647, true },
		{ "unsigned long long 2^31", [] { return Variant(2147483648ULL); }, Variant::INT, -2147483648.0, true },
		{ "unsigned long long small", [] { return Variant(12ULL); }, Variant::INT, 12, false },
		{ "long", [] { return Variant(3L); }, Variant::INT, 3, false },
		{ "unsigned long big", [] { return Variant(4294967296UL); }, Variant::INT, 0, true },
		{ "float", [] { return Variant(1.5f); }, Variant::REAL, 1.5, false },
		{ "double", [] { return Variant(-0.25); }, Variant::REAL, -0.25, false },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		// The capture has to exist before make() runs, since the report under test comes from the
		// constructor. A new one per row keeps the reports of one row out of the next.
		ReportCapture capture;
		Variant v = r.make();
		EXPECT_EQ(v.get_type(), r.type);
		// BOOL rows are read through get_int as well, where true gives 1. NIL rows are not read at
		// all: get_int on a nil value reports, and that would spoil the check for an empty capture
		// below.
		if (r.type == Variant::REAL) {
			EXPECT_EQ(v.get_real(), r.value);
		} else if (r.type != Variant::NIL) {
			EXPECT_EQ(v.get_int(), (int)r.value);
		}
		if (r.reports) {
			// Comparing the whole list also proves that the constructor reports once and not
			// twice.
			EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Value too large!" });
		} else {
			EXPECT_TRUE(capture.texts().empty());
		}
	}
}

TEST(VariantConstruction, TextConstructors) {
	Variant a("abc");
	Variant b(L"wide");
	Variant c(String("str"));
	EXPECT_EQ(a.get_type(), Variant::STRING);
	EXPECT_EQ(str(a.get_string()), "abc");
	EXPECT_EQ(str(b.get_string()), "wide");
	EXPECT_EQ(str(c.get_string()), "str");
	// size() counts array elements, not characters, so a string of three letters still has size 0.
	EXPECT_EQ(a.size(), 0);
	EXPECT_TRUE(Variant().is_nil());
	EXPECT_FALSE(a.is_nil());
}

TEST(VariantConversion, ScalarGettersTable) {
	// Each getter has its expected result and a flag for whether it reports. Reals are cut towards
	// zero, so -2.7 gives -2 and 2.9 gives 2, and reals beyond the int range stop at its limits:
	// 1e20 gives 2147483647. Text is not parsed as a number: "12" gives 0 and a report. Only nil,
	// the string and the vector report.
	struct Row {
		const char *name;
		Variant value;
		bool b;
		bool b_reports;
		int i;
		bool i_reports;
		double r;
		bool r_reports;
	} rows[] = {
		{ "nil", Variant(), false, true, 0, false, 0.0, true },
		{ "true", Variant(true), true, false, 1, false, 1.0, false },
		{ "false", Variant(false), false, false, 0, false, 0.0, false },
		{ "int 7", Variant(7), true, false, 7, false, 7.0, false },
		{ "int 0", Variant(0), false, false, 0, false, 0.0, false },
		{ "real -2.7", Variant(-2.7), true, false, -2, false, -2.7, false },
		{ "real 2.9", Variant(2.9), true, false, 2, false, 2.9, false },
		{ "real 0", Variant(0.0), false, false, 0, false, 0.0, false },
		{ "real huge", Variant(1e20), true, false, 2147483647, false, 1e20, false },
		{ "real -huge", Variant(-1e20), true, false, -2147483647 - 1, false, -1e20, false },
		{ "string 12", Variant("12"), false, true, 0, true, 0.0, true },
		{ "vector3", vector3_value(), false, true, 0, true, 0.0, true },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		// The row values were built before this point, so only the getters can add reports here.
		ReportCapture capture;
		EXPECT_EQ(r.value.get_bool(), r.b);
		EXPECT_EQ(capture.texts().size(), r.b_reports ? 1u : 0u);
		// The wording is checked for get_bool only. For the other two getters the number of
		// reports is enough.
		if (r.b_reports) {
			EXPECT_EQ(capture.single(), INCOMPATIBLE);
		}
		// Without clearing between the getters, the next count would include the report of the
		// previous one.
		capture.clear();
		EXPECT_EQ(r.value.get_int(), r.i);
		EXPECT_EQ(capture.texts().size(), r.i_reports ? 1u : 0u);
		capture.clear();
		EXPECT_EQ(r.value.get_real(), r.r);
		EXPECT_EQ(capture.texts().size(), r.r_reports ? 1u : 0u);
	}
}

TEST(VariantConversion, OperatorsForwardToTheGetters) {
	Variant v(300);
	// Narrow casts keep the low bits: 300 - 256 = 44, which fits both the unsigned and the signed
	// byte.
	EXPECT_EQ((Uint8)v, 44);
	EXPECT_EQ((Sint8)v, 44);
	EXPECT_EQ((Uint16)v, 300);
	Variant neg(-1);
	EXPECT_EQ((Uint16)neg, 65535);
	EXPECT_EQ((Sint16)neg, -1);
	// The stored int is -1, so the unsigned casts give all bits set at their own width. For 64
	// bits the sign is extended first, which is why the upper half is filled too.
	EXPECT_EQ((Uint32)neg, 4294967295u);
	EXPECT_EQ((Uint64)neg, 0xFFFFFFFFFFFFFFFFull);
	EXPECT_EQ((Sint64)neg, -1);
	EXPECT_EQ((int)neg, -1);
	EXPECT_TRUE((bool)v);
	Variant r(0.1);
	// The value is kept as a double and narrowed only here, so it equals 0.1f, while the double
	// cast below gives back 0.1 unchanged.
	EXPECT_EQ((float)r, 0.1f);
	EXPECT_EQ((double)r, 0.1);
	EXPECT_EQ(str((String)v), "300");
	// No getter is named here: the initialization goes through the implicit conversion from
	// Variant to Vector3.
	Vector3 back = vector3_value();
	EXPECT_EQ(back.y, 2);
}

TEST(VariantConversion, WrongKindGivesTheNeutralValueWithTheCheckText) {
	Variant text("x");
	// Each report quotes the condition tested in one getter, so a changed condition or return
	// expression there must be changed here as well. Neutral does not always mean zero: the
	// quaternion has w = 1, the colour has alpha 255, and the matrix is the identity. The lambdas
	// capture the text value by reference and all read the same Variant.
	struct Row {
		const char *report;
		std::function<bool()> neutral;
	} rows[] = {
		{ "Condition ' _type!=VECTOR3 ' failed. returned: Vector3()",
				[&] { Vector3 v = text.get_vector3(); return v.x == 0 && v.y == 0 && v.z == 0; } },
		{ "Condition ' _type!=MATRIX4 ' failed. returned: Matrix4()",
				[&] {
					Matrix4 m = text.get_matrix4();
					for (int i = 0; i < 16; i++) {
						// Indexes 0, 5, 10 and 15 are the diagonal of the 4x4 matrix, so this
						// accepts only the identity.
						if (m.elements[i] != ((i % 5 == 0) ? 1.0f : 0.0f)) {
							return false;
						}
					}
					return true;
				} },
		{ "Condition ' _type!=PLANE ' failed. returned: Plane()",
				[&] { Plane p = text.get_plane(); return p.normal.x == 0 && p.normal.y == 0 && p.normal.z == 0 && p.d == 0; } },
		{ "Condition ' _type!=RECT3 ' failed. returned: Rect3()",
				[&] { Rect3 r = text.get_rect3(); return r.pos.x == 0 && r.pos.z == 0 && r.size.x == 0 && r.size.z == 0; } },
		{ "Condition ' _type!=QUAT ' failed. returned: Quat()",
				[&] { Quat q = text.get_quat(); return q.x == 0 && q.y == 0 && q.z == 0 && q.w == 1; } },
		{ "Condition ' _type!=COLOR ' failed. returned: Color()", [&] { return text.get_color() == Color(0, 0, 0, 255); } },
		{ "Condition ' _type!=IMAGE ' failed. returned: Image()", [&] { return text.get_image().empty(); } },
		{ "Condition ' _type!=IOBJ ' failed. returned: IObjRef()", [&] { return text.get_IOBJ().is_null(); } },
		{ "Condition ' _type!=IOBJ_OD ' failed. returned: ObjID()",
				[&] { IObjOnDemand od = text.get_IOBJ_OD(); return od.get_ID() == 0 && !od.is_loaded(); } },
		{ "Condition ' _type!=INT_ARRAY ' failed. returned: DVector<int>()", [&] { return text.get_int_array().size() == 0; } },
		{ "Condition ' _type!=REAL_ARRAY ' failed. returned: DVector<double>()",
				[&] { return text.get_real_array().size() == 0; } },
		{ "Condition ' _type!=STRING_ARRAY ' failed. returned: DVector<String>()",
				[&] { return text.get_string_array().size() == 0; } },
		{ "Condition ' _type!=BYTE_ARRAY ' failed. returned: DVector<Uint8>()",
				[&] { return text.get_byte_array().size() == 0; } },
		{ "Condition ' _type!=VARIANT_ARRAY ' failed. returned: DVector<Variant>()",
				[&] { return text.get_variant_array().size() == 0; } },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.report);
		ReportCapture capture;
		EXPECT_TRUE(r.neutral());
		// The texts differ from row to row, so this also proves that the report came from the
		// getter the row calls.
		EXPECT_EQ(capture.single(), r.report);
	}
	// After all the refused reads the Variant still has its kind and its text: a getter of the
	// wrong kind must not convert the value in place.
	EXPECT_EQ(text.get_type(), Variant::STRING);
	EXPECT_EQ(str(text.get_string()), "x");
}

TEST(VariantConversion, MatchingKindGivesTheValueBack) {
	Matrix4 m;
	m.set_translation(Vector3(5, 6, 7));
	Quat q(0.5f, 0.5f, 0.5f, 0.5f);
	Plane p(1, 0, 0, 4);
	Rect3 box(Vector3(1, 2, 3), Vector3(4, 5, 6));
	Color c(1, 2, 3, 4);
	// One capture spans all the reads below, because a getter of the matching kind must stay
	// silent.
	ReportCapture capture;
	EXPECT_EQ(Variant(m).get_matrix4(), m);
	EXPECT_EQ(Variant(q).get_quat(), q);
	EXPECT_EQ(Variant(p).get_plane().d, 4);
	EXPECT_EQ(Variant(box).get_rect3(), box);
	EXPECT_EQ(Variant(c).get_color(), c);
	EXPECT_EQ(Variant(Vector3(1, 2, 3)).get_vector3(), Vector3(1, 2, 3));
	EXPECT_TRUE(capture.texts().empty());
}

TEST(VariantCreate, DefaultsOfEveryKind) {
	ReportCapture capture;
	// The second argument is a length that matters to array kinds only. Here 0 is accepted without
	// a report, while an array kind refuses it, as RefusalsLeaveNil shows.
	EXPECT_FALSE(Variant(Variant::BOOL, 0).get_bool());
	EXPECT_EQ(Variant(Variant::INT, 0).get_int(), 0);
	EXPECT_EQ(Variant(Variant::REAL, 0).get_real(), 0.0);
	EXPECT_EQ(Variant(Variant::STRING, 0).get_type(), Variant::STRING);
	EXPECT_EQ(Variant(Variant::VECTOR3, 0).get_vector3(), Vector3());
	EXPECT_EQ(Variant(Variant::MATRIX4, 0).get_matrix4(), Matrix4());
	EXPECT_EQ(Variant(Variant::QUAT, 0).get_quat(), Quat(0, 0, 0, 1));
	EXPECT_EQ(Variant(Variant::RECT3, 0).get_rect3(), Rect3());
	EXPECT_EQ(Variant(Variant::PLANE, 0).get_plane().d, 0);
	EXPECT_EQ(Variant(Variant::COLOR, 0).get_color(), Color(0, 0, 0, 255));
	EXPECT_TRUE(Variant(Variant::IMAGE, 0).get_image().empty());
	Variant obj(Variant::IOBJ, 0);
	EXPECT_EQ(obj.get_type(), Variant::IOBJ);
	EXPECT_TRUE(obj.get_IOBJ().is_null());
	Variant od(Variant::IOBJ_OD, 0);
	// A created on-demand reference has the id -1. This differs from the id 0 that get_IOBJ_OD
	// gives when the Variant holds another kind.
	EXPECT_EQ(od.get_IOBJ_OD().get_ID(), -1);
	// A positive length does not turn NIL into anything else.
	EXPECT_TRUE(Variant(Variant::NIL, 3).is_nil());

	Variant ints(Variant::INT_ARRAY, 3);
	// ASSERT ends the test here if the size is wrong, so the loop does not go on to read elements
	// that do not exist.
	ASSERT_EQ(ints.size(), 3);
	for (int i = 0; i < 3; i++) {
		EXPECT_EQ(ints.array_get_int(i), 0);
	}
	Variant bytes(Variant::BYTE_ARRAY, 2);
	EXPECT_EQ(bytes.array_get_byte(1), 0);
	Variant reals(Variant::REAL_ARRAY, 2);
	EXPECT_EQ(reals.array_get_real(1), 0.0);
	Variant strings(Variant::STRING_ARRAY, 2);
	ASSERT_EQ(strings.size(), 2);
	EXPECT_EQ(str(strings.array_get_string(0)), "");
	Variant variants(Variant::VARIANT_ARRAY, 2);
	EXPECT_TRUE(variants.array_get(1).is_nil());
	EXPECT_TRUE(capture.texts().empty());
}

TEST(VariantCreate, RefusalsLeaveNil) {
	Variant::Type arrays[] = { Variant::INT_ARRAY, Variant::REAL_ARRAY, Variant::STRING_ARRAY, Variant::BYTE_ARRAY,
		Variant::VARIANT_ARRAY };
	for (Variant::Type t : arrays) {
		SCOPED_TRACE(str(Variant::get_type_string(t)));
		// 0 is the boundary of the refused range and -4 lies inside it.
		for (int len : { 0, -4 }) {
			ReportCapture capture;
			// Starting from 5 shows that a refused create still drops the old value. The result is
			// nil, not the former int.
			Variant v(5);
			v.create(t, len);
			EXPECT_TRUE(v.is_nil());
			EXPECT_EQ(capture.single(), "Condition ' p_len <= 0 ' failed.");
		}
	}
	ReportCapture capture;
	Variant v("x");
	// An unknown type number also clears the Variant first, so the string "x" is gone although
	// nothing replaced it.
	v.create((Variant::Type)99);
	EXPECT_TRUE(v.is_nil());
	EXPECT_EQ(capture.single(), "Forgot something?");
}

TEST(VariantCopy, SelfAssignmentChangesNothing) {
	Variant v("keep");
	Variant &same = v;
	// Assigning through an alias and calling set_variant must both notice that source and target
	// are one object. Releasing the old value before copying would lose "keep".
	v = same;
	v.set_variant(v);
	EXPECT_EQ(str(v.get_string()), "keep");
	Variant arr(Variant::INT_ARRAY, 2);
	arr = arr;
	EXPECT_EQ(arr.size(), 2);
	EXPECT_EQ(arr.get_int_array().get_refcount(), 2); // the box and the returned copy
}

TEST(VariantCopy, MathValuesAreBoxedPerCopy) {
	Variant a(Vector3(1, 2, 3));
	Variant b(a);
	// Both values were equal after the copy. If they shared one box, this write would change what
	// a returns too.
	b.set_vector3(Vector3(9, 9, 9));
	EXPECT_EQ(a.get_vector3(), Vector3(1, 2, 3));
	EXPECT_EQ(b.get_vector3(), Vector3(9, 9, 9));
	b = Variant(2);
	EXPECT_EQ(b.get_type(), Variant::INT);
}

TEST(VariantCopy, AssigningAnElementOfItsOwnArray) {
	Variant inner(Variant::INT_ARRAY, 1);
	inner.array_set_int(0, 5);
	Variant outer(Variant::VARIANT_ARRAY, 1);
	outer[0] = inner;
	// This drops the second holder of the inner array, so the element in outer is the only one
	// left. An assignment that frees the outer block before it copies the element would then read
	// released memory, and the 5 would be lost.
	inner = Variant();
	// The source lives in the array that the assignment releases.
	outer = outer[0];
	EXPECT_EQ(outer.get_type(), Variant::INT_ARRAY);
	EXPECT_EQ(outer.array_get_int(0), 5);
}

TEST(VariantCopy, ImagesSharePixels) {
	Image img(2, 2, Image::FORMAT_RGB);
	img.put_pixel(0, 0, Color(10, 20, 30));
	Variant v(img);
	Image back = v.get_image();
	EXPECT_EQ(back.get_width(), 2);
	EXPECT_EQ(back.get_format(), Image::FORMAT_RGB);
	EXPECT_EQ(back.get_pixel(0, 0), Color(10, 20, 30));
	// Equal block pointers prove that wrapping the image and reading it back copied no pixels.
	EXPECT_EQ(back.get_data().get_mid(), img.get_data().get_mid());
	// The text holds width, height and then a number that goes with the format: 2 for this RGB
	// image, while VariantText.EveryKind expects 3 for an RGBA one.
	EXPECT_EQ(str(v.get_string()), "Image: 2x2x2");
}

// TEST_F takes its suite name from the fixture class, so the alias runs these tests on StoreTest
// under a name of their own.
typedef StoreTest VariantObjects;

TEST_F(VariantObjects, AVariantHoldsOneCountedReference) {
	// The Probe gets a pointer to this log, so the log is declared before the references and
	// outlives them.
	LifeLog log;
	IAPIRef obj(memnew(Probe(&log)));
	// The slot is kept to watch the count from outside. Reading through it adds no reference: obj
	// and v give 2, the copy makes 3 and the returned reference makes 4. Leaving the block brings
	// the count back to 1.
	IObjShared *slot = obj.get_ishared();
	{
		Variant v(obj);
		EXPECT_EQ(v.get_type(), Variant::IOBJ);
		EXPECT_EQ(slot->refcount, 2);
		Variant copy(v);
		EXPECT_EQ(slot->refcount, 3);
		IObjRef back = copy.get_IOBJ();
		EXPECT_EQ(slot->refcount, 4);
		EXPECT_TRUE(back == obj);
	}
	EXPECT_EQ(slot->refcount, 1);
	Variant last(obj);
	// Now the Variant is the last holder. The object must survive this call and be destroyed once,
	// when the Variant takes another value.
	obj.clear();
	EXPECT_EQ(log.destroyed, 0);
	last = Variant(1);
	EXPECT_EQ(log.destroyed, 1);
}

TEST_F(VariantObjects, NullReferenceIsAValidValue) {
	// The extra parentheses are needed: without them the line would declare a function named v
	// instead of a variable.
	Variant v((IObjRef()));
	EXPECT_EQ(v.get_type(), Variant::IOBJ);
	EXPECT_TRUE(v.get_IOBJ().is_null());
	EXPECT_EQ(str(v.get_string()), "<null IObj>");
}

TEST_F(VariantObjects, OnDemandReferencesCopyTheirId) {
	Variant v(IObjOnDemand(5));
	EXPECT_EQ(v.get_type(), Variant::IOBJ_OD);
	EXPECT_EQ(v.get_IOBJ_OD().get_ID(), 5);
	Variant copy(v);
	EXPECT_EQ(copy.get_IOBJ_OD().get_ID(), 5);
	// Copying the Variant and reading the id must not load the object behind it.
	EXPECT_FALSE(copy.get_IOBJ_OD().is_loaded());
}
