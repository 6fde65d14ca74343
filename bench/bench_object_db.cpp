// Object database speed: 1,000 objects saved and loaded through the file and the SQL database, beside the sqlite3 tool inserting the same rows in one transaction.
#include <benchmark/benchmark.h>

#include <stdio.h>

#include <string>
#include <vector>

#include "fileio/iapi_db_file.h"
#include "fileio/iapi_db_sql.h"
#include "fileio/iapi_db_test_helpers.h"
#include "fileio/sql_client_sqlite.h"
#include "support/bench_main.h"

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
	return test_support::benchmark_main(argc, argv);
}
