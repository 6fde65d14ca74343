// FileDialog: a popup window for choosing a file to open, several files, a directory, or a name to save to, browsing through a GUI::FileSystem.
#ifndef GUI_FILE_DIALOG_H
#define GUI_FILE_DIALOG_H

#include <vector>

#include "gui/base/window.h"
#include "types/signals/signals.h"
#include "types/string/rstring.h"

namespace GUI {

class Button;
class ComboBox;
class FileSystem;
class LineEdit;
class List;
class MarginGroup;
class VBoxContainer;
class WindowBox;

// The dialog stays inside its base folder: the directory its file system
// stood in when the dialog got it, or the one a caller gave to set_dir. What
// the user does (the path field, entries, drives, the typed file name) never
// leads above it, also not through a linked directory, and a typed file name
// that is absolute or holds a ".." part is refused.
// A listing stops after 65,536 entries (drives after 256), so a folder that
// never ends its listing cannot stall the dialog.
class FileDialog : public Window {
public:
	enum FileMode {
		MODE_OPEN = 0,
		MODE_OPEN_MULTI = 1,
		MODE_OPEN_DIR = 2,
		MODE_SAVE = 3,
	};

	// Listings and drive lists stop after this many entries, so that a file
	// system that never ends its listing cannot hang the dialog.
	enum {
		MAX_LISTED_ENTRIES = 65536,
		MAX_DRIVES = 256,
	};

private:
	struct Filter {
		String name;
		String pattern; // without any "*"
		Filter *next;
	};

	WindowBox *window_box;
	VBoxContainer *extra_vb;
	ComboBox *drives;
	LineEdit *path_edit;
	List *file_list;
	MarginGroup *file_group;
	LineEdit *file_edit;
	Button *ok_button;
	MarginGroup *filter_group;
	ComboBox *filter_combo;
	FileMode mode;
	FileSystem *fs;
	Filter *filters;
	bool updating_drives;
	bool owns_fs;
	String base_dir;
	bool placing_cursor;

	void take_base_dir();
	bool is_inside_base(const String &p_dir) const;
	// Enters the directory only where it lies inside the base folder; true on
	// failure, with the current directory unchanged.
	bool enter_dir(const String &p_dir);
	bool typed_name_allowed(const String &p_name);
	void refill_drives(const String &p_dir);
	bool file_passes(const String &p_name, int p_choice) const;
	void collect_entries(std::vector<String> &r_entries);
	void free_filters();
	String chosen_path() const;

public:
	Signal<Method1<String> > file_on_cursor_signal;
	// The chosen file's full path.
	Signal<Method1<String> > file_activated_signal;
	// The directory being browsed when the choice was confirmed.
	Signal<Method1<String> > dir_selected_signal;
	// Several files were confirmed: read them back with get_file_count, get_file and get_path.
	Signal<> multi_file_activated_signal;

	// True: the listing shows every file whatever filter is chosen.
	virtual bool ignore_filter();
	// Runs when the cursor or the selection of the list lands on a file.
	virtual void file_selected(String p_file);

	using Window::show;
	// Prepares the dialog for the mode, reads the directory again and shows the window.
	void show(FileMode p_mode);
	FileMode get_mode() const;
	// Refills the drives, the listing and the path field from the current directory.
	void update_file_list();
	// Every "*" is removed from the pattern; the newest filter comes first.
	void add_filter(String p_name, String p_pattern);
	// The listing is not read again.
	void clear_filter_list();
	// A directory given by the caller: when it can be entered it becomes the
	// current directory and the base folder; otherwise nothing changes.
	void set_dir(String p_dir);
	String get_dir();
	String get_base_dir() const { return base_dir; }
	// Counts and entries in MODE_OPEN_MULTI and MODE_OPEN_DIR; 0 and "" in the other modes.
	int get_file_count() const;
	String get_file(int p_index) const;
	String get_path(int p_index) const;
	void set_incremental_search(bool p_enable);
	// A null file system is ignored. The current one goes first when the
	// dialog owns it (never the one being given).
	void set_custom_filesystem(FileSystem *p_fs, bool p_own = false);
	WindowBox *get_window_box();
	VBoxContainer *get_extra_vb();

	// The parts, for callers that drive or dress the dialog.
	LineEdit *get_path_edit() { return path_edit; }
	LineEdit *get_file_edit() { return file_edit; }
	List *get_file_list() { return file_list; }
	Button *get_ok_button() { return ok_button; }
	MarginGroup *get_file_group() { return file_group; }
	MarginGroup *get_filter_group() { return filter_group; }
	ComboBox *get_filter_combo() { return filter_combo; }
	ComboBox *get_drives() { return drives; }

	// Handlers of the parts' signals.
	void drive_changed(int p_index);
	void filter_type_changed(int p_index);
	void path_lineedit_changed(String p_text);
	void file_selected_slot(int p_index);
	void open_slot(int p_index);
	void ok_pressed();
	void ok_pressed_s(String p_text);
	void update_filter_list();

	~FileDialog() override;
	explicit FileDialog(Window *p_parent);
};

} // namespace GUI

#endif
