// Object database speed: opening file databases of 10,000 and 30,000 objects beside a raw scan; 1,000 objects saved, loaded and (in the file database) looked up by path and id through the file and the SQL database, beside the sqlite3 tool inserting the same rows in one transaction; a 1 MB statement through the SQL client beside sqlite3_exec alone.
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <stdio.h>
#include <unistd.h>

#include <map>
#include <memory>

#include <string>
#include <vector>

#include "fileio/iapi_db_file.h"
#include "fileio/iapi_db_sql.h"
#include "fileio/iapi_db_test_helpers.h"
#include "fileio/sql_client_sqlite.h"
#include "support/bench_ratio.h"

using namespace iapi_db_test;

namespace {

const int OBJECT_COUNT = 1000;

// The drivers and the one store of the process, as start-up makes them.
IAPI_Persist *bench_store() {
	static IAPI_Persist *store = nullptr;
	if (!store) {
		Mutex_SDL::set_as_default();
		FileAccessPosix::set_as_default();
		DirAccessDirent::set_as_default();
		store = memnew(IAPI_Persist(nullptr));
		store->register_type("IAPIData", IAPIData::instance_func);
	}
	return store;
}

// A small stored object of the kind a content pack holds.
IAPIRef sample_object(int p_index) {
	DVector<Uint8> bytes;
	for (int i = 0; i < 64; i++) {
		bytes.push_back((Uint8)(i + p_index));
	}
	Variant blob;
	blob.set_byte_array(bytes);
	return data_object({ { "index", Variant(p_index) },
			{ "name", Variant(String("item ") + String::num(p_index, 0)) },
			{ "position", Variant(Vector3((real_t)p_index, 1, 2)) },
			{ "pixels", blob } });
}

String sample_path(int p_index) {
	return "/pack/item" + String::num(p_index, 0);
}

void save_all(IAPI_Persist *p_store) {
	for (int i = 0; i < OBJECT_COUNT; i++) {
		Error err = p_store->save(sample_object(i), sample_path(i));
		if (err != OK) {
			fprintf(stderr, "save failed: %d\n", (int)err);
		}
	}
}

void load_all(IAPI_Persist *p_store, const std::vector<int> &p_ids) {
	for (int id : p_ids) {
		IAPIRef obj = p_store->load(id);
		benchmark::DoNotOptimize(obj.ptr());
	}
}

/* File database */

// Folders of n object files made once: one object saved through the database,
// its file descrambled, and copies of it written with each id's own path.
std::map<int, std::unique_ptr<TempFolder>> open_folders;

std::string descrambled(const std::string &p_bytes) {
	std::string out = p_bytes;
	for (size_t i = 0; i < out.size(); i++) {
		out[i] = (char)FileAccess::unencrypt((uint8_t)out[i], (int)i);
	}
	return out;
}

const std::string &folder_of(int p_count) {
	std::unique_ptr<TempFolder> &folder = open_folders[p_count];
	if (folder) {
		return folder->path();
	}
	folder.reset(new TempFolder);
	IAPI_Persist *store = bench_store();
	std::string plain;
	{
		TempFolder model;
		IAPI_DB_File db(ustr(model.path()));
		store->set_db(&db);
		store->save(sample_object(0), sample_path(0));
		store->set_db(nullptr);
		plain = descrambled(test_support::read_file(model / "0"));
	}
	// "CXID", the path's byte count (with its 0), the path, then the rest as saved.
	uint32_t old_len = (uint8_t)plain[4] | ((uint8_t)plain[5] << 8) | ((uint8_t)plain[6] << 16) | ((uint32_t)(uint8_t)plain[7] << 24);
	std::string rest = plain.substr(8 + old_len);
	for (int id = 0; id < p_count; id++) {
		std::string path = "/pack/item" + std::to_string(id);
		uint32_t len = (uint32_t)path.size() + 1;
		std::string file = "CXID";
		for (int b = 0; b < 4; b++) {
			file += (char)(len >> (8 * b));
		}
		file += path;
		file += '\0';
		file += rest;
		test_support::write_file(*folder / std::to_string(id), descrambled(file)); // the key is its own inverse
	}
	return folder->path();
}

void BM_FileDB_Open(benchmark::State &state) {
	bench_store();
	String dir = ustr(folder_of((int)state.range(0)));
	for (auto _ : state) {
		IAPI_DB_File db(dir);
		if (db.get_ID("/pack/item0") != 0) {
			state.SkipWithError("the database did not find its objects");
			break;
		}
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FileDB_Open)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond)->UseRealTime();

// What opening cannot do without: list the folder and read each file's header.
void BM_RawScan(benchmark::State &state) {
	std::string dir = folder_of((int)state.range(0));
	for (auto _ : state) {
		DIR *d = opendir(dir.c_str());
		int files = 0;
		while (struct dirent *e = readdir(d)) {
			if (e->d_name[0] == '.') {
				continue;
			}
			int fd = openat(dirfd(d), e->d_name, O_RDONLY);
			char header[64];
			if (fd >= 0 && read(fd, header, sizeof(header)) > 8) {
				files++;
			}
			if (fd >= 0) {
				close(fd);
			}
		}
		closedir(d);
		if (files != state.range(0)) {
			state.SkipWithError("the scan did not find every file");
			break;
		}
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RawScan)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FileDB_Save(benchmark::State &state) {
	IAPI_Persist *store = bench_store();
	for (auto _ : state) {
		state.PauseTiming();
		TempFolder *folder = new TempFolder;
		IAPI_DB_File *db = memnew(IAPI_DB_File(ustr(folder->path())));
		store->set_db(db);
		state.ResumeTiming();
		save_all(store);
		state.PauseTiming();
		store->set_db(nullptr);
		memdelete(db);
		delete folder;
		state.ResumeTiming();
	}
	state.SetItemsProcessed(state.iterations() * OBJECT_COUNT);
}
BENCHMARK(BM_FileDB_Save)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FileDB_Load(benchmark::State &state) {
	IAPI_Persist *store = bench_store();
	TempFolder folder;
	IAPI_DB_File db(ustr(folder.path()));
	store->set_db(&db);
	save_all(store);
	std::vector<int> ids;
	for (int i = 0; i < OBJECT_COUNT; i++) {
		ids.push_back(db.get_ID(sample_path(i)));
	}
	for (auto _ : state) {
		load_all(store, ids);
	}
	store->set_db(nullptr);
	state.SetItemsProcessed(state.iterations() * OBJECT_COUNT);
}
BENCHMARK(BM_FileDB_Load)->Unit(benchmark::kMillisecond)->UseRealTime();

// The lookups the map model makes of content objects: path to id and back.
void BM_FileDB_Lookup(benchmark::State &state) {
	IAPI_Persist *store = bench_store();
	TempFolder folder;
	IAPI_DB_File db(ustr(folder.path()));
	store->set_db(&db);
	save_all(store);
	std::vector<String> paths;
	for (int i = 0; i < OBJECT_COUNT; i++) {
		paths.push_back(sample_path(i));
	}
	for (auto _ : state) {
		for (const String &path : paths) {
			benchmark::DoNotOptimize(db.get_path(db.get_ID(path)).length());
		}
	}
	store->set_db(nullptr);
	state.SetItemsProcessed(state.iterations() * OBJECT_COUNT);
}
BENCHMARK(BM_FileDB_Lookup)->Unit(benchmark::kMicrosecond)->UseRealTime();

/* SQL database */

struct SqlFile {
	TempFolder folder;
	std::string file;
	SQL_Client_SQLite *client;
	IAPI_DB_SQL *db;

	SqlFile() {
		file = folder / "objects.db";
		sqlite3_tool(file, OBJECT_TABLES);
		client = memnew(SQL_Client_SQLite(ustr(file)));
		db = memnew(IAPI_DB_SQL(client));
	}
	~SqlFile() {
		memdelete(db);
		memdelete(client);
	}
};

void BM_SQLDB_Save(benchmark::State &state) {
	IAPI_Persist *store = bench_store();
	for (auto _ : state) {
		state.PauseTiming();
		SqlFile *sql = new SqlFile;
		store->set_db(sql->db);
		state.ResumeTiming();
		save_all(store);
		state.PauseTiming();
		store->set_db(nullptr);
		delete sql;
		state.ResumeTiming();
	}
	state.SetItemsProcessed(state.iterations() * OBJECT_COUNT);
}
BENCHMARK(BM_SQLDB_Save)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SQLDB_Load(benchmark::State &state) {
	IAPI_Persist *store = bench_store();
	SqlFile sql;
	store->set_db(sql.db);
	save_all(store);
	std::vector<int> ids;
	for (int i = 0; i < OBJECT_COUNT; i++) {
		ids.push_back(sql.db->get_ID(sample_path(i)));
	}
	for (auto _ : state) {
		load_all(store, ids);
	}
	store->set_db(nullptr);
	state.SetItemsProcessed(state.iterations() * OBJECT_COUNT);
}
BENCHMARK(BM_SQLDB_Load)->Unit(benchmark::kMillisecond)->UseRealTime();

/* A long statement */

// A player's note of 1 MB holding 500,000 ";" inside its string: the client
// looks for the statements' ends before it runs the text, sqlite3_exec alone
// only runs it.
const int NOTE_BYTES = 1000000;

std::string note_statement() {
	std::string note;
	note.reserve(NOTE_BYTES);
	while ((int)note.size() < NOTE_BYTES) {
		note += "a;";
	}
	return "INSERT INTO notes VALUES ('" + note + "')";
}

struct NotesFile {
	TempFolder folder;
	std::string file = folder / "notes.db";
	NotesFile() { sqlite3_tool(file, "CREATE TABLE notes (note TEXT);"); }
};

// Each round begins on an empty table, so every insert writes as much.
void empty_notes(sqlite3 *p_db) {
	if (sqlite3_exec(p_db, "DELETE FROM notes", nullptr, nullptr, nullptr) != SQLITE_OK) {
		fprintf(stderr, "emptying the notes failed: %s\n", sqlite3_errmsg(p_db));
	}
}

void BM_SQLClient_LongNote(benchmark::State &state) {
	bench_store();
	NotesFile notes;
	SQL_Client_SQLite client(ustr(notes.file));
	sqlite3 *db = nullptr;
	sqlite3_open(notes.file.c_str(), &db);
	String statement = ustr(note_statement());
	for (auto _ : state) {
		state.PauseTiming();
		empty_notes(db);
		state.ResumeTiming();
		Error err = client.query(statement);
		if (err != OK) {
			state.SkipWithError("the query failed");
			break;
		}
	}
	sqlite3_close(db);
}
BENCHMARK(BM_SQLClient_LongNote)->Unit(benchmark::kMillisecond);

void BM_Sqlite3Exec_LongNote(benchmark::State &state) {
	bench_store();
	NotesFile notes;
	sqlite3 *db = nullptr;
	sqlite3_open(notes.file.c_str(), &db);
	std::string statement = note_statement();
	for (auto _ : state) {
		state.PauseTiming();
		empty_notes(db);
		state.ResumeTiming();
		if (sqlite3_exec(db, statement.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
			state.SkipWithError("the statement failed");
			break;
		}
	}
	sqlite3_close(db);
}
BENCHMARK(BM_Sqlite3Exec_LongNote)->Unit(benchmark::kMillisecond);

/* The sqlite3 tool, for scale */

// The same rows as the SQL database's saves write, in one script of one transaction.
std::string insert_script() {
	std::string script = "BEGIN;\n";
	for (int i = 0; i < OBJECT_COUNT; i++) {
		IAPIRef obj = sample_object(i);
		SerializerArray out;
		obj->serialize_creation_params(&out);
		std::string params = hex(bytes_of(out.get_array()));
		out.clear();
		obj->serialize(&out, IAPI::PropertyInfo::USAGE_DATABASE);
		std::string data = hex(bytes_of(out.get_array()));
		script += "INSERT INTO objects (path, type, creation_params, data) VALUES ('" + str(sample_path(i)) +
				"', 'IAPIData', x'" + params + "', x'" + data + "');\n";
	}
	return script + "COMMIT;\n";
}

void BM_Sqlite3Tool_InsertInOneTransaction(benchmark::State &state) {
	bench_store();
	TempFolder scripts;
	std::string script_file = scripts / "insert.sql";
	std::string script = insert_script();
	write_file(script_file, script);
	for (auto _ : state) {
		state.PauseTiming();
		TempFolder *folder = new TempFolder;
		std::string file = *folder / "objects.db";
		sqlite3_tool(file, OBJECT_TABLES);
		state.ResumeTiming();
		run_tool({ "sqlite3", "-batch", file, ".read " + script_file });
		state.PauseTiming();
		delete folder;
		state.ResumeTiming();
	}
	state.SetItemsProcessed(state.iterations() * OBJECT_COUNT);
}
BENCHMARK(BM_Sqlite3Tool_InsertInOneTransaction)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv) {
	if (!test_support::begin_benchmarks(&argc, argv)) {
		return 1;
	}
	test_support::run_benchmarks_with_ratios([](test_support::RatioChecks &checks) {
		checks.at_most("file database open / raw scan, 10,000 objects", "BM_FileDB_Open/10000/real_time", "BM_RawScan/10000/real_time", 3.0);
		checks.at_most("file database open / raw scan, 30,000 objects", "BM_FileDB_Open/30000/real_time", "BM_RawScan/30000/real_time", 3.0);
		checks.growth("file database open, 10,000 to 30,000 objects", "BM_FileDB_Open/10000/real_time", "BM_FileDB_Open/30000/real_time", 3.0, 1.5);
		checks.at_most("1 MB note with 500,000 \";\": client / sqlite3_exec", "BM_SQLClient_LongNote", "BM_Sqlite3Exec_LongNote", 2.0);
	});
	open_folders.clear();
	return 0;
}
