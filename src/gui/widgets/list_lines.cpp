// ListLines: the treap of a list's lines, its counts per subtree, and the lines of each text.
#include "gui/widgets/list_lines.h"

#include "os/memory.h"

namespace GUI {

// Orders lines of equal text by their current index. Inserting or erasing other lines shifts
// indices but not their relative order, so a set stays sorted. A line must hang in the tree
// whenever it enters or leaves a set.
bool ListLines::ByPlace::operator()(const ListLine *p_a, const ListLine *p_b) const {
	return lines->index_of(p_a) < lines->index_of(p_b);
}

ListLines::~ListLines() {
	clear();
}

uint32_t ListLines::next_priority() {
	// xorshift32: the same tree shapes on every run.
	seed ^= seed << 13;
	seed ^= seed >> 17;
	seed ^= seed << 5;
	return seed;
}

// Packs the leading characters four to a word, the earliest in the highest bits, so comparing
// words as numbers compares texts: "ab" makes the first word 0x0041004200000000.
ListSortKey ListLines::sort_key(const String &p_text) {
	ListSortKey key;
	int length = p_text.length();
	const String::CharType *chars = p_text.c_str();
	for (int i = 0; i < ListSortKey::CHARS; i++) {
		uint64_t c = 0; // past the end: before every character, as a shorter text sorts first
		if (i < length) {
			String::CharType u = chars[i];
			u = (u >= 'a' && u <= 'z') ? u - ('a' - 'A') : u;
			// Zero is the padding value, so a character that would collide with it, or one above
			// 0xfffe, sends the text to the full comparison instead.
			if (u < 1 || u > 0xfffe) {
				key.state = ListSortKey::UNPACKED;
				return key;
			}
			c = (uint64_t)u;
		}
		uint64_t &word = key.words[i / 4];
		word = (word << 16) | c;
	}
	key.state = length > ListSortKey::CHARS ? ListSortKey::PREFIX : ListSortKey::WHOLE;
	return key;
}

int ListLines::compare(const ListSortKey &p_a, const String &p_a_text, const ListSortKey &p_b, const String &p_b_text) {
	// Differing words settle the order without touching the texts. Equal words settle it only if
	// both texts fit whole; otherwise the difference may lie past the packed characters.
	if (p_a.state != ListSortKey::UNPACKED && p_b.state != ListSortKey::UNPACKED) {
		for (int w = 0; w < ListSortKey::WORDS; w++) {
			if (p_a.words[w] != p_b.words[w]) {
				return p_a.words[w] < p_b.words[w] ? -1 : 1;
			}
		}
		if (p_a.state == ListSortKey::WHOLE && p_b.state == ListSortKey::WHOLE) {
			return 0;
		}
	}
	return p_a_text.nocasecmp_to(p_b_text);
}

// Recomputes a line from its children, which must be up to date already, and points them back at
// it. Its own parent link is left to the caller.
void ListLines::pull(ListLine *p_line) const {
	ListLine *l = p_line->left;
	ListLine *r = p_line->right;
	p_line->size = 1 + size_of(l) + size_of(r);
	p_line->selected_count = (p_line->selected ? 1 : 0) + selected_of(l) + selected_of(r);
	if (l) {
		l->parent = p_line;
	}
	if (r) {
		r->parent = p_line;
	}
	// The greatest fields are left stale until first_sorting_after turns sorting on and recomputes
	// the whole tree.
	if (!sorting) {
		return;
	}
	const ListLine *g = p_line;
	const ListSortKey *gk = &p_line->key;
	if (l && compare(l->greatest_key, l->greatest->text, *gk, g->text) > 0) {
		g = l->greatest;
		gk = &l->greatest_key;
	}
	if (r && compare(r->greatest_key, r->greatest->text, *gk, g->text) > 0) {
		g = r->greatest;
		gk = &r->greatest_key;
	}
	p_line->greatest = g;
	p_line->greatest_key = *gk;
}

void ListLines::pull_tree(ListLine *p_tree) {
	if (!p_tree) {
		return;
	}
	pull_tree(p_tree->left);
	pull_tree(p_tree->right);
	pull(p_tree);
}

void ListLines::pull_up(ListLine *p_line) {
	for (ListLine *l = p_line; l; l = l->parent) {
		pull(l);
	}
}

// Cuts off the first p_count lines as r_front and leaves the rest in r_back, both in order. With 2
// lines on the left and p_count 4, the root and its left side go to the front, plus 4 - 2 - 1 = 1
// line from the right.
void ListLines::split(ListLine *p_tree, int p_count, ListLine *&r_front, ListLine *&r_back) {
	if (!p_tree) {
		r_front = nullptr;
		r_back = nullptr;
		return;
	}
	if (size_of(p_tree->left) < p_count) {
		ListLine *back = nullptr;
		split(p_tree->right, p_count - size_of(p_tree->left) - 1, p_tree->right, back);
		pull(p_tree);
		p_tree->parent = nullptr;
		if (back) {
			back->parent = nullptr;
		}
		r_front = p_tree;
		r_back = back;
	} else {
		ListLine *front = nullptr;
		split(p_tree->left, p_count, front, p_tree->left);
		pull(p_tree);
		p_tree->parent = nullptr;
		if (front) {
			front->parent = nullptr;
		}
		r_front = front;
		r_back = p_tree;
	}
}

// Every line of p_front ends up before those of p_back. The root with the higher priority stays on
// top, which keeps priorities falling from parent to child.
ListLine *ListLines::merge(ListLine *p_front, ListLine *p_back) {
	if (!p_front) {
		return p_back;
	}
	if (!p_back) {
		return p_front;
	}
	if (p_front->priority > p_back->priority) {
		p_front->right = merge(p_front->right, p_back);
		pull(p_front);
		p_front->parent = nullptr;
		return p_front;
	}
	p_back->left = merge(p_front, p_back->left);
	pull(p_back);
	p_back->parent = nullptr;
	return p_back;
}

void ListLines::free_tree(ListLine *p_tree) {
	if (!p_tree) {
		return;
	}
	free_tree(p_tree->left);
	free_tree(p_tree->right);
	memdelete(p_tree);
}

ListLine *ListLines::at(int p_index) const {
	if (p_index < 0 || p_index >= size()) {
		return nullptr;
	}
	ListLine *t = root;
	while (t) {
		int left = size_of(t->left);
		if (p_index < left) {
			t = t->left;
		} else if (p_index == left) {
			return t;
		} else {
			// Makes the index relative to the right subtree: with 3 lines on the left, index 5
			// becomes 1.
			p_index -= left + 1;
			t = t->right;
		}
	}
	return nullptr;
}

// Climbs to the root. Each step up from a right child adds the parent and its left subtree, which
// all come before the line. The root's parent must therefore be null.
int ListLines::index_of(const ListLine *p_line) const {
	int index = size_of(p_line->left);
	for (const ListLine *l = p_line; l->parent; l = l->parent) {
		if (l->parent->right == l) {
			index += size_of(l->parent->left) + 1;
		}
	}
	return index;
}

// Without a right subtree, the successor is the first ancestor reached from its left side; after
// the last line the result is null.
ListLine *ListLines::next(const ListLine *p_line) {
	if (p_line->right) {
		ListLine *l = p_line->right;
		while (l->left) {
			l = l->left;
		}
		return l;
	}
	const ListLine *l = p_line;
	while (l->parent && l->parent->right == l) {
		l = l->parent;
	}
	return l->parent;
}

void ListLines::index_text(ListLine *p_line) const {
	if (!searching) {
		return;
	}
	auto found = by_text.find(p_line->text);
	if (found == by_text.end()) {
		found = by_text.emplace(p_line->text, Places(ByPlace{ this })).first;
	}
	found->second.insert(p_line);
}

// Must run while the line still has its old text and its place in the tree, since both are needed
// to find its entry.
void ListLines::forget_text(ListLine *p_line) {
	if (!searching) {
		return;
	}
	auto found = by_text.find(p_line->text);
	if (found == by_text.end()) {
		return;
	}
	found->second.erase(p_line);
	if (found->second.empty()) {
		by_text.erase(found);
	}
}

// Returns the subtree's new root, which the caller must store. An index equal to the left size
// goes to the end of the left subtree, directly before p_tree.
ListLine *ListLines::insert_into(ListLine *p_tree, int p_index, ListLine *p_line) {
	if (!p_tree) {
		return p_line;
	}
	if (p_line->priority > p_tree->priority) {
		// The line tops this subtree: what lies before the index goes to its left.
		split(p_tree, p_index, p_line->left, p_line->right);
		pull(p_line);
		return p_line;
	}
	int left = size_of(p_tree->left);
	if (p_index <= left) {
		p_tree->left = insert_into(p_tree->left, p_index, p_line);
	} else {
		p_tree->right = insert_into(p_tree->right, p_index - left - 1, p_line);
	}
	pull(p_tree);
	return p_tree;
}

void ListLines::insert(int p_index, const String &p_text) {
	ListLine *line = memnew(ListLine);
	line->text = p_text;
	line->key = sort_key(p_text);
	// A line that lands as a leaf is returned without a pull, so its own key must already stand as
	// its subtree's greatest.
	line->greatest_key = line->key;
	line->priority = next_priority();
	root = insert_into(root, p_index, line);
	root->parent = nullptr;
	// Comes after linking, because the set compares lines by their index in the tree.
	index_text(line);
}

void ListLines::erase(int p_index) {
	ListLine *line = at(p_index);
	if (!line) {
		return;
	}
	// Its place orders it among the lines of its text: taken out while it still has one.
	forget_text(line);
	ListLine *above = line->parent;
	// The line's two subtrees, joined, take its place, so the order of the other lines is
	// unchanged.
	ListLine *joined = merge(line->left, line->right);
	if (joined) {
		joined->parent = above;
	}
	if (!above) {
		root = joined;
	} else if (above->left == line) {
		above->left = joined;
	} else {
		above->right = joined;
	}
	// A line above may name this one as its greatest, so those fields must be recomputed before
	// the line is deleted.
	if (sorting) {
		pull_up(above);
	} else {
		// Each line above loses this one from its counts: no other line is
		// read (the last-sorting lines, which need them, are not kept).
		for (ListLine *l = above; l; l = l->parent) {
			l->size--;
			l->selected_count -= line->selected ? 1 : 0;
		}
	}
	memdelete(line);
}

void ListLines::clear() {
	by_text.clear();
	free_tree(root);
	root = nullptr;
	// Both lookups return to unbuilt, so refilling the list costs no upkeep for them until one is
	// asked for again.
	sorting = false;
	searching = false;
}

void ListLines::set_text(ListLine *p_line, const String &p_text) {
	// The old entry goes before the text changes and the new one is added afterwards; in between,
	// the lines above get their greatest keys renewed.
	forget_text(p_line);
	p_line->text = p_text;
	p_line->key = sort_key(p_text);
	pull_up(p_line);
	index_text(p_line);
}

void ListLines::set_selected(ListLine *p_line, bool p_selected) {
	if (p_line->selected == p_selected) {
		return;
	}
	p_line->selected = p_selected;
	// Only the counts of selected lines change on the way up.
	for (ListLine *l = p_line; l; l = l->parent) {
		l->selected_count = (l->selected ? 1 : 0) + selected_of(l->left) + selected_of(l->right);
	}
}

void ListLines::unselect_tree(ListLine *p_tree) {
	if (!p_tree || p_tree->selected_count == 0) {
		return;
	}
	unselect_tree(p_tree->left);
	unselect_tree(p_tree->right);
	p_tree->selected = false;
	p_tree->selected_count = 0;
}

void ListLines::unselect_all() {
	// Only the subtrees holding a selected line are visited.
	unselect_tree(root);
}

int ListLines::selected_index(int p_which) const {
	if (p_which < 0 || p_which >= selected_count()) {
		return -1;
	}
	int base = 0;
	const ListLine *t = root;
	while (t) {
		int left = selected_of(t->left);
		if (p_which < left) {
			t = t->left;
			continue;
		}
		p_which -= left;
		if (t->selected) {
			if (p_which == 0) {
				return base + size_of(t->left);
			}
			p_which--;
		}
		base += size_of(t->left) + 1;
		t = t->right;
	}
	return -1;
}

int ListLines::find_text(const String &p_text) const {
	if (!searching) {
		// Set before the loop, since index_text does nothing while it is false. From here on,
		// insertions, erasures and text changes keep the map current.
		searching = true;
		for (ListLine *l = at(0); l; l = next(l)) {
			index_text(l);
		}
	}
	auto found = by_text.find(p_text);
	if (found == by_text.end() || found->second.empty()) {
		return -1;
	}
	return index_of(*found->second.begin());
}

// Finds the first line in list order that sorts after the text, even if the list is unsorted. For
// B, D, D, F and "d" it gives 3, past the equal lines; with no such line it gives the size.
int ListLines::first_sorting_after(const String &p_text) {
	if (!sorting) {
		sorting = true;
		pull_tree(root);
	}
	ListSortKey key = sort_key(p_text);
	int base = 0;
	const ListLine *t = root;
	while (t) {
		// The left subtree comes first in the list, so if its greatest text sorts after the
		// argument, the answer lies there and nothing further right matters.
		if (t->left && compare(t->left->greatest_key, t->left->greatest->text, key, p_text) > 0) {
			t = t->left;
			continue;
		}
		base += size_of(t->left);
		if (compare(t->key, t->text, key, p_text) > 0) {
			return base;
		}
		base++;
		if (!t->right || compare(t->right->greatest_key, t->right->greatest->text, key, p_text) <= 0) {
			break;
		}
		t = t->right;
	}
	return size();
}

} // namespace GUI
