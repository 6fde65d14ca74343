// The ".cfg" configuration files: reading real files into signal events, writing entries, and the refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/libc/dir_access_dirent.h"
#include "fileio/config_file.h"
#include "fileio/test_serializer_files.h"
#include "support/temp_folder.h"
#include "support/test_support.h"
#include "support/text.h"

using test_files::CountingFile;
using test_support::read_file;
using test_support::ReportCapture;
using test_support::TempFolder;
using test_support::write_file;

namespace {

using test_support::str;

// Connects to every read signal and writes down each event as one line.
class EventLog : public SignalTarget {
public:
	std::vector<std::string> events;
	// Entries as read, for writing them back.
	std::vector<std::vector<std::string> > entries;

	void on_entry(String p_section, String p_key, String p_value) {
		events.push_back("entry [" + str(p_section) + "] " + str(p_key) + " = " + str(p_value));
		entries.push_back({ str(p_section), str(p_key), str(p_value) });
	}
	void on_begin(String p_section) { events.push_back("begin " + str(p_section)); }
	void on_end(String p_section) { events.push_back("end " + str(p_section)); }
	void on_finished() { events.push_back("finished"); }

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
	ConfigApi *config = nullptr;
	// A first field of "[" makes a header of the second; otherwise key, value, comment.
	std::vector<std::vector<String> > lines;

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

class ConfigFileTest : public ::testing::Test {
protected:
	TempFolder scratch;
	CountingFile file;

	// A save moves its temporary file onto the path through the directory driver, as installed at start-up.
	void SetUp() override { DirAccessDirent::set_as_default(); }

	std::vector<std::string> read_events(const std::string &p_contents) {
		std::string path = scratch / "read.cfg";
		write_file(path, p_contents);
		ConfigFile config(&file);
		EventLog log;
		log.listen(config);
		config.set_path(path.c_str());
		EXPECT_EQ(config.load(), OK);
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
	ReportCapture capture;
	EXPECT_EQ(read_events(game_cfg), game_cfg_events);
	EXPECT_TRUE(capture.reports().empty());
}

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

	ConfigFile again(&file);
	EventLog second;
	second.listen(again);
	again.set_path(copy.c_str());
	ASSERT_EQ(again.load(), OK);
	EXPECT_EQ(second.events, game_cfg_events);
}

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
		ReportCapture capture;
		EXPECT_EQ(read_events(c.contents), c.events) << c.name;
		EXPECT_TRUE(capture.reports().empty()) << c.name;
	}
}

TEST_F(ConfigFileTest, BytesReadAsCharactersOfTheSameCode) {
	std::string path = scratch / "latin1.cfg";
	write_file(path, std::string("name=caf\xE9\n"));
	ConfigFile config(&file);
	struct Values : SignalTarget {
		std::vector<String> values;
		void on_entry(String, String, String p_value) { values.push_back(p_value); }
	} values;
	config.read_entry_signal.connect(Method3<String, String, String>(&values, &Values::on_entry));
	config.set_path(path.c_str());
	ASSERT_EQ(config.load(), OK);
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
	String accented = "caf";
	accented += (String::CharType)0xE9;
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
	EventLog log;
	log.listen(config);
	config.set_path(path.c_str());
	ASSERT_EQ(config.save(), OK);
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
	EXPECT_EQ(config.load(), ERR_INVALID_PARAMETER);
	EXPECT_EQ(capture.single(), "Condition ' path==\"\" ' failed. returned: ERR_INVALID_PARAMETER");
	EXPECT_EQ(capture.reports()[0].file, "fileio/config_file");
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
	EXPECT_EQ(config.save(), ERR_FILE_CANT_OPEN);
	EXPECT_EQ(capture.single(), "Condition ' err ' failed. returned: err");
}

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
