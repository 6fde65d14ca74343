// The file dialog seen from Lua scripts over a real folder: a chosen file, several files and a directory reaching script slots, a script subclass's hooks, the refused names, a script's own file system, and the mistakes scripts make.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/widgets/button.h"
#include "gui/widgets/file_dialog.h"
#include "gui/widgets/file_dialog_folder.h"
#include "gui/widgets/line_edit.h"
#include "gui/widgets/list.h"
#include "lua/bindings/script_gui_test.h"
#include "os/keyboard.h"
#include "support/lua_fixture.h"
#include "support/temp_folder.h"
#include "support/text.h"

namespace {

using test_support::lua_fixture;
using GUI::Point;
using namespace file_dialog_test;

// Runs the file dialog against a temporary folder on disk, so that listing, choosing and refusing
// go through real paths. Each test has a script open the dialog in global d, then acts as the user
// by typing a name, selecting lines or triggering OK, and compares what the script's slots or
// hooks wrote into globals. Expected listings come from the shared helpers that also filled the
// folder. The dialog must be shown again after each accepted choice, since accepting hides it.
class ScriptFileDialog : public ScriptGuiTest {
protected:
	test_support::TempFolder folder;

	void SetUp() override {
		ScriptGuiTest::SetUp();
		// The file system and the folder's content are prepared first, because a dialog may list
		// the folder as soon as a script creates it.
		use_real_file_system();
		fill_folder(folder);
		publish_window();
		// Scripts receive the path as the global folder and compare it with what the dialog
		// reports.
		lua_pushstring(L, folder.path().c_str());
		lua_setglobal(L, "folder");
		clear_globals = "win = nil d = nil r = nil got = nil seen = nil all = nil fs = nil ok = nil err = nil result = nil";
	}
	// Fills another folder with files named after their bytes and names its path in a global.
	void fill_global_folder(const test_support::TempFolder &p_folder, const char *p_global, const std::vector<std::string> &p_files) {
		for (const std::string &name : p_files) {
			// The name doubles as the content, so each file is non-empty and distinct.
			p_folder.write(name, name);
		}
		lua_pushstring(L, p_folder.path().c_str());
		lua_setglobal(L, p_global);
	}
	GUI::FileDialog *dialog(const char *p_name = "d") { return global_object<GUI::FileDialog>(p_name); }
	std::vector<std::string> listing(GUI::FileDialog *p_dialog) {
		std::vector<std::string> out;
		// Entries are returned exactly as shown and in the order shown. A directory appears with a
		// leading space and a trailing slash, as in ' src/', so callers must look it up in that
		// form.
		GUI::List *list = p_dialog->get_file_list();
		for (int i = 0; i < list->get_size(); i++) {
			out.push_back(test_support::str(list->get_string(i)));
		}
		return out;
	}
	int line_of(GUI::FileDialog *p_dialog, const std::string &p_entry) {
		std::vector<std::string> l = listing(p_dialog);
		for (size_t i = 0; i < l.size(); i++) {
			if (l[i] == p_entry) {
				return (int)i;
			}
		}
		ADD_FAILURE() << "no entry " << p_entry;
		return 0;
	}
	// The user types into the name field and presses Return.
	void type_name(GUI::FileDialog *p_dialog, const std::string &p_name) {
		// The text is set at once instead of letter by letter. The field must have the focus
		// before Return is sent, because the key goes to the window and not to the field.
		p_dialog->get_file_edit()->set_text(String::utf8(p_name.c_str()));
		p_dialog->get_file_edit()->get_focus();
		window->key(13, KEY_RETURN, true, false, 0);
		window->key(13, KEY_RETURN, false, false, 0);
		window->check_for_updates();
	}
};

TEST_F(ScriptFileDialog, AFileTypedOrDoubleClickedReachesTheScriptsSlot) {
	lua(lua_fixture("lua/bindings/script_api_gui_file_dialog/a_file_typed_or_double_clicked_reaches_the_scripts_slot.lua"));
	GUI::FileDialog *d = dialog();
	ASSERT_TRUE(d);
	window->check_for_updates();
	EXPECT_EQ(eval("d:get_dir() == folder"), "true");
	EXPECT_EQ(eval("d:get_mode() == GUI.FileDialog.MODE_OPEN"), "true");
	EXPECT_EQ(listing(d), expected_top_listing());
	type_name(d, "my notes.txt");
	EXPECT_EQ(global("got"), folder.path() + "/my notes.txt;");
	EXPECT_EQ(eval("d:is_visible()"), "false");
	// Shown again: an entry activated in the list, then Escape.
	lua("got = '' d:show(GUI.FileDialog.MODE_OPEN)");
	// Lines are looked up by name, since an entry's place in the helper's table need not be its
	// line in the list. Selecting and then calling open_slot with the same line stands for a
	// double click.
	d->get_file_list()->select(line_of(d, folder_entries()[4].name));
	d->open_slot(line_of(d, folder_entries()[4].name));
	EXPECT_EQ(global("got"), folder.path() + "/" + folder_entries()[4].name + ";");
	lua("got = '' d:show(GUI.FileDialog.MODE_SAVE)");
	window->key(27, KEY_ESCAPE, true, false, 0);
	// The string was emptied before this show, so cancel is all that was heard: Escape reports no
	// file.
	EXPECT_EQ(global("got"), "cancel;");
	lua("d:delete()");
}

TEST_F(ScriptFileDialog, NamesLeadingOutOfTheFolderNeverReachTheScript) {
	lua(lua_fixture("lua/bindings/script_api_gui_file_dialog/names_leading_out_of_the_folder_never_reach_the_script.lua"));
	GUI::FileDialog *d = dialog();
	ASSERT_TRUE(d);
	for (const char *mode : { "MODE_OPEN", "MODE_SAVE" }) {
		// Covers steps to the parent, an absolute path and ways out through entries of the folder.
		// The last name would lead back inside, since src/../alpha.txt is just alpha.txt, and is
		// refused all the same.
		for (const char *name : { "../x.txt", "/etc/hostname", "escape/etc/hostname", "up/x", "src/../alpha.txt" }) {
			lua(std::string("d:show(GUI.FileDialog.") + mode + ")");
			type_name(d, name);
			// The global is not reset between rounds, so a single name getting through would also
			// fail every round after it. The dialog must also stay open for another try.
			EXPECT_EQ(global("got"), "") << mode << " " << name;
			EXPECT_EQ(eval("d:is_visible()"), "true") << mode << " " << name;
		}
	}
	lua("d:delete()");
}

TEST_F(ScriptFileDialog, SeveralFilesAndADirectoryAreReadBackBySlots) {
	lua(lua_fixture("lua/bindings/script_api_gui_file_dialog/several_files_and_a_directory_are_read_back_by_slots.lua"));
	GUI::FileDialog *d = dialog();
	ASSERT_TRUE(d);
	// In this mode a second select adds to the first instead of replacing it.
	d->get_file_list()->select(line_of(d, "zoo.jpg"));
	d->get_file_list()->select(line_of(d, " Zeta/"));
	// Calling the signal directly stands for a click on OK, with no need for the button's
	// position.
	d->get_ok_button()->pressed_signal.call();
	std::string expected;
	// The result follows the order of the listing and not the order of selection, so the expected
	// text is built by walking the listing.
	for (const std::string &e : expected_top_listing()) {
		if (e == "zoo.jpg" || e == " Zeta/") {
			expected += e + "=" + folder.path() + "/" + e + ";";
		}
	}
	EXPECT_EQ(global("got"), expected);
	lua("got = '' d:show(GUI.FileDialog.MODE_OPEN_DIR)");
	// In directory mode opening an entry enters it, so OK then reports the folder that was
	// entered, src.
	d->open_slot(line_of(d, " src/"));
	d->get_ok_button()->pressed_signal.call();
	EXPECT_EQ(global("got"), "dir " + folder.path() + "/src");
	// Picking a directory reads back the highlighted entry too.
	EXPECT_EQ(eval("d:get_file(0)"), " ../");
	// Showing the dialog again forgets the earlier choice: the count is 0, and reading entry 0
	// gives empty texts instead of an error.
	lua("d:show(GUI.FileDialog.MODE_SAVE)");
	EXPECT_EQ(eval("d:get_file_count()"), "0");
	EXPECT_EQ(eval("d:get_file(0) .. d:get_path(0)"), "");
	lua("d:delete()");
}

TEST_F(ScriptFileDialog, AScriptSubclassDecidesOnFiltersAndHearsTheChosenFile) {
	lua(lua_fixture("lua/bindings/script_api_gui_file_dialog/a_script_subclass_decides_on_filters_and_hears_the_chosen_file.lua"));
	GUI::FileDialog *d = dialog();
	ASSERT_TRUE(d);
	// The test looks for .png anywhere in the name and ignores case, so photo.PNG.bak passes as
	// well.
	auto png = [](const std::string &n) { return contains_ascii_nocase(n, ".png"); };
	EXPECT_EQ(listing(d), expected_top_listing(true, png));
	lua("all = true d:update_file_list()");
	EXPECT_EQ(listing(d), expected_top_listing());
	// The prefixed name calls the base version, which still answers false even though the full
	// listing above followed the script.
	EXPECT_EQ(eval("d:FileDialog__ignore_filter()"), "false");
	// Starts the record afresh, so that only the two selections below are counted.
	lua("seen = ''");
	d->get_file_list()->select(line_of(d, "photo.PNG.bak"));
	d->get_file_list()->select(line_of(d, " src/"));
	EXPECT_EQ(global("seen"), "photo.PNG.bak;") << "folders are not files";
	lua("d:delete()");
}

TEST_F(ScriptFileDialog, AScriptsFileSystemStaysAliveWhileTheDialogUsesIt) {
	test_support::TempFolder other;
	fill_global_folder(other, "other", { "only.txt" });
	lua(lua_fixture("lua/bindings/script_api_gui_file_dialog/a_scripts_file_system_stays_alive_while_the_dialog_uses_it.lua"));
	GUI::FileDialog *d = dialog();
	ASSERT_TRUE(d);
	EXPECT_EQ(listing(d), (std::vector<std::string>{ "only.txt" }));
	// While the dialog browses through this file system, the script may not delete it, or the
	// dialog would be left with a dead pointer.
	EXPECT_NE(error_of("fs:delete()"), "no error") << "the dialog uses it";
	EXPECT_EQ(error_of("d:set_custom_filesystem(nil)"), "no error");
	// Taking the custom file system away does not move the dialog: it stays in the directory it
	// was showing.
	EXPECT_EQ(eval("d:get_dir() == other"), "true");
	// Handed over: the script lets go and the dialog goes on browsing through it.
	lua("fs = GUI.FileSystem:instance_func() fs:change_dir(folder) d:set_custom_filesystem(fs, true) fs = nil");
	// The handover passed true and the script's name was cleared, so only the dialog keeps the
	// file system now. The new listing after this collection has to go through it.
	lua_gc(L, LUA_GCCOLLECT, 0);
	lua("d:update_file_list()");
	EXPECT_EQ(listing(d), expected_top_listing());
	// The dialog is deleted first and a collection follows, so anything released by both sides
	// would show up inside this test.
	lua("d:delete() d = nil");
	lua_gc(L, LUA_GCCOLLECT, 0);
}

TEST_F(ScriptFileDialog, WrongArgumentsAndAGoneDialogAreLuaErrors) {
	// The window box has two uses: as an argument of the wrong type now, and later as an object
	// that disappears with its dialog.
	lua(R"(d = GUI.FileDialog(win)
r = d:get_window_box())");
	EXPECT_EQ(eval("GUI.FileDialog.MODE_OPEN .. GUI.FileDialog.MODE_OPEN_MULTI .. GUI.FileDialog.MODE_OPEN_DIR .. GUI.FileDialog.MODE_SAVE"), "0123");
	for (const char *use : { "GUI.FileDialog(nil)", "GUI.FileDialog(r)", "d:show()", "d:show('x')", "d:get_file('a')",
				 "d:set_custom_filesystem(5)", "d:set_custom_filesystem(r)", "d:add_filter()", "d:set_dir({})",
				 "GUI.Lua__FileDialog()" }) {
		EXPECT_NE(error_of(use), "no error") << use;
	}
	// A mode past the enumeration is taken as the nearest one and lists safely.
	EXPECT_EQ(error_of("d:show(99) d:hide()"), "no error");
	lua("d:delete()");
	for (const char *use : { "d:show(GUI.FileDialog.MODE_OPEN)", "d:get_dir()", "r:get_window_top()", "d:delete()" }) {
		EXPECT_NE(error_of(use).find("object was deleted"), std::string::npos) << use << ": " << global("err");
	}
}

TEST_F(ScriptFileDialog, AHookThatListsAgainOrRaisesEndsSafely) {
	test_support::TempFolder flat;
	// The names are given in reverse, so the order a.txt, b.txt expected below comes from the
	// dialog's sorting.
	fill_global_folder(flat, "flat", { "b.txt", "a.txt" });
	// The first entry is a file, so every listing lands on it and runs the hook.
	lua(lua_fixture("lua/bindings/script_api_gui_file_dialog/a_hook_that_lists_again_or_raises_ends_safely.lua"));
	// The hook ran once: the listing started from within it did not call it again, which would
	// otherwise never end.
	EXPECT_EQ(global("seen"), "1");
	GUI::FileDialog *d = dialog();
	ASSERT_TRUE(d);
	EXPECT_EQ(listing(d), (std::vector<std::string>{ "a.txt", "b.txt" }));
	// A failing hook is reported, the dialog goes on with the base's answers,
	// and the call that reached the hook raises the hook's error.
	lua(lua_fixture("lua/bindings/script_api_gui_file_dialog/a_hook_that_lists_again_or_raises_ends_safely_2.lua"));
	EXPECT_NE(global("filter_error").find("hook failed"), std::string::npos) << global("filter_error");
	EXPECT_NE(error_of("d:show(GUI.FileDialog.MODE_OPEN)").find("hook failed"), std::string::npos) << global("err");
	// The listing was still completed after the error, and b.txt alone is left by the base's
	// filtering.
	EXPECT_EQ(listing(d), (std::vector<std::string>{ "b.txt" }));
	// Deleting the dialog from its own hook is refused; it stays whole.
	lua("function d:ignore_filter() return false end function d:file_selected(f) d:delete() end "
		"delete_error = select(2, pcall(d.update_file_list, d))");
	// The script used pcall with select(2, ...) to keep only the error text. The refusal matters
	// because the listing that called the hook is still running and needs the dialog when the hook
	// returns.
	EXPECT_NE(global("delete_error").find("cannot be deleted now"), std::string::npos) << global("delete_error");
	EXPECT_EQ(eval("d:get_dir() == flat"), "true");
	// Outside the hook the same delete is allowed again.
	lua("d:delete()");
}

} // namespace
