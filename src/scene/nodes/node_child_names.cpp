// NodeChildNames: counting the children's names and keeping each base name's lowest possibly free suffix.
#include "scene/nodes/node_child_names.h"

String NodeChildNames::suffixed(const String &p_base, int p_n) {
	return p_base + "." + String::num(p_n);
}

void NodeChildNames::add(const String &p_name, Node *p_node) {
	Holders &h = counts[p_name];
	h.node = h.count == 0 ? p_node : nullptr;
	h.count++;
}

int NodeChildNames::holders(const String &p_name, Node *&r_node) const {
	auto it = counts.find(p_name);
	if (it == counts.end()) {
		r_node = nullptr;
		return 0;
	}
	r_node = it->second.count == 1 ? it->second.node : nullptr;
	return it->second.count;
}

bool NodeChildNames::has(const String &p_name) const {
	return counts.find(p_name) != counts.end();
}

void NodeChildNames::remove(const String &p_name) {
	auto it = counts.find(p_name);
	if (it == counts.end()) {
		return;
	}
	if (--it->second.count > 0) {
		// Which of the others is left is not known here: it is looked for.
		it->second.node = nullptr;
		return;
	}
	counts.erase(it);
	// A base no child holds clashes with nothing: its search starts afresh.
	next_suffix.erase(p_name);
	// A freed "base.n" lowers that base's search to n.
	int dot = p_name.find_last(".");
	if (dot < 0) {
		return;
	}
	String digits = p_name.substr(dot + 1, p_name.length() - dot - 1);
	int n = 0;
	if (digits.length() > 9 || !digits.to_plain_int(n) || String::num(n) != digits) {
		return;
	}
	auto hint = next_suffix.find(p_name.left(dot));
	if (hint != next_suffix.end() && hint->second > n) {
		hint->second = n;
	}
}
