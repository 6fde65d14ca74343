// Configuration files, both object databases and the whole-file writers saved where files may not grow (a real file-size limit on real files): refused, the old file kept byte for byte, no temporary left.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fileio/config_file.h"
#include "fileio/file_helpers.h"
#include "fileio/iapi_db_file.h"
#include "fileio/iapi_db_sql.h"
#include "fileio/iapi_db_test_helpers.h"
#include "fileio/sql_client_sqlite.h"
#include "support/file_size_limit.h"

using namespace iapi_db_test;
using test_support::names_in_folder;
using test_support::read_file;
using test_support::ReportCapture;
using test_support::run_with_file_size_limit;
using test_support::SAVE_LIMITS;
using test_support::SaveLimit;

namespace {

// Writes one section with the entries when the configuration file asks.
class Entries : public SignalTarget {
public:
	ConfigApi *config = nullptr;
	std::vector<std::pair<std::string, std::string> > entries;

	void on_write() {
		config->set_section("game");
		for (const auto &e : entries) {
			config->add_entry(e.first.c_str(), e.second.c_str(), "");
		}
	}
	void attach(ConfigApi &p_config) {
		config = &p_config;
		p_config.write_entry_signal.connect(Method(this, &Entries::on_write));
	}
};

// The entries a configuration file gives back, as "key=value" lines.
class EntryLog : public SignalTarget {
public:
	std::vector<std::string> lines;
	void on_entry(String, String p_key, String p_value) { lines.push_back(str(p_key) + "=" + str(p_value)); }
};

class SavesAtAFileSizeLimit : public DBTest {
protected:
	TempFolder folder;

	// Runs the save in a child whose files may not grow past the limit: it
	// must answer p_refusal, leave the file's old bytes and leave the
	// folder's names as they were.
	void expect_refused(const SaveLimit &p_limit, const std::string &p_file, int p_refusal, const std::function<Error()> &p_save) {
		std::string before = read_file(folder / p_file);
		ASSERT_FALSE(before.empty()) << p_limit.what;
		std::vector<std::string> names = names_in_folder(folder.path());
		int answer = run_with_file_size_limit(p_limit.limit_bytes, [&] {
			ReportCapture quiet;
			return (int)p_save();
		});
		EXPECT_EQ(answer, p_refusal) << p_limit.what;
		EXPECT_TRUE(read_file(folder / p_file) == before) << p_limit.what << ": the old file is kept byte for byte";
		EXPECT_EQ(names_in_folder(folder.path()), names) << p_limit.what << ": no temporary is left";
	}

	Error save_config(FileAccess *p_file, const std::vector<std::pair<std::string, std::string> > &p_entries) {
		ConfigFile config(p_file);
		config.set_path(ustr(folder / "game.cfg"));
		Entries writer;
		writer.entries = p_entries;
		writer.attach(config);
		return config.save();
	}
};

Variant big_bytes(int p_size) {
	DVector<uint8_t> bytes;
	bytes.resize(p_size);
	Variant v;
	v.set_byte_array(bytes);
	return v;
}

} // namespace

TEST_F(SavesAtAFileSizeLimit, AConfigurationFileKeepsItsOldFileAndSavesWithoutTheLimit) {
	FileAccessPosix file;
	ASSERT_EQ(save_config(&file, { { "width", "800" } }), OK);
	for (const SaveLimit &l : SAVE_LIMITS) {
		std::string value((size_t)l.value_bytes, 'v');
		expect_refused(l, "game.cfg", ERR_FILE_CANT_WRITE, [&] { return save_config(&file, { { "title", value } }); });
	}
	ASSERT_EQ(save_config(&file, { { "width", "1024" }, { "title", std::string(200 * 1000, 'v') } }), OK);
	EXPECT_FALSE(file.is_open());
	ConfigFile config(&file);
	config.set_path(ustr(folder / "game.cfg"));
	EntryLog log;
	config.read_entry_signal.connect(Method3<String, String, String>(&log, &EntryLog::on_entry));
	ASSERT_EQ(config.load(), OK);
	EXPECT_EQ(log.lines, (std::vector<std::string>{ "width=1024", "title=" + std::string(200 * 1000, 'v') }));
	EXPECT_EQ(names_in_folder(folder.path()), (std::vector<std::string>{ "game.cfg" }));
}

TEST_F(SavesAtAFileSizeLimit, TheFileObjectDatabaseStillRefusesAndKeepsItsOldFile) {
	IAPI_DB_File db(ustr(folder.path()));
	IAPIRef obj = data_object({ { "v", Variant(1) } });
	ASSERT_EQ(db.save(obj, "kept"), OK);
	for (const SaveLimit &l : SAVE_LIMITS) {
		obj->set("big", big_bytes(l.value_bytes));
		expect_refused(l, "0", ERR_FILE_CANT_WRITE, [&] { return db.save(obj, "kept"); });
	}
	ASSERT_EQ(db.save(obj, "kept"), OK);
	EXPECT_EQ(names_in_folder(folder.path()), (std::vector<std::string>{ "0" }));
}

TEST_F(SavesAtAFileSizeLimit, TheSqlObjectDatabaseStillRefusesAndKeepsItsOldFile) {
	std::string db_file = folder / "objects.db";
	sqlite3_tool(db_file, OBJECT_TABLES);
	SQL_Client_SQLite client(ustr(db_file));
	IAPI_DB_SQL db(&client);
	IAPIRef obj = data_object({ { "v", Variant(1) } });
	ASSERT_EQ(db.save(obj, "kept"), OK);
	// The database's file is already larger than the smaller limit: only the larger one leaves it room to grow into.
	const SaveLimit &l = SAVE_LIMITS[0];
	obj->set("big", big_bytes(l.value_bytes));
	expect_refused(l, "objects.db", ERROR_QUERY_FAILED, [&] { return db.save(obj, "kept"); });
	ASSERT_EQ(db.save(obj, "kept"), OK);
}

TEST_F(SavesAtAFileSizeLimit, TheWholeFileWritersReportAWriteThatOnlyTheCloseMeets) {
	const SaveLimit &l = SAVE_LIMITS[1];
	std::string path = folder / "whole";
	DVector<uint8_t> bytes;
	bytes.resize(l.value_bytes);
	String text(std::string((size_t)l.value_bytes, 't').c_str());
	const std::function<Error()> writes[] = {
		[&] { return FileHelpers::write_buffer_to_file(ustr(path), bytes); },
		[&] { return FileHelpers::write_string_to_file(ustr(path), text); },
	};
	for (const std::function<Error()> &write : writes) {
		EXPECT_EQ(run_with_file_size_limit(l.limit_bytes, [&] { return (int)write(); }), (int)ERR_FILE_CANT_WRITE);
		EXPECT_EQ(write(), OK);
		EXPECT_EQ(read_file(path).size(), (size_t)l.value_bytes);
	}
}
