// SplineNode: the point properties, switching the display on the indexer's scene signal, and drawing the segments.
#include "scene/nodes/spline_node.h"

#include "render/renderer.h"
#include "render/spatial_indexer.h"

// Keeps a row of control points and shows them as separate line segments. Property access by name
// arrives through the layer signals connected in the constructor, and the points travel as one
// flat array of reals, three per point. Switching the display on connects _draw to the indexer's
// scene signal, which then calls it until the display is switched off. The setters and _draw share
// short_reported, which holds back repeated error reports.
typedef IAPI::PropertyInfo PI;

SplineNode::SplineNode() {
	layer_set_signal.connect(Method2<const String &, const Variant &>(this, &SplineNode::_set));
	layer_get_signal.connect(Method2<const String &, Variant &>(this, &SplineNode::_get));
	layer_get_property_list_signal.connect(Method1<List<PI> *>(this, &SplineNode::_get_property_list));
}

void SplineNode::set_spline(const Spline &p_spline) {
	spline = p_spline;
	// New points may again be too few, so the next render is allowed one fresh report.
	short_reported = false;
}

void SplineNode::set_display(bool p_display) {
	Renderer *r = Renderer::get_singleton();
	SpatialIndexer *indexer = r ? r->get_spatial_indexer() : nullptr;
	if (p_display) {
		if (!indexer) {
			ERR_PRINT("Condition ' !indexer ' failed: a spline can be shown only once a renderer exists.");
			return;
		}
		// A second connection of the same method is refused by the signal.
		indexer->render_scene_signal.connect(Method(this, &SplineNode::_draw));
		short_reported = false;
	} else if (indexer) {
		indexer->render_scene_signal.disconnect(Method(this, &SplineNode::_draw));
	}
	// Switching off gets here even without an indexer, so the flag still clears; a refused
	// switch-on has already returned and leaves it as it was.
	display = p_display;
}

void SplineNode::_draw() {
	Renderer *r = Renderer::get_singleton();
	if (!r) {
		return;
	}
	// The points are in the node's own coordinates, so the world matrix must be set before any
	// segment is submitted.
	r->render_set_matrix(Renderer::MATRIX_WORLD, get_global_matrix());
	int count = spline.get_point_count();
	if (count < 2) {
		if (!short_reported) {
			short_reported = true;
			ERR_PRINT("Condition ' spline.get_point_count() < 2 ' failed: a spline needs two points to be drawn.");
		}
		return;
	}
	// Points can also change through get_spline, which resets nothing, so a drawable spline
	// re-arms the report here.
	short_reported = false;
	Color colors[2] = { display_color, display_color };
	// Each pass joins a point to the next one: 4 points give the segments 0-1, 1-2 and 2-3.
	for (int i = 0; i + 1 < count; i++) {
		Vector3 points[2] = { spline.get_point(i), spline.get_point(i + 1) };
		r->render_primitive(2, points, nullptr, nullptr, colors, nullptr);
	}
}

void SplineNode::_set(const String &p_path, const Variant &p_value) {
	if (p_path == "display") {
		set_display(p_value.get_bool());
	} else if (p_path == "display_color") {
		display_color = p_value.get_color();
	} else if (p_path == "spline_points") {
		// What a node without points stores: taken back as no points.
		if (p_value.get_type() == Variant::NIL) {
			spline.set_point_count(0);
			return;
		}
		ERR_FAIL_COND(p_value.get_type() != Variant::REAL_ARRAY);
		DVector<double> values = p_value.get_real_array();
		// Integer division drops an incomplete last point: 7 values give 2 points and the seventh
		// is ignored.
		int count = values.size() / 3;
		spline.set_point_count(count);
		for (int i = 0; i < count; i++) {
			spline.set_point(i, Vector3((float)values.get(3 * i), (float)values.get(3 * i + 1), (float)values.get(3 * i + 2)));
		}
		short_reported = false;
	}
	// "spline_pulls" has nothing behind it: a stored value (nil) is accepted and dropped.
}

void SplineNode::_get(const String &p_path, Variant &r_value) {
	if (p_path == "display") {
		r_value = display;
	} else if (p_path == "display_color") {
		r_value = display_color;
	} else if (p_path == "spline_points") {
		int count = spline.get_point_count();
		if (count == 0) {
			// A Variant has no empty array: no points read as nil.
			r_value = Variant();
			return;
		}
		DVector<double> values;
		// Sized once because every append would resize the block; the new reals stay unset until
		// the loop fills them, point 1 going to slots 3, 4 and 5.
		values.resize(count * 3);
		for (int i = 0; i < count; i++) {
			Vector3 p = spline.get_point(i);
			values.set(3 * i, p.x);
			values.set(3 * i + 1, p.y);
			values.set(3 * i + 2, p.z);
		}
		Variant v;
		v.set_real_array(values);
		r_value = v;
	} else if (p_path == "spline_pulls") {
		r_value = Variant();
	}
}

void SplineNode::_get_property_list(List<PI> *p_list) {
	p_list->push_back(PI(Variant::BOOL, "display", PI::USAGE_EDITING));
	p_list->push_back(PI(Variant::COLOR, "display_color", PI::USAGE_EDITING));
	p_list->push_back(PI(Variant::REAL_ARRAY, "spline_points", PI::USAGE_DEFAULT));
	p_list->push_back(PI(Variant::REAL_ARRAY, "spline_pulls", PI::USAGE_DEFAULT));
}
