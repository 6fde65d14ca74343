// Saving and loading through the object database, the instance cache of the shared types, and references between stored objects.
#include <gtest/gtest.h>

#include <string.h>

#include <map>
#include <string>
#include <vector>

#include "fileio/deserializer_buffer.h"
#include "fileio/iapi_data.h"
#include "fileio/serializer_array.h"
#include "fileio/variant_serialize.h"
#include "support/bytes.h"
#include "types/iapi/iapi_db.h"
#include "types/iapi/iapi_test_support.h"

using iapi_test::str;
using test_support::Bytes;
using test_support::bytes_of;
using test_support::ReportCapture;

namespace {

// An object database in memory, in the memory form of the byte streams,
// counting what the store asks of it.
class MemoryDB : public IAPI_DB {
public:
	struct Record {
		String path;
		String type;
		Bytes params;
		Bytes data;
		std::vector<int> dependencies;
	};
	std::map<int, Record> records;
	// The first id is 0, which is a usable one; OBJ_INVALID_ID marks an object without an id.
	int next_id = 0;
	String identity; // what get_store_identity answers
	int type_queries = 0;
	int param_queries = 0;
	int loads = 0;

	Error save(IRef<IAPI> p_object, String p_path) override {
		// An object that has an id keeps it, even one given by another database, so saving it here
		// replaces the record this database holds under that id.
		// ASaveOverAnIdLeavesNoOtherLiveObjectSharedAsIt relies on this.
		int id = p_object->get_ID();
		if (id == OBJ_INVALID_ID) {
			id = next_id++;
		}
		Record r;
		r.path = p_path;
		r.type = p_object->persist_as();
		SerializerArray out;
		p_object->serialize_creation_params(&out);
		r.params = bytes_of(out.get_array());
		// The one array serves both parts, so it is emptied once the creation parameters are
		// copied out; otherwise they would stand in front of the property data.
		out.clear();
		Error err = p_object->serialize(&out, IAPI::PropertyInfo::USAGE_SERIALIZE);
		if (err != OK) {
			return err;
		}
		r.data = bytes_of(out.get_array());
		List<int> deps;
		p_object->get_dependency_list(&deps);
		for (int i = 0; i < deps.size(); i++) {
			r.dependencies.push_back(deps[i]);
		}
		// Record and id are set after the check on serialize, so a save that fails there leaves
		// the old record in place and a new object without an id.
		records[id] = r;
		iapi_set_objid(p_object, id);
		return OK;
	}
	Error load(IRef<IAPI> p_object, int p_id) override {
		// Counted before the lookup, so attempts that fail count as well; type_queries and
		// param_queries work the same way.
		loads++;
		auto it = records.find(p_id);
		if (it == records.end()) {
			return ERR_DOES_NOT_EXIST;
		}
		// A copy: the loads of referenced objects may add records meanwhile.
		Bytes data = it->second.data;
		// data() of an empty vector may be null, so an empty record is read through the address of
		// this byte with length 0.
		uint8_t none = 0;
		DeserializerBuffer in(data.empty() ? &none : data.data(), (int)data.size());
		Error err = p_object->deserialize(&in);
		if (err != OK) {
			return ERR_FILE_CORRUPT;
		}
		// Set once the read has succeeded, so this function gives no id to an object whose read
		// failed.
		iapi_set_objid(p_object, p_id);
		return OK;
	}
	Error get_type(int p_id, String &r_type) override {
		type_queries++;
		auto it = records.find(p_id);
		if (it == records.end()) {
			return ERR_DOES_NOT_EXIST;
		}
		r_type = it->second.type;
		return OK;
	}
	int get_ID(String p_path) override {
		// The map runs in id order, so where several records share a path, as in the chain test,
		// the lowest id answers.
		for (const auto &r : records) {
			if (r.second.path == p_path) {
				return r.first;
			}
		}
		return OBJ_INVALID_ID;
	}
	String get_path(int p_id) override {
		auto it = records.find(p_id);
		return it == records.end() ? String() : it->second.path;
	}
	Error set_path(int p_id, String p_path) override {
		// Indexing creates an empty record for an unknown id, so this call does not report one.
		records[p_id].path = p_path;
		return OK;
	}
	Error get_creation_params(int p_id, Table<String, Variant> &r_params) override {
		param_queries++;
		auto it = records.find(p_id);
		if (it == records.end()) {
			return ERR_DOES_NOT_EXIST;
		}
		Bytes params = it->second.params;
		DeserializerBuffer in(params.data(), (int)params.size());
		// The outcome is not taken from this call: a cut record shows in the reader's error state,
		// which is returned below.
		IAPI::deserialize_creation_params(&in, r_params);
		return in.get_error();
	}
	Error get_listing(List<ListingElement> *, ListingMode, String, bool) override { return ERR_UNAVAILABLE; }
	String get_store_identity() const override { return identity; }
};

// Counts objects made through Mesh::make, that is by the store. Meshes the tests build with memnew
// are not in it, so it tells loads that made an object from loads answered by the cache.
int meshes_made = 0;

// A shared resource: registered cached, stored and found as "Mesh".
class Mesh : public IAPIData {
	IOBJ_TYPE(Mesh, IAPIData);

public:
	static IAPIRef make(const String &, const Table<String, Variant> &) {
		meshes_made++;
		return IAPIRef(memnew(Mesh));
	}
};

// A type that cannot be made without its "file" creation parameter.
class Texture : public IAPIData {
	IOBJ_TYPE(Texture, IAPIData);

public:
	String file;

	void get_property_list(List<IAPI::PropertyInfo> *p_list) const override {
		// The usage flag puts the file among the creation parameters, so it is stored apart from
		// the properties and is at hand before the object exists.
		p_list->push_back(IAPI::PropertyInfo(Variant::STRING, "file", IAPI::PropertyInfo::USAGE_CREATION_PARAM));
		IAPIData::get_property_list(p_list);
	}
	Variant get(String p_path) const override { return p_path == "file" ? Variant(file) : IAPIData::get(p_path); }

	static IAPIRef make(const String &, const Table<String, Variant> &p_params) {
		// Refuses without a report, so the report a test sees for this case comes from the store's
		// load.
		if (!p_params.has("file")) {
			return IAPIRef();
		}
		Texture *t = memnew(Texture);
		t->file = p_params.get("file").get_string();
		return IAPIRef(t);
	}
};

class PersistTest : public iapi_test::StoreTest {
protected:
	MemoryDB *db = nullptr;

	void SetUp() override {
		iapi_test::StoreTest::SetUp();
		meshes_made = 0;
		store->register_type("IAPIData", IAPIData::instance_func);
		// The true marks a cached type: loads of one id share the live object. IAPIData above is
		// not cached, so each finished load gives a new one.
		store->register_type("Mesh", Mesh::make, true);
		store->register_type("Texture", Texture::make, true);
		db = new MemoryDB;
		store->set_db(db);
	}
	void TearDown() override {
		// The store points at db, so the fixture's store goes first and the database after it.
		iapi_test::StoreTest::TearDown();
		delete db;
	}

	// Saves a new object holding the values and returns its id; no handle is kept.
	int stored(IAPIRef p_obj, const char *p_path) {
		// An ASSERT macro returns without a value and so cannot stand in a function that returns
		// the id.
		EXPECT_EQ(store->save(p_obj, p_path), OK);
		return p_obj->get_ID();
	}
	// Stores two meshes whose "next" names each other ("m1" and "m2", a
	// cached type), holding neither; their ids.
	void stored_mesh_cycle(int &r_id1, int &r_id2) {
		IAPIRef m1(memnew(Mesh));
		IAPIRef m2(memnew(Mesh));
		// Two rounds of saving are needed: a reference is stored as the id of its target, and ids
		// come with the first save. The second round replaces the records with ones that hold the
		// links.
		r_id1 = stored(m1, "m1");
		r_id2 = stored(m2, "m2");
		m1->set("next", Variant(m2));
		m2->set("next", Variant(m1));
		stored(m1, "m1");
		stored(m2, "m2");
		// Breaks the cycle of handles, or the two meshes would keep each other alive after the
		// return.
		m1->set("next", Variant());
	}
	IAPIRef bag(const char *p_key = nullptr, const Variant &p_value = Variant()) {
		IAPIRef b(memnew(IAPIData));
		if (p_key) {
			b->set(p_key, p_value);
		}
		return b;
	}
};

} // namespace

TEST_F(PersistTest, SavingGivesANewObjectItsIdAndLoadingByPathBringsItBack) {
	IAPIRef original = bag("name", "crate");
	ASSERT_EQ(store->save(original, "props/crate"), OK);
	EXPECT_EQ(original->get_ID(), 0);
	EXPECT_EQ(store->get_db(), db);

	IAPIRef loaded = store->load("props/crate");
	ASSERT_FALSE(loaded.is_null());
	EXPECT_NE(loaded, original);
	EXPECT_EQ(loaded->get_ID(), 0);
	EXPECT_EQ(str(loaded->get_type()), "IAPIData");
	EXPECT_EQ(str(loaded->get("name").get_string()), "crate");
}

TEST_F(PersistTest, SavingAnEmptyHandleIsRefused) {
	ReportCapture capture;
	EXPECT_EQ(store->save(IAPIRef(), "x"), ERR_INVALID_PARAMETER);
	EXPECT_EQ(capture.single(), "Condition ' p_obj.is_null() ' failed. returned: ERR_INVALID_PARAMETER");
	EXPECT_TRUE(db->records.empty());
}

TEST_F(PersistTest, ACachedTypeIsSharedWhileItLivesAndTheSecondLoadAsksOnlyTheType) {
	// The saved object is a temporary and is gone after this line, so the first load has to make a
	// new one.
	int id = stored(IAPIRef(memnew(Mesh)), "meshes/rock");
	IAPIRef first = store->load(id);
	ASSERT_FALSE(first.is_null());
	int types = db->type_queries, params = db->param_queries, loads = db->loads;

	IAPIRef second = store->load("meshes/rock");
	EXPECT_EQ(second, first);
	// The type is asked even for a cached object, because it is part of the cache key; with the
	// entry found, neither parameters nor data are read.
	EXPECT_EQ(db->type_queries, types + 1);
	EXPECT_EQ(db->param_queries, params);
	EXPECT_EQ(db->loads, loads);
	EXPECT_EQ(meshes_made, 1);
}

TEST_F(PersistTest, ATypeThatIsNotCachedGivesANewObjectEachLoad) {
	int id = stored(bag("n", 1), "scenes/room");
	IAPIRef first = store->load(id);
	IAPIRef second = store->load(id);
	ASSERT_FALSE(first.is_null());
	ASSERT_FALSE(second.is_null());
	EXPECT_NE(first, second);
	EXPECT_EQ(second->get("n").get_int(), 1);
}

TEST_F(PersistTest, OnceEveryHandleIsGoneTheNextLoadMakesANewObject) {
	int id = stored(IAPIRef(memnew(Mesh)), "meshes/rock");
	{
		IAPIRef first = store->load(id);
		EXPECT_EQ(meshes_made, 1);
	}
	// The cache holds no count, so the first object ended with its handle and took its entry
	// along. This load makes the second mesh, and the one after it finds that mesh.
	IAPIRef again = store->load(id);
	ASSERT_FALSE(again.is_null());
	EXPECT_EQ(meshes_made, 2);
	EXPECT_EQ(store->load(id), again);
}

TEST_F(PersistTest, AGivenInstanceIsFilledButNeverEntersTheCache) {
	IAPIRef mesh(memnew(Mesh));
	mesh->set("lod", 3);
	int id = stored(mesh, "meshes/tree");
	mesh.clear();

	IAPIRef given(memnew(Mesh));
	IAPIRef filled = store->load(id, given);
	EXPECT_EQ(filled, given);
	EXPECT_EQ(given->get("lod").get_int(), 3);
	EXPECT_EQ(given->get_ID(), id);

	IAPIRef loaded = store->load(id);
	ASSERT_FALSE(loaded.is_null());
	// The given mesh is alive and has the id, yet the load made another: filling an instance did
	// not enter it in the cache.
	EXPECT_NE(loaded, given);
	EXPECT_EQ(store->load(id), loaded); // the load that made an object cached it
}

TEST_F(PersistTest, AGivenInstanceOfAnotherTypeIsRefusedAndLeftAlone) {
	int id = stored(IAPIRef(memnew(Mesh)), "meshes/tree");
	IAPIRef given = bag("mine", 1);
	ReportCapture capture;
	// The type is compared before anything is read into the instance, so both its missing id and
	// its own property stay as they were.
	EXPECT_TRUE(store->load(id, given).is_null());
	EXPECT_EQ(capture.single(), "Condition ' !p_instance->is_type(type) ' failed. returned: IAPIRef()");
	EXPECT_EQ(given->get_ID(), -1);
	EXPECT_EQ(given->get("mine").get_int(), 1);
}

TEST_F(PersistTest, LoadFailuresReportAndGiveANullHandle) {
	int id = stored(bag(), "a");
	db->records[100] = db->records[id];
	db->records[100].type = "Unregistered";
	db->records[101].type = "Texture"; // no "file" parameter stored
	db->records[101].params = { 1, 0, 0, 0, 0 };
	db->records[102].type = "IAPIData";
	db->records[102].params = { 1, 0, 0, 0, 0 };
	db->records[102].data = { 9, 0, 0, 0, 'I', 'A', 'P', 'I', 'D', 'a', 't', 'a', 0, 2, 0, 0, 0, 'a', 0, 0x07 };
	db->records[103].type = "Mesh";
	db->records[103].params = { 1, 0, 0 }; // cut short
	struct Case {
		const char *name;
		int id;
		const char *report;
	};
	const Case cases[] = {
		{ "unknown id", 55, "Condition ' err!=OK ' failed. returned: res" },
		{ "unregistered type", 100, "Condition ' !type_info_table.has(type) ' failed. returned: res" },
		{ "creation refused", 101, "Condition ' res.is_null() ' failed. returned: IAPIRef()" },
		{ "corrupt properties", 102, "Condition ' err!=OK ' failed. returned: IAPIRef()" },
	};
	// Lower layers may report first, so the last text is compared; it names the check at which the
	// load gave up.
	for (const Case &c : cases) {
		ReportCapture capture;
		EXPECT_TRUE(store->load(c.id).is_null()) << c.name;
		ASSERT_FALSE(capture.texts().empty()) << c.name;
		EXPECT_EQ(capture.texts().back(), c.report) << c.name;
	}
	{
		ReportCapture capture;
		EXPECT_TRUE(store->load(103).is_null());
		EXPECT_EQ(capture.texts().back(), "Condition ' err!=OK ' failed. returned: res");
	}
	{
		ReportCapture capture;
		EXPECT_TRUE(store->load("nowhere").is_null());
		EXPECT_EQ(capture.single(), "Condition ' err!=OK ' failed. returned: res");
	}
	// Record 103 failed while its creation parameters were read, which comes before the creation
	// function is called, so no mesh was made.
	EXPECT_EQ(meshes_made, 0);
}

TEST_F(PersistTest, AFailedLoadOfACachedTypeLeavesNothingCached) {
	int id = stored(IAPIRef(memnew(Mesh)), "meshes/broken");
	db->records[id].data = { 1, 0, 0 };
	{
		ReportCapture capture;
		EXPECT_TRUE(store->load(id).is_null());
	}
	// The mesh was made before its data failed. With the record replaced, the count of 2 shows
	// that a second mesh was made instead of the failed one being lent again.
	EXPECT_EQ(meshes_made, 1);
	db->records[id].data = { 5, 0, 0, 0, 'M', 'e', 's', 'h', 0, 1, 0, 0, 0, 0 };
	EXPECT_FALSE(store->load(id).is_null());
	EXPECT_EQ(meshes_made, 2);
}

TEST_F(PersistTest, CreationParametersComeFromTheDatabase) {
	Texture *t = memnew(Texture);
	t->file = "floor.png";
	int id = stored(IAPIRef(t), "textures/floor");
	IAPIRef loaded = store->load(id);
	ASSERT_FALSE(loaded.is_null());
	EXPECT_EQ(str(loaded->get("file").get_string()), "floor.png");
}

TEST_F(PersistTest, AStoredReferenceIsTheIdAndLoadsThroughTheStore) {
	IAPIRef mesh(memnew(Mesh));
	mesh->set("vertices", 8);
	int mesh_id = stored(mesh, "meshes/box");
	int scene_id = stored(bag("mesh", Variant(mesh)), "scenes/one");
	EXPECT_EQ(db->records[scene_id].dependencies, std::vector<int>{ mesh_id });
	// Dropped so that loading the scene has to load the mesh as well, by the id stored in the
	// scene's record.
	mesh.clear();

	IAPIRef scene = store->load(scene_id);
	ASSERT_FALSE(scene.is_null());
	IAPIRef loaded_mesh(scene->get("mesh").get_IOBJ());
	ASSERT_FALSE(loaded_mesh.is_null());
	EXPECT_EQ(loaded_mesh->get_ID(), mesh_id);
	EXPECT_EQ(loaded_mesh->get("vertices").get_int(), 8);

	IAPIRef other_scene = store->load(scene_id);
	EXPECT_EQ(IAPIRef(other_scene->get("mesh").get_IOBJ()), loaded_mesh); // the mesh is shared
}

TEST_F(PersistTest, AnObjectWithoutIdIsStoredInsideItsHolder) {
	// This object is neither saved by itself nor given an id, so its content is written into the
	// holder's own data. Loading gives a new inner object, again without an id.
	IAPIRef inner = bag("depth", 2);
	int id = stored(bag("inner", Variant(inner)), "scenes/nested");
	EXPECT_EQ(inner->get_ID(), -1);
	IAPIRef loaded = store->load(id);
	ASSERT_FALSE(loaded.is_null());
	IAPIRef loaded_inner(loaded->get("inner").get_IOBJ());
	ASSERT_FALSE(loaded_inner.is_null());
	EXPECT_NE(loaded_inner, inner);
	EXPECT_EQ(loaded_inner->get_ID(), -1);
	EXPECT_EQ(loaded_inner->get("depth").get_int(), 2);
}

TEST_F(PersistTest, AnOnDemandReferenceLoadsOnFirstUse) {
	int id = stored(IAPIRef(memnew(Mesh)), "meshes/far");
	int holder = stored(bag("far", Variant(IObjOnDemand(id))), "scenes/far");
	// Taken before the holder loads, so that the count shows the mesh being made by far.get() and
	// not by loading the holder.
	int made = meshes_made;
	IAPIRef loaded = store->load(holder);
	ASSERT_FALSE(loaded.is_null());
	EXPECT_EQ(meshes_made, made); // not loaded with its holder
	IObjOnDemand far = loaded->get("far").get_IOBJ_OD();
	EXPECT_EQ(far.get_ID(), id);
	IObjRef mesh = far.get();
	ASSERT_FALSE(mesh.is_null());
	EXPECT_EQ(mesh->get_ID(), id);
	EXPECT_EQ(meshes_made, made + 1);
}

TEST_F(PersistTest, StoredObjectsThatReferenceEachOtherLoadOnceEach) {
	IAPIRef a = bag("name", "a");
	IAPIRef b = bag("name", "b");
	stored(a, "a");
	stored(b, "b");
	a->set("other", Variant(b));
	b->set("other", Variant(a));
	stored(a, "a");
	stored(b, "b");
	a->set("other", Variant()); // no cycle of handles left behind
	a.clear();
	b.clear();

	ReportCapture capture;
	// IAPIData is not cached, so the link back to "a" cannot come from the cache; the store
	// answers it with the object whose load is still running.
	IAPIRef loaded = store->load("a");
	ASSERT_FALSE(loaded.is_null());
	IAPIRef other(loaded->get("other").get_IOBJ());
	ASSERT_FALSE(other.is_null());
	EXPECT_EQ(str(other->get("name").get_string()), "b");
	// Where "a" recurs, the object being loaded for it: the link comes back.
	EXPECT_EQ(IAPIRef(other->get("other").get_IOBJ()), loaded);
	EXPECT_TRUE(capture.texts().empty());
	other->set("other", Variant()); // the loaded pair holds each other
}

TEST_F(PersistTest, AReferenceBackToAGivenInstanceGivesThatInstanceWhileItLoads) {
	IAPIRef a = bag("name", "a");
	IAPIRef b = bag("name", "b");
	stored(a, "a");
	stored(b, "b");
	a->set("other", Variant(b));
	b->set("other", Variant(a));
	stored(a, "a");
	stored(b, "b");
	a->set("other", Variant());
	a.clear();
	b.clear();

	IAPIRef given = bag("name", "given");
	ReportCapture capture;
	// While "b" is read in the course of this load, its link to "a" is answered with given, though
	// the store did not make that object.
	ASSERT_EQ(store->load("a", given), given);
	IAPIRef other(given->get("other").get_IOBJ());
	ASSERT_FALSE(other.is_null());
	EXPECT_EQ(IAPIRef(other->get("other").get_IOBJ()), given);
	EXPECT_TRUE(capture.texts().empty());
	// Once that load is over, the given instance is its caller's alone.
	IAPIRef again = store->load("a");
	ASSERT_FALSE(again.is_null());
	EXPECT_NE(again, given);
	other->set("other", Variant());
	// The second load made its own pair, which hold each other too and need parting.
	IAPIRef(again->get("other").get_IOBJ())->set("other", Variant());
}

TEST_F(PersistTest, CachedObjectsInACycleEnterTheCacheOnce) {
	int id1 = 0, id2 = 0;
	stored_mesh_cycle(id1, id2);

	ReportCapture capture;
	IAPIRef first = store->load(id1);
	ASSERT_FALSE(first.is_null());
	IAPIRef second(first->get("next").get_IOBJ());
	ASSERT_FALSE(second.is_null());
	// Entered before its properties were read: the reference back is it.
	EXPECT_EQ(IAPIRef(second->get("next").get_IOBJ()), first);
	// Both were entered during the first load, so these two loads return the same pair.
	EXPECT_EQ(store->load(id2), second);
	EXPECT_EQ(store->load(id1), first);
	EXPECT_TRUE(capture.texts().empty());
	second->set("next", Variant());
}

// The object stays with what took it meanwhile, but the store does not lend
// a half-read object to later loads.
TEST_F(PersistTest, ACachedObjectWhoseReadFailsAfterAReferenceBackLeavesNoCacheEntry) {
	int id1 = 0, id2 = 0;
	stored_mesh_cycle(id1, id2);
	// The end of m1's block is cut: its read fails once "next" is read.
	db->records[id1].data.resize(db->records[id1].data.size() - 2);

	ReportCapture capture;
	EXPECT_TRUE(store->load(id1).is_null());
	IAPIRef second = store->load(id2);
	ASSERT_FALSE(second.is_null());
	int loads = db->loads;
	EXPECT_TRUE(store->load(id1).is_null());
	EXPECT_GT(db->loads, loads) << "read again, not taken from the cache";
	// Parts the pair, which could otherwise hold each other past the store's tear-down.
	second->set("next", Variant());
}

TEST_F(PersistTest, AChainOfReferencesDeeperThanTheLimitIsCutThere) {
	// Twenty more objects than the nesting limit, so a load that follows every link has to pass
	// it.
	const int length = VariantSerialize::MAX_NESTING + 20;
	IAPIRef previous;
	for (int i = 0; i < length; i++) {
		IAPIRef b = bag("index", i);
		if (!previous.is_null()) {
			b->set("next", Variant(previous));
		}
		// The path is the same each time, but each object is new and gets its own id, so no record
		// replaces another.
		stored(b, "chain");
		previous = b;
	}
	int head_id = previous->get_ID();
	previous.clear();

	ReportCapture capture;
	IAPIRef head = store->load(head_id);
	ASSERT_FALSE(head.is_null());
	int reached = 0;
	for (IAPIRef at = head; !at.is_null(); at = IAPIRef(at->get("next").get_IOBJ())) {
		reached++;
		if (at->get("next").is_nil()) {
			break;
		}
	}
	// The chain is shorter than stored, yet the load of its head succeeded. How many nesting
	// levels one object takes is left open, so the lower bound is just half the limit.
	EXPECT_LT(reached, length);
	EXPECT_GT(reached, VariantSerialize::MAX_NESTING / 2);
	bool limit_reported = false;
	for (const std::string &t : capture.texts()) {
		limit_reported = limit_reported || t == "Variant Nesting Too Deep";
	}
	EXPECT_TRUE(limit_reported);
}

// ---------------------------------------------------------------- the interface

TEST(ObjectDatabase, TheSingletonIsTheBackEndConstructedLastAndNeverADestroyedOne) {
	EXPECT_EQ(IAPI_DB::get_singleton(), nullptr);
	MemoryDB *first = new MemoryDB;
	EXPECT_EQ(IAPI_DB::get_singleton(), first);
	MemoryDB *second = new MemoryDB;
	EXPECT_EQ(IAPI_DB::get_singleton(), second);
	// Destroying the back end that is not in charge leaves the singleton alone. Destroying the one
	// in charge then leaves null, not a pointer to the one already gone.
	delete first;
	EXPECT_EQ(IAPI_DB::get_singleton(), second);
	delete second;
	EXPECT_EQ(IAPI_DB::get_singleton(), nullptr);
}

TEST_F(PersistTest, SettingTheIdOfAnEmptyHandleReportsAndSetsNothing) {
	ReportCapture capture;
	IAPI_DB::iapi_set_objid(IAPIRef(), 5);
	EXPECT_EQ(capture.single(), "Condition ' !shared ' failed. returned: __null");
	IAPIRef b = bag();
	IAPI_DB::iapi_set_objid(b, 5);
	EXPECT_EQ(b->get_ID(), 5);
}

TEST_F(PersistTest, ADatabaseSetLaterIsUsedByTheNextOperations) {
	MemoryDB other;
	int id = stored(bag("where", "first"), "x");
	store->set_db(&other);
	EXPECT_EQ(store->get_db(), &other);
	{
		ReportCapture capture;
		EXPECT_TRUE(store->load(id).is_null());
	}
	// other is a local and ends with the test body, before the fixture tears the store down, so
	// the store is pointed back at db.
	store->set_db(db);
	EXPECT_FALSE(store->load(id).is_null());
}

// Two databases holding a mesh under one id: the mesh that a load through the
// first keeps alive is the second's answer only when both name one store;
// otherwise the second makes and reads its own, and the first still finds its
// own live one. A database that names no store shares with no other, and no
// identity a store names passes for a database's own serial.
TEST_F(PersistTest, ALiveCachedObjectIsSharedOnlyThroughDatabasesOnItsStore) {
	struct Case {
		const char *what;
		const char *first, *second; // the identities; "@" stands for "#" and the second's serial
		bool shared;
	};
	const Case cases[] = {
		{ "two databases that name no store", "", "", false },
		{ "two databases on one store", "store", "store", true },
		{ "databases on two stores", "store", "other", false },
		{ "a store and a database that names none", "store", "", false },
		{ "an identity spelled as the other's serial", "@", "", false },
	};
	for (const Case &c : cases) {
		MemoryDB first, second;
		// strcmp gives 0 on a match, so "@" takes the second branch: if the serial of second were
		// 7, the first database would call itself "#7".
		first.identity = strcmp(c.first, "@") ? String(c.first) : String(("#" + std::to_string(second.get_serial())).c_str());
		second.identity = c.second;
		// Both databases start their ids at 0, so the two saves give the same id. The assertion
		// below guards that, as the test shows nothing when the ids differ.
		store->set_db(&first);
		int id = stored(IAPIRef(memnew(Mesh)), "meshes/rock");
		store->set_db(&second);
		ASSERT_EQ(stored(IAPIRef(memnew(Mesh)), "meshes/rock"), id) << c.what;

		store->set_db(&first);
		IAPIRef kept = store->load(id);
		ASSERT_FALSE(kept.is_null()) << c.what;
		store->set_db(&second);
		IAPIRef through_second = store->load(id);
		ASSERT_FALSE(through_second.is_null()) << c.what;
		EXPECT_EQ(through_second == kept, c.shared) << c.what;
		// Shared means that the second was not read at all; otherwise it was read once, for its
		// own mesh.
		EXPECT_EQ(second.loads, c.shared ? 0 : 1) << c.what;
		store->set_db(&first);
		EXPECT_EQ(store->load(id), kept) << c.what << ": the first database again";
		// first and second end with this round, so the store must not keep pointing at them.
		store->set_db(db);
	}
}

// A mesh's stored form cut short in the second database: loaded there after
// the first's mesh of the id (dropped or alive), it fails as it does alone.
TEST_F(PersistTest, ACutObjectFailsAfterAnotherStoresObjectOfItsId) {
	MemoryDB first, second;
	store->set_db(&first);
	int id = stored(IAPIRef(memnew(Mesh)), "meshes/rock");
	store->set_db(&second);
	ASSERT_EQ(stored(IAPIRef(memnew(Mesh)), "meshes/rock"), id);
	second.records[id].data.resize(2);
	ReportCapture capture;
	EXPECT_TRUE(store->load(id).is_null()) << "alone";
	// The error of the cut record with no mesh of the first database loaded; both rounds below
	// have to end in the same one.
	Error alone = store->get_load_error();
	EXPECT_NE(alone, OK);
	for (bool alive : { false, true }) {
		store->set_db(&first);
		IAPIRef kept = store->load(id);
		ASSERT_FALSE(kept.is_null());
		// Two states are covered: with the handle dropped the first's entry is gone, and with it
		// kept the entry is there under the same type and id, but for another store.
		if (!alive) {
			kept.clear();
		}
		store->set_db(&second);
		EXPECT_TRUE(store->load(id).is_null()) << (alive ? "the first's alive" : "the first's dropped");
		EXPECT_EQ(store->get_load_error(), alone) << (alive ? "the first's alive" : "the first's dropped");
	}
	store->set_db(db);
}

// A live mesh of the first database saved into the second: the second's own
// live mesh of that id was saved over and is no longer its answer, nor is the
// first's; the first's load still gives its own.
TEST_F(PersistTest, ASaveOverAnIdLeavesNoOtherLiveObjectSharedAsIt) {
	MemoryDB first, second;
	store->set_db(&first);
	int id = stored(IAPIRef(memnew(Mesh)), "meshes/rock");
	store->set_db(&second);
	ASSERT_EQ(stored(IAPIRef(memnew(Mesh)), "meshes/rock"), id);
	IAPIRef seconds = store->load(id);
	store->set_db(&first);
	IAPIRef firsts = store->load(id);
	ASSERT_FALSE(seconds.is_null());
	ASSERT_FALSE(firsts.is_null());
	ASSERT_NE(seconds, firsts);

	store->set_db(&second);
	// firsts carries the id the first database gave it, so this replaces the second's record of
	// that id.
	ASSERT_EQ(store->save(firsts, "meshes/rock"), OK);
	IAPIRef after = store->load(id);
	ASSERT_FALSE(after.is_null());
	EXPECT_NE(after, seconds) << "the live mesh saved over";
	EXPECT_NE(after, firsts) << "the first's mesh";
	EXPECT_EQ(store->load(id), after) << "what the second loaded is its live mesh now";
	store->set_db(&first);
	EXPECT_EQ(store->load(id), firsts);
	store->set_db(db);
}

// A live mesh filled, as a given instance, from another database is no longer
// the first's; filled again from its own database and id, it stays.
TEST_F(PersistTest, AGivenInstanceFilledFromAnotherStoreIsSharedAsItsOwnNoMore) {
	MemoryDB first, second;
	second.identity = "other";
	store->set_db(&first);
	int id = stored(IAPIRef(memnew(Mesh)), "meshes/rock");
	store->set_db(&second);
	ASSERT_EQ(stored(IAPIRef(memnew(Mesh)), "meshes/rock"), id);
	store->set_db(&first);
	IAPIRef kept = store->load(id);
	ASSERT_FALSE(kept.is_null());
	// Database and id match those it was loaded from, so its entry remains.
	EXPECT_EQ(store->load(id, kept), kept);
	EXPECT_EQ(store->load(id), kept) << "filled again from its own";

	store->set_db(&second);
	// Now the content comes from the other store, so the first may no longer lend kept, and the
	// second does not lend a given instance either.
	EXPECT_EQ(store->load(id, kept), kept);
	EXPECT_NE(store->load(id), kept) << "the second's own";
	store->set_db(&first);
	IAPIRef again = store->load(id);
	ASSERT_FALSE(again.is_null());
	EXPECT_NE(again, kept) << "the first reads its own";
	store->set_db(db);
}
