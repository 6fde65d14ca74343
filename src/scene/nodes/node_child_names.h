// NodeChildNames: the names a node's children are known by, so that a clashing name's first free suffix is found without comparing it with every sibling.
#ifndef NODE_CHILD_NAMES_H
#define NODE_CHILD_NAMES_H

#include <stddef.h>

#include <unordered_map>

#include "types/string/rstring.h"

class Node;

class NodeChildNames {
	struct Hash {
		size_t operator()(const String &p_name) const { return p_name.hash(); }
	};
	// How many children hold the name, and the one child that holds it while
	// that is known (null when two held it and one of them left).
	struct Holders {
		int count = 0;
		Node *node = nullptr;
	};
	std::unordered_map<String, Holders, Hash> counts;
	// Per base name, a suffix below which every "base.n" is held.
	std::unordered_map<String, int, Hash> next_suffix;

	static String suffixed(const String &p_base, int p_n);

public:
	void add(const String &p_name, Node *p_node);
	void remove(const String &p_name);
	bool has(const String &p_name) const;
	// How many children hold the name; r_node is the one that holds it when
	// that is one and known, else null.
	int holders(const String &p_name, Node *&r_node) const;

	// The first of "base", "base.0", "base.1" ... that is neither held here
	// nor answered by p_taken (a bool(const String &) check of the names that
	// are not held here).
	template <class Taken>
	String first_free(const String &p_base, Taken p_taken) {
		if (!has(p_base) && !p_taken(p_base)) {
			return p_base;
		}
		int &held_below = next_suffix[p_base];
		while (has(suffixed(p_base, held_below))) {
			held_below++;
		}
		for (int n = held_below;; n++) {
			String candidate = suffixed(p_base, n);
			if (!has(candidate) && !p_taken(candidate)) {
				return candidate;
			}
		}
	}
};

#endif
