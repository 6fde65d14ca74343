// Scripts on scene nodes: attaching and detaching, the script's properties, hints, methods and calls beside the node's, and the events and process callbacks it hears.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene/nodes/scene_node_test_support.h"
#include "support/test_support.h"

using namespace scene_node_test;
using test_support::ReportCapture;

namespace {

typedef IAPI::PropertyInfo PI;

class SceneScriptTest : public SceneStoreTest {
protected:
	// Gives the entries logged after the first p_from, so a test can note the log's size, act, and
	// compare only what its own step added. p_from must not exceed the current size, as the range
	// would then start past the end.
	std::vector<std::string> log_since(size_t p_from) {
		return std::vector<std::string>(script_log().begin() + (long)p_from, script_log().end());
	}
};

} // namespace

TEST_F(SceneScriptTest, TheScriptsPropertiesFollowTheStoredEntries) {
	SceneRef root = make_scene("r");
	add(root, make_node("a"), root);
	root->set_script(make_script("s"));
	List<PI> list;
	root->get_property_list(&list);
	std::vector<std::string> names;
	// The list hands out a pointer to its first element, null when it is empty, so the null test
	// ends the walk in both cases.
	for (const List<PI>::Iterator *it = list.begin(); it; it = it->next()) {
		names.push_back(str(it->get().path));
	}
	// The order matters as much as the contents: the node's own entries come first, then the
	// child's stored entry, then "script", and the script's "p" and "q" close the list.
	std::vector<std::string> expected = { "name", "process_flags", "matrix/global_mode", "matrix/global", "matrix/pose",
		"matrix/position", "matrix/local", "_childs_/a", "script", "p", "q" };
	EXPECT_EQ(names, expected);
}

TEST_F(SceneScriptTest, TheScriptPropertyAttachesOrDetaches) {
	SceneRef node = make_scene("n");
	IRef<Script> script = make_script("s");
	node->set("script", Variant(IObjRef(script)));
	EXPECT_TRUE(node->get_script() == script);
	// Attaching through the property leaves the same two log steps as set_script: the instance is
	// made first and constructed after that.
	std::vector<std::string> attached = { "s made", "s construct" };
	EXPECT_EQ(script_log(), attached);
	EXPECT_TRUE(IObjRef(node->get("script").get_IOBJ()) == IObjRef(script));

	struct Case {
		const char *label;
		Variant value;
		const char *report; // nullptr: none
	} cases[] = {
		{ "nil", Variant(), nullptr },
		{ "a number", Variant(3), nullptr },
		{ "an object that is no script", Variant(IObjRef(make_node("x"))), "Invalid Type Assignment (safe cast failed)" },
	};
	for (const Case &c : cases) {
		// Attached afresh for each case, since the case before it has detached the script. The log
		// size is taken after this, so the entries of the attaching stay out of the comparison.
		node->set_script(script);
		size_t before = script_log().size();
		ReportCapture capture;
		node->set("script", c.value);
		EXPECT_TRUE(node->get_script().is_null()) << c.label;
		// All three values detach the old script. The object of the wrong type does so too and
		// differs from the others only by its report.
		EXPECT_EQ(log_since(before), std::vector<std::string>{ "s ends" }) << c.label;
		if (c.report) {
			EXPECT_EQ(capture.single(), c.report) << c.label;
		} else {
			EXPECT_TRUE(capture.texts().empty()) << c.label;
		}
		// With no script attached the property still reads as an object value that holds a null
		// reference, not as NIL.
		Variant read = node->get("script");
		EXPECT_EQ(read.get_type(), Variant::IOBJ) << c.label;
		EXPECT_TRUE(read.get_IOBJ().is_null()) << c.label;
	}
}

// The new instance replaces the old one before it is constructed.
TEST_F(SceneScriptTest, ANewScriptsInstanceIsMadeBeforeTheOldOneGoes) {
	SceneRef node = make_scene("n");
	node->set_script(make_script("first"));
	node->set_script(make_script("second"));
	// "second made" stands before "first ends", so for a moment both instances exist. "second
	// construct" comes last, when the first instance is already gone.
	std::vector<std::string> expected = { "first made", "first construct", "second made", "first ends", "second construct" };
	EXPECT_EQ(script_log(), expected);
}

TEST_F(SceneScriptTest, AScriptThatMakesNoInstanceStaysWithoutOne) {
	SceneRef node = make_scene("n");
	IRef<RecordingScript> script = make_script("s");
	script->refuse_instance = true;
	ReportCapture capture;
	node->set_script(script);
	EXPECT_EQ(capture.single(), "Condition ' !script_instance ' failed.");
	// The script stays attached although no instance came of it. From here on the node has a
	// script without an instance, and the call and the write below must cope with that: the call
	// gives NIL and nothing reaches the log.
	EXPECT_TRUE(node->get_script() == IRef<Script>(script));
	EXPECT_EQ(node->call("open", List<Variant>()).get_type(), Variant::NIL);
	node->set("p", Variant(1));
	EXPECT_TRUE(script_log().empty());
}

TEST_F(SceneScriptTest, ANodeThatNothingHoldsTakesNoScript) {
	// A node on the stack has no reference that owns it, unlike the nodes that make_scene returns
	// as references.
	SceneNode loose;
	ReportCapture capture;
	loose.set_script(make_script("s"));
	EXPECT_EQ(capture.texts().size(), 1u);
	// The empty log shows that the refusal comes before an instance is made.
	EXPECT_TRUE(script_log().empty());
	EXPECT_EQ(loose.call("open", List<Variant>()).get_type(), Variant::NIL);
}

TEST_F(SceneScriptTest, WritesReachTheNodeAndThenTheScript) {
	SceneRef node = make_scene("n");
	node->set_script(make_script("s"));
	// "name" is a property of the node as well, so this one write shows up twice: in get_name()
	// and as "s set name=renamed" in the log. "p" is known to the script alone.
	node->set("name", Variant(String("renamed")));
	node->set("p", Variant(7));
	EXPECT_EQ(node->get_name(), "renamed");
	std::vector<std::string> expected = { "s made", "s construct", "s set name=renamed", "s set p=7" };
	EXPECT_EQ(script_log(), expected);
	EXPECT_EQ(node->get("p").get_int(), 7);
	// The script's answer for "name" stands over the node's.
	node->set_name("other");
	// set_name goes past the property path, so the script never hears of "other" and still answers
	// with the "renamed" it was given above.
	EXPECT_EQ(str(node->get("name").get_string()), "renamed");
	EXPECT_EQ(node->get("unknown").get_type(), Variant::NIL);
}

TEST_F(SceneScriptTest, HintsComeFromTheScriptWhereItGivesOne) {
	SceneRef node = make_scene("n");
	struct Expectation {
		const char *path;
		IAPI::PropertyHint::Type type;
		const char *hint;
	};
	// Runs one table of paths against the node. It is used before and after attaching, so the two
	// tables show what the script changes and what it leaves alone.
	auto check = [&](const char *p_label, std::vector<Expectation> p_cases) {
		for (const Expectation &e : p_cases) {
			IAPI::PropertyHint h = node->get_property_hint(e.path);
			EXPECT_EQ(h.type, e.type) << p_label << " " << e.path;
			EXPECT_EQ(str(h.hint), e.hint) << p_label << " " << e.path;
		}
	};
	check("without script", { { "script", IAPI::PropertyHint::HINT_IOBJ_TYPE, "Script" },
									{ "process_flags", IAPI::PropertyHint::HINT_FLAGS,
											"Enabled in Game,Enabled in Pause,Enabled in Editor,Normal Callback,Physics Callback,Post Callback" },
									{ "p", IAPI::PropertyHint::HINT_NONE, "" } });
	node->set_script(make_script("s"));
	// "p" and "name" now carry the script's range, while "script" and "process_flags" keep the
	// node's own hints because the script gives none for them.
	check("with script", { { "script", IAPI::PropertyHint::HINT_IOBJ_TYPE, "Script" },
								 { "process_flags", IAPI::PropertyHint::HINT_FLAGS,
										 "Enabled in Game,Enabled in Pause,Enabled in Editor,Normal Callback,Physics Callback,Post Callback" },
								 { "p", IAPI::PropertyHint::HINT_RANGE, "0,10" },
								 { "name", IAPI::PropertyHint::HINT_RANGE, "0,10" } });
}

TEST_F(SceneScriptTest, TheMethodListHasSetScriptThenTheScripts) {
	SceneRef node = make_scene("n");
	List<IAPI::MethodInfo> methods;
	node->get_method_list(&methods);
	ASSERT_EQ(methods.size(), 1);
	const IAPI::MethodInfo &set_script = methods[0];
	EXPECT_EQ(str(set_script.name), "set_script");
	EXPECT_EQ(set_script.return_type, Variant::NIL);
	ASSERT_EQ(set_script.parameters.size(), 1);
	EXPECT_EQ(set_script.parameters[0].type, Variant::STRING);
	EXPECT_EQ(str(set_script.parameters[0].name), "file");
	EXPECT_EQ(set_script.parameters[0].hint.type, IAPI::PropertyHint::HINT_FILE);
	EXPECT_EQ(str(set_script.parameters[0].hint.hint), "*.lua");

	node->set_script(make_script("s"));
	List<IAPI::MethodInfo> scripted;
	node->get_method_list(&scripted);
	// The node's own method keeps index 0 and the script's methods are appended, which is why
	// "open" is looked up at index 1.
	ASSERT_EQ(scripted.size(), 2);
	EXPECT_EQ(str(scripted[1].name), "open");
}

TEST_F(SceneScriptTest, CallsReachTheScript) {
	SceneRef node = make_scene("n");
	EXPECT_EQ(node->call("open", List<Variant>()).get_type(), Variant::NIL);
	node->set_script(make_script("s"));
	List<Variant> args;
	args.push_back(Variant(2));
	EXPECT_EQ(str(node->call("open", args).get_string()), "opened by s");
	EXPECT_EQ(node->call("unknown", List<Variant>()).get_type(), Variant::NIL);
	// The node does not filter by name: a method the script does not know is forwarded too, and
	// only the result is NIL.
	EXPECT_EQ(script_log().back(), "s call unknown");
	EXPECT_EQ(script_log()[script_log().size() - 2], "s call open 2");
}

TEST_F(SceneScriptTest, TheSetScriptCallLoadsAScriptByFileName) {
	SceneRef node = make_scene("n");
	node->set_script(make_script("previous"));
	// Each row gets one check further than the row before: the parameter count, then the empty
	// name, then the loading itself.
	struct Case {
		const char *label;
		std::vector<Variant> args;
		const char *report;
	} cases[] = {
		{ "no argument", {}, "Condition ' p_params.size() == 0 ' failed." },
		{ "an empty name", { Variant(String("")) }, "Condition ' fname == \"\" ' failed." },
		{ "a file that does not load", { Variant(String("bad.lua")) }, "Condition ' script->load(fname) != OK ' failed." },
	};
	for (const Case &c : cases) {
		List<Variant> args;
		for (const Variant &v : c.args) {
			args.push_back(v);
		}
		ReportCapture capture;
		// The call gives NIL on failure and also on success below, so the report is what tells
		// them apart.
		EXPECT_EQ(node->call("set_script", args).get_type(), Variant::NIL) << c.label;
		EXPECT_EQ(capture.single(), c.report) << c.label;
		// The previous instance still answers.
		EXPECT_EQ(str(node->call("open", List<Variant>()).get_string()), "opened by previous") << c.label;
	}
	List<Variant> good;
	good.push_back(Variant(String("good.lua")));
	EXPECT_EQ(node->call("set_script", good).get_type(), Variant::NIL);
	EXPECT_EQ(str(node->call("open", List<Variant>()).get_string()), "opened by loaded good.lua");
	IRef<RecordingScript> script = node->get_script();
	// The typed reference is null if the attached script is of another class, so this must hold
	// before get_file() is called on it.
	ASSERT_FALSE(script.is_null());
	EXPECT_EQ(str(script->get_file()), "good.lua");
}

TEST_F(SceneScriptTest, EventsAndProcessCallbacksReachTheScript) {
	SceneRef root = make_scene("root");
	SceneRef node = make_scene("n");
	node->set_script(make_script("s"));
	// Taken after attaching, so "s made" and "s construct" are left out of the expected entries.
	size_t before = script_log().size();
	add(root, node, root);
	root->_set_inside_scene(true);
	node->process_signal.call(Node::CALLBACK_FLAG_NORMAL, 0.25f);
	node->process_signal.call(Node::CALLBACK_FLAG_POST, 0.5f);
	root->_set_inside_scene(false);
	// The first three events come from adding the node and entering the scene, the last one from
	// leaving it. The process entries carry the callback's flag, 8 for normal and 32 for post,
	// followed by the time, and both times are exact in binary and print without rounding.
	std::vector<std::string> expected = { "s call scene_event 0", "s call scene_event 2", "s call scene_event 4",
		"s call scene_process 8 0.25", "s call scene_process 32 0.5", "s call scene_event 5" };
	EXPECT_EQ(log_since(before), expected);
}

TEST_F(SceneScriptTest, AScriptThatDetachesItselfDuringACallEndsSafely) {
	// The call's instance outlives the call even when the script is replaced within it.
	class Detaching : public RecordingInstance {
	public:
		// A plain pointer, because the node holds this instance by reference and a reference back
		// would keep both alive.
		SceneNode *owner;
		Detaching(SceneNode *p_owner) :
				RecordingInstance("detaching"), owner(p_owner) {}
		Variant call(String p_method, const List<Variant> &p_params) override {
			owner->set_script(IRef<Script>());
			// The node has just dropped its reference to this instance, yet the base call still
			// uses the instance's members. That works only while the caller holds a reference of
			// its own until the call returns.
			return RecordingInstance::call(p_method, p_params);
		}
	};
	class DetachingScript : public RecordingScript {
	public:
		IRef<ScriptInstance> instance(IAPIRef p_owner) override {
			// The cast gives null for an owner that is no SceneNode, and call() uses the pointer
			// unchecked, so this script may be attached to scene nodes only.
			return iref_from_new<ScriptInstance>(memnew(Detaching(dynamic_cast<SceneNode *>(p_owner.ptr()))));
		}
	};
	SceneRef node = make_scene("n");
	node->set_script(iref_from_new<Script>(memnew(DetachingScript)));
	node->call("open", List<Variant>());
	EXPECT_TRUE(node->get_script().is_null());
	// The end is the last entry, so the base class had written its call entry before the instance
	// was destroyed.
	EXPECT_EQ(script_log().back(), "detaching ends");
}
