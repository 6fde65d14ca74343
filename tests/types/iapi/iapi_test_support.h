// Object-model test helpers: a fresh object store per test and small IAPI classes that log their lifecycle.
#ifndef IAPI_TEST_SUPPORT_H
#define IAPI_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/sdl/mutex_sdl.h"
#include "os/memory.h"
#include "support/test_support.h"
#include "support/text.h"
#include "types/iapi/iapi.h"
#include "types/iapi/iapi_persist.h"
#include "types/iapi/iref.h"

namespace iapi_test {

using test_support::str;

// What happened to the objects that share one log.
struct LifeLog {
	int inits = 0;
	int predeletes = 0;
	int destroyed = 0;
	int predelete_id = -2; // the id the object answered in its last predelete()
};

// An IAPI object without properties that records its hooks, and can give
// itself a new strong handle from predelete() to survive its release.
class Probe : public IAPI {
	IOBJ_TYPE(Probe, IAPI);

public:
	LifeLog *log = nullptr;
	IAPIRef *revive_into = nullptr; // predelete() stores a handle to itself here, once

	void set(String, const Variant &) override {}
	Variant get(String) const override { return Variant(); }
	void get_property_list(List<PropertyInfo> *) const override {}
	void init() override {
		if (log) {
			log->inits++;
		}
	}
	void predelete() override {
		if (log) {
			log->predeletes++;
			log->predelete_id = get_ID();
		}
		if (revive_into) {
			IAPIRef *target = revive_into;
			revive_into = nullptr;
			*target = IAPIRef(this);
		}
	}

	explicit Probe(LifeLog *p_log = nullptr) :
			log(p_log) {}
	~Probe() override {
		if (log) {
			log->destroyed++;
		}
	}
};

// A subclass that declares no type name of its own.
class Nameless : public Probe {
public:
	explicit Nameless(LifeLog *p_log = nullptr) :
			Probe(p_log) {}
};

// A second branch of the hierarchy, for failing conversions.
class Other : public IAPI {
	IOBJ_TYPE(Other, IAPI);

public:
	void set(String, const Variant &) override {}
	Variant get(String) const override { return Variant(); }
	void get_property_list(List<PropertyInfo> *) const override {}
};

// An engine object that is not an IAPI: the store refuses it a slot.
class PlainObj : public IObj {
	IOBJ_TYPE(PlainObj, IObj);

public:
	Error serialize(Serializer *, unsigned int) const override { return OK; }
	Error deserialize(Deserializer *) override { return OK; }
	int get_ID() const override { return -1; }
};

// Gives each test its own store with a recursive mutex, as start-up does.
class StoreTest : public ::testing::Test {
protected:
	IAPI_Persist *store = nullptr;

	void SetUp() override {
		Mutex_SDL::set_as_default();
		store = memnew(IAPI_Persist(nullptr));
		ASSERT_TRUE(store);
		ASSERT_EQ(IAPI_Persist::get_singleton(), store);
	}
	void TearDown() override {
		if (store) {
			memdelete(store);
		}
	}
};

} // namespace iapi_test

#endif
