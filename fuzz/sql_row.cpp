// Fuzz target: the blobs of a row of the SQL object database, written into a real SQLite file and loaded through IAPI_DB_SQL.
#include "fileio/iapi_db_sql.h"
#include "fileio/sql_client_sqlite.h"
#include "fuzz_support.h"
#include "os/memory.h"
#include "types/iapi/iapi_persist.h"
#include "types/vector.h"

// The input is a little-endian 32-bit length, that many bytes of the row's
// "creation_params" blob, and the rest as its "data" blob. An empty part is
// stored as NULL.
namespace {

SQL_Client_SQLite *client = nullptr;
IAPI_DB_SQL *db = nullptr;
// The object saved first, which references by id can load, and the row that
// holds the fuzzed blobs.
int stored_id = -1;
int input_id = -1;

Variant blob(const uint8_t *p_data, size_t p_size) {
	Variant value;
	if (p_size > 0) {
		value.set_byte_array(fuzz::byte_array(p_data, p_size));
	}
	return value;
}

fuzz::Bytes column_bytes(int p_id, const char *p_column) {
	Vector<Variant> args;
	args.push_back(Variant(p_id));
	fuzz::Bytes out;
	if (client->query(String("SELECT ") + p_column + " FROM objects WHERE id=?", args) == OK && !client->cursor_is_at_end()) {
		Variant value;
		client->cursor_get_column(0, value);
		if (value.get_type() == Variant::BYTE_ARRAY) {
			out = fuzz::bytes_of(value.get_byte_array());
		}
	}
	client->cursor_close();
	return out;
}

// The object's row as the database stores it, in the input's layout.
fuzz::Bytes saved_row(IAPIRef p_object, const String &p_path) {
	if (IAPI_Persist::get_singleton()->save(p_object, p_path) != OK) {
		fprintf(stderr, "cannot save the seed object\n");
		exit(1);
	}
	fuzz::Bytes params = column_bytes(p_object->get_ID(), "creation_params");
	fuzz::Bytes data = column_bytes(p_object->get_ID(), "data");
	uint32_t len = (uint32_t)params.size();
	fuzz::Bytes out = { (uint8_t)len, (uint8_t)(len >> 8), (uint8_t)(len >> 16), (uint8_t)(len >> 24) };
	out.insert(out.end(), params.begin(), params.end());
	out.insert(out.end(), data.begin(), data.end());
	return out;
}

} // namespace

void kestrin_fuzz_init() {
	fuzz::start_engine();
	std::string file = fuzz::scratch_dir() + "/objects.sqlite";
	client = memnew(SQL_Client_SQLite(String::utf8(file.c_str())));
	client->query("CREATE TABLE objects (id INTEGER PRIMARY KEY, path TEXT UNIQUE NOT NULL, type TEXT, "
				  "creation_params BLOB, data BLOB)");
	client->query("CREATE TABLE dependencies (id INTEGER, depends_id INTEGER)");
	db = memnew(IAPI_DB_SQL(client));
	IAPI_Persist *store = IAPI_Persist::get_singleton();
	store->set_db(db);
	IAPIRef stored = fuzz::bag_of(fuzz::sample_values());
	IAPIRef input = fuzz::bag_of(std::vector<Variant>());
	if (store->save(stored, "/stored") != OK || store->save(input, "/fuzzed") != OK) {
		fprintf(stderr, "cannot make the object rows\n");
		abort();
	}
	stored_id = stored->get_ID();
	input_id = input->get_ID();
}

void kestrin_fuzz_seeds(fuzz::SeedWriter &p_writer) {
	std::vector<Variant> values = fuzz::sample_values();
	p_writer.seed("every_kind", saved_row(fuzz::bag_of(values), "/every_kind"));
	p_writer.seed("empty_bag", saved_row(fuzz::bag_of(std::vector<Variant>()), "/empty"));
	p_writer.seed("references_by_id", saved_row(fuzz::bag_of(std::vector<Variant>(1, fuzz::stored_references(3, stored_id))), "/refs"));
	std::vector<Variant> inner(1, Variant(fuzz::bag_of(values)));
	p_writer.seed("inline_object", saved_row(fuzz::bag_of(inner), "/inline"));
	// A name that is no UTF-8, and an end marker before the blob's end.
	fuzz::Bytes two = saved_row(fuzz::bag_of({ Variant(3), Variant("Cavern") }), "/two");
	p_writer.seed("name_not_utf8", fuzz::undecodable_name(two, "v0", true));
	p_writer.seed("end_marker_early", fuzz::early_end_marker(two, "v0", true));
	// A 0 before a name's counted end.
	p_writer.seed("zero_in_name", fuzz::zero_in_name(two, "v0", true));
	// Saved with one reference, which is then replaced by the long array.
	p_writer.repro("references_past_the_object_slots",
			fuzz::splice(saved_row(fuzz::bag_of(std::vector<Variant>(1, fuzz::stored_references(1, stored_id))), "/many_refs"),
					fuzz::memory_form(fuzz::stored_references(1, stored_id)),
					fuzz::stored_references_form(fuzz::memory_form, 32800, stored_id)));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	size_t params_len = 0;
	if (p_size >= 4) {
		params_len = (size_t)p_data[0] | (size_t)p_data[1] << 8 | (size_t)p_data[2] << 16 | (size_t)p_data[3] << 24;
		p_data += 4;
		p_size -= 4;
	}
	if (params_len > p_size) {
		params_len = p_size;
	}
	Vector<Variant> row;
	row.push_back(blob(p_data, params_len));
	row.push_back(blob(p_data + params_len, p_size - params_len));
	row.push_back(Variant(input_id));
	if (client->query("UPDATE objects SET creation_params=?, data=? WHERE id=?", row) != OK) {
		return 0;
	}
	client->cursor_close();
	Table<String, Variant> params;
	db->get_creation_params(input_id, params);
	IAPIRef loaded = IAPI_Persist::get_singleton()->load(input_id);
	return 0;
}
