// Where a statement of an SQL text ends, found in one pass over the text.
#ifndef SQL_STATEMENT_END_H
#define SQL_STATEMENT_END_H

// The ";" that ends the statement beginning at p_start, as sqlite3_complete
// judges a text: one in a string literal ('...', '' inside it), a quoted
// name ("...", `...`, [...]), a comment (-- to the line's end, /* ... */) or
// a trigger's body (CREATE TRIGGER ... BEGIN ...; END) ends none. The text's
// closing zero when no ";" ends the statement. Each character is read once,
// so going through a text statement by statement reads it once in all.
const char *sql_statement_end(const char *p_start);

#endif
