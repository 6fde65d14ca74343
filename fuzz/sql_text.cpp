// Fuzz target: where the statements of an SQL text end, checked against sqlite3_complete asked about the text from each statement's start to every ";".
#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "fileio/sql_statement_end.h"
#include "fuzz_support.h"

void kestrin_fuzz_init() {}

void kestrin_fuzz_seeds(fuzz::SeedWriter &p_writer) {
	p_writer.seed("statements", fuzz::text("INSERT INTO t VALUES ('a;''b'); SELECT \"c;\" FROM [d;] -- e;\n; /* f; */ g"));
	p_writer.seed("trigger", fuzz::text("CREATE TEMP TRIGGER tr AFTER INSERT ON t BEGIN SELECT 1; SELECT 'END;'; END; x;"));
	p_writer.seed("explained_trigger", fuzz::text("EXPLAIN CREATE\fTRIGGER tr BEGIN x; END\xc3\xa9; END ; y"));
	p_writer.seed("unclosed", fuzz::text("SELECT `a; /* b; [c; 'd;"));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	// The splitter reads NUL-terminated text: up to the first NUL.
	std::string text((const char *)p_data, p_size);
	text = text.substr(0, text.find('\0'));
	const char *start = text.c_str();
	size_t oracle_start = 0;
	for (size_t i = 0;; i++) {
		bool oracle_ends = i == text.size() ||
				(text[i] == ';' && sqlite3_complete(text.substr(oracle_start, i + 1 - oracle_start).c_str()));
		if (!oracle_ends) {
			continue;
		}
		const char *end = sql_statement_end(start);
		if ((size_t)(end - text.c_str()) != i) {
			fprintf(stderr, "a statement from offset %zu ends at %zu, sqlite3_complete says %zu\n", oracle_start,
					(size_t)(end - text.c_str()), i);
			abort();
		}
		if (i == text.size()) {
			return 0;
		}
		start = end + 1;
		oracle_start = i + 1;
	}
}
