// IAPI_Persist::load_db: the object database chosen by the configuration, SQL over SQLite or a directory of object files.
// It lives with the start-up rather than with the store because it builds fileio's databases.
#include "fileio/iapi_db_file.h"
#include "fileio/iapi_db_sql.h"
#include "fileio/sql_client_sqlite.h"
#include "os/memory.h"
#include "types/global_vars.h"
#include "types/iapi/iapi_persist.h"
#include "types/running_operation.h"

namespace {

// The SQL database does not own its client; this one does, so that whoever
// destroys a database made here also closes its connection.
class IAPI_DB_SQLiteFile : public IAPI_DB_SQL {
	SQL_Client_SQLite *client;

public:
	explicit IAPI_DB_SQLiteFile(SQL_Client_SQLite *p_client) :
			IAPI_DB_SQL(p_client), client(p_client) {}
	~IAPI_DB_SQLiteFile() override { memdelete(client); }
	// Its operations are the SQL database's own: its store is the client's file.
	String get_store_identity() const override { return client->get_store_identity(); }
};

// A database that load_db made and has replaced: freed once nothing holds
// it, so that what it holds (a file database's folder lock, a connection)
// goes with it.
void let_go(IAPI_DB *p_db) {
	bool in_use = RunningOperation::runs(p_db);
	if (IAPI_Persist::replaced_db_hook && IAPI_Persist::replaced_db_hook(p_db, in_use)) {
		return;
	}
	if (!in_use) {
		memdelete(p_db);
	}
}

} // namespace

void IAPI_Persist::load_db() {
	GlobalVars *vars = GlobalVars::get_singleton();
	if (!vars) {
		return; // nothing configured: as with any value that names no database
	}
	String type = vars->get("iapi_db_type").get_string();
	// Made before the replaced one goes: the same folder stays held throughout.
	IAPI_DB *replaced = db && db == made_db ? db : nullptr;

	if (type == "sqlite") {
		String path = vars->translate_path("res://" + vars->get("sqlite_db_file").get_string());
		SQL_Client_SQLite *client = memnew(SQL_Client_SQLite(path));
		ERR_FAIL_COND(!client);
		IAPI_DB *sql = memnew(IAPI_DB_SQLiteFile(client));
		if (!sql) {
			memdelete(client);
		}
		ERR_FAIL_COND(!sql);
		db = sql;
		made_db = sql;
	} else if (type == "local") {
		IAPI_DB *files = memnew(IAPI_DB_File("res://" + vars->get("local_db_path").get_string()));
		ERR_FAIL_COND(!files);
		db = files;
		made_db = files;
	}
	if (replaced && db != replaced) {
		let_go(replaced);
	}
}
