// IAPI_DB_File: the object database kept as a directory of scrambled "CXID" object files, one per id.
#ifndef IAPI_DB_FILE_H
#define IAPI_DB_FILE_H

#include "types/iapi/iapi_db.h"
#include "types/script_errors.h"
#include "types/string/rstring.h"
#include "types/table.h"

class FileAccess;

// The object with id N lives in the file named by the decimal text of N, every
// byte scrambled by the file layer's 15-byte key. Opening reads the path of
// every object file once into two tables (path to id, id to path); types,
// creation parameters and properties are read from the files on demand.
// Paths are kept exactly as given (no normal form), and are only keys: no
// file is ever named after a stored path. The database cannot list its
// contents or rename an object. While a save or a load runs, a script (an
// object's getter or setter) cannot delete the database. Main thread only.
//
// One folder has one writer. The databases of this program open on one
// folder share its tables, so each sees what the others save, and the
// program holds the folder locked while any of them is open. A database
// opened on a folder that another program holds is refused: after one
// report, every save, load and lookup answers ERR_ALREADY_IN_USE (get_ID -1
// and get_path "", get_lookup_error telling why) until that program lets go,
// when the database reads the folder anew and goes on. Saves and loads give
// the same answer, after one report, while another folder than the one
// opened stands at the directory's path (it was moved away and a copy put
// there), until the one opened is back; the lookups then answer from the
// tables of the folder opened. A save never replaces an object file that
// this program did not write or find there.
class IAPI_DB_File : public IAPI_DB {
	struct Folder;
	static Folder *open_folders; // the folders this program has open, newest first

	String directory;
	Folder *folder = nullptr; // null while the directory cannot be opened
	CharString at_path; // the directory as the file layer expands it, where every file is written
	String store_identity; // the held folder's device, inode and birth, once it was entered
	bool replaced = false; // another folder stands at the path (reported once)

	String object_file(int p_id) const;
	// Joins the folder's tables (reading the directory into them) when the
	// directory can be opened; false when it cannot.
	bool attach();
	void scan_directory();
	// OK when the tables are the folder's whole truth: the folder is this
	// program's (taken now if the program that held it let go), or it cannot
	// be locked at all. ERR_ALREADY_IN_USE while another program holds it,
	// and for an operation that goes by the path (p_goes_by_path: it opens
	// files) while another folder stands at the path. The lookups
	// open none: they answer from the tables of the folder held, at no cost.
	Error check_writer(bool p_goes_by_path = true);
	// True while another folder than the one held stands at the path: the
	// folder moved away and another put in its place (a restored backup, a
	// sync tool), where the files written by path would land.
	bool another_folder_at_path();
	// True when a file (or a link) that a save would replace stands under the id's file name.
	bool file_in_the_way(int p_id) const;
	// Writes the object's complete file under a temporary name and renames it
	// over the id's file; the old file stays whole on every failure, script
	// code that failed from p_since on among them (ERR_FILE_CANT_WRITE). An id
	// new to the folder (p_new_id) whose file is there is refused with
	// ERR_ALREADY_IN_USE: that file is not this database's.
	Error write_object_file(IRef<IAPI> p_object, int p_id, bool p_new_id, const String &p_path, ScriptErrors::Watch p_since);

public:
	// Reads the directory; an unusable directory gives an empty database
	// whose largest id is -1. Becomes the IAPI_DB singleton.
	explicit IAPI_DB_File(String p_directory);
	~IAPI_DB_File() override;
	// A copy would leave the folder's tables one user short.
	IAPI_DB_File(const IAPI_DB_File &) = delete;
	IAPI_DB_File &operator=(const IAPI_DB_File &) = delete;

	// The largest id known plus 1, which then counts as known. -1, after a
	// report, once the ids have run out.
	int get_new_id();

	// Writes the object's file (an object without an id gets a new one) and
	// records the path. An object saved under another path than before moves:
	// its old path then finds the largest other id whose file names it, or
	// nothing. A failed save reports, returns the error, leaves any earlier
	// file of the id as it was and the tables unchanged.
	Error save(IRef<IAPI> p_object, String p_path) override;
	// Reads the stored property block into the object and gives it the id. A
	// file that is not whole, or a block that cannot be read to its end,
	// is an error.
	Error load(IRef<IAPI> p_object, int p_id) override;
	// Reads the type field of the id's file; an id without a file answers the
	// open's error (ERR_FILE_CANT_OPEN), as load does.
	Error get_type(int p_id, String &r_type) override;
	// The id recorded for exactly this path, -1 if none.
	int get_ID(String p_path) override;
	// The path recorded for the id, "" if none.
	String get_path(int p_id) override;
	// Always ERR_UNAVAILABLE, after a report; nothing changes.
	Error set_path(int p_id, String p_path) override;
	// Adds the stored creation parameters to the table (a stored name replaces
	// an entry of the same name; others stay).
	Error get_creation_params(int p_id, Table<String, Variant> &r_params) override;
	// Always ERR_UNAVAILABLE, after a report; the list is untouched.
	Error get_listing(List<ListingElement> *p_list, ListingMode p_mode, String p_filter = "", bool p_exact = true) override;
	// "folder:" and the device and inode of the folder the database holds,
	// then ":" and its birth where the file system records one
	// (FileAccess::get_file_identity), as the file system told them when it
	// entered it: "res://db", "res://db/", a link to it and another mount of
	// it agree, and saves (which put new object files in it) leave it; a
	// folder made anew at its place, at the same inode, is another. "" while
	// the directory could not be entered, and in a subclass (a script's),
	// whose lookups may answer for another store.
	String get_store_identity() const override;
};

#endif
