// The registration check of the hook classes' hook sets: the operations each Lua__ class overrides, as compiled, against the lists of what scripts may override.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Being ordered and free of duplicates, two equal sets always join to the same text, whatever
// order their names were listed in.
typedef std::set<std::string> Names;

// One generated hook class as compiled: the names it hooks, and its number of
// hooks (overloads of one name count one each).
struct Compiled {
	Names names;
	// Can exceed names.size(), since a second overload adds to the count but not to the set.
	int count = 0;
};

// Every generated hook class ("GUI::Lua__Button"), read from the compiled
// declarations: each hook is one "override" line.
std::map<std::string, Compiled> compiled_hooks() {
	// The build supplies the path as a macro. If the file cannot be opened, the loop ends at once
	// and the map stays empty, which the first test below reports.
	std::ifstream in(KESTRIN_HOOK_CLASSES_HEADER);
	std::map<std::string, Compiled> classes;
	std::string line, space, current;
	while (std::getline(in, line)) {
		if (line.rfind("namespace ", 0) == 0 && line.back() == '{') {
			// Drops the 10 characters of "namespace " and the 2 of " {": "namespace GUI {" has 15,
			// so 3 remain and the prefix becomes "GUI::". It stays in force until the closing line
			// that carries the namespace comment.
			space = line.substr(10, line.size() - 12) + "::";
		} else if (line.rfind("} // namespace", 0) == 0) {
			space.clear();
		} else if (line.rfind("class Lua__", 0) == 0) {
			// The name runs from after "class " to the next space: "class Lua__Button : ..."
			// inside GUI gives "GUI::Lua__Button", the form of key used by the tables below.
			current = space + line.substr(6, line.find(' ', 6) - 6);
			// Indexing creates the entry, so a class without a single hook, such as
			// Lua__IAPI_Persist, still counts as generated.
			classes[current];
		} else if (line == "};") {
			// Only an unindented "};" ends the class. Until the next class line, override lines
			// are then ignored instead of being credited to the wrong class.
			current.clear();
		} else if (!current.empty() && line.size() > 10 && line.compare(line.size() - 10, 10, " override;") == 0) {
			std::string head = line.substr(0, line.find('('));
			// The name starts after the last space, star or ampersand before the parenthesis:
			// "Frame *get_parent" gives "get_parent". If there is none, npos + 1 wraps to 0 and
			// the whole head is the name.
			size_t start = head.find_last_of(" *&") + 1;
			classes[current].names.insert(head.substr(start));
			classes[current].count++;
		}
	}
	return classes;
}

const std::map<std::string, Compiled> &compiled() {
	// The header is parsed once, on first use, and the tests share the result. The map never
	// changes afterwards, so pointers into it stay valid.
	static const std::map<std::string, Compiled> c = compiled_hooks();
	return c;
}

Names words(const std::string &p_text) {
	std::istringstream in(p_text);
	Names out;
	std::string w;
	// Extraction skips runs of whitespace, so an empty text gives an empty set and a repeated name
	// is kept once.
	while (in >> w) {
		out.insert(w);
	}
	return out;
}

// Takes the set by value, so the shared constants passed in stay as they are. Adding a name
// already present changes nothing.
Names plus(Names p_set, const std::string &p_more) {
	for (const std::string &n : words(p_more)) {
		p_set.insert(n);
	}
	return p_set;
}

// Set difference. A name that is not in the set is passed over silently: "a b" less "b c" is "a".
Names less(Names p_set, const std::string &p_out) {
	for (const std::string &n : words(p_out)) {
		p_set.erase(n);
	}
	return p_set;
}

// The inverse of words() for names without spaces, which lets a set be passed to plus() and less()
// as text and makes failure messages readable.
std::string joined(const Names &p_names) {
	std::string out;
	for (const std::string &n : p_names) {
		out += (out.empty() ? "" : " ") + n;
	}
	return out;
}

// The shared sets, slot order aside.
const Names IOBJ = words("get_type is_type persist_as serialize deserialize init predelete get_ID");
// Constants in one source file are initialised from top to bottom, so a set must stand below the
// sets it builds on. Here 8 names plus 7 give the 15 that hook_counts() lists for Lua__IAPI.
const Names IAPI_SET = plus(IOBJ, "set get get_property_list get_property_hint call get_method_list get_dependency_list");
const Names VOLUME = plus(IAPI_SET, "is_concave get_volume_type project_range get_support intersect_segment get_local_inertia "
									"compute_AABB get_center intersect_AABB_with_faces");
const Names NODE = plus(IOBJ, "get_dependency_list add_child remove_child get_name");
const Names VISUAL_NODE = plus(NODE, "draw get_visible_geometry");
const Names FRAME = words("stylebox font bitmap constant color set_in_window check_minimum_size get_cursor set_cursor "
						  "get_tooltip adjust_minimum_size update set_minimum_size get_minimum_size resize get_child_at_pos "
						  "draw_tree resize_tree draw mouse_button mouse_doubleclick mouse_motion key mouse_enter mouse_leave "
						  "focus_enter focus_leave window_hid skin_changed get_global_pos next_in_focus prev_in_focus "
						  "set_window set_parent get_parent get_type find_closest_focusable_to");
// What a GUI widget or container hooks of the Frame set before its own row.
const Names ELEMENT = less(FRAME, "font bitmap constant color set_in_window draw_tree find_closest_focusable_to");
// Used by the rows of RangeOwner and SpinBox. For RangeOwner, the 30 names of ELEMENT less 1 plus
// these 3 make 32.
const char *const RANGE_OWNER_ADDS = "range_changed value_changed range_ptr_changed";

struct GuiRow {
	// Class names separated by spaces, without the "GUI::Lua__" prefix, which exact_sets() adds.
	// Classes on one row share exactly the same set.
	const char *classes;
	// Names taken out of ELEMENT. A misspelt one removes nothing, so the intended name stays in
	// the expected set and shows up as lacking.
	const char *left_out;
	const char *added;
};

// Each GUI widget and container hook class: the element set less the row's
// Frame methods, plus its added ones.
const GuiRow GUI_ROWS[] = {
	{ "Label", "stylebox", "" },
	{ "RangeOwner", "stylebox", RANGE_OWNER_ADDS },
	{ "Widget", "stylebox", "get_minimum_size_internal" },
	{ "CustomLabel", "stylebox get_type", "" },
	{ "Icon ProgressBar", "stylebox draw", "" },
	{ "TextView", "stylebox resize", "" },
	{ "WindowTop", "stylebox draw mouse_motion", "" },
	{ "TabBar", "stylebox draw mouse_button key get_type", "" },
	{ "UpDown", "stylebox resize draw mouse_button get_type", "" },
	{ "Button", "draw mouse_button key mouse_enter mouse_leave focus_leave", "" },
	{ "Slider", "stylebox resize draw mouse_button mouse_motion key", "" },
	{ "Tree", "stylebox resize draw mouse_button mouse_doubleclick key", "" },
	{ "List", "stylebox resize draw mouse_button mouse_doubleclick mouse_motion key", "" },
	{ "ScrollBar", "stylebox resize draw mouse_button mouse_motion key get_type", "" },
	{ "ArrowButton CheckButton MenuButton WindowButton",
			"stylebox draw mouse_button key mouse_enter mouse_leave focus_leave get_type", "" },
	{ "Container", "stylebox get_child_at_pos draw mouse_button mouse_doubleclick mouse_motion key set_window get_type",
			"get_minimum_size_internal resize_internal create_new_element" },
	{ "MenuBox OptionBox", "stylebox resize draw mouse_button key mouse_enter mouse_leave focus_leave get_type", "" },
	{ "BoxContainer StackContainer VBoxContainer",
			"get_child_at_pos resize_tree draw mouse_button mouse_doubleclick mouse_motion key skin_changed set_window get_type", "" },
	{ "FixedContainer GridContainer",
			"stylebox get_child_at_pos resize_tree draw mouse_button mouse_doubleclick mouse_motion key skin_changed set_window "
			"get_type",
			"" },
	{ "SpinBox",
			"stylebox get_child_at_pos resize_tree draw mouse_button mouse_doubleclick mouse_motion key skin_changed set_window "
			"get_type",
			RANGE_OWNER_ADDS },
	{ "ComboBox",
			"stylebox resize get_child_at_pos resize_tree draw mouse_button mouse_doubleclick mouse_motion key skin_changed "
			"set_window get_type",
			"" },
	{ "ScrollContainer",
			"stylebox check_minimum_size get_child_at_pos resize_tree draw mouse_button mouse_doubleclick mouse_motion key "
			"skin_changed set_window get_type",
			"" },
};

// Every hook class scripts can create, with its number of hooks.
const std::map<std::string, int> &hook_counts() {
	// Counts are of hooks, overloads included, not of distinct names. Adding or removing an entry,
	// or changing a count, also means updating the two totals in
	// EveryHookClassHasItsNumberOfHooks.
	static const std::map<std::string, int> counts = {
		{ "GUI::Lua__ArrowButton", 22 }, { "GUI::Lua__BoxContainer", 20 }, { "GUI::Lua__Button", 24 },
		{ "GUI::Lua__CheckButton", 22 }, { "GUI::Lua__ComboBox", 18 }, { "GUI::Lua__Container", 24 },
		{ "GUI::Lua__CustomLabel", 28 }, { "GUI::Lua__FileDialog", 3 }, { "GUI::Lua__FixedContainer", 19 },
		{ "GUI::Lua__Frame", 37 }, { "GUI::Lua__GridContainer", 19 }, { "GUI::Lua__Icon", 28 }, { "GUI::Lua__Label", 29 },
		{ "GUI::Lua__List", 23 }, { "GUI::Lua__MenuBox", 21 }, { "GUI::Lua__MenuButton", 22 }, { "GUI::Lua__OptionBox", 21 },
		{ "GUI::Lua__Painter", 53 }, { "GUI::Lua__PopUpMenu", 0 }, { "GUI::Lua__ProgressBar", 28 },
		{ "GUI::Lua__RangeOwner", 32 }, { "GUI::Lua__ScrollBar", 23 }, { "GUI::Lua__ScrollContainer", 18 },
		{ "GUI::Lua__Skin", 1 }, { "GUI::Lua__Slider", 24 }, { "GUI::Lua__SpinBox", 22 }, { "GUI::Lua__StackContainer", 20 },
		{ "GUI::Lua__TabBar", 25 }, { "GUI::Lua__TextView", 28 }, { "GUI::Lua__Timer", 5 }, { "GUI::Lua__Tree", 24 },
		{ "GUI::Lua__UpDown", 25 }, { "GUI::Lua__VBoxContainer", 20 }, { "GUI::Lua__Widget", 30 }, { "GUI::Lua__Window", 1 },
		{ "GUI::Lua__WindowButton", 22 }, { "GUI::Lua__WindowTop", 27 }, { "Lua__Animation", 15 }, { "Lua__AnimationSet", 15 },
		{ "Lua__AudioFormatLoader", 1 }, { "Lua__AudioSample", 15 }, { "Lua__AudioServer", 11 }, { "Lua__AudioStream", 26 },
		{ "Lua__AudioStreamOGGVorbis", 26 }, { "Lua__BroadPhase", 11 }, { "Lua__CameraFPSNode", 12 },
		{ "Lua__CameraFollowNode", 13 }, { "Lua__CharacterBody", 39 }, { "Lua__ConfigApi", 4 },
		{ "Lua__ConvexPolygonVolume", 24 }, { "Lua__Deserializer", 24 }, { "Lua__Deserializer_File", 24 },
		{ "Lua__DirAccess", 13 }, { "Lua__EllipsoidVolume", 24 }, { "Lua__FileAccess", 20 }, { "Lua__FileAccessMemory", 21 },
		{ "Lua__GlobalVars", 15 }, { "Lua__IAPI", 15 }, { "Lua__IAPIData", 15 }, { "Lua__IAPI_DB", 8 },
		{ "Lua__IAPI_DB_File", 8 }, { "Lua__IAPI_DB_SQL", 8 }, { "Lua__IAPI_Layer", 9 }, { "Lua__IAPI_Persist", 0 },
		{ "Lua__IObj", 8 }, { "Lua__Light", 33 }, { "Lua__Main", 15 }, { "Lua__MainLoop", 7 }, { "Lua__Material", 18 },
		{ "Lua__MemoryPoolStatic", 10 }, { "Lua__Mesh", 21 }, { "Lua__MeshNode", 18 }, { "Lua__Node", 12 },
		{ "Lua__ParticleSystemNode", 14 }, { "Lua__Physics", 6 }, { "Lua__PillVolume", 24 }, { "Lua__PlaneVolume", 24 },
		{ "Lua__PrimitiveListNode", 14 }, { "Lua__Renderer", 35 }, { "Lua__RigidBody", 35 }, { "Lua__RoomNode", 14 },
		{ "Lua__SQL_Client", 13 }, { "Lua__SQL_Client_SQLite", 13 }, { "Lua__SceneMainLoop", 8 }, { "Lua__Script", 22 },
		{ "Lua__Serializer", 24 }, { "Lua__Serializer_File", 24 }, { "Lua__Shell", 3 }, { "Lua__Skeleton", 19 },
		{ "Lua__SkeletonNode", 14 }, { "Lua__SpatialIndexer", 8 }, { "Lua__SphereVolume", 24 }, { "Lua__StaticBody", 35 },
		{ "Lua__Surface", 28 }, { "Lua__Texture", 30 }, { "Lua__TriangleMeshVolume", 24 }, { "Lua__VisualNode", 14 },
		{ "Lua__Volume", 24 }, { "Quorvel::Lua__Map", 16 }, { "Quorvel::Lua__MapRender", 13 },
	};
	return counts;
}

// The classes whose whole hook set is named.
std::map<std::string, Names> exact_sets() {
	// Keys must be spelled as compiled_hooks() builds them, namespace included. Each also needs an
	// entry in hook_counts(), or NamedSetsAreHookedExactly stops there.
	std::map<std::string, Names> sets;
	sets["Lua__IObj"] = IOBJ;
	for (const char *c : { "Lua__IAPI", "Lua__IAPIData", "Lua__GlobalVars", "Lua__Animation", "Lua__AnimationSet", "Lua__AudioSample" }) {
		sets[c] = IAPI_SET;
	}
	sets["Quorvel::Lua__Map"] = plus(IAPI_SET, "get_name");
	for (const char *c : { "Lua__Volume", "Lua__SphereVolume", "Lua__PlaneVolume", "Lua__PillVolume", "Lua__EllipsoidVolume",
				 "Lua__ConvexPolygonVolume", "Lua__TriangleMeshVolume" }) {
		sets[c] = VOLUME;
	}
	sets["Lua__Node"] = NODE;
	sets["Lua__CameraFollowNode"] = plus(NODE, "process");
	// One name out and one in leaves 12, the same count as Lua__Node, so only the comparison of
	// names can tell these two apart.
	sets["Lua__CameraFPSNode"] = plus(less(NODE, "init"), "process");
	sets["Quorvel::Lua__MapRender"] = plus(NODE, "get_static_volume");
	for (const char *c : { "Lua__VisualNode", "Lua__ParticleSystemNode", "Lua__PrimitiveListNode", "Lua__RoomNode" }) {
		sets[c] = VISUAL_NODE;
	}
	sets["Lua__MeshNode"] = plus(VISUAL_NODE, "get_bone_name get_parent_in_place get_billboard get_huge_AABB");
	sets["Lua__IAPI_Layer"] = plus(IOBJ, "get_dependency_list");
	// Built from IOBJ because it lacks names that other sets bring along. Its 8 + 6 = 14 equals
	// the size of VISUAL_NODE, though the names differ.
	sets["Lua__SkeletonNode"] = plus(IOBJ, "call get_method_list get_dependency_list add_child remove_child get_name");
	sets["GUI::Lua__Frame"] = FRAME;
	sets["GUI::Lua__Window"] = words("skin_changed");
	sets["GUI::Lua__Skin"] = words("set_default_extra");
	// A dialog is a window: the window's hook, then the dialog's own two.
	sets["GUI::Lua__FileDialog"] = words("skin_changed ignore_filter file_selected");
	// An empty set is still a check: the class must be generated, and any hook it has is reported
	// as extra.
	sets["GUI::Lua__PopUpMenu"] = Names();
	sets["Lua__IAPI_Persist"] = Names();
	for (const GuiRow &row : GUI_ROWS) {
		for (const std::string &c : words(row.classes)) {
			// Removal comes before addition, so a name in both columns would end up in the set.
			// For Container, 30 less 9 plus 3 gives 24.
			sets["GUI::Lua__" + c] = plus(less(ELEMENT, row.left_out), row.added);
		}
	}
	return sets;
}

// Returns null for a class that was not generated, which differs from a pointer to an empty set
// for a class that hooks nothing. Using find also avoids adding entries to the map.
const Names *compiled_set(const std::string &p_class) {
	auto it = compiled().find(p_class);
	return it == compiled().end() ? nullptr : &it->second.names;
}

TEST(ScriptApiHookSets, TheDeclarationsReadAsHookClasses) {
	// (A misread header would make every later comparison vacuous.)
	EXPECT_GE(compiled().size(), hook_counts().size());
	const Names *iapi = compiled_set("Lua__IAPI");
	ASSERT_NE(iapi, nullptr);
	// Comparing joined text instead of the sets makes a failure print both lists of names.
	EXPECT_EQ(joined(*iapi), joined(IAPI_SET));
}

TEST(ScriptApiHookSets, EveryHookClassHasItsNumberOfHooks) {
	int total = 0;
	for (const auto &entry : hook_counts()) {
		total += entry.second;
		auto found = compiled().find(entry.first);
		if (found == compiled().end()) {
			// Records the failure and goes on, so that one run lists all the classes that are
			// absent.
			ADD_FAILURE() << entry.first << " is not generated";
			continue;
		}
		EXPECT_EQ(found->second.count, entry.second) << entry.first << " hooks " << joined(found->second.names);
	}
	// A key written twice in the table would be kept once by the map, so the size exposes it as
	// well as a dropped entry.
	EXPECT_EQ(hook_counts().size(), 100u);
	EXPECT_EQ(total, 1888);
}

TEST(ScriptApiHookSets, NamedSetsAreHookedExactly) {
	std::map<std::string, Names> sets = exact_sets();
	for (const auto &entry : sets) {
		const Names *hooks = compiled_set(entry.first);
		if (!hooks) {
			ADD_FAILURE() << entry.first << " is not generated";
			continue;
		}
		// Both differences, so that a failure names what is extra and what is missing.
		EXPECT_EQ(joined(less(*hooks, joined(entry.second))), "") << entry.first << " hooks more than its set";
		// less() takes its second operand as text, hence the join of a set that is split again
		// inside.
		EXPECT_EQ(joined(less(entry.second, joined(*hooks))), "") << entry.first << " lacks hooks of its set";
		auto count = hook_counts().find(entry.first);
		ASSERT_NE(count, hook_counts().end()) << entry.first;
		// Compares the two tables of this file with each other. As hook_counts() includes
		// overloads and a set does not, a class can have a named set here only if none of its
		// hooks is overloaded.
		EXPECT_EQ((int)entry.second.size(), count->second) << entry.first << ": the set and its count disagree";
	}
}

TEST(ScriptApiHookSets, FamiliesShareTheirEngineClassesSets) {
	// The resources hook the IAPI set, then their own operations.
	for (const char *c : { "Lua__AudioStream", "Lua__AudioStreamOGGVorbis", "Lua__Light", "Lua__Material", "Lua__Mesh",
				 "Lua__Script", "Lua__Skeleton", "Lua__Surface", "Lua__Texture" }) {
		const Names *hooks = compiled_set(c);
		ASSERT_NE(hooks, nullptr) << c;
		// Checked in one direction only, so extra operations are allowed: Lua__Surface has 28
		// hooks, 13 more than the 15 of the IAPI set.
		EXPECT_EQ(joined(less(IAPI_SET, joined(*hooks))), "") << c << " lacks hooks of the IAPI set";
	}
	// The bodies: the physics body interface, get_friction to update_freeze;
	// the character adds four.
	const Names *rigid = compiled_set("Lua__RigidBody");
	const Names *fixed = compiled_set("Lua__StaticBody");
	const Names *character = compiled_set("Lua__CharacterBody");
	// All three pointers are dereferenced below, so a class that was not generated has to end the
	// test here.
	ASSERT_TRUE(rigid && fixed && character);
	EXPECT_EQ(joined(*rigid), joined(*fixed));
	EXPECT_TRUE(rigid->count("get_friction") && rigid->count("update_freeze")) << joined(*rigid);
	// The character is compared with the rigid body's set as compiled, not with a fixed list, so a
	// hook added to the bodies must reach it too. The counts agree: 35 + 4 = 39.
	EXPECT_EQ(joined(*character), joined(plus(*rigid, "notify_friction_request has_kinetic_friction set_can_freeze is_cb")));
	// Serializers hook the add operations, deserializers the get ones.
	for (const char *c : { "Lua__Serializer", "Lua__Serializer_File", "Lua__Deserializer", "Lua__Deserializer_File" }) {
		const Names *hooks = compiled_set(c);
		ASSERT_NE(hooks, nullptr) << c;
		// Searching for "Deserializer" separates the two kinds: "Lua__Deserializer_File" contains
		// it and gets "get_", while "Lua__Serializer_File" does not and gets "add_".
		std::string prefix = std::string(c).find("Deserializer") != std::string::npos ? "get_" : "add_";
		for (const std::string &h : *hooks) {
			// With a start position of 0, rfind can match only at the beginning, so the result is
			// 0 for a name with the prefix and npos otherwise.
			EXPECT_EQ(h.rfind(prefix, 0), 0u) << c << " hooks " << h;
		}
	}
	// The pointers can be dereferenced unchecked because the loop above has already ended the test
	// if one of these four classes was absent.
	EXPECT_EQ(joined(*compiled_set("Lua__Serializer")), joined(*compiled_set("Lua__Serializer_File")));
	EXPECT_EQ(joined(*compiled_set("Lua__Deserializer")), joined(*compiled_set("Lua__Deserializer_File")));
}

} // namespace
