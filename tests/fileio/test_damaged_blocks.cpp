// Damaged property blocks in both object databases: a name that does not decode and an end marker before the block's end are errors, and every cut or damaged copy of a stored object loads whole, as its documented partial result, or not at all.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "fileio/deserializer_buffer.h"
#include "fileio/deserializer_file.h"
#include "fileio/file_db_sweep.h"
#include "fileio/iapi_db_file.h"
#include "fileio/iapi_db_sql.h"
#include "fileio/iapi_db_test_helpers.h"
#include "fileio/sql_client_sqlite.h"
#include "fileio/variant_serialize.h"
#include "os/access_owner.h"
#include "fileio/sqlite_db_test.h"
#include "fileio/test_serializer_files.h"
#include "support/damaged_copies.h"

using namespace iapi_db_test;
using test_support::DamagedCopy;
using test_support::Losses;
using test_support::ReportCapture;

namespace {

std::string as_text(const Bytes &p_bytes) {
	return std::string(p_bytes.begin(), p_bytes.end());
}

Bytes bytes_in(const std::string &p_text) {
	return Bytes(p_text.begin(), p_text.end());
}

// A text in the form's string layout: memory form counts and ends with a 0.
std::string text_field(const std::string &p_text, bool p_memory) {
	return as_text(p_memory ? test_files::mstr(p_text) : test_files::fstr(p_text));
}

std::string u32_text(uint32_t p_value) {
	return as_text(u32(p_value));
}

// A value's byte form, laid out here from the format: a type byte and its
// payload, for the kinds the stored objects below hold.
std::string value_field(const Variant &p_value, bool p_memory) {
	switch (p_value.get_type()) {
		case Variant::INT:
			return std::string(1, (char)Variant::INT) + u32_text((uint32_t)p_value.get_int());
		case Variant::REAL: {
			double d = p_value.get_real();
			uint64_t bits;
			memcpy(&bits, &d, sizeof(bits));
			std::string out(1, (char)Variant::REAL);
			for (int i = 0; i < 8; i++) {
				out += (char)(uint8_t)(bits >> (8 * i));
			}
			return out;
		}
		case Variant::STRING:
			return std::string(1, (char)Variant::STRING) + text_field(p_value.get_string().utf8().get_data(), p_memory);
		default:
			ADD_FAILURE() << "no layout here for type " << (int)p_value.get_type();
			return std::string();
	}
}

// One name and value of a block, and where their bytes lie in the file that
// holds the block.
struct Field {
	std::string name;
	Variant value;
	size_t name_begin, value_begin, value_end;
};

// A block of names and values and its fields, laid out from the format; the
// type name in front for a property block, none for creation parameters.
struct Block {
	std::string bytes;
	std::vector<Field> fields;

	Block(const std::string *p_type, const std::vector<std::pair<std::string, Variant> > &p_pairs, bool p_memory) {
		if (p_type) {
			bytes += text_field(*p_type, p_memory);
		}
		for (const auto &pair : p_pairs) {
			Field f{ pair.first, pair.second, bytes.size(), 0, 0 };
			bytes += text_field(pair.first, p_memory);
			f.value_begin = bytes.size();
			bytes += value_field(pair.second, p_memory);
			f.value_end = bytes.size();
			fields.push_back(f);
		}
		bytes += text_field("", p_memory);
	}
	// The block as it lies at p_offset of its file.
	Block &at(size_t p_offset) {
		for (Field &f : fields) {
			f.name_begin += p_offset;
			f.value_begin += p_offset;
			f.value_end += p_offset;
		}
		return *this;
	}
};

// What the stored objects hold: a level record, its size a creation parameter.
const int SIZE = 3;
const std::vector<std::pair<std::string, Variant> > SIZE_PARAM = { { "size", Variant(SIZE) } };

IAPIRef level_record() {
	SizedData *record = memnew(SizedData);
	record->size = SIZE;
	IAPIRef obj(record);
	obj->set("time", Variant(12.5));
	obj->set("level", Variant(3));
	obj->set("name", Variant("Cavern"));
	return obj;
}

// The stored properties in the order the object lists them, as its block
// must hold them.
std::vector<std::pair<std::string, Variant> > stored_values(const IAPIRef &p_obj, unsigned int p_usage) {
	List<IAPI::PropertyInfo> list;
	p_obj->get_property_list(&list);
	std::vector<std::pair<std::string, Variant> > values;
	for (const List<IAPI::PropertyInfo>::Iterator *it = list.begin(); it; it = it->next()) {
		if (it->get().usage_flags & p_usage) {
			values.push_back({ it->get().path.utf8().get_data(), p_obj->get(it->get().path) });
		}
	}
	return values;
}

// Why a read that answered OK gave back less than the block held, or "":
// every name the damage left alone must be there, and hold what was stored
// unless the damage lay in its value. A name the damage touched may be lost
// (renamed to another valid name, it only loses that value).
std::string loss(const std::vector<Field> &p_fields, const DamagedCopy &p_damage, const std::function<Variant(const std::string &)> &p_get) {
	for (const Field &f : p_fields) {
		if (p_damage.touches(f.name_begin, f.value_begin)) {
			continue;
		}
		Variant got = p_get(f.name);
		if (got.get_type() == Variant::NIL) {
			return "\"" + f.name + "\" is lost";
		}
		if (!p_damage.touches(f.value_begin, f.value_end) && hex(memory_bytes(got)) != hex(memory_bytes(f.value))) {
			return "\"" + f.name + "\" reads " + std::string(got.get_string().utf8().get_data());
		}
	}
	return "";
}

Variant value_of(const IAPIRef &p_obj, const std::string &p_name) {
	ReportCapture reports; // a property bag reports a name it lacks
	return p_obj->get(ustr(p_name));
}

// The level record read back with its name "time" renamed "tAme": the value
// stays under the new name, and the other values as stored.
void expect_time_renamed(const IAPIRef &p_obj) {
	EXPECT_EQ(value_of(p_obj, "time").get_type(), Variant::NIL);
	EXPECT_EQ(value_of(p_obj, "tAme").get_real(), 12.5);
	EXPECT_EQ(value_of(p_obj, "level").get_int(), 3);
	EXPECT_EQ(str(value_of(p_obj, "name").get_string()), "Cavern");
}

Variant value_in(const Table<String, Variant> &p_params, const std::string &p_name) {
	const Variant *v = p_params.getptr(ustr(p_name));
	return v ? *v : Variant();
}

// The bytes of a text and the same with one byte set.
std::string with_byte(std::string p_bytes, size_t p_at, uint8_t p_value) {
	p_bytes[p_at] = (char)p_value;
	return p_bytes;
}

/* The file database */

std::string header_name(const std::string &p_text) {
	return u32_text((uint32_t)p_text.size() + 1) + p_text + std::string(1, '\0');
}

// An object file as it reads descrambled, and where its two blocks lie.
struct ObjectFile {
	std::string bytes;
	Block params, data;

	ObjectFile(const std::string &p_path, const std::string &p_type, const IAPIRef &p_obj) :
			params(nullptr, SIZE_PARAM, false), data(&p_type, stored_values(p_obj, IAPI::PropertyInfo::USAGE_SERIALIZE), false) {
		bytes = "CXID" + header_name(p_path) + header_name(p_type) + u32_text(0);
		bytes += u32_text((uint32_t)params.bytes.size());
		params.at(bytes.size());
		bytes += params.bytes;
		bytes += u32_text((uint32_t)data.bytes.size());
		data.at(bytes.size());
		bytes += data.bytes;
	}
};

class DamagedFileDB : public FileDBTest {
protected:
	int id = -1;

	std::string object_path() const { return FileDBTest::object_path(id); }
	// The level record saved by the database, and its file as laid out here.
	ObjectFile save_record() {
		IAPIRef record = level_record();
		EXPECT_EQ(db->save(record, "levels/cavern"), OK);
		id = record->get_ID();
		ObjectFile file("levels/cavern", "SizedData", record);
		EXPECT_EQ(hex(bytes_in(scramble(test_support::read_file(object_path())))), hex(bytes_in(file.bytes)))
				<< "the database wrote the layout";
		return file;
	}
	Error load_into(IAPIRef &r_obj) {
		r_obj = IAPIRef(memnew(SizedData));
		ReportCapture reports;
		return db->load(r_obj, id);
	}
};

TEST_F(DamagedFileDB, ANameThatDoesNotDecodeIsDamageWhileARenamedOneLosesOnlyItsValue) {
	ObjectFile file = save_record();
	size_t time = test_support::unique_offset(file.bytes, text_field("time", false));
	ASSERT_NE(time, std::string::npos);
	size_t second_letter = time + 4 + 1;

	write_file(object_path(), scramble(with_byte(file.bytes, second_letter, 0xAA)));
	IAPIRef obj;
	EXPECT_EQ(load_into(obj), ERR_FILE_CORRUPT) << "a name that is no UTF-8";
	EXPECT_EQ(obj->get_ID(), -1);

	write_file(object_path(), scramble(with_byte(file.bytes, second_letter, 0x41)));
	ASSERT_EQ(load_into(obj), OK) << "a name renamed to another valid one";
	expect_time_renamed(obj);
}

// The name "time" with its last letter set to 0 would read as "tim", its
// value lost; the type name of the file's head likewise.
TEST_F(DamagedFileDB, AZeroInsideAStoredNameIsDamage) {
	ObjectFile file = save_record();
	size_t time = test_support::unique_offset(file.bytes, text_field("time", false));
	size_t type = test_support::unique_offset(file.bytes, header_name("SizedData"));
	ASSERT_NE(time, std::string::npos);
	ASSERT_NE(type, std::string::npos);
	// (A load into a given object reads the block alone; the store asks the
	// type first.)
	const struct Case {
		const char *what;
		size_t at;
		Error load, type;
	} cases[] = {
		{ "a property name's last letter", time + 4 + 3, ERR_FILE_CORRUPT, OK },
		{ "a property name's first letter", time + 4, ERR_FILE_CORRUPT, OK },
		{ "the type name's last letter", type + 4 + 8, OK, ERR_FILE_CORRUPT },
		{ "the type name's terminator moved forward", type + 4 + 5, OK, ERR_FILE_CORRUPT },
	};
	for (const Case &c : cases) {
		write_file(object_path(), scramble(with_byte(file.bytes, c.at, 0)));
		IAPIRef obj;
		EXPECT_EQ(load_into(obj), c.load) << c.what;
		String type_name;
		ReportCapture reports;
		EXPECT_EQ(db->get_type(id, type_name), c.type) << c.what;
		EXPECT_TRUE(store->load(id).is_null()) << c.what;
	}
}

TEST_F(DamagedFileDB, AnEndMarkerBeforeEitherBlocksEndIsDamage) {
	ObjectFile file = save_record();
	// The first name's length set to 0: an end marker that the block's other
	// names follow; the same in the creation parameters, which the data follows.
	struct Case {
		const char *what;
		size_t length_at;
		bool load_fails, params_fail;
	} cases[] = {
		{ "a property name's length damaged to 0", file.data.fields[0].name_begin, true, false },
		{ "a creation parameter name's length damaged to 0", file.params.fields[0].name_begin, false, true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		write_file(object_path(), scramble(with_byte(file.bytes, c.length_at, 0)));
		IAPIRef obj;
		EXPECT_EQ(load_into(obj), c.load_fails ? ERR_FILE_CORRUPT : OK);
		Table<String, Variant> params;
		ReportCapture reports;
		EXPECT_EQ(db->get_creation_params(id, params), c.params_fail ? ERR_FILE_CORRUPT : OK);
	}
}

// Every cut length and every byte of the head damaged: the property block
// through load and the creation parameters through get_creation_params.
TEST_F(DamagedFileDB, EveryCutOrDamagedObjectFileLoadsWholeOrNotAtAll) {
	ObjectFile file = save_record();
	Losses loads, params;
	for (const DamagedCopy &copy : test_support::damaged_copies(file.bytes)) {
		write_file(object_path(), scramble(copy.bytes));
		IAPIRef obj;
		Error err = load_into(obj);
		loads.check(copy, err, err == OK ? loss(file.data.fields, copy, [&](const std::string &p_name) { return value_of(obj, p_name); }) : "");
		Table<String, Variant> read;
		ReportCapture reports;
		err = db->get_creation_params(id, read);
		params.check(copy, err, err == OK ? loss(file.params.fields, copy, [&](const std::string &p_name) { return value_in(read, p_name); }) : "");
	}
	EXPECT_TRUE(loads.found.empty()) << "load: " << loads.text();
	EXPECT_TRUE(params.found.empty()) << "get_creation_params: " << params.text();
}

/* The SQL database */

class DamagedSqlDB : public SQLiteDBTest {
protected:
	int id = -1;

	// The level record saved by the database; its two blobs as laid out here,
	// checked against what the sqlite3 tool reads.
	std::pair<Block, Block> save_record() {
		IAPIRef record = level_record();
		EXPECT_EQ(db->save(record, "levels/cavern"), OK);
		id = record->get_ID();
		std::string type = "SizedData";
		Block params(nullptr, SIZE_PARAM, true);
		Block data(&type, stored_values(record, IAPI::PropertyInfo::USAGE_DATABASE), true);
		EXPECT_EQ(tool("SELECT hex(data), hex(creation_params) FROM objects WHERE id=" + std::to_string(id)),
				hex(bytes_in(data.bytes)) + "|" + hex(bytes_in(params.bytes)) + "\n");
		return { params, data };
	}
	void set_blob(const char *p_column, const std::string &p_bytes) {
		tool(std::string("UPDATE objects SET ") + p_column + "=x'" + hex(bytes_in(p_bytes)) + "'");
	}
	Error load_into(IAPIRef &r_obj) {
		r_obj = IAPIRef(memnew(SizedData));
		ReportCapture reports;
		return db->load(r_obj, id);
	}
	Error params_into(Table<String, Variant> &r_params) {
		ReportCapture reports;
		return db->get_creation_params(id, r_params);
	}
};

TEST_F(DamagedSqlDB, ANameThatDoesNotDecodeIsDamageWhileARenamedOneLosesOnlyItsValue) {
	Block data = save_record().second;
	size_t time = test_support::unique_offset(data.bytes, text_field("time", true));
	ASSERT_NE(time, std::string::npos);
	size_t second_letter = time + 4 + 1;

	set_blob("data", with_byte(data.bytes, second_letter, 0xAA));
	IAPIRef obj;
	EXPECT_EQ(load_into(obj), ERR_FILE_CORRUPT) << "a name that is no UTF-8";
	EXPECT_EQ(obj->get_ID(), -1);

	set_blob("data", with_byte(data.bytes, second_letter, 0x41));
	ASSERT_EQ(load_into(obj), OK) << "a name renamed to another valid one";
	expect_time_renamed(obj);
}

// The name "time" with a letter set to 0 (a 0 before the last counted byte
// of the memory form), or its terminator set to a letter; a type column
// whose text holds a 0.
TEST_F(DamagedSqlDB, AZeroInsideAStoredNameOrAMissingTerminatorIsDamage) {
	Block data = save_record().second;
	size_t time = test_support::unique_offset(data.bytes, text_field("time", true));
	ASSERT_NE(time, std::string::npos);
	const struct Case {
		const char *what;
		size_t at;
		uint8_t value;
	} cases[] = {
		{ "the last letter set to 0", time + 4 + 3, 0 },
		{ "the first letter set to 0", time + 4, 0 },
		{ "the terminator set to a letter", time + 4 + 4, 'e' },
	};
	for (const Case &c : cases) {
		set_blob("data", with_byte(data.bytes, c.at, c.value));
		IAPIRef obj;
		EXPECT_EQ(load_into(obj), ERR_FILE_CORRUPT) << c.what;
	}
	set_blob("data", data.bytes);
	tool("UPDATE objects SET type=CAST(x'53697A6564004461746161' AS TEXT)");
	EXPECT_EQ(tool("SELECT length(CAST(type AS BLOB)) FROM objects"), "11\n");
	String type_name;
	ReportCapture reports;
	EXPECT_EQ(db->get_type(id, type_name), ERR_FILE_CORRUPT) << "a type text holding a 0";
}

// A row whose blob the database holds as zeros (a zero blob, as a WAL frame
// written over the row may leave it) reads an empty type name and an end
// marker with the rest of the blob after it; so does one whose first name's
// length is damaged to 0. A stream that holds two blocks one after another,
// as a script may write them, still reads both.
TEST_F(DamagedSqlDB, AnEndMarkerBeforeTheBlobsEndIsDamage) {
	std::pair<Block, Block> blobs = save_record();
	const Block &params = blobs.first, &data = blobs.second;
	struct Case {
		const char *what;
		std::string update;
		bool load_fails, params_fail;
	} cases[] = {
		{ "a zero blob of the data's length", "UPDATE objects SET data=zeroblob(length(data))", true, false },
		{ "a zero blob of the parameters' length", "UPDATE objects SET creation_params=zeroblob(length(creation_params))",
				false, true },
		{ "a property name's length damaged to 0",
				"UPDATE objects SET data=x'" + hex(bytes_in(with_byte(data.bytes, data.fields[0].name_begin, 0))) + "'",
				true, false },
		{ "the data followed by a byte", "UPDATE objects SET data=x'" + hex(bytes_in(data.bytes + std::string(1, '\0'))) + "'", true, false },
		{ "the parameters followed by a second end marker",
				"UPDATE objects SET creation_params=x'" + hex(bytes_in(params.bytes + text_field("", true))) + "'", false, true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		set_blob("data", data.bytes);
		set_blob("creation_params", params.bytes);
		tool(c.update);
		IAPIRef obj;
		EXPECT_EQ(load_into(obj), c.load_fails ? ERR_FILE_CORRUPT : OK);
		if (!c.load_fails) {
			EXPECT_EQ(value_of(obj, "level").get_int(), 3);
		}
		Table<String, Variant> read;
		EXPECT_EQ(params_into(read), c.params_fail ? ERR_FILE_CORRUPT : OK);
	}

	std::string twice = data.bytes + data.bytes;
	DeserializerBuffer stream((const uint8_t *)twice.data(), (int)twice.size());
	for (int i = 0; i < 2; i++) {
		IAPIRef obj(memnew(SizedData));
		EXPECT_EQ(obj->deserialize(&stream), OK) << "block " << i;
		EXPECT_EQ(value_of(obj, "level").get_int(), 3) << "block " << i;
	}
	EXPECT_EQ(stream.get_bytes_left(), 0u);
}

// Each blob cut at every length and damaged in every byte of its head, as
// the row holds it. (Cuts and a damaged head of the SQLite file itself do not
// reach the blobs: SQLite finds a cut file malformed, and no row lies in the
// file's head.)
TEST_F(DamagedSqlDB, EveryCutOrDamagedBlobLoadsWholeOrNotAtAll) {
	std::pair<Block, Block> blobs = save_record();
	sqlite3 *connection = nullptr;
	ASSERT_EQ(sqlite3_open(db_file.c_str(), &connection), SQLITE_OK);
	auto put = [&](const char *p_column, const std::string &p_bytes) {
		sqlite3_stmt *update = nullptr;
		std::string sql = std::string("UPDATE objects SET ") + p_column + "=? WHERE id=?";
		ASSERT_EQ(sqlite3_prepare_v2(connection, sql.c_str(), -1, &update, nullptr), SQLITE_OK);
		sqlite3_bind_blob(update, 1, p_bytes.data(), (int)p_bytes.size(), SQLITE_TRANSIENT);
		sqlite3_bind_int(update, 2, id);
		EXPECT_EQ(sqlite3_step(update), SQLITE_DONE);
		sqlite3_finalize(update);
	};
	Losses loads, reads;
	for (const DamagedCopy &copy : test_support::damaged_copies(blobs.second.bytes)) {
		put("data", copy.bytes);
		IAPIRef obj;
		Error err = load_into(obj);
		loads.check(copy, err, err == OK ? loss(blobs.second.fields, copy, [&](const std::string &p_name) { return value_of(obj, p_name); }) : "");
	}
	put("data", blobs.second.bytes);
	for (const DamagedCopy &copy : test_support::damaged_copies(blobs.first.bytes)) {
		put("creation_params", copy.bytes);
		Table<String, Variant> read;
		Error err = params_into(read);
		reads.check(copy, err, err == OK ? loss(blobs.first.fields, copy, [&](const std::string &p_name) { return value_in(read, p_name); }) : "");
	}
	sqlite3_close(connection);
	EXPECT_TRUE(loads.found.empty()) << "load: " << loads.text();
	EXPECT_TRUE(reads.found.empty()) << "get_creation_params: " << reads.text();
}

// A database copied with its write-ahead log beside it, the log holding a
// committed frame that zeroes the row's data: SQLite reads the row through
// the log, and the zeros are damage, not an object without values.
TEST_F(DamagedSqlDB, AZeroedRowCommittedInALogLeftBesideTheFileIsDamage) {
	const size_t length = save_record().second.bytes.size();
	sqlite3 *writer = nullptr;
	ASSERT_EQ(sqlite3_open(db_file.c_str(), &writer), SQLITE_OK);
	// The writer stays open while the pair is copied, so the log is neither
	// checkpointed into the file nor removed.
	ASSERT_EQ(sqlite3_exec(writer,
					  "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; "
					  "UPDATE objects SET data=zeroblob(length(data))",
					  nullptr, nullptr, nullptr),
			SQLITE_OK);
	TempFolder copy;
	std::string copied = copy / "objects.db";
	for (const char *suffix : { "", "-wal" }) {
		std::string bytes = test_support::read_file(db_file + suffix);
		ASSERT_FALSE(bytes.empty()) << "objects.db" << suffix;
		test_support::write_file(copied + suffix, bytes);
	}
	sqlite3_close(writer);
	EXPECT_EQ(sqlite3_tool(copied, "SELECT length(data), hex(substr(data, 1, 8)) FROM objects WHERE id=" + std::to_string(id)),
			std::to_string(length) + "|0000000000000000\n");

	SQL_Client_SQLite *copy_client = memnew(SQL_Client_SQLite(ustr(copied)));
	IAPI_DB_SQL *copy_db = memnew(IAPI_DB_SQL(copy_client));
	store->set_db(copy_db);
	IAPIRef obj(memnew(SizedData));
	Error err;
	{
		ReportCapture reports;
		err = copy_db->load(obj, id);
	}
	store->set_db(db);
	memdelete(copy_db);
	memdelete(copy_client);
	EXPECT_EQ(err, ERR_FILE_CORRUPT);
}

/* The streams */

// The counted bytes of a text that are no UTF-8 mark either form's stream as
// failed with its damage code, in a name read alone and inside a value.
TEST(DamagedTexts, BytesThatAreNoUTF8FailTheStreamInBothForms) {
	TempFolder folder;
	FileAccessPosix::set_as_default();
	const char *const damaged[] = { "t\xAAme", "\xAA", "\xFF", "ab\xE2\x82", "\xC0\x80", "\xED" };
	for (const char *text : damaged) {
		for (bool memory : { true, false }) {
			SCOPED_TRACE(std::string(memory ? "memory form, " : "file form, ") + hex(bytes_in(text)));
			for (bool in_value : { false, true }) {
				std::string bytes = (in_value ? std::string(1, (char)Variant::STRING) : "") + text_field(text, memory);
				std::string path = folder / "text";
				write_file(path, bytes);
				FileAccess *f = FileAccess::create();
				ASSERT_EQ(f->open(ustr(path), FileAccess::READ), OK);
				DeserializerBuffer buffer((const uint8_t *)bytes.data(), (int)bytes.size());
				Deserializer_File file(f);
				Deserializer &stream = memory ? (Deserializer &)buffer : (Deserializer &)file;
				ReportCapture reports;
				if (in_value) {
					Variant value("kept");
					EXPECT_NE(value.deserialize(&stream), OK);
				} else {
					EXPECT_EQ(str(stream.get_string()), "");
				}
				EXPECT_EQ(stream.get_error(), memory ? ERR_INVALID_DATA : ERR_FILE_CORRUPT);
				f->close();
				memdelete(f);
			}
		}
	}
}

// An image's stored size and format against its pixel block: the engine
// holds the rows alone (a PNG's) or, in the indexed formats, the rows and
// the palette block; an image whose sizes were refused is 0 x 0 and reads as
// the empty image. Anything else is damage.
TEST(DamagedImages, ASizeOrFormatThatDoesNotFitThePixelBlockIsDamage) {
	const struct Case {
		const char *what;
		const char *format;
		uint32_t width, height, bytes;
		Error answer;
		int read_width, read_height;
	} cases[] = {
		{ "2x2 rgba, 16 bytes", "rgba", 2, 2, 16, OK, 2, 2 },
		{ "the width 2 -> 1", "rgba", 1, 2, 16, ERR_INVALID_DATA, 0, 0 },
		{ "the width 2 -> 3", "rgba", 3, 2, 16, ERR_INVALID_DATA, 0, 0 },
		{ "the height 2 -> 0", "rgba", 2, 0, 16, ERR_INVALID_DATA, 0, 0 },
		{ "the width past 4096", "grayscale", 8192, 1, 8192, ERR_INVALID_DATA, 0, 0 },
		{ "the format rgba -> rgb", "rgb", 2, 2, 16, ERR_INVALID_DATA, 0, 0 },
		{ "a byte fewer", "rgba", 2, 2, 15, ERR_INVALID_DATA, 0, 0 },
		{ "no pixels at all", "rgba", 2, 2, 0, ERR_INVALID_DATA, 0, 0 },
		{ "indexed rows alone", "indexed", 2, 2, 4, OK, 2, 2 },
		{ "indexed rows and palette", "indexed", 2, 2, 4 + 768, OK, 2, 2 },
		{ "indexed_alpha rows and palette", "indexed_alpha", 2, 2, 4 + 1024, OK, 2, 2 },
		{ "indexed rows and a palette of the other format", "indexed", 2, 2, 4 + 1024, ERR_INVALID_DATA, 0, 0 },
		{ "a refused size keeps its old block", "grayscale", 0, 0, 3, OK, 0, 0 },
	};
	for (bool memory : { true, false }) {
		for (const Case &c : cases) {
			SCOPED_TRACE(std::string(memory ? "memory form, " : "file form, ") + c.what);
			std::string bytes = std::string(1, (char)Variant::IMAGE) + text_field(c.format, memory) + u32_text(c.width) + u32_text(c.height) +
					u32_text(c.bytes) + std::string(c.bytes, '\x11') + std::string(1, (char)Variant::INT) + u32_text(5);
			TempFolder folder;
			FileAccessPosix::set_as_default();
			std::string path = folder / "image";
			write_file(path, bytes);
			FileAccessRef f(FileAccess::create());
			ASSERT_EQ(f->open(ustr(path), FileAccess::READ), OK);
			DeserializerBuffer buffer((const uint8_t *)bytes.data(), (int)bytes.size());
			Deserializer_File file(f.get());
			Deserializer &stream = memory ? (Deserializer &)buffer : (Deserializer &)file;
			Variant value("kept");
			ReportCapture reports;
			Error err = value.deserialize(&stream);
			if (c.answer != OK) {
				EXPECT_NE(err, OK);
				EXPECT_EQ(stream.get_error(), c.answer);
				EXPECT_EQ(str(value.get_string()), "kept");
				EXPECT_EQ(reports.texts(), std::vector<std::string>{ "Invalid Image Size" });
				continue;
			}
			ASSERT_EQ(err, OK);
			ASSERT_EQ(value.get_type(), Variant::IMAGE);
			EXPECT_EQ(value.get_image().get_width(), c.read_width);
			EXPECT_EQ(value.get_image().get_height(), c.read_height);
			Variant after;
			EXPECT_EQ(after.deserialize(&stream), OK) << "the value after the image";
			EXPECT_EQ(after.get_int(), 5);
		}
	}
}

// A pixel block of another size than the image's (a script may hand one
// over with the pixels) would be read back as damage: the value is written
// as the empty image and counted as refused, so the save that holds it fails.
TEST(DamagedImages, AnImageWhoseBlockDoesNotFitIsRefusedOnWriting) {
	DVector<uint8_t> pixels;
	for (int i = 0; i < 7; i++) {
		pixels.push_back((uint8_t)i);
	}
	const struct Case {
		const char *what;
		Image image;
		bool refused;
	} cases[] = {
		{ "a 2x2 grayscale image of 7 bytes", Image(2, 2, Image::FORMAT_GRAYSCALE, pixels), true },
		{ "a 2x2 grayscale image sized by the image", Image(2, 2, Image::FORMAT_GRAYSCALE), false },
		{ "a 2x2 indexed image sized by the image", Image(2, 2, Image::FORMAT_INDEXED), false },
	};
	for (const Case &c : cases) {
		uint32_t refusals = VariantSerialize::get_write_refusals();
		ReportCapture reports;
		Bytes bytes = memory_bytes(Variant(c.image));
		EXPECT_EQ(VariantSerialize::get_write_refusals(), refusals + (c.refused ? 1 : 0)) << c.what;
		Bytes empty = Bytes{ (uint8_t)Variant::IMAGE } + test_files::mstr("empty");
		EXPECT_EQ(bytes == empty, c.refused) << c.what;
	}
}

} // namespace
