// Spline nodes: the stored points, the display switched on the indexer's scene signal, and the segments drawn in the node's space.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/spatial_indexer.h"
#include "scene/nodes/camera_node_test_support.h"
#include "scene/nodes/spline_node.h"
#include "scene/scene_test_support.h"
#include "support/test_support.h"
#include "support/text.h"
#include "support/variant_arrays.h"

using camera_node_test::Command;
using test_support::ReportCapture;

namespace {

// A counted handle: the node lives while some handle refers to it, so assigning an empty one can
// end it.
typedef IRef<SplineNode> SplineRef;


class Splines : public camera_node_test::RecorderTest {
protected:
	// One scene render as the indexer runs it.
	void render() {
		// Clearing first leaves just this render's commands in the list, so counts and indexes
		// after a second render do not include the first.
		renderer->commands.clear();
		indexer.render_scene_signal.call();
	}
};

} // namespace

TEST_F(Splines, PointsAreStoredAsTriplesOfReals) {
	// Whole triples count and a remainder is dropped: seven values give two points, 7 / 3 = 2, and
	// six values read back.
	struct Case {
		std::vector<double> values;
		int points;
	} cases[] = { { { 1, 2, 3, 4, 5, 6, 7 }, 2 }, { { -1.5, 0, 2.25 }, 1 }, { { 9, 8, 7, 6, 5, 4, 3, 2, 1 }, 3 } };
	for (const Case &c : cases) {
		SplineRef n = iref_from_new<SplineNode>(memnew(SplineNode));
		n->set("spline_points", test_support::real_array(c.values));
		ASSERT_EQ(n->get_spline().get_point_count(), c.points);
		Variant back = n->get("spline_points");
		ASSERT_EQ(back.get_type(), Variant::REAL_ARRAY);
		DVector<double> a = back.get_real_array();
		ASSERT_EQ(a.size(), 3 * c.points);
		for (int i = 0; i < 3 * c.points; i++) {
			// Points are kept in single precision, so the expected value passes through float as
			// well. These inputs are exact in float, which allows a comparison without tolerance.
			EXPECT_EQ(a.get(i), (double)(float)c.values[i]);
		}
	}
}

// A Variant has no empty array, so no points read and store as nil, and nil reads back as no points.
TEST_F(Splines, NoPointsAreNil) {
	SplineRef n = iref_from_new<SplineNode>(memnew(SplineNode));
	EXPECT_EQ(n->get("spline_points").get_type(), Variant::NIL);
	// One point is stored first, so that the nil assignment below has something to clear.
	n->set("spline_points", test_support::real_array({ 1, 2, 3 }));
	ReportCapture capture;
	n->set("spline_points", Variant());
	// Nil is a valid way to empty the spline and stays silent, unlike an array of the wrong type.
	EXPECT_TRUE(capture.texts().empty());
	EXPECT_EQ(n->get_spline().get_point_count(), 0);
	// Fewer than three values make no point at all.
	n->set("spline_points", test_support::real_array({ 1, 2 }));
	EXPECT_EQ(n->get_spline().get_point_count(), 0);
}

TEST_F(Splines, AnArrayOfAnotherTypeIsRefused) {
	SplineRef n = iref_from_new<SplineNode>(memnew(SplineNode));
	n->set("spline_points", test_support::real_array({ 1, 2, 3 }));
	ReportCapture capture;
	n->set("spline_points", Variant(Variant::INT_ARRAY, 3));
	EXPECT_EQ(capture.single(), "Condition ' p_value.get_type() != Variant::REAL_ARRAY ' failed.");
	// The earlier point survives: the type is checked before the spline is touched.
	EXPECT_EQ(n->get_spline().get_point_count(), 1);
}

TEST_F(Splines, ThePropertyList) {
	SplineRef n = iref_from_new<SplineNode>(memnew(SplineNode));
	List<IAPI::PropertyInfo> props;
	n->get_property_list(&props);
	std::vector<std::pair<std::string, unsigned> > own;
	for (const List<IAPI::PropertyInfo>::Iterator *it = props.begin(); it; it = it->next()) {
		own.emplace_back(test_support::str(it->get().path), it->get().usage_flags);
	}
	// Stops the test before end() - 4 could step in front of the vector's start.
	ASSERT_GE(own.size(), 4u);
	// The node's own properties come last, after the inherited ones, so only the tail is compared
	// and the base classes' list may grow.
	std::vector<std::pair<std::string, unsigned> > tail(own.end() - 4, own.end());
	std::vector<std::pair<std::string, unsigned> > want = { { "display", 4 }, { "display_color", 4 }, { "spline_points", 7 }, { "spline_pulls", 7 } };
	EXPECT_EQ(tail, want);
	EXPECT_EQ(n->get("spline_pulls").get_type(), Variant::NIL);
	n->set("spline_pulls", Variant()); // accepted and dropped
}

TEST_F(Splines, SegmentsAreDrawnBetweenConsecutivePoints) {
	SplineRef n = iref_from_new<SplineNode>(memnew(SplineNode));
	n->set_global_matrix(scene_test::translated(0, 5, 0));
	n->set("display_color", Color(255, 0, 0, 128));
	std::vector<Vector3> points = { Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(1, 2, 0), Vector3(4, 2, -1) };
	Spline s;
	for (const Vector3 &p : points) {
		s.add_point(p);
	}
	n->set_spline(s);
	n->set("display", true);
	EXPECT_TRUE(n->is_display());
	render();
	const std::vector<Command> &c = renderer->commands;
	// One matrix plus one line per neighbouring pair: four points make three segments, and 1 + 3
	// equals the point count.
	ASSERT_EQ(c.size(), points.size());
	EXPECT_EQ(c[0].kind, Command::MATRIX);
	EXPECT_TRUE(camera_node_test::same_matrix(c[0].matrix, scene_test::translated(0, 5, 0)));
	for (size_t i = 0; i + 1 < points.size(); i++) {
		const Command &line = c[1 + i];
		ASSERT_EQ(line.points, 2);
		// Vertices match the stored points without the 5 added to y. The matrix command alone
		// places the spline, so adding the offset to the vertices too would move it twice.
		EXPECT_EQ(line.vertices[0].x, points[i].x);
		EXPECT_EQ(line.vertices[1].y, points[i + 1].y);
		EXPECT_EQ(line.vertices[1].z, points[i + 1].z);
		ASSERT_TRUE(line.colors);
		EXPECT_EQ(scene_test::color_text(line.color_values[1]), "255,0,0,128");
		EXPECT_FALSE(line.normals || line.uvs);
	}
	// An edit through the node's own spline shows at the next render.
	n->get_spline().set_point(0, Vector3(9, 9, 9));
	render();
	// Command 0 is the matrix, so command 1 is the segment that starts at the edited point.
	EXPECT_EQ(renderer->commands[1].vertices[0].x, 9);
}

TEST_F(Splines, DisplayOnTwiceAndOffOnceLeavesNoDrawing) {
	SplineRef n = iref_from_new<SplineNode>(memnew(SplineNode));
	n->set("spline_points", test_support::real_array({ 0, 0, 0, 1, 1, 1 }));
	n->set_display(true);
	// Must not connect a second time. Two connections would draw the single segment twice, and one
	// switch-off would leave the other drawing.
	n->set_display(true);
	render();
	EXPECT_EQ(renderer->count(Command::PRIMITIVE), 1);
	n->set_display(false);
	render();
	EXPECT_TRUE(renderer->commands.empty());
	// The connection goes with the node.
	n->set_display(true);
	// Display is still on when the last handle goes. A connection that outlived the node would
	// call into freed memory at the next render.
	n = SplineRef();
	render();
	EXPECT_TRUE(renderer->commands.empty());
}

TEST_F(Splines, TooFewPointsDrawNothingAndReportOnce) {
	for (int count : { 0, 1 }) {
		SplineRef n = iref_from_new<SplineNode>(memnew(SplineNode));
		n->get_spline().set_point_count(count);
		n->set_display(true);
		// Started after display is switched on, so only reports made while rendering are counted.
		ReportCapture capture;
		render();
		render();
		EXPECT_EQ(renderer->count(Command::PRIMITIVE), 0);
		// The list holds the second render alone: the node still sets its matrix, then stops
		// before any line.
		EXPECT_EQ(renderer->count(Command::MATRIX), 1);
		// Two renders give one report. The second pass uses a new node and expects a report again,
		// so the limit is not shared by the whole process.
		EXPECT_EQ(capture.texts().size(), 1u) << count;
		n->set_display(false);
	}
}

TEST_F(Splines, DisplayWithoutARendererIsReportedAndStaysOff) {
	// The renderer goes before the node is made, and the pointer is nulled so that it does not
	// dangle.
	memdelete(renderer);
	renderer = nullptr;
	SplineRef n = iref_from_new<SplineNode>(memnew(SplineNode));
	ReportCapture capture;
	n->set("display", true);
	EXPECT_EQ(capture.texts().size(), 1u);
	// A failed switch-on leaves the flag off, so the accessor and the property both agree that
	// nothing is connected.
	EXPECT_FALSE(n->is_display());
	EXPECT_FALSE(n->get("display").get_bool());
}
