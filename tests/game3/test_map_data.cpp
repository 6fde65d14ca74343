// The theme registry: slots filled in order up to the limit, packs registered in consecutive slots against a model, lookups, clearing and the singleton.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "collision/sphere_volume.h"
#include "game3/map_data.h"
#include "game3/map_floor.h"
#include "support/fake_renderer.h"
#include "support/test_support.h"
#include "types/iapi/iapi_test_support.h"

using iapi_test::Probe;
using iapi_test::StoreTest;
using Quorvel::ContentPack;
using Quorvel::FloorThemeModel;
using Quorvel::MapData;
using test_support::ReportCapture;

namespace {

// A texture that only records how it was loaded.
class RecordingTexture : public Texture {
public:
	// These three fields are the only state the fake keeps. They start empty or zero, so a test
	// can tell an untouched texture from one loaded once.
	std::string path;
	unsigned int flags = 0;
	int loads = 0;

	// Only this overload records anything. The pixel-based ones below answer FAILED and leave the
	// fields alone, so a count of 1 proves a load by path.
	Error load(String p_path, unsigned int p_flags) override {
		path = test_support::str(p_path);
		flags = p_flags;
		loads++;
		return ERR_FILE_NOT_FOUND; // the registry does not look at the answer
	}
	Error load(DVector<Uint8>, unsigned int) override { return FAILED; }
	Error load(const Image &, unsigned int) override { return FAILED; }
	Error create(int, int, Image::Format, unsigned int) override { return FAILED; }
	Error paste_area(int, int, const Image &) override { return FAILED; }
	Error copy_area(int, int, int, int, Image &, bool) const override { return FAILED; }
	String get_file() const override { return String(path.c_str()); }
	unsigned int get_flags() const override { return flags; }
	Image::Format get_format() const override { return Image::FORMAT_RGBA; }
	int get_width() const override { return 0; }
	int get_height() const override { return 0; }
	void set_storage_mode(StorageMode) override {}
	StorageMode get_storage_mode() const override { return STORAGE_FILE; }
	void set_storage_file(String) override {}
	bool has_alpha() const override { return false; }
	void set(String, const Variant &) override {}
	Variant get(String) const override { return Variant(); }
	void get_property_list(List<PropertyInfo> *) const override {}
};

// Every call hands out a fresh RecordingTexture, so what one registry loads does not show in
// another's texture.
class TextureRenderer : public test_support::FakeRenderer {
public:
	IRef<Texture> create_texture() override { return iref_from_new<Texture>(memnew(RecordingTexture)); }
};

class MapDataTest : public StoreTest {
protected:
	// Owned by hand rather than by a reference. A test that deletes it has to put a new one back,
	// because TearDown deletes whatever is here.
	TextureRenderer *renderer = nullptr;

	void SetUp() override {
		StoreTest::SetUp();
		renderer = memnew(TextureRenderer);
	}
	// Undoes SetUp in reverse: the renderer goes while the base fixture is still up.
	void TearDown() override {
		memdelete(renderer);
		StoreTest::TearDown();
	}

	// Each call makes a distinct object. Packs are told apart by identity, so two results of this
	// helper are never the same pack.
	static IRef<IAPI> pack() { return iref_from_new<IAPI>(memnew(Probe)); }
};

// Writes the pack and floor numbers into the theme so that a slot read back later shows which call
// filled it. The type, texture index and colour wrap to stay in range (floor 16382 gives texture
// index 254), while floor_index keeps the full number and is the one to compare.
FloorThemeModel theme(int p_pack, int p_floor) {
	FloorThemeModel m;
	m.content_pack = p_pack;
	m.floor_index = p_floor;
	m.floor_type = p_floor % Quorvel::FLOOR_TYPE_MAX;
	m.lod_texture_index = p_floor % 256;
	m.color = Color(p_pack % 256, p_floor % 256, 7, 200);
	return m;
}

TEST_F(MapDataTest, ANewRegistryIsEmptyWithItsLODTexture) {
	MapData data;
	EXPECT_EQ(data.get_floor_count(), 0);
	EXPECT_EQ(data.get_content_pack_count(), 0);
	// The fake's load answers an error, yet the registry keeps the texture: a failed load does not
	// leave the reference null.
	ASSERT_FALSE(data.get_floor_lod().is_null());
	RecordingTexture *t = dynamic_cast<RecordingTexture *>(data.get_floor_lod().ptr());
	ASSERT_NE(t, nullptr);
	EXPECT_EQ(t->path, "res://textures/floor_lod.png");
	EXPECT_EQ(t->flags, 22u);
	// Exactly one load, so the error answer is not followed by a retry.
	EXPECT_EQ(t->loads, 1);
	EXPECT_EQ(MapData::get_singleton(), &data);
}

TEST_F(MapDataTest, WithoutARendererTheLODTextureIsNull) {
	// The renderer has to be gone before the registry is built, as that is the state under test.
	memdelete(renderer);
	renderer = nullptr;
	ReportCapture reports;
	MapData data;
	EXPECT_TRUE(data.get_floor_lod().is_null());
	// A missing renderer is a quiet case: a null texture and no error report.
	EXPECT_TRUE(reports.texts().empty());
	renderer = memnew(TextureRenderer);
}

TEST_F(MapDataTest, TheTableFillsToItsLastUsableSlotAndThenRefuses) {
	MapData *data = new MapData;
	EXPECT_EQ(data->add_floor(theme(0, 0)), 0);
	// ASSERT rather than EXPECT, so a wrong slot stops the test at once instead of failing
	// thousands of times.
	for (int i = 1; i < 16382; i++) {
		ASSERT_EQ(data->add_floor(theme(0, i)), i);
	}
	// The last add that succeeds. With last_floor at 16381 the guard compares 16382 with
	// MAX_FLOORS - 1, which is 16383, and lets it through; the next add compares 16383 and is
	// refused.
	EXPECT_EQ(data->add_floor(theme(0, 16382)), 16382);
	EXPECT_EQ(data->get_floor_count(), 16383);
	ReportCapture reports;
	EXPECT_EQ(data->add_floor(theme(0, 16383)), -1);
	EXPECT_EQ(reports.single(), "Condition ' last_floor + 1 >= MAX_FLOORS - 1 ' failed. returned: -1");
	// A refused add leaves the count as it was.
	EXPECT_EQ(data->get_floor_count(), 16383);
	EXPECT_EQ(data->get_floor(16382).floor_index, 16382);
	delete data;
}

TEST_F(MapDataTest, ASlotWithoutAThemeAnswersOneSharedEmptyTheme) {
	MapData data;
	FloorThemeModel m = theme(3, 4);
	m.volume = IRef<Volume>();
	data.add_floor(m);
	// One floor is stored, so these are the slot below the first, the first unfilled one, one just
	// past the last slot that can be filled, and one far outside.
	for (int slot : { -1, 1, 16383, 100000 }) {
		ReportCapture reports;
		const FloorThemeModel &got = data.get_floor(slot);
		EXPECT_EQ(reports.single(), "Index p_theme out of size (last_floor+1).") << slot;
		EXPECT_TRUE(got.model.is_null()) << slot;
		EXPECT_TRUE(got.lod.is_null()) << slot;
		EXPECT_TRUE(got.editor_model.is_null()) << slot;
		EXPECT_TRUE(got.volume.is_null()) << slot;
		EXPECT_TRUE(got.color == Color(0, 0, 0, 255)) << slot;
		// Comparing addresses shows that all bad slots answer the same object. This extra bad
		// lookup reports too, so it has to come after the check for a single report.
		EXPECT_EQ(&got, &data.get_floor(-1)) << slot;
	}
	// A valid slot is the slot itself, not a copy.
	EXPECT_EQ(&data.get_floor(0), &data.get_floor(0));
	EXPECT_EQ(data.get_floor(0).content_pack, 3);
}

TEST_F(MapDataTest, PacksRegisterTheirFloorsInConsecutiveSlots) {
	// A model of the registration a pack's script makes: register the pack,
	// then add its floors in order, each naming the pack's entry and its number.
	std::mt19937 rng(77);
	// The fixed seed gives the same floor counts on every run, so a failure can be repeated.
	MapData data;
	struct ModelPack {
		IRef<IAPI> object;
		int first;
		int floors;
	};
	std::vector<ModelPack> model;
	std::vector<std::pair<int, int> > slots; // (entry, floor number) of every slot
	for (int p = 0; p < 40; p++) {
		// The pack's first slot is the number of slots filled so far, taken before its own floors
		// are added. The count runs from 0 to 8; a pack with no floors shares its first slot with
		// the pack after it, and lookup by object must still answer for both.
		ModelPack m{ pack(), (int)slots.size(), (int)(rng() % 9) };
		data.add_content_pack(m.object);
		int entry = data.get_content_pack_count() - 1;
		ASSERT_EQ(entry, p);
		for (int f = 0; f < m.floors; f++) {
			ASSERT_EQ(data.add_floor(theme(entry, f)), (int)slots.size());
			slots.push_back({ entry, f });
		}
		model.push_back(m);
	}
	EXPECT_EQ(data.get_floor_count(), (int)slots.size());
	for (int p = 0; p < (int)model.size(); p++) {
		const ModelPack &m = model[p];
		// The index answered here is the pack's first slot, not its place in the pack list.
		EXPECT_EQ(data.get_pack_index(m.object), m.first) << "pack " << p;
		EXPECT_TRUE(data.get_content_pack(p) == m.object) << "pack " << p;
		for (int f = 0; f < m.floors; f++) {
			int slot = data.get_floor_index(p, f);
			ASSERT_EQ(slot, m.first + f) << "pack " << p << " floor " << f;
			EXPECT_EQ(data.get_floor(slot).content_pack, p);
			EXPECT_EQ(data.get_floor(slot).floor_index, f);
		}
	}
	// A second pass by slot, after all packs are in, shows that later registrations did not
	// disturb earlier slots.
	for (int s = 0; s < (int)slots.size(); s++) {
		EXPECT_EQ(data.get_floor(s).content_pack, slots[s].first) << "slot " << s;
		EXPECT_EQ(data.get_floor(s).floor_index, slots[s].second) << "slot " << s;
	}
}

TEST_F(MapDataTest, PackLookups) {
	MapData data;
	IRef<IAPI> first = pack();
	IRef<IAPI> second = pack();
	IRef<IAPI> unknown = pack();
	// A null pack is not found while no null entry exists; once one is added below, the same
	// lookup answers its slot.
	EXPECT_EQ(data.get_pack_index(IRef<IAPI>()), -1);
	data.add_content_pack(first); // before any floor: slot 0
	for (int i = 0; i < 5; i++) {
		data.add_floor(theme(0, i));
	}
	data.add_content_pack(second); // after five floors: slot 5
	data.add_floor(theme(1, 0));
	data.add_content_pack(first); // a second entry for the same pack
	data.add_content_pack(IRef<IAPI>());
	// The pack now has two entries, starting at slots 0 and 6, and the earlier one wins.
	EXPECT_EQ(data.get_pack_index(first), 0);
	EXPECT_EQ(data.get_pack_index(second), 5);
	EXPECT_EQ(data.get_pack_index(unknown), -1);
	// Six floors were stored when the null entry was added, so it starts at slot 6.
	EXPECT_EQ(data.get_pack_index(IRef<IAPI>()), 6);
	EXPECT_EQ(data.get_content_pack_count(), 4);
	// The second pack starts at slot 5, and 5 + 3 = 8 although only slots 0 to 5 are filled. A
	// caller has to check the result before using it as a slot.
	EXPECT_EQ(data.get_floor_index(1, 3), 8); // the floor number is not checked
	ContentPack blank;
	EXPECT_TRUE(blank.pack.is_null());

	ReportCapture reports;
	// Entries run from 0 to 3, so 4 is the first index past the end. Each bad call makes its own
	// report, hence the two expected below.
	EXPECT_EQ(data.get_floor_index(4, 0), -1);
	EXPECT_EQ(data.get_floor_index(-1, 0), -1);
	EXPECT_EQ(reports.texts(), std::vector<std::string>(2, "Index p_pack out of size (packs.size())."));
	reports.clear();
	EXPECT_TRUE(data.get_content_pack(4).is_null());
	EXPECT_EQ(reports.single(), "Index p_which out of size (packs.size()).");
}

TEST_F(MapDataTest, ClearForgetsThemesAndKeepsPacks) {
	MapData data;
	IRef<IAPI> p = pack();
	data.add_content_pack(p);
	FloorThemeModel m = theme(0, 0);
	m.volume = IRef<Volume>();
	for (int i = 0; i < 3; i++) {
		data.add_floor(m);
	}
	data.clear();
	EXPECT_EQ(data.get_floor_count(), 0);
	EXPECT_EQ(data.get_content_pack_count(), 1);
	EXPECT_FALSE(data.get_floor_lod().is_null());
	// Numbering starts again at slot 0, and the new theme replaces what that slot held before the
	// clear.
	EXPECT_EQ(data.add_floor(theme(0, 9)), 0);
	EXPECT_EQ(data.get_floor(0).floor_index, 9);
}

TEST_F(MapDataTest, ClearAndDestructionReleaseWhatTheyHold) {
	iapi_test::LifeLog log;
	// A weak reference does not keep the volume alive, so it turns null exactly when the last real
	// holder lets go.
	WeakRef<Volume> volume;
	{
		MapData data;
		FloorThemeModel m;
		m.volume = iref_from_new<Volume>(memnew(SphereVolume(0.5f)));
		volume = m.volume;
		data.add_floor(m);
		FloorThemeModel copy = data.get_floor(0);
		EXPECT_TRUE(copy.volume == m.volume); // copies share the object
		// Both local holders are emptied first, which leaves the slot as the only owner; otherwise
		// the check after clear() would prove nothing.
		m = FloorThemeModel();
		copy = FloorThemeModel();
		EXPECT_FALSE(volume.is_null()); // the slot still holds it
		data.clear();
		EXPECT_TRUE(volume.is_null());
		// The registry holds the only reference to this pack. The log is declared outside the
		// block so that it outlives the registry and can count the destruction.
		data.add_content_pack(iref_from_new<IAPI>(memnew(Probe(&log))));
		EXPECT_EQ(log.destroyed, 0);
	}
	// The pack list goes with the registry.
	EXPECT_EQ(log.destroyed, 1);
}

TEST_F(MapDataTest, TheFirstRegistryStaysTheSingleton) {
	MapData *first = new MapData;
	ReportCapture reports;
	MapData *second = new MapData;
	EXPECT_EQ(reports.single(), "Condition ' singleton != __null ' failed.");
	EXPECT_EQ(MapData::get_singleton(), first);
	// The second is whole and usable through its pointer.
	EXPECT_EQ(second->add_floor(theme(0, 0)), 0);
	EXPECT_EQ(first->get_floor_count(), 0);
	// The second registry goes first, to show that destroying one that is not the singleton leaves
	// the pointer alone. Only deleting the first resets it to null.
	delete second;
	EXPECT_EQ(MapData::get_singleton(), first);
	delete first;
	EXPECT_EQ(MapData::get_singleton(), nullptr);
}

TEST_F(MapDataTest, ADefaultThemeHasNothing) {
	FloorThemeModel d;
	// Alpha is 255, so the default is opaque black, the same colour a slot without a theme
	// answers.
	EXPECT_TRUE(d.color == Color(0, 0, 0, 255));
	EXPECT_TRUE(d.model.is_null() && d.lod.is_null() && d.editor_model.is_null() && d.volume.is_null());
}

} // namespace
