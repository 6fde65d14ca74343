// The GL shader without a GL context: its type names, no properties, the storage mode, texts kept for later and file errors.
#include <gtest/gtest.h>

#include "drivers/libc/file_access_posix.h"
#include "fileio/iapi_db_test_helpers.h"
#include "fileio/sqlite_db_test.h"
#include "drivers/opengl/shader_gl2.h"
#include "support/remove_driver.h"
#include "support/temp_folder.h"
#include "support/test_support.h"

using test_support::ReportCapture;

// Runs Shader_GL2 where no renderer exists, so texts can be set and read back but a build is
// refused. A text is kept for its stage, and the call that completes the vertex and fragment pair
// is the one that tries to build. A ReportCapture in scope collects the error reports, and the
// tests compare their exact wording as well as the returned code. The file tests set or remove the
// default FileAccess driver themselves before loading. The last test saves a shader to a database
// and compares the raw bytes with those of an object that has no data.
TEST(ShaderGL2, IsKnownAndStoredUnderItsOwnClassName) {
	Shader_GL2 shader;
	EXPECT_EQ(shader.get_type(), String("Shader_GL2"));
	EXPECT_EQ(shader.persist_as(), String("Shader_GL2"));
	for (const char *name : { "Shader_GL2", "Shader", "IAPI", "IObj" }) {
		EXPECT_TRUE(shader.is_type(name)) << name;
	}
	EXPECT_FALSE(shader.is_type("Material"));
	EXPECT_EQ(Shader::get_type_static(), String("Shader"));
}

TEST(ShaderGL2, HasNoProperties) {
	Shader_GL2 shader;
	ReportCapture capture;
	List<IAPI::PropertyInfo> list;
	shader.get_property_list(&list);
	EXPECT_EQ(list.size(), 0);
	// A name the shader does not know is dropped without a report: the text is not taken as code,
	// and reading the name back gives NIL.
	shader.set("code", Variant("void main() {}"));
	EXPECT_EQ(shader.get("code").get_type(), Variant::NIL);
	EXPECT_EQ(shader.get_code(Shader::TYPE_VERTEX), String(""));
	IAPI::PropertyHint hint = shader.get_property_hint("code");
	EXPECT_EQ(hint.type, IAPI::PropertyHint::HINT_NONE);
	EXPECT_EQ(hint.hint, String(""));
	EXPECT_EQ(hint.description, String(""));
	EXPECT_EQ(hint.default_value.get_type(), Variant::NIL);
	EXPECT_TRUE(capture.reports().empty());
}

TEST(ShaderGL2, TheStorageModeIsOnlyStored) {
	Shader_GL2 shader;
	EXPECT_EQ(shader.get_storage_mode(), 1);
	// The 7 is cast straight to the enum and comes back as 7, so the setter neither checks nor
	// maps its value.
	shader.set_storage_mode((Shader::StorageMode)7);
	EXPECT_EQ(shader.get_storage_mode(), 7);
}

TEST(ShaderGL2, WithoutARendererBothTextsAreKeptAndTheBuildIsRefused) {
	Shader_GL2 shader;
	ReportCapture capture;
	// One text alone is only kept, so no GL is needed and nothing is reported. The vertex text
	// below completes the pair and starts the build that is refused.
	EXPECT_EQ(shader.parse_code("void main() {}", Shader::TYPE_FRAGMENT), OK);
	EXPECT_TRUE(capture.reports().empty());
	EXPECT_EQ(shader.parse_code("void main() { gl_Position = vec4(0.0); }", Shader::TYPE_VERTEX), ERR_UNCONFIGURED);
	EXPECT_EQ(capture.single(), "Condition ' !can_use_gl() ' failed. returned: ERR_UNCONFIGURED");
	EXPECT_EQ(capture.reports()[0].file, "drivers/opengl/shader_gl2");
	// The refusal comes after the text is stored, so both stages can still be read and nothing has
	// to be set again.
	EXPECT_EQ(shader.get_code(Shader::TYPE_FRAGMENT), String("void main() {}"));
	EXPECT_EQ(shader.get_code(Shader::TYPE_VERTEX), String("void main() { gl_Position = vec4(0.0); }"));
	EXPECT_EQ(shader.get_program(), 0u);
	EXPECT_FALSE(shader.is_linked());
}

TEST(ShaderGL2, AByteOrderMarkAtTheStartOfAFileIsNoPartOfTheCode) {
	FileAccessPosix::set_as_default();
	test_support::TempFolder folder;
	// EF BB BF is the UTF-8 byte order mark. It is dropped only as the first three bytes of a
	// file.
	folder.write("marked.frag", "\xEF\xBB\xBFvoid main() {}\n");
	folder.write("later.frag", "void main() {}\n// \xEF\xBB\xBF\n");
	Shader_GL2 shader;
	ASSERT_EQ(shader.load_code((folder / "marked.frag").c_str(), Shader::TYPE_FRAGMENT), OK);
	EXPECT_EQ(shader.get_code(Shader::TYPE_FRAGMENT), String("void main() {}\n"));
	ASSERT_EQ(shader.load_code((folder / "later.frag").c_str(), Shader::TYPE_FRAGMENT), OK);
	// 15 characters for the first line with its newline, 3 for the slashes and the space, 3 for
	// the mark and 1 for the last newline make 22: one character for each byte.
	EXPECT_EQ(shader.get_code(Shader::TYPE_FRAGMENT).length(), 22) << "elsewhere the bytes stay";
}

TEST(ShaderGL2, AMissingFileReturnsItsErrorAndChangesNothing) {
	FileAccessPosix::set_as_default();
	test_support::TempFolder folder;
	Shader_GL2 shader;
	// Only the vertex stage gets a text, so this returns OK without trying a build, and there is
	// something to lose if the failing load touched it.
	ASSERT_EQ(shader.parse_code("kept", Shader::TYPE_VERTEX), OK);
	ReportCapture capture;
	EXPECT_EQ(shader.load_code((folder / "missing.vert").c_str(), Shader::TYPE_VERTEX), ERR_FILE_CANT_OPEN);
	EXPECT_EQ(capture.single(), "Condition ' err ' failed. returned: err");
	EXPECT_EQ(shader.get_code(Shader::TYPE_VERTEX), String("kept"));
	EXPECT_EQ(shader.get_file(Shader::TYPE_VERTEX), String(""));
}

TEST(ShaderGL2, WithoutAFileDriverLoadingIsRefused) {
	// With no driver, the creation of a FileAccess fails first with its own report. load_code then
	// finds a null file and adds the second one, so the order of the two texts matters.
	test_support::remove_driver<FileAccess>();
	Shader_GL2 shader;
	ReportCapture capture;
	EXPECT_EQ(shader.load_code("any.vert", Shader::TYPE_VERTEX), ERR_UNCONFIGURED);
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "Condition ' !create_func ' failed. returned: 0",
									   "Condition ' !f ' failed. returned: ERR_UNCONFIGURED" }));
	EXPECT_EQ(shader.get_code(Shader::TYPE_VERTEX), String(""));
}

namespace {

class ShaderGL2Stored : public iapi_db_test::SQLiteDBTest {};

} // namespace

// With no properties, a stored shader is its class name and an empty property
// block: the block of an object that has nothing to store, under another name.
TEST_F(ShaderGL2Stored, IsStoredAsItsClassNameAndAnEmptyPropertyBlock) {
	Shader_GL2 *shader = memnew(Shader_GL2);
	IAPIRef ref(shader);
	{
		ReportCapture quiet;
		// The shader is given a code on purpose: its block must still match that of an empty
		// object, which shows that the code is not stored.
		shader->parse_code("void main() {}", Shader::TYPE_VERTEX);
	}
	// The renderer registers no shader type: saved under its own id, a shader
	// loads only into one made beforehand.
	EXPECT_FALSE(store->is_type_registered("Shader"));
	EXPECT_FALSE(store->is_type_registered("Shader_GL2"));
	ASSERT_EQ(store->save(ref, "/shaders/plain"), OK);
	// The caller supplies the instance here, so the store does not have to create one and the
	// missing registration does not matter.
	EXPECT_FALSE(store->load("/shaders/plain", IAPIRef(memnew(Shader_GL2))).is_null());
	{
		ReportCapture unregistered;
		// Without an instance the store has to make one from the saved type name, and no such type
		// is registered.
		EXPECT_TRUE(store->load("/shaders/plain").is_null());
	}
	store->register_type("IAPIData", IAPIData::instance_func);
	ASSERT_EQ(store->save(IAPIRef(memnew(IAPIData)), "/empty"), OK);
	EXPECT_EQ(test_support::sqlite3_tool(db_file, "SELECT type FROM objects WHERE path='/shaders/plain'"), "Shader_GL2\n");
	// Each block starts with its type name: a 32-bit little-endian length (the NUL included), then the name.
	std::string empty = test_support::sqlite3_tool(db_file, "SELECT hex(data) FROM objects WHERE path='/empty'");
	std::string empty_name = "09000000" + iapi_db_test::hex(test_support::Bytes(std::begin("IAPIData"), std::end("IAPIData")));
	// The prefix is 8 hex digits of length and 18 for the nine bytes of the name, 26 in all. It is
	// asserted first because the cut below relies on it to leave only the property block.
	ASSERT_EQ(empty.substr(0, empty_name.size()), empty_name);
	// Shader_GL2 has 10 letters, 11 bytes with its NUL, hence 0B. The rest is taken from the
	// IAPIData row, so the test holds no copy of the empty block's layout.
	std::string expected = "0B000000" + iapi_db_test::hex(test_support::Bytes(std::begin("Shader_GL2"), std::end("Shader_GL2"))) +
			empty.substr(empty_name.size());
	EXPECT_EQ(test_support::sqlite3_tool(db_file, "SELECT hex(data) FROM objects WHERE path='/shaders/plain'"), expected);
}
