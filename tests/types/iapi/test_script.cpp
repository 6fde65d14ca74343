// The script resource base: its type answers and storage constants.
#include <gtest/gtest.h>

#include "types/iapi/iapi_test_support.h"
#include "types/iapi/script.h"

using iapi_test::StoreTest;
using iapi_test::str;

namespace {

// The least a script class must answer; the real one lives with the scripting bridge.
class NullScript : public Script {
	StorageMode mode = STORAGE_FILE;
	String file;

public:
	void set(String, const Variant &) override {}
	Variant get(String) const override { return Variant(); }
	void get_property_list(List<IAPI::PropertyInfo> *) const override {}
	Error parse(const String &) override { return OK; }
	Error load(const String &p_path) override {
		// Nothing is opened or parsed: the path is only kept in the field set_storage_file also
		// writes, so get_file returns whichever was given last.
		file = p_path;
		return OK;
	}
	IRef<ScriptInstance> instance(IAPIRef) override { return IRef<ScriptInstance>(); }
	String get_file() const override { return file; }
	void set_storage_mode(StorageMode p_mode) override { mode = p_mode; }
	StorageMode get_storage_mode() const override { return mode; }
	void set_storage_file(String p_file) override { file = p_file; }
};

} // namespace

// TEST_F takes its suite name from this alias, so the tests run with StoreTest's setup but are
// listed under ScriptBase.
typedef StoreTest ScriptBase;

TEST_F(ScriptBase, AnyScriptIsAScriptAnIAPIAndAnIObj) {
	IRef<Script> script(memnew(NullScript));
	// NullScript declares no type of its own, so these answers come from Script.
	EXPECT_EQ(str(script->get_type()), "Script");
	EXPECT_TRUE(script->is_type("Script"));
	EXPECT_TRUE(script->is_type("IAPI"));
	EXPECT_TRUE(script->is_type("IObj"));
	EXPECT_FALSE(script->is_type("Node"));
	// The omitted argument is a default from Script's declaration; NullScript's override has none,
	// so this call needs the base reference.
	EXPECT_TRUE(script->instance().is_null());
	script->set_storage_mode(Script::STORAGE_BUILT_IN);
	EXPECT_EQ(script->get_storage_mode(), Script::STORAGE_BUILT_IN);
}

// Property blocks store the mode as its number, so renumbering would change what saved scripts
// load as.
TEST(ScriptConstants, StorageModes) {
	EXPECT_EQ(Script::STORAGE_FILE, 0);
	EXPECT_EQ(Script::STORAGE_BUILT_IN, 1);
}
