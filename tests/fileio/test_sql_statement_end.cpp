// Where the statements of an SQL text end, against sqlite3_complete asked about the text from each statement's start to every ";": string literals, quoted names, comments and trigger bodies, in chosen and in random texts.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <random>
#include <string>
#include <vector>

#include "fileio/sql_statement_end.h"

namespace {

// The offsets of the ";" that end statements, the text's length for the
// last one: SQLite's own judgement, asking whether the text from the
// statement's start up to each ";" is whole.
std::vector<size_t> ends_by_sqlite(const std::string &p_text) {
	// Every ";" is tried in turn, and one inside a string, comment or trigger body fails the
	// question, so the search goes on from the same start. In "SELECT 'a;b'; x" the ";" at 9 asks
	// about "SELECT 'a;", which is not whole, and the one at 12 is the first end.
	std::vector<size_t> ends;
	size_t start = 0;
	for (size_t i = 0; i < p_text.size(); i++) {
		if (p_text[i] == ';' && sqlite3_complete(p_text.substr(start, i + 1 - start).c_str())) {
			ends.push_back(i);
			// The next question leaves out the finished statement, so its words and quotes cannot
			// colour the judgement of what follows.
			start = i + 1;
		}
	}
	// Pushed even after a closing ";": "SELECT 1;" gives 8 and 9, and the empty text gives 0
	// alone.
	ends.push_back(p_text.size());
	return ends;
}

// Walks the text with sql_statement_end, which is to return a pointer to the ending ";" or to the
// terminating null. The offsets count from the whole text, not from the statement, to be
// comparable with the oracle's. The text must hold no null character, since the walk would stop
// there.
std::vector<size_t> ends_by_splitter(const std::string &p_text) {
	std::vector<size_t> ends;
	const char *text = p_text.c_str();
	for (const char *start = text;;) {
		const char *end = sql_statement_end(start);
		ends.push_back((size_t)(end - text));
		if (!*end) {
			return ends;
		}
		// A ";" was found, so this is at most the terminating null. After a last ";" one more
		// round runs on the empty rest and gives the text's length, matching the oracle's final
		// push.
		start = end + 1;
	}
}

// Joined by spaces, as in "8 9", so that a failed comparison prints both lists in full.
std::string shown(const std::vector<size_t> &p_ends) {
	std::string out;
	for (size_t end : p_ends) {
		out += (out.empty() ? "" : " ") + std::to_string(end);
	}
	return out;
}

struct Case {
	const char *name;
	std::string text;
};

} // namespace

TEST(SqlStatementEnd, ChosenTextsEndWhereSqliteSaysTheyAreWhole) {
	// In trigger_body_with_case_end the ";" at 53 follows the END of the CASE and closes nothing:
	// a trigger ends only at a ";", then END, then ";". Both sides must give 58 61 62.
	const Case cases[] = {
		{ "empty", "" },
		{ "separators_only", " ; ;;\n;" },
		{ "two_statements", "INSERT INTO t VALUES (1); SELECT 2;" },
		{ "no_closing_semicolon", "SELECT 1; SELECT 2" },
		{ "string", "INSERT INTO t VALUES ('a;b'); SELECT 1" },
		{ "doubled_quote", "INSERT INTO t VALUES ('it''s; here'); SELECT 1;" },
		{ "unclosed_string", "SELECT 'a; b; c" },
		{ "double_quoted_name", "SELECT \"a;\"\"b\" FROM t; SELECT 1" },
		{ "backquoted_name", "SELECT `a;b` FROM t; x" },
		{ "bracketed_name", "SELECT [a;b] FROM t; x" },
		{ "unclosed_bracket", "SELECT [a;b FROM t; x" },
		{ "bracket_holding_a_quote", "SELECT [a'b]; SELECT ';'" },
		{ "line_comment", "SELECT 1 -- a; b\n; SELECT 2" },
		{ "line_comment_to_the_end", "SELECT 1; -- a; b" },
		{ "line_comment_at_the_start", "-- ;\n;" },
		{ "block_comment", "SELECT /* ; */ 1; /* ; ; */ SELECT 2;" },
		{ "unclosed_block_comment", "SELECT 1 /* ; ; ;" },
		{ "block_comment_closed_at_once", "SELECT /**/ 1; /*/ ; */ 2;" },
		{ "lone_minus_and_slash", "SELECT 1-2; SELECT 4/2; SELECT -;/;" },
		{ "trigger", "CREATE TRIGGER tr AFTER INSERT ON t BEGIN SELECT 1; SELECT 2; END; SELECT 3;" },
		{ "trigger_in_lower_case", "create trigger tr after insert on t begin select 1; end; select 2" },
		{ "temp_trigger", "CREATE TEMP TRIGGER tr AFTER INSERT ON t BEGIN SELECT 1; END; X;" },
		{ "temporary_trigger", "CREATE TEMPORARY TRIGGER tr AFTER INSERT ON t BEGIN SELECT 1; END; X;" },
		{ "explained_trigger", "EXPLAIN CREATE TRIGGER tr AFTER INSERT ON t BEGIN SELECT 1; END; X;" },
		{ "explain_query_plan_trigger", "EXPLAIN QUERY PLAN CREATE TRIGGER tr BEGIN SELECT 1; END; X;" },
		{ "trigger_body_with_case_end", "CREATE TRIGGER tr BEGIN SELECT CASE WHEN 1 THEN 2 END; END; X;" },
		{ "trigger_end_in_a_string", "CREATE TRIGGER tr BEGIN SELECT 'END;'; END ; X;" },
		{ "trigger_never_ended", "CREATE TRIGGER tr BEGIN SELECT 1; SELECT 2;" },
		{ "trigger_end_then_word", "CREATE TRIGGER tr BEGIN SELECT 1; END x; END; Y;" },
		{ "trigger_end_in_a_comment", "CREATE TRIGGER tr BEGIN SELECT 1; /* END; */ -- END;\nEND; Y" },
		{ "create_table_is_no_trigger", "CREATE TABLE trigger (a); SELECT 1;" },
		{ "temp_table", "CREATE TEMP TABLE t (a); SELECT 1;" },
		{ "create_then_trigger_later", "CREATE x TRIGGER tr BEGIN SELECT 1; END;" },
		{ "longer_words", "CREATED TRIGGERS; ENDING; CREATE TRIGGERED tr BEGIN x; END;" },
		{ "dollar_in_words", "CREATE$ TRIGGER tr BEGIN x; END; CREATE TRIGGER t BEGIN end$; y; END;" },
		{ "words_beyond_ascii", "CREATE TRIGGER tr BEGIN x; END\xc3\xa9; y; END;" },
		{ "vertical_tab_is_no_white_space", "CREATE\vTRIGGER tr BEGIN x; END;" },
		{ "form_feed_and_carriage_return", "CREATE\fTRIGGER\rtr BEGIN x;\r\nEND\f;" },
		{ "insert_with_many_separators", "INSERT INTO notes VALUES ('" + std::string(200, ';') + "'); BEGIN" },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(shown(ends_by_splitter(c.text)), shown(ends_by_sqlite(c.text))) << c.name;
	}
}

// Texts pieced together from the characters and words that move SQLite's
// reading: quotes, comment marks, separators, white space and the words of
// CREATE [TEMP] TRIGGER ... END and EXPLAIN.
TEST(SqlStatementEnd, RandomTextsEndWhereSqliteSaysTheyAreWhole) {
	// The ";" stands three times among 39 pieces to make ends more frequent. The last piece is a
	// lone byte that is not valid UTF-8. None may hold a null character, which ends a C string.
	static const char *const pieces[] = { ";", ";", ";", " ", "\n", "\t", "\r", "\f", "\v", "'", "''", "\"", "`", "[",
		"]", "--", "-", "/*", "*/", "/", "*", "create", "CREATE", "temp", "TEMPORARY", "trigger", "TRIGGER", "end", "END",
		"explain", "begin", "x", "_", "$", "1", "(", ")", "\xc3\xa9", "\x80" };
	const int piece_count = (int)(sizeof(pieces) / sizeof(pieces[0]));
	// The fixed seed gives the same texts in each run, so a failure can be repeated. Adding or
	// removing a piece changes the texts drawn.
	std::mt19937 random(5489);
	int mismatches = 0;
	// Stops after five mismatches, so one broken rule does not flood the output with thousands of
	// failures.
	for (int round = 0; round < 20000 && mismatches < 5; round++) {
		std::string text;
		int length = (int)(random() % 40);
		for (int i = 0; i < length; i++) {
			text += pieces[random() % piece_count];
			// Without a space, neighbours merge: "end" and "x" become another word, "-" and "-" a
			// comment mark. With it, words stay whole often enough to form triggers.
			if (random() % 3 == 0) {
				text += ' ';
			}
		}
		std::string ours = shown(ends_by_splitter(text));
		std::string theirs = shown(ends_by_sqlite(text));
		if (ours != theirs) {
			mismatches++;
			ADD_FAILURE() << "text \"" << text << "\": ends " << ours << ", sqlite3_complete says " << theirs;
		}
	}
}
