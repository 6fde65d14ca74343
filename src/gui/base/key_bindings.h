// The lookup shared by the toolkit's tables of key to action (window, line and text editors).
#ifndef GUI_KEY_BINDINGS_H
#define GUI_KEY_BINDINGS_H

#include <stddef.h>

namespace GUI {

// The table's binding of the key; null when it has none. A table lists each key once.
template <class Binding, size_t N>
const Binding *find_key_binding(const Binding (&p_table)[N], unsigned long p_key) {
	for (const Binding &b : p_table) {
		if (b.key == p_key) {
			return &b;
		}
	}
	return nullptr;
}

} // namespace GUI

#endif
