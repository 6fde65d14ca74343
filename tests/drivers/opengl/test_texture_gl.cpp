// Textures without a GL context: properties, hints, script methods, the factory, the stored form in SQLite, and what localising and building in may touch.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "drivers/opengl/texture_test_support.h"
#include "support/run_tool.h"

using namespace png_test;
using namespace texture_test;
using test_support::ReportCapture;

namespace {

// Compared word for word with the captured report, so a change to the message in the driver has to
// be made here too.
const char *const NO_RENDERER = "No OpenGL renderer is ready: the texture is kept in memory until one is.";

// The part of a property's description that the tests compare. The two operators below let gtest
// compare whole vectors of them and print both sides when they differ.
struct Property {
	std::string name;
	Variant::Type type;
	unsigned int usage;
};

// Keeps the order of the list, so the tests that compare the result also fix the order in which
// properties are announced.
std::vector<Property> properties_of(const Texture_GL &p_texture) {
	List<IAPI::PropertyInfo> list;
	p_texture.get_property_list(&list);
	std::vector<Property> out;
	for (int i = 0; i < list.size(); i++) {
		out.push_back({ S8(list[i].path), list[i].type, list[i].usage_flags });
	}
	return out;
}

bool operator==(const Property &a, const Property &b) {
	return a.name == b.name && a.type == b.type && a.usage == b.usage;
}

std::ostream &operator<<(std::ostream &o, const Property &p) {
	return o << p.name << ":" << (int)p.type << ":" << p.usage;
}

// The creation parameters of a texture record stored built in: its bytes, the
// file it names and its flags.
Table<String, Variant> stored_record(const std::string &p_bytes, const std::string &p_file, int p_flags) {
	Table<String, Variant> p;
	Variant data;
	data.set_byte_array(to_dvector(p_bytes));
	p.set("data", data);
	// Mode 1 is the built-in mode. The factory uses it to decide on the stored bytes but leaves
	// the new texture in file mode, so tests that need the built-in mode set it afterwards.
	p.set("storage_mode", Variant(1));
	p.set("file", Variant(String(p_file.c_str())));
	p.set("flags", Variant(p_flags));
	return p;
}

// Packs the two parameters of a script call in order. For import these are the path and then the
// flags.
List<Variant> args(const Variant &a, const Variant &b) {
	List<Variant> l;
	l.push_back(a);
	l.push_back(b);
	return l;
}

} // namespace

TEST_F(TextureTest, ANewTextureHasNoStorageAndTheStartValues) {
	IRef<Texture_GL> texture(memnew(Texture_GL));
	EXPECT_EQ(texture->get_type(), "Texture_GL");
	EXPECT_TRUE(texture->is_type("Texture_GL"));
	EXPECT_TRUE(texture->is_type("Texture"));
	EXPECT_TRUE(texture->is_type("IAPI"));
	EXPECT_TRUE(texture->is_type("IObj"));
	// The class is Texture_GL but it is stored as "Texture", so the records do not name the driver
	// that wrote them.
	EXPECT_EQ(texture->persist_as(), "Texture");
	EXPECT_EQ(texture->get_file(), String());
	EXPECT_EQ(texture->get_flags(), 0u);
	EXPECT_EQ(texture->get_width(), 0);
	EXPECT_EQ(texture->get_height(), 0);
	EXPECT_EQ(texture->get_format(), Image::FORMAT_GRAYSCALE);
	EXPECT_EQ(texture->get_storage_mode(), Texture::STORAGE_FILE);
	EXPECT_FALSE(texture->has_alpha());
	EXPECT_FALSE(texture->is_active());
	EXPECT_EQ(texture->get_gl_tex_id(), 0u);
	EXPECT_EQ(texture->get("format").get_string(), "grayscale");
	// Without storage there is nothing to save, so no property is announced, although get still
	// answers, as the line above shows for the format.
	EXPECT_TRUE(properties_of(*texture.ptr()).empty());
}

TEST_F(TextureTest, WithoutARendererALoadIsReportedAndKeptForLater) {
	IRef<Texture_GL> texture(memnew(Texture_GL));
	ReportCapture capture;
	// The load counts as a success even though nothing could reach GL: the report is the only
	// sign, and size, format and flags are already those of the image.
	ASSERT_EQ(texture->load(patterned_image(4, 3, Image::FORMAT_RGBA), Texture::FLAG_FILTER), OK);
	EXPECT_EQ(capture.texts(), std::vector<std::string>{ NO_RENDERER });
	EXPECT_EQ(capture.reports()[0].file, "drivers/opengl/texture_gl");
	EXPECT_FALSE(texture->is_active());
	EXPECT_EQ(texture->get_width(), 4);
	EXPECT_EQ(texture->get_height(), 3);
	EXPECT_EQ(texture->get_format(), Image::FORMAT_RGBA);
	EXPECT_EQ(texture->get_flags(), (unsigned int)Texture::FLAG_FILTER);
	EXPECT_TRUE(texture->has_alpha());
	// Still nothing to read back from.
	Image area;
	capture.clear();
	// Reading pixels back needs an active texture, so the copy is refused with an error and a
	// report even though the image itself is held in memory.
	EXPECT_EQ(texture->copy_area(0, 0, 1, 1, area, false), ERR_UNCONFIGURED);
	EXPECT_EQ(capture.single(), "Condition ' !active ' failed. returned: ERR_UNCONFIGURED");
	// It has a stored form already.
	EXPECT_EQ(properties_of(*texture.ptr()).size(), 6u);
}

TEST_F(TextureTest, PropertiesFollowTheStorageMode) {
	IRef<Texture_GL> texture(memnew(Texture_GL));
	ReportCapture capture;
	ASSERT_EQ(texture->create(2, 2, Image::FORMAT_RGB), OK);
	// Short names keep the tables below readable: E for shown in the editor, C for passed to the
	// factory on creation, D for stored in the database.
	const unsigned int E = IAPI::PropertyInfo::USAGE_EDITING, C = IAPI::PropertyInfo::USAGE_CREATION_PARAM,
					   D = IAPI::PropertyInfo::USAGE_DATABASE;
	// In file mode width and height are only shown and the format is not listed. The file and the
	// flags are what the factory gets to load the texture again.
	EXPECT_EQ(properties_of(*texture.ptr()), (std::vector<Property>{
													 { "file", Variant::STRING, E | C },
													 { "width", Variant::INT, E },
													 { "height", Variant::INT, E },
													 { "flags", Variant::INT, C },
													 { "data", Variant::BYTE_ARRAY, D | E | C },
													 { "storage_mode", Variant::INT, D | E | C },
											 }));
	// Switching to built in turns width and height into creation parameters and adds the format,
	// so six properties become seven. With these the factory can make a texture when there are
	// neither bytes nor a file to use.
	texture->set_storage_mode(Texture::STORAGE_BUILT_IN);
	EXPECT_EQ(properties_of(*texture.ptr()), (std::vector<Property>{
													 { "file", Variant::STRING, E | C },
													 { "width", Variant::INT, E | C },
													 { "height", Variant::INT, E | C },
													 { "format", Variant::STRING, E | C },
													 { "flags", Variant::INT, C },
													 { "data", Variant::BYTE_ARRAY, D | E | C },
													 { "storage_mode", Variant::INT, D | E | C },
											 }));
}

// One row of the hint table. A nil default_value means that the hint must have no default either.
struct HintCase {
	const char *property;
	IAPI::PropertyHint::Type type;
	const char *hint;
	Variant default_value;
};

TEST_F(TextureTest, PropertyHints) {
	const HintCase cases[] = {
		{ "width", IAPI::PropertyHint::HINT_RANGE, "0,2048", Variant() },
		{ "height", IAPI::PropertyHint::HINT_RANGE, "0,2048", Variant() },
		{ "flags", IAPI::PropertyHint::HINT_FLAGS, "Reserved (not in use),Mipmaps,Repeat,Compress,Filters,Intensity,Normalmap", Variant(22) },
		{ "storage_mode", IAPI::PropertyHint::HINT_ENUM, "FILE,BUILT_IN", Variant(0) },
		{ "file", IAPI::PropertyHint::HINT_NONE, "", Variant() },
		{ "data", IAPI::PropertyHint::HINT_NONE, "", Variant() },
	};
	// Hints come from the class alone: this texture has no storage and announces no properties,
	// yet it answers for each name.
	Texture_GL texture;
	for (const HintCase &c : cases) {
		SCOPED_TRACE(c.property);
		IAPI::PropertyHint hint = texture.get_property_hint(c.property);
		EXPECT_EQ(hint.type, c.type);
		EXPECT_EQ(hint.hint, c.hint);
		EXPECT_EQ(hint.description, String());
		// The types are compared first, so an unexpected default fails even in the rows where none
		// is given. The value is read as a number only where the row has one, such as 22 for the
		// flags.
		EXPECT_EQ(hint.default_value.get_type(), c.default_value.get_type());
		if (!c.default_value.is_nil()) {
			EXPECT_EQ(hint.default_value.get_int(), c.default_value.get_int());
		}
	}
}

TEST_F(TextureTest, GetAnswersEveryPropertyAndReportsOthers) {
	IRef<Texture_GL> texture(memnew(Texture_GL));
	ReportCapture capture;
	texture->create(5, 6, Image::FORMAT_GRAYSCALE_ALPHA, 22);
	// Only records the path. No load is tried, so the width and height read below are still the 5
	// and 6 given to create.
	texture->set_storage_file("res://a.png");
	// Drops the report that create makes for want of a renderer, so that the check after the reads
	// covers the reads alone.
	capture.clear();
	EXPECT_EQ(texture->get("file").get_string(), "res://a.png");
	EXPECT_EQ(texture->get("flags").get_int(), 22);
	EXPECT_EQ(texture->get("width").get_int(), 5);
	EXPECT_EQ(texture->get("height").get_int(), 6);
	EXPECT_EQ(texture->get("storage_mode").get_int(), 0);
	EXPECT_EQ(texture->get("format").get_string(), "grayscale_alpha");
	Variant image = texture->get("image");
	// The image property has the right type but holds an empty image: pixels are not handed out
	// this way.
	EXPECT_EQ(image.get_type(), Variant::IMAGE);
	EXPECT_TRUE(image.get_image().empty());
	Variant data = texture->get("data");
	EXPECT_EQ(data.get_type(), Variant::BYTE_ARRAY);
	// With no bytes to give, the data is an array of one byte and not an empty one. Code that
	// looks for real content must not take a size above 0 as proof of it.
	EXPECT_EQ(data.get_byte_array().size(), 1);
	EXPECT_TRUE(capture.reports().empty());
	EXPECT_TRUE(texture->get("colour").is_nil());
	EXPECT_EQ(capture.single(), "Method/Function Failed, returning: Variant()");
}

TEST_F(TextureTest, FormatNames) {
	const char *names[] = { "grayscale", "grayscale_alpha", "rgb", "rgba", "indexed", "indexed_alpha" };
	// The index is cast straight to Image::Format, so the names must stand in the order of that
	// enum: 0 is grayscale, 3 is rgba.
	for (int f = 0; f < 6; f++) {
		Texture_GL texture;
		// Lives inside the loop to take in the report that each create makes without a renderer.
		ReportCapture capture;
		texture.create(1, 1, (Image::Format)f, 0);
		EXPECT_EQ(texture.get("format").get_string(), names[f]);
	}
}

TEST_F(TextureTest, SetTakesTheFileAndTheStorageModeAndRefusesTheRest) {
	IRef<Texture_GL> texture(memnew(Texture_GL));
	ReportCapture capture;
	texture->create(2, 2, Image::FORMAT_RGB, 6);
	capture.clear();
	// These values are fixed when the texture is made. Each attempt reports one failure and
	// changes nothing: the flags stay 6 and the width stays 2 although 22 was offered.
	for (const char *name : { "flags", "width", "height", "format", "nonsense" }) {
		SCOPED_TRACE(name);
		texture->set(name, Variant(22));
		EXPECT_EQ(capture.single(), "Method/Function Failed.");
		capture.clear();
	}
	EXPECT_EQ(texture->get_flags(), 6u);
	EXPECT_EQ(texture->get_width(), 2);
	// Unlike the names above, image and data are accepted without a report and then ignored: a 3
	// by 3 image leaves the width at 2.
	texture->set("image", Variant(Image(3, 3, Image::FORMAT_RGB)));
	texture->set("data", Variant(String("bytes")));
	EXPECT_TRUE(capture.reports().empty());
	EXPECT_EQ(texture->get_width(), 2);

	// The same path loads nothing; a built-in texture only records a new one.
	texture->set_storage_file("res://missing.png");
	// No such file exists, so an attempt to load it would have been reported. The silence shows
	// that an unchanged path is skipped before any load.
	texture->set("file", Variant(String("res://missing.png")));
	EXPECT_TRUE(capture.reports().empty());
	texture->set("storage_mode", Variant(1));
	EXPECT_EQ(texture->get_storage_mode(), Texture::STORAGE_BUILT_IN);
	texture->set("file", Variant(String("res://other.png")));
	EXPECT_TRUE(capture.reports().empty());
	EXPECT_EQ(texture->get_file(), "res://other.png");
	EXPECT_EQ(texture->get_width(), 2);
	// A mode outside the two is refused.
	texture->set("storage_mode", Variant(7));
	// The refusal comes before the assignment, so the built-in mode set earlier stays in force.
	EXPECT_EQ(capture.single(), "Condition ' mode != STORAGE_FILE && mode != STORAGE_BUILT_IN ' failed.");
	EXPECT_EQ(texture->get_storage_mode(), Texture::STORAGE_BUILT_IN);
}

TEST_F(TextureTest, SettingANewFileInFileModeLoadsIt) {
	resources.write("wall.png", read_file(RGB_FILE));
	IRef<Texture_GL> texture(memnew(Texture_GL));
	ReportCapture capture;
	// Starts as a 2 by 2 texture with the repeat flag. Setting the path replaces the size with the
	// file's 50 by 77 but passes the current flags on to the new load.
	texture->create(2, 2, Image::FORMAT_RGB, Texture::FLAG_REPEAT);
	texture->set("file", Variant(String("res://wall.png")));
	EXPECT_EQ(texture->get_file(), "res://wall.png");
	EXPECT_EQ(texture->get_width(), 50);
	EXPECT_EQ(texture->get_height(), 77);
	EXPECT_EQ(texture->get_flags(), (unsigned int)Texture::FLAG_REPEAT);
}

TEST_F(TextureTest, TheScriptMethods) {
	IRef<Texture_GL> texture(memnew(Texture_GL));
	List<IAPI::MethodInfo> methods;
	// The list holds only the methods offered to scripts and the editor. needs_presave is answered
	// by call further down but is not among these three.
	texture->get_method_list(&methods);
	ASSERT_EQ(methods.size(), 3);
	EXPECT_EQ(methods[0].name, "import");
	EXPECT_EQ(methods[1].name, "make_local_files");
	EXPECT_EQ(methods[2].name, "make_built_in");
	for (int i = 0; i < 3; i++) {
		// Declared without a return value, yet a call to import does give one: the error code as
		// an integer.
		EXPECT_EQ(methods[i].return_type, Variant::NIL);
	}
	ASSERT_EQ(methods[0].parameters.size(), 2);
	const IAPI::MethodInfo::ParamInfo &path = methods[0].parameters[0];
	EXPECT_EQ(path.name, "path");
	EXPECT_EQ(path.type, Variant::STRING);
	EXPECT_EQ(path.hint.type, IAPI::PropertyHint::HINT_FILE);
	EXPECT_EQ(path.hint.hint, "*.png;*.tga");
	EXPECT_TRUE(path.hint.default_value.is_nil());
	const IAPI::MethodInfo::ParamInfo &flags = methods[0].parameters[1];
	EXPECT_EQ(flags.name, "flags");
	EXPECT_EQ(flags.type, Variant::INT);
	EXPECT_EQ(flags.hint.type, IAPI::PropertyHint::HINT_FLAGS);
	EXPECT_EQ(flags.hint.hint, "Scissor Alpha,Use Mipmaps,Repeat,Compress,Filter,Use as Intensity,Use as Normalmap");
	// The same default as the hint of the flags property, so a texture imported from the editor
	// starts with the flags that the property suggests.
	EXPECT_EQ(flags.hint.default_value.get_int(), 22);
	EXPECT_EQ(methods[1].parameters.size(), 0);
	EXPECT_EQ(methods[2].parameters.size(), 0);

	Variant presave = texture->call("needs_presave", List<Variant>());
	EXPECT_EQ(presave.get_type(), Variant::BOOL);
	EXPECT_TRUE(presave.get_bool());
	ReportCapture capture;
	// The parameter count is checked before either parameter is read. Too few give nil and a
	// report, not an error code.
	EXPECT_TRUE(texture->call("import", List<Variant>()).is_nil());
	EXPECT_EQ(capture.single(), "Condition ' p_params.size()<2 ' failed. returned: Variant()");
	capture.clear();
	// An unknown method gives nil without a report, whereas an unknown property reports a failure.
	EXPECT_TRUE(texture->call("unknown", List<Variant>()).is_nil());
	EXPECT_TRUE(capture.reports().empty());

	resources.write("wall.png", read_file(RGBA_FILE));
	Variant result = texture->call("import", args(Variant(String("res://wall.png")), Variant(4)));
	EXPECT_EQ(result.get_type(), Variant::INT);
	EXPECT_EQ(result.get_int(), (int)OK);
	EXPECT_EQ(texture->get_file(), "res://wall.png");
	EXPECT_EQ(texture->get_flags(), 4u);
	EXPECT_EQ(texture->get_width(), 24);
	capture.clear();
	// A load that fails still answers with an integer, here ERR_FILE_CANT_OPEN, so a caller can
	// tell it from the nil of a malformed call.
	result = texture->call("import", args(Variant(String("res://none.png")), Variant(0)));
	EXPECT_EQ(result.get_int(), (int)ERR_FILE_CANT_OPEN);
}

TEST_F(TextureTest, WithoutADatabaseTheSavingMethodsReport) {
	resources.write("wall.png", read_file(RGBA_FILE));
	IRef<Texture_GL> texture(memnew(Texture_GL));
	ReportCapture capture;
	texture->load(String("res://wall.png"));
	capture.clear();
	// The database is looked for before the mode is changed. With the order reversed, the texture
	// would be left in built-in mode without ever having been saved.
	EXPECT_TRUE(texture->call("make_built_in", List<Variant>()).is_nil());
	EXPECT_EQ(capture.single(), "Condition ' !db ' failed. returned: Variant()");
	EXPECT_EQ(texture->get_storage_mode(), Texture::STORAGE_FILE);
	capture.clear();
	EXPECT_TRUE(texture->call("make_local_files", List<Variant>()).is_nil());
	EXPECT_EQ(capture.single(), "Condition ' !db ' failed. returned: Variant()");
}

TEST_F(TextureTest, BuiltInDataIsTheNamedFileAsItIsWhenRead) {
	std::string png = read_file(RGBA_FILE);
	std::string path = resources.write("wall.png", png);
	IRef<Texture_GL> texture(memnew(Texture_GL));
	ReportCapture capture;
	ASSERT_EQ(texture->load(String(path.c_str())), OK);
	texture->set_storage_mode(Texture::STORAGE_BUILT_IN);
	// In built-in mode the data is read from the named file at the moment it is asked for, so the
	// array matches the PNG byte for byte.
	EXPECT_EQ(to_string(texture->get("data").get_byte_array()), png);
	write_file(path, "replaced");
	// The new content comes through at once, so the bytes are not cached from the first read. They
	// are not checked for being an image either: any content is passed on.
	EXPECT_EQ(to_string(texture->get("data").get_byte_array()), "replaced");
	// Once the file has gone, the bytes the texture was built from.
	std::filesystem::remove(path);
	EXPECT_EQ(to_string(texture->get("data").get_byte_array()), png);
	// A path outside the resources folders that the texture was not loaded
	// from may come from a stored record: it is never read.
	TempFolder elsewhere;
	std::string secret = elsewhere.write("secret.txt", "not to be stored");
	// The path is given in both possible ways, through the property and then through
	// set_storage_file. Either way the data falls back to the bytes of the original load.
	texture->set("file", Variant(String(secret.c_str())));
	EXPECT_EQ(to_string(texture->get("data").get_byte_array()), png);
	texture->set_storage_file(String(secret.c_str()));
	EXPECT_EQ(to_string(texture->get("data").get_byte_array()), png);
}

TEST_F(TextureTest, BuiltInDataAfterANewFileIsThatFile) {
	std::string wall = read_file(RGBA_FILE);
	std::string gray = read_file(GREY_ALPHA_FILE);
	resources.write("wall.png", wall);
	std::string gray_path = resources.write("gray.png", gray);
	// Guards the test itself: were the two files of equal size, the size check below could not
	// tell which one had been read.
	ASSERT_NE(wall.size(), gray.size());
	IRef<Texture_GL> texture(memnew(Texture_GL));
	ReportCapture capture;
	ASSERT_EQ(texture->load(String("res://wall.png")), OK);
	texture->set_storage_mode(Texture::STORAGE_BUILT_IN);
	texture->set("file", Variant(String("res://gray.png")));
	EXPECT_EQ(texture->get_width(), 24) << "a built-in texture only records the new path";
	DVector<Uint8> data = texture->get("data").get_byte_array();
	// The array has exactly the size of the file, with no byte added at the end.
	EXPECT_EQ((uintmax_t)data.size(), std::filesystem::file_size(gray_path));
	EXPECT_EQ(to_string(data), gray);
	std::filesystem::remove(gray_path);
	// The fallback is what the texture was built from, not what was last read: gray.png was
	// returned a moment ago, but the loaded bytes are wall's.
	EXPECT_EQ(to_string(texture->get("data").get_byte_array()), wall) << "gray.png has gone";

	// A texture rebuilt from a stored record reads the file its record names
	// inside the resources folders.
	resources.write("gray.png", gray);
	IRef<Texture_GL> rebuilt = Texture_GL::_iapi_default_instance_func("Texture", stored_record(wall, "res://gray.png", 22));
	ASSERT_FALSE(rebuilt.is_null());
	// The factory leaves the texture in file mode, so the mode is set as a property, as a load
	// from the database does after creation.
	rebuilt->set("storage_mode", Variant(1));
	// The record carries wall's bytes but names gray.png. While that file can be read inside the
	// resources folders it takes precedence over the stored bytes.
	EXPECT_EQ(to_string(rebuilt->get("data").get_byte_array()), gray);
}

TEST_F(TextureTest, ATextureBuiltFromAnImageCarriesNoBytes) {
	std::string secret = resources.write("secret.png", read_file(RGB_FILE));
	IRef<Texture_GL> texture(memnew(Texture_GL));
	ReportCapture capture;
	// Made from pixels, so there are no file bytes to fall back on and no path that was loaded.
	texture->load(patterned_image(2, 2, Image::FORMAT_RGB));
	texture->set_storage_file(String(secret.c_str()));
	texture->set("storage_mode", Variant(1));
	// The file exists, but the path was only recorded and never loaded from, so its content is
	// left out and the one-byte array is returned.
	EXPECT_EQ(texture->get("data").get_byte_array().size(), 1);
}

TEST_F(TextureTest, AFailedSwitchToFileModeKeepsTheTextureAsItWas) {
	std::string png = read_file(RGBA_FILE);
	IRef<Texture_GL> texture(memnew(Texture_GL));
	ReportCapture capture;
	// Built from bytes in memory with flags 6, so there is no file behind it until a path is
	// recorded below.
	ASSERT_EQ(texture->load(to_dvector(png), 6), OK);
	texture->set_storage_mode(Texture::STORAGE_BUILT_IN);
	texture->set_storage_file("res://gone.png");
	capture.clear();
	// Going to file mode loads the recorded file first and changes the mode only if that works.
	// Here gone.png does not exist yet.
	texture->set_storage_mode(Texture::STORAGE_FILE);
	// One failure is reported twice on its way up: first where the error code is returned, then in
	// the caller, which returns nothing.
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "Condition ' err != OK ' failed. returned: err",
									   "Condition ' err != OK ' failed." }));
	// A failed load must not empty the texture: mode, size, format and the original bytes are all
	// still there, so it can be saved as before.
	EXPECT_EQ(texture->get_storage_mode(), Texture::STORAGE_BUILT_IN);
	EXPECT_EQ(texture->get_width(), 24);
	EXPECT_EQ(texture->get_format(), Image::FORMAT_RGBA);
	EXPECT_EQ(to_string(texture->get("data").get_byte_array()), png);

	// A reload that works switches, with the file's pixels.
	resources.write("gone.png", read_file(RGB_FILE));
	texture->set_storage_mode(Texture::STORAGE_FILE);
	EXPECT_EQ(texture->get_storage_mode(), Texture::STORAGE_FILE);
	EXPECT_EQ(texture->get_width(), 50);
	// The flags are not part of the file. The reload passes on the 6 of the first load.
	EXPECT_EQ(texture->get_flags(), 6u);
}

// Walks down the order in which the factory tries its parameters: stored bytes, then the file,
// then format with width and height, and last a texture without storage. Each block takes away
// what the one before it relied on.
TEST_F(TextureTest, TheFactoryTakesTheFirstFormItsParametersAllow) {
	std::string png = read_file(RGBA_FILE);
	resources.write("wall.png", read_file(RGB_FILE));
	ReportCapture capture;
	{
		IRef<Texture_GL> t = Texture_GL::_iapi_default_instance_func("Texture", stored_record(png, "res://elsewhere.png", 4));
		ASSERT_FALSE(t.is_null());
		// 24 is the width of the image in the record. The named file does not exist, and its path
		// is recorded without being opened.
		EXPECT_EQ(t->get_width(), 24) << "built from the stored bytes";
		EXPECT_EQ(t->get_file(), "res://elsewhere.png");
		EXPECT_EQ(t->get_flags(), 4u);
		EXPECT_EQ(t->get_storage_mode(), Texture::STORAGE_FILE) << "the data block sets the mode";
	}
	{
		// Mode 1 with empty data falls through to the file.
		Table<String, Variant> p;
		p.set("data", Variant(Variant::BYTE_ARRAY, 0));
		p.set("storage_mode", Variant(1));
		p.set("file", Variant(String("res://wall.png")));
		p.set("flags", Variant(2));
		IRef<Texture_GL> t = Texture_GL::_iapi_default_instance_func("Texture", p);
		// 50 is the width of wall.png on disk, so the empty byte array was passed over even though
		// the mode asked for built in.
		EXPECT_EQ(t->get_width(), 50);
		EXPECT_EQ(t->get_file(), "res://wall.png");
		EXPECT_EQ(t->get_flags(), 2u);
	}
	{
		// Then to the format, any unknown name giving rgba.
		Table<String, Variant> p;
		p.set("storage_mode", Variant(1));
		p.set("format", Variant(String("purple")));
		p.set("width", Variant(3));
		p.set("height", Variant(5));
		p.set("flags", Variant(0));
		IRef<Texture_GL> t = Texture_GL::_iapi_default_instance_func("Texture", p);
		EXPECT_EQ(t->get_format(), Image::FORMAT_RGBA);
		EXPECT_EQ(t->get_width(), 3);
		EXPECT_EQ(t->get_height(), 5);
		// Only the format changes. The same table is used again, so the earlier result for
		// "purple" came from the name alone.
		p.set("format", Variant(String("grayscale_alpha")));
		t = Texture_GL::_iapi_default_instance_func("Texture", p);
		EXPECT_EQ(t->get_format(), Image::FORMAT_GRAYSCALE_ALPHA);
	}
	{
		// Nothing to go on: no storage at all.
		IRef<Texture_GL> t = Texture_GL::_iapi_default_instance_func("Texture", Table<String, Variant>());
		// Even an empty table gives an object, so a load from the database does not fail for want
		// of parameters.
		ASSERT_FALSE(t.is_null());
		EXPECT_FALSE(t->is_active());
		EXPECT_EQ(t->get_width(), 0);
	}
}

TEST_F(TextureTest, TheFactoryLoadsOnlyPathsInsideTheResourceFolders) {
	std::string outside = resources.write("outside.png", read_file(RGB_FILE));
	// An absolute path and two that climb out with "..". In the last one the first ".." only
	// undoes "textures" and the second leaves the folder.
	for (const std::string &path : { outside, std::string("res://../outside.png"), std::string("textures/../../x.png") }) {
		SCOPED_TRACE(path);
		Table<String, Variant> p;
		p.set("file", Variant(String(path.c_str())));
		p.set("flags", Variant(0));
		ReportCapture capture;
		IRef<Texture_GL> t = Texture_GL::_iapi_default_instance_func("Texture", p);
		ASSERT_FALSE(t.is_null());
		// Only the first report is compared, as the failed load may add its own after it.
		EXPECT_EQ(capture.texts()[0], "Condition ' !GlobalVars::is_path_confined(path) ' failed.");
		EXPECT_EQ(t->get_width(), 8) << "the placeholder of a failed load";
		// The refused path is still recorded, so saving the texture again does not lose the name,
		// although the pixels are only a placeholder 8 wide.
		EXPECT_EQ(t->get_file(), String(path.c_str()));
	}
}

// A texture object stored in SQLite and rebuilt by a fresh store.
class TexturesInSQLite : public TextureTest {
protected:
	// The database has a folder of its own, apart from the resources, so the checks on copied
	// files do not come across it.
	TempFolder tmp;
	std::string db_file;

	void SetUp() override {
		TextureTest::SetUp();
		// Comes after the base SetUp because the type is registered on the store, which must exist
		// by then.
		register_texture_type();
		db_file = tmp / "objects.db";
	}

	IRef<Texture_GL> reload(const char *p_path) {
		// A fresh store: nothing of the saved object is alive in it.
		memdelete(store);
		// Registrations go with the store they were made on, so the texture type has to be
		// registered again before anything can be loaded.
		store = memnew(IAPI_Persist(nullptr));
		register_texture_type();
		// Open only for this one load. The texture must have everything it needs by the time the
		// function returns.
		SQLiteDatabase database(db_file, false);
		return store->load(p_path);
	}
};

TEST_F(TexturesInSQLite, AFileModeTextureStoresItsPathAndFlags) {
	resources.write("textures/wall.png", read_file(RGB_FILE));
	ReportCapture capture;
	{
		SQLiteDatabase database(db_file);
		IRef<Texture_GL> texture(memnew(Texture_GL));
		ASSERT_EQ(texture->load(String("tex://wall.png"), 20), OK);
		ASSERT_EQ(store->save(IAPIRef(texture), "textures/wall.png"), OK);
	}
	// Run after the database object has gone out of scope. The tool puts a bar between columns and
	// ends each row with a newline, so this also proves there is just one row. The stored path has
	// gained a leading slash.
	EXPECT_EQ(test_support::sqlite3_tool(db_file, "SELECT path, type FROM objects"), "/textures/wall.png|Texture\n");
	IRef<Texture_GL> back = reload("textures/wall.png");
	ASSERT_FALSE(back.is_null());
	EXPECT_EQ(back->get_file(), "tex://wall.png");
	EXPECT_EQ(back->get_flags(), 20u);
	EXPECT_EQ(back->get_storage_mode(), Texture::STORAGE_FILE);
	// The size and format come from reading the file again. Were the PNG gone by now, the path and
	// flags alone could not give them back.
	EXPECT_EQ(back->get_width(), 50);
	EXPECT_EQ(back->get_height(), 77);
	EXPECT_EQ(back->get_format(), Image::FORMAT_RGB);
}

TEST_F(TexturesInSQLite, ABuiltInTextureComesBackFromItsBytesWhenTheFileIsGone) {
	std::string png = read_file(RGBA_FILE);
	std::filesystem::create_directory(resources / "pics");
	std::string source = resources.write("pics/wall.png", png);
	ReportCapture capture;
	{
		SQLiteDatabase database(db_file);
		IRef<Texture_GL> texture(memnew(Texture_GL));
		ASSERT_EQ(texture->load(String(source.c_str()), 16), OK);
		// Switches the mode and saves in one step. No path is passed: the object goes under
		// textures/ with the plain name of its file, so pics/wall.png is found again as
		// textures/wall.png.
		texture->call("make_built_in", List<Variant>());
		EXPECT_EQ(texture->get_file(), String(source.c_str()));
	}
	// Removed before the reload, so the pixels checked below can only come from the database.
	std::filesystem::remove(source);
	IRef<Texture_GL> back = reload("textures/wall.png");
	ASSERT_FALSE(back.is_null());
	EXPECT_EQ(back->get_storage_mode(), Texture::STORAGE_BUILT_IN);
	EXPECT_EQ(back->get_file(), String(source.c_str()));
	EXPECT_EQ(back->get_flags(), 16u);
	EXPECT_EQ(back->get_width(), 24);
	EXPECT_EQ(back->get_format(), Image::FORMAT_RGBA);
	EXPECT_EQ(to_string(back->get("data").get_byte_array()), png);

	// Saved again without its file, it keeps its bytes.
	{
		SQLiteDatabase database(db_file, false);
		// The source file is gone by now, so this save has to take its bytes from those the
		// texture was rebuilt from.
		ASSERT_EQ(store->save(IAPIRef(back), "textures/again.png"), OK);
	}
	// Releases the texture before reload deletes the store, so that nothing of the first round is
	// alive when the second copy is loaded.
	back = IRef<Texture_GL>();
	IRef<Texture_GL> again = reload("textures/again.png");
	ASSERT_FALSE(again.is_null());
	EXPECT_EQ(again->get_width(), 24);
	EXPECT_EQ(to_string(again->get("data").get_byte_array()), png);
}

TEST_F(TexturesInSQLite, MakingABuiltInTextureBuiltInSavesNothing) {
	ReportCapture capture;
	SQLiteDatabase database(db_file);
	IRef<Texture_GL> texture(memnew(Texture_GL));
	texture->load(to_dvector(read_file(RGBA_FILE)));
	texture->set_storage_mode(Texture::STORAGE_BUILT_IN);
	// The mode is already built in, so the call returns early and saves nothing. The database is
	// open, so the count of 0 is not due to having nowhere to write.
	EXPECT_TRUE(texture->call("make_built_in", List<Variant>()).is_nil());
	EXPECT_EQ(test_support::sqlite3_tool(db_file, "SELECT count(*) FROM objects"), "0\n");
}

// make_local_files runs in the scratch folder, where an operating-system
// path such as C:\pics\wall.png is a file name like any other.
class LocalFiles : public TexturesInSQLite {
protected:
	// The working directory belongs to the whole process, so it is kept here and put back for the
	// tests that follow.
	std::string old_cwd;

	void SetUp() override {
		TexturesInSQLite::SetUp();
		old_cwd = std::filesystem::current_path().string();
		std::filesystem::current_path(resources.path());
	}
	void TearDown() override {
		// Put back before the base TearDown, so that the scratch folder is no longer the working
		// directory when the fixture is taken down.
		std::filesystem::current_path(old_cwd);
		TexturesInSQLite::TearDown();
	}
	// Lists the paths of all saved objects, one to a line in a fixed order. An empty string means
	// that nothing was saved.
	std::string stored_paths() { return test_support::sqlite3_tool(db_file, "SELECT path FROM objects ORDER BY path"); }
};

TEST_F(LocalFiles, AnImportedFileOfTheSystemIsCopiedIntoTheTextureFolder) {
	std::string png = read_file(RGBA_FILE);
	resources.write("C:\\pics\\wall.png", png);
	ReportCapture capture;
	SQLiteDatabase database(db_file);
	IRef<Texture_GL> texture(memnew(Texture_GL));
	ASSERT_EQ(texture->load(String("C:\\pics\\wall.png")), OK);
	capture.clear();
	EXPECT_TRUE(texture->call("make_local_files", List<Variant>()).is_nil());
	EXPECT_TRUE(capture.reports().empty()) << capture.texts()[0];
	EXPECT_EQ(read_file(resources / "textures/wall.png"), png);
	EXPECT_EQ(texture->get_file(), "tex://wall.png");
	EXPECT_EQ(stored_paths(), "/textures/wall.png\n");
}

TEST_F(LocalFiles, ATextureAlreadyInTheFolderIsSavedUnderItsName) {
	std::filesystem::create_directory(resources / "textures/stone");
	resources.write("textures/stone/wall.png", read_file(RGBA_FILE));
	ReportCapture capture;
	SQLiteDatabase database(db_file);
	IRef<Texture_GL> texture(memnew(Texture_GL));
	ASSERT_EQ(texture->load(String("tex://stone/wall.png")), OK);
	texture->call("make_local_files", List<Variant>());
	EXPECT_EQ(texture->get_file(), "tex://stone/wall.png");
	EXPECT_FALSE(std::filesystem::exists(resources / "textures/wall.png")) << "nothing copied";
	EXPECT_EQ(stored_paths(), "/textures/wall.png\n");
}

TEST_F(LocalFiles, AnotherThreeLetterSchemeSavesUnderTheStoredPath) {
	resources.write("wall.png", read_file(RGBA_FILE));
	ReportCapture capture;
	SQLiteDatabase database(db_file);
	IRef<Texture_GL> texture(memnew(Texture_GL));
	ASSERT_EQ(texture->load(String("res://wall.png")), OK);
	// Gives the texture a stored path before the call. make_local_files then saves it there again,
	// so the database still has one row and no entry under textures.
	ASSERT_EQ(store->save(IAPIRef(texture), "walls/first"), OK);
	texture->call("make_local_files", List<Variant>());
	EXPECT_EQ(texture->get_file(), "res://wall.png");
	EXPECT_EQ(stored_paths(), "/walls/first\n");
}

TEST_F(LocalFiles, AFileNamedByAStoredRecordIsNeverCopied) {
	std::string secret = resources.write("private.png", read_file(RGB_FILE));
	ReportCapture capture;
	SQLiteDatabase database(db_file);
	// Built in from stored bytes, naming a file of this machine.
	IRef<Texture_GL> texture = Texture_GL::_iapi_default_instance_func("Texture", stored_record(read_file(RGBA_FILE), secret, 0));
	texture->set_storage_mode(Texture::STORAGE_BUILT_IN);
	capture.clear();
	texture->call("make_local_files", List<Variant>());
	// A copy is made only if the current path is the one the texture was really loaded from. This
	// texture was built from the record's bytes, so no imported path exists and the named file is
	// left alone.
	EXPECT_EQ(capture.texts().back(), "Condition ' imported_file.empty() || file != imported_file ' failed.");
	EXPECT_FALSE(std::filesystem::exists(resources / "textures/private.png"));
	EXPECT_EQ(texture->get_file(), String(secret.c_str()));
	// The refusal also skips the save: without a copy, no object is written.
	EXPECT_EQ(stored_paths(), "");

	// A path recorded by set_storage_file was not imported either.
	IRef<Texture_GL> recorded(memnew(Texture_GL));
	recorded->load(patterned_image(2, 2, Image::FORMAT_RGB));
	recorded->set_storage_file(String(secret.c_str()));
	capture.clear();
	// Here the pixels came from an image and the path was set by hand, which leads to the same
	// refusal as the path from a record.
	recorded->call("make_local_files", List<Variant>());
	EXPECT_EQ(capture.texts().back(), "Condition ' imported_file.empty() || file != imported_file ' failed.");
	EXPECT_FALSE(std::filesystem::exists(resources / "textures/private.png"));
}

TEST_F(LocalFiles, NamesThatAreNoPlainFileNameAreRefused) {
	ReportCapture capture;
	SQLiteDatabase database(db_file);
	for (const char *path : { "pics/", "pics/.", "pics/..", "C:wall.png", "tex://stone/", "tex://.." }) {
		SCOPED_TRACE(path);
		IRef<Texture_GL> texture(memnew(Texture_GL));
		// None of these can be loaded, but the path is recorded all the same, which is what lets
		// the name check be reached.
		texture->load(String(path));
		capture.clear();
		texture->call("make_local_files", List<Variant>());
		EXPECT_EQ(capture.texts().back(), "Condition ' !is_plain_file_name(name) ' failed.");
		EXPECT_EQ(texture->get_file(), String(path));
	}
	EXPECT_EQ(stored_paths(), "");
	// Neither a file nor a folder was created on the way to the refusal, so the name is judged
	// before anything is written.
	EXPECT_TRUE(std::filesystem::is_empty(resources / "textures"));
}
