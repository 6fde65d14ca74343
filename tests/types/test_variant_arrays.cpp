// Variant arrays: shared blocks and copy on write, element access with conversions, wrong kinds, bounds, and the writable element.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "support/text.h"
#include "types/variant.h"

using test_support::ReportCapture;

namespace {

using test_support::str;

// Adjacent literals join into one text, which has to match the report to the last space. Calls
// that return a value add " returned: Variant()" to it.
const char *const ANY_ARRAY = "Condition ' _type != VARIANT_ARRAY && _type != INT_ARRAY && _type != BYTE_ARRAY && "
							  "_type != REAL_ARRAY && _type != STRING_ARRAY ' failed.";

// The returned array is the only holder of its block, which the refcount check in
// SettersShareTheCallersBlock relies on.
DVector<int> ints(std::initializer_list<int> p_values) {
	DVector<int> out;
	for (int v : p_values) {
		out.push_back(v);
	}
	return out;
}

} // namespace

TEST(VariantArrays, SettersShareTheCallersBlock) {
	DVector<int> source = ints({ 1, 2, 3 });
	Variant v;
	v.set_int_array(source);
	EXPECT_EQ(v.get_type(), Variant::INT_ARRAY);
	EXPECT_EQ(v.size(), 3);
	// The two holders are the caller's array and the Variant. A copying setter would leave this at
	// 1.
	EXPECT_EQ(source.get_refcount(), 2);
	EXPECT_EQ(v.get_int_array().get_mid(), source.get_mid());

	source.set(0, 100); // the caller's write copies the block first
	EXPECT_EQ(v.array_get_int(0), 1);
}

TEST(VariantArrays, EmptyArraySettersLeaveNil) {
	ReportCapture capture;
	Variant v(3);
	// The old value 3 is dropped before the length is checked, so a refused setter leaves nil. The
	// report is the same one that create gives for a length of 0.
	v.set_int_array(DVector<int>());
	EXPECT_TRUE(v.is_nil());
	EXPECT_EQ(capture.single(), "Condition ' p_len <= 0 ' failed.");
	capture.clear();
	v.set_variant_array(DVector<Variant>());
	v.set_string_array(DVector<String>());
	v.set_real_array(DVector<double>());
	v.set_byte_array(DVector<Uint8>());
	// Each of the four setters reports once, even though the Variant is already nil.
	EXPECT_EQ(capture.texts().size(), 4u);
	EXPECT_TRUE(v.is_nil());
}

TEST(VariantArrays, CopiesShareUntilOneWrites) {
	Variant a(Variant::INT_ARRAY, 2);
	a.array_set_int(0, 4);
	Variant b(a);
	EXPECT_EQ(a.get_int_array().get_mid(), b.get_int_array().get_mid());
	// The write moves b to a block of its own first, so a keeps its 4. Before it, both pointers
	// were equal.
	b.array_set_int(0, 9);
	EXPECT_EQ(a.array_get_int(0), 4);
	EXPECT_EQ(b.array_get_int(0), 9);
}

TEST(VariantArrays, TypedElementAccess) {
	ReportCapture capture;
	Variant r(Variant::REAL_ARRAY, 1);
	r.array_set_real(0, 2.5);
	EXPECT_EQ(r.array_get_real(0), 2.5);
	Variant s(Variant::STRING_ARRAY, 1);
	s.array_set_string(0, "hi");
	EXPECT_EQ(str(s.array_get_string(0)), "hi");
	Variant b(Variant::BYTE_ARRAY, 1);
	// 250 is above 127, so it would come back negative if bytes were handled as signed.
	b.array_set_byte(0, 250);
	EXPECT_EQ(b.array_get_byte(0), 250);
	EXPECT_TRUE(capture.texts().empty());
}

TEST(VariantArrays, TypedAccessOfTheWrongKindReports) {
	Variant text("x");
	// Getters name their fallback after "returned:", while setters have nothing to return and end
	// at "failed.". The lambdas share one string Variant by reference, and its text is checked at
	// the end to show that no setter touched it.
	struct Row {
		const char *report;
		std::function<void()> op;
	} rows[] = {
		{ "Condition ' _type != INT_ARRAY ' failed. returned: 0", [&] { EXPECT_EQ(text.array_get_int(0), 0); } },
		{ "Condition ' _type != INT_ARRAY ' failed.", [&] { text.array_set_int(0, 1); } },
		{ "Condition ' _type != REAL_ARRAY ' failed. returned: 0", [&] { EXPECT_EQ(text.array_get_real(0), 0.0); } },
		{ "Condition ' _type != REAL_ARRAY ' failed.", [&] { text.array_set_real(0, 1); } },
		{ "Condition ' _type != STRING_ARRAY ' failed. returned: \"\"",
				[&] { EXPECT_EQ(str(text.array_get_string(0)), ""); } },
		{ "Condition ' _type != STRING_ARRAY ' failed.", [&] { text.array_set_string(0, "y"); } },
		{ "Condition ' _type != BYTE_ARRAY ' failed. returned: 0", [&] { EXPECT_EQ(text.array_get_byte(0), 0); } },
		{ "Condition ' _type != BYTE_ARRAY ' failed.", [&] { text.array_set_byte(0, 1); } },
		{ ANY_ARRAY, [&] { text.array_set(0, 1); } },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.report);
		ReportCapture capture;
		r.op();
		EXPECT_EQ(capture.single(), r.report);
	}
	ReportCapture capture;
	EXPECT_TRUE(text.array_get(0).is_nil());
	EXPECT_EQ(capture.single(), std::string(ANY_ARRAY) + " returned: Variant()");
	capture.clear();
	// The const reference selects the read-only operator[], which reports like array_get. The
	// non-const one gives a writable element and has a different report, shown in
	// FailedWritableAccessGivesTheSharedFallback.
	const Variant &ctext = text;
	EXPECT_TRUE(ctext[0].is_nil());
	EXPECT_EQ(capture.single(), std::string(ANY_ARRAY) + " returned: Variant()");
	EXPECT_EQ(str(text.get_string()), "x");
}

TEST(VariantArrays, IndexesOutOfRangeAreTheArraysReport) {
	Variant v(Variant::INT_ARRAY, 2);
	ReportCapture capture;
	// With two elements, 2 is the first index past the end. The kind is right, so the report comes
	// from the array and not from the Variant's kind check.
	EXPECT_EQ(v.array_get_int(2), 0);
	EXPECT_EQ(capture.single(), "Index p_index out of size (size()).");
	capture.clear();
	v.array_set_int(-1, 3);
	EXPECT_EQ(capture.single(), "Index p_index out of size (size()).");
	capture.clear();
	Variant outside = v.array_get(5); // the array's own default element
	EXPECT_EQ(outside.get_type(), Variant::INT);
	EXPECT_EQ(outside.get_int(), 0);
	EXPECT_EQ(capture.single(), "Index p_index out of size (size()).");
	capture.clear();
	Variant vars(Variant::VARIANT_ARRAY, 1);
	// The fallback depends on the element type: a Variant array gives nil here, while the int
	// array above gave an INT of 0.
	EXPECT_TRUE(vars.array_get(1).is_nil());
	EXPECT_EQ(capture.single(), "Index p_index out of size (size()).");
}

TEST(VariantArrays, GenericAccessGivesAndTakesConvertedValues) {
	ReportCapture capture;
	Variant i(Variant::INT_ARRAY, 1);
	// The value goes through the int getter on its way in, so 2.9 is stored as 2 and the array
	// keeps its element type.
	i.array_set(0, 2.9);
	EXPECT_EQ(i.array_get_int(0), 2);
	EXPECT_EQ(i.array_get(0).get_type(), Variant::INT);

	Variant b(Variant::BYTE_ARRAY, 1);
	// Only the low byte is stored, 300 - 256 = 44, and no report is made.
	b.array_set(0, 300);
	EXPECT_EQ(b.array_get_byte(0), 44);
	Variant byte = b.array_get(0);
	// There is no Variant kind for a single byte, so a generic read gives it back as INT.
	EXPECT_EQ(byte.get_type(), Variant::INT);
	EXPECT_EQ(byte.get_int(), 44);

	Variant s(Variant::STRING_ARRAY, 1);
	s.array_set(0, 5);
	EXPECT_EQ(str(s.array_get_string(0)), "5");
	EXPECT_EQ(s.array_get(0).get_type(), Variant::STRING);

	Variant r(Variant::REAL_ARRAY, 1);
	r.array_set(0, true);
	EXPECT_EQ(r.array_get(0).get_real(), 1.0);
	EXPECT_EQ(r.array_get(0).get_type(), Variant::REAL);

	Variant v(Variant::VARIANT_ARRAY, 1);
	v.array_set(0, "any");
	EXPECT_EQ(str(v.array_get(0).get_string()), "any");
	EXPECT_TRUE(capture.texts().empty());

	// A value that does not convert stores the getter's fallback.
	i.array_set(0, "12");
	EXPECT_EQ(capture.single(), "Incompatible Types");
	EXPECT_EQ(i.array_get_int(0), 0);
}

TEST(VariantArrays, WritableElementAssignsIntoAPrivateBlock) {
	Variant a(Variant::VARIANT_ARRAY, 2);
	Variant b(a);
	// The writable operator[] separates the block before it hands out the reference. Otherwise the
	// assignment would also appear in a, which shares the block up to this line.
	b[1] = "set";
	EXPECT_EQ(str(b.array_get(1).get_string()), "set");
	EXPECT_TRUE(a.array_get(1).is_nil());
	EXPECT_NE(a.get_variant_array().get_mid(), b.get_variant_array().get_mid());
}

TEST(VariantArrays, FailedWritableAccessGivesTheSharedFallback) {
	Variant ints_v(Variant::INT_ARRAY, 1);
	ReportCapture capture;
	// The array holds ints, so no Variant inside it can be referenced. The caller gets one static
	// Variant instead.
	Variant &first = ints_v[0];
	EXPECT_EQ(capture.single(), "Condition ' _type != VARIANT_ARRAY ' failed. returned: _static_variant");
	// This write lands in the static fallback and stays there, which is why the next failed access
	// reads 77 even though it fails for another reason, a bad index.
	first = 77;
	capture.clear();

	Variant vars(Variant::VARIANT_ARRAY, 1);
	Variant &second = vars[3];
	EXPECT_EQ(capture.single(), "Index p_index out of size (size()).");
	EXPECT_EQ(&first, &second);
	EXPECT_EQ(second.get_int(), 77);
	// The fallback outlives this test, so it is set back to nil. Otherwise a later failed access
	// would find the 77.
	second = Variant();
	EXPECT_EQ(ints_v.array_get_int(0), 0);
	EXPECT_TRUE(vars.array_get(0).is_nil());
}

TEST(VariantArrays, SizeIsZeroForEveryOtherKind) {
	// The length of a text does not count: only array kinds have a size.
	EXPECT_EQ(Variant("text").size(), 0);
	EXPECT_EQ(Variant(3).size(), 0);
	EXPECT_EQ(Variant().size(), 0);
	EXPECT_EQ(Variant(Vector3()).size(), 0);
}

TEST(VariantArrays, GettersShareTheBlock) {
	Variant v(Variant::REAL_ARRAY, 2);
	DVector<double> shared = v.get_real_array();
	// The Variant and the returned array hold one block together, so reading a whole array copies
	// no elements.
	EXPECT_EQ(shared.get_refcount(), 2);
	EXPECT_EQ(shared.size(), 2);
	DVector<String> strings;
	strings.push_back("a");
	Variant sv;
	sv.set_string_array(strings);
	EXPECT_EQ(sv.get_string_array().get_mid(), strings.get_mid());
	DVector<Uint8> bytes;
	bytes.push_back(1);
	Variant bv;
	bv.set_byte_array(bytes);
	EXPECT_EQ(bv.get_byte_array().get(0), 1);
}
