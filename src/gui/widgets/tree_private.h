// Tree: what the tree's files share (the name its reports carry, and the guard that marks the tree busy).
#ifndef GUI_TREE_PRIVATE_H
#define GUI_TREE_PRIVATE_H

#include "gui/widgets/tree.h"

namespace GUI {

static const char *const TREE_FILE = "gui/widgets/tree";

// Marks the tree busy while it walks items and emits their signals. Its
// handler scope keeps the items that a slot or an override clears meanwhile
// until the walk is over (Tree::clear), and the tree too, which a script
// cannot delete while it is busy. The count comes back when a Lua error
// unwinds the guard too; the tree is still there then, since what the scope
// keeps is freed only as an outermost scope ends outside the unwinding.
struct TreeBusy {
	HandlerScope scope;
	Tree *tree;
	explicit TreeBusy(Tree *p_tree) :
			tree(p_tree) { tree->busy++; }
	~TreeBusy() {
		tree->busy--;
	}
	TreeBusy(const TreeBusy &) = delete;
	TreeBusy &operator=(const TreeBusy &) = delete;
};

} // namespace GUI

#endif // GUI_TREE_PRIVATE_H
