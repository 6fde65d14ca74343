// Reflection: property lists with usage flags and hints, get/set/call, the defaults of IAPI, the dependency walk and its cycle guard.
#include <gtest/gtest.h>

#include <vector>

#include "types/iapi/iapi_test_support.h"

using iapi_test::Probe;
using iapi_test::StoreTest;
using iapi_test::str;
using test_support::ReportCapture;

namespace {

// Exercises the reflection interface of IAPI on small local classes: one with real properties,
// hints and a method, one with the bare minimum, and one holding whatever values a test gives it.
// The first tests pin constants and defaults, then take the paths from a property list and feed
// them to get, set and the hint lookup. The later ones build graphs of objects and compare the ids
// that the dependency walk collects, in order. Tests that create objects run on the StoreTest
// fixture, so a store exists before the first handle is made. Expected failures are checked by
// their exact report text.
typedef IAPI::PropertyInfo PI;
typedef IAPI::PropertyHint PH;

// A small persistent class: a name, a size fixed at creation, a mode shown
// as an enum, a derived matrix that the SQL database does not store, and
// one method.
class Gadget : public IAPI {
	IOBJ_TYPE(Gadget, IAPI);

	String name;
	int size = 1;
	int mode = 0;

public:
	void set(String p_path, const Variant &p_value) override {
		if (p_path == "name") {
			name = p_value.get_string();
		} else if (p_path == "size") {
			// Accepted like the other paths although the list flags it as a creation parameter, so
			// a loop that copies the listed properties carries the size over too.
			size = p_value.get_int();
		} else if (p_path == "mode") {
			mode = p_value.get_int();
		}
	}
	Variant get(String p_path) const override {
		if (p_path == "name") {
			return name;
		}
		if (p_path == "size") {
			return size;
		}
		if (p_path == "mode") {
			return mode;
		}
		if (p_path == "matrix/global") {
			// Computed from size on each call: size 1 gives a translation of (1, 0, 0). set() has
			// no branch for this path, so writing the matrix back changes nothing and reports
			// nothing.
			Matrix4 m;
			m.set_translation(Vector3((real_t)size, 0, 0));
			return m;
		}
		return Variant();
	}
	void get_property_list(List<PI> *p_list) const override {
		p_list->push_back(PI(Variant::STRING, "name"));
		// 32 | 4 gives 36. Naming flags replaces the default of 7, so the general and database
		// bits are absent here.
		p_list->push_back(PI(Variant::INT, "size", PI::USAGE_CREATION_PARAM | PI::USAGE_EDITING));
		p_list->push_back(PI(Variant::INT, "mode"));
		p_list->push_back(PI(Variant::MATRIX4, "matrix/global", PI::USAGE_GENERAL | PI::USAGE_EDITING));
	}
	PH get_property_hint(String p_path) const override {
		if (p_path == "size") {
			// The third argument is the default value and repeats the initial value of size;
			// HintsDescribeTheEditorsView expects the same 1, so change them together.
			return PH(PH::HINT_RANGE, "1,64,1", 1, "Edge length in cells.");
		}
		if (p_path == "mode") {
			return PH(PH::HINT_ENUM, "Off,On,Auto");
		}
		return PH();
	}
	Variant call(String p_method, const List<Variant> &p_params) override {
		if (p_method == "grow") {
			// The report quotes this condition as written, so adding spaces around the < changes
			// the text that CallRunsMethodsAndChecksArguments compares.
			ERR_FAIL_COND_V(p_params.size()<1, Variant());
			size += p_params[0].get_int();
			return size;
		}
		return Variant();
	}
	void get_method_list(List<IAPI::MethodInfo> *p_list) const override {
		IAPI::MethodInfo grow("grow");
		grow.parameters.push_back(IAPI::MethodInfo::ParamInfo(Variant::INT, "amount", PH(PH::HINT_RANGE, "0,10")));
		grow.return_type = Variant::INT;
		p_list->push_back(grow);
	}

	// The creation function handed to the store's type registry. It refuses a table without "size"
	// by returning a null handle, before anything is allocated. Otherwise it writes the member
	// directly and passes the new object to the returned handle, which then owns it.
	static IAPIRef instance_func(const String &, const Table<String, Variant> &p_params) {
		ERR_FAIL_COND_V(!p_params.has("size"), IAPIRef());
		Gadget *g = memnew(Gadget);
		g->size = p_params.get("size").get_int();
		return IAPIRef(g);
	}
};

// An IAPI subclass with no type name of its own and no overrides beyond the abstract three.
class Bare : public IAPI {
public:
	void set(String, const Variant &) override {}
	Variant get(String) const override { return Variant(); }
	void get_property_list(List<PI> *) const override {}
};

// An object whose properties are a fixed list of values, for the dependency walk.
class Refs : public IAPI {
	IOBJ_TYPE(Refs, IAPI);

public:
	std::vector<std::pair<String, Variant> > values;

	// Overwrites the value under a known path in place or appends a new pair. Each path set this
	// way appears once and keeps its first position, which fixes the order of the ids the walk
	// finds.
	void set(String p_path, const Variant &p_value) override {
		for (auto &v : values) {
			if (v.first == p_path) {
				v.second = p_value;
				return;
			}
		}
		values.push_back(std::make_pair(p_path, p_value));
	}
	Variant get(String p_path) const override {
		for (const auto &v : values) {
			if (v.first == p_path) {
				return v.second;
			}
		}
		return Variant();
	}
	void get_property_list(List<PI> *p_list) const override {
		for (const auto &v : values) {
			// Flags do not matter to the walk.
			p_list->push_back(PI(v.second.get_type(), v.first, PI::USAGE_EDITING));
		}
	}
};

// Makes an object count as stored just by giving it an id; nothing is written to a database. The
// walk then reports that id.
IAPIRef stored_refs(int p_id) {
	Refs *r = memnew(Refs);
	r->set_ID(p_id);
	return IAPIRef(r);
}

// Copies the ids into a standard vector, keeping order and repeats, so that a test can compare
// them with one literal.
std::vector<int> deps_of(const IAPIRef &p_obj) {
	List<int> list;
	p_obj->get_dependency_list(&list);
	std::vector<int> out;
	for (int i = 0; i < list.size(); i++) {
		out.push_back(list[i]);
	}
	return out;
}

} // namespace

// The two combined masks follow from the single bits: 7 is 1 + 2 + 4, and 11 is 1 + 2 + 8, so the
// second swaps editing for network.
TEST(Reflection, FlagAndHintNumbersAreFixed) {
	EXPECT_EQ(PI::USAGE_GENERAL, 1);
	EXPECT_EQ(PI::USAGE_DATABASE, 2);
	EXPECT_EQ(PI::USAGE_EDITING, 4);
	EXPECT_EQ(PI::USAGE_NETWORK, 8);
	EXPECT_EQ(PI::USAGE_PERSISTENT, 16);
	EXPECT_EQ(PI::USAGE_CREATION_PARAM, 32);
	EXPECT_EQ(PI::USAGE_DEFAULT, 7);
	EXPECT_EQ(PI::USAGE_SERIALIZE, 11);
	EXPECT_EQ(PH::HINT_NONE, 0);
	EXPECT_EQ(PH::HINT_RANGE, 1);
	EXPECT_EQ(PH::HINT_ENUM, 2);
	EXPECT_EQ(PH::HINT_FLAGS, 3);
	EXPECT_EQ(PH::HINT_FILE, 4);
	EXPECT_EQ(PH::HINT_IOBJ_TYPE, 5);
	EXPECT_EQ(PH::HINT_SCENE_PATH, 6);
	EXPECT_EQ(OBJ_INVALID_ID, -1);
}

TEST(Reflection, DescriptionDefaults) {
	PI info;
	EXPECT_EQ(info.type, Variant::NIL);
	EXPECT_EQ(str(info.path), "");
	EXPECT_EQ(info.usage_flags, 7u);
	PH hint;
	EXPECT_EQ(hint.type, PH::HINT_NONE);
	EXPECT_EQ(str(hint.hint), "");
	EXPECT_EQ(str(hint.description), "");
	EXPECT_TRUE(hint.default_value.is_nil());
	IAPI::MethodInfo method;
	EXPECT_EQ(str(method.name), "");
	EXPECT_EQ(method.parameters.size(), 0);
	EXPECT_EQ(method.return_type, Variant::NIL);
	IAPI::MethodInfo::ParamInfo param;
	EXPECT_EQ(param.type, Variant::NIL);
	EXPECT_EQ(str(param.name), "");
	EXPECT_EQ(param.hint.type, PH::HINT_NONE);
}

// A suite name of its own, because GoogleTest does not allow TEST and TEST_F in one suite and
// "Reflection" above uses plain TEST.
typedef StoreTest ReflectionTest;

TEST_F(ReflectionTest, PropertyListCarriesTypesPathsAndUsage) {
	IAPIRef g(memnew(Gadget));
	List<PI> list;
	// An entry put in beforehand shows that get_property_list() appends and does not clear. It
	// moves Gadget's four properties to indices 1 to 4.
	list.push_back(PI(Variant::BOOL, "already-there"));
	g->get_property_list(&list);
	ASSERT_EQ(list.size(), 5);
	EXPECT_EQ(str(list[0].path), "already-there");
	// The usage column holds the flags as sums: 7 is the default, 36 is creation parameter plus
	// editing (32 + 4), and 5 is general plus editing (1 + 4).
	struct Expected {
		Variant::Type type;
		const char *path;
		unsigned int usage;
	} expected[] = {
		{ Variant::STRING, "name", 7 },
		{ Variant::INT, "size", 36 },
		{ Variant::INT, "mode", 7 },
		{ Variant::MATRIX4, "matrix/global", 5 },
	};
	for (int i = 0; i < 4; i++) {
		SCOPED_TRACE(expected[i].path);
		EXPECT_EQ(list[i + 1].type, expected[i].type);
		EXPECT_EQ(str(list[i + 1].path), expected[i].path);
		EXPECT_EQ(list[i + 1].usage_flags, expected[i].usage);
		// Every listed path answers with a value of the listed type.
		EXPECT_EQ(g->get(list[i + 1].path).get_type(), expected[i].type);
	}
	// The SQL database's mask leaves the derived matrix out, the file mask keeps it.
	EXPECT_FALSE(list[4].usage_flags & PI::USAGE_DATABASE);
	// 5 & 11 leaves 1: the general bit alone is enough to pass the file mask.
	EXPECT_TRUE(list[4].usage_flags & PI::USAGE_SERIALIZE);
	// Entry 2 is "size", after the seeded entry and "name". 36 & 11 is 0, so a creation parameter
	// without further flags stays out of the file mask.
	EXPECT_FALSE(list[2].usage_flags & PI::USAGE_SERIALIZE);
}

TEST_F(ReflectionTest, SetTakesBackWhatGetGave) {
	IAPIRef g(memnew(Gadget));
	g->set("name", "crate");
	g->set("mode", 2);
	IAPIRef copy(memnew(Gadget));
	List<PI> list;
	g->get_property_list(&list);
	// Copies blindly, as a loader would: the derived matrix is offered as well, and set() must
	// ignore it quietly.
	for (int i = 0; i < list.size(); i++) {
		copy->set(list[i].path, g->get(list[i].path));
	}
	EXPECT_EQ(str(copy->get("name").get_string()), "crate");
	EXPECT_EQ(copy->get("mode").get_int(), 2);
	EXPECT_TRUE(copy->get("unknown").is_nil());
}

TEST_F(ReflectionTest, HintsDescribeTheEditorsView) {
	IAPIRef g(memnew(Gadget));
	PH size = g->get_property_hint("size");
	EXPECT_EQ(size.type, PH::HINT_RANGE);
	EXPECT_EQ(str(size.hint), "1,64,1");
	EXPECT_EQ(str(size.description), "Edge length in cells.");
	EXPECT_EQ(size.default_value.get_int(), 1);
	EXPECT_EQ(g->get_property_hint("mode").type, PH::HINT_ENUM);
	PH none = g->get_property_hint("nothing");
	EXPECT_EQ(none.type, PH::HINT_NONE);
	EXPECT_EQ(str(none.hint), "");
	EXPECT_TRUE(none.default_value.is_nil());
}

TEST_F(ReflectionTest, CallRunsMethodsAndChecksArguments) {
	IAPIRef g(memnew(Gadget));
	List<Variant> args;
	args.push_back(3);
	// The size starts at 1, so growing by 3 returns 4, and the next line shows that the object
	// itself changed.
	EXPECT_EQ(g->call("grow", args).get_int(), 4);
	EXPECT_EQ(g->get("size").get_int(), 4);

	ReportCapture capture;
	EXPECT_TRUE(g->call("grow", List<Variant>()).is_nil());
	EXPECT_EQ(capture.single(), "Condition ' p_params.size()<1 ' failed. returned: Variant()");
	capture.clear();
	// An unknown method also answers nil, but without a report; the report is what tells it from a
	// call with missing arguments.
	EXPECT_TRUE(g->call("shrink", args).is_nil());
	EXPECT_TRUE(capture.texts().empty());

	List<IAPI::MethodInfo> methods;
	g->get_method_list(&methods);
	ASSERT_EQ(methods.size(), 1);
	EXPECT_EQ(str(methods[0].name), "grow");
	EXPECT_EQ(methods[0].return_type, Variant::INT);
	ASSERT_EQ(methods[0].parameters.size(), 1);
	EXPECT_EQ(str(methods[0].parameters[0].name), "amount");
	EXPECT_EQ(methods[0].parameters[0].hint.type, PH::HINT_RANGE);
}

TEST_F(ReflectionTest, DefaultsOfIAPI) {
	IAPIRef b(memnew(Bare));
	EXPECT_EQ(b->get_ID(), -1);
	// Bare has no IOBJ_TYPE, so it answers with the name of its nearest base that has one.
	EXPECT_EQ(str(b->get_type()), "IAPI");
	EXPECT_TRUE(b->is_type("IObj"));
	EXPECT_TRUE(b->is_type("IAPI"));
	EXPECT_EQ(str(b->persist_as()), "IAPI");

	ReportCapture capture;
	EXPECT_TRUE(b->call("anything", List<Variant>()).is_nil());
	EXPECT_EQ(b->get_property_hint("x").type, PH::HINT_NONE);
	List<IAPI::MethodInfo> methods;
	b->get_method_list(&methods);
	EXPECT_EQ(methods.size(), 0);
	EXPECT_TRUE(capture.texts().empty());
	b->set_ID(3);
	EXPECT_EQ(b->get_ID(), 3);
}

TEST_F(ReflectionTest, ObjectsAreCreatedByTypeNameWithTheirCreationParameters) {
	IAPI::MethodInfo params;
	params.parameters.push_back(IAPI::MethodInfo::ParamInfo(Variant::INT, "size"));
	store->register_type("Gadget", Gadget::instance_func, false, params);

	ReportCapture capture;
	// The report comes from the check inside instance_func, so the store does call the function
	// even when a registered parameter is not given.
	EXPECT_TRUE(store->instance_type("Gadget").is_null());
	EXPECT_EQ(capture.single(), "Condition ' !p_params.has(\"size\") ' failed. returned: IAPIRef()");

	Table<String, Variant> given;
	given.set("size", 9);
	IAPIRef g = store->instance_type("Gadget", given);
	ASSERT_FALSE(g.is_null());
	EXPECT_EQ(str(g->get_type()), "Gadget");
	EXPECT_EQ(g->get("size").get_int(), 9);
	// The handles used during creation are gone by now, and g is the sole owner.
	EXPECT_EQ(g.get_ishared()->refcount, 1);
}

TEST_F(ReflectionTest, PropertyChangedSignalIsLeftToSubclasses) {
	IAPIRef g(memnew(Gadget));
	g->set("name", "x"); // a plain IAPI emits nothing; nothing is connected either
	EXPECT_EQ(str(g->get("name").get_string()), "x");
}

typedef StoreTest Dependencies;

TEST_F(Dependencies, StoredReferencesGiveIdsAndUnstoredOnesAreEntered) {
	IAPIRef texture = stored_refs(7);
	IAPIRef material = stored_refs(9);
	IRef<Refs> mesh(memnew(Refs)); // never stored
	mesh->set("material", IObjRef(material));
	IRef<Refs> obj(memnew(Refs));
	obj->set("texture", IObjRef(texture));
	obj->set("mesh", mesh);
	// The ids follow property order: 7 from "texture", then 9 from inside "mesh". The mesh has no
	// id and adds none for itself.
	EXPECT_EQ(deps_of(obj), (std::vector<int>{ 7, 9 }));
}

TEST_F(Dependencies, VariantArraysAreLookedIntoOneLevel) {
	IAPIRef four = stored_refs(4);
	IAPIRef deep = stored_refs(8);
	DVector<Variant> inner;
	inner.push_back(IObjRef(deep));
	DVector<Variant> array;
	array.push_back(IObjRef(four));
	array.push_back(5);
	Variant inner_v;
	inner_v.set_variant_array(inner);
	array.push_back(inner_v); // arrays inside are not entered
	IRef<Refs> obj(memnew(Refs));
	Variant list;
	list.set_variant_array(array);
	obj->set("list", list);
	// Of the outer array, the reference gives 4 and the number 5 gives nothing. Id 8 lies one
	// array deeper and must not appear.
	EXPECT_EQ(deps_of(obj), (std::vector<int>{ 4 }));
}

TEST_F(Dependencies, RepeatsAreKeptAndNonReferencesAddNothing) {
	IAPIRef stored = stored_refs(3);
	IRef<Refs> obj(memnew(Refs));
	obj->set("a", IObjRef(stored));
	obj->set("b", IObjRef(stored));
	obj->set("empty", IObjRef());
	obj->set("nil", Variant());
	// Text that looks like an id in use: the walk must go by the kind of value, not by what it
	// could be converted to.
	obj->set("text", "3");
	ReportCapture capture;
	List<int> list;
	list.push_back(1);
	obj->get_dependency_list(&list);
	ASSERT_EQ(list.size(), 3);
	EXPECT_EQ(list[0], 1);
	EXPECT_EQ(list[1], 3);
	EXPECT_EQ(list[2], 3);
	EXPECT_TRUE(capture.texts().empty());
}

TEST_F(Dependencies, OnDemandReferencesLoadThroughTheStore) {
	IRef<Refs> obj(memnew(Refs));
	obj->set("unnamed", IObjOnDemand());
	obj->set("named", IObjOnDemand(5));
	ReportCapture capture;
	EXPECT_TRUE(deps_of(obj).empty());
	// Without a database the named one cannot be loaded; the property keeps
	// its own reference unloaded, as the walk loads a copy.
	std::vector<std::string> expected = { "Condition ' objid==-1 ' failed. returned: IObjRef()",
		"Condition ' !db ' failed. returned: IAPIRef()" };
	// The reports come in property order: "unnamed" has no id to ask for, while "named" reaches
	// the store, which SetUp() created with a null database.
	EXPECT_EQ(capture.texts(), expected);
	EXPECT_FALSE(obj->get("named").get_IOBJ_OD().is_loaded());
}

TEST_F(Dependencies, CyclesAmongUnstoredObjectsStop) {
	IAPIRef stored_a = stored_refs(1);
	IAPIRef stored_b = stored_refs(2);
	IRef<Refs> a(memnew(Refs));
	IRef<Refs> b(memnew(Refs));
	a->set("id", IObjRef(stored_a));
	a->set("other", b);
	b->set("id", IObjRef(stored_b));
	b->set("other", a);
	b->set("self", b);
	ReportCapture capture;
	// Trace: a gives 1 and enters b, b gives 2, then "other" leads back to a and "self" to b. Each
	// of these two links is refused with one report.
	EXPECT_EQ(deps_of(a), (std::vector<int>{ 1, 2 }));
	EXPECT_EQ(capture.texts().size(), 2u);
	for (const std::string &t : capture.texts()) {
		EXPECT_EQ(t, "Dependency cycle among objects without an id: not entered again.");
	}
	// The handles form a ring: break it so both are released.
	a->set("other", Variant());
	// The link from b to a may stay: the local handle is now the last one on b, and releasing b
	// drops that link too.
	b->set("self", Variant());
}
