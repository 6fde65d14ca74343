// The frame of the tests that hand script volumes to the separators and script bodies to worlds: a handler that keeps the contacts, the clock the separators time with, the volume behind a Lua global, and the installed broad phase.
#ifndef SCRIPT_VOLUME_TEST_H
#define SCRIPT_VOLUME_TEST_H

#include <cstdio>
#include <string>
#include <vector>

#include "collision/volume.h"
#include "lua/lua_test_support.h"
#include "physics/broad_phase_basic.h"
#include "support/fake_time.h"

namespace script_volume_test {

// A number as the scripts' checks print it: four decimals.
inline std::string fixed(double p_value) {
	char text[64];
	snprintf(text, sizeof(text), "%.4f", p_value);
	return text;
}

struct Contacts : VolumeContactHandler {
	std::vector<VolumeContact> list;
	void add_contact(const VolumeContact &p_contact, bool) override { list.push_back(p_contact); }
};

// p_globals names the globals a case may leave behind; they are cleared and
// collected before the Lua state is checked.
class ScriptVolumeTest : public lua_test::LuaTest {
protected:
	// The separators time their work.
	test_support::FakeTime time{ 1 };

	explicit ScriptVolumeTest(const char *p_globals) :
			globals(p_globals) {}

	void TearDown() override {
		held = IObjRef();
		lua(globals + " = nil");
		collect();
		LuaTest::TearDown();
	}

	// The volume a Lua global holds (null for anything else), kept alive until the case ends.
	Volume *global_volume(const char *p_name) {
		held = lua_test::global_iobj(L, p_name);
		return dynamic_cast<Volume *>(held.ptr());
	}

private:
	std::string globals;
	IObjRef held;
};

// Scripts' physics worlds use the broad phase that start-up installs.
class ScriptWorldTest : public ScriptVolumeTest {
	BroadPhase::CreateFunc saved_create = nullptr;

protected:
	explicit ScriptWorldTest(const char *p_globals) :
			ScriptVolumeTest(p_globals), saved_create(BroadPhase::create_func) {
		BroadPhaseBasic::set_as_default();
	}
	~ScriptWorldTest() override { BroadPhase::create_func = saved_create; }
};

} // namespace script_volume_test

#endif
