// The dialogs' script functions written by hand: giving a file dialog a file system of the script's.
#include "lua/bindings/gui_dialog_wrappers.h"

#include "gui/base/file_system.h"
#include "gui/widgets/file_dialog.h"
#include "lua/bindings/binding_support.h"
#include "lua/bindings/gui_editing_wrappers.h"
#include "lua/bindings/object_life.h"

// Moves a handed-over file system to the script's collector if it is not there yet, then sets it
// on the dialog and ties its script value to the dialog's.
int tolua_kestrin_GUI_FileDialog_set_custom_filesystem00(lua_State *L) {
	tolua_Error err;
	if (!tolua_kestrin_isobject(L, 1, "GUI::FileDialog", TOLUA_KESTRIN_NIL_OK, &err) ||
			!tolua_kestrin_isobject(L, 2, "GUI::FileSystem", TOLUA_KESTRIN_NIL_OK, &err) ||
			!tolua_isboolean(L, 3, 1, &err) || !tolua_isnoobj(L, 4, &err)) {
		return tolua_kestrin_argument_error(L, "set_custom_filesystem", &err);
	}
	GUI::FileDialog *self = tolua_kestrin_self<GUI::FileDialog>(L, "set_custom_filesystem");
	GUI::FileSystem *fs = tolua_kestrin_toobject<GUI::FileSystem>(L, 2);
	if (!fs) {
		return tolua_kestrin_return(L, 0);
	}
	bool own = lua_toboolean(L, 3) != 0;
	// A file system already listed for the collector is not registered again, so giving own twice
	// for the same one changes nothing.
	if (own && !tolua_kestrin_owned_by_script(L, (void *)fs)) {
		tolua_register_gc(L, 2);
	}
	tolua_kestrin_changing(L, 1);
	// Passes false even when own is true, since deleting is left to the collector.
	self->set_custom_filesystem(fs, false);
	tolua_kestrin_keep(L, 1, 2, "set_custom_filesystem:p_fs");
	return tolua_kestrin_return(L, 0);
}
