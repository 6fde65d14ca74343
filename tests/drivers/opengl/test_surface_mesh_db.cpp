// Surfaces and meshes in both object databases (a folder of object files and a real SQLite file): every format and its arrays come back in the next run, with materials, empty slots and shared surfaces.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/opengl/material_gl.h"
#include "drivers/opengl/mesh_gl14.h"
#include "drivers/opengl/render_store.h"
#include "drivers/opengl/surface_gl14.h"
#include "drivers/opengl/surface_test_support.h"
#include "fileio/iapi_data.h"

using namespace surface_test;
using test_support::ReportCapture;

namespace {

// Picks the store each test runs against. Every TEST_P below runs once with each value, so a
// surface has to survive both ways of storing it.
enum DBKind {
	DB_FILES,
	DB_SQLITE,
};

// The bytes are copied into the std::string while the temporary returned by utf8() is still alive,
// so the result does not depend on p_string afterwards.
std::string text(const String &p_string) {
	return p_string.utf8().get_data();
}

class SurfaceDB : public render_test::RenderSQLStore, public ::testing::WithParamInterface<DBKind> {
protected:
	void SetUp() override {
		// Set before the base SetUp, so that the choice is already in place when that runs.
		file_database = GetParam() == DB_FILES;
		RenderSQLStore::SetUp();
	}
	// Also with the property bag that holds objects inline, as start-up registers it.
	void next_run() {
		RenderSQLStore::next_run();
		// Registered after the base call, so that the factory lands on the store the next run
		// loads from, not on the one used for saving.
		store->register_type("IAPIData", IAPIData::instance_func);
	}

	// Builds a filled surface for one format case and hands back the arrays it wrote, which
	// expect_surface later compares with the loaded ones. Callers pass different seeds for the
	// surfaces of one test.
	static IRef<Surface_GL14> made(const FormatCase &p_case, int p_seed, SurfaceArrays &r_arrays) {
		IRef<Surface_GL14> s(memnew(Surface_GL14));
		// The two lowest bits of the format go in as the flags, and expect_surface checks the same
		// expression. A case without the index bit passes NO_INDEX_ARRAY whatever its indices
		// field holds, and must then report an index length of 0.
		s->create(p_case.primitive, p_case.format, p_case.format & 3, p_case.vertices,
				(p_case.format & Surface::FORMAT_ARRAY_INDEX) ? p_case.indices : Surface::NO_INDEX_ARRAY);
		r_arrays = arrays_for(p_case.format, p_case.vertices, p_case.indices, p_seed);
		write_arrays(*s.ptr(), r_arrays);
		return s;
	}

	static void expect_surface(const IRef<Surface> &p_surface, const FormatCase &p_case, const SurfaceArrays &p_arrays) {
		// A fatal assertion leaves only this helper, not the test that called it. It is needed
		// here because the lines below go through the reference.
		ASSERT_FALSE(p_surface.is_null()) << p_case.name;
		EXPECT_EQ(text(p_surface->get_type()), "Surface_GL14") << p_case.name;
		EXPECT_EQ(p_surface->get_format(), p_case.format) << p_case.name;
		EXPECT_EQ(p_surface->get_flags(), p_case.format & 3) << p_case.name;
		EXPECT_EQ(p_surface->get_primitive_type(), p_case.primitive) << p_case.name;
		EXPECT_EQ(p_surface->get_array_len(), p_case.vertices) << p_case.name;
		bool indexed = (p_case.format & Surface::FORMAT_ARRAY_INDEX) != 0;
		EXPECT_EQ(p_surface->get_index_array_len(), indexed ? p_case.indices : 0) << p_case.name;
		expect_arrays(*p_surface.ptr(), p_arrays, p_case.name);
	}
};

} // namespace

TEST_P(SurfaceDB, EveryFormatComesBackInTheNextRun) {
	std::vector<SurfaceArrays> written;
	std::vector<FormatCase> cases = format_cases();
	for (size_t i = 0; i < cases.size(); i++) {
		SurfaceArrays arrays;
		// Seeds start at 1 and grow with the case: case 0 uses 1, case 1 uses 2. The arrays are
		// kept in the same order, so written[i] belongs to cases[i] after the next run.
		IRef<Surface_GL14> s = made(cases[i], (int)i + 1, arrays);
		written.push_back(arrays);
		ReportCapture capture;
		ASSERT_EQ(store->save(s, String("/surfaces/") + cases[i].name), OK) << cases[i].name;
		// gtest evaluates the streamed message only when the expectation fails, so texts()[0] is
		// not reached while the list is empty.
		EXPECT_TRUE(capture.reports().empty()) << cases[i].name << ": " << capture.texts()[0];
	}
	for (const FormatCase &c : cases) {
		// The record carries the general name "Surface", while the loaded object says
		// "Surface_GL14": the class is chosen when loading, not fixed by the stored data.
		EXPECT_EQ(stored_type(std::string("/surfaces/") + c.name), "Surface") << c.name;
	}
	next_run();
	for (size_t i = 0; i < cases.size(); i++) {
		ReportCapture capture;
		IAPIRef loaded = store->load(String("/surfaces/") + cases[i].name);
		EXPECT_TRUE(capture.reports().empty()) << cases[i].name << ": " << capture.texts()[0];
		expect_surface(IRef<Surface>(loaded), cases[i], written[i]);
	}
}

// The stored layout alone rebuilds the stores: a surface loaded in memory
// mode keeps exactly the interleaved bytes the test builds.
TEST_P(SurfaceDB, ALoadedSurfaceHoldsTheInterleavedRecords) {
	// Chosen by its position, so reordering format_cases changes what this test covers.
	FormatCase c = format_cases()[6];
	SurfaceArrays arrays;
	{
		// The surface lives only in this block. Its last reference here is gone before next_run,
		// so the load has to rebuild it from the store.
		IRef<Surface_GL14> s = made(c, 9, arrays);
		ASSERT_EQ(store->save(s, "/interleaved"), OK);
	}
	next_run();
	IRef<Surface_GL14> loaded = store->load("/interleaved");
	ASSERT_FALSE(loaded.is_null());
	const MID &mid = loaded->get_vertex_mem();
	// The pointer from Memory::get is used only between lock and unlock. The bytes are copied into
	// a vector first, so the comparison works on the copy.
	ASSERT_EQ(Memory::lock(mid), OK);
	const uint8_t *p = (const uint8_t *)Memory::get(mid);
	std::vector<uint8_t> got(p, p + Memory::get_size(mid));
	Memory::unlock(mid);
	EXPECT_EQ(got, model_vertex_store(c.format, c.vertices, arrays));
}

TEST_P(SurfaceDB, TheMaterialComesBackWithTheSurface) {
	{
		SurfaceArrays arrays;
		// The material is saved along with the surface and has no path of its own. Layer 12 is
		// read back from the material, the alpha state from the surface that uses it.
		IRef<Surface_GL14> s = made(format_cases()[1], 3, arrays);
		IRef<Material_GL> m(memnew(Material_GL));
		m->set("layer", 12);
		m->set("vars/transparency", 0.25);
		s->set_material(m);
		ASSERT_EQ(store->save(s, "/with_material"), OK);
	}
	next_run();
	IRef<Surface> loaded = store->load("/with_material");
	ASSERT_FALSE(loaded.is_null());
	IRef<Material> m = loaded->get_material();
	ASSERT_FALSE(m.is_null());
	EXPECT_EQ(m->get_layer(), 12);
	EXPECT_TRUE(loaded->has_alpha());
}

// An array never written is stored as nothing; loading it back reports the
// refusal and leaves that array unwritten, the others whole.
TEST_P(SurfaceDB, AnArrayNeverWrittenStaysUnwritten) {
	{
		IRef<Surface_GL14> s(memnew(Surface_GL14));
		s->create(Surface::PRIMITIVE_TRIANGLES, Surface::FORMAT_ARRAY_VERTEX | Surface::FORMAT_ARRAY_NORMAL, 0, 2, Surface::NO_INDEX_ARRAY);
		// Two vertices of three components make the six numbers. The normals are declared in the
		// format but left unwritten on purpose.
		s->set_array(Surface::ARRAY_VERTEX, real_array({ 1, 2, 3, 4, 5, 6 }));
		ReportCapture capture;
		ASSERT_EQ(store->save(s, "/half"), OK);
	}
	next_run();
	ReportCapture capture;
	IRef<Surface> loaded = store->load("/half");
	ASSERT_FALSE(loaded.is_null());
	EXPECT_TRUE(same_array(loaded->get_array(Surface::ARRAY_VERTEX), real_array({ 1, 2, 3, 4, 5, 6 })));
	// Drops what the load reported, so that single() sees only the report of the read on the next
	// line.
	capture.clear();
	EXPECT_TRUE(loaded->get_array(Surface::ARRAY_NORMAL).is_nil());
	EXPECT_EQ(capture.single(), "Condition ' !a.configured ' failed. returned: Variant()");
}

TEST_P(SurfaceDB, AMeshComesBackWithItsSlotsInOrder) {
	std::vector<FormatCase> cases = format_cases();
	// Sized beforehand because made() fills the elements by reference. Three entries serve four
	// slots: slots 0, 2 and 3 match written[0], written[1] and written[2], and slot 1 is the empty
	// one.
	std::vector<SurfaceArrays> written(3);
	{
		IRef<Mesh_GL14> mesh(memnew(Mesh_GL14));
		mesh->add_surface(made(cases[1], 1, written[0]));
		// An empty reference takes up slot 1. The count of 4 after loading shows that empty slots
		// are not squeezed out, which would shift the later surfaces.
		mesh->add_surface(IRef<Surface>());
		mesh->add_surface(made(cases[6], 2, written[1]));
		mesh->add_surface(made(cases[3], 3, written[2]));
		mesh->set("skip_presave", true);
		ReportCapture capture;
		ASSERT_EQ(store->save(mesh, "/meshes/model"), OK);
		EXPECT_TRUE(capture.reports().empty()) << capture.texts()[0];
	}
	EXPECT_EQ(stored_type("/meshes/model"), "Mesh");
	next_run();
	ReportCapture capture;
	IRef<Mesh> mesh = store->load("/meshes/model");
	EXPECT_TRUE(capture.reports().empty()) << capture.texts()[0];
	ASSERT_FALSE(mesh.is_null());
	EXPECT_EQ(text(mesh->get_type()), "Mesh_GL14");
	ASSERT_EQ(mesh->get_surface_count(), 4);
	EXPECT_TRUE(mesh->get_surface(1).is_null());
	expect_surface(mesh->get_surface(0), cases[1], written[0]);
	expect_surface(mesh->get_surface(2), cases[6], written[1]);
	expect_surface(mesh->get_surface(3), cases[3], written[2]);
	EXPECT_TRUE(mesh->get("skip_presave").get_bool());
}

// A surface stored under its own path is a dependency of the mesh and is
// loaded once, shared by every slot and every mesh that names it.
TEST_P(SurfaceDB, AStoredSurfaceIsSharedByTheMeshesThatNameIt) {
	std::vector<FormatCase> cases = format_cases();
	SurfaceArrays arrays;
	{
		IRef<Surface_GL14> s = made(cases[4], 5, arrays);
		ASSERT_EQ(store->save(s, "/surfaces/shared"), OK);
		IRef<Mesh_GL14> first(memnew(Mesh_GL14));
		// The same surface goes into two slots of one mesh and one slot of another, which covers
		// sharing within a mesh as well as between meshes.
		first->add_surface(s);
		first->add_surface(s);
		IRef<Mesh_GL14> second(memnew(Mesh_GL14));
		second->add_surface(s);
		ASSERT_EQ(store->save(first, "/meshes/first"), OK);
		ASSERT_EQ(store->save(second, "/meshes/second"), OK);
	}
	next_run();
	IRef<Mesh> first = store->load("/meshes/first");
	// The first mesh is still held while the second loads, so the surface they share is alive to
	// be found again.
	IRef<Mesh> second = store->load("/meshes/second");
	ASSERT_FALSE(first.is_null());
	ASSERT_FALSE(second.is_null());
	EXPECT_TRUE(first->get_surface(0) == first->get_surface(1));
	EXPECT_TRUE(first->get_surface(0) == second->get_surface(0));
	expect_surface(second->get_surface(0), cases[4], arrays);
}

TEST_P(SurfaceDB, AnEmptyMeshComesBackEmpty) {
	{
		IRef<Mesh_GL14> mesh(memnew(Mesh_GL14));
		ASSERT_EQ(store->save(mesh, "/meshes/empty"), OK);
	}
	next_run();
	IRef<Mesh> mesh = store->load("/meshes/empty");
	ASSERT_FALSE(mesh.is_null());
	EXPECT_EQ(mesh->get_surface_count(), 0);
	// The counterpart of the mesh test above, which stores true: an untouched skip_presave must
	// come back as false.
	EXPECT_FALSE(mesh->get("skip_presave").get_bool());
}

// Inside another object's property a mesh and its surfaces are written whole.
TEST_P(SurfaceDB, AMeshInsideAnotherObjectComesBack) {
	std::vector<FormatCase> cases = format_cases();
	SurfaceArrays arrays;
	{
		IAPIRef holder = iref_from_new<IAPI>(memnew(IAPIData));
		IRef<Mesh_GL14> mesh(memnew(Mesh_GL14));
		mesh->add_surface(made(cases[5], 8, arrays));
		holder->set("mesh", IObjRef(mesh));
		// The first run has not been through this class's next_run, so the property bag's type is
		// registered by hand before saving.
		store->register_type("IAPIData", IAPIData::instance_func);
		ASSERT_EQ(store->save(holder, "/scene"), OK);
	}
	next_run();
	IAPIRef holder = store->load("/scene");
	ASSERT_FALSE(holder.is_null());
	// The property yields a plain object reference, which is narrowed to a mesh in two steps
	// before the null check.
	IRef<Mesh> mesh = IRef<IObj>(holder->get("mesh").get_IOBJ());
	ASSERT_FALSE(mesh.is_null());
	ASSERT_EQ(mesh->get_surface_count(), 1);
	expect_surface(mesh->get_surface(0), cases[5], arrays);
}

// The lambda names the variants, giving test names that end in /Files or /SQLite instead of /0 and
// /1, which also serve as filters.
INSTANTIATE_TEST_SUITE_P(BothDatabases, SurfaceDB, ::testing::Values(DB_FILES, DB_SQLITE),
		[](const ::testing::TestParamInfo<DBKind> &p_info) { return std::string(p_info.param == DB_FILES ? "Files" : "SQLite"); });
