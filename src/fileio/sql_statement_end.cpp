// Where a statement of an SQL text ends: sqlite3_complete's tokens and states, kept from one statement end to the next.
#include "fileio/sql_statement_end.h"

#include <stddef.h>
#include <stdint.h>

namespace {

// The tokens that sqlite3_complete tells apart: every other word, literal or
// symbol is OTHER.
enum Token {
	SEMI,
	WHITE_SPACE,
	OTHER,
	EXPLAIN,
	CREATE,
	TEMP,
	TRIGGER,
	END,
};

// The states: START follows a statement's ";"; TRIGGER_BODY up to TRIGGER_END
// are inside CREATE [TEMP] TRIGGER, where ";" ends a statement only after END.
enum State {
	INVALID,
	START,
	NORMAL,
	EXPLAINED,
	CREATED,
	TRIGGER_BODY,
	TRIGGER_SEMI,
	TRIGGER_END,
};

// The next state, by state and token, as sqlite3_complete moves.
const uint8_t NEXT[8][8] = {
	/*               SEMI  WS  OTHER EXPLAIN CREATE TEMP TRIGGER END */
	/* INVALID  */ { 1, 0, 2, 3, 4, 2, 2, 2 },
	/* START    */ { 1, 1, 2, 3, 4, 2, 2, 2 },
	/* NORMAL   */ { 1, 2, 2, 2, 2, 2, 2, 2 },
	/* EXPLAINED*/ { 1, 3, 3, 2, 4, 2, 2, 2 },
	/* CREATED  */ { 1, 4, 2, 2, 2, 4, 5, 2 },
	/* TRIGGER  */ { 6, 5, 5, 5, 5, 5, 5, 5 },
	/* T. SEMI  */ { 6, 6, 5, 5, 5, 5, 5, 7 },
	/* T. END   */ { 1, 7, 5, 5, 5, 5, 5, 5 },
};

// SQLite's identifier characters: letters, digits, "_", "$" and every byte of
// a character beyond ASCII.
bool is_id_char(unsigned char p_c) {
	return (p_c >= 'a' && p_c <= 'z') || (p_c >= 'A' && p_c <= 'Z') || (p_c >= '0' && p_c <= '9') || p_c == '_' ||
			p_c == '$' || p_c >= 0x80;
}

// The word of p_length characters is p_keyword (lower case) in any ASCII case.
bool is_keyword(const char *p_word, size_t p_length, const char *p_keyword) {
	size_t i = 0;
	for (; i < p_length && p_keyword[i]; i++) {
		unsigned char c = (unsigned char)p_word[i];
		if (c >= 'A' && c <= 'Z') {
			c = (unsigned char)(c - 'A' + 'a');
		}
		if (c != (unsigned char)p_keyword[i]) {
			return false;
		}
	}
	return i == p_length && !p_keyword[i];
}

Token word_token(const char *p_word, size_t p_length) {
	switch (p_word[0]) {
		case 'c':
		case 'C':
			return is_keyword(p_word, p_length, "create") ? CREATE : OTHER;
		case 't':
		case 'T':
			if (is_keyword(p_word, p_length, "trigger")) {
				return TRIGGER;
			}
			return is_keyword(p_word, p_length, "temp") || is_keyword(p_word, p_length, "temporary") ? TEMP : OTHER;
		case 'e':
		case 'E':
			if (is_keyword(p_word, p_length, "end")) {
				return END;
			}
			return is_keyword(p_word, p_length, "explain") ? EXPLAIN : OTHER;
		default:
			return OTHER;
	}
}

} // namespace

const char *sql_statement_end(const char *p_start) {
	int state = INVALID;
	const char *c = p_start;
	// Each case leaves c on the token's last character; an unclosed literal,
	// name or comment runs to the text's end, and so does the statement.
	while (*c) {
		Token token;
		switch (*c) {
			case ';':
				token = SEMI;
				break;
			case ' ':
			case '\r':
			case '\t':
			case '\n':
			case '\f':
				token = WHITE_SPACE;
				break;
			case '/':
				if (c[1] != '*') {
					token = OTHER;
					break;
				}
				c += 2;
				while (*c && (c[0] != '*' || c[1] != '/')) {
					c++;
				}
				if (!*c) {
					return c;
				}
				c++;
				token = WHITE_SPACE;
				break;
			case '-':
				if (c[1] != '-') {
					token = OTHER;
					break;
				}
				while (*c && *c != '\n') {
					c++;
				}
				if (!*c) {
					return c;
				}
				token = WHITE_SPACE;
				break;
			case '[':
				c++;
				while (*c && *c != ']') {
					c++;
				}
				if (!*c) {
					return c;
				}
				token = OTHER;
				break;
			case '`':
			case '"':
			case '\'': {
				// A doubled quote inside ('it''s') reads as two literals in a
				// row, which leave the state where one does.
				char quote = *c;
				c++;
				while (*c && *c != quote) {
					c++;
				}
				if (!*c) {
					return c;
				}
				token = OTHER;
			} break;
			default:
				if (is_id_char((unsigned char)*c)) {
					size_t length = 1;
					while (is_id_char((unsigned char)c[length])) {
						length++;
					}
					token = word_token(c, length);
					c += length - 1;
				} else {
					token = OTHER;
				}
				break;
		}
		state = NEXT[state][token];
		if (state == START) {
			return c; // only a ";" leads here
		}
		c++;
	}
	return c;
}
