// Configuration files and the file object database saved where a link stands under the temporary's name, and configuration saves and loads of one path nested in each other, on real files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "fileio/config_file.h"
#include "fileio/iapi_db_file.h"
#include "fileio/iapi_db_test_helpers.h"

using namespace iapi_db_test;
using test_support::is_regular_file;
using test_support::link_target;
using test_support::names_in_folder;
using test_support::read_file;
using test_support::ReportCapture;

namespace {

// Writes its entries into the file that emits the write signal, and runs the
// nested step (when given) in the middle of them.
class Writer : public SignalTarget {
public:
	ConfigApi *config = nullptr;
	std::vector<std::pair<std::string, std::string> > entries;
	std::function<void()> nested;

	void on_write() {
		config->set_section("game");
		for (size_t i = 0; i < entries.size(); i++) {
			if (i == entries.size() / 2 && nested) {
				nested();
			}
			config->add_entry(entries[i].first.c_str(), entries[i].second.c_str(), "");
		}
	}
	void attach(ConfigApi &p_config) {
		config = &p_config;
		p_config.write_entry_signal.connect(Method(this, &Writer::on_write));
	}
};

// The entries a configuration file gives back, as "key=value" lines.
class EntryLog : public SignalTarget {
public:
	std::vector<std::string> lines;
	void on_entry(String, String p_key, String p_value) { lines.push_back(str(p_key) + "=" + str(p_value)); }
};

// Many entries, so that a save's bytes pass the stream's buffer more than once.
std::vector<std::pair<std::string, std::string> > entries_of(const std::string &p_prefix, int p_count) {
	std::vector<std::pair<std::string, std::string> > out;
	for (int i = 0; i < p_count; i++) {
		out.push_back({ p_prefix + std::to_string(i), std::string(40, (char)('a' + i % 26)) });
	}
	return out;
}

std::vector<std::string> lines_of(const std::vector<std::pair<std::string, std::string> > &p_entries) {
	std::vector<std::string> out;
	for (const auto &e : p_entries) {
		out.push_back(e.first + "=" + e.second);
	}
	return out;
}

// The engine's file driver opening again by closing what it holds first, as
// a memory stream does: nothing but the configuration file itself stops an
// open nested in its save.
class ReopeningFile : public FileAccessPosix {
public:
	Error open(String p_path, int p_mode_flags) override {
		close();
		return FileAccessPosix::open(p_path, p_mode_flags);
	}
	Error open_replacement(String p_path) override {
		close();
		return FileAccessPosix::open_replacement(p_path);
	}
};

// A step that saves, then loads the configuration again, the first time it
// runs only, and writes down the two answers.
std::function<void()> save_and_load_once(ConfigFile &p_config, std::vector<Error> &r_answers) {
	return [&p_config, &r_answers] {
		if (r_answers.empty()) {
			r_answers.push_back(p_config.save());
			r_answers.push_back(p_config.load());
		}
	};
}

const char *const IN_USE = "Condition ' files_in_use.has(this) ' failed. returned: ERR_ALREADY_IN_USE";

class SavesOfOnePath : public DBTest {
protected:
	TempFolder folder;

	std::string cfg() const { return folder / "game.cfg"; }

	std::vector<std::string> load_lines(const std::string &p_path) {
		FileAccessPosix file;
		ConfigFile config(&file);
		config.set_path(ustr(p_path));
		EntryLog log;
		config.read_entry_signal.connect(Method3<String, String, String>(&log, &EntryLog::on_entry));
		EXPECT_EQ(config.load(), OK);
		return log.lines;
	}

	// A link to a file of someone else's under the temporary's name.
	void plant_link(const std::string &p_temporary) {
		folder.write("victim", "someone else's");
		ASSERT_EQ(symlink((folder / "victim").c_str(), p_temporary.c_str()), 0);
	}
	void expect_link_passed_by(const std::string &p_path, const std::string &p_temporary) {
		EXPECT_EQ(folder.read("victim"), "someone else's") << "nothing is written through the link";
		EXPECT_TRUE(is_regular_file(p_path)) << "the path holds a file of its own, not the link";
		EXPECT_EQ(link_target(p_temporary), folder / "victim") << "the link is left as it was";
	}
};

} // namespace

TEST_F(SavesOfOnePath, AConfigurationSaveWritesNothingThroughALinkUnderItsTemporarysName) {
	plant_link(cfg() + ".saving");
	FileAccessPosix file;
	ConfigFile config(&file);
	config.set_path(ustr(cfg()));
	Writer writer;
	writer.entries = { { "width", "800" } };
	writer.attach(config);
	ASSERT_EQ(config.save(), OK);
	expect_link_passed_by(cfg(), cfg() + ".saving");
	EXPECT_EQ(load_lines(cfg()), (std::vector<std::string>{ "width=800" }));
}

TEST_F(SavesOfOnePath, TheFileDatabaseWritesNothingThroughALinkUnderItsTemporarysName) {
	IAPI_DB_File db(ustr(folder.path()));
	plant_link(folder / "0.saving");
	IAPIRef obj = data_object({ { "v", Variant(7) } });
	ASSERT_EQ(db.save(obj, "kept"), OK);
	expect_link_passed_by(folder / "0", folder / "0.saving");
	IAPIRef back = data_object({});
	ASSERT_EQ(db.load(back, 0), OK);
	EXPECT_EQ(back->get("v").get_int(), 7);
}

// The outer save writes half its entries, another object saves the path
// whole, then the outer writes the rest: each answers OK for a whole file of
// its own, and the path holds the one moved onto it last.
TEST_F(SavesOfOnePath, AConfigurationSavedInsideAnotherOnesSaveOfThePathLeavesOneWholeFile) {
	FileAccessPosix outer_file, inner_file;
	ConfigFile outer(&outer_file), inner(&inner_file);
	outer.set_path(ustr(cfg()));
	inner.set_path(ustr(cfg()));
	Writer outer_writer, inner_writer;
	outer_writer.entries = entries_of("outer", 400);
	inner_writer.entries = entries_of("inner", 300);
	outer_writer.attach(outer);
	inner_writer.attach(inner);
	Error inner_answer = FAILED;
	std::vector<std::string> after_inner;
	outer_writer.nested = [&] {
		inner_answer = inner.save();
		after_inner = load_lines(cfg());
	};
	ASSERT_EQ(outer.save(), OK);
	EXPECT_EQ(inner_answer, OK);
	EXPECT_EQ(after_inner, lines_of(inner_writer.entries)) << "the inner save wrote a whole file";
	EXPECT_EQ(load_lines(cfg()), lines_of(outer_writer.entries)) << "the outer save wrote a whole file";
	EXPECT_EQ(names_in_folder(folder.path()), std::vector<std::string>{ "game.cfg" });
}

// A slot of the file's own signals loads or saves it again: refused with
// the answer of an open of a file access that has a file open, and the
// running operation goes on with its file.
class OwnSavesOfOnePath : public SavesOfOnePath {
protected:
	ReopeningFile file;
	ConfigFile config{ &file };
	Writer writer;

	void SetUp() override {
		SavesOfOnePath::SetUp();
		config.set_path(ustr(cfg()));
		writer.attach(config);
	}
};

TEST_F(OwnSavesOfOnePath, AConfigurationLoadedOrSavedInsideItsOwnSaveIsRefused) {
	folder.write("game.cfg", "old=1\n");
	writer.entries = entries_of("outer", 400);
	std::vector<Error> nested;
	writer.nested = save_and_load_once(config, nested);
	ReportCapture capture;
	ASSERT_EQ(config.save(), OK);
	EXPECT_EQ(nested, (std::vector<Error>{ ERR_ALREADY_IN_USE, ERR_ALREADY_IN_USE }));
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{ IN_USE, IN_USE }));
	EXPECT_EQ(load_lines(cfg()), lines_of(writer.entries)) << "the save wrote its whole file";
	EXPECT_EQ(names_in_folder(folder.path()), std::vector<std::string>{ "game.cfg" });
}

TEST_F(OwnSavesOfOnePath, AConfigurationLoadedOrSavedInsideItsOwnLoadIsRefused) {
	std::string text;
	for (int i = 0; i < 300; i++) {
		text += "key" + std::to_string(i) + "=" + std::string(40, 'v') + "\n";
	}
	folder.write("game.cfg", text);
	writer.entries = entries_of("written", 3);
	EntryLog log;
	config.read_entry_signal.connect(Method3<String, String, String>(&log, &EntryLog::on_entry));
	std::vector<Error> nested;
	struct Nester : public SignalTarget {
		std::function<void()> run;
		void on_entry(String, String, String) { run(); }
	} nester;
	nester.run = save_and_load_once(config, nested);
	config.read_entry_signal.connect(Method3<String, String, String>(&nester, &Nester::on_entry));
	ReportCapture capture;
	ASSERT_EQ(config.load(), OK);
	EXPECT_EQ(nested, (std::vector<Error>{ ERR_ALREADY_IN_USE, ERR_ALREADY_IN_USE }));
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{ IN_USE, IN_USE }));
	EXPECT_EQ(log.lines.size(), 300u) << "the load read the whole file";
	EXPECT_EQ(folder.read("game.cfg"), text);
	EXPECT_EQ(names_in_folder(folder.path()), std::vector<std::string>{ "game.cfg" });
}
