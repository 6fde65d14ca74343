// The OpenGL renderer's light record without a GL context: initial values, accessors, the nine properties, their hints, the reports and the factory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/opengl/light_gl.h"
#include "drivers/opengl/render_store.h"
#include "os/memory.h"
#include "support/test_support.h"

using test_support::ReportCapture;

namespace {

// The file a captured report is expected to name. The comparison is exact, so the text has no
// extension and must follow the source file if that is moved or renamed.
const char *const SOURCE = "drivers/opengl/light_gl";

// Copies the UTF-8 bytes into a std::string before the temporary made by utf8() goes away, so that
// checks compare contents and failure messages are readable.
std::string text(const String &p_string) {
	return p_string.utf8().get_data();
}

// Sixteen different elements, none of them exact in binary beyond the first.
Matrix4 placement() {
	Matrix4 m;
	for (int i = 0; i < 16; i++) {
		// Runs from 0.1 to 1.6 with no two elements alike, so a swapped, shifted or transposed
		// element shows up in the comparison.
		m.elements[i] = (float)(i + 1) / 10.0f;
	}
	return m;
}

// Compares exactly, without a tolerance: a matrix is expected to pass through the light without
// any arithmetic. The checks don't stop at the first difference, so one run lists every element
// that is off.
void expect_same_matrix(const Matrix4 &p_a, const Matrix4 &p_b) {
	for (int i = 0; i < 16; i++) {
		EXPECT_EQ(p_a.elements[i], p_b.elements[i]) << "element " << i;
	}
}

// A failure is reported at the line in here and not at the caller's, so the channel values have to
// tell which call it was.
void expect_color(const Color &p_color, int p_r, int p_g, int p_b, int p_a) {
	EXPECT_EQ(p_color.r, p_r);
	EXPECT_EQ(p_color.g, p_g);
	EXPECT_EQ(p_color.b, p_b);
	EXPECT_EQ(p_color.a, p_a);
}

// googletest builds a new fixture for each test, so nothing one test sets in the light reaches the
// next. The member is constructed before SetUp runs; the pools are ensured after that and before
// the test body.
class LightGL : public ::testing::Test {
protected:
	Light_GL light;

	void SetUp() override { test_support::ensure_memory_pools(); }
};

} // namespace

TEST_F(LightGL, ANewLightHasTheLightDefaults) {
	expect_same_matrix(light.get_matrix(), Matrix4());
	EXPECT_EQ(light.get_mode(), Light::MODE_DIRECTIONAL);
	expect_color(light.get_ambient(), 20, 20, 20, 255);
	expect_color(light.get_diffuse(), 50, 50, 50, 255);
	expect_color(light.get_specular(), 0, 0, 0, 255);
	// 45, 1 and 0.5 are exact in a float, so plain equality is enough here and below.
	EXPECT_EQ(light.get_spot_angle(), 45.0f);
	EXPECT_EQ(light.get_range(), 1.0f);
	EXPECT_EQ(light.get_attenuation(), 0.5f);
	EXPECT_FALSE(light.get_cast_shadows());
}

TEST_F(LightGL, AnswersItsClassNameAndStoresUnderIt) {
	EXPECT_EQ(text(light.get_type()), "Light_GL");
	EXPECT_EQ(text(light.persist_as()), "Light_GL");
	for (const char *name : { "Light_GL", "Light", "IAPI", "IObj" }) {
		EXPECT_TRUE(light.is_type(name)) << name;
	}
	// The lower-case "light" shows that the match is case-sensitive.
	for (const char *name : { "Texture", "light", "Skeleton", "" }) {
		EXPECT_FALSE(light.is_type(name)) << name;
	}
}

// The property "mode" is a plain INT, so scripts and stored lights hold these numbers and not the
// names. Renumbering the enum would change what they mean.
TEST_F(LightGL, TheModeValuesScriptsSee) {
	EXPECT_EQ(Light::MODE_DIRECTIONAL, 0);
	EXPECT_EQ(Light::MODE_SPOT, 1);
	EXPECT_EQ(Light::MODE_POINT, 2);
}

TEST_F(LightGL, AccessorsStoreTheirArgumentsUnchanged) {
	light.set_matrix(placement());
	light.set_mode((Light::Mode)3); // no range test here: the drawing treats it as colours only
	light.set_ambient(Color(1, 2, 3, 4));
	light.set_diffuse(Color(5, 6, 7, 8));
	light.set_specular(Color(9, 10, 11, 12));
	// The angle and the attenuation lie outside the ranges their property hints give (0 to 90 and
	// 0 to 1): the setters don't clamp, the hints only describe.
	light.set_spot_angle(-720.25f);
	light.set_range(1e30f);
	light.set_attenuation(7.5f);
	light.set_cast_shadows(true);

	// Everything is read back only after the last setter has run, so a setter that overwrote
	// another's field would be noticed.
	expect_same_matrix(light.get_matrix(), placement());
	EXPECT_EQ((int)light.get_mode(), 3);
	expect_color(light.get_ambient(), 1, 2, 3, 4);
	expect_color(light.get_diffuse(), 5, 6, 7, 8);
	expect_color(light.get_specular(), 9, 10, 11, 12);
	EXPECT_EQ(light.get_spot_angle(), -720.25f);
	EXPECT_EQ(light.get_range(), 1e30f);
	EXPECT_EQ(light.get_attenuation(), 7.5f);
	EXPECT_TRUE(light.get_cast_shadows());
}

TEST_F(LightGL, ListsItsNinePropertiesInOrder) {
	List<IAPI::PropertyInfo> list;
	light.get_property_list(&list);
	struct Row {
		const char *path;
		Variant::Type type;
	} rows[] = {
		{ "matrix", Variant::MATRIX4 },
		{ "mode", Variant::INT },
		{ "color/ambient", Variant::COLOR },
		{ "color/diffuse", Variant::COLOR },
		{ "color/specular", Variant::COLOR },
		{ "spot_angle", Variant::REAL },
		{ "range", Variant::REAL },
		{ "attenuation", Variant::REAL },
		{ "cast_shadows", Variant::BOOL },
	};
	// Stops the test on a wrong count, because the loop below indexes rows with i and a tenth
	// property would read past its end.
	ASSERT_EQ(list.size(), 9);
	int i = 0;
	for (const List<IAPI::PropertyInfo>::Iterator *it = list.begin(); it; it = it->next(), i++) {
		EXPECT_EQ(text(it->get().path), rows[i].path) << i;
		EXPECT_EQ(it->get().type, rows[i].type) << rows[i].path;
		EXPECT_EQ(it->get().usage_flags, 7u) << rows[i].path;
	}
}

TEST_F(LightGL, GetGivesEachPropertyWithItsKind) {
	light.set_matrix(placement());
	light.set_mode(Light::MODE_POINT);
	light.set_specular(Color(9, 10, 11, 12));
	light.set_spot_angle(0.1f);
	light.set_cast_shadows(true);

	Variant matrix = light.get("matrix");
	ASSERT_EQ(matrix.get_type(), Variant::MATRIX4);
	expect_same_matrix(matrix.get_matrix4(), placement());
	EXPECT_EQ(light.get("mode").get_type(), Variant::INT);
	EXPECT_EQ(light.get("mode").get_int(), 2);
	ASSERT_EQ(light.get("color/specular").get_type(), Variant::COLOR);
	expect_color(light.get("color/specular").get_color(), 9, 10, 11, 12);
	// Neither of these two was set, so their defaults also show that setting the specular colour
	// left them alone.
	expect_color(light.get("color/ambient").get_color(), 20, 20, 20, 255);
	expect_color(light.get("color/diffuse").get_color(), 50, 50, 50, 255);
	// The float widened, not rounded to a decimal.
	EXPECT_EQ(light.get("spot_angle").get_type(), Variant::REAL);
	// The float nearest to 0.1 widens to about 0.1000000015, which is not equal to the double 0.1,
	// hence the cast.
	EXPECT_EQ(light.get("spot_angle").get_real(), (double)0.1f);
	EXPECT_EQ(light.get("attenuation").get_real(), 0.5);
	EXPECT_EQ(light.get("cast_shadows").get_type(), Variant::BOOL);
	EXPECT_TRUE(light.get("cast_shadows").get_bool());
}

TEST_F(LightGL, TheRangeOfANewLightIsTheReal1) {
	ReportCapture capture;
	Variant range = light.get("range");
	EXPECT_EQ(range.get_type(), Variant::REAL);
	EXPECT_EQ(range.get_real(), 1.0);
	EXPECT_TRUE(capture.reports().empty());
}

TEST_F(LightGL, GetOfANameThatIsNoPropertyReportsAndGivesNil) {
	// A misspelling, another case, a bare group prefix and a trailing space: the whole path has to
	// match exactly.
	for (const char *name : { "rnage", "Range", "color", "color/", "", "cast_shadows " }) {
		// A new capture for each name, so the count of one below belongs to this name alone.
		ReportCapture capture;
		Variant v = light.get(name);
		EXPECT_EQ(v.get_type(), Variant::NIL) << name;
		// Must be fatal, since the next lines read the first report.
		ASSERT_EQ(capture.reports().size(), 1u) << name;
		EXPECT_EQ(capture.reports()[0].text, "Method/Function Failed, returning: Variant()") << name;
		EXPECT_EQ(capture.reports()[0].file, SOURCE) << name;
	}
}

TEST_F(LightGL, SetTakesEveryPropertyBack) {
	light.set("matrix", placement());
	light.set("mode", (int)Light::MODE_SPOT);
	light.set("color/ambient", Color(1, 2, 3, 4));
	light.set("color/diffuse", Color(5, 6, 7, 8));
	light.set("color/specular", Color(9, 10, 11, 12));
	light.set("spot_angle", 30.5);
	light.set("range", 250); // an INT is taken as a number
	light.set("attenuation", 0.1);
	light.set("cast_shadows", true);

	expect_same_matrix(light.get_matrix(), placement());
	EXPECT_EQ(light.get_mode(), Light::MODE_SPOT);
	expect_color(light.get_ambient(), 1, 2, 3, 4);
	expect_color(light.get_diffuse(), 5, 6, 7, 8);
	expect_color(light.get_specular(), 9, 10, 11, 12);
	EXPECT_EQ(light.get_spot_angle(), 30.5f);
	EXPECT_EQ(light.get_range(), 250.0f);
	// 0.1 is narrowed to a float when stored, so the expected value is narrowed the same way; 30.5
	// and 250 are exact and need no cast.
	EXPECT_EQ(light.get_attenuation(), (float)0.1);
	EXPECT_TRUE(light.get_cast_shadows());
}

TEST_F(LightGL, SetOfTheModeTakesOnlyTheThreeModes) {
	struct Case {
		Variant value;
		int stays_or_becomes;
	} cases[] = {
		{ 0, 0 }, { 1, 1 }, { 2, 2 }, { 3, 1 }, { -1, 1 }, { 1000000, 1 }, { 2.9, 2 },
	};
	for (const Case &c : cases) {
		// Starts each case from 1, so a refused value leaves 1 behind: 3 and -1 give 1. The real
		// 2.9 is cut to 2 and accepted; rounded to 3 it would have been refused.
		light.set_mode(Light::MODE_SPOT);
		ReportCapture capture;
		light.set("mode", c.value);
		EXPECT_EQ((int)light.get_mode(), c.stays_or_becomes) << c.value.get_real();
		EXPECT_TRUE(capture.reports().empty()) << c.value.get_real();
	}
}

TEST_F(LightGL, CastShadowsIsTrueForAnyNonZeroNumber) {
	// The number is tested as a double before any narrowing: 0.5 cut to an integer would be 0, and
	// 1e-300 turned into a float would be 0 too, yet both count as true.
	struct Case {
		const char *label;
		Variant value;
		bool expected;
	} cases[] = {
		{ "0.5", 0.5, true }, { "false", false, false }, { "true", true, true }, { "INT 0", 0, false },
		{ "INT -3", -3, true }, { "REAL 0", 0.0, false }, { "tiny", 1e-300, true },
	};
	for (const Case &c : cases) {
		// Starts from the opposite value, so a set that did nothing would fail.
		light.set_cast_shadows(!c.expected);
		light.set("cast_shadows", c.value);
		EXPECT_EQ(light.get_cast_shadows(), c.expected) << c.label;
	}
}

TEST_F(LightGL, SetOfANameThatIsNoPropertyChangesNothingSilently) {
	// One capture spans all the names: unlike get, set makes no report for an unknown name.
	ReportCapture capture;
	for (const char *name : { "rnage", "color/AMBIENT", "bone[0]", "" }) {
		light.set(name, 99);
	}
	EXPECT_TRUE(capture.reports().empty());
	EXPECT_EQ(light.get_range(), 1.0f);
	expect_color(light.get_ambient(), 20, 20, 20, 255);
	EXPECT_EQ(light.get_mode(), Light::MODE_DIRECTIONAL);
}

// The value's own conversion reports the wrong kind and gives its default,
// which is stored.
TEST_F(LightGL, AValueOfTheWrongKindGivesTheConversionsDefault) {
	// Moves both properties off their defaults first, so the values found afterwards can only come
	// from the failed conversions.
	light.set_ambient(Color(1, 2, 3, 4));
	light.set_matrix(placement());
	ReportCapture capture;
	light.set("color/ambient", "red");
	light.set("matrix", 5);
	EXPECT_EQ(capture.reports().size(), 2u);
	// This is the conversion's own default colour, not the 20, 20, 20 a new light starts with.
	expect_color(light.get_ambient(), 0, 0, 0, 255);
	expect_same_matrix(light.get_matrix(), Matrix4());
}

TEST_F(LightGL, HintsDescribeTheModeAndTheTwoRanges) {
	struct Case {
		const char *path;
		IAPI::PropertyHint::Type type;
		const char *hint;
	} cases[] = {
		{ "matrix", IAPI::PropertyHint::HINT_NONE, "" },
		{ "mode", IAPI::PropertyHint::HINT_ENUM, "Directional,Point,Spot" },
		{ "color/ambient", IAPI::PropertyHint::HINT_NONE, "" },
		{ "color/diffuse", IAPI::PropertyHint::HINT_NONE, "" },
		{ "color/specular", IAPI::PropertyHint::HINT_NONE, "" },
		{ "spot_angle", IAPI::PropertyHint::HINT_RANGE, "0,90,0.01" },
		{ "range", IAPI::PropertyHint::HINT_NONE, "" },
		{ "attenuation", IAPI::PropertyHint::HINT_RANGE, "0,1,0.001" },
		{ "cast_shadows", IAPI::PropertyHint::HINT_NONE, "" },
		{ "no such property", IAPI::PropertyHint::HINT_NONE, "" },
	};
	for (const Case &c : cases) {
		// A path that is no property gets the same empty hint as a property that has none.
		IAPI::PropertyHint hint = light.get_property_hint(c.path);
		EXPECT_EQ(hint.type, c.type) << c.path;
		EXPECT_EQ(text(hint.hint), c.hint) << c.path;
		EXPECT_EQ(text(hint.description), "") << c.path;
		EXPECT_EQ(hint.default_value.get_type(), Variant::NIL) << c.path;
	}
}

using LightGLFactory = render_test::RenderStore;

TEST_F(LightGLFactory, MakesANewDefaultLightWhateverItIsGiven) {
	Table<String, Variant> params;
	// The keys are real property names with valid values, so the defaults found below show that
	// the factory ignores its parameters.
	params.set("mode", 2);
	params.set("range", 9.0);
	IAPIRef made = Light_GL::_iapi_default_instance_func("Light", params);
	ASSERT_FALSE(made.is_null());
	EXPECT_EQ(text(made->get_type()), "Light_GL");
	EXPECT_EQ(made->get("mode").get_int(), 0);
	EXPECT_EQ(made->get("range").get_real(), 1.0);
	IAPIRef second = Light_GL::_iapi_default_instance_func("Light_GL", Table<String, Variant>());
	ASSERT_FALSE(second.is_null());
	// The first light is still held by made, so its address can't have been reused and different
	// pointers prove different objects.
	EXPECT_NE(second.ptr(), made.ptr());
}
