// The GL material as a record of named properties: defaults, order, hints, conversions, reports, the reference slots, the transparency test and the refused loop of passes.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "drivers/opengl/material_gl.h"
#include "drivers/opengl/material_test_helpers.h"
#include "drivers/opengl/shader_gl2.h"
#include "drivers/opengl/texture_gl.h"
#include "fileio/iapi_data.h"
#include "os/memory.h"
#include "support/test_support.h"
#include "types/iapi/iapi_persist.h"

using material_test::default_values;
using material_test::describe;
using test_support::ReportCapture;

namespace {

// Every case holds handles, so it needs the object store that hands out slots.
class MaterialGL : public ::testing::Test {
protected:
	// Owned by the fixture as a raw pointer: SetUp makes it before the first handle, and TearDown
	// deletes it after the last one.
	IAPI_Persist *store = nullptr;
	IRef<Material_GL> material;

	void SetUp() override {
		store = memnew(IAPI_Persist(nullptr));
		material = IRef<Material_GL>(memnew(Material_GL));
		ASSERT_FALSE(material.is_null());
	}
	void TearDown() override {
		// A handle local to a test body is gone when TearDown runs, but this member still holds
		// its material. It has to let go here, while the store that gave out its slot exists.
		material.clear();
		memdelete(store);
	}

	IRef<Texture_GL> texture(Image::Format p_format) {
		IRef<Texture_GL> t(memnew(Texture_GL));
		// The capture is declared before create and lives until the return, so what create reports
		// stays out of the checks of the calling test.
		ReportCapture quiet; // no renderer: the pixels wait for one
		t->create(2, 2, p_format);
		return t;
	}
	// The description carries the type in front of the value, as in "int:5000" or "iobj:none", so
	// one text comparison checks both.
	std::string get(const char *p_name) const { return describe(material->get(p_name)); }
};

} // namespace

TEST_F(MaterialGL, IsAMaterialStoredAsMaterial) {
	EXPECT_EQ(material->get_type(), String("Material_GL"));
	EXPECT_EQ(material->persist_as(), String("Material"));
	EXPECT_EQ(Material::get_type_static(), String("Material"));
	for (const char *name : { "Material_GL", "Material", "IAPI", "IObj" }) {
		EXPECT_TRUE(material->is_type(name)) << name;
	}
	EXPECT_FALSE(material->is_type("Texture"));
}

TEST_F(MaterialGL, ANewMaterialHoldsTheDefaults) {
	ReportCapture capture;
	// Each row pairs a property name with the described text of its default. The shader is checked
	// on its own below, because it is not one of the listed properties.
	for (const auto &row : default_values()) {
		EXPECT_EQ(get(row.first.c_str()), row.second) << row.first;
	}
	EXPECT_EQ(get("shader"), "iobj:none");
	EXPECT_EQ(material->get_layer(), 0);
	EXPECT_FALSE(material->has_alpha());
	EXPECT_FALSE(material->has_scissor_enabled());
	EXPECT_EQ(material->get_user_data(), String(""));
	// Reading by name must stay silent for all of the defaults, empty reference slots included: an
	// empty slot is an answer, not an error.
	EXPECT_TRUE(capture.reports().empty());
}

TEST_F(MaterialGL, ListsTheTwentyFourStoredPropertiesInOrderWithoutTheShader) {
	List<IAPI::PropertyInfo> list;
	// An entry put in beforehand shows whether the call appends or clears. One old entry plus 24
	// properties gives 25, so property i sits at list[i + 1] in the loop below.
	list.push_back(IAPI::PropertyInfo(Variant::NIL, "already there"));
	material->get_property_list(&list);
	std::vector<std::pair<std::string, std::string> > expected = default_values();
	ASSERT_EQ(list.size(), 25) << "appended, not cleared";
	for (int i = 0; i < 24; i++) {
		const IAPI::PropertyInfo &info = list[i + 1];
		EXPECT_EQ(test_support::str(info.path), expected[i].first) << i;
		EXPECT_EQ(info.usage_flags, (unsigned)IAPI::PropertyInfo::USAGE_DEFAULT) << expected[i].first;
		// The listed type is the type get answers with.
		EXPECT_EQ(info.type, material->get(info.path).get_type()) << expected[i].first;
	}
}

TEST_F(MaterialGL, HintsForEditors) {
	struct Case {
		const char *name;
		IAPI::PropertyHint::Type type;
		const char *hint;
	} cases[] = {
		{ "layer", IAPI::PropertyHint::HINT_RANGE, "-1000,1000,1" },
		{ "vars/line_thickness", IAPI::PropertyHint::HINT_RANGE, "0,16,0.1" },
		{ "vars/transparency", IAPI::PropertyHint::HINT_RANGE, "0,1,0.0001" },
		{ "vars/shininess", IAPI::PropertyHint::HINT_RANGE, "0,1,0.0001" },
		{ "vars/normalmap_depth", IAPI::PropertyHint::HINT_RANGE, "0,1,0.0001" },
		{ "vars/scissor_alpha_treshold", IAPI::PropertyHint::HINT_RANGE, "0,1,0.0001" },
		{ "textures/diffuse", IAPI::PropertyHint::HINT_IOBJ_TYPE, "Texture" },
		{ "textures/specular", IAPI::PropertyHint::HINT_IOBJ_TYPE, "Texture" },
		{ "textures/reflection", IAPI::PropertyHint::HINT_IOBJ_TYPE, "Texture" },
		{ "textures/normalmap", IAPI::PropertyHint::HINT_IOBJ_TYPE, "Texture" },
		{ "next_pass", IAPI::PropertyHint::HINT_IOBJ_TYPE, "Material" },
		{ "flags/test_z", IAPI::PropertyHint::HINT_ENUM,
				"None,Never,Less,Equal,Less or equal,Greater,Not equal,Greater or equal,Always" },
		{ "color/ambient", IAPI::PropertyHint::HINT_NONE, "" },
		{ "color/emission", IAPI::PropertyHint::HINT_NONE, "" },
		{ "flags/visible", IAPI::PropertyHint::HINT_NONE, "" },
		{ "flags/scissor_alpha", IAPI::PropertyHint::HINT_NONE, "" },
		{ "user_data", IAPI::PropertyHint::HINT_NONE, "" },
		{ "shader", IAPI::PropertyHint::HINT_NONE, "" },
		// The prefix rows compare only the start of the name.
		{ "vars/line_thickness_extra", IAPI::PropertyHint::HINT_RANGE, "0,16,0.1" },
		{ "vars/anything", IAPI::PropertyHint::HINT_RANGE, "0,1,0.0001" },
		{ "textures/other", IAPI::PropertyHint::HINT_IOBJ_TYPE, "Texture" },
		{ "layers", IAPI::PropertyHint::HINT_NONE, "" },
		{ "not a property", IAPI::PropertyHint::HINT_NONE, "" },
	};
	ReportCapture capture;
	// The rows pin the order in which prefixes are tried: "vars/line_thickness" also starts with
	// "vars/", yet it must get 0,16,0.1 and not the general 0,1,0.0001. "layer" is compared whole,
	// so "layers" gets no hint.
	for (const Case &c : cases) {
		IAPI::PropertyHint hint = material->get_property_hint(c.name);
		EXPECT_EQ(hint.type, c.type) << c.name;
		EXPECT_EQ(test_support::str(hint.hint), c.hint) << c.name;
		EXPECT_EQ(hint.description, String("")) << c.name;
		EXPECT_EQ(hint.default_value.get_type(), Variant::NIL) << c.name;
	}
	// Asking for the hint of an unknown name is no error: it gives HINT_NONE without a report,
	// whereas get and set report such a name.
	EXPECT_TRUE(capture.reports().empty());
}

TEST_F(MaterialGL, EveryPlainPropertyTakesBackWhatItGives) {
	for (const auto &row : material_test::changed_plain_values()) {
		material->set(row.first.c_str(), row.second);
		EXPECT_EQ(get(row.first.c_str()), describe(row.second)) << row.first;
	}
	// The typed accessors must read the same fields that set by name has just written, so a value
	// kept in two places would show here.
	EXPECT_EQ(material->get_layer(), -7);
	EXPECT_TRUE(material->has_scissor_enabled());
	// The two escaped bytes are one accented letter in UTF-8, which shows that text beyond ASCII
	// survives the way in and out. The space after the second escape also ends it, since a hex
	// escape takes in all the hex digits that follow.
	EXPECT_EQ(test_support::str(material->get_user_data()), "hall \xC3\xA9 north");
}

TEST_F(MaterialGL, ValuesAreConvertedNotClampedOrRefused) {
	struct Case {
		const char *name;
		Variant value;
		const char *expected;
	} cases[] = {
		{ "layer", Variant(5000), "int:5000" }, // beyond the hint's range
		{ "layer", Variant(3.9), "int:3" }, // truncated
		{ "layer", Variant(true), "int:1" },
		{ "flags/test_z", Variant(42), "int:42" },
		{ "flags/test_z", Variant(-1.5), "int:-1" },
		{ "flags/wireframe", Variant(5), "bool:true" },
		{ "flags/shaded", Variant(0.0), "bool:false" },
		{ "vars/shininess", Variant(2), "real:2" },
		{ "vars/transparency", Variant(-3.0), "real:-3" },
		{ "vars/line_thickness", Variant(0.1), "real:0.100000001" }, // narrowed to a float
		{ "vars/normalmap_depth", Variant(true), "real:1" },
		{ "user_data", Variant(12), "string:12" },
	};
	for (const Case &c : cases) {
		// The property keeps its own type and the value is converted to it. Fractions are cut
		// toward zero (3.9 gives 3, -1.5 gives -1), a nonzero number becomes true, and 0.1 comes
		// back as the nearest float, 0.100000001. The hints do not limit what set takes: 5000 and
		// 42 are stored as they are.
		material->set(c.name, c.value);
		EXPECT_EQ(get(c.name), c.expected) << c.name << " from " << describe(c.value);
	}
}

TEST_F(MaterialGL, AnUnknownNameIsReportedAndChangesNothing) {
	// The whole material is described before the failed calls and compared again at the end, so a
	// write that landed in some other property would be noticed.
	std::string before = material_test::describe_all(*material.ptr());
	ReportCapture capture;
	material->set("color/ambiant", Variant(Color(1, 1, 1)));
	// One failed set makes two reports, in this order: the text naming the path, then the general
	// failure line. The name is one letter away from the real color/ambient, so close matches are
	// not accepted.
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "Path: color/ambiant not found", "Method/Function Failed." }));
	for (const test_support::Report &r : capture.reports()) {
		EXPECT_EQ(r.file, "drivers/opengl/material_gl");
	}
	capture.clear();
	Variant v = material->get("flags/unknown");
	// Nil marks an unknown name here; an empty reference slot reads as "iobj:none" instead, so the
	// two can be told apart.
	EXPECT_EQ(v.get_type(), Variant::NIL);
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "Unexisting property flags/unknown",
									   "Method/Function Failed, returning: Variant()" }));
	capture.clear();
	EXPECT_EQ(material_test::describe_all(*material.ptr()), before);
}

TEST_F(MaterialGL, ReferenceSlotsTakeOnlyTheirOwnClass) {
	IRef<Texture_GL> tex = texture(Image::FORMAT_RGB);
	IRef<Material_GL> other(memnew(Material_GL));
	IRef<Shader_GL2> shader(memnew(Shader_GL2));
	// An object that is neither texture, material nor shader, and so is wrong for all six slots.
	IAPIRef data(memnew(IAPIData));
	struct Case {
		const char *slot;
		IObjRef right;
		std::vector<IObjRef> wrong;
	} cases[] = {
		{ "textures/diffuse", tex, { other, shader, data } },
		{ "textures/specular", tex, { other, shader, data } },
		{ "textures/reflection", tex, { other, shader, data } },
		{ "textures/normalmap", tex, { other, shader, data } },
		{ "next_pass", other, { tex, shader, data } },
		{ "shader", shader, { tex, other, data } },
	};
	// The right object goes in first, so that each refused one has a reference it could wrongly
	// replace or clear.
	for (const Case &c : cases) {
		material->set(c.slot, Variant(c.right));
		std::string held = get(c.slot);
		EXPECT_EQ(held, describe(Variant(c.right))) << c.slot;
		for (const IObjRef &wrong : c.wrong) {
			// A new capture for each wrong object, because single expects exactly one report.
			ReportCapture capture;
			material->set(c.slot, Variant(wrong));
			EXPECT_EQ(capture.single(), "Invalid Type Assignment (safe cast failed)") << c.slot << " given " << test_support::str(wrong->get_type());
			EXPECT_EQ(get(c.slot), held) << c.slot << " keeps its reference";
		}
		// A value without an object empties the slot.
		material->set(c.slot, Variant(IObjRef()));
		// An empty reference and an object of the wrong class must not be treated alike: the first
		// clears the slot, the second leaves it as it was.
		EXPECT_EQ(get(c.slot), "iobj:none") << c.slot;
	}
}

TEST_F(MaterialGL, ASlotHoldsACountedReference) {
	Material_GL *pass = memnew(Material_GL);
	IRef<Material_GL> ref(pass);
	material->set("next_pass", Variant(ref));
	WeakRef<Material_GL> weak;
	// The weak reference is taken while ref still holds the pass. It does not count as an owner,
	// so after ref.clear() the slot alone decides whether the pass lives.
	weak = ref;
	ref.clear();
	EXPECT_FALSE(weak.is_null()) << "the material keeps its pass alive";
	material->set("next_pass", Variant(IObjRef()));
	EXPECT_TRUE(weak.is_null()) << "and lets it go when the slot empties";
}

TEST_F(MaterialGL, TheShaderIsReachedByNameButNeverListed) {
	IRef<Shader_GL2> shader(memnew(Shader_GL2));
	// The slot is filled before listing, so the count of 24 shows that the shader stays out of the
	// list even when there is one to store.
	material->set("shader", Variant(shader));
	EXPECT_EQ(get("shader"), describe(Variant(shader)));
	List<IAPI::PropertyInfo> list;
	material->get_property_list(&list);
	EXPECT_EQ(list.size(), 24);
	for (int i = 0; i < list.size(); i++) {
		EXPECT_NE(list[i].path, String("shader"));
	}
}

TEST_F(MaterialGL, TransparencyMakesItTransparentUnlessAlphaTested) {
	material->set("vars/transparency", Variant(0.5));
	EXPECT_TRUE(material->has_alpha());
	// The transparency is still 0.5 here, so the change of answer comes from the alpha test alone:
	// scissor_alpha is weighed before transparency.
	material->set("flags/scissor_alpha", Variant(true));
	EXPECT_FALSE(material->has_alpha());
	EXPECT_TRUE(material->has_scissor_enabled());
}

TEST_F(MaterialGL, WhenOpaqueTheDiffuseTextureDecidesTransparency) {
	IRef<Texture_GL> rgba = texture(Image::FORMAT_RGBA);
	IRef<Texture_GL> rgb = texture(Image::FORMAT_RGB);
	// These check the textures themselves first. Without them, a wrong has_alpha in the texture
	// would look like a fault of the material.
	ASSERT_TRUE(rgba->has_alpha());
	ASSERT_FALSE(rgb->has_alpha());
	material->set("textures/diffuse", Variant(rgba));
	EXPECT_TRUE(material->has_alpha());
	material->set("textures/diffuse", Variant(rgb));
	EXPECT_FALSE(material->has_alpha());
	// The diffuse slot must be empty before the others are tried, or its own texture would take
	// part in the answer.
	material->set("textures/diffuse", Variant(IObjRef()));
	for (const char *other : { "textures/specular", "textures/reflection", "textures/normalmap" }) {
		material->set(other, Variant(rgba));
		EXPECT_FALSE(material->has_alpha()) << other;
	}
	material->set("textures/diffuse", Variant(rgba));
	// The alpha test wins over a texture with alpha just as it does over the transparency value,
	// so has_alpha turns false with the RGBA texture still in place.
	material->set("flags/scissor_alpha", Variant(true));
	EXPECT_FALSE(material->has_alpha()) << "alpha-tested";
}

// Slots hold counted references, so materials linked in a ring would keep each other alive for
// good, and a walk along the passes would not end. The check therefore happens when the link is
// set.
TEST_F(MaterialGL, APassChainThatLeadsBackIsRefused) {
	IRef<Material_GL> b(memnew(Material_GL));
	IRef<Material_GL> c(memnew(Material_GL));
	IRef<Material_GL> d(memnew(Material_GL));
	// The report quotes the source text of the condition, spaces included. Renaming the function
	// or its arguments in the material's code changes this text and fails the test.
	const char *refusal = "Condition ' pass_chain_reaches(pass.ptr(), this) ' failed.";
	{
		ReportCapture capture;
		// The shortest loop: the chain starting at the new pass already begins with the material
		// being set.
		material->set("next_pass", Variant(material));
		EXPECT_EQ(capture.single(), refusal) << "a material as its own pass";
		EXPECT_EQ(capture.reports()[0].file, "drivers/opengl/material_gl");
		EXPECT_EQ(get("next_pass"), "iobj:none");
	}
	// material -> b -> c
	material->set("next_pass", Variant(b));
	b->set("next_pass", Variant(c));
	// This third link makes d the end of the chain, so d is the one material here whose pass could
	// close the full ring.
	c->set("next_pass", Variant(d));
	{
		ReportCapture capture;
		// Followed from the new pass, the chain runs material, b, c, d and so arrives at the very
		// material being set.
		d->set("next_pass", Variant(material));
		EXPECT_EQ(capture.single(), refusal) << "the end of a chain back to its start";
		EXPECT_EQ(describe(d->get("next_pass")), "iobj:none");
		capture.clear();
		// Here the chain from the new pass runs b, c and meets c at its second step, although the
		// first material is not part of the loop.
		c->set("next_pass", Variant(b));
		EXPECT_EQ(capture.single(), refusal) << "a loop in the middle";
		EXPECT_EQ(describe(c->get("next_pass")), describe(Variant(d))) << "the old pass stays";
	}
	// Other chains are taken: a shorter one, and one that shares a material.
	IRef<Material_GL> e(memnew(Material_GL));
	ReportCapture capture;
	// Now b skips c, while c still leads to d, so d is the pass of two materials. Sharing is no
	// loop: neither b nor c can be reached from d.
	b->set("next_pass", Variant(d));
	e->set("next_pass", Variant(c));
	EXPECT_TRUE(capture.reports().empty());
	EXPECT_EQ(describe(b->get("next_pass")), describe(Variant(d)));
	EXPECT_EQ(describe(e->get("next_pass")), describe(Variant(c)));
}

TEST_F(MaterialGL, UserDataHasItsOwnAccessors) {
	material->set_user_data("spawn point");
	EXPECT_EQ(get("user_data"), "string:spawn point");
	material->set("user_data", Variant("door"));
	EXPECT_EQ(material->get_user_data(), String("door"));
}

// The function is called as the store would call it, with a type name and parameters. The unknown
// parameter must leave no trace: the result is described the same as the fixture's untouched
// material.
TEST_F(MaterialGL, TheDefaultInstanceFunctionMakesADefaultMaterial) {
	Table<String, Variant> params;
	params.set("anything", Variant(1));
	IAPIRef made = Material_GL::_iapi_default_instance_func("Material", params);
	ASSERT_FALSE(made.is_null());
	EXPECT_EQ(made->get_type(), String("Material_GL"));
	EXPECT_EQ(material_test::describe_all(*made.ptr()), material_test::describe_all(*material.ptr()));
}
