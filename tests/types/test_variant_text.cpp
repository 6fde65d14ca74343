// Variant text form: every kind, number formatting, and arrays that contain themselves.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/test_support.h"
#include "support/variant_arrays.h"
#include "types/iapi/iapi_test_support.h"
#include "types/variant.h"

using iapi_test::Probe;
using iapi_test::StoreTest;
using iapi_test::str;
using test_support::ReportCapture;
using test_support::variant_array;

namespace {

// Creates the array at its full length and then fills it through array_set, which converts each
// value to the element type. That lets a byte array be written from ints. The list must not be
// empty, because creating an array of length 0 is refused and leaves nil.
template <class T>
Variant numbers(Variant::Type p_type, std::initializer_list<T> p_values) {
	Variant out(p_type, (int)p_values.size());
	int i = 0;
	for (T v : p_values) {
		out.array_set(i++, Variant(v));
	}
	return out;
}

} // namespace

TEST(VariantText, EveryKind) {
	Matrix4 m;
	m.set_translation(Vector3(5, 6, 7));
	DVector<String> strings;
	strings.push_back("a");
	strings.push_back("b c");
	Variant string_array;
	string_array.set_string_array(strings);
	// Whole reals are written without a decimal point, so 3.0 gives "3". The matrix is written row
	// by row: the translation 5, 6, 7 ends the first three rows, as the 4th, 8th and 12th numbers.
	struct Row {
		const char *name;
		std::function<Variant()> make;
		const char *text;
	} rows[] = {
		{ "nil", [] { return Variant(); }, "<nil>" },
		{ "true", [] { return Variant(true); }, "true" },
		{ "false", [] { return Variant(false); }, "false" },
		{ "int", [] { return Variant(7); }, "7" },
		{ "negative int", [] { return Variant(-2147483647 - 1); }, "-2147483648" },
		{ "real", [] { return Variant(2.5); }, "2.5" },
		{ "whole real", [] { return Variant(3.0); }, "3" },
		{ "string", [] { return Variant("plain text"); }, "plain text" },
		{ "int array", [] { return numbers<int>(Variant::INT_ARRAY, { 1, -2, 3 }); }, "(1, -2, 3)" },
		{ "real array", [] { return numbers<double>(Variant::REAL_ARRAY, { 0.5, 2 }); }, "(0.5, 2)" },
		{ "byte array", [] { return numbers<int>(Variant::BYTE_ARRAY, { 255, 0 }); }, "(255, 0)" },
		{ "string array", [&] { return string_array; }, "{a, b c)" },
		{ "variant array", [] { return variant_array({ Variant(1), Variant("a") }); }, "(1, a)" },
		{ "nested array", [] { return variant_array({ variant_array({ Variant(true) }), Variant() }); }, "((true), <nil>)" },
		{ "vector3", [] { return Variant(Vector3(1, 2.5f, -3)); }, "1, 2.5, -3" },
		{ "plane", [] { return Variant(Plane(0, 1, 0, 4)); }, "0, 1, 0, 4" },
		{ "quat", [] { return Variant(Quat()); }, "0, 0, 0, 1" },
		{ "rect3", [] { return Variant(Rect3(Vector3(1, 2, 3), Vector3(4, 5, 6))); }, "1, 2, 3:4, 5, 6" },
		{ "color", [] { return Variant(Color(255, 128, 0, 255)); }, "255, 128, 0, 255" },
		{ "matrix4", [&] { return Variant(m); }, "1, 0, 0, 5, 0, 1, 0, 6, 0, 0, 1, 7, 0, 0, 0, 1" },
		{ "empty image", [] { return Variant(Image()); }, "Image: 0x0x0" },
		{ "image", [] { return Variant(Image(3, 2, Image::FORMAT_RGBA)); }, "Image: 3x2x3" },
		{ "null object", [] { return Variant(IObjRef()); }, "<null IObj>" },
		{ "on demand", [] { return Variant(IObjOnDemand(12)); }, "IObjOD: 12" },
		{ "on demand none", [] { return Variant(IObjOnDemand()); }, "IObjOD: -1" },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		ReportCapture capture;
		Variant v = r.make();
		EXPECT_EQ(str(v.get_string()), r.text);
		// The String cast must give the same text as get_string, and neither may report for any
		// kind, nil and null objects included.
		EXPECT_EQ(str((String)v), r.text);
		EXPECT_TRUE(capture.texts().empty());
	}
}

TEST(VariantText, TextualizeAndParseDoNothing) {
	Variant v(5);
	EXPECT_EQ(str(v.textualize()), "");
	v.parse("9");
	EXPECT_EQ(v.get_int(), 5);
}

TEST(VariantText, AnArrayThatHoldsItselfIsWrittenOnce) {
	Variant a(Variant::VARIANT_ARRAY, 2);
	a[0] = 1;
	a[1] = a; // the element now shares the block it lives in
	// The outer block writes 1 and then reaches an element that shares the block being written.
	// That element becomes "(...)" instead of being followed without end.
	EXPECT_EQ(str(a.get_string()), "(1, (...))");

	Variant b(Variant::VARIANT_ARRAY, 1);
	Variant c(Variant::VARIANT_ARRAY, 1);
	b[0] = c;
	c[0] = b; // c's write made its block private: b -> c' and c -> b
	// Three nested levels are written: c's new block, then b's, then the old block of c that b
	// still holds, whose element is nil. No block occurs inside itself, so the mark for a cycle
	// does not appear.
	EXPECT_EQ(str(c.get_string()), "(((<nil>)))");

	// The same block twice side by side is no cycle.
	Variant inner = variant_array({ Variant(2) });
	Variant twice = variant_array({ inner, inner });
	// A block counts as a repeat only while it is being written. Once the first (2) is finished,
	// the second one has to be written in full.
	EXPECT_EQ(str(twice.get_string()), "((2), (2))");

	a[1] = Variant(); // break the ring so the block is freed
}

typedef StoreTest VariantTextObjects;

TEST_F(VariantTextObjects, ObjectsWriteTypeAndId) {
	IAPIRef p(memnew(Probe));
	EXPECT_EQ(str(Variant(p).get_string()), "Probe:-1");
	// The id is set on the object itself, so the new Variant built below shows 31 where the first
	// showed -1.
	p->set_ID(31);
	EXPECT_EQ(str(Variant(p).get_string()), "Probe:31");
}
