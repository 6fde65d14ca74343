// DVector of plain element types (copied and moved as bytes in bulk): appends, private copies and removals match a std::vector model.
#include <gtest/gtest.h>

#include <stdint.h>

#include <string>
#include <vector>

#include "support/test_support.h"
#include "types/dvector.h"

namespace {

// There may be padding after a and after c. The comparison goes member by member, so the undefined
// bytes in those gaps cannot make equal values differ.
struct Plain {
	int32_t a;
	double b;
	uint8_t c;

	bool operator==(const Plain &p_other) const { return a == p_other.a && b == p_other.b && c == p_other.c; }
};

template <class T>
T value_of(int p_i);

template <>
uint8_t value_of<uint8_t>(int p_i) {
	// The factor 37 is odd, so the bytes repeat only after 256 indexes: 0 gives 1, 1 gives 38 and
	// 7 gives 260, cut to 4.
	return (uint8_t)(p_i * 37 + 1);
}
template <>
int value_of<int>(int p_i) {
	// The product is taken unsigned because it passes the largest int from index 2148 on, and
	// signed overflow is undefined.
	return (int)((uint32_t)p_i * 1000003u) - 7;
}
template <>
double value_of<double>(int p_i) {
	// Multiples of 0.25 are exact in binary, so the values can be compared with ==.
	return p_i * 0.25 - 3.0;
}
template <>
Plain value_of<Plain>(int p_i) {
	return Plain { p_i, p_i * 0.5, (uint8_t)p_i };
}

template <class T>
std::vector<T> contents(const DVector<T> &p_v) {
	std::vector<T> out;
	for (int i = 0; i < p_v.size(); i++) {
		out.push_back(p_v.get(i));
	}
	return out;
}

template <class T>
class DVectorPlain : public ::testing::Test {};

typedef ::testing::Types<uint8_t, int, double, Plain> PlainTypes;
TYPED_TEST_SUITE(DVectorPlain, PlainTypes);

} // namespace

TYPED_TEST(DVectorPlain, AppendsKeepEveryValueInOrder) {
	DVector<TypeParam> v;
	std::vector<TypeParam> model;
	for (int i = 0; i < 300; i++) {
		ASSERT_FALSE(v.push_back(value_of<TypeParam>(i)));
		model.push_back(value_of<TypeParam>(i));
	}
	EXPECT_EQ(v.size(), 300);
	EXPECT_TRUE(contents(v) == model);
}

TYPED_TEST(DVectorPlain, APrivateCopyHoldsTheSameValuesAndStaysApart) {
	for (int count : { 1, 2, 17, 1000 }) {
		DVector<TypeParam> original;
		std::vector<TypeParam> model;
		for (int i = 0; i < count; i++) {
			original.push_back(value_of<TypeParam>(i));
			model.push_back(value_of<TypeParam>(i));
		}
		DVector<TypeParam> copy(original);
		ASSERT_EQ(copy.get_refcount(), 2) << count;
		// The new value must differ from the one it replaces. For bytes it is 169, where 1, 38, 81
		// or 100 stood, depending on count.
		copy.set(count - 1, value_of<TypeParam>(5000)); // makes the copy private
		EXPECT_EQ(copy.get_refcount(), 1) << count;
		EXPECT_TRUE(contents(original) == model) << count << ": the original keeps its values";
		std::vector<TypeParam> changed = model;
		changed[count - 1] = value_of<TypeParam>(5000);
		EXPECT_TRUE(contents(copy) == changed) << count;
	}
}

TYPED_TEST(DVectorPlain, RemovalsMoveTheLaterValuesDown) {
	// Each index must be valid for the size at its turn: 12, 11, 10, 9, 8. So 9 removes the last
	// of ten, and 0 the first.
	const int indexes[] = { 0, 5, 9, 3, 0 };
	DVector<TypeParam> v;
	std::vector<TypeParam> model;
	for (int i = 0; i < 12; i++) {
		v.push_back(value_of<TypeParam>(i));
		model.push_back(value_of<TypeParam>(i));
	}
	DVector<TypeParam> shared(v); // the first removal also makes a private copy
	for (int index : indexes) {
		v.remove(index);
		model.erase(model.begin() + index);
		EXPECT_TRUE(contents(v) == model) << "after removing " << index;
	}
	// Seven elements are left, so this removes index 6, with nothing behind it to move.
	v.remove((int)model.size() - 1);
	model.pop_back();
	EXPECT_TRUE(contents(v) == model) << "after removing the last";
	EXPECT_EQ(shared.size(), 12);
}

TYPED_TEST(DVectorPlain, GrowingKeepsThePrefixAndBulkWritesFillTheRest) {
	DVector<TypeParam> v;
	v.push_back(value_of<TypeParam>(0));
	v.push_back(value_of<TypeParam>(1));
	ASSERT_EQ(v.resize(4096), OK);
	// The lock comes after the resize, since a locked block refuses to grow.
	v.write_lock();
	TypeParam *w = v.write();
	ASSERT_NE(w, nullptr);
	// Starts at 2, so the first two values must have survived the growth for the model to match.
	for (int i = 2; i < 4096; i++) {
		w[i] = value_of<TypeParam>(i);
	}
	v.write_unlock();
	std::vector<TypeParam> model;
	for (int i = 0; i < 4096; i++) {
		model.push_back(value_of<TypeParam>(i));
	}
	EXPECT_TRUE(contents(v) == model);
	ASSERT_EQ(v.resize(3), OK);
	model.resize(3);
	EXPECT_TRUE(contents(v) == model);
}
