// FileDialog: its frame tree, the sorted and filtered listing, the confinement to the base folder and the confirmation of each mode.
#include "gui/widgets/file_dialog.h"

#include <algorithm>

#include "gui/base/file_system.h"
#include "gui/containers/box_container.h"
#include "gui/containers/center_container.h"
#include "gui/widgets/button.h"
#include "gui/widgets/combo_box.h"
#include "gui/widgets/line_edit.h"
#include "gui/widgets/list.h"
#include "gui/widgets/margin_group.h"
#include "gui/widgets/scroll_bar.h"
#include "gui/widgets/window_box.h"
#include "gui/widgets/window_top.h"
#include "os/memory.h"
#include "types/scoped_value.h"

namespace GUI {

namespace {

// Runs a file dialog around a file system whose current directory is the folder on show. The path
// field, the drive combo and the list move that directory through enter_dir, and update_file_list
// then refills all three from it. A base folder, taken again whenever the owner sets a directory
// or a file system, limits where those moves, the listed folders and a typed name may lead.
// Confirming hides the window and reports the choice through a signal that depends on the mode.
bool is_separator(String::CharType p_char) {
	return p_char == '/' || p_char == '\\';
}

// Whether any part of the path between separators is "..".
bool has_parent_part(const String &p_path) {
	int start = 0;
	int len = p_path.length();
	// Runs one step past the end so that the last part is tested too: in "a/.." the check at i = 4
	// finds start = 2 and a part of two characters.
	for (int i = 0; i <= len; i++) {
		if (i == len || is_separator(p_path[i])) {
			if (i - start == 2 && p_path[start] == '.' && p_path[start + 1] == '.') {
				return true;
			}
			start = i + 1;
		}
	}
	return false;
}

// An empty pattern occurs in every name.
bool contains_nocase(const String &p_name, const String &p_pattern) {
	return p_pattern.empty() || p_name.findn(p_pattern) >= 0;
}

// The position of the first occurrence of the character, or -1.
int first_of(const String &p_text, String::CharType p_char) {
	for (int i = 0; i < p_text.length(); i++) {
		if (p_text[i] == p_char) {
			return i;
		}
	}
	return -1;
}

bool begins_with_nocase(const String &p_text, const String &p_prefix) {
	return p_text.length() >= p_prefix.length() && p_text.left(p_prefix.length()).nocasecmp_to(p_prefix) == 0;
}

// The order of the list's sorted insertion (letter case ignored), with names
// that differ only in case in their exact order, so that a listing comes out
// the same whatever order the file system gives.
bool listed_before(const String &p_a, const String &p_b) {
	int c = p_a.nocasecmp_to(p_b);
	return c != 0 ? c < 0 : p_a < p_b;
}

} // namespace

// Builds the frames from top to bottom, then takes the file system and its base folder, and
// connects the handlers last, so that none of them runs before the fields it reads are set.
FileDialog::FileDialog(Window *p_parent) :
		Window(p_parent, MODE_POPUP, SIZE_TOPLEVEL_CENTER) {
	filters = nullptr;

	window_box = memnew(WindowBox("File Dialog", true, false));
	set_root_frame(window_box);

	MarginGroup *path_group = memnew(MarginGroup("Path"));
	window_box->add_frame(path_group, 0);
	HBoxContainer *path_hb = memnew(HBoxContainer);
	path_group->add_frame(path_hb, 0);
	path_edit = memnew(LineEdit("", false));
	path_hb->add_frame(path_edit, 7);
	drives = memnew(ComboBox(ComboBox::MODE_SELECT));
	path_hb->add_frame(drives, 1);

	MarginGroup *list_group = memnew(MarginGroup("Directories & Files"));
	window_box->add_frame(list_group, 1);
	HBoxContainer *list_hb = memnew(HBoxContainer);
	list_group->add_frame(list_hb, 1);
	file_list = memnew(List);
	list_hb->add_frame(file_list, 1);
	VScrollBar *list_bar = memnew(VScrollBar);
	list_hb->add_frame(list_bar, 0);
	list_bar->set_range(file_list->get_range(), false);
	list_bar->set_auto_hide(true);

	filter_group = memnew(MarginGroup("Filter"));
	window_box->add_frame(filter_group, 0);
	filter_combo = memnew(ComboBox(ComboBox::MODE_SELECT));
	filter_group->add_frame(filter_combo, 0);
	filter_group->hide();

	extra_vb = memnew(VBoxContainer);
	window_box->add_frame(extra_vb, 0);

	file_group = memnew(MarginGroup("Selected file"));
	window_box->add_frame(file_group, 0);
	file_edit = memnew(LineEdit("", false));
	file_group->add_frame(file_edit, 0);

	CenterContainer *ok_center = memnew(CenterContainer);
	window_box->add_frame(ok_center, 0);
	ok_button = memnew(Button("Open", -1));
	ok_center->set_frame(ok_button);

	// Without a factory the file system stays null: the listing is then empty and the base folder
	// an empty string.
	fs = FileSystem::instance_func ? FileSystem::instance_func() : nullptr;
	owns_fs = true;
	mode = MODE_OPEN;
	updating_drives = false;
	placing_cursor = false;
	take_base_dir();

	path_edit->text_enter_signal.connect(Method1<String>(this, &FileDialog::path_lineedit_changed));
	drives->selected_signal.connect(Method1<int>(this, &FileDialog::drive_changed));
	filter_combo->selected_signal.connect(Method1<int>(this, &FileDialog::filter_type_changed));
	file_edit->text_enter_signal.connect(Method1<String>(this, &FileDialog::ok_pressed_s));
	ok_button->pressed_signal.connect(Method(this, &FileDialog::ok_pressed));
	file_list->selected_signal.connect(Method1<int>(this, &FileDialog::file_selected_slot));
	file_list->activated_signal.connect(Method1<int>(this, &FileDialog::open_slot));
	// Shares the handler of selected_signal, so moving the cursor over a file also puts its name
	// in the field.
	file_list->cursor_changed_signal.connect(Method1<int>(this, &FileDialog::file_selected_slot));
}

FileDialog::~FileDialog() {
	// A file system passed in with p_own false is left to its owner.
	if (owns_fs && fs) {
		memdelete(fs);
	}
	fs = nullptr;
	free_filters();
}

void FileDialog::free_filters() {
	while (filters) {
		// Read before the node is deleted, as the link goes with it.
		Filter *next = filters->next;
		memdelete(filters);
		filters = next;
	}
}

// A result of true makes collect_entries list files whatever filter is chosen.
bool FileDialog::ignore_filter() {
	return false;
}

// Does nothing here; it is called with a file's name after the name has been put in the field.
void FileDialog::file_selected(String p_file) {
	(void)p_file;
}

// ---- the base folder ----

void FileDialog::take_base_dir() {
	base_dir = fs ? fs->get_current_dir() : String();
}

// Compares the paths as text, with letter case counting, so p_dir must come in the same form as
// the file system's current directory.
bool FileDialog::is_inside_base(const String &p_dir) const {
	// A file system that does not resolve its paths could hide a way up in them.
	if (has_parent_part(p_dir)) {
		return false;
	}
	if (p_dir == base_dir) {
		return true;
	}
	int len = base_dir.length();
	// An empty base contains only the empty path, matched above. The length test also keeps
	// p_dir[len] below within the string.
	if (len == 0 || p_dir.length() <= len || p_dir.left(len) != base_dir) {
		return false;
	}
	// The prefix must end at a separator: base "/data/a" holds "/data/a/b" but not "/data/ab". A
	// base such as "/" already ends in one.
	return is_separator(base_dir[len - 1]) || is_separator(p_dir[len]);
}

// Returns true on failure, like change_dir. Callers relist either way, so the dialog shows
// wherever the file system ended up.
bool FileDialog::enter_dir(const String &p_dir) {
	if (!fs) {
		return true;
	}
	// Kept for the way back, since the destination can be judged only after the move.
	String previous = fs->get_current_dir();
	if (fs->change_dir(p_dir)) {
		return true;
	}
	// The file system resolves links, so a linked directory that leads out is caught here.
	if (!is_inside_base(fs->get_current_dir())) {
		fs->change_dir(previous);
		return true;
	}
	return false;
}

// Judges the text of the file field before it is joined to the current directory. Names that start
// with a separator or contain a ".." part are refused.
bool FileDialog::typed_name_allowed(const String &p_name) {
	if (p_name.length() > 0 && is_separator(p_name[0])) {
		return false;
	}
	if (has_parent_part(p_name)) {
		return false;
	}
	int last = -1;
	for (int i = 0; i < p_name.length(); i++) {
		if (is_separator(p_name[i])) {
			last = i;
		}
	}
	// Without a separator the name belongs to the folder on show, and there is nothing to resolve.
	// For "sub/a.txt" last is 3, and the folder checked below is "sub".
	if (last < 0 || !fs) {
		return true;
	}
	// A name inside a folder of the listing: that folder must not lead out.
	return is_inside_base(fs->get_abs_dir_path(p_name.left(last)));
}

// ---- showing ----

void FileDialog::show(FileMode p_mode) {
	// Set first, because both the filter list and the file list below depend on it.
	mode = p_mode;
	ok_button->set_text(mode == MODE_SAVE ? "Save" : "Load");
	file_list->set_multi_mode(mode == MODE_OPEN_MULTI);
	if (mode == MODE_OPEN_MULTI || mode == MODE_OPEN_DIR) {
		file_group->hide();
	} else {
		file_group->show();
	}
	// Cleared before the listing, whose cursor placement may put the first entry's name in the
	// field.
	file_edit->clear();
	file_list->get_focus();
	const char *title = "File Dialog - Load";
	if (mode == MODE_OPEN_DIR) {
		title = "File Dialog - Pick Directory";
	} else if (mode == MODE_SAVE) {
		title = "File Dialog - Save";
	}
	window_box->get_window_top()->set_text(title);
	update_filter_list();
	update_file_list();
	Window::show();
}

FileDialog::FileMode FileDialog::get_mode() const {
	return mode;
}

// ---- filters ----

void FileDialog::add_filter(String p_name, String p_pattern) {
	// The star is dropped, so "*.png" is kept as ".png" and looked for anywhere in a name,
	// ignoring case. The combo's texts put the star back.
	p_pattern.replace("*", "");
	Filter *f = memnew(Filter);
	f->name = p_name;
	f->pattern = p_pattern;
	// Added at the head, so the newest filter comes first. The combo and file_passes walk the list
	// in the same order, which keeps their positions in step.
	f->next = filters;
	filters = f;
	update_filter_list();
	update_file_list();
}

void FileDialog::clear_filter_list() {
	free_filters();
	update_filter_list();
}

// Fills the combo in a fixed order: all filters at once, one line per filter, then no filter.
// collect_entries works out the choice from the position alone, so the two must change together.
void FileDialog::update_filter_list() {
	if (!filters || mode == MODE_OPEN_DIR) {
		filter_group->hide();
		return;
	}
	filter_combo->clear();
	String all = "All ( ";
	for (Filter *f = filters; f; f = f->next) {
		if (f != filters) {
			all += ",";
		}
		all += String("*") + f->pattern;
	}
	all += " )";
	// The first string added to an emptied combo becomes selected, so a refill returns the choice
	// to all filters.
	filter_combo->add_string(all, -1);
	for (Filter *f = filters; f; f = f->next) {
		filter_combo->add_string(f->name + " ( *" + f->pattern + " )", -1);
	}
	filter_combo->add_string("No Filter ( All Files )", -1);
	filter_group->show();
}

// A choice of -1 accepts a match with any filter; otherwise only the filter at that position
// counts.
bool FileDialog::file_passes(const String &p_name, int p_choice) const {
	int position = 0;
	for (Filter *f = filters; f; f = f->next, position++) {
		if ((p_choice == -1 || p_choice == position) && contains_nocase(p_name, f->pattern)) {
			return true;
		}
	}
	return false;
}

// ---- listing ----

void FileDialog::refill_drives(const String &p_dir) {
	int count = fs ? fs->get_drive_count() : 0;
	count = count < MAX_DRIVES ? count : MAX_DRIVES;
	if (count <= 0) {
		drives->hide();
		return;
	}
	drives->clear();
	drives->show();
	// Filling and selecting emit the combo's signal: no change of drive then
	// (until the filling ends, also when a script error unwinds it).
	ScopedValue<bool> filling(updating_drives, true);
	int current = -1;
	for (int i = 0; i < count; i++) {
		String name = fs->get_drive(i);
		drives->add_string(name, -1);
		// The loop goes on after a match, so the last drive whose name begins the path wins.
		if (begins_with_nocase(p_dir, name)) {
			current = i;
		}
	}
	// With no match the combo keeps the first drive, which add_string selected.
	if (current >= 0) {
		drives->select(current);
	}
}

// Needs a file system, which update_file_list checks. Files are appended during the listing and
// directories after it; the caller's sort settles the final order.
void FileDialog::collect_entries(std::vector<String> &r_entries) {
	int drive_count = fs->get_drive_count();
	// 0: every filter at once, 1 to n: one of them, n + 1: none.
	int choice = filter_combo->get_selected() - 1;
	// With two filters the combo holds four lines, so this is 2: choices -1, 0 and 1 filter, while
	// the last line gives 2 and lists everything.
	int single_count = filter_combo->get_size() - 2;
	bool filtering = filters && choice < single_count && !ignore_filter();
	bool at_base = fs->get_current_dir() == base_dir;

	std::vector<String> dirs;
	fs->list_dir_begin();
	// The limit counts every name read, including those skipped below.
	for (int n = 0; n < MAX_LISTED_ENTRIES; n++) {
		bool is_dir = false;
		String name = fs->get_next(&is_dir);
		if (name.empty()) {
			break;
		}
		bool parent = name == "..";
		// Dot names are hidden only where the file system has no drives; ".." is kept as the way
		// up.
		if (drive_count == 0 && name[0] == '.' && !parent) {
			continue; // hidden
		}
		if (is_dir) {
			// Nothing above the base folder is shown.
			if (!(parent && at_base)) {
				dirs.push_back(name);
			}
			continue;
		}
		if (mode == MODE_OPEN_DIR || (filtering && !file_passes(name, choice))) {
			continue;
		}
		r_entries.push_back(name);
	}
	fs->list_dir_end();

	// Asked once the listing is closed: resolving a name moves the file system.
	for (const String &name : dirs) {
		if (name != "." && name != ".." && !is_inside_base(fs->get_abs_dir_path(name))) {
			continue; // a link that leads out of the base folder
		}
		// "docs" becomes " docs/": the space sorts directories ahead of names that start with a
		// letter or digit, and the slash is how the list's handlers tell them from files.
		r_entries.push_back(String(" ") + name + "/");
	}
}

void FileDialog::update_file_list() {
	String dir = fs ? fs->get_current_dir() : String();
	refill_drives(dir);
	file_list->clear();
	std::vector<String> entries;
	if (fs) {
		collect_entries(entries);
	}
	std::sort(entries.begin(), entries.end(), listed_before);
	for (const String &entry : entries) {
		// Position -1 appends, which keeps the sorted order.
		file_list->add_string(entry, -1);
	}
	// Also replaces a typed path that was refused with the directory really on show.
	path_edit->set_text(dir);
	// Moving the cursor runs the file_selected hook, which may list again: the
	// inner listing leaves the cursor alone, so the two never call each other
	// without end.
	if (!placing_cursor) {
		ScopedValue<bool> placing(placing_cursor, true);
		file_list->set_cursor_pos(0);
	}
}

// ---- directories ----

void FileDialog::set_dir(String p_dir) {
	// A failed change leaves the base folder and the listing as they were.
	if (!fs || fs->change_dir(p_dir)) {
		return;
	}
	// Unlike enter_dir, this moves the base folder along, so the new directory becomes the limit.
	take_base_dir();
	update_file_list();
}

String FileDialog::get_dir() {
	return fs ? fs->get_current_dir() : String();
}

void FileDialog::set_custom_filesystem(FileSystem *p_fs, bool p_own) {
	if (!p_fs) {
		return;
	}
	// The file system already in use must not be deleted here; it keeps its ownership, and only
	// the base folder and listing are renewed.
	if (p_fs != fs) {
		if (owns_fs && fs) {
			memdelete(fs);
		}
		fs = p_fs;
		owns_fs = p_own;
	}
	take_base_dir();
	update_file_list();
}

// ---- selections ----

int FileDialog::get_file_count() const {
	// The other modes report their single path through file_activated_signal instead.
	if (mode != MODE_OPEN_MULTI && mode != MODE_OPEN_DIR) {
		return 0;
	}
	return file_list->get_selection_size();
}

String FileDialog::get_file(int p_index) const {
	if (mode != MODE_OPEN_MULTI && mode != MODE_OPEN_DIR) {
		return String();
	}
	return file_list->get_selected_string(p_index);
}

String FileDialog::get_path(int p_index) const {
	if (mode != MODE_OPEN_MULTI && mode != MODE_OPEN_DIR) {
		return String();
	}
	String dir = fs ? fs->get_current_dir() : String();
	return dir + "/" + file_list->get_selected_string(p_index);
}

void FileDialog::set_incremental_search(bool p_enable) {
	file_list->set_incremental_search(p_enable);
}

WindowBox *FileDialog::get_window_box() {
	return window_box;
}

VBoxContainer *FileDialog::get_extra_vb() {
	return extra_vb;
}

// ---- handlers ----

void FileDialog::drive_changed(int p_index) {
	if (updating_drives || !fs) {
		return;
	}
	enter_dir(fs->get_drive(p_index));
	// If the drive was refused, this also sets the combo back to the drive of the current
	// directory.
	update_file_list();
}

void FileDialog::filter_type_changed(int p_index) {
	(void)p_index;
	update_file_list();
}

void FileDialog::path_lineedit_changed(String p_text) {
	if (!has_parent_part(p_text)) {
		enter_dir(p_text);
	}
	update_file_list();
}

void FileDialog::file_selected_slot(int p_index) {
	String entry = file_list->get_string(p_index);
	if (entry.empty()) {
		return;
	}
	int slash = first_of(entry, '/');
	int backslash = first_of(entry, '\\');
	// At least 0 here, as empty entries have left, so the -1 of a missing separator cannot equal
	// it.
	int last = entry.length() - 1;
	if (slash == last || backslash == last) {
		return; // a directory
	}
	file_edit->set_text(entry);
	file_selected(entry);
}

void FileDialog::open_slot(int p_index) {
	String entry = file_list->get_string(p_index);
	if (first_of(entry, '/') < 0 && first_of(entry, '\\') < 0) {
		// The name comes from the file field, not from p_index.
		ok_pressed();
		return;
	}
	if (entry[0] == ' ') {
		// Takes off the listing's marks: " docs/" has six characters, so four are taken from
		// position 1, giving "docs".
		entry = entry.substr(1, entry.length() - 2);
	}
	enter_dir(entry);
	update_file_list();
}

String FileDialog::chosen_path() const {
	String dir = fs ? fs->get_current_dir() : String();
	return dir + "/" + file_edit->get_text();
}

// A refused name leaves the window open. Otherwise the signal comes last, after hiding, so a slot
// may show the dialog again.
void FileDialog::ok_pressed() {
	switch (mode) {
		case MODE_OPEN: {
			if (!fs || !typed_name_allowed(file_edit->get_text())) {
				return;
			}
			// Built before the signal, so a slot that calls show, which clears the field, does not
			// alter the path reported.
			String path = chosen_path();
			if (!fs->file_exists(path)) {
				return;
			}
			hide();
			file_activated_signal.call(path);
		} break;
		case MODE_OPEN_MULTI: {
			hide();
			// Carries no paths: slots read the selection through get_file_count, get_file and
			// get_path, so the list must still hold it.
			multi_file_activated_signal.call();
		} break;
		case MODE_OPEN_DIR: {
			hide();
			dir_selected_signal.call(get_dir());
		} break;
		// Saving ends here; unlike opening, it does not require the file to exist.
		default: {
			if (!typed_name_allowed(file_edit->get_text())) {
				return;
			}
			String path = chosen_path();
			hide();
			file_activated_signal.call(path);
		} break;
	}
}

void FileDialog::ok_pressed_s(String p_text) {
	(void)p_text;
	ok_pressed();
}

} // namespace GUI
