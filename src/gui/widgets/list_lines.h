// ListLines: a list's lines in order, reached by index, by selection rank, by text and by sorted place in logarithmic time.
#ifndef GUI_LIST_LINES_H
#define GUI_LIST_LINES_H

#include <stddef.h>
#include <stdint.h>

#include <set>
#include <unordered_map>

#include "types/string/rstring.h"

namespace GUI {

// The first twelve characters of a text in upper case, packed in order, so
// that most comparisons a-z without case need not reach the texts.
struct ListSortKey {
	enum {
		CHARS = 12,
		WORDS = 3, // four characters of 16 bits each
	};
	enum State : uint8_t {
		WHOLE, // the key holds the whole text
		PREFIX, // the text goes on past the key
		UNPACKED, // a character does not pack: texts are compared
	};
	uint64_t words[WORDS] = { 0, 0, 0 };
	State state = WHOLE;
};

// One line, owned by its list.
struct ListLine {
	String text;
	bool selected = false;
	ListSortKey key;

	// A node of a tree ordered by position (a treap keyed by index): each
	// subtree knows its size, its selected lines and its last-sorting text.
	ListLine *left = nullptr;
	ListLine *right = nullptr;
	ListLine *parent = nullptr;
	uint32_t priority = 0;
	int size = 1;
	int selected_count = 0;
	const ListLine *greatest = this; // the line of the subtree whose text sorts last (a-z without case)
	ListSortKey greatest_key; // its key, kept here so that a comparison reads no other line
};

// The lines keep the order they were placed in, as a chain would; every
// operation on one line costs O(log n).
class ListLines {
	// Orders lines of one text by their place in the list.
	struct ByPlace {
		const ListLines *lines;
		bool operator()(const ListLine *p_a, const ListLine *p_b) const;
	};
	struct TextHash {
		size_t operator()(const String &p_text) const { return p_text.hash(); }
	};
	typedef std::set<ListLine *, ByPlace> Places;

	ListLine *root = nullptr;
	uint32_t seed = 0x9e3779b9u;
	// Whether the subtrees keep their last-sorting line: from the first sorted
	// insert on, so that lists never sorted into compare no texts.
	bool sorting = false;
	// The lines of each text, in list order, so that the first line holding a
	// text is found without a walk: kept from the first search on.
	// (A search is a const operation of the list, which builds the index.)
	mutable std::unordered_map<String, Places, TextHash> by_text;
	mutable bool searching = false;

	uint32_t next_priority();
	static int size_of(const ListLine *p_line) { return p_line ? p_line->size : 0; }
	static int selected_of(const ListLine *p_line) { return p_line ? p_line->selected_count : 0; }
	static ListSortKey sort_key(const String &p_text);
	// As the texts' nocasecmp_to.
	static int compare(const ListSortKey &p_a, const String &p_a_text, const ListSortKey &p_b, const String &p_b_text);
	void pull(ListLine *p_line) const;
	void split(ListLine *p_tree, int p_count, ListLine *&r_front, ListLine *&r_back);
	ListLine *merge(ListLine *p_front, ListLine *p_back);
	// Puts the line at the index of the subtree; answers the subtree's new top.
	ListLine *insert_into(ListLine *p_tree, int p_index, ListLine *p_line);
	static void free_tree(ListLine *p_tree);
	// Renews the counts of the line's subtree and of every subtree above it.
	void pull_up(ListLine *p_line);
	void pull_tree(ListLine *p_tree);
	static void unselect_tree(ListLine *p_tree);
	void index_text(ListLine *p_line) const;
	void forget_text(ListLine *p_line);

public:
	int size() const { return size_of(root); }
	int selected_count() const { return selected_of(root); }
	// Null outside 0 .. size - 1.
	ListLine *at(int p_index) const;
	int index_of(const ListLine *p_line) const;
	// The line after this one in list order, or null.
	static ListLine *next(const ListLine *p_line);
	// p_index from 0 to size.
	void insert(int p_index, const String &p_text);
	void erase(int p_index);
	void clear();
	void set_text(ListLine *p_line, const String &p_text);
	void set_selected(ListLine *p_line, bool p_selected);
	void unselect_all();
	// The index of the p_which-th selected line in list order; -1 when there are not that many.
	int selected_index(int p_which) const;
	// The first line whose text is exactly the argument; -1 when none.
	int find_text(const String &p_text) const;
	// The index of the first line whose text sorts after the argument (a-z without case); size when none does.
	int first_sorting_after(const String &p_text);

	ListLines() = default;
	~ListLines();
	ListLines(const ListLines &) = delete;
	ListLines &operator=(const ListLines &) = delete;
};

} // namespace GUI

#endif
