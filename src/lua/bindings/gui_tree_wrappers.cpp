// The tree's script functions written by hand: items stay the tree's, a script deletes them only while the tree is not walking them, and the selection iterator answers three values.
#include "lua/bindings/gui_tree_wrappers.h"

#include <stdio.h>

#include "gui/widgets/tree.h"
#include "lua/bindings/binding_support.h"
#include "lua/bindings/gui_editing_wrappers.h"
#include "lua/bindings/gui_wrappers.h"
#include "lua/bindings/object_life.h"

namespace {

// Called through destroy_hook when an item goes, so that script values naming it are cut off
// instead of pointing at freed memory.
void item_destroyed(GUI::TreeItem *p_item) {
	tolua_kestrin_gui_forget((void *)p_item, TOLUA_KESTRIN_GUI_ITEM);
}

// Items belong to their tree (or, once removed, to whoever deletes them): the collector never frees one.
int collect_item(lua_State *L) {
	(void)L;
	return 0;
}

} // namespace

void tolua_kestrin_gui_tree_open(lua_State *L) {
	GUI::TreeItem::destroy_hook = &item_destroyed;
	// The two hooks do different work: destroy_hook cuts script values off the item, while
	// freed_hook lets go of what was kept for it, such as a cell's range.
	GUI::TreeItem::freed_hook = &tolua_kestrin_object_freed;
	tolua_kestrin_set_collector(L, "GUI::TreeItem", &collect_item);
}

int tolua_kestrin_GUI_Tree_create_item00(lua_State *L) {
	tolua_Error err;
	if (!tolua_kestrin_isobject(L, 1, "GUI::Tree", TOLUA_KESTRIN_NIL_OK, &err) ||
			!tolua_kestrin_isobject(L, 2, "GUI::TreeItem", TOLUA_KESTRIN_OPTIONAL, &err) || !tolua_isnoobj(L, 3, &err)) {
		return tolua_kestrin_argument_error(L, "create_item", &err);
	}
	GUI::Tree *self = tolua_kestrin_self<GUI::Tree>(L, "create_item");
	// The parent may be left out; the tree then receives null and decides where the item goes.
	GUI::TreeItem *parent = tolua_kestrin_toobject<GUI::TreeItem>(L, 2);
	GUI::TreeItem *item = self->create_item(parent);
	tolua_kestrin_push_result(L, (void *)item, "GUI::TreeItem", TOLUA_KESTRIN_BORROWED);
	return tolua_kestrin_return(L, 1);
}

// One step of a walk over the selection: the item and column given say where to go on from, the
// tree overwrites both through their addresses, and the script passes the answers back in for the
// next step.
int tolua_kestrin_GUI_Tree_get_selected01(lua_State *L) {
	tolua_Error err;
	if (!tolua_kestrin_isobject(L, 1, "const GUI::Tree", TOLUA_KESTRIN_NIL_OK, &err) ||
			!tolua_kestrin_isobject(L, 2, "GUI::TreeItem", TOLUA_KESTRIN_NIL_OK, &err) || !tolua_isnumber(L, 3, 0, &err) ||
			!tolua_isnoobj(L, 4, &err)) {
		// Not the iterator's arguments: the other overload answers (or reports).
		return tolua_kestrin_GUI_Tree_get_selected00(L);
	}
	const GUI::Tree *self = tolua_kestrin_self<const GUI::Tree>(L, "get_selected");
	GUI::TreeItem *item = tolua_kestrin_toobject<GUI::TreeItem>(L, 2);
	int column = tolua_kestrin_tonumber<int>(L, 3, 0);
	bool found = self->get_selected(&item, &column);
	lua_pushboolean(L, found ? 1 : 0);
	// The item and column are pushed whether or not something was found, so the result count stays
	// three and a script tests the first value.
	tolua_kestrin_push_result(L, (void *)item, "GUI::TreeItem", TOLUA_KESTRIN_BORROWED);
	lua_pushnumber(L, (lua_Number)column);
	return tolua_kestrin_return(L, 3);
}

namespace {

// The tree's class (or its hook class) holds the tree at the start of the object, so the pointer reads as a tree.
int delete_tree(lua_State *L, const char *p_type) {
	tolua_Error err;
	if (!tolua_kestrin_isobject(L, 1, p_type, TOLUA_KESTRIN_NIL_OK, &err) || !tolua_isnoobj(L, 2, &err)) {
		return tolua_kestrin_argument_error(L, "delete", &err);
	}
	GUI::Tree *self = tolua_kestrin_self<GUI::Tree>(L, "delete");
	// Checked before anything is detached, so a refused delete leaves the script value and the
	// tree as they were.
	tolua_kestrin_check_delete(L, 1, tolua_kestrin_in_use(self) || self->is_busy());
	// An error that lands while detaching is held and raised only after the tree is handed over
	// for deletion; raised here, it would jump past that step and leave a tree that its script
	// value no longer names.
	int landed = tolua_kestrin_detach(L, 1);
	GUI::Frame::delete_when_idle(self);
	tolua_kestrin_raise_landed(L, landed);
	return tolua_kestrin_return(L, 0);
}

} // namespace

int tolua_kestrin_GUI_Tree_delete00(lua_State *L) {
	return delete_tree(L, "GUI::Tree");
}

// Differs from the plain tree's delete only in the class name the argument check asks for.
int tolua_kestrin_GUI_Lua__Tree_delete00(lua_State *L) {
	return delete_tree(L, "GUI::Lua__Tree");
}

int tolua_kestrin_GUI_TreeItem_delete00(lua_State *L) {
	tolua_Error err;
	if (!tolua_kestrin_isobject(L, 1, "GUI::TreeItem", TOLUA_KESTRIN_NIL_OK, &err) || !tolua_isnoobj(L, 2, &err)) {
		return tolua_kestrin_argument_error(L, "delete", &err);
	}
	GUI::TreeItem *self = tolua_kestrin_self<GUI::TreeItem>(L, "delete");
	// An item without a tree, such as one already removed, has no walk to disturb and goes
	// straight on to deletion.
	if (self->get_tree() && self->get_tree()->is_busy()) {
		luaL_error(L, "delete: the tree is using this item now");
		return 0;
	}
	int landed = tolua_kestrin_detach(L, 1);
	// The item is freed at once, not when idle as a tree is, which is why a busy tree has to be
	// ruled out first. Detaching comes before this because it needs the script value while the
	// item still exists.
	memdelete(self);
	tolua_kestrin_raise_landed(L, landed);
	return tolua_kestrin_return(L, 0);
}

int tolua_kestrin_GUI_TreeItem_set_range00(lua_State *L) {
	tolua_Error err;
	if (!tolua_kestrin_isobject(L, 1, "GUI::TreeItem", TOLUA_KESTRIN_NIL_OK, &err) || !tolua_isnumber(L, 2, 0, &err) ||
			!tolua_kestrin_isobject(L, 3, "GUI::RangeBase", TOLUA_KESTRIN_NIL_OK, &err) || !tolua_isboolean(L, 4, 1, &err) ||
			!tolua_isnoobj(L, 5, &err)) {
		return tolua_kestrin_argument_error(L, "set_range", &err);
	}
	GUI::TreeItem *self = tolua_kestrin_self<GUI::TreeItem>(L, "set_range");
	int column = tolua_kestrin_tonumber<int>(L, 2, 0);
	GUI::RangeBase *range = tolua_kestrin_toobject<GUI::RangeBase>(L, 3);
	// Stricter than the range owner's set_range: a range the collector does not own is refused
	// whatever the own argument says. A null range passes.
	if (range && !tolua_kestrin_owned_by_script(L, (void *)range)) {
		luaL_error(L, "set_range: only a range the script made can be given to a cell");
		return 0;
	}
	// Tested before the range is set, so that no range is kept alive for a cell that does not use
	// it. In a tree of three columns, only 0 to 2 can pass.
	if (self->get_cell_mode(column) != GUI::CELL_MODE_RANGE || !self->get_tree() || column < 0 ||
			column >= self->get_tree()->get_column_count()) {
		return tolua_kestrin_return(L, 0); // the engine ignores the call; nothing is kept
	}
	self->set_range(column, range, false);
	char slot[48];
	// Each column has a slot name of its own, so ranges in two cells of one item are kept side by
	// side: column 2 gives set_range:p_range:2. The prefix takes 18 characters and a 32-bit column
	// at most 10 here, well within the 48.
	snprintf(slot, sizeof(slot), "set_range:p_range:%d", column);
	tolua_kestrin_keep(L, 1, 3, slot);
	return tolua_kestrin_return(L, 0);
}
