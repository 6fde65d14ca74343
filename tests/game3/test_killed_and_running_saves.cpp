// Saves killed while they write and saves running in other processes, for every store, with real child processes: what a killed save leaves is reclaimed by the next save of the path, and a running save's temporary is never touched.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fileio/file_replacement.h"
#include "game3/store_saves_support.h"
#include "support/stalled_save.h"

using namespace store_saves;
using test_support::names_in_folder;
using test_support::StalledSave;

namespace {

class KilledAndRunningSaves : public StoreSaves {
protected:
	// Starts a save of the stamp in a child that stops once it has written a byte.
	bool start(StalledSave &p_child, Store p_store, const std::string &p_path, int p_stamp) {
		return p_child.start([=] { return (int)save(p_store, p_path, p_stamp); });
	}

	std::string name_of(const std::string &p_path) { return p_path.substr(p_path.rfind('/') + 1); }

	// The names in the path's folder that are not the path's own file.
	std::vector<std::string> others(const std::string &p_path) {
		std::vector<std::string> out;
		for (const std::string &name : names_in_folder(folder_of(p_path))) {
			if (name != name_of(p_path)) {
				out.push_back(name);
			}
		}
		return out;
	}
};

ino_t inode_of(const std::string &p_path) {
	struct stat st;
	return lstat(p_path.c_str(), &st) == 0 ? st.st_ino : 0;
}

} // namespace

// Killed saves one after another, more than a temporary has names. What a
// save does depends on the folder alone: the names it finds there, and
// whether a running save locks them (a killed one locks nothing). So once a
// killed save leaves the folder as the one before it left it, every later one
// leaves it so too, and the save that comes after any number of them, more
// than a temporary has names among them, meets that same folder: the kills
// run until the folder repeats, a few more times to be sure, and then the save.
TEST_F(KilledAndRunningSaves, NoNumberOfKilledSavesMakesASaveFail) {
	const int REPEATS = 4; // kills that leave the folder as it was, one after another
	const int MOST_KILLS = 40; // within which the folder must repeat
	std::string path = place(VARIANT_FILE, "values");
	ASSERT_EQ(save(VARIANT_FILE, path, 1), OK);
	std::vector<std::string> left;
	int repeats = 0, kills = 0;
	for (; kills < MOST_KILLS && repeats < REPEATS; kills++) {
		StalledSave child;
		ASSERT_TRUE(start(child, VARIANT_FILE, path, 1000 + kills)) << "killed save " << kills << ": it could not begin";
		child.kill();
		std::vector<std::string> now = others(path);
		ASSERT_LT(now.size(), (size_t)FileReplacement::MAX_TEMPORARIES) << "after killed save " << kills;
		repeats = kills > 0 && now == left ? repeats + 1 : 0;
		left = now;
	}
	ASSERT_EQ(repeats, REPEATS) << "the folder never repeated in " << kills << " killed saves";
	EXPECT_EQ(stamp_of(VARIANT_FILE, path), 1) << "a killed save changes nothing";
	EXPECT_EQ(save(VARIANT_FILE, path, 2), OK);
	EXPECT_EQ(stamp_of(VARIANT_FILE, path), 2);
	EXPECT_EQ(others(path), std::vector<std::string>{}) << "nothing of a killed save is left";
}

TEST_F(KilledAndRunningSaves, EveryStoreReclaimsWhatKilledSavesLeft) {
	for (const StoreCase &s : EVERY_STORE) {
		std::string path = place(s.store, std::to_string(s.store));
		ASSERT_EQ(save(s.store, path, 1), OK) << s.name;
		for (int i = 0; i < 3; i++) {
			StalledSave child;
			ASSERT_TRUE(start(child, s.store, path, 100 + i)) << s.name;
			child.kill();
		}
		EXPECT_EQ(stamp_of(s.store, path), 1) << s.name << ": a killed save changes nothing";
		EXPECT_EQ(save(s.store, path, 2), OK) << s.name;
		EXPECT_EQ(stamp_of(s.store, path), 2) << s.name;
		EXPECT_EQ(others(path), std::vector<std::string>{}) << s.name;
	}
}

// As many leftovers as a temporary has names, as killed saves of an older
// program left them: every save of the path answered ERR_ALREADY_EXISTS.
TEST_F(KilledAndRunningSaves, EveryStoreReclaimsAsManyLeftoversAsATemporaryHasNames) {
	for (const StoreCase &s : EVERY_STORE) {
		std::string path = place(s.store, std::to_string(s.store));
		ASSERT_EQ(save(s.store, path, 1), OK) << s.name;
		for (int i = 0; i < FileReplacement::MAX_TEMPORARIES; i++) {
			test_support::write_file(map_test::std_of(FileReplacement::temporary_path(str(path), i)), "cut short");
		}
		EXPECT_EQ(save(s.store, path, 2), OK) << s.name;
		EXPECT_EQ(stamp_of(s.store, path), 2) << s.name;
		EXPECT_EQ(others(path), std::vector<std::string>{}) << s.name;
	}
}

// A save of another process runs while this one saves the path and saves
// killed after it are reclaimed: its temporary stays, the same file, and its
// save ends with its whole content at the path.
TEST_F(KilledAndRunningSaves, ARunningSaveInAnotherProcessIsNeverTouched) {
	for (const StoreCase &s : EVERY_STORE) {
		std::string path = place(s.store, std::to_string(s.store));
		ASSERT_EQ(save(s.store, path, 1), OK) << s.name;
		StalledSave running;
		ASSERT_TRUE(start(running, s.store, path, 100)) << s.name;
		std::vector<std::string> its_temporary = others(path);
		ASSERT_EQ(its_temporary.size(), 1u) << s.name;
		std::string temporary = folder_of(path) + "/" + its_temporary[0];
		ino_t inode = inode_of(temporary);
		for (int i = 0; i < 2; i++) {
			StalledSave killed;
			ASSERT_TRUE(start(killed, s.store, path, 200 + i)) << s.name;
			killed.kill();
		}
		EXPECT_EQ(save(s.store, path, 2), OK) << s.name;
		EXPECT_EQ(save(s.store, path, 3), OK) << s.name;
		EXPECT_EQ(stamp_of(s.store, path), 3) << s.name;
		EXPECT_EQ(others(path), its_temporary) << s.name << ": the running save's temporary alone";
		EXPECT_EQ(inode_of(temporary), inode) << s.name;
		EXPECT_EQ(running.resume(), OK) << s.name;
		EXPECT_EQ(stamp_of(s.store, path), 100) << s.name;
		EXPECT_EQ(others(path), std::vector<std::string>{}) << s.name;
	}
}

// Three saves of one path run in three processes and end or are killed in
// every kind of order, this process saving in between: once no save is
// running and one has ended, nothing of any is left, and the path holds the
// last one that ended. Temporaries numbered above one that went first are
// found too.
TEST_F(KilledAndRunningSaves, SavesEndingInAnyOrderLeaveNoTemporaryBehind) {
	struct Case {
		const char *steps; // per step: a child ("A" .. "C") ended "+" or killed "-", or "s" for a save of this process
	} cases[] = {
		{ "B+ C- A+" },
		{ "A+ B- C+" },
		{ "C- A- B+" },
		{ "A- B+ C-" },
		{ "B+ s C- s A+" },
		{ "B- s A+ C-" },
		{ "C+ B+ A+" },
		{ "A- B- C-" },
	};
	for (const StoreCase &s : EVERY_STORE) {
		for (const Case &c : cases) {
			std::string what = case_name(s, c.steps);
			std::string path = place(s.store, std::to_string(s.store) + "_" + std::to_string(&c - cases));
			ASSERT_EQ(save(s.store, path, 1), OK) << what;
			std::map<char, std::unique_ptr<StalledSave> > children;
			for (char child : { 'A', 'B', 'C' }) {
				children[child].reset(new StalledSave);
				ASSERT_TRUE(start(*children[child], s.store, path, 100 + child)) << what;
			}
			EXPECT_EQ(others(path).size(), 3u) << what << ": each running save has a temporary of its own";
			int last = 1;
			std::string steps = c.steps;
			for (size_t i = 0; i < steps.size(); i++) {
				char step = steps[i];
				if (step == ' ') {
					continue;
				}
				if (step == 's') {
					EXPECT_EQ(save(s.store, path, 2), OK) << what;
					last = 2;
					continue;
				}
				StalledSave &child = *children[step];
				if (steps[++i] == '+') {
					EXPECT_EQ(child.resume(), OK) << what << ": " << step;
					last = 100 + step;
				} else {
					child.kill();
				}
			}
			EXPECT_EQ(stamp_of(s.store, path), last) << what;
			if (steps[steps.size() - 1] == '+') {
				EXPECT_EQ(others(path), std::vector<std::string>{}) << what;
			}
			EXPECT_EQ(save(s.store, path, 3), OK) << what;
			EXPECT_EQ(others(path), std::vector<std::string>{}) << what << ": after a save alone";
		}
	}
}
