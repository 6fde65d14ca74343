// Primitive lists: the box over the listed vertices, culling through it, what draw hands the renderer, and the "material" property.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "drivers/opengl/foreign_resources.h"
#include "scene/main/scene_main_loop.h"
#include "scene/nodes/camera_node_test_support.h"
#include "scene/nodes/primitive_list_node.h"
#include "scene/nodes/scene_node.h"
#include "scene/scene_test_support.h"
#include "support/test_support.h"

using camera_node_test::Command;
using render_test::ForeignMaterial;
using test_support::ReportCapture;

namespace {

// Builds primitive lists in memory and compares what the node reports with values worked out apart
// from it: local boxes against a min/max model, the spatial object's box against a moved copy, and
// the recorded renderer commands against an expected sequence. Records come from make_prim, go in
// through add_primitive and show up again through get_local_AABB or draw. The fixture supplies the
// recording renderer and the indexer whose live objects expose the world box.
typedef IRef<PrimitiveListNode> ListRef;
typedef PrimitiveListNode::Primitive Prim;

// The point count takes the whole size of the vector while the copy stops at four, so five points
// would give a count of 5 with four vertices filled.
Prim make_prim(std::vector<Vector3> p_points) {
	Prim p;
	p.points = (int)p_points.size();
	for (size_t i = 0; i < p_points.size() && i < 4; i++) {
		p.vertices[i] = p_points[i];
	}
	return p;
}

// The box of the model: min and max over every used vertex of every primitive.
Rect3 model_box(const std::vector<std::vector<Vector3> > &p_prims) {
	// With no primitives there is no first vertex to start from, so the model answers with a zero
	// box at the origin. A listed primitive must have at least one vertex, since the first one is
	// read unchecked below.
	if (p_prims.empty()) {
		return Rect3(Vector3(0, 0, 0), Vector3(0, 0, 0));
	}
	// Both corners start at a real vertex, not at zero; otherwise the origin would always be
	// inside, and the single point (2, 2, 2) would get size 2 instead of 0.
	Vector3 lo = p_prims[0][0], hi = lo;
	for (const auto &prim : p_prims) {
		for (const Vector3 &v : prim) {
			lo = Vector3(std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z));
			hi = Vector3(std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z));
		}
	}
	// A Rect3 holds a position and a size, so corners (-1, 0, 0) and (2, 3, 2) become position
	// (-1, 0, 0) and size (3, 3, 2).
	return Rect3(lo, hi - lo);
}

// Gives the draw test a texture with an identity and nothing else: loads fail, sizes are zero, and
// the recorded command is matched by its pointer.
class TextureStub : public Texture {
public:
	Error load(String, unsigned int) override { return FAILED; }
	Error load(DVector<Uint8>, unsigned int) override { return FAILED; }
	Error load(const Image &, unsigned int) override { return FAILED; }
	Error create(int, int, Image::Format, unsigned int) override { return FAILED; }
	Error paste_area(int, int, const Image &) override { return FAILED; }
	Error copy_area(int, int, int, int, Image &, bool) const override { return FAILED; }
	String get_file() const override { return String(); }
	unsigned int get_flags() const override { return 0; }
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

class PrimitiveList : public camera_node_test::RecorderTest {};

// Compares floats exactly, which holds because the tests use small whole numbers whose sums and
// differences have no rounding. Going by component makes a failure name its axis.
void expect_box(const Rect3 &p_got, const Rect3 &p_want) {
	EXPECT_EQ(p_got.pos.x, p_want.pos.x);
	EXPECT_EQ(p_got.pos.y, p_want.pos.y);
	EXPECT_EQ(p_got.pos.z, p_want.pos.z);
	EXPECT_EQ(p_got.size.x, p_want.size.x);
	EXPECT_EQ(p_got.size.y, p_want.size.y);
	EXPECT_EQ(p_got.size.z, p_want.size.z);
}

} // namespace

TEST_F(PrimitiveList, TheBoxEnclosesTheListedVertices) {
	// The lists vary the number of primitives and of points in each, with negative coordinates
	// mixed in. The last one spans (-3, -4, -9) to (5, 7, 3), with its lowest x coming from the
	// one-point primitive.
	std::vector<std::vector<std::vector<Vector3> > > lists = {
		{ { Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0) } },
		{ { Vector3(2, 2, 2) }, { Vector3(-1, 0, 0), Vector3(0, 3, 0) } },
		{ { Vector3(5, -4, 1), Vector3(-2, 7, 3), Vector3(0, 0, -9), Vector3(1, 1, 1) }, { Vector3(-3, -3, -3) } },
	};
	for (const auto &list : lists) {
		ListRef n = iref_from_new<PrimitiveListNode>(memnew(PrimitiveListNode));
		for (const auto &prim : list) {
			n->add_primitive(make_prim(prim));
		}
		expect_box(n->get_local_AABB(), model_box(list));
		// Clearing must shrink the box back to zero; a box that could just grow would pass the
		// check above and fail here.
		n->clear_primitive_list();
		expect_box(n->get_local_AABB(), Rect3(Vector3(0, 0, 0), Vector3(0, 0, 0)));
	}
	// The worked cases.
	ListRef n = iref_from_new<PrimitiveListNode>(memnew(PrimitiveListNode));
	// The expected box is written out by hand here, so a mistake shared by the node and model_box
	// would still show.
	n->add_primitive(make_prim({ Vector3(2, 2, 2) }));
	n->add_primitive(make_prim({ Vector3(-1, 0, 0), Vector3(0, 3, 0) }));
	expect_box(n->get_local_AABB(), Rect3(Vector3(-1, 0, 0), Vector3(3, 3, 2)));
}

TEST_F(PrimitiveList, ABadPointCountIsStoredAndBoundedByFourVertices) {
	ListRef n = iref_from_new<PrimitiveListNode>(memnew(PrimitiveListNode));
	Prim p = make_prim({ Vector3(1, 1, 1), Vector3(2, 2, 2), Vector3(3, 3, 3), Vector3(4, 4, 4) });
	// The count now claims more points than the four given. The primitive is still listed, and the
	// box runs from (1, 1, 1) to (4, 4, 4), hence size 3.
	p.points = 9;
	n->add_primitive(p);
	EXPECT_EQ(n->get_primitive_count(), 1);
	expect_box(n->get_local_AABB(), Rect3(Vector3(1, 1, 1), Vector3(3, 3, 3)));
}

TEST_F(PrimitiveList, TheSpatialObjectIsCulledThroughTheWorldBox) {
	IRef<SceneNode> scene = iref_from_new<SceneNode>(memnew(SceneNode));
	SceneMainLoop loop;
	loop.set_scene_tree(scene);
	ListRef n = iref_from_new<PrimitiveListNode>(memnew(PrimitiveListNode));
	// The node is placed and joins the scene before it has any primitive, so the spatial object's
	// box has to be brought up to date by add_primitive itself.
	n->set_global_matrix(scene_test::translated(10, 0, 0));
	scene->add_child(n);
	// Joining the tree registers one spatial object. The assertion stops the test before live[0]
	// is read from an empty list.
	ASSERT_EQ(indexer.live.size(), 1u);
	n->add_primitive(make_prim({ Vector3(0, 0, 0), Vector3(1, 2, 3) }));
	const Rect3 &box = indexer.live[0]->box;
	// The local box (0, 0, 0) to (1, 2, 3) moved by 10 along x keeps its size and changes its
	// position.
	expect_box(box, Rect3(Vector3(10, 0, 0), Vector3(1, 2, 3)));
	// Takes the scene out of the loop while the loop, the scene and the node are all still alive.
	loop.set_scene_tree(IRef<SceneNode>());
}

TEST_F(PrimitiveList, DrawHandsTheListOverInOrder) {
	ListRef n = iref_from_new<PrimitiveListNode>(memnew(PrimitiveListNode));
	n->set_global_matrix(scene_test::translated(1, 2, 3));
	IRef<Material> material = iref_from_new<Material>(memnew(ForeignMaterial));
	IRef<Texture> texture = iref_from_new<Texture>(memnew(TextureStub));
	n->set_material(material);
	Prim plain = make_prim({ Vector3(0, 0, 0), Vector3(1, 0, 0) });
	plain.colors[0] = Color(255, 0, 0, 255); // not drawn: use_colors is false
	plain.uvs[0] = 0.5f; // not drawn: no texture
	Prim colored = make_prim({ Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0) });
	colored.use_colors = true;
	colored.use_normals = true;
	// This primitive never sets its uvs; having a texture is what makes draw pass them.
	Prim textured = make_prim({ Vector3(1, 1, 1) });
	textured.texture = texture;
	n->add_primitive(plain);
	n->add_primitive(colored);
	n->add_primitive(textured);
	// A change to the record after adding it leaves the listed copy alone.
	plain.points = 4;
	n->draw(SpatialRenderData());
	const std::vector<Command> &c = renderer->commands;
	// Six commands are expected: matrix, material, the plain primitive, the colored one, the
	// texture, then the textured primitive. The assertion also guards the indexing below.
	ASSERT_EQ(c.size(), 6u);
	EXPECT_EQ(c[0].kind, Command::MATRIX);
	EXPECT_EQ(c[0].mode, Renderer::MATRIX_WORLD);
	EXPECT_TRUE(camera_node_test::same_matrix(c[0].matrix, scene_test::translated(1, 2, 3)));
	EXPECT_EQ(c[1].kind, Command::MATERIAL);
	EXPECT_EQ(c[1].object, material.ptr());
	EXPECT_EQ(c[2].kind, Command::PRIMITIVE);
	EXPECT_EQ(c[2].points, 2);
	// The plain record has a color and a uv filled in, so this shows that use_colors and the
	// texture decide what is passed, not the stored values.
	EXPECT_FALSE(c[2].colors || c[2].normals || c[2].uvs);
	EXPECT_EQ(c[3].points, 3);
	EXPECT_TRUE(c[3].colors && c[3].normals && !c[3].uvs);
	// The texture is set just before the primitive that uses it, and the two primitives without
	// one cause no texture command.
	EXPECT_EQ(c[4].kind, Command::TEXTURE);
	EXPECT_EQ(c[4].object, texture.ptr());
	EXPECT_EQ(c[5].points, 1);
	EXPECT_TRUE(c[5].uvs);
}

TEST_F(PrimitiveList, AnEmptyListSetsMatrixAndNullMaterialOnly) {
	ListRef n = iref_from_new<PrimitiveListNode>(memnew(PrimitiveListNode));
	// Matrix and material are set before the list is walked, so they are sent even when nothing
	// follows. The material command then carries a null object.
	n->draw(SpatialRenderData());
	ASSERT_EQ(renderer->commands.size(), 2u);
	EXPECT_EQ(renderer->commands[0].kind, Command::MATRIX);
	EXPECT_EQ(renderer->commands[1].kind, Command::MATERIAL);
	EXPECT_EQ(renderer->commands[1].object, nullptr);
}

TEST_F(PrimitiveList, TheMaterialProperty) {
	ListRef n = iref_from_new<PrimitiveListNode>(memnew(PrimitiveListNode));
	IRef<Material> material = iref_from_new<Material>(memnew(ForeignMaterial));
	n->set("material", Variant(IObjRef(material)));
	EXPECT_EQ(n->get_material().ptr(), material.ptr());
	{
		// The capture is confined to this block, so it sees the report of the wrong assignment and
		// nothing from the rest of the test.
		ReportCapture capture;
		IRef<Node> other = iref_from_new<Node>(memnew(Node));
		n->set("material", Variant(IObjRef(other)));
		ASSERT_EQ(capture.texts().size(), 1u);
		EXPECT_NE(capture.texts()[0].find("Invalid Type Assignment (safe cast failed)"), std::string::npos);
	}
	// The refused assignment leaves the earlier material in place instead of clearing it.
	EXPECT_EQ(n->get_material().ptr(), material.ptr());
	// An empty Variant, unlike an object of the wrong type, does clear the material.
	n->set("material", Variant());
	EXPECT_TRUE(n->get_material().is_null());
	// With no material the property still reads as an object type holding a null reference, not as
	// an empty Variant.
	EXPECT_EQ(n->get("material").get_type(), Variant::IOBJ);
	EXPECT_TRUE(n->get("material").get_IOBJ().is_null());
	IAPI::PropertyHint hint = n->get_property_hint("material");
	EXPECT_EQ(hint.type, IAPI::PropertyHint::HINT_IOBJ_TYPE);
	EXPECT_TRUE(hint.hint == "Material");
	List<IAPI::PropertyInfo> props;
	n->get_property_list(&props);
	// back() needs an element, so the list is checked first. The node's own property is expected
	// at the end.
	ASSERT_GT(props.size(), 0);
	EXPECT_TRUE(props.back()->get().path == "material");
	EXPECT_EQ(props.back()->get().usage_flags, 7u);
}
