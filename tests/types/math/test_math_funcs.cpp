// Math: rounding and the random generator's exact sequence.
#include <gtest/gtest.h>

#include "math_test_util.h"
#include "types/math/math_funcs.h"

using math_test::bits;

namespace {

// Puts the global generator back where the program starts, whatever ran before.
struct SeedGuard {
	uint32_t saved;
	SeedGuard() :
			saved(Math::default_seed) { Math::default_seed = 1234567; }
	~SeedGuard() { Math::default_seed = saved; }
};

} // namespace

TEST(MathRandom, InitialStateIs1234567) {
	// Nothing else in this process draws before the first test.
	EXPECT_EQ(Math::default_seed, 1234567u);
}

TEST(MathRandom, FirstValuesFromTheInitialState) {
	SeedGuard guard;
	EXPECT_EQ(Math::rand(), 1422014746u);
	EXPECT_EQ(Math::default_seed, 1422014746u);
	EXPECT_EQ(Math::rand(), 456328559u);
}

TEST(MathRandom, NegativeDifferenceWrapsWithoutCorrection) {
	// 127773 * 16807 overflows nothing, but q = 16807, r = 0 gives 0 - 2836 * 16807.
	uint32_t seed = 127773u * 16807u;
	uint32_t v = Math::rand_from_seed(seed);
	uint32_t expected_state = 0u - 2836u * 16807u;
	EXPECT_EQ(seed, expected_state);
	EXPECT_EQ(v, expected_state & 0x7FFFFFFFu);
	EXPECT_NE(seed & 0x80000000u, 0u);
	// The next step divides the large unsigned state as it is.
	uint32_t q = seed / 127773u;
	uint32_t r = seed - q * 127773u;
	uint32_t next = 16807u * r - 2836u * q;
	EXPECT_EQ(Math::rand_from_seed(seed), next & 0x7FFFFFFFu);
	EXPECT_EQ(seed, next);
}

TEST(MathRandom, SequenceOfTheGlobalGenerator) {
	SeedGuard guard;
	// Reference steps written out by hand from the rule: s' = 16807 (s mod 127773) - 2836 (s div 127773) mod 2^32.
	uint32_t s = 1234567;
	for (int i = 0; i < 1000; i++) {
		uint32_t q = s / 127773u;
		uint32_t r = s % 127773u;
		s = (uint32_t)((uint64_t)16807u * r - (uint64_t)2836u * q);
		ASSERT_EQ(Math::rand(), s & 0x7FFFFFFFu) << "step " << i;
		ASSERT_EQ(Math::default_seed, s) << "step " << i;
	}
}

TEST(MathRandom, ZeroSeedActsAs305420679) {
	uint32_t zero = 0;
	uint32_t other = 305420679u;
	uint32_t a = Math::rand_from_seed(zero);
	uint32_t b = Math::rand_from_seed(other);
	EXPECT_EQ(a, b);
	EXPECT_EQ(zero, other);
	EXPECT_NE(zero, 0u);
}

TEST(MathRandom, RandFromSeedLeavesTheGlobalStateAlone) {
	SeedGuard guard;
	uint32_t seed = 42;
	Math::rand_from_seed(seed);
	EXPECT_EQ(Math::default_seed, 1234567u);
}

TEST(MathRandom, RandfIsTheValueTimesTheReciprocal) {
	SeedGuard guard;
	double f = Math::randf();
	EXPECT_EQ(bits(f), bits(1422014746.0 * 4.656612875245797e-10));
}

TEST(MathRandom, RandfReachesOneOnlyForRandomMax) {
	// randf is a plain multiply of the value; check its two extreme inputs.
	EXPECT_EQ(2147483647.0 * 4.656612875245797e-10, 1.0);
	EXPECT_LT(2147483646.0 * 4.656612875245797e-10, 1.0);
	SeedGuard guard;
	for (int i = 0; i < 10000; i++) {
		double f = Math::randf();
		ASSERT_GE(f, 0.0);
		ASSERT_LE(f, 1.0);
	}
}

TEST(MathRandom, RandomBuildsItsFractionInSinglePrecision) {
	SeedGuard guard;
	uint32_t v = 1422014746u;
	float f = (float)(v >> 16) * 65536.0f + (float)(v & 0xFFFF);
	f *= 4.656612873077393e-10f; // 2^-31, exact in float
	double expected = 3.0 + (double)f * (7.5 - 3.0);
	double got = Math::random(3.0, 7.5);
	EXPECT_EQ(bits(got), bits(expected));
}

TEST(MathRandom, RandomFractionRoundsToOneAtTheTop) {
	// Values near 2^31 round up to 2^31 in single precision, so f is exactly 1.
	uint32_t v = 0x7FFFFFFFu;
	float f = (float)(v >> 16) * 65536.0f + (float)(v & 0xFFFF);
	EXPECT_EQ(f * 4.656612873077393e-10f, 1.0f);
}

TEST(MathRandom, RandomStaysInItsRange) {
	SeedGuard guard;
	for (int i = 0; i < 10000; i++) {
		ASSERT_EQ(Math::random(5, 5), 5.0);
		double r = Math::random(0, 10);
		ASSERT_GE(r, 0.0);
		ASSERT_LE(r, 10.0);
	}
}

TEST(MathRound, HalvesAwayFromZero) {
	struct Case {
		double in;
		double out;
	};
	const Case cases[] = { { 2.5, 3 }, { -2.5, -3 }, { 2.4, 2 }, { -2.6, -3 }, { 0.5, 1 }, { 1.0, 1 } };
	for (const Case &c : cases) {
		EXPECT_EQ(Math::round(c.in), c.out) << c.in;
	}
}

TEST(MathRound, ZeroAndSmallNegativesGiveNegativeZero) {
	EXPECT_EQ(bits(Math::round(-0.4)), bits(-0.0));
	EXPECT_EQ(bits(Math::round(0.0)), bits(-0.0));
	EXPECT_EQ(bits(Math::round(0.4)), bits(0.0));
}

TEST(MathScalar, LibraryFunctionsInDouble) {
	EXPECT_EQ(Math::atan2(1, 0), M_PI / 2);
	EXPECT_EQ(Math::fmod(-7, 3), -1.0);
	EXPECT_EQ(Math::sqrt(2), sqrt(2.0));
	EXPECT_EQ(Math::absf(-1.5f), 1.5f);
	EXPECT_EQ(Math::absd(-2.25), 2.25);
	EXPECT_EQ(Math::pow(2, 10), 1024.0);
	EXPECT_EQ((int)Math::RANDOM_MAX, 2147483647);
}
