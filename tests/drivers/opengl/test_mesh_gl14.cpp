// The OpenGL mesh: its slots and their checks, the box and the triangles of its surfaces (empty slots passed over), its properties and the stored-data question.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/opengl/foreign_resources.h"
#include "drivers/opengl/mesh_gl14.h"
#include "drivers/opengl/render_store.h"
#include "drivers/opengl/surface_test_support.h"
#include "os/memory.h"
#include "support/test_support.h"

using namespace surface_test;
using test_support::ReportCapture;

namespace {

// Reports name their source by path without the extension, so comparisons use this form.
const char *const SOURCE = "drivers/opengl/mesh_gl14";
const int V = Surface::FORMAT_ARRAY_VERTEX;

std::string text(const String &p_string) {
	// The UTF-8 buffer is a temporary that ends with this statement. The bytes are copied into the
	// returned string; a kept pointer would dangle.
	return p_string.utf8().get_data();
}

class MeshGL : public render_test::RenderStore {
protected:
	IRef<Mesh_GL14> mesh;

	// The object store must exist before the mesh takes its slot.
	void SetUp() override {
		RenderStore::SetUp();
		mesh = IRef<Mesh_GL14>(memnew(Mesh_GL14));
	}
	void TearDown() override {
		// The reverse of SetUp: the mesh gives up its reference before the base class takes down
		// what it made.
		mesh.clear();
		RenderStore::TearDown();
	}

	// Builds a surface from flat coordinates, three numbers to a vertex, so 21 numbers make 7
	// vertices. Without indices, both the format bit and the count say so; the two must agree,
	// since they describe the same array.
	static IRef<Surface> surface(Surface::PrimitiveType p_primitive, const std::vector<double> &p_positions,
			const std::vector<int> &p_indices = {}) {
		IRef<Surface_GL14> s(memnew(Surface_GL14));
		int format = V | (p_indices.empty() ? 0 : Surface::FORMAT_ARRAY_INDEX);
		// The format and the counts are fixed here, before the arrays are filled in below.
		s->create(p_primitive, format, 0, (int)p_positions.size() / 3,
				p_indices.empty() ? Surface::NO_INDEX_ARRAY : (int)p_indices.size());
		s->set_array(Surface::ARRAY_VERTEX, real_array(p_positions));
		if (!p_indices.empty()) {
			s->set_array(Surface::ARRAY_INDEX, int_array(p_indices));
		}
		return s;
	}

	// A box from one corner to the other, as two points of a point surface.
	static IRef<Surface> box(const Vector3 &p_from, const Vector3 &p_to) {
		// Two points are enough, as the box of a surface spans its vertices. Being points, they
		// add no triangles, so such a surface can stand beside others in a face test.
		return surface(Surface::PRIMITIVE_POINTS, { p_from.x, p_from.y, p_from.z, p_to.x, p_to.y, p_to.z });
	}

	// Writes each listed property as path, type number and usage flags, for example "surface_count
	// 2 7", so that order and content are compared at once.
	static std::vector<std::string> slot_properties(const Mesh_GL14 &p_mesh) {
		List<IAPI::PropertyInfo> list;
		p_mesh.get_property_list(&list);
		std::vector<std::string> out;
		for (int i = 0; i < list.size(); i++) {
			out.push_back(text(list[i].path) + " " + std::to_string((int)list[i].type) + " " + std::to_string(list[i].usage_flags));
		}
		return out;
	}
};

// Flattens the faces to three corners each, in order, so a test can compare them with a plain list
// of points.
std::vector<Vector3> corners(const DVector<Face3> &p_faces) {
	std::vector<Vector3> out;
	for (const Face3 &f : elements(p_faces)) {
		out.insert(out.end(), { f.vertex[0], f.vertex[1], f.vertex[2] });
	}
	return out;
}

Vector3 point(int p_vertex) {
	// All three coordinates differ between any two vertices, as in point(2) = (2, 4, -2), so a
	// swapped or skipped vertex shows up in a comparison.
	return Vector3((float)p_vertex, (float)(p_vertex * 2), (float)(-p_vertex));
}

// Positions of n vertices: vertex i at point(i).
std::vector<double> numbered(int p_count) {
	std::vector<double> out;
	for (int i = 0; i < p_count; i++) {
		Vector3 p = point(i);
		out.insert(out.end(), { p.x, p.y, p.z });
	}
	return out;
}

} // namespace

TEST_F(MeshGL, AMeshWithoutSlotsHasTheZeroBoxAndNoFaces) {
	EXPECT_EQ(mesh->get_AABB(), Rect3());
	EXPECT_EQ(mesh->get_faces().size(), 0);
}

TEST_F(MeshGL, TheBoxHoldsEverySurfacesBox) {
	mesh->add_surface(box(Vector3(0, 0, 0), Vector3(1, 1, 1)));
	mesh->add_surface(box(Vector3(2, 0, 0), Vector3(3, 1, 1)));
	// The second part of a Rect3 is a size, not a corner. The gap between the two boxes, from x =
	// 1 to x = 2, is covered as well.
	EXPECT_EQ(mesh->get_AABB(), Rect3(Vector3(0, 0, 0), Vector3(3, 1, 1)));
}

// Empty slots are drawn as nothing; the box and the faces pass over them too.
TEST_F(MeshGL, EmptySlotsAddNothingToTheBoxOrTheFacesAndReportNothing) {
	// Leaves slots 0 and 1 empty; the three calls below append behind them. The filled slots are 2
	// and 4, with empty ones before and between.
	mesh->set_surface_count(2);
	mesh->add_surface(box(Vector3(5, 5, 5), Vector3(6, 7, 8)));
	mesh->add_surface(IRef<Surface>());
	mesh->add_surface(surface(Surface::PRIMITIVE_TRIANGLES, numbered(3)));
	ReportCapture capture;
	// The box runs from (5, 5, 5) to (6, 7, 8) and the triangle adds (0, 0, 0), (1, 2, -1) and (2,
	// 4, -2). Together z goes from -2 to 8, hence the size of 10.
	EXPECT_EQ(mesh->get_AABB(), Rect3(Vector3(0, 0, -2), Vector3(6, 7, 10)));
	EXPECT_EQ(corners(mesh->get_faces()), (std::vector<Vector3>{ point(0), point(1), point(2) }));
	EXPECT_TRUE(capture.reports().empty()) << capture.texts()[0];
}

TEST_F(MeshGL, SevenVerticesMakeTwoFacesAndTheSeventhIsDropped) {
	mesh->add_surface(surface(Surface::PRIMITIVE_TRIANGLES, numbered(7)));
	// Seven divided by three gives two whole triangles; vertex 6 is left over and must not start a
	// third.
	EXPECT_EQ(corners(mesh->get_faces()), (std::vector<Vector3>{ point(0), point(1), point(2), point(3), point(4), point(5) }));
}

TEST_F(MeshGL, IndexedFacesFollowTheIndices) {
	// Four vertices but six indices: the number of faces comes from the indices, and vertices 1
	// and 2 are used twice.
	mesh->add_surface(surface(Surface::PRIMITIVE_TRIANGLES, numbered(4), { 0, 1, 2, 2, 1, 3 }));
	EXPECT_EQ(corners(mesh->get_faces()), (std::vector<Vector3>{ point(0), point(1), point(2), point(2), point(1), point(3) }));
}

TEST_F(MeshGL, OnlyTriangleListsGiveFaces) {
	for (Surface::PrimitiveType p : { Surface::PRIMITIVE_POINTS, Surface::PRIMITIVE_LINES, Surface::PRIMITIVE_LINE_STRIP,
				 Surface::PRIMITIVE_LINE_LOOP, Surface::PRIMITIVE_TRIANGLE_STRIP, Surface::PRIMITIVE_TRIANGLE_FAN }) {
		// Six vertices would fill two triangles if the primitive type were ignored, so a count of
		// zero shows that the type is looked at. The surfaces pile up in the same mesh.
		mesh->add_surface(surface(p, numbered(6)));
	}
	EXPECT_EQ(mesh->get_faces().size(), 0);
	mesh->add_surface(surface(Surface::PRIMITIVE_TRIANGLES, numbered(3)));
	// One triangle list behind the six others adds its single face, so the earlier surfaces are
	// passed over and do not end the walk.
	EXPECT_EQ(mesh->get_faces().size(), 1);
}

TEST_F(MeshGL, FacesComeInSlotOrder) {
	// The falling indices show that corners keep the order of the index array, and that slot 0
	// comes before slot 1 although its vertex numbers are higher.
	mesh->add_surface(surface(Surface::PRIMITIVE_TRIANGLES, numbered(6), { 5, 4, 3 }));
	mesh->add_surface(surface(Surface::PRIMITIVE_TRIANGLES, numbered(3)));
	EXPECT_EQ(corners(mesh->get_faces()), (std::vector<Vector3>{ point(5), point(4), point(3), point(0), point(1), point(2) }));
}

TEST_F(MeshGL, ASurfaceOfAnotherClassLeavesItsSlotEmpty) {
	IRef<Surface> other(memnew(render_test::ForeignSurface));
	{
		ReportCapture capture;
		mesh->add_surface(other);
		EXPECT_EQ(capture.single(), "Invalid Type Assignment (safe cast failed)");
	}
	// add_surface makes the slot even when the surface is refused, so the count grows to 1 and the
	// slot is empty. set_surface, below, keeps the surface that was there.
	ASSERT_EQ(mesh->get_surface_count(), 1);
	EXPECT_TRUE(mesh->get_surface(0).is_null());
	IRef<Surface> kept = box(Vector3(0, 0, 0), Vector3(1, 1, 1));
	mesh->set_surface(0, kept);
	{
		ReportCapture capture;
		mesh->set_surface(0, other);
		EXPECT_EQ(capture.single(), "Invalid Type Assignment (safe cast failed)");
	}
	EXPECT_TRUE(mesh->get_surface(0) == kept);
	mesh->set_surface(0, IRef<Surface>());
	EXPECT_TRUE(mesh->get_surface(0).is_null());
}

TEST_F(MeshGL, SlotIndicesOutsideTheSlotsAreReported) {
	mesh->set_surface_count(2);
	// The index just below the slots, the first one past the end, and one far outside.
	for (int i : { -1, 2, 100 }) {
		ReportCapture capture;
		mesh->set_surface(i, box(Vector3(), Vector3(1, 1, 1)));
		EXPECT_EQ(capture.single(), "Index p_index out of size (surfaces.size()).") << i;
		EXPECT_EQ(capture.reports()[0].file, SOURCE);
		// Clears the report of the setter, so that single sees just the one from get_surface.
		capture.clear();
		EXPECT_TRUE(mesh->get_surface(i).is_null());
		EXPECT_EQ(capture.single(), "Index p_index out of size (surfaces.size()).") << i;
	}
	EXPECT_EQ(mesh->get_surface_count(), 2);
}

TEST_F(MeshGL, TheSlotCountResizesAndReleases) {
	IRef<Surface> s = box(Vector3(), Vector3(1, 1, 1));
	mesh->add_surface(s);
	mesh->add_surface(s);
	// Shrinking drops the slot at the end and keeps the lower one. Growing again adds empty slots;
	// the old content does not return.
	mesh->set_surface_count(1);
	EXPECT_EQ(mesh->get_surface_count(), 1);
	EXPECT_TRUE(mesh->get_surface(0) == s);
	mesh->set_surface_count(3);
	EXPECT_TRUE(mesh->get_surface(2).is_null());
	// The slots are listed by the present count, between surface_count and skip_presave. The empty
	// slots 1 and 2 appear too, just like the filled slot 0.
	EXPECT_EQ(slot_properties(*mesh.ptr()), (std::vector<std::string>{
													"surface_count 2 7", "surfaces/0 100 7", "surfaces/1 100 7",
													"surfaces/2 100 7", "skip_presave 1 7" }));
	mesh->set_surface_count(0);
	EXPECT_EQ(slot_properties(*mesh.ptr()), (std::vector<std::string>{ "surface_count 2 7", "skip_presave 1 7" }));
}

TEST_F(MeshGL, AnAbsurdSlotCountIsRefused) {
	mesh->set_surface_count(2);
	ReportCapture capture;
	// The count arrives as a property, the way outside data would. It is refused before any
	// resizing, so the two slots stay.
	mesh->set("surface_count", 1 << 30);
	EXPECT_EQ(capture.single(), "Condition ' p_count>MAX_SURFACES ' failed.");
	EXPECT_EQ(mesh->get_surface_count(), 2);
}

TEST_F(MeshGL, TheSlotPropertiesReadAndWriteTheSlots) {
	IRef<Surface> s = box(Vector3(), Vector3(1, 1, 1));
	// The count has to come before the slots: a slot property beyond the present count is refused,
	// not made to fit.
	mesh->set("surface_count", 3);
	mesh->set("surfaces/1", Variant(IObjRef(s)));
	EXPECT_TRUE(mesh->get_surface(1) == s);
	EXPECT_TRUE(IRef<IObj>(mesh->get("surfaces/1").get_IOBJ()) == s);
	// An empty slot still answers with an object value, holding no object. Nil is kept for names
	// and slots that do not exist.
	EXPECT_EQ(mesh->get("surfaces/0").get_type(), Variant::IOBJ);
	EXPECT_TRUE(mesh->get("surfaces/0").get_IOBJ().is_null());
	// A number holds no object, so it empties the slot just as an empty reference does.
	mesh->set("surfaces/1", Variant(5));
	EXPECT_TRUE(mesh->get_surface(1).is_null());
	EXPECT_EQ(mesh->get("surface_count").get_int(), 3);
	EXPECT_TRUE(mesh->get("nothing").is_nil());
}

TEST_F(MeshGL, ASlotPropertyOutsideTheSlotsIsReportedAndGivesNil) {
	mesh->set_surface_count(3);
	ReportCapture capture;
	EXPECT_TRUE(mesh->get("surfaces/5").is_nil());
	EXPECT_EQ(capture.single(), "Index idx out of size (surfaces.size()).");
	EXPECT_EQ(capture.reports()[0].file, SOURCE);
	capture.clear();
	// With three slots the highest index is 2. Writing to index 3 is reported and does not add a
	// slot.
	mesh->set("surfaces/3", Variant(IObjRef(box(Vector3(), Vector3(1, 1, 1)))));
	EXPECT_EQ(capture.single(), "Index idx out of size (surfaces.size()).");
	EXPECT_EQ(mesh->get_surface_count(), 3);
}

TEST_F(MeshGL, ItNeedsPresavingUntilToldNotTo) {
	List<Variant> none;
	// The question is asked by method name through call, without arguments. The answer is the
	// opposite of skip_presave, which is off in a new mesh.
	EXPECT_EQ(mesh->call("needs_presave", none).get_type(), Variant::BOOL);
	EXPECT_TRUE(mesh->call("needs_presave", none).get_bool());
	mesh->set("skip_presave", true);
	EXPECT_FALSE(mesh->call("needs_presave", none).get_bool());
	EXPECT_TRUE(mesh->get("skip_presave").get_bool());
	// An unknown method gives nil, which differs from a real answer of false.
	EXPECT_TRUE(mesh->call("other", none).is_nil());
}

TEST_F(MeshGL, TheHintsOfferTheSlotRangeAndTheSurfaceType) {
	IAPI::PropertyHint count = mesh->get_property_hint("surface_count");
	EXPECT_EQ(count.type, IAPI::PropertyHint::HINT_RANGE);
	EXPECT_EQ(text(count.hint), "0,1023,1");
	// The mesh has no slots here, and even the bare "surfaces" is accepted: the hint goes by the
	// start of the name, not by the slots that exist.
	for (const char *slot : { "surfaces/0", "surfaces/17", "surfaces" }) {
		IAPI::PropertyHint h = mesh->get_property_hint(slot);
		EXPECT_EQ(h.type, IAPI::PropertyHint::HINT_IOBJ_TYPE) << slot;
		EXPECT_EQ(text(h.hint), "Surface") << slot;
	}
	EXPECT_EQ(mesh->get_property_hint("skip_presave").type, IAPI::PropertyHint::HINT_NONE);
}

TEST_F(MeshGL, ItIsAMeshStoredAsMesh) {
	EXPECT_EQ(text(mesh->get_type()), "Mesh_GL14");
	EXPECT_EQ(text(mesh->persist_as()), "Mesh");
	for (const char *name : { "Mesh_GL14", "Mesh", "IAPI", "IObj" }) {
		EXPECT_TRUE(mesh->is_type(name)) << name;
	}
	// Asking the store for the stored name must give the OpenGL class, which is what lets a mesh
	// saved as "Mesh" come back as this one.
	IAPIRef made = store->instance_type("Mesh");
	ASSERT_FALSE(made.is_null());
	EXPECT_EQ(text(made->get_type()), "Mesh_GL14");
}
