// The file dialog over a real folder: its sorted listing, folders entered and left, files chosen by click, double click and typed name, Cancel, filters, several files and directories, and the names and paths it refuses because they lead out of its base folder.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gui/base/file_system.h"
#include "gui/widget_test_fixture.h"
#include "gui/widgets/button.h"
#include "gui/widgets/child_order.h"
#include "gui/widgets/combo_box.h"
#include "gui/widgets/file_dialog.h"
#include "gui/widgets/file_dialog_folder.h"
#include "gui/widgets/line_edit.h"
#include "gui/widgets/list.h"
#include "gui/widgets/margin_group.h"
#include "gui/widgets/window_box.h"
#include "gui/widgets/window_button.h"
#include "gui/widgets/window_top.h"
#include "gui_bindings/file_system_dir_access.h"
#include "os/keyboard.h"
#include "support/temp_folder.h"
#include "support/text.h"

using GUI::FileDialog;
using GUI::Point;
using test_support::TempFolder;
using namespace file_dialog_test;

namespace {

// SetUp puts these two values into the skin and line_point() calculates with them, so the clicks
// hit the right lines only while both use the same constants.
const int LIST_SPACING = 2;
const int LIST_MARGIN = 3;
const int LINE = widget_test::FONT_HEIGHT + LIST_SPACING;

std::string text_of(const String &p_text) {
	return test_support::str(p_text);
}

String utf8(const std::string &p_text) {
	return String::utf8(p_text.c_str());
}

// Records what the dialog emits. Tests compare whole vectors, so an extra or repeated signal fails
// as surely as a missing one.
struct Receiver : public SignalTarget {
	std::vector<std::string> files;
	std::vector<std::string> dirs;
	int multi = 0;
	int cancels = 0;
	void file(String p_path) { files.push_back(text_of(p_path)); }
	void dir(String p_path) { dirs.push_back(text_of(p_path)); }
	void several() { multi++; }
	void cancel() { cancels++; }
	// Cancels are left out, so zero here means that nothing was confirmed, even if the dialog was
	// cancelled.
	int signals() const { return (int)files.size() + (int)dirs.size() + multi; }
};

// A dialog whose hooks a test sets.
class HookedDialog : public FileDialog {
public:
	// Read by the dialog through ignore_filter(); changing it has no effect on the list until the
	// folder is read again.
	bool ignore = false;
	std::vector<std::string> selected;
	bool ignore_filter() override { return ignore; }
	void file_selected(String p_file) override { selected.push_back(text_of(p_file)); }
	explicit HookedDialog(GUI::Window *p_parent) :
			FileDialog(p_parent) {}
};

// Drives a real dialog through its parent window. The helpers turn list entries into screen points
// and send events there, then lay out again, because an event can show, hide or refill widgets.
class FileDialogTest : public ::testing::Test {
protected:
	// Declared first and therefore destroyed last, after the Gui and the receiver, so the folder
	// outlives them.
	TempFolder folder;
	// The dialog takes a share of the root window: large enough for every entry.
	widget_test::Gui g{ 640, 720 };
	HookedDialog *d = nullptr;
	Receiver r;

	void SetUp() override {
		// Must come before the dialog is made, since a dialog takes its file system from the
		// factory in its constructor; the last test shows what happens without one.
		use_real_file_system();
		fill_folder(folder);
		g.skin.set_stylebox(GUI::SB_LIST_NORMAL, GUI::StyleBox(LIST_MARGIN, GUI::Color(200, 200, 200), GUI::Color(200, 200, 200), GUI::Color(200, 200, 200)));
		g.skin.set_constant(GUI::C_LIST_SPACING, LIST_SPACING);
		d = memnew(HookedDialog(&g.window));
		// Sets the base folder as well as the current one, so everything a test enters afterwards
		// is confined to this folder.
		d->set_dir(utf8(folder.path()));
		d->file_activated_signal.connect(Method1<String>(&r, &Receiver::file));
		d->dir_selected_signal.connect(Method1<String>(&r, &Receiver::dir));
		d->multi_file_activated_signal.connect(Method(&r, &Receiver::several));
		d->popup_cancel_signal.connect(Method(&r, &Receiver::cancel));
	}

	void show(FileDialog::FileMode p_mode) {
		d->show(p_mode);
		// Without a layout, the positions and sizes that line_point() and middle_of() read would
		// not be up to date.
		g.layout();
	}
	std::vector<std::string> listing() {
		std::vector<std::string> out;
		GUI::List *list = d->get_file_list();
		for (int i = 0; i < list->get_size(); i++) {
			out.push_back(text_of(list->get_string(i)));
		}
		return out;
	}
	int line_of(const std::string &p_entry) {
		std::vector<std::string> l = listing();
		for (size_t i = 0; i < l.size(); i++) {
			if (l[i] == p_entry) {
				return (int)i;
			}
		}
		ADD_FAILURE() << "no entry " << p_entry;
		return 0;
	}
	// The middle of a visible line of the list, in the root window's coordinates.
	Point line_point(int p_line) {
		GUI::List *list = d->get_file_list();
		return d->get_global_pos() + list->get_global_pos() + Point(10, LIST_MARGIN + p_line * LINE + LINE / 2);
	}
	Point middle_of(GUI::Frame *p_frame) {
		return d->get_global_pos() + p_frame->get_global_pos() + Point(p_frame->get_size_cache().x / 2, p_frame->get_size_cache().y / 2);
	}
	void click(const Point &p_at, int p_mask = 0) {
		g.window.mouse_motion(p_at, Point(), 0);
		// The modifier goes with both press and release; the Ctrl clicks on several files depend
		// on it.
		g.window.mouse_button(p_at, GUI::BUTTON_LEFT, true, p_mask);
		g.window.mouse_button(p_at, GUI::BUTTON_LEFT, false, p_mask);
		g.layout();
	}
	void double_click(const Point &p_at) {
		// A complete single click comes first, as with a real mouse, so the entry is already
		// selected when the double click arrives.
		click(p_at);
		g.window.mouse_doubleclick(p_at, 0);
		g.layout();
	}
	void type_and_return(GUI::LineEdit *p_edit, const std::string &p_text) {
		// The text is placed directly and only Return travels through the window. get_focus() is
		// called for its effect: the key has to reach this field.
		p_edit->set_text(utf8(p_text));
		p_edit->get_focus();
		g.window.key(13, KEY_RETURN, true, false, 0);
		g.window.key(13, KEY_RETURN, false, false, 0);
		g.layout();
	}
	// Joins without normalising, so in_folder("..") stays a path ending in "/..", which the path
	// field test relies on.
	std::string in_folder(const std::string &p_name) { return folder.path() + "/" + p_name; }
};

TEST_F(FileDialogTest, TheFolderIsListedSortedWithFoldersFirstAndNoHiddenOrOutsideNames) {
	const struct {
		FileDialog::FileMode mode;
		bool files;
		const char *title;
		const char *button;
		bool file_group;
	} cases[] = {
		{ FileDialog::MODE_OPEN, true, "File Dialog - Load", "Load", true },
		{ FileDialog::MODE_OPEN_MULTI, true, "File Dialog - Load", "Load", false },
		{ FileDialog::MODE_OPEN_DIR, false, "File Dialog - Pick Directory", "Load", false },
		{ FileDialog::MODE_SAVE, true, "File Dialog - Save", "Save", true },
	};
	// The button's text before any mode has been shown; each show() below replaces it with the one
	// for its mode.
	EXPECT_EQ(text_of(d->get_ok_button()->get_text()), "Open");
	EXPECT_FALSE(d->is_visible());
	for (const auto &c : cases) {
		show(c.mode);
		EXPECT_TRUE(d->is_visible());
		EXPECT_EQ(d->get_mode(), c.mode);
		EXPECT_EQ(listing(), expected_top_listing(c.files)) << "mode " << c.mode;
		EXPECT_EQ(text_of(d->get_path_edit()->get_text()), folder.path());
		EXPECT_EQ(text_of(d->get_window_box()->get_window_top()->get_text()), c.title);
		EXPECT_EQ(text_of(d->get_ok_button()->get_text()), c.button);
		EXPECT_EQ(d->get_file_group()->is_visible(), c.file_group);
		EXPECT_FALSE(d->get_filter_group()->is_visible()) << "no filters";
		// The first entry is a folder: the file field stays empty.
		EXPECT_EQ(text_of(d->get_file_edit()->get_text()), "");
		d->hide();
	}
}

TEST_F(FileDialogTest, AFolderIsEnteredByDoubleClickAndLeftThroughItsParentEntry) {
	show(FileDialog::MODE_OPEN);
	// A folder is listed as a blank, its name and a slash, so the text to look for is not the bare
	// name. The line is searched for each time because its number depends on the listing.
	double_click(line_point(line_of(" sub dir/")));
	EXPECT_EQ(text_of(d->get_dir()), in_folder("sub dir"));
	EXPECT_EQ(text_of(d->get_path_edit()->get_text()), in_folder("sub dir"));
	EXPECT_EQ(listing(), (std::vector<std::string>{ " ../", "inside.txt" }));
	EXPECT_TRUE(d->is_visible());
	double_click(line_point(line_of(" ../")));
	EXPECT_EQ(text_of(d->get_dir()), folder.path());
	EXPECT_EQ(listing(), expected_top_listing());
	// A link inside the folder is entered where it leads.
	double_click(line_point(line_of(" inner/")));
	// The directory reported is the link's destination, src, and not the name inner that was
	// clicked.
	EXPECT_EQ(text_of(d->get_dir()), in_folder("src"));
	EXPECT_EQ(r.signals(), 0);
}

TEST_F(FileDialogTest, AClickPutsAFileInTheFieldAndADoubleClickOpensIt) {
	show(FileDialog::MODE_OPEN);
	// Names with a blank and one from the shared folder table are included, so the field has to
	// show the listed text unchanged.
	for (const std::string &name : { std::string("alpha.txt"), std::string("my notes.txt"), folder_entries()[4].name }) {
		click(line_point(line_of(name)));
		EXPECT_EQ(text_of(d->get_file_edit()->get_text()), name);
		EXPECT_EQ(d->selected.back(), name) << "the hook hears the file";
	}
	EXPECT_EQ(r.signals(), 0) << "a click only chooses";
	double_click(line_point(line_of("my notes.txt")));
	EXPECT_FALSE(d->is_visible());
	// The double click contains a single click too, yet exactly one path may arrive.
	EXPECT_EQ(r.files, (std::vector<std::string>{ in_folder("my notes.txt") }));
	// A click on a folder leaves the field alone.
	show(FileDialog::MODE_OPEN);
	click(line_point(line_of("Beta.png")));
	click(line_point(line_of(" src/")));
	EXPECT_EQ(text_of(d->get_file_edit()->get_text()), "Beta.png");
}

TEST_F(FileDialogTest, ATypedNameIsConfirmedByReturnOrByTheButton) {
	const char *missing = "missing.txt";
	// With emitted false, the dialog has to stay open and send nothing. Opening needs an existing
	// file, while saving accepts a new name, an existing one and even an empty one, which yields
	// the folder's path with a slash at its end.
	const struct {
		FileDialog::FileMode mode;
		std::string typed;
		bool emitted;
		std::string path;
	} cases[] = {
		{ FileDialog::MODE_OPEN, "alpha.txt", true, in_folder("alpha.txt") },
		{ FileDialog::MODE_OPEN, folder_entries()[4].name, true, in_folder(folder_entries()[4].name) },
		{ FileDialog::MODE_OPEN, "sub dir/inside.txt", true, in_folder("sub dir/inside.txt") },
		{ FileDialog::MODE_OPEN, missing, false, "" },
		{ FileDialog::MODE_OPEN, "", false, "" },
		{ FileDialog::MODE_OPEN, "src", false, "" }, // a folder is no file to open
		{ FileDialog::MODE_SAVE, "new file.txt", true, in_folder("new file.txt") },
		{ FileDialog::MODE_SAVE, "alpha.txt", true, in_folder("alpha.txt") },
		{ FileDialog::MODE_SAVE, "", true, folder.path() + "/" },
	};
	for (int by_button = 0; by_button < 2; by_button++) {
		for (const auto &c : cases) {
			// Cleared for each case because the whole vector is compared with this case's single
			// path or with nothing.
			r.files.clear();
			show(c.mode);
			if (by_button) {
				// The text goes in after show(), since showing the dialog can fill the field from
				// the first entry.
				d->get_file_edit()->set_text(utf8(c.typed));
				click(middle_of(d->get_ok_button()));
			} else {
				type_and_return(d->get_file_edit(), c.typed);
			}
			std::string what = c.typed + (by_button ? " by the button" : " by Return");
			EXPECT_EQ(d->is_visible(), !c.emitted) << what;
			EXPECT_EQ(r.files, c.emitted ? std::vector<std::string>{ c.path } : std::vector<std::string>{}) << what;
			// A refused name leaves the dialog open, so it is closed here to let the next case
			// start from a hidden one.
			d->hide();
		}
	}
}

TEST_F(FileDialogTest, ATypedNameThatLeadsOutOfTheFolderIsRefused) {
	// Only used by the check at the end, which shows that a slash in a name is not itself a reason
	// to refuse it.
	folder.write("src/kept.txt", "k");
	// Not every name ends up outside: "src/../alpha.txt" leads back to the existing alpha.txt, yet
	// it is refused for its "..". The backslash forms are refused too.
	const char *names[] = { "../x.txt", "..", "/etc/hostname", "/tmp/new.txt", "sub dir/../../x.txt", "src/../alpha.txt",
		"escape/etc/hostname", "up/x.txt", "\\x.txt", "src\\..\\alpha.txt" };
	// Saving is tried as well because it accepts names that do not exist, so a missing file cannot
	// be what stops these.
	for (FileDialog::FileMode mode : { FileDialog::MODE_OPEN, FileDialog::MODE_SAVE }) {
		for (const char *name : names) {
			show(mode);
			type_and_return(d->get_file_edit(), name);
			EXPECT_TRUE(d->is_visible()) << name << " mode " << mode;
			// The same text is tried again by the button, which is possible only because Return
			// left the dialog open.
			click(middle_of(d->get_ok_button()));
			EXPECT_TRUE(d->is_visible()) << name << " mode " << mode;
			// The receiver is never cleared in these loops, so zero here covers all the names and
			// modes tried so far.
			EXPECT_EQ(r.signals(), 0) << name;
			d->hide();
		}
	}
	// A folder inside is fine.
	show(FileDialog::MODE_OPEN);
	type_and_return(d->get_file_edit(), "src/kept.txt");
	EXPECT_EQ(r.files, (std::vector<std::string>{ in_folder("src/kept.txt") }));
}

TEST_F(FileDialogTest, ThePathFieldOnlyEntersFoldersInsideTheBase) {
	// Refused entries leave the dialog at the base; accepted ones may be relative, like "src", or
	// absolute, like in_folder("sub dir").
	const struct {
		std::string typed;
		std::string dir; // where the dialog is afterwards
	} cases[] = {
		{ "/", folder.path() },
		{ "..", folder.path() },
		{ in_folder(".."), folder.path() },
		{ in_folder("escape"), folder.path() },
		{ "up", folder.path() },
		{ "missing", folder.path() },
		{ "src", in_folder("src") },
		{ in_folder("sub dir"), in_folder("sub dir") },
		{ folder_entries()[13].name, in_folder(folder_entries()[13].name) },
	};
	for (const auto &c : cases) {
		// Back to the base each time, because an accepted row moves the dialog and the next
		// relative name would then start from there.
		d->set_dir(utf8(folder.path()));
		show(FileDialog::MODE_OPEN);
		type_and_return(d->get_path_edit(), c.typed);
		EXPECT_EQ(text_of(d->get_dir()), c.dir) << c.typed;
		// After a refusal the typed text must not remain: the field is set back to the actual
		// directory.
		EXPECT_EQ(text_of(d->get_path_edit()->get_text()), c.dir) << "the field shows where the dialog is: " << c.typed;
		d->hide();
	}
	// From a subfolder the parent entry leads back to the base, never above it.
	d->set_dir(utf8(folder.path()));
	show(FileDialog::MODE_OPEN);
	type_and_return(d->get_path_edit(), "src");
	// Calls the slot directly with the line's index, so no mouse position is involved.
	d->open_slot(line_of(" ../"));
	EXPECT_EQ(text_of(d->get_dir()), folder.path());
	EXPECT_EQ(listing(), expected_top_listing());
}

TEST_F(FileDialogTest, TheCallerMovesTheBaseWithSetDirAndAMissingFolderChangesNothing) {
	d->set_dir(utf8(in_folder("missing")));
	// A failed set_dir() moves neither the directory nor the base, so the dialog is never left
	// with only one of them changed.
	EXPECT_EQ(text_of(d->get_dir()), folder.path());
	EXPECT_EQ(text_of(d->get_base_dir()), folder.path());
	d->set_dir(utf8(in_folder("sub dir")));
	// Unlike folders entered by the user, set_dir() moves the limit itself. The old base is then
	// out of reach, which is why the listing below has no " ../" entry.
	EXPECT_EQ(text_of(d->get_base_dir()), in_folder("sub dir"));
	show(FileDialog::MODE_OPEN);
	EXPECT_EQ(listing(), (std::vector<std::string>{ "inside.txt" })) << "no way up from the base";
	EXPECT_EQ(text_of(d->get_file_edit()->get_text()), "inside.txt") << "a first entry that is a file fills the field";
	d->open_slot(0);
	EXPECT_EQ(r.files, (std::vector<std::string>{ in_folder("sub dir/inside.txt") }));
}

TEST_F(FileDialogTest, EscapeAndTheCloseButtonCancelWithoutTheDialogsSignals) {
	show(FileDialog::MODE_OPEN);
	// A file is chosen first, so that Escape has something it could wrongly confirm.
	click(line_point(line_of("alpha.txt")));
	g.window.key(27, KEY_ESCAPE, true, false, 0);
	g.layout();
	EXPECT_FALSE(d->is_visible());
	EXPECT_EQ(r.cancels, 1);
	show(FileDialog::MODE_SAVE);
	std::vector<GUI::Frame *> row = children_of(d->get_window_box()->get_top_hb());
	// Must stop the test on a mismatch, as row[1] is read next; the cast then confirms that this
	// child is the button to click.
	ASSERT_EQ(row.size(), 2u);
	ASSERT_NE(dynamic_cast<GUI::WindowButton *>(row[1]), nullptr);
	click(middle_of(row[1]));
	EXPECT_FALSE(d->is_visible());
	// Checked once for both ways of cancelling, as the receiver keeps counting through the test.
	EXPECT_EQ(r.signals(), 0);
	// Shown again it reads the folder again and keeps its place.
	show(FileDialog::MODE_OPEN);
	EXPECT_EQ(listing(), expected_top_listing());
}

TEST_F(FileDialogTest, FiltersKeepFilesHoldingAPatternAndTheHookCanIgnoreThem) {
	show(FileDialog::MODE_OPEN);
	// Adding a filter refreshes the list at once; no update_file_list() is needed here, unlike
	// after changing the hook.
	d->add_filter("Images", "*.png");
	EXPECT_TRUE(d->get_filter_group()->is_visible());
	auto png = [](const std::string &n) { return contains_ascii_nocase(n, ".png"); };
	EXPECT_EQ(listing(), expected_top_listing(true, png));
	// The pattern is in capitals while the check ignores case, so zoo.jpg has to be kept by
	// "*.JPG".
	d->add_filter("Photos", "*.JPG");
	auto png_or_jpg = [](const std::string &n) { return contains_ascii_nocase(n, ".png") || contains_ascii_nocase(n, ".jpg"); };
	EXPECT_EQ(listing(), expected_top_listing(true, png_or_jpg));
	d->ignore = true;
	d->update_file_list();
	EXPECT_EQ(listing(), expected_top_listing());
	d->ignore = false;
	// Picking a directory hides the filters but does not drop them: they apply again at the next
	// MODE_OPEN.
	show(FileDialog::MODE_OPEN_DIR);
	EXPECT_FALSE(d->get_filter_group()->is_visible());
	EXPECT_EQ(listing(), expected_top_listing(false));
	show(FileDialog::MODE_OPEN);
	// Clearing hides the choice at once, but the old result stays listed until update_file_list()
	// reads the folder again.
	d->clear_filter_list();
	EXPECT_FALSE(d->get_filter_group()->is_visible());
	EXPECT_EQ(listing(), expected_top_listing(true, png_or_jpg)) << "clearing does not read the folder again";
	d->update_file_list();
	EXPECT_EQ(listing(), expected_top_listing());
}

TEST_F(FileDialogTest, SeveralFilesAndADirectoryAreReadBackAfterConfirming) {
	show(FileDialog::MODE_OPEN_MULTI);
	click(line_point(line_of("alpha.txt")));
	// Ctrl adds to the selection where a plain click would replace it. The folder is included on
	// purpose: it counts as one of the three.
	click(line_point(line_of(" src/")), KEY_MASK_CTRL);
	click(line_point(line_of("zoo.jpg")), KEY_MASK_CTRL);
	click(middle_of(d->get_ok_button()));
	EXPECT_FALSE(d->is_visible());
	EXPECT_EQ(r.multi, 1);
	ASSERT_EQ(d->get_file_count(), 3);
	// In list order; the folder in its listed form.
	std::vector<std::string> expected;
	// Taken from the expected listing rather than from the order of the clicks: " src/" was
	// clicked second but is listed before the files.
	for (const std::string &e : expected_top_listing()) {
		if (e == "alpha.txt" || e == " src/" || e == "zoo.jpg") {
			expected.push_back(e);
		}
	}
	for (int i = 0; i < 3; i++) {
		EXPECT_EQ(text_of(d->get_file(i)), expected[i]);
		// The path is built from the listed form, so src comes back as the folder's path followed
		// by "/ src/", with the blank and the closing slash.
		EXPECT_EQ(text_of(d->get_path(i)), folder.path() + "/" + expected[i]);
	}
	// One past the last valid index, 2, gives an empty string.
	EXPECT_EQ(text_of(d->get_file(3)), "");

	show(FileDialog::MODE_OPEN_DIR);
	// Return in the path field only enters the folder; the button then confirms the directory the
	// dialog is in.
	type_and_return(d->get_path_edit(), "sub dir");
	click(middle_of(d->get_ok_button()));
	EXPECT_EQ(r.dirs, (std::vector<std::string>{ in_folder("sub dir") }));

	show(FileDialog::MODE_OPEN);
	// The dialog is still in "sub dir" from the previous step, which is why inside.txt is listed.
	// In this mode a selected file does not count among the several files, so the count is 0.
	click(line_point(line_of("inside.txt")));
	EXPECT_EQ(d->get_file_count(), 0);
	EXPECT_EQ(text_of(d->get_file(0)), "");
	EXPECT_EQ(text_of(d->get_path(0)), "");
}

TEST_F(FileDialogTest, ACustomFileSystemReplacesTheOwnedOneAndNullOrTheSameOneKeepsIt) {
	TempFolder other;
	other.write("only.txt", "o");
	show(FileDialog::MODE_OPEN);
	// Null is ignored even with the ownership flag set: the dialog keeps the file system it has.
	d->set_custom_filesystem(nullptr, true);
	EXPECT_EQ(text_of(d->get_dir()), folder.path());
	GUI::FileSystem *mine = GUI::FileSystem::instance_func();
	// change_dir() returns an error code, so false means success. It has to happen before the
	// hand-over, because the dialog takes both its directory and its base from where the file
	// system stands.
	ASSERT_FALSE(mine->change_dir(utf8(other.path())));
	// False leaves the ownership with the test, which therefore has to delete it at the end.
	d->set_custom_filesystem(mine, false);
	EXPECT_EQ(text_of(d->get_dir()), other.path());
	EXPECT_EQ(text_of(d->get_base_dir()), other.path());
	EXPECT_EQ(listing(), (std::vector<std::string>{ "only.txt" }));
	// Given again, the same one stays in use.
	d->set_custom_filesystem(mine, false);
	EXPECT_EQ(text_of(d->get_dir()), other.path());
	d->hide();
	// Deleted early to prove that the dialog leaves a borrowed file system alone. The member is
	// cleared so that it does not dangle.
	memdelete(d);
	d = nullptr;
	// Not the dialog's: still usable after the dialog went.
	EXPECT_EQ(text_of(mine->get_current_dir()), other.path());
	memdelete(mine);
}

std::vector<std::string> combo_strings(GUI::ComboBox *p_combo) {
	std::vector<std::string> out;
	for (int i = 0; i < p_combo->get_size(); i++) {
		out.push_back(text_of(p_combo->get_string(i)));
	}
	return out;
}

TEST_F(FileDialogTest, TheFilterChoiceListsEveryFilterTogetherEachAloneOrNone) {
	show(FileDialog::MODE_OPEN);
	// Added as Photos, then Images, but listed the other way round; the combined entry names its
	// patterns in that same order.
	d->add_filter("Photos", "*.jpg");
	d->add_filter("Images", "*.png");
	GUI::ComboBox *combo = d->get_filter_combo();
	EXPECT_EQ(combo_strings(combo), (std::vector<std::string>{ "All ( *.png,*.jpg )", "Images ( *.png )", "Photos ( *.jpg )", "No Filter ( All Files )" }));
	EXPECT_EQ(combo->get_selected(), 0) << "a refill chooses the combined entry";
	auto png = [](const std::string &n) { return contains_ascii_nocase(n, ".png"); };
	auto jpg = [](const std::string &n) { return contains_ascii_nocase(n, ".jpg"); };
	auto either = [&](const std::string &n) { return png(n) || jpg(n); };
	auto any = [](const std::string &) { return true; };
	// Entry 0 comes last, so the combined filter is tested as a return from "No Filter" and not
	// merely as the starting state.
	const struct {
		int choice;
		std::function<bool(const std::string &)> pass;
	} cases[] = { { 1, png }, { 2, jpg }, { 3, any }, { 0, either } };
	for (const auto &c : cases) {
		// Choosing an entry refreshes the list by itself.
		combo->select(c.choice);
		EXPECT_EQ(listing(), expected_top_listing(true, c.pass)) << "choice " << c.choice;
	}
	// The choice holds while browsing, until the filters change.
	combo->select(1);
	d->update_file_list();
	EXPECT_EQ(listing(), expected_top_listing(true, png));
	// Changing the filters rebuilds the choice and drops the selection of entry 1, which now also
	// stands for a different filter.
	d->add_filter("Everything", "*");
	EXPECT_EQ(combo->get_selected(), 0);
	EXPECT_EQ(combo_strings(combo)[1], "Everything ( * )");
	EXPECT_EQ(listing(), expected_top_listing()) << "an empty pattern occurs in every name";
}

// The real file system, reporting drives of its own choosing.
class DrivesFileSystem : public FileSystem_DirAccess {
public:
	std::vector<std::string> drive_names;
	int get_drive_count() override { return (int)drive_names.size(); }
	String get_drive(int p_drive) override {
		// An index outside the list gives an empty string instead of reading past the vector.
		return p_drive >= 0 && p_drive < (int)drive_names.size() ? String::utf8(drive_names[p_drive].c_str()) : String();
	}
};

TEST_F(FileDialogTest, DrivesAreListedAndChosenInsideTheBaseAndShowHiddenNames) {
	show(FileDialog::MODE_OPEN);
	EXPECT_FALSE(d->get_drives()->is_visible()) << "the real file system has no drives";
	DrivesFileSystem *fs = memnew(DrivesFileSystem);
	// The first drive lies outside the base and the other two inside it, so both a refused and an
	// accepted choice can be tried.
	fs->drive_names = { "/", in_folder("src"), in_folder("Zeta") };
	ASSERT_FALSE(fs->change_dir(utf8(folder.path())));
	// True hands the object to the dialog, so the test never deletes it; fs may be used only while
	// the dialog lives.
	d->set_custom_filesystem(fs, true);
	GUI::ComboBox *drives = d->get_drives();
	EXPECT_TRUE(drives->is_visible());
	EXPECT_EQ(combo_strings(drives), fs->drive_names);
	// Only "/" is a beginning of the folder's path, so entry 0 is chosen. Once the dialog is in
	// src, both "/" and the src drive match, and the later one, entry 1, wins.
	EXPECT_EQ(drives->get_selected(), 0) << "the last drive the directory begins with";
	std::vector<std::string> shown = expected_top_listing();
	shown.push_back(".hidden");
	shown.push_back(" .git/");
	shown.push_back(" ./");
	EXPECT_EQ(listing(), sorted_by_tool(shown)) << "with drives, names with a dot are listed";
	drives->select(1);
	EXPECT_EQ(text_of(d->get_dir()), in_folder("src"));
	EXPECT_EQ(drives->get_selected(), 1);
	// The refused choice must not stay selected: the combo box goes back to the drive of the
	// current directory.
	drives->select(0);
	EXPECT_EQ(text_of(d->get_dir()), in_folder("src")) << "the root lies outside the base";
	EXPECT_EQ(drives->get_selected(), 1);
	drives->select(2);
	EXPECT_EQ(text_of(d->get_dir()), in_folder("Zeta"));
	EXPECT_EQ(r.signals(), 0);
}

// A file system whose listing never ends and whose drive count is absurd.
class EndlessFileSystem : public FileSystem_DirAccess {
public:
	int given = 0;
	String get_next(bool *r_is_dir) override {
		*r_is_dir = false;
		// Counts the reads, so the test can see where the dialog stopped; the answer never signals
		// an end.
		given++;
		return "again";
	}
	int get_drive_count() override { return 1 << 30; }
	String get_drive(int p_drive) override {
		(void)p_drive;
		return "/";
	}
};

TEST_F(FileDialogTest, AListingThatNeverEndsIsCutShort) {
	EndlessFileSystem *fs = memnew(EndlessFileSystem);
	ASSERT_FALSE(fs->change_dir(utf8(folder.path())));
	// Setting the file system reads the listing and the drives at once, so no show() is needed
	// before the checks.
	d->set_custom_filesystem(fs, true);
	// Exactly the limit: not even one more entry is requested. The list below has the same size,
	// so repeated names are kept as separate entries.
	EXPECT_EQ(fs->given, (int)FileDialog::MAX_LISTED_ENTRIES);
	EXPECT_EQ(d->get_file_list()->get_size(), (int)FileDialog::MAX_LISTED_ENTRIES);
	EXPECT_EQ(d->get_drives()->get_size(), (int)FileDialog::MAX_DRIVES);
}

TEST_F(FileDialogTest, WithoutAFileSystemFactoryTheDialogListsNothingAndConfirmsNoFile) {
	// The factory is a static shared by all tests. It is put back right after the constructor,
	// before any check that could end the test early.
	GUI::FileSystem::InstanceFunc saved = GUI::FileSystem::instance_func;
	GUI::FileSystem::instance_func = nullptr;
	HookedDialog *bare = memnew(HookedDialog(&g.window));
	GUI::FileSystem::instance_func = saved;
	bare->file_activated_signal.connect(Method1<String>(&r, &Receiver::file));
	bare->set_dir(utf8(folder.path()));
	bare->add_filter("Text", "*.txt");
	// The calls must survive without a file system in every mode. The modes share one receiver, so
	// the single path expected below also shows that the opening modes confirmed nothing.
	for (FileDialog::FileMode mode : { FileDialog::MODE_OPEN, FileDialog::MODE_OPEN_MULTI, FileDialog::MODE_OPEN_DIR, FileDialog::MODE_SAVE }) {
		bare->show(mode);
		g.layout();
		EXPECT_EQ(bare->get_file_list()->get_size(), 0);
		EXPECT_EQ(text_of(bare->get_dir()), "");
		bare->get_file_edit()->set_text("x.txt");
		bare->ok_pressed();
	}
	// With an empty directory, the path is just the slash and the typed name: "" + "/" + "x.txt".
	EXPECT_EQ(r.files, (std::vector<std::string>{ "/x.txt" })) << "saving names the file, wherever it may land";
	memdelete(bare);
}

} // namespace
