// The mesh node's editing methods: collision nodes from the mesh's pieces, baking the placement, flipping, merging and copying surfaces, each checked against the source triangles transformed by the test.
#include <gtest/gtest.h>

#include <string>

#include "collision/convex_polygon_volume.h"
#include "physics/static_body.h"
#include "scene/nodes/collision_node.h"
#include "scene/nodes/content_node_test_support.h"
#include "scene/nodes/mesh_node.h"
#include "scene/nodes/scene_node.h"
#include "support/test_support.h"

using namespace content_test;
using test_support::ReportCapture;

namespace {

// Runs the mesh node's editing methods by name and compares the surfaces or child nodes they leave
// with triangles worked out by the test. The fixture holds one node at a time: make() replaces it
// and gives it a mesh, and call() runs a method on it. Surface edits change the mesh itself, so
// the cases keep their own reference and read the result from there. Expected positions come from
// the test's own arithmetic in doubles, not from the engine's matrices. This tolerance absorbs the
// float rounding between the two.
const double CLOSE = 1e-4;

class MeshOperationsTest : public ContentNodeTest {
protected:
	IRef<MeshNode> node;

	// The node is released before the base fixture is taken down.
	void TearDown() override {
		node = IRef<MeshNode>();
		ContentNodeTest::TearDown();
	}
	// Replaces the fixture's node, so a loop can call it once per round and start with a new one.
	// The mesh goes into level 0, and the returned reference is to the same node that call() uses.
	IRef<MeshNode> make(const char *p_name, const IRef<Mesh> &p_mesh) {
		node = iref_from_new<MeshNode>(memnew(MeshNode));
		node->set_name(p_name);
		node->set_mesh(p_mesh);
		return node;
	}
	// Going through the name rather than the C++ method also checks that the method is registered
	// under that name and accepts an empty argument list.
	void call(const char *p_method) { node->call(p_method, List<Variant>()); }
};

// Between x = -1 and x = 1 there is a gap, so the boxes share no vertex and form two separate
// pieces. Their heights, 1 and 2, tell them apart.
std::vector<Tri> two_boxes() {
	std::vector<Tri> a = box_triangles({ -3, 0, -1 }, { -1, 1, 1 });
	std::vector<Tri> b = box_triangles({ 1, 0, -1 }, { 3, 2, 1 });
	a.insert(a.end(), b.begin(), b.end());
	return a;
}

// Triangles are compared one by one in order, and so are their vertices: the same shape listed
// from another corner or in another order counts as different. The equal sizes asserted first keep
// the indexing in range.
void expect_same_triangles(const std::vector<Tri> &p_got, const std::vector<Tri> &p_want, const char *p_what) {
	ASSERT_EQ(p_got.size(), p_want.size()) << p_what;
	for (size_t i = 0; i < p_got.size(); i++) {
		for (int k = 0; k < 3; k++) {
			EXPECT_LT(distance(p_got[i][k], p_want[i][k]), CLOSE) << p_what << " triangle " << i << " vertex " << k;
		}
	}
}

// The placement the test bakes: a turn about an oblique axis, a scale and a move, as the test computes it.
struct Placement {
	double r[3][3];
	double s = 2, t[3] = { 10, -1, 0.5 };
	Placement() {
		// The axis has length 1, as the rotation formula requires: three components of 1/sqrt(3)
		// have squares that add up to 1. The angle is 0.6 radians.
		double ax[3] = { 1 / std::sqrt(3.0), 1 / std::sqrt(3.0), 1 / std::sqrt(3.0) }, a = 0.6, c = std::cos(a), sn = std::sin(a);
		for (int i = 0; i < 3; i++) {
			for (int j = 0; j < 3; j++) {
				// The symmetric part of the rotation: the cosine on the diagonal plus (1 - cosine)
				// times the product of the axis components.
				r[i][j] = (i == j ? c : 0) + (1 - c) * ax[i] * ax[j];
			}
		}
		// The sine part comes in pairs of opposite sign across the diagonal. Swapping the signs of
		// all pairs would turn the other way.
		r[0][1] -= sn * ax[2];
		r[1][0] += sn * ax[2];
		r[0][2] += sn * ax[1];
		r[2][0] -= sn * ax[1];
		r[1][2] -= sn * ax[0];
		r[2][1] += sn * ax[0];
	}
	Matrix4 matrix() const {
		Matrix4 m;
		for (int col = 0; col < 3; col++) {
			for (int row = 0; row < 3; row++) {
				// The engine's matrix stores columns one after another, while r is indexed by row
				// first: r[2][1] goes to element 1 * 4 + 2 = 6. The scale is multiplied in here,
				// and the translation fills elements 12 to 14.
				m.elements[col * 4 + row] = (float)(r[row][col] * s);
			}
		}
		m.elements[12] = (float)t[0];
		m.elements[13] = (float)t[1];
		m.elements[14] = (float)t[2];
		return m;
	}
	P3 point(const P3 &p) const {
		P3 o;
		for (int i = 0; i < 3; i++) {
			// Turn and scale come before the move, so the origin lands exactly on t, at (10, -1,
			// 0.5).
			o[i] = s * (r[i][0] * p[0] + r[i][1] * p[1] + r[i][2] * p[2]) + t[i];
		}
		return o;
	}
	// Normals are turned but neither scaled nor moved, so a normal of length 1 keeps that length.
	P3 direction(const P3 &p) const {
		P3 o;
		for (int i = 0; i < 3; i++) {
			o[i] = r[i][0] * p[0] + r[i][1] * p[1] + r[i][2] * p[2];
		}
		return o;
	}
};

} // namespace

TEST_F(MeshOperationsTest, EachSeparateBoxBecomesAConvexCollisionChild) {
	make("crate", mesh_of({ triangle_surface(two_boxes(), false) }));
	IRef<SceneNode> scene = iref_from_new<SceneNode>(memnew(SceneNode));
	scene->add_child(node);
	// The owner is set before the call because the new collision nodes are expected to take it
	// over from the mesh node, as checked below.
	node->set_owner(scene);
	call("make_collision_nodes");
	ASSERT_EQ(node->get_child_count(), 2);
	const char *names[] = { "crate_col_0", "crate_col_1" };
	for (int i = 0; i < 2; i++) {
		IRef<CollisionNode> c = IRef<CollisionNode>(node->get_child_by_index(i));
		ASSERT_FALSE(c.is_null()) << i;
		EXPECT_EQ(c->get_name(), names[i]);
		EXPECT_EQ(c->get_volume()->get_type(), "ConvexPolygonVolume");
		// The owner is the scene and not the mesh node that is the parent; the body must name the
		// same owner.
		EXPECT_EQ(c->get_owner().ptr(), scene.ptr());
		ASSERT_NE(c->get_static_body(), nullptr);
		EXPECT_EQ(c->get_static_body()->get_owner().ptr(), scene.ptr());
	}
	// Their volumes hold the boxes: the boxes' extents in mesh space.
	Rect3 first = IRef<CollisionNode>(node->get_child_by_index(0))->get_volume()->compute_AABB(Matrix4());
	Rect3 second = IRef<CollisionNode>(node->get_child_by_index(1))->get_volume()->compute_AABB(Matrix4());
	// The order in which the pieces are found is not part of the test, so the results are sorted
	// by x before they are compared.
	if (first.pos.x > second.pos.x) {
		std::swap(first, second);
	}
	EXPECT_NEAR(first.pos.x, -3, CLOSE);
	EXPECT_NEAR(first.size.y, 1, CLOSE);
	EXPECT_NEAR(second.pos.x, 1, CLOSE);
	EXPECT_NEAR(second.size.y, 2, CLOSE);
	// The fixture's node outlives this local scene, so it is taken out before the scene's last
	// reference goes.
	scene->remove_child(node);
}

TEST_F(MeshOperationsTest, AnOpenPieceGetsATriangleMeshAndTheForcedNodeShowsItself) {
	// A unit box whose top is pushed in to a point inside it: closed, and concave.
	std::vector<Tri> dented;
	for (const Tri &t : box_triangles({ 0, 0, 0 }, { 1, 1, 1 })) {
		// A triangle belongs to the top when all three of its vertices have y = 1; a triangle on a
		// side has at most two there.
		if (!(t[0][1] == 1 && t[1][1] == 1 && t[2][1] == 1)) {
			dented.push_back(t);
		}
	}
	// The top's clockwise loop seen from above, each edge kept in its direction.
	const P3 loop[4] = { { 0, 1, 0 }, { 1, 1, 0 }, { 1, 1, 1 }, { 0, 1, 1 } }, apex = { 0.5, 0.5, 0.5 };
	for (int i = 0; i < 4; i++) {
		// Four triangles join the top's edges to the inner point, and the modulo closes the ring
		// from corner 3 back to corner 0. A convex shape would fill the dent, so this piece must
		// not become one.
		dented.push_back({ loop[i], loop[(i + 1) % 4], apex });
	}
	make("level", mesh_of({ triangle_surface(dented, false) }));
	ReportCapture capture; // the node has no owner
	call("make_collision_nodes");
	// The dented box is one connected piece, so it gives a single child.
	ASSERT_EQ(node->get_child_count(), 1);
	EXPECT_EQ(IRef<CollisionNode>(node->get_child_by_index(0))->get_volume()->get_type(), "TriangleMeshVolume");
	call("force_make_trimesh_node");
	// The forced node is added next to the earlier one, which stays as child 0.
	ASSERT_EQ(node->get_child_count(), 2);
	IRef<CollisionNode> forced = IRef<CollisionNode>(node->get_child_by_index(1));
	EXPECT_EQ(forced->get_name(), "level_trimesh_col");
	EXPECT_EQ(forced->get_volume()->get_type(), "TriangleMeshVolume");
	EXPECT_TRUE(forced->get("display").get_bool());
}

TEST_F(MeshOperationsTest, BakingMovesTheVerticesAndTurnsTheNormalsByThePlacement) {
	// The three sides differ in length and the box is not centred, so swapped axes or a lost
	// translation would show in the vertices.
	std::vector<Tri> source = box_triangles({ -1, -2, -3 }, { 1, 0.5, 2 });
	IRef<Mesh> mesh = mesh_of({ triangle_surface(source, true) });
	make("rock", mesh);
	Placement place;
	node->set_global_matrix(place.matrix());
	call("apply_global_matrix");
	std::vector<Tri> want;
	for (const Tri &t : source) {
		want.push_back({ place.point(t[0]), place.point(t[1]), place.point(t[2]) });
	}
	expect_same_triangles(faces_of(mesh), want, "baked");
	// The placement now lives in the vertices, so the node must be back at the identity; otherwise
	// it would be applied a second time when drawing.
	EXPECT_TRUE(node->get_global_matrix().is_identity());
	Variant normals = mesh->get_surface(0)->get_array(Surface::ARRAY_NORMAL);
	for (size_t i = 0; i < source.size(); i++) {
		P3 n = place.direction(ccw_normal(source[i]));
		for (int v = 0; v < 3; v++) {
			// The normals are a flat list of 3 numbers per vertex and 9 per triangle, so vertex 1
			// of triangle 2 starts at 2 * 9 + 1 * 3 = 21.
			int at = (int)(i * 9 + v * 3);
			P3 got = { normals.array_get_real(at), normals.array_get_real(at + 1), normals.array_get_real(at + 2) };
			EXPECT_LT(distance(got, n), CLOSE) << i;
		}
	}
	// The box follows the new vertices.
	Rect3 box = node->get_local_AABB();
	// The start value lies above any baked x, so the first vertex replaces it. A box left over
	// from before the edit would still begin at x = -1, well away from the baked minimum.
	double lowest_x = 1e9;
	for (const Tri &t : want) {
		for (const P3 &p : t) {
			lowest_x = std::min(lowest_x, p[0]);
		}
	}
	EXPECT_NEAR(box.pos.x, lowest_x, CLOSE);
}

TEST_F(MeshOperationsTest, FlippingTurnsEveryTriangleToFaceTheOtherWay) {
	std::vector<Tri> source = two_boxes();
	IRef<Surface> plain = triangle_surface(source, true);
	IRef<Surface> indexed = renderer->create_surface();
	// A square of four vertices and six indices: its two triangles share vertices 0 and 2, so
	// flipping has to work on the indices and not on the vertices.
	indexed->create(Surface::PRIMITIVE_TRIANGLES, Surface::FORMAT_ARRAY_VERTEX | Surface::FORMAT_ARRAY_INDEX, 0, 4, 6);
	indexed->set_array(Surface::ARRAY_VERTEX, test_support::real_array({ 0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0 }));
	indexed->set_array(Surface::ARRAY_INDEX, test_support::int_array({ 0, 1, 2, 2, 3, 0 }));
	IRef<Mesh> mesh = mesh_of({ plain, indexed });
	std::vector<Tri> before = faces_of(mesh);
	Variant normals_before = plain->get_array(Surface::ARRAY_NORMAL);
	make("flip", mesh);
	call("flip_faces");
	std::vector<Tri> after = faces_of(mesh);
	ASSERT_EQ(after.size(), before.size());
	for (size_t i = 0; i < before.size(); i++) {
		P3 a = ccw_normal(before[i]), b = ccw_normal(after[i]);
		// Opposite normals of equal length cancel, so each component of their sum is zero.
		EXPECT_NEAR(a[0] + b[0], 0, CLOSE) << i;
		EXPECT_NEAR(a[1] + b[1], 0, CLOSE) << i;
		EXPECT_NEAR(a[2] + b[2], 0, CLOSE) << i;
	}
	Variant idx = indexed->get_array(Surface::ARRAY_INDEX);
	// The first two indices of each triangle are swapped: 0 1 2 becomes 1 0 2, and 2 3 0 becomes 3
	// 2 0.
	const int want[] = { 1, 0, 2, 3, 2, 0 };
	for (int i = 0; i < 6; i++) {
		EXPECT_EQ(idx.array_get_int(i), want[i]) << i;
	}
	// The normals stay where they were.
	Variant normals_after = plain->get_array(Surface::ARRAY_NORMAL);
	for (int i = 0; i < normals_before.size(); i++) {
		EXPECT_EQ(normals_after.array_get_real(i), normals_before.array_get_real(i)) << i;
	}
}

TEST_F(MeshOperationsTest, MergingGivesOneSurfaceOfAllTheTriangles) {
	std::vector<Tri> a = box_triangles({ 0, 0, 0 }, { 1, 1, 1 }), b = box_triangles({ 5, 0, 0 }, { 6, 2, 1 }),
					 c = box_triangles({ 0, 7, 0 }, { 1, 8, 3 });
	// Both methods build the same joined surface. One puts it in place of the three sources and
	// leaves 1, the other adds it behind them and leaves 4. The mesh is changed by the call, so
	// each round makes a new one.
	for (bool replace : { true, false }) {
		IRef<Mesh> mesh = mesh_of({ triangle_surface(a, true), triangle_surface(b, true), triangle_surface(c, true) });
		IRef<Material> material = renderer->create_material();
		// Only the first surface gets a material, and the joined one must carry exactly that.
		mesh->get_surface(0)->set_material(material);
		std::vector<Tri> all = faces_of(mesh);
		make("merge", mesh);
		call(replace ? "merge_surfaces" : "add_new_surface");
		ASSERT_EQ(mesh->get_surface_count(), replace ? 1 : 4) << replace;
		// The joined surface is the last in both rounds, at index 0 or at index 3.
		IRef<Surface> merged = mesh->get_surface(mesh->get_surface_count() - 1);
		EXPECT_EQ(merged->get_array_len(), (int)all.size() * 3);
		EXPECT_EQ(merged->get_format() & Surface::FORMAT_ARRAY_INDEX, 0);
		EXPECT_EQ(merged->get_material().ptr(), material.ptr());
		// A mesh holding just this surface lets faces_of read its triangles without those of the
		// sources, which the adding round keeps.
		IRef<Mesh> alone = mesh_of({ merged });
		expect_same_triangles(faces_of(alone), all, replace ? "merged" : "added");
	}
}

TEST_F(MeshOperationsTest, SurfacesOfDifferentFormatsOrPrimitivesAreNotMerged) {
	std::vector<Tri> a = box_triangles({ 0, 0, 0 }, { 1, 1, 1 });
	IRef<Surface> lines = renderer->create_surface();
	lines->create(Surface::PRIMITIVE_LINES, Surface::FORMAT_ARRAY_VERTEX, 0, 2);
	lines->set_array(Surface::ARRAY_VERTEX, test_support::real_array({ 0, 0, 0, 1, 1, 1 }));
	const struct {
		const char *what;
		IRef<Surface> second;
	} cases[] = { { "formats", triangle_surface(a, false) }, { "primitives", lines } };
	for (const auto &c : cases) {
		IRef<Surface> first = triangle_surface(a, true);
		IRef<Mesh> mesh = mesh_of({ first, c.second });
		make("m", mesh);
		ReportCapture capture;
		// Both methods run on the same mesh: a refusal must leave the two surfaces in place, so
		// the second call meets the same situation as the first. The refusal is silent.
		call("merge_surfaces");
		call("add_new_surface");
		EXPECT_EQ(mesh->get_surface_count(), 2) << c.what;
		EXPECT_EQ(mesh->get_surface(0).ptr(), first.ptr()) << c.what;
		EXPECT_TRUE(capture.texts().empty()) << c.what;
	}
}

TEST_F(MeshOperationsTest, TheLastSurfaceIsCopiedWithItsValues) {
	// The two surfaces differ in place and format, so copying the first instead of the last would
	// be noticed.
	IRef<Surface> s1 = triangle_surface(box_triangles({ 0, 0, 0 }, { 1, 1, 1 }), false);
	IRef<Surface> s2 = triangle_surface(box_triangles({ 2, 0, 0 }, { 3, 1, 1 }), true);
	IRef<Mesh> mesh = mesh_of({ s1, s2 });
	make("copy", mesh);
	call("copy_last_surface");
	ASSERT_EQ(mesh->get_surface_count(), 3);
	IRef<Surface> copy = mesh->get_surface(2);
	// The copy must be a surface of its own; a second reference to s2 would pass the checks that
	// follow.
	EXPECT_NE(copy.ptr(), s2.ptr());
	EXPECT_EQ(copy->get_format(), s2->get_format());
	expect_same_triangles(faces_of(mesh_of({ copy })), faces_of(mesh_of({ s2 })), "copy");
	// A mesh without surfaces has no last one to copy, and the call must leave it empty.
	IRef<Mesh> empty = mesh_of({});
	make("none", empty);
	call("copy_last_surface");
	EXPECT_EQ(empty->get_surface_count(), 0);
}

TEST_F(MeshOperationsTest, WithoutAMeshEveryMethodReportsAndChangesNothing) {
	make("empty", IRef<Mesh>());
	// The expected texts quote the failed condition as it is written in the node's source, so
	// renaming a variable there changes them.
	const struct {
		const char *method;
		const char *report;
	} cases[] = {
		{ "apply_global_matrix", "Condition ' !mesh[lod_level] ' failed." },
		{ "make_collision_nodes", "Condition ' !shared ' failed. returned: __null" },
		{ "force_make_trimesh_node", "Condition ' !shared ' failed. returned: __null" },
		{ "flip_faces", "Condition ' !shared ' failed. returned: __null" },
		{ "merge_surfaces", "Condition ' !shared ' failed. returned: __null" },
		{ "add_new_surface", "Condition ' !shared ' failed. returned: __null" },
		{ "copy_last_surface", "Condition ' !shared ' failed. returned: __null" },
	};
	for (const auto &c : cases) {
		ReportCapture capture;
		call(c.method);
		EXPECT_EQ(capture.single(), c.report) << c.method;
	}
	EXPECT_EQ(node->get_child_count(), 0);
}

TEST_F(MeshOperationsTest, ASecondNodeShowingTheMeshSeesTheEdit) {
	IRef<Mesh> mesh = mesh_of({ triangle_surface(box_triangles({ 0, 0, 0 }, { 1, 1, 1 }), false) });
	IRef<MeshNode> other = iref_from_new<MeshNode>(memnew(MeshNode));
	other->set_mesh(mesh);
	make("first", mesh);
	Matrix4 m;
	m.load_translate(5, 0, 0);
	node->set_global_matrix(m);
	call("apply_global_matrix");
	// Both nodes refer to one mesh, so the other node must return exactly the same number, hence
	// the tolerance of zero.
	EXPECT_NEAR(other->get_visible_geometry().get(0).vertex[0].x, faces_of(mesh)[0][0][0], 0);
	// The source x values lie between 0 and 1, so after a move by 5 none is below 5 apart from
	// rounding.
	EXPECT_GE(faces_of(mesh)[0][0][0], 5 - CLOSE);
}

TEST_F(MeshOperationsTest, MergingKeepsEveryVertexsColourAndTextureCoordinates) {
	const int format = Surface::FORMAT_ARRAY_VERTEX | Surface::FORMAT_ARRAY_COLOR | Surface::FORMAT_ARRAY_TEX_UV_0;
	std::vector<IRef<Surface> > sources;
	for (int s = 0; s < 2; s++) {
		IRef<Surface> surface = renderer->create_surface();
		surface->create(Surface::PRIMITIVE_TRIANGLES, format, 0, 3);
		// The surface number is used as z, so the triangles of the two surfaces do not coincide.
		surface->set_array(Surface::ARRAY_VERTEX, test_support::real_array({ 0, 0, (double)s, 1, 0, (double)s, 0, 1, (double)s }));
		// Every channel different, so a swap of any two shows.
		std::vector<int> colors;
		for (int v = 0; v < 3; v++) {
			uint32_t r = 10 + v + s * 3, g = 50 + v, b = 120 + v, a = 200 + v;
			// Red goes into the lowest byte and alpha into the highest. For s = 1 and v = 2 the
			// channels are 15, 52, 122 and 202. An alpha of 128 or more sets the top bit, so the
			// int is negative and the comparison below casts back to unsigned.
			colors.push_back((int)(r | g << 8 | b << 16 | a << 24));
		}
		surface->set_array(Surface::ARRAY_COLOR, test_support::int_array(colors));
		surface->set_array(Surface::ARRAY_TEX_UV_0, test_support::real_array({ 0.25, 0.5, 0.75, 1, 0, 0.125 }));
		sources.push_back(surface);
	}
	IRef<Mesh> mesh = mesh_of(sources);
	make("paint", mesh);
	call("merge_surfaces");
	ASSERT_EQ(mesh->get_surface_count(), 1);
	Variant colors = mesh->get_surface(0)->get_array(Surface::ARRAY_COLOR);
	Variant uvs = mesh->get_surface(0)->get_array(Surface::ARRAY_TEX_UV_0);
	ASSERT_EQ(colors.size(), 6);
	for (int i = 0; i < 6; i++) {
		// Three vertices come from each source in turn: i = 4 is vertex 1 of source 1. The sources
		// are still held by the vector after the merge took them out of the mesh.
		Variant want = sources[i / 3]->get_array(Surface::ARRAY_COLOR);
		EXPECT_EQ((uint32_t)colors.array_get_int(i), (uint32_t)want.array_get_int(i % 3)) << i;
		Variant want_uv = sources[i / 3]->get_array(Surface::ARRAY_TEX_UV_0);
		// Texture coordinates take two numbers per vertex, so i = 4 reads entries 8 and 9 and
		// compares them with entries 2 and 3 of its source.
		EXPECT_NEAR(uvs.array_get_real(2 * i), want_uv.array_get_real(2 * (i % 3)), 1e-6) << i;
		EXPECT_NEAR(uvs.array_get_real(2 * i + 1), want_uv.array_get_real(2 * (i % 3) + 1), 1e-6) << i;
	}
}
