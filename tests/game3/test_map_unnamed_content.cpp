// A map names its floors and items only by the stored paths of content packs and their scenes: a map with a cell or an item that has no such name is refused by every store that writes its block, with one report naming it, and what the store held before stays as it was.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "fileio/iapi_data.h"
#include "fileio/iapi_db_file.h"
#include "game3/map_data.h"
#include "game3/map_item_scene.h"
#include "game3/map_server_test_support.h"
#include "game3/variant_file.h"
#include "os/http_peer.h"
#include "support/file_size_limit.h"
#include "support/run_tool.h"
#include "support/sqlite_object_store.h"

using map_test::str;
using Quorvel::Cell;
using Quorvel::FloorThemeModel;
using Quorvel::Item;
using Quorvel::Map;
using Quorvel::MapData;
using Quorvel::MapItemScene;
using test_support::names_in_folder;
using test_support::read_file_bytes;
using test_support::ReportCapture;

namespace {

typedef IRef<Map> MapRef;

// What the content packs put in the object database: a pack holding the
// scene of its floor 0, registered with the map's registry as theme 0.
struct Content {
	IAPIRef pack;
	IAPIRef floor_scene;
	int theme = -1;
};

// One way for a map to hold what no stored name names, and the place of the
// cell or item that the one report must name.
struct Unnameable {
	const char *what;
	std::function<void(const MapRef &)> spoil;
	const char *place;
};

// A content pack whose script, each time it is asked for the scene of its
// floor 0, moves the cell at floor 0, column 0, row 0 (which the listing of
// the names passes first) onto the other of two floors of another pack: the
// map changes its names while it is written.
class FicklePack : public IAPIData {
	IOBJ_TYPE(FicklePack, IAPIData);

public:
	IAPIRef scene;
	WeakRef<Map> map;
	int themes[2] = { 0, 0 };
	mutable int moves = 0;
	Variant get(String p_path) const override {
		if (p_path == "floors/0/scene") {
			if (map.ptr()) {
				Cell cell;
				cell.floor_theme = (uint16_t)themes[moves++ % 2];
				map.ptr()->set_cell(0, 0, 0, &cell);
			}
			return Variant(IRef<IObj>(scene));
		}
		return IAPIData::get(p_path);
	}
};

// The one report of a refused map, naming the place; empty when there is none.
std::string refusal(const ReportCapture &p_reports) {
	std::string found;
	int count = 0;
	for (const std::string &t : p_reports.texts()) {
		if (t.find("cannot be saved") != std::string::npos) {
			found = t;
			count++;
		}
	}
	return count == 1 ? found : std::string();
}

class MapUnnamedContent : public map_test::MapServerFixture {
protected:
	IAPI_DB_File *file_db = nullptr;
	MapData *data = nullptr;
	Content content;
	int stored = 0; // numbers the objects this case stores

	void SetUp() override {
		map_test::MapServerFixture::SetUp();
		map_test::register_stored_type<FicklePack>(store);
		net_test::ensure_process_clock(); // the item scenes' timed areas read it
		std::string objects = folder / "objects";
		ASSERT_EQ(mkdir(objects.c_str(), 0700), 0);
		file_db = memnew(IAPI_DB_File(str(objects)));
		store->set_db(file_db);
		data = memnew(MapData);
	}
	void TearDown() override {
		content = Content();
		memdelete(data);
		store->set_db(nullptr);
		memdelete(file_db);
		map_test::MapServerFixture::TearDown();
	}

	IAPIRef stored_object(const std::string &p_path, IAPIRef p_object = IAPIRef()) {
		if (p_object.is_null()) {
			p_object = IAPIRef(memnew(IAPIData));
		}
		EXPECT_EQ(store->save(p_object, str(p_path + std::to_string(stored++))), OK) << p_path;
		EXPECT_NE(p_object->get_ID(), -1) << p_path;
		return p_object;
	}
	IRef<MapItemScene> item_scene(bool p_stored) {
		IRef<MapItemScene> scene = iref_from_new<MapItemScene>(memnew(MapItemScene));
		if (p_stored) {
			stored_object("items/lamp", IAPIRef(scene));
		}
		return scene;
	}
	// A pack holding p_scene as its floor 0, registered with the registry; its theme.
	int pack_theme(const IAPIRef &p_pack, const IAPIRef &p_scene, int p_floor_index = 0) {
		p_pack->set("floors/0/scene", Variant(IRef<IObj>(p_scene)));
		data->add_content_pack(p_pack);
		FloorThemeModel theme;
		theme.content_pack = data->get_content_pack_count() - 1;
		theme.floor_index = p_floor_index;
		return data->add_floor(theme);
	}
	// Stores the content in the database the store now has.
	void store_content() {
		content.floor_scene = stored_object("floors/stone");
		content.pack = IAPIRef(memnew(IAPIData));
		content.pack->set("floors/0/scene", Variant(IRef<IObj>(content.floor_scene)));
		stored_object("packs/rock", content.pack);
		content.theme = pack_theme(content.pack, content.floor_scene);
	}
	void put_cell(const MapRef &p_map, int p_floor, int p_column, int p_row, int p_theme) {
		Cell cell;
		cell.floor_theme = (uint16_t)p_theme;
		p_map->set_cell(p_floor, p_column, p_row, &cell);
	}
	void put_item(const MapRef &p_map, int p_floor, int p_column, int p_row, const IRef<MapItemScene> &p_scene,
			const IAPIRef &p_pack) {
		Item item;
		item.node = p_scene;
		item.content_pack = p_pack;
		p_map->add_item(p_floor, p_column, p_row, item);
	}
	// A map with id 7 whose cells and item are all named by the stored content.
	MapRef named_map() {
		MapRef map = iref_from_new<Map>(memnew(Map(2, 2, 2, 4, 4)));
		map->set_map_data(data);
		map->set_id(7);
		map->set_map_name("Named");
		put_cell(map, 0, 0, 0, content.theme);
		put_cell(map, 1, 2, 1, content.theme);
		put_item(map, 1, 3, 0, item_scene(true), content.pack);
		return map;
	}

	// Every way a map can hold a cell or an item that has no stored name.
	std::vector<Unnameable> unnameables() {
		return {
			{ "a floor theme made in script code, of no content pack",
					[this](const MapRef &m) {
						FloorThemeModel theme;
						theme.content_pack = data->get_content_pack_count();
						put_cell(m, 0, 2, 3, data->add_floor(theme));
					},
					"the cell at floor 0, column 2, row 3" },
			{ "a floor theme whose content pack is not stored",
					[this](const MapRef &m) { put_cell(m, 1, 0, 1, pack_theme(IAPIRef(memnew(IAPIData)), content.floor_scene)); },
					"the cell at floor 1, column 0, row 1" },
			{ "a floor that its content pack holds no scene for",
					[this](const MapRef &m) { put_cell(m, 0, 3, 3, pack_theme(stored_object("packs/short"), content.floor_scene, 4)); },
					"the cell at floor 0, column 3, row 3" },
			{ "a floor scene that is not stored",
					[this](const MapRef &m) {
						IAPIRef pack = stored_object("packs/loose");
						put_cell(m, 0, 1, 0, pack_theme(pack, IAPIRef(memnew(IAPIData))));
					},
					"the cell at floor 0, column 1, row 0" },
			{ "a cell of a theme slot that is not registered",
					[this](const MapRef &m) { put_cell(m, 1, 3, 2, data->get_floor_count() + 3); },
					"the cell at floor 1, column 3, row 2" },
			{ "a cell whose floor changes while the map is written",
					[this](const MapRef &m) {
						FicklePack *fickle = memnew(FicklePack);
						IAPIRef pack(fickle);
						stored_object("packs/fickle", pack);
						fickle->scene = content.floor_scene;
						fickle->map = m;
						fickle->themes[0] = pack_theme(stored_object("packs/other"), stored_object("floors/other"));
						fickle->themes[1] = pack_theme(stored_object("packs/another"), stored_object("floors/another"));
						put_cell(m, 0, 1, 1, pack_theme(pack, content.floor_scene));
					},
					"the cell at floor 0, column 0, row 0 changed" },
			{ "an item whose scene is not stored",
					[this](const MapRef &m) { put_item(m, 0, 2, 1, item_scene(false), content.pack); },
					"the item at floor 0, column 2, row 1" },
			{ "an item of no content pack", [this](const MapRef &m) { put_item(m, 1, 1, 1, item_scene(true), IAPIRef()); },
					"the item at floor 1, column 1, row 1" },
			{ "an item whose content pack is not stored",
					[this](const MapRef &m) { put_item(m, 0, 0, 3, item_scene(true), IAPIRef(memnew(IAPIData))); },
					"the item at floor 0, column 0, row 3" },
		};
	}

	// For every way: a named map stored first, then the same map spoilt and
	// stored again by p_save, which must answer ERR_INVALID_DATA with the one
	// report; p_held gives what the store holds of the map, which must not have
	// changed. Each way has a place of its own in the store (p_save's number).
	void expect_refused_and_kept(const std::function<Error(const MapRef &, int)> &p_save,
			const std::function<std::string(const MapRef &)> &p_held) {
		int n = 0;
		for (const Unnameable &u : unnameables()) {
			SCOPED_TRACE(u.what);
			MapRef map = named_map();
			{
				ReportCapture reports;
				ASSERT_EQ(p_save(map, n), OK) << "a map whose every cell and item is named is stored";
			}
			std::string before = p_held(map);
			ASSERT_FALSE(before.empty());
			std::vector<std::string> names = names_in_folder(folder.path());
			u.spoil(map);
			ReportCapture reports;
			EXPECT_EQ(p_save(map, n++), ERR_INVALID_DATA);
			std::string report = refusal(reports);
			EXPECT_NE(report.find(u.place), std::string::npos) << report;
			EXPECT_TRUE(p_held(map) == before) << "what was stored stays";
			EXPECT_EQ(names_in_folder(folder.path()), names) << "nothing is left beside it";
		}
	}
};

std::string file_text(const std::string &p_path) {
	std::vector<uint8_t> bytes = read_file_bytes(p_path);
	return std::string(bytes.begin(), bytes.end());
}

} // namespace

TEST_F(MapUnnamedContent, AMapFileKeepsTheMapWrittenBefore) {
	store_content();
	std::string path = folder / "level.map";
	expect_refused_and_kept([&](const MapRef &m, int) { return m->serialize_to_file(str(path)); },
			[&](const MapRef &) { return file_text(path); });
}

TEST_F(MapUnnamedContent, TheLocalMapStoreKeepsTheMapStoredBefore) {
	store_content();
	for (const std::string given : { "", "mine.map" }) {
		SCOPED_TRACE(given.empty() ? "by its id" : "at a given path");
		std::string path = given.empty() ? local_dir() + "/map_7" : folder / given;
		Quorvel::MapServer server("127.0.0.1", 80);
		expect_refused_and_kept(
				[&](const MapRef &m, int) {
					Table<String, Variant> t;
					t["map"] = Variant(IRef<IObj>(m));
					t["name"] = "Seven";
					return server.store_local_map(t, given.empty() ? String() : str(path));
				},
				[&](const MapRef &) { return file_text(path); });
	}
}

TEST_F(MapUnnamedContent, AValueFileHoldingTheMapKeepsItsOldValues) {
	store_content();
	std::string path = folder / "values.bin";
	expect_refused_and_kept(
			[&](const MapRef &m, int) {
				VariantFile vf;
				vf.set("level", Variant(IRef<IObj>(m)));
				return vf.save(str(path));
			},
			[&](const MapRef &) { return file_text(path); });
}

TEST_F(MapUnnamedContent, TheFileDatabaseKeepsTheObjectSavedBefore) {
	store_content();
	std::string objects = folder / "objects";
	expect_refused_and_kept([&](const MapRef &m, int n) { return store->save(IAPIRef(m), str("maps/level" + std::to_string(n))); },
			[&](const MapRef &m) { return file_text(objects + "/" + std::to_string(m->get_ID())); });
}

TEST_F(MapUnnamedContent, TheSQLDatabaseKeepsTheRowSavedBefore) {
	std::string file = folder / "objects.db";
	test_support::SQLiteStore sql(file);
	store_content();
	// Read by the sqlite3 tool, not through the program's own client.
	expect_refused_and_kept([&](const MapRef &m, int n) { return store->save(IAPIRef(m), str("/maps/level" + std::to_string(n))); },
			[&](const MapRef &m) {
				std::string id = std::to_string(m->get_ID());
				return test_support::sqlite3_tool(file, "SELECT id, path, type, hex(creation_params), hex(data) FROM objects WHERE id = " +
														id + "; SELECT depends_id FROM dependencies WHERE id = " + id + " ORDER BY depends_id;");
			});
}

// The service's test peer keeps every request it receives in order: after a
// refused upload, the next request it sees is the next upload that was sent.
TEST_F(MapUnnamedContent, AnUploadSendsNothing) {
	net_test::ensure_network_services();
	net_test::HttpPeer peer;
	ASSERT_TRUE(peer.start()) << "the Python map service did not start";
	store_content();
	Quorvel::MapServer server("127.0.0.1", peer.port(), "alice", "open sesame");
	int sent = 0;
	for (const Unnameable &u : unnameables()) {
		SCOPED_TRACE(u.what);
		MapRef map = named_map();
		u.spoil(map);
		int status = server.get_status();
		{
			ReportCapture reports;
			Table<String, Variant> extra;
			extra["name"] = "spoilt";
			EXPECT_EQ(server.request_upload_map(map, extra), ERR_INVALID_DATA);
			std::string report = refusal(reports);
			EXPECT_NE(report.find(u.place), std::string::npos) << report;
		}
		EXPECT_EQ(server.get_status(), status) << "no request was started";

		Table<String, Variant> extra;
		extra["name"] = "sent";
		ReportCapture reports;
		ASSERT_EQ(server.request_upload_map(named_map(), extra), OK);
		long long deadline = net_test::now_msec() + net_test::WAIT_MSEC;
		while (server.get_status() == Quorvel::MapServer::STATUS_IN_PROGRESS && net_test::now_msec() < deadline) {
			server.poll();
			net_test::nap();
		}
		ASSERT_EQ(server.get_status(), Quorvel::MapServer::STATUS_READY);
		std::string request = peer.request(sent++);
		EXPECT_NE(request.find("sent"), std::string::npos) << "the named map's upload is the next request";
		EXPECT_EQ(request.find("spoilt"), std::string::npos);
	}
}

// Only a block being written is refused: a script that looks at the names,
// or a walk of the map's references, neither reports nor changes anything.
TEST_F(MapUnnamedContent, LookingAtTheNamesOfAMapRefusesNothing) {
	store_content();
	for (const Unnameable &u : unnameables()) {
		SCOPED_TRACE(u.what);
		MapRef map = named_map();
		u.spoil(map);
		ReportCapture reports;
		for (const char *property : { "cp_index", "floor_cp_index", "floor_name_index", "floor/0", "floor/1", "item/769" }) {
			map->get(property);
		}
		List<int> dependencies;
		map->get_dependency_list(&dependencies);
		EXPECT_EQ(refusal(reports), "");
	}
}
