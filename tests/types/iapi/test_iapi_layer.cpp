// Signal-backed objects: answers from connected handlers per class level, connection order, hooks, and the empty answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "types/iapi/iapi_layer.h"
#include "types/iapi/iapi_test_support.h"

using iapi_test::StoreTest;
using iapi_test::str;
using test_support::ReportCapture;

namespace {

// Tests IAPI_Layer, which turns get, set, call and the list requests into signals that handlers
// answer. Each class level connects its own private handlers in its constructor; base constructors
// run first, so base handlers are called first and derived ones can overwrite the value passed
// along by reference. The tests cover a layer with no handlers, two levels answering together, the
// init and predelete hooks, connecting during an emission, strict_get and the dependency walk.
// Objects are made under StoreTest and held by handles.
typedef IAPI::PropertyInfo PI;

// Records every property_changed_signal emission it hears.
class ChangeListener : public SignalTarget {
public:
	std::vector<std::string> paths;
	void changed(const String &p_path) { paths.push_back(str(p_path)); }
};

// The base level: answers "name" and "base_only".
class LayerBase : public IAPI_Layer {
	IOBJ_TYPE(LayerBase, IAPI_Layer);

	void _set(const String &p_path, const Variant &p_value) {
		if (p_path == "name") {
			name = p_value.get_string();
		}
	}
	// Assigns r_value just for the paths it knows. An unknown path must leave it alone, so that it
	// stays nil or keeps what another level answered.
	void _get(const String &p_path, Variant &r_value) {
		if (p_path == "name") {
			r_value = "base:" + name;
		} else if (p_path == "base_only") {
			r_value = 1;
		}
	}
	void _get_property_list(List<PI> *p_list) {
		p_list->push_back(PI(Variant::STRING, "name"));
		p_list->push_back(PI(Variant::INT, "base_only"));
	}
	void _init() { inits++; }
	void _predelete() {
		// The counter lives outside the object, because the object is already gone when the test
		// reads it. Objects that do not need counting leave the pointer null.
		if (predeletes) {
			(*predeletes)++;
		}
	}

public:
	String name;
	int inits = 0;
	int *predeletes = nullptr;

	// The order of construction decides the order of the answers: these connections exist before
	// the constructor body of a derived class adds its own.
	LayerBase() {
		layer_set_signal.connect(Method2<const String &, const Variant &>(this, &LayerBase::_set));
		layer_get_signal.connect(Method2<const String &, Variant &>(this, &LayerBase::_get));
		layer_get_property_list_signal.connect(Method1<List<PI> *>(this, &LayerBase::_get_property_list));
		layer_init_signal.connect(Method(this, &LayerBase::_init));
		layer_predelete_signal.connect(Method(this, &LayerBase::_predelete));
	}
};

// The derived level: answers "name" too (and wins), "speed", a hint and a method.
class LayerDerived : public LayerBase {
	IOBJ_TYPE(LayerDerived, LayerBase);

	// Runs after LayerBase::_get on the same r_value. For "name" it replaces the base's answer;
	// for "base_only" it touches nothing, so the base's 1 survives.
	void _iapi_get(const String &p_path, Variant &r_value) {
		if (p_path == "name") {
			r_value = "derived";
		} else if (p_path == "speed") {
			r_value = 2.5;
		}
	}
	// Adds just the new path. "name" is already in the list from the base level, and adding it
	// here would list it twice.
	void _iapi_get_property_list(List<PI> *p_list) { p_list->push_back(PI(Variant::REAL, "speed")); }
	void _iapi_get_property_hint(const String &p_path, IAPI::PropertyHint &r_hint) {
		if (p_path == "speed") {
			r_hint = IAPI::PropertyHint(IAPI::PropertyHint::HINT_RANGE, "0,10");
		}
	}
	void _iapi_call(const String &p_method, const List<Variant> &p_args, Variant &r_ret) {
		if (p_method == "twice") {
			// The handler returns void, so with too few arguments it leaves r_ret as it was and
			// the caller gets no result from it.
			ERR_FAIL_COND(p_args.size()<1);
			r_ret = p_args[0].get_int() * 2;
		}
	}
	void _iapi_get_method_list(List<IAPI::MethodInfo> *p_list) { p_list->push_back(IAPI::MethodInfo("twice")); }

public:
	LayerDerived() {
		layer_get_signal.connect(Method2<const String &, Variant &>(this, &LayerDerived::_iapi_get));
		layer_get_property_list_signal.connect(Method1<List<PI> *>(this, &LayerDerived::_iapi_get_property_list));
		layer_get_property_hint_signal.connect(
				Method2<const String &, IAPI::PropertyHint &>(this, &LayerDerived::_iapi_get_property_hint));
		layer_call_signal.connect(
				Method3<const String &, const List<Variant> &, Variant &>(this, &LayerDerived::_iapi_call));
		layer_get_method_list_signal.connect(Method1<List<IAPI::MethodInfo> *>(this, &LayerDerived::_iapi_get_method_list));
	}
};

// Connects a second set handler from inside the first emission.
class LateConnector : public IAPI_Layer {
	// Connects to the very signal that is being emitted, so the emission in progress has to cope
	// with its handler list growing.
	void _first(const String &, const Variant &) {
		first_calls++;
		layer_set_signal.connect(Method2<const String &, const Variant &>(this, &LateConnector::_second));
	}
	void _second(const String &, const Variant &) { second_calls++; }

public:
	int first_calls = 0;
	int second_calls = 0;
	LateConnector() { layer_set_signal.connect(Method2<const String &, const Variant &>(this, &LateConnector::_first)); }
};

} // namespace

typedef StoreTest LayerTest;

TEST_F(LayerTest, WithoutHandlersEverythingIsEmptyButTheChangeSignal) {
	IRef<IAPI_Layer> layer(memnew(IAPI_Layer));
	ChangeListener listener;
	layer->property_changed_signal.connect(Method1<const String &>(&listener, &ChangeListener::changed));
	ReportCapture capture;
	EXPECT_TRUE(layer->get("x").is_nil());
	EXPECT_TRUE(layer->call("f", List<Variant>()).is_nil());
	IAPI::PropertyHint hint = layer->get_property_hint("x");
	EXPECT_EQ(hint.type, IAPI::PropertyHint::HINT_NONE);
	EXPECT_EQ(str(hint.hint), "");
	EXPECT_TRUE(hint.default_value.is_nil());
	List<PI> props;
	// Seeded so that the size of 1 below proves both that nothing was added and that the list was
	// not cleared.
	props.push_back(PI(Variant::INT, "kept"));
	layer->get_property_list(&props);
	EXPECT_EQ(props.size(), 1);
	List<IAPI::MethodInfo> methods;
	layer->get_method_list(&methods);
	EXPECT_EQ(methods.size(), 0);
	// No handler takes the value, yet the change signal must still go out, once per set() and in
	// call order.
	layer->set("a", 1);
	layer->set("b", 2);
	EXPECT_EQ(listener.paths, (std::vector<std::string>{ "a", "b" }));
	EXPECT_TRUE(capture.texts().empty());
	EXPECT_FALSE(layer->strict_get);
}

TEST_F(LayerTest, TypeNames) {
	IRef<IAPI_Layer> layer(memnew(IAPI_Layer));
	EXPECT_EQ(str(layer->get_type()), "IAPI_Layer");
	EXPECT_TRUE(layer->is_type("IAPI_Layer"));
	EXPECT_TRUE(layer->is_type("IAPI"));
	EXPECT_TRUE(layer->is_type("IObj"));
	EXPECT_FALSE(layer->is_type("Node"));
	IRef<LayerDerived> derived(memnew(LayerDerived));
	EXPECT_TRUE(derived->is_type("LayerBase"));
	EXPECT_TRUE(derived->is_type("IAPI_Layer"));
}

TEST_F(LayerTest, LaterLevelsAnswerLastAndListAfterTheBase) {
	IRef<LayerDerived> obj(memnew(LayerDerived));
	obj->set("name", "n");
	EXPECT_EQ(str(obj->name), "n");
	// LayerBase::_get first answers "base:n", then the derived handler overwrites it, although the
	// stored name is still "n".
	EXPECT_EQ(str(obj->get("name").get_string()), "derived");
	EXPECT_EQ(obj->get("base_only").get_int(), 1);
	EXPECT_EQ(obj->get("speed").get_real(), 2.5);

	List<PI> props;
	obj->get_property_list(&props);
	// Two entries from the base handler, then one from the derived handler, in connection order.
	ASSERT_EQ(props.size(), 3);
	EXPECT_EQ(str(props[0].path), "name");
	EXPECT_EQ(str(props[1].path), "base_only");
	EXPECT_EQ(str(props[2].path), "speed");

	EXPECT_EQ(obj->get_property_hint("speed").type, IAPI::PropertyHint::HINT_RANGE);
	EXPECT_EQ(obj->get_property_hint("name").type, IAPI::PropertyHint::HINT_NONE);

	List<Variant> args;
	args.push_back(21);
	EXPECT_EQ(obj->call("twice", args).get_int(), 42);
	EXPECT_TRUE(obj->call("thrice", args).is_nil());
	List<IAPI::MethodInfo> methods;
	obj->get_method_list(&methods);
	ASSERT_EQ(methods.size(), 1);
	EXPECT_EQ(str(methods[0].name), "twice");
}

TEST_F(LayerTest, InitAndPredeleteReachTheHandlers) {
	int predeletes = 0;
	LayerBase *obj = memnew(LayerBase);
	obj->predeletes = &predeletes;
	{
		// The first handle triggers init, and its release at the closing brace triggers predelete
		// and frees the object, so obj must not be used after the block.
		IAPIRef ref(obj);
		EXPECT_EQ(obj->inits, 1);
		EXPECT_EQ(predeletes, 0);
	}
	EXPECT_EQ(predeletes, 1);
}

TEST_F(LayerTest, HandlerConnectedDuringSetIsCalledFromTheNextSet) {
	IRef<LateConnector> obj(memnew(LateConnector));
	obj->set("a", 1);
	EXPECT_EQ(obj->first_calls, 1);
	// The second handler was connected during the first set() but must not hear that same
	// emission.
	EXPECT_EQ(obj->second_calls, 0);
	obj->set("a", 2);
	// Exactly 1: _first connects again during this set(), and that too must not add a call to the
	// running emission.
	EXPECT_EQ(obj->second_calls, 1);
}

TEST_F(LayerTest, StrictGetReportsANilAnswer) {
	IRef<LayerBase> obj(memnew(LayerBase));
	obj->strict_get = true;
	ReportCapture capture;
	EXPECT_TRUE(obj->get("missing").is_nil());
	// With strict_get on, the nil result is still returned; the report is the sole difference. An
	// answered path stays silent, as checked after the clear.
	EXPECT_EQ(capture.single(), "Condition ' res.get_type()==Variant::NIL ' failed. returned: res");
	capture.clear();
	EXPECT_EQ(obj->get("base_only").get_int(), 1);
	EXPECT_TRUE(capture.texts().empty());
}

TEST_F(LayerTest, DependenciesComeFromTheHandlersProperties) {
	// A local class whose single property exists just through its handlers: one lists "target" as
	// an object, the other supplies the handle. The dependency walk has to go through both signals
	// to find it.
	class Linked : public IAPI_Layer {
		void _get(const String &p_path, Variant &r_value) {
			if (p_path == "target") {
				r_value = target;
			}
		}
		void _list(List<PI> *p_list) { p_list->push_back(PI(Variant::IOBJ, "target")); }

	public:
		IObjRef target;
		Linked() {
			layer_get_signal.connect(Method2<const String &, Variant &>(this, &Linked::_get));
			layer_get_property_list_signal.connect(Method1<List<PI> *>(this, &Linked::_list));
		}
	};
	IRef<Linked> obj(memnew(Linked));
	IRef<LayerBase> stored(memnew(LayerBase));
	// The id makes the object count as stored, so the walk gives 11.
	stored->set_ID(11);
	obj->target = stored;
	List<int> deps;
	obj->get_dependency_list(&deps);
	ASSERT_EQ(deps.size(), 1);
	EXPECT_EQ(deps[0], 11);
}
