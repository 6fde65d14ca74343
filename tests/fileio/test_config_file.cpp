// The ".cfg" configuration files: reading real files into signal events, writing entries, and the refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/libc/dir_access_dirent.h"
#include "fileio/config_file.h"
#include "fileio/test_serializer_files.h"
#include "support/file_size_limit.h"
#include "support/temp_folder.h"
#include "support/test_support.h"
#include "support/text.h"

using test_files::CountingFile;
using test_support::read_file;
using test_support::ReportCapture;
using test_support::TempFolder;
using test_support::names_in_folder;
using test_support::write_file;

namespace {

using test_support::str;

// Connects to every read signal and writes down each event as one line.
class EventLog : public SignalTarget {
public:
	// Lines keep the order the signals came in, so comparing the vector checks order as well as
	// content. The texts have fixed shapes: an empty section gives "entry [] a = 1" and a "begin "
	// that still has its blank at the end.
	std::vector<std::string> events;
	// Entries as read, for writing them back.
	std::vector<std::vector<std::string> > entries;

	// Each entry is kept twice: as text for comparing, and split into section, key and value. The
	// split form holds no headers, so whoever writes it back has to work them out from the section
	// changing.
	void on_entry(String p_section, String p_key, String p_value) {
		events.push_back("entry [" + str(p_section) + "] " + str(p_key) + " = " + str(p_value));
		entries.push_back({ str(p_section), str(p_key), str(p_value) });
	}
	void on_begin(String p_section) { events.push_back("begin " + str(p_section)); }
	void on_end(String p_section) { events.push_back("end " + str(p_section)); }
	void on_finished() { events.push_back("finished"); }

	// Must be called before load(), which emits its signals while it runs; anything emitted before
	// the connection is not in the log.
	void listen(ConfigApi &p_config) {
		p_config.read_entry_signal.connect(Method3<String, String, String>(this, &EventLog::on_entry));
		p_config.read_section_begin_signal.connect(Method1<String>(this, &EventLog::on_begin));
		p_config.read_section_end_signal.connect(Method1<String>(this, &EventLog::on_end));
		p_config.read_finished_signal.connect(Method(this, &EventLog::on_finished));
	}
};

// Writes a fixed list of sections and entries when the file asks for them.
class EntryWriter : public SignalTarget {
public:
	// Set by attach(). on_write() uses it without a null check, so the writer has to be attached
	// before a save asks for its lines.
	ConfigApi *config = nullptr;
	// A first field of "[" makes a header of the second; otherwise key, value, comment.
	std::vector<std::vector<String> > lines;

	// Runs inside save(), while the file is open. A header row needs two fields and an entry row
	// three, since they are indexed without a size check; an entry whose key is exactly "[" cannot
	// be expressed here.
	void on_write() {
		for (const std::vector<String> &l : lines) {
			if (l[0] == "[") {
				config->set_section(l[1]);
			} else {
				config->add_entry(l[0], l[1], l[2]);
			}
		}
	}
	void attach(ConfigApi &p_config) {
		config = &p_config;
		p_config.write_entry_signal.connect(Method(this, &EntryWriter::on_write));
	}
};

// Each test gets its own folder and one file access. The ConfigFiles made in a test body hold a
// pointer to that file access, and being locals they are gone before the fixture's members are
// destroyed.
class ConfigFileTest : public ::testing::Test {
protected:
	TempFolder scratch;
	// Stands in the place of the real file access, so that tests can ask whether a call left the
	// file open and how many times it was opened.
	CountingFile file;

	// A save moves its temporary file onto the path through the directory driver, as installed at start-up.
	void SetUp() override { DirAccessDirent::set_as_default(); }

	// Loads the contents through a new ConfigFile and a new log, so table rows cannot affect each
	// other, though all reuse one path and one file access. The checks are EXPECT because gtest's
	// ASSERT cannot be used in a function that returns a value.
	std::vector<std::string> read_events(const std::string &p_contents) {
		std::string path = scratch / "read.cfg";
		write_file(path, p_contents);
		ConfigFile config(&file);
		EventLog log;
		log.listen(config);
		config.set_path(path.c_str());
		EXPECT_EQ(config.load(), OK);
		// load() has to close the file itself; the next call opens the same file access again.
		EXPECT_FALSE(file.is_open());
		return log.events;
	}
};

// Written by hand on another machine: CRLF line ends, comments, a quoted
// value with backslash escapes (kept as written: the format has no quoting),
// a blank line of spaces and a tab, and no line feed after the last entry.
const char *const game_cfg =
		"; Kestrin game configuration\r\n"
		"iapi_db_type=file\r\n"
		"script_load_mode = files\r\n"
		"\r\n"
		"[path]\r\n"
		"resources = \"res\"    ; where the data lives\r\n"
		"\r\n"
		"[render]   ; renderer settings\r\n"
		"render_list_size_kb=2048\r\n"
		"window_title=\"Kestrin \\\"Quorvel\\\" \\\\ edition\"\r\n"
		" \t \r\n"
		"[audio]\r\n"
		"sample_ram=4096\r\n"
		"sw_mixing_rate=44100";

// A section's "end" comes only when the next header is reached, so "audio", the last one, has none
// before "finished". Entries ahead of the first header carry an empty section and get no "begin".
const std::vector<std::string> game_cfg_events = {
	"entry [] iapi_db_type = file",
	"entry [] script_load_mode = files",
	"begin path",
	"entry [path] resources = \"res\"",
	"end path",
	"begin render",
	"entry [render] render_list_size_kb = 2048",
	"entry [render] window_title = \"Kestrin \\\"Quorvel\\\" \\\\ edition\"",
	"end render",
	"begin audio",
	"entry [audio] sample_ram = 4096",
	"entry [audio] sw_mixing_rate = 44100",
	"finished",
};

} // namespace

TEST_F(ConfigFileTest, GameCfgReadsAsEventsInFileOrder) {
	// Made before the read so that it catches whatever the load reports; the comments, the blank
	// lines and the missing last line feed must all pass in silence.
	ReportCapture capture;
	EXPECT_EQ(read_events(game_cfg), game_cfg_events);
	EXPECT_TRUE(capture.reports().empty());
}

// The copy is not equal byte for byte: comments, CRLF and the blanks around "=" are gone. What has
// to survive is the list of events, which is compared at the end.
TEST_F(ConfigFileTest, GameCfgWrittenBackReadsTheSame) {
	std::string original = scratch / "game.cfg";
	write_file(original, game_cfg);
	ConfigFile config(&file);
	EventLog first;
	first.listen(config);
	config.set_path(original.c_str());
	ASSERT_EQ(config.load(), OK);

	EntryWriter writer;
	writer.attach(config);
	// Starts empty to match entries that have no section, so the first two rows get no header.
	// "resources" then changes it to "path", which adds a "[path]" row ahead of the entry. A
	// section without entries would be lost this way; game.cfg has none.
	std::string section;
	for (const std::vector<std::string> &e : first.entries) {
		if (e[0] != section) {
			section = e[0];
			writer.lines.push_back({ "[", e[0].c_str() });
		}
		writer.lines.push_back({ e[1].c_str(), e[2].c_str(), "" });
	}
	std::string copy = scratch / "game_copy.cfg";
	config.set_path(copy.c_str());
	ASSERT_EQ(config.save(), OK);
	// An entry is written as key, "=", value and one blank, even when no comment follows, and a
	// header has an empty line before and after it. The loader drops that blank and skips the
	// empty lines, so neither shows in the events.
	EXPECT_EQ(read_file(copy),
			"iapi_db_type=file \n"
			"script_load_mode=files \n"
			"\n[path]\n\n"
			"resources=\"res\" \n"
			"\n[render]\n\n"
			"render_list_size_kb=2048 \n"
			"window_title=\"Kestrin \\\"Quorvel\\\" \\\\ edition\" \n"
			"\n[audio]\n\n"
			"sample_ram=4096 \n"
			"sw_mixing_rate=44100 \n");

	// A second ConfigFile reads the copy, so the events can only come from the bytes on disk and
	// not from anything the first object still holds.
	ConfigFile again(&file);
	EventLog second;
	second.listen(again);
	again.set_path(copy.c_str());
	ASSERT_EQ(again.load(), OK);
	EXPECT_EQ(second.events, game_cfg_events);
}

// The end of the file has to finish a pending line just as a line feed does. In "a=1\n[video]" the
// header is still announced although nothing follows it, and as the last section it gets no "end".
TEST_F(ConfigFileTest, LastLineIsReadWithOrWithoutLineFeed) {
	struct Case {
		const char *name;
		std::string contents;
		std::vector<std::string> events;
	} cases[] = {
		{ "entry without line feed", "a=1", { "entry [] a = 1", "finished" } },
		{ "entry with line feed", "a=1\n", { "entry [] a = 1", "finished" } },
		{ "entry ending in carriage return", "a=1\r", { "entry [] a = 1", "finished" } },
		{ "header without line feed", "a=1\n[video]", { "entry [] a = 1", "begin video", "finished" } },
		{ "comment without line feed", "a=1\n; end", { "entry [] a = 1", "finished" } },
		{ "empty file", "", { "finished" } },
		{ "blanks only", "  \t", { "finished" } },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(read_events(c.contents), c.events) << c.name;
	}
}

// A header loses its first and last character after the comment and outer blanks are gone: "
// [video]   ; screen" gives "video", but "[video" gives "vide". An entry splits at the first "=",
// so "a=b=c" is key "a" with value "b=c". The "end" event depends on the current section having a
// name, which is why "[]" gets none.
TEST_F(ConfigFileTest, LinesParseIntoHeadersAndEntries) {
	struct Case {
		const char *name;
		std::string contents;
		std::vector<std::string> events;
	} cases[] = {
		{ "carriage return inside a line is dropped", "ke\ry=va\rl\r\n", { "entry [] key = val", "finished" } },
		{ "blank and comment lines give nothing", "   \n\t\n; only a comment\n   ; indented comment\n", { "finished" } },
		{ "entry before the first header has no section", "a=1\n[s]\nb=2\n",
				{ "entry [] a = 1", "begin s", "entry [s] b = 2", "finished" } },
		{ "two headers in a row", "[a]\n[b]\nx=1\n", { "begin a", "end a", "begin b", "entry [b] x = 1", "finished" } },
		{ "header with blanks and a comment", "  [video]   ; screen\n", { "begin video", "finished" } },
		{ "header without closing bracket loses its last character", "[video\n", { "begin vide", "finished" } },
		{ "header keeps blanks inside the brackets", "[ video ]\n", { "begin  video ", "finished" } },
		{ "an empty section is never ended", "[]\n[b]\n", { "begin ", "begin b", "finished" } },
		{ "value is cut at a semicolon inside quotes", "a=\"x;y\"\n", { "entry [] a = \"x", "finished" } },
		{ "value keeps later equals signs", "a=b=c\n", { "entry [] a = b=c", "finished" } },
		{ "blanks around the equals sign are dropped", "key \t =   value\n", { "entry [] key = value", "finished" } },
		{ "value may be empty", "key=\n", { "entry [] key = ", "finished" } },
		{ "line starting with equals is skipped", "=value\n", { "finished" } },
		{ "line without equals is skipped", "novalue\n", { "finished" } },
	};
	for (const Case &c : cases) {
		// A new capture for each row ties a stray report to its case. Lines that are no entry,
		// such as "novalue", are skipped without any report.
		ReportCapture capture;
		EXPECT_EQ(read_events(c.contents), c.events) << c.name;
		EXPECT_TRUE(capture.reports().empty()) << c.name;
	}
}

// Some editors begin a UTF-8 file with the byte order mark EF BB BF.
TEST_F(ConfigFileTest, AByteOrderMarkAtTheStartIsNoPartOfTheFirstLine) {
	// On a later line the three bytes become the characters EF, BB and BF, which the log shows as
	// the six bytes C3 AF C2 BB C2 BF in front of the key. Half a mark is not removed either, so
	// "[s]" no longer starts its line, and without an "=" the line is skipped. The expected text
	// is split before "a" because the hex escape would otherwise take that letter in as a digit.
	const std::string mark = "\xEF\xBB\xBF";
	struct Case {
		const char *name;
		std::string contents;
		std::vector<std::string> events;
	} cases[] = {
		{ "before the first header", mark + "[audio]\r\nsw_gain=0.5\r\n", { "begin audio", "entry [audio] sw_gain = 0.5", "finished" } },
		{ "before an entry", mark + "iapi_db_type=local\n", { "entry [] iapi_db_type = local", "finished" } },
		{ "before a comment", mark + "; settings\n[s]\na=1", { "begin s", "entry [s] a = 1", "finished" } },
		{ "alone", mark, { "finished" } },
		{ "the whole game.cfg", mark + game_cfg, game_cfg_events },
		// Only at the start of the file: elsewhere the bytes are characters like
		// any others (the events give them as UTF-8).
		{ "on a later line", "[s]\n" + mark + "a=1\n", { "begin s", "entry [s] \xC3\xAF\xC2\xBB\xC2\xBF" "a = 1", "finished" } },
		{ "half a mark", "\xEF\xBB[s]\n", { "finished" } },
	};
	for (const Case &c : cases) {
		ReportCapture capture;
		EXPECT_EQ(read_events(c.contents), c.events) << c.name;
		EXPECT_TRUE(capture.reports().empty()) << c.name;
	}
}

TEST_F(ConfigFileTest, BytesReadAsCharactersOfTheSameCode) {
	std::string path = scratch / "latin1.cfg";
	// A lone E9 is not valid UTF-8, so this tells reading byte by byte from decoding: the value
	// must be "caf" and one character of code 0xE9, four in all.
	write_file(path, std::string("name=caf\xE9\n"));
	ConfigFile config(&file);
	// Keeps the String itself. EventLog stores UTF-8 text, where this character takes two bytes,
	// so the length and the code could not be checked there.
	struct Values : SignalTarget {
		std::vector<String> values;
		void on_entry(String, String, String p_value) { values.push_back(p_value); }
	} values;
	config.read_entry_signal.connect(Method3<String, String, String>(&values, &Values::on_entry));
	config.set_path(path.c_str());
	ASSERT_EQ(config.load(), OK);
	// ASSERT, because the next line takes the first element.
	ASSERT_EQ(values.values.size(), 1u);
	const String &v = values.values[0];
	ASSERT_EQ(v.length(), 4);
	EXPECT_EQ(v[3], 0xE9);
}

TEST_F(ConfigFileTest, SaveWritesHeadersAndEntriesExactly) {
	std::string path = scratch / "out.cfg";
	ConfigFile config(&file);
	EntryWriter writer;
	writer.attach(config);
	// A character the save cannot keep: code 0xE9 goes into the file as "?" and save() still
	// answers OK. Loading does accept the byte E9, so such text does not survive being loaded and
	// saved again.
	String accented = "caf";
	accented += (String::CharType)0xE9;
	// Covers an entry before any header, a header, an entry without a comment and one with. The
	// comment follows the value's blank as "; " and the text; an empty one leaves only the blank.
	writer.lines = {
		{ "iapi_db_type", "file", "" },
		{ "[", "video" },
		{ "width", "800", "" },
		{ "title", accented, "main title" },
	};
	config.set_path(path.c_str());
	ASSERT_EQ(config.save(), OK);
	EXPECT_FALSE(file.is_open());
	EXPECT_EQ(read_file(path),
			"iapi_db_type=file \n"
			"\n[video]\n\n"
			"width=800 \n"
			"title=caf? ; main title\n");
}

TEST_F(ConfigFileTest, SavedEntriesLoadBackWithoutComments) {
	std::string path = scratch / "round.cfg";
	ConfigFile config(&file);
	EntryWriter writer;
	writer.attach(config);
	writer.lines = {
		{ "top", "1", "before any section" },
		{ "[", "path" },
		{ "resources", "res/data dir", "" },
		{ "[", "render" },
		{ "size", "a=b", "with equals" },
	};
	// Connected before the save on purpose: the expected list holds the load's events alone, so a
	// read signal emitted while saving would fail the test.
	EventLog log;
	log.listen(config);
	config.set_path(path.c_str());
	ASSERT_EQ(config.save(), OK);
	// The same object loads right after writing the section "render". "top" must still read with
	// an empty section and no "end render" may come first, so a load starts without the section
	// that was last written.
	ASSERT_EQ(config.load(), OK);
	EXPECT_EQ(log.events, (std::vector<std::string>{
								  "entry [] top = 1",
								  "begin path",
								  "entry [path] resources = res/data dir",
								  "end path",
								  "begin render",
								  "entry [render] size = a=b",
								  "finished",
						  }));
}

TEST_F(ConfigFileTest, EmptyPathIsRefusedWithoutTouchingTheFile) {
	ConfigFile config(&file);
	EventLog log;
	log.listen(config);
	ReportCapture capture;
	// No path was ever set. The count of opens further down stays at 0, so the path is checked
	// before the file access is asked to open anything.
	EXPECT_EQ(config.load(), ERR_INVALID_PARAMETER);
	EXPECT_EQ(capture.single(), "Condition ' path==\"\" ' failed. returned: ERR_INVALID_PARAMETER");
	EXPECT_EQ(capture.reports()[0].file, "fileio/config_file");
	// Cleared so that the next single() sees the save's report alone.
	capture.clear();
	EXPECT_EQ(config.save(), ERR_INVALID_PARAMETER);
	EXPECT_EQ(capture.single(), "Condition ' path==\"\" ' failed. returned: ERR_INVALID_PARAMETER");
	EXPECT_EQ(file.open_count, 0);
	EXPECT_TRUE(log.events.empty());
}

TEST_F(ConfigFileTest, FailedOpenReportsAndEmitsNothing) {
	struct Case {
		const char *name;
		std::string path;
	} cases[] = {
		{ "missing file", scratch.path() + "/missing.cfg" },
		{ "directory", scratch.path() },
	};
	for (const Case &c : cases) {
		ConfigFile config(&file);
		EventLog log;
		log.listen(config);
		config.set_path(c.path.c_str());
		ReportCapture capture;
		EXPECT_EQ(config.load(), ERR_FILE_CANT_OPEN) << c.name;
		EXPECT_EQ(capture.single(), "Condition ' err ' failed. returned: err") << c.name;
		// Not even "finished" is emitted when the open fails, so a listener cannot wait for that
		// signal to learn that a load is over; the answer of load() tells.
		EXPECT_TRUE(log.events.empty()) << c.name;
		EXPECT_FALSE(file.is_open()) << c.name;
	}
}

TEST_F(ConfigFileTest, SaveToAFolderReportsTheOpenError) {
	ConfigFile config(&file);
	EntryWriter writer;
	writer.attach(config);
	config.set_path(scratch.path().c_str());
	ReportCapture capture;
	// The writer has no lines, so the error cannot come from refused text; it is the folder
	// standing at the path.
	EXPECT_EQ(config.save(), ERR_FILE_CANT_OPEN);
	EXPECT_EQ(capture.single(), "Condition ' err ' failed. returned: err");
}

// set_section() and add_entry() need the file that save() opens, so they work only while the write
// signal is being handled. Called at another time they write nothing, and their report, unlike
// that of load() and save(), names no returned value.
TEST_F(ConfigFileTest, WritingOutsideSaveOnlyReports) {
	ConfigFile config(&file);
	ReportCapture capture;
	config.set_section("video");
	config.add_entry("width", "800", "");
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{
									   "Condition ' !file->is_open() ' failed.",
									   "Condition ' !file->is_open() ' failed.",
							   }));
}

TEST_F(ConfigFileTest, MissingFileAccessIsRefused) {
	ConfigFile config(nullptr);
	// A path is given so that the check for an empty path passes and the reports come from the
	// null file access. add_entry() tests the pointer before asking whether the file is open,
	// hence "!file" here and not "!file->is_open()".
	config.set_path("game.cfg");
	ReportCapture capture;
	EXPECT_EQ(config.load(), ERR_INVALID_PARAMETER);
	EXPECT_EQ(config.save(), ERR_INVALID_PARAMETER);
	config.add_entry("a", "b", "");
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{
									   "Condition ' !file ' failed. returned: ERR_INVALID_PARAMETER",
									   "Condition ' !file ' failed. returned: ERR_INVALID_PARAMETER",
									   "Condition ' !file ' failed.",
							   }));
}

namespace {

// What one save writes after its "[game]" header: a section of its own when
// section is given, then one entry.
struct WrittenRow {
	const char *what;
	std::string section;
	std::string key;
	std::string value;
	std::string comment;
};

// Strings with CR and LF in them, which a char literal's String conversion keeps.
String text(const std::string &p_text) {
	// Goes through c_str(), so a text would end at its first zero byte; the rows hold none.
	return String(p_text.c_str());
}

// Gives the order "[game]", the row's own header if it has one, the row's entry, then "after". The
// good entry at the end shows that a later valid write does not cancel a refusal, and that a row
// which saves leaves the next line intact.
std::vector<std::vector<String> > lines_of(const WrittenRow &p_row) {
	std::vector<std::vector<String> > lines = { { "[", "game" } };
	if (!p_row.section.empty()) {
		lines.push_back({ "[", text(p_row.section) });
	}
	lines.push_back({ text(p_row.key), text(p_row.value), text(p_row.comment) });
	lines.push_back({ "after", "1", "" });
	return lines;
}

} // namespace

// Text that the loader would read as other headers or entries, or with a
// character dropped, is never written: the save answers ERR_INVALID_DATA and
// the old file stays, byte for byte, with nothing left beside it.
TEST_F(ConfigFileTest, TextThatWouldReadBackAsOtherEntriesFailsTheSave) {
	// Written as it stands, the first row's value would load as three things: name = Bo, a header
	// "admin" and an entry cheats = 1. " after" would load as "after", the same key as the entry
	// that lines_of() adds behind it.
	struct Row {
		WrittenRow written;
		const char *named; // in the report, its line ends written as escapes
	} rows[] = {
		{ { "a value holding a header and an entry", "", "name", "Bo\n[admin]\ncheats=1", "" }, "\"name\" of section \"game\"" },
		{ { "a value with a carriage return", "", "name", "Bo\rb", "" }, "\"name\"" },
		{ { "a value with CR LF", "", "name", "Bo\r\ncheats=1", "" }, "\"name\"" },
		{ { "a value ending in a line feed", "", "name", "Bo\n", "" }, "\"name\"" },
		{ { "a key with a line feed", "", "na\nme", "Bo", "" }, "\"na\\nme\"" },
		{ { "a key with a carriage return", "", "na\rme", "Bo", "" }, "\"na\\rme\"" },
		{ { "a key with \"=\"", "", "move=left", "a", "" }, "\"move=left\"" },
		{ { "a key beginning with \"[\"", "", "[admin]", "1", "" }, "\"[admin]\"" },
		{ { "a key beginning with blanks and \"[\"", "", " \t[admin]", "1", "" }, "[admin]\"" },
		// "=1" is no entry on reading, and a key loses codes 32 and below at both ends.
		{ { "an empty key", "", "", "1", "" }, "Entry \"\" of section \"game\"" },
		{ { "a key of blanks only", "", "   ", "1", "" }, "\"   \"" },
		{ { "a key of a tab only", "", "\t", "1", "" }, "\"\t\"" },
		{ { "a key with a blank at its start", "", " after", "2", "" }, "\" after\"" },
		{ { "a key with a blank at its end", "", "after ", "2", "" }, "\"after \"" },
		{ { "a key with a tab at its start", "", "\tafter", "2", "" }, "\"\tafter\"" },
		{ { "a key with a tab at its end", "", "after\t", "2", "" }, "\"after\t\"" },
		{ { "a key ending in a control character", "", "after\x1f", "2", "" }, "\"after\x1f\"" },
		{ { "a key beginning with a control character", "", "\x01" "after", "2", "" }, "\"\x01" "after\"" },
		// A ";" starts a comment: "a;b=1" reads as the line "a", no entry, and "[a;b]" as the section "".
		{ { "a key with \";\"", "", "a;b", "1", "" }, "\"a;b\"" },
		{ { "a section with \";\"", "a;b", "width", "800", "" }, "Section \"a;b\"" },
		{ { "a section with a line feed", "video\ncheats=1", "width", "800", "" }, "\"video\\ncheats=1\"" },
		{ { "a section with a carriage return", "vid\reo", "width", "800", "" }, "\"vid\\reo\"" },
		{ { "a comment with a line feed", "", "name", "Bo", "typed\ncheats=1" }, "\"name\"" },
		{ { "a comment with a carriage return", "", "name", "Bo", "typed\r" }, "\"name\"" },
	};
	std::string path = scratch / "x.cfg";
	for (const Row &r : rows) {
		const WrittenRow &row = r.written;
		ConfigFile config(&file);
		config.set_path(path.c_str());
		EntryWriter writer;
		writer.attach(config);
		// A good save first, so that there is an old file to compare with. It also replaces what
		// an earlier row left at the path.
		writer.lines = { { "[", "game" }, { "width", "800", "" } };
		ASSERT_EQ(config.save(), OK) << row.what;
		std::string old_bytes = read_file(path);

		// Replacing the lines is enough, as on_write() reads them anew at each save; the writer
		// stays attached.
		writer.lines = lines_of(row);
		ReportCapture capture;
		EXPECT_EQ(config.save(), ERR_INVALID_DATA) << row.what;
		EXPECT_EQ(read_file(path), old_bytes) << row.what;
		EXPECT_EQ(names_in_folder(scratch.path()), std::vector<std::string>{ "x.cfg" }) << row.what;
		EXPECT_FALSE(file.is_open()) << row.what;
		std::vector<std::string> reports = capture.texts();
		// Also pads with empty strings when there are fewer than two reports, so the indexing
		// below stays in range. The true number is checked last, on a new copy of the texts.
		reports.resize(2); // what was left out, then the save's failure
		EXPECT_NE(reports[0].find(r.named), std::string::npos) << row.what << ": " << reports[0];
		EXPECT_NE(reports[0].find("ERR_INVALID_DATA"), std::string::npos) << row.what << ": " << reports[0];
		EXPECT_EQ(reports[1], "Condition ' err ' failed. returned: err") << row.what;
		EXPECT_EQ(capture.texts().size(), 2u) << row.what;
	}
}

// Text the loader reads back as written still saves, as the format writes it.
TEST_F(ConfigFileTest, TextThatReadsBackInPlaceStillSaves) {
	struct Row {
		WrittenRow written;
		// For a row with its own section this includes the header, as in "\n[a]b]\n\nwidth=800
		// \n".
		const char *entry_line; // the line the entry takes
		std::vector<std::string> read_back; // with the entry "after" left out
	} rows[] = {
		{ { "a value with \";\" (cut there on reading)", "", "name", "Bo;b", "" }, "name=Bo;b \n", { "entry [game] name = Bo" } },
		{ { "a value with \"=\"", "", "size", "a=b", "" }, "size=a=b \n", { "entry [game] size = a=b" } },
		{ { "a key with \"[\" after its start", "", "slot[2]", "axe", "" }, "slot[2]=axe \n", { "entry [game] slot[2] = axe" } },
		{ { "a value with \"[\" and \"]\"", "", "name", "[Bo]", "" }, "name=[Bo] \n", { "entry [game] name = [Bo]" } },
		{ { "a section with \"]\"", "a]b", "width", "800", "" }, "\n[a]b]\n\nwidth=800 \n",
				{ "end game", "begin a]b", "entry [a]b] width = 800" } },
		{ { "a comment with \"=\" and \"[\"", "", "name", "Bo", "[x]=y" }, "name=Bo ; [x]=y\n", { "entry [game] name = Bo" } },
		{ { "a key with blanks and a tab inside", "", "two  words\tkey", "1", "" }, "two  words\tkey=1 \n",
				{ "entry [game] two  words\tkey = 1" } },
		{ { "a key of one character", "", "k", "1", "" }, "k=1 \n", { "entry [game] k = 1" } },
		// Blanks at either end of a value are dropped on reading, as the guide says.
		{ { "a value with blanks and tabs at both ends", "", "name", " \t Bo b \t", "" }, "name= \t Bo b \t \n",
				{ "entry [game] name = Bo b" } },
		{ { "a value of blanks only", "", "name", "   ", "" }, "name=    \n", { "entry [game] name = " } },
		{ { "an empty value", "", "name", "", "" }, "name= \n", { "entry [game] name = " } },
		{ { "a section with blanks at its ends", " a ", "width", "800", "" }, "\n[ a ]\n\nwidth=800 \n",
				{ "end game", "begin  a ", "entry [ a ] width = 800" } },
	};
	for (const Row &row : rows) {
		std::string path = scratch / "x.cfg";
		ConfigFile config(&file);
		config.set_path(path.c_str());
		EntryWriter writer;
		writer.attach(config);
		writer.lines = lines_of(row.written);
		EXPECT_EQ(config.save(), OK) << row.written.what;
		// Values are written untrimmed: three blanks plus the one blank that ends each entry give
		// the four in "name=    \n". They are dropped only on loading, which the events below
		// show.
		EXPECT_EQ(read_file(path), std::string("\n[game]\n\n") + row.entry_line + "after=1 \n") << row.written.what;

		EventLog log;
		log.listen(config);
		ASSERT_EQ(config.load(), OK) << row.written.what;
		std::vector<std::string> expected = { "begin game" };
		expected.insert(expected.end(), row.read_back.begin(), row.read_back.end());
		// The "after" entry belongs to whichever header came last: for the section " a " it reads
		// as "entry [ a ] after = 1", with the blanks kept.
		std::string last_section = row.written.section.empty() ? "game" : row.written.section;
		expected.push_back("entry [" + last_section + "] after = 1");
		expected.push_back("finished");
		EXPECT_EQ(log.events, expected) << row.written.what;
	}
}

namespace {

// Writes one entry into its own file's save, and in the middle may save
// another file or write into another ConfigFile over the same file access.
class NestingWriter : public SignalTarget {
public:
	ConfigFile *config = nullptr;
	String value = "plain";
	ConfigFile *saved_inside = nullptr;
	// Starts as FAILED so that an inner save that never ran cannot be taken for one that answered
	// OK.
	Error inner_answer = FAILED;
	ConfigFile *writes_too = nullptr; // over the same file access as config
	String its_value;

	// The inner save and the foreign entry come between this file's header and its own entry. The
	// outer save therefore still has text to write after the inner one has finished, and a mix-up
	// of their refusals would show in one of the answers.
	void on_write() {
		config->set_section("game");
		if (saved_inside) {
			inner_answer = saved_inside->save();
		}
		if (writes_too) {
			// Passes the check for an open file because both objects share the file access that
			// config's save has opened; the text lands in config's file.
			writes_too->add_entry("shared", its_value, "");
		}
		config->add_entry("name", value, "");
	}
	void attach(ConfigFile &p_config) {
		config = &p_config;
		p_config.write_entry_signal.connect(Method(this, &NestingWriter::on_write));
	}
};

} // namespace

// The refusal fails the save whose file the text was for, and no other: a
// save inside another's slot answers for itself, and an entry that another
// ConfigFile writes into the open file counts for the save of that file.
TEST_F(ConfigFileTest, ARefusedTextFailsTheSaveItWasWrittenInto) {
	// The line feed would make "cheats=1" an entry of its own on loading, so add_entry() refuses
	// it.
	const String bad = "Bo\ncheats=1";
	struct Case {
		const char *what;
		bool outer_bad;
		bool inner_bad;
		Error outer_answer;
		Error inner_answer;
	} cases[] = {
		{ "a refused entry in the inner save", false, true, OK, ERR_INVALID_DATA },
		{ "a refused entry in the outer save", true, false, ERR_INVALID_DATA, OK },
		{ "refused entries in both", true, true, ERR_INVALID_DATA, ERR_INVALID_DATA },
	};
	for (const Case &c : cases) {
		// The inner save runs while the outer file is still open, so it needs a file access of its
		// own. It is declared before the ConfigFile that points to it and so outlives it.
		CountingFile inner_file;
		ConfigFile outer(&file), inner(&inner_file);
		std::string outer_path = scratch / "outer.cfg", inner_path = scratch / "inner.cfg";
		write_file(outer_path, "old outer\n");
		write_file(inner_path, "old inner\n");
		outer.set_path(outer_path.c_str());
		inner.set_path(inner_path.c_str());
		NestingWriter outer_writer, inner_writer;
		outer_writer.attach(outer);
		inner_writer.attach(inner);
		// Only the outer writer gets an inner file to save; the inner writer's pointer stays null,
		// which ends the nesting after one level.
		outer_writer.saved_inside = &inner;
		outer_writer.value = c.outer_bad ? bad : String("plain");
		inner_writer.value = c.inner_bad ? bad : String("plain");
		ReportCapture capture;
		EXPECT_EQ(outer.save(), c.outer_answer) << c.what;
		EXPECT_EQ(outer_writer.inner_answer, c.inner_answer) << c.what;
		// Both sides are truth values: the old text must still be there exactly when that save
		// failed, so this one line covers the kept file and the replaced one.
		EXPECT_EQ(read_file(outer_path) == "old outer\n", c.outer_answer != OK) << c.what;
		EXPECT_EQ(read_file(inner_path) == "old inner\n", c.inner_answer != OK) << c.what;
	}

	// Two ConfigFiles over one file access: the second's entry goes into the
	// first's open file, and its refusal fails that save.
	ConfigFile saving(&file), sharing(&file);
	std::string path = scratch / "shared.cfg";
	write_file(path, "old\n");
	saving.set_path(path.c_str());
	NestingWriter writer;
	writer.attach(saving);
	// "sharing" has no path and is never saved itself, so the refusal of its text can only show in
	// the answer of the save that opened the file.
	writer.writes_too = &sharing;
	writer.its_value = bad;
	ReportCapture capture;
	EXPECT_EQ(saving.save(), ERR_INVALID_DATA);
	EXPECT_EQ(read_file(path), "old\n");
	// The same objects save again with valid text, which shows that a refusal lasts for one save
	// only.
	writer.its_value = "fine";
	EXPECT_EQ(saving.save(), OK);
	// The foreign entry stands under "[game]", though "sharing" never set a section, and ahead of
	// "name", in the order on_write() wrote them.
	EXPECT_EQ(read_file(path), "\n[game]\n\nshared=fine \nname=plain \n");
}
