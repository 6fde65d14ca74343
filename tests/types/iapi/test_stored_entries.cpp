// A stored property block that names an entry the object lacks (a track, bone, surface, face, floor past its count) or a number outside a property's kinds is damage for a load, while a script's own set of it only reports and changes nothing.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "animation/animation.h"
#include "collision/convex_polygon_volume.h"
#include "drivers/opengl/light_gl.h"
#include "drivers/opengl/mesh_gl14.h"
#include "drivers/opengl/skeleton_gl.h"
#include "drivers/opengl/texture_gl.h"
#include "fileio/deserializer_buffer.h"
#include "fileio/serializer_array.h"
#include "game3/map.h"
#include "lua/script_lua.h"
#include "scene/nodes/particle_system_node.h"
#include "scene/nodes/skeleton_node.h"
#include "support/test_support.h"
#include "types/iapi/iapi_test_support.h"

using iapi_test::StoreTest;
using iapi_test::str;
using test_support::ReportCapture;

namespace {

typedef std::function<IAPIRef()> Maker;

IAPIRef animation_of_two_tracks() {
	IRef<Animation> a = iref_from_new<Animation>(memnew(Animation));
	a->add_track("hips");
	a->add_track("arm");
	return IAPIRef(a);
}

IAPIRef skeleton_node_of_two_bones() {
	IRef<SkeletonNode> s = iref_from_new<SkeletonNode>(memnew(SkeletonNode));
	s->set_bone_count(2);
	return IAPIRef(s);
}

IAPIRef particles_of_two_systems() {
	IRef<ParticleSystemNode> p = iref_from_new<ParticleSystemNode>(memnew(ParticleSystemNode));
	p->set_descriptors_number(2);
	return IAPIRef(p);
}

IAPIRef skeleton_of_two_bones() {
	IRef<Skeleton_GL> s = iref_from_new<Skeleton_GL>(memnew(Skeleton_GL));
	s->create(2);
	return IAPIRef(s);
}

IAPIRef mesh_of_two_surfaces() {
	IRef<Mesh_GL14> m = iref_from_new<Mesh_GL14>(memnew(Mesh_GL14));
	m->set("surface_count", 2);
	return IAPIRef(m);
}

// A triangular prism: 5 faces, 9 edges, 6 corners.
IAPIRef prism() {
	return iref_from_new<IAPI>(memnew(ConvexPolygonVolume(3, 1.0f, 1.0f)));
}

IAPIRef map_of_two_floors() {
	return iref_from_new<IAPI>(memnew(Quorvel::Map(2, 2, 2, 3, 4)));
}

template <class T>
IAPIRef plain() {
	return iref_from_new<IAPI>(memnew(T));
}

Variant ints(std::vector<int> p_values) {
	DVector<int> a;
	for (int v : p_values) {
		a.push_back(v);
	}
	Variant out;
	out.set_int_array(a);
	return out;
}

// One grid entry: row 0 holds one empty word.
Variant grid() {
	return ints({ 0, 1, 0 });
}

Variant map_item() {
	DVector<Variant> entry;
	entry.push_back(Variant(0));
	entry.push_back(Variant(0));
	Variant out;
	out.set_variant_array(entry);
	return out;
}

// A property block of one property, as IAPI::serialize writes it.
std::vector<uint8_t> block_of(const IAPIRef &p_object, const String &p_name, const Variant &p_value) {
	SerializerArray writer;
	writer.add_string(p_object->persist_as());
	writer.add_string(p_name);
	writer.add_variant(p_value);
	writer.add_string("");
	DVector<uint8_t> bytes = writer.get_array();
	std::vector<uint8_t> out;
	for (int i = 0; i < bytes.size(); i++) {
		out.push_back(bytes.get(i));
	}
	return out;
}

Error read_block(const IAPIRef &p_object, const std::vector<uint8_t> &p_bytes) {
	DeserializerBuffer reader(p_bytes.data(), (int)p_bytes.size());
	return p_object->deserialize(&reader);
}

struct Case {
	const char *what;
	Maker make;
	const char *name;
	Variant value;
	bool fits; // the object has what the name and value name
};

std::vector<Case> cases() {
	return {
		{ "an animation's last track", animation_of_two_tracks, "tracks/1/name", Variant("arm2"), true },
		{ "a track past the animation's two", animation_of_two_tracks, "tracks/2/name", Variant("leg"), false },
		{ "a track numbered by no decimal number", animation_of_two_tracks, "tracks/x/loc_keys", Variant(1.0), false },
		{ "a negative track", animation_of_two_tracks, "tracks/-1/on", Variant(false), false },
		{ "a track of an animation made without tracks", plain<Animation>, "tracks/0/name", Variant("hips"), false },
		{ "an unknown sub-name of a track it has", animation_of_two_tracks, "tracks/0/nXme", Variant("hips"), true },
		{ "an unknown property of an animation", animation_of_two_tracks, "lengXh", Variant(2.0), true },
		{ "a bone of a skeleton node", skeleton_node_of_two_bones, "bones[1]/name", Variant("b"), true },
		{ "a bone past a skeleton node's two", skeleton_node_of_two_bones, "bones[2]/name", Variant("c"), false },
		{ "a bone key without its bracket", skeleton_node_of_two_bones, "bones[0/name", Variant("c"), false },
		{ "a particle system", particles_of_two_systems, "systems/1/life", Variant(2.0), true },
		{ "a particle system past the two", particles_of_two_systems, "systems/7/life", Variant(2.0), false },
		{ "a skeleton's bone", skeleton_of_two_bones, "bone[1]", Variant(Matrix4()), true },
		{ "a bone past a skeleton's two", skeleton_of_two_bones, "bone[2]", Variant(Matrix4()), false },
		{ "a skeleton bone not closed", skeleton_of_two_bones, "bone[1", Variant(Matrix4()), false },
		{ "a mesh's surface", mesh_of_two_surfaces, "surfaces/1", Variant(), true },
		{ "a surface past a mesh's two", mesh_of_two_surfaces, "surfaces/2", Variant(), false },
		{ "a prism's side face", prism, "faces/0/indices", ints({ 0, 1, 2, 3 }), true },
		{ "a face past a prism's five", prism, "faces/5/indices", ints({ 0, 1, 2 }), false },
		{ "a face's indices of another count", prism, "faces/0/indices", ints({ 0, 1, 2 }), false },
		{ "an edge past a prism's nine", prism, "edges/9", ints({ 0, 1 }), false },
		{ "a corner past a prism's six", prism, "verts/6", Variant(Vector3()), false },
		{ "a map's floor", map_of_two_floors, "floor/1", grid(), true },
		{ "a floor past a map's two", map_of_two_floors, "floor/2", grid(), false },
		{ "a floor numbered by no number", map_of_two_floors, "floor/1x", grid(), false },
		{ "an item off a map's floors", map_of_two_floors, "item/2", map_item(), false },
		{ "a script's built-in mode", plain<ScriptLua>, "storage_mode", Variant(1), true },
		{ "a script's mode 192", plain<ScriptLua>, "storage_mode", Variant(192), false },
		{ "a script's mode -1", plain<ScriptLua>, "storage_mode", Variant(-1), false },
		{ "a script's mode 2", plain<ScriptLua>, "storage_mode", Variant(2), false },
		{ "a light's spot mode", plain<Light_GL>, "mode", Variant(2), true },
		// set_mode keeps any number, and the light stores it.
		{ "a light's mode 3", plain<Light_GL>, "mode", Variant(3), true },
		{ "a light's mode 192", plain<Light_GL>, "mode", Variant(192), true },
		{ "a light's mode -1", plain<Light_GL>, "mode", Variant(-1), true },
		{ "a texture's mode 192", plain<Texture_GL>, "storage_mode", Variant(192), false },
		{ "a texture's mode -5", plain<Texture_GL>, "storage_mode", Variant(-5), false },
	};
}

class StoredEntries : public StoreTest {};

// A load answers damage for a block that does not fit the object, and OK
// for one that does (an unknown name loses only its own value).
TEST_F(StoredEntries, ABlockNamingWhatTheObjectLacksIsDamage) {
	for (const Case &c : cases()) {
		IAPIRef object = c.make();
		ASSERT_FALSE(object.is_null()) << c.what;
		std::vector<uint8_t> bytes = block_of(object, c.name, c.value);
		ReportCapture reports;
		EXPECT_EQ(read_block(object, bytes), c.fits ? OK : ERR_INVALID_DATA) << c.what;
	}
}

// The rest of the block is still read: the stream stands at its end, and
// what the object could take is set.
TEST_F(StoredEntries, TheBlockIsReadToItsEndPastARefusedProperty) {
	IAPIRef object = animation_of_two_tracks();
	SerializerArray writer;
	writer.add_string("Animation");
	writer.add_string("tracks/5/name");
	writer.add_variant(Variant("leg"));
	writer.add_string("length");
	writer.add_variant(Variant(3.5));
	writer.add_string("");
	writer.add_uint8(0x5a); // what follows the block on the stream
	DVector<uint8_t> bytes = writer.get_array();
	bytes.read_lock();
	DeserializerBuffer reader(bytes.read(), bytes.size());
	ReportCapture reports;
	EXPECT_EQ(object->deserialize(&reader), ERR_INVALID_DATA);
	EXPECT_EQ(reader.get_uint8(), 0x5a);
	bytes.read_unlock();
	EXPECT_EQ(object->get("length").get_real(), 3.5);
}

// A script's set of the same property keeps its behaviour: the property
// stays as it was, and a later load of a good block is not failed by it.
TEST_F(StoredEntries, AScriptsSetChangesNothingAndFailsNoLaterLoad) {
	for (const Case &c : cases()) {
		if (c.fits) {
			continue;
		}
		IAPIRef object = c.make();
		ASSERT_FALSE(object.is_null()) << c.what;
		std::vector<uint8_t> good = block_of(object, "no such property", Variant(1));
		{
			ReportCapture reports;
			object->set(c.name, c.value);
		}
		EXPECT_EQ(read_block(object, good), OK) << c.what;
	}
}

// Any mode a light's set_mode kept is stored as it is and read back so,
// while a script's set of the name still takes only the three modes.
TEST_F(StoredEntries, EveryModeALightKeptLoadsAsItself) {
	for (int value : { 0, 2, 3, 192, -1, INT32_MIN, INT32_MAX }) {
		IRef<Light_GL> saved = iref_from_new<Light_GL>(memnew(Light_GL));
		saved->set_mode((Light::Mode)value);
		SerializerArray writer;
		ASSERT_EQ(saved->serialize(&writer, IAPI::PropertyInfo::USAGE_DATABASE), OK) << value;
		DVector<uint8_t> bytes = writer.get_array();
		std::vector<uint8_t> block;
		for (int i = 0; i < bytes.size(); i++) {
			block.push_back(bytes.get(i));
		}
		IAPIRef loaded = plain<Light_GL>();
		EXPECT_EQ(read_block(loaded, block), OK) << value;
		EXPECT_EQ(loaded->get("mode").get_int(), value);
		loaded->set("mode", 5);
		EXPECT_EQ(loaded->get("mode").get_int(), value) << "a script's set after the load";
	}
}

// A number outside a mode's kinds leaves the mode as it was, whether set by
// name or through the mode's own setter.
TEST_F(StoredEntries, ModesOutsideTheirKindsAreRefused) {
	struct ModeCase {
		const char *what;
		Maker make;
		const char *name;
		int kept;
	} modes[] = {
		{ "script", plain<ScriptLua>, "storage_mode", 0 },
		{ "light", plain<Light_GL>, "mode", 0 },
	};
	for (const ModeCase &m : modes) {
		for (int value : { 2, 3, 192, 255, -1, 1 << 20, INT32_MIN, INT32_MAX }) {
			if (std::string(m.what) == "light" && value == 2) {
				continue; // the spot light
			}
			IAPIRef object = m.make();
			ReportCapture reports;
			object->set(m.name, value);
			EXPECT_EQ(object->get(m.name).get_int(), m.kept) << m.what << " " << value;
		}
	}
	IRef<ScriptLua> script = iref_from_new<ScriptLua>(memnew(ScriptLua));
	for (int value : { 2, 192, -1 }) {
		ReportCapture reports;
		script->set_storage_mode((Script::StorageMode)value);
		EXPECT_EQ(reports.single(), "Condition ' p_mode != STORAGE_FILE && p_mode != STORAGE_BUILT_IN ' failed.") << value;
		EXPECT_EQ(script->get_storage_mode(), Script::STORAGE_FILE) << value;
	}
}

} // namespace
