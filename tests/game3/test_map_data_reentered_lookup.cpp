// A lookup of a stored content pack asks the database for the pack's path, and a database may be script code (vouching for no store) that registers another pack meanwhile, releasing abandoned entries at the table's end: the looked-up pack keeps its entry, the pack registered meanwhile is known afterwards, and neither registers its floors twice.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "fileio/iapi_db_file.h"
#include "game3/map_data.h"
#include "game3/map_game_run.h"
#include "game3/many_floors_level.h"
#include "support/temp_folder.h"

using map_test::GameRun;
using map_test::str;
using test_support::TempFolder;

namespace {

const int FLOORS = 4;

// A file database whose path lookups run some of the game's code once
// armed, as a script database's do, before answering as its base class.
class ReenteredDatabase : public IAPI_DB_File {
public:
	using IAPI_DB_File::IAPI_DB_File;
	std::function<void()> on_lookup;
	String get_path(int p_id) override {
		if (on_lookup) {
			std::function<void()> run = on_lookup;
			on_lookup = nullptr;
			run();
		}
		return IAPI_DB_File::get_path(p_id);
	}
};

IAPIRef load_pack(GameRun &p_run, const char *p_path) {
	IAPIRef pack = p_run.store->load(p_path);
	EXPECT_FALSE(pack.is_null()) << p_path;
	return pack;
}

// What a game does with a pack it loaded: registers it when MapData does not know it.
void register_if_unknown(GameRun &p_run, const IAPIRef &p_pack) {
	if (p_run.data->get_pack_index(p_pack) == -1) {
		p_pack->call("load_map_data", List<Variant>());
	}
}

} // namespace

// The first pack was registered through the database that is then looked
// through, a second through another database since closed (its entry ends
// the table, abandoned: no map names its floors). Looking the first up runs
// code that registers a third pack, whose registration releases the second's
// entry while the lookup stands on the table.
TEST(MapDataReenteredLookup, APackRegisteredDuringALookupIsKnownAfterIt) {
	TempFolder folder;
	map_test::write_many_floors_pack(folder, FLOORS);
	GameRun run(folder.path(), map_test::FILE_DATABASE);
	run.store_scene("packs/many", "many_floors.lua");
	run.store_scene("packs/gone", "many_floors.lua");
	run.store_scene("packs/other", "many_floors.lua");
	IAPI_DB *before = run.store->get_db();
	ReenteredDatabase *looked_through = memnew(ReenteredDatabase(str(folder / "objects")));
	run.store->set_db(looked_through);
	register_if_unknown(run, load_pack(run, "packs/many"));
	IAPI_DB_File *closed = memnew(IAPI_DB_File(str(folder / "objects")));
	run.store->set_db(closed);
	register_if_unknown(run, load_pack(run, "packs/gone"));
	ASSERT_EQ(run.data->get_floor_count(), 2 * FLOORS);
	run.store->set_db(looked_through);
	memdelete(closed);
	looked_through->on_lookup = [&run]() { register_if_unknown(run, load_pack(run, "packs/other")); };
	int many = run.data->get_pack_index(load_pack(run, "packs/many"));
	EXPECT_FALSE(looked_through->on_lookup) << "the lookup asked the database nothing";
	// The looked-up pack kept its entry through the lookup, and still has it.
	EXPECT_EQ(many, 0);
	EXPECT_EQ(run.data->get_pack_index(load_pack(run, "packs/many")), 0);
	EXPECT_EQ(run.data->get_pack_floor_count(load_pack(run, "packs/many")), FLOORS);
	// The pack registered during the lookup is known, with its floors, and
	// is not registered again.
	IAPIRef other = load_pack(run, "packs/other");
	// (the closed database's entry was released for it: its floors start
	// where the released entry's did)
	EXPECT_EQ(run.data->get_pack_index(other), FLOORS);
	EXPECT_EQ(run.data->get_pack_floor_count(other), FLOORS);
	int floors = run.data->get_floor_count();
	register_if_unknown(run, load_pack(run, "packs/other"));
	register_if_unknown(run, load_pack(run, "packs/many"));
	EXPECT_EQ(run.data->get_floor_count(), floors) << "a known pack registered its floors again";
	run.store->set_db(before);
	memdelete(looked_through);
}
