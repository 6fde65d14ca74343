// Tree: what the tree's files share (the name its reports carry, and the guard that marks the tree busy).
#ifndef GUI_TREE_PRIVATE_H
#define GUI_TREE_PRIVATE_H

#include "gui/widgets/tree.h"

namespace GUI {

static const char *const TREE_FILE = "gui/widgets/tree";

// Marks the tree busy while it walks items and emits their signals. Its
// handler scope keeps the items that a slot or an override clears meanwhile
// until the walk is over (Tree::clear), and the tree too, which a script
// cannot delete while it is busy. The count comes back where a Lua error
// that skips the guard is caught (the unwind log); the tree is still there
// then, since what the scope keeps is freed only as the next outermost scope
// ends.
struct TreeBusy {
	HandlerScope scope;
	Tree *tree;
	int logged;
	// (The scope's object in the log is its logged: the guard's own address
	// is its handler scope's.)
	explicit TreeBusy(Tree *p_tree) :
			tree((UnwindLog::enter(&logged), p_tree)), logged(UnwindLog::push(UnwindLog::restore<int>, &p_tree->busy, p_tree->busy, &logged)) { tree->busy++; }
	~TreeBusy() {
		UnwindLog::pop(logged, &logged);
		tree->busy--;
	}
	TreeBusy(const TreeBusy &) = delete;
	TreeBusy &operator=(const TreeBusy &) = delete;
};

} // namespace GUI

#endif // GUI_TREE_PRIVATE_H
