// The object store: slot search and generations, exhaustion, cache entries on release, the type registry and its lock, construction and tear-down.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "support/remove_driver.h"
#include "types/iapi/iapi_test_support.h"

using iapi_test::LifeLog;
using iapi_test::Probe;
using iapi_test::StoreTest;
using iapi_test::str;
using test_support::ReportCapture;

namespace {

// Gives the tests the store's instance cache, which only loads fill otherwise.
// Its entries are of one store, "=test".
class CacheStore : public IAPI_Persist {
public:
	// The key joins store, type and id, so "Mesh" 12 and "Mesh" 13 are separate entries. The entry
	// adds no count to the slot: releasing the last handle still ends the object.
	void cache(const String &p_type, int p_id, IObjShared *p_slot) { cache_enter(cache_str("=test", p_type, p_id), p_slot); }
	bool cached(const String &p_type, int p_id) const { return singleton_cache.has(cache_str("=test", p_type, p_id)); }
	IObjShared *cached_slot(const String &p_type, int p_id) const {
		IObjShared *const *slot = singleton_cache.getptr(cache_str("=test", p_type, p_id));
		return slot ? *slot : nullptr;
	}
};

// Stands for a driver class stored under the name of an abstract type.
class MeshProbe : public Probe {
	IOBJ_TYPE(MeshProbe, Probe);

public:
	// The cache entries in the tests below are made under this name, not under the class name
	// MeshProbe.
	String persist_as() const override { return "Mesh"; }
	explicit MeshProbe(LifeLog *p_log = nullptr) :
			Probe(p_log) {}
};

// What the creation functions below were called with.
struct CreationLog {
	int calls = 0;
	std::string type;
	// Starts at -1 so that a function not yet called can be told from one called with an empty
	// table, which gives 0.
	int param_count = -1;
};
CreationLog creation_log;

// Records into the shared creation_log and returns a handle, which registers the new object. The
// log adds up over calls, so a test that checks the count puts a fresh CreationLog in place first.
IAPIRef make_probe(const String &p_type, const Table<String, Variant> &p_params) {
	creation_log.calls++;
	creation_log.type = str(p_type);
	creation_log.param_count = p_params.size();
	return IAPIRef(memnew(Probe));
}

IAPIRef make_nothing(const String &, const Table<String, Variant> &) {
	return IAPIRef();
}

// A type whose creation needs "size": it checks and refuses without it.
IAPIRef make_sized(const String &, const Table<String, Variant> &p_params) {
	// The macro reports the text of its condition, which CreationFunctionChecksRequiredParameters
	// compares word for word; rewording the condition changes the string expected there.
	ERR_FAIL_COND_V(!p_params.has("size"), IAPIRef());
	Probe *p = memnew(Probe);
	p->set_ID(p_params.get("size").get_int());
	return IAPIRef(p);
}

// Creates another object through the store while the store holds its lock.
IAPIRef make_nested(const String &, const Table<String, Variant> &) {
	// Runs on the thread that already holds the lock, so the lock has to admit the same thread
	// twice; with a plain one this call would wait for itself.
	IAPIRef inner = IAPI_Persist::get_singleton()->instance_type("Probe");
	if (inner.is_null()) {
		return IAPIRef();
	}
	return IAPIRef(memnew(Probe));
}

} // namespace

typedef StoreTest StoreSlots;

TEST_F(StoreSlots, ConsecutiveObjectsTakeConsecutiveSlots) {
	IAPIRef a(memnew(Probe));
	IAPIRef b(memnew(Probe));
	// The slots lie in one array, so subtracting the pointers gives a distance in slots. With a in
	// the last slot and b in slot 0, the sum below is 0 - (MAX_IAPIREFS - 1) + MAX_IAPIREFS = 1,
	// the same as for neighbours.
	IObjShared *sa = a.get_ishared();
	IObjShared *sb = b.get_ishared();
	// Wrapping from the last slot to the first is also "next".
	EXPECT_EQ((sb - sa + IAPI_Persist::MAX_IAPIREFS) % IAPI_Persist::MAX_IAPIREFS, 1);
}

TEST_F(StoreSlots, ReleasedLastSlotIsTakenAgainWithTwoMoreOnItsSerial) {
	IAPIRef keep(memnew(Probe));
	// The slot belongs to the store, not to the object, so it can still be read after the handle
	// has gone.
	IObjShared *slot;
	int32_t first_serial;
	{
		IAPIRef a(memnew(Probe));
		slot = a.get_ishared();
		first_serial = slot->serial;
	}
	IAPIRef b(memnew(Probe));
	EXPECT_EQ(b.get_ishared(), slot);
	// Releasing adds one and taking adds one: a serial of 5 under a becomes 6 when a goes and 7
	// when b takes the slot.
	EXPECT_EQ(slot->serial, first_serial + 2);
}

TEST_F(StoreSlots, SerialIsOddWhileOccupiedAndEvenWhileFree) {
	IObjShared *slot;
	{
		IAPIRef a(memnew(Probe));
		slot = a.get_ishared();
		EXPECT_EQ(slot->serial % 2, 1);
		EXPECT_FALSE(slot->needs_lock);
	}
	EXPECT_EQ(slot->serial % 2, 0);
	for (int cycle = 0; cycle < 3; cycle++) {
		int32_t before = slot->serial;
		IAPIRef again(memnew(Probe));
		ASSERT_EQ(again.get_ishared(), slot);
		again.clear();
		EXPECT_EQ(slot->serial, before + 2);
	}
}

TEST_F(StoreSlots, ExhaustionIsReportedAndTheStoreStaysUsable) {
	LifeLog log;
	std::vector<IAPIRef> refs;
	refs.reserve(IAPI_Persist::MAX_IAPIREFS);
	for (int i = 0; i < IAPI_Persist::MAX_IAPIREFS; i++) {
		refs.push_back(IAPIRef(memnew(Probe(&log))));
		ASSERT_FALSE(refs.back().is_null()) << "object " << i;
	}

	// Kept as a plain pointer, because a refused handle leaves the object with its caller. The
	// same object is offered again once a slot is free.
	Probe *extra = memnew(Probe(&log));
	{
		ReportCapture capture;
		IAPIRef refused(extra);
		EXPECT_TRUE(refused.is_null());
		std::vector<std::string> expected = { "No more iapi slots left.", "Can't register object!" };
		EXPECT_EQ(capture.texts(), expected);
	}
	EXPECT_EQ(log.inits, IAPI_Persist::MAX_IAPIREFS);
	EXPECT_EQ(log.destroyed, 0);

	// One slot freed anywhere is found again.
	IObjShared *freed = refs[1234].get_ishared();
	refs[1234].clear();
	IAPIRef accepted(extra);
	EXPECT_EQ(accepted.get_ishared(), freed);

	refs.clear();
	accepted.clear();
	// One probe went with refs[1234], MAX_IAPIREFS - 1 with the rest of refs, and one with
	// accepted.
	EXPECT_EQ(log.destroyed, IAPI_Persist::MAX_IAPIREFS + 1);
	IAPIRef after(memnew(Probe));
	EXPECT_FALSE(after.is_null());
}

namespace {

// A probe made by the default creation function, which passes no log: the
// count lives in the class.
class DefaultMadeProbe : public Probe {
	IOBJ_TYPE(DefaultMadeProbe, Probe);

public:
	static int alive;
	DefaultMadeProbe() { alive++; }
	~DefaultMadeProbe() override { alive--; }
};
int DefaultMadeProbe::alive = 0;

} // namespace

// Differs from the exhaustion test above, where the caller held a pointer and kept the object.
// Here instance_type made the object itself and iref_from_new took it over, so they have to
// destroy it when no slot is found; nobody else could.
TEST_F(StoreSlots, ACreatedObjectThatGetsNoSlotIsDestroyedAgain) {
	store->register_type("DefaultMadeProbe", IAPI_Persist::instance_default<DefaultMadeProbe>);
	std::vector<IAPIRef> refs;
	refs.reserve(IAPI_Persist::MAX_IAPIREFS);
	for (int i = 0; i < IAPI_Persist::MAX_IAPIREFS; i++) {
		refs.push_back(IAPIRef(memnew(Probe)));
	}
	// The count is static and outlasts a single test, so it is set back before measuring.
	DefaultMadeProbe::alive = 0;
	LifeLog log;
	{
		ReportCapture capture;
		EXPECT_TRUE(store->instance_type("DefaultMadeProbe").is_null());
		EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "No more iapi slots left.", "Can't register object!" }));
		capture.clear();
		EXPECT_TRUE(iref_from_new(memnew(Probe(&log))).is_null());
		EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "No more iapi slots left.", "Can't register object!" }));
	}
	EXPECT_EQ(DefaultMadeProbe::alive, 0);
	EXPECT_EQ(log.inits, 0);
	EXPECT_EQ(log.destroyed, 1);

	refs.pop_back();
	IAPIRef made = store->instance_type("DefaultMadeProbe");
	EXPECT_FALSE(made.is_null());
	EXPECT_EQ(DefaultMadeProbe::alive, 1);
}

// deallocate_ishared guards its argument twice: the address must lie inside the store's slot
// array, and the count must be zero. The test offers a slot on the stack, then a slot with one
// handle on it.
TEST_F(StoreSlots, ForeignSlotsAndCountedSlotsAreNotReleased) {
	IObjShared outside;
	IAPIRef a(memnew(Probe));
	ReportCapture capture;
	store->deallocate_ishared(&outside);
	EXPECT_EQ(capture.single(), "Condition ' p_iobj<&iapi_refs[0] || p_iobj>&iapi_refs[MAX_IAPIREFS-1] ' failed.");
	capture.clear();
	store->deallocate_ishared(a.get_ishared());
	EXPECT_EQ(capture.single(), "Condition ' p_iobj->refcount != 0 ' failed.");
	EXPECT_NE(a.get_ishared()->obj, nullptr);
}

class StoreCache : public ::testing::Test {
protected:
	CacheStore *store = nullptr;
	void SetUp() override {
		// The mutex driver has to be set before the store is constructed, which looks for one and
		// otherwise runs unlocked.
		Mutex_SDL::set_as_default();
		store = memnew(CacheStore);
	}
	// Handles local to a test body are gone by now, so the store goes down with none of them
	// alive.
	void TearDown() override { memdelete(store); }
};

TEST_F(StoreCache, ReleaseDropsTheEntryOfTheObjectsSlot) {
	IAPIRef mesh(memnew(MeshProbe));
	mesh->set_ID(12);
	store->cache("Mesh", 12, mesh.get_ishared());
	IAPIRef other(memnew(MeshProbe));
	other->set_ID(13);
	store->cache("Mesh", 13, other.get_ishared());

	mesh.clear();
	EXPECT_FALSE(store->cached("Mesh", 12));
	EXPECT_EQ(store->cached_slot("Mesh", 13), other.get_ishared()) << "another slot's entry";
}

// The entry goes with the slot under the key it was made under, whatever id
// the object answers by then: a slot taken again by another object is never
// answered for the first one's key.
TEST_F(StoreCache, ReleaseDropsTheEntryWhateverIdTheObjectHasComeTo) {
	// 30 is another usable id, -1 the id of an object without one. A release that built the key
	// from the current id would look for "Mesh" 30 and leave the entry for 12 pointing at a free
	// slot.
	for (int now : { 30, -1 }) {
		IAPIRef mesh(memnew(MeshProbe));
		mesh->set_ID(12);
		store->cache("Mesh", 12, mesh.get_ishared());
		mesh->set_ID(now);
		IObjShared *slot = mesh.get_ishared();
		mesh.clear();
		EXPECT_FALSE(store->cached("Mesh", 12)) << "id " << now;
		IAPIRef next(memnew(MeshProbe));
		ASSERT_EQ(next.get_ishared(), slot) << "the slot is taken again at once";
		EXPECT_FALSE(store->cached("Mesh", 12)) << "id " << now;
	}
}

TEST_F(StoreCache, ReleaseKeepsAnEntryThatNamesAnotherSlot) {
	IAPIRef cached_one(memnew(MeshProbe));
	cached_one->set_ID(12);
	store->cache("Mesh", 12, cached_one.get_ishared());
	// A second live object with the same id (loaded into a given instance).
	IAPIRef instance(memnew(MeshProbe));
	instance->set_ID(12);

	// Type and id match the entry, the slot does not. Dropping by key alone would take away the
	// entry of cached_one, which is still alive.
	instance.clear();
	EXPECT_EQ(store->cached_slot("Mesh", 12), cached_one.get_ishared());
	cached_one.clear();
	EXPECT_FALSE(store->cached("Mesh", 12));
}

typedef StoreTest StoreRegistry;

TEST_F(StoreRegistry, InstanceTypePassesTheNameAndTheParameters) {
	store->register_type("Probe", make_probe);
	creation_log = CreationLog();
	IAPIRef made = store->instance_type("Probe");
	ASSERT_FALSE(made.is_null());
	EXPECT_EQ(creation_log.calls, 1);
	EXPECT_EQ(creation_log.type, "Probe");
	EXPECT_EQ(creation_log.param_count, 0);

	Table<String, Variant> params;
	params.set("a", 1);
	params.set("b", "two");
	store->instance_type("Probe", params);
	EXPECT_EQ(creation_log.param_count, 2);
}

TEST_F(StoreRegistry, UnregisteredTypesAreReported) {
	ReportCapture capture;
	EXPECT_TRUE(store->instance_type("Nope").is_null());
	EXPECT_EQ(capture.single(), "Condition ' !type_info_table.has(p_type) ' failed. returned: IAPIRef()");
	capture.clear();
	IAPI::MethodInfo hints = store->get_creation_param_hints("Nope");
	EXPECT_EQ(capture.single(), "Condition ' !type_info_table.has(p_type) ' failed. returned: IAPI::MethodInfo()");
	EXPECT_EQ(hints.parameters.size(), 0);
	EXPECT_EQ(str(hints.name), "");
	EXPECT_EQ(hints.return_type, Variant::NIL);
}

TEST_F(StoreRegistry, FirstRegistrationStays) {
	store->register_type("Probe", make_probe);
	ReportCapture capture;
	// Differs from the first call in both function and cached flag, so the checks below show
	// whether either slipped through: make_nothing would give a null handle, and true would make
	// the type cached.
	store->register_type("Probe", make_nothing, true);
	EXPECT_EQ(capture.single(), "Condition ' type_info_table.has(p_type) ' failed.");
	EXPECT_FALSE(store->is_type_cached("Probe"));
	creation_log = CreationLog();
	EXPECT_FALSE(store->instance_type("Probe").is_null());
	EXPECT_EQ(creation_log.calls, 1);
}

TEST_F(StoreRegistry, RegistrationWithoutACreationFunctionIsRefused) {
	ReportCapture capture;
	store->register_type("Broken", nullptr);
	EXPECT_EQ(capture.single(), "Condition ' !p_func ' failed.");
	EXPECT_FALSE(store->is_type_registered("Broken"));
}

// A null from the creation function is no error to instance_type, which passes it on silently;
// load, by contrast, reports it.
TEST_F(StoreRegistry, NullResultOfTheCreationFunctionComesBackAsIs) {
	store->register_type("Nothing", make_nothing);
	ReportCapture capture;
	EXPECT_TRUE(store->instance_type("Nothing").is_null());
	EXPECT_TRUE(capture.texts().empty());
}

TEST_F(StoreRegistry, CreationFunctionChecksRequiredParameters) {
	IAPI::MethodInfo params;
	params.parameters.push_back(IAPI::MethodInfo::ParamInfo(Variant::INT, "size",
			IAPI::PropertyHint(IAPI::PropertyHint::HINT_RANGE, "1,64")));
	// The store hands the hints back on request but does not check calls against them: the refusal
	// below carries the condition written in make_sized.
	store->register_type("Sized", make_sized, false, params);

	ReportCapture capture;
	EXPECT_TRUE(store->instance_type("Sized").is_null());
	EXPECT_EQ(capture.single(), "Condition ' !p_params.has(\"size\") ' failed. returned: IAPIRef()");
	capture.clear();

	Table<String, Variant> given;
	given.set("size", 16);
	IAPIRef made = store->instance_type("Sized", given);
	ASSERT_FALSE(made.is_null());
	EXPECT_EQ(made->get_ID(), 16);
	EXPECT_TRUE(capture.texts().empty());

	IAPI::MethodInfo hints = store->get_creation_param_hints("Sized");
	ASSERT_EQ(hints.parameters.size(), 1);
	EXPECT_EQ(str(hints.parameters[0].name), "size");
	EXPECT_EQ(hints.parameters[0].type, Variant::INT);
	EXPECT_EQ(hints.parameters[0].hint.type, IAPI::PropertyHint::HINT_RANGE);
	EXPECT_EQ(str(hints.parameters[0].hint.hint), "1,64");
}

TEST_F(StoreRegistry, CreationFunctionMayCreateThroughTheStoreAgain) {
	store->register_type("Probe", make_probe);
	store->register_type("Nested", make_nested);
	EXPECT_FALSE(store->instance_type("Nested").is_null());
}

// The names are registered out of order and the list starts with a stale entry, so three sorted
// names mean that the list is cleared first and that the order does not come from registration.
TEST_F(StoreRegistry, RegisteredTypesComeSorted) {
	store->register_type("SceneNode", make_probe);
	store->register_type("AudioSample", make_probe);
	store->register_type("Node", make_probe);
	List<String> types;
	types.push_back("stale");
	store->get_registered_types(&types);
	ASSERT_EQ(types.size(), 3);
	EXPECT_EQ(str(types[0]), "AudioSample");
	EXPECT_EQ(str(types[1]), "Node");
	EXPECT_EQ(str(types[2]), "SceneNode");
}

TEST_F(StoreRegistry, SuppliersAreTheTypeAndWhatStandsForIt) {
	// The last argument names the type this one stands for, so a request for AudioStream finds
	// both names though AudioStream itself is not registered yet.
	store->register_type("AudioStreamOgg", make_probe, false, IAPI::MethodInfo(), "AudioStream");
	store->register_type("AudioStreamXM", make_probe, false, IAPI::MethodInfo(), "AudioStream");
	store->register_type("Node", make_probe);
	List<String> list;
	list.push_back("stale");
	store->get_suppliers("AudioStream", &list);
	std::vector<std::string> names;
	for (int i = 0; i < list.size(); i++) {
		names.push_back(str(list[i]));
	}
	std::sort(names.begin(), names.end());
	EXPECT_EQ(names, (std::vector<std::string>{ "AudioStreamOgg", "AudioStreamXM" }));

	// Once registered, the type counts as a supplier of itself, giving 3. Without clearing, the
	// list would keep its two old names as well and come to 5.
	store->register_type("AudioStream", make_probe);
	store->get_suppliers("AudioStream", &list);
	EXPECT_EQ(list.size(), 3);
	store->get_suppliers("Node", &list);
	ASSERT_EQ(list.size(), 1);
	EXPECT_EQ(str(list[0]), "Node");
}

TEST_F(StoreRegistry, NoDatabaseMeansNoSaveAndNoLoad) {
	ReportCapture capture;
	EXPECT_EQ(store->save(IAPIRef(memnew(Probe)), "a/b"), ERR_UNCONFIGURED);
	EXPECT_EQ(capture.single(), "Condition ' !db ' failed. returned: ERR_UNCONFIGURED");
	capture.clear();
	EXPECT_TRUE(store->load("a/b").is_null());
	EXPECT_EQ(capture.single(), "Condition ' !db ' failed. returned: IAPIRef()");
	capture.clear();
	EXPECT_TRUE(store->load(3).is_null());
	EXPECT_EQ(capture.single(), "Condition ' !db ' failed. returned: IAPIRef()");
	EXPECT_EQ(store->get_db(), nullptr);
}

TEST(StoreLifecycle, SecondStoreIsRefusedAndLeavesTheFirstInCharge) {
	Mutex_SDL::set_as_default();
	IAPI_Persist *first = memnew(IAPI_Persist(nullptr));
	{
		ReportCapture capture;
		IAPI_Persist *second = memnew(IAPI_Persist(nullptr));
		// One construction gives two reports: the base class IObjOwner is constructed first and
		// checks its singleton, then IAPI_Persist checks its own.
		std::vector<std::string> expected = { "Condition ' singleton && singleton!=this ' failed.",
			"Condition ' IAPI_Persist::singleton && IAPI_Persist::singleton!=this ' failed." };
		EXPECT_EQ(capture.texts(), expected);
		EXPECT_EQ(IAPI_Persist::get_singleton(), first);
		memdelete(second);
	}
	EXPECT_EQ(IAPI_Persist::get_singleton(), first);
	EXPECT_EQ(IObjOwner::get_singleton(), first);
	IAPIRef works(memnew(Probe));
	EXPECT_FALSE(works.is_null());
	works.clear();
	memdelete(first);
	EXPECT_EQ(IAPI_Persist::get_singleton(), nullptr);
	EXPECT_EQ(IObjOwner::get_singleton(), nullptr);
}

TEST(StoreLifecycle, WithoutAMutexDriverTheStoreWorksUnlocked) {
	test_support::remove_driver<Mutex>();
	ReportCapture capture;
	IAPI_Persist *store = memnew(IAPI_Persist(nullptr));
	// The first report comes from creating a mutex without a driver, the second from the store,
	// which then goes on without a lock.
	std::vector<std::string> expected = { "Condition ' !create_func ' failed. returned: 0",
		"THREAD_SAFE defined, but no default mutex type" };
	EXPECT_EQ(capture.texts(), expected);
	store->register_type("Probe", make_probe);
	EXPECT_FALSE(store->instance_type("Probe").is_null());
	memdelete(store);
	// Puts the driver back for the tests that run later in the same process.
	Mutex_SDL::set_as_default();
}

TEST(StoreLifecycle, TearDownReportsObjectsStillAlive) {
	Mutex_SDL::set_as_default();
	// The slots must stay readable after the store is gone, as the handles
	// still point at them.
	alignas(IAPI_Persist) static unsigned char room[sizeof(IAPI_Persist)];
	// Placement new lets the destructor be called by hand while the memory stays. memdelete would
	// free the slots that a and b still point at.
	IAPI_Persist *store = new (room) IAPI_Persist(nullptr);
	LifeLog log;
	IAPIRef a(memnew(Probe(&log)));
	IAPIRef b(memnew(Probe(&log)));
	b->set_ID(5);
	{
		ReportCapture capture;
		store->~IAPI_Persist();
		// One line for each object still alive, in slot order, with type and id: a has no id and
		// shows as -1, b shows as 5. The closing line comes once.
		std::vector<std::string> expected = { "IAPIRef still alive: Probe:-1\n", "IAPIRef still alive: Probe:5\n",
			"*CRITICAL* IAPI_Persist uninitialized before all IAPIRefs were destroyed! *CRITICAL*" };
		EXPECT_EQ(capture.texts(), expected);
	}
	// Tear-down reports live objects but does not destroy them; that stays with their handles.
	EXPECT_EQ(log.destroyed, 0);
	EXPECT_EQ(IAPI_Persist::get_singleton(), nullptr);
	EXPECT_EQ(IObjOwner::get_singleton(), nullptr);

	ReportCapture capture;
	a.clear();
	b.clear();
	EXPECT_EQ(log.destroyed, 2);
	EXPECT_EQ(capture.texts().size(), 2u); // no owner to return the slots to
}
