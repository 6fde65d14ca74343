// SplineNode: a node carrying a row of control points, stored as its property and shown as line segments on request.
#ifndef SPLINE_NODE_H
#define SPLINE_NODE_H

#include "scene/nodes/node.h"
#include "types/color.h"
#include "types/math/spline.h"

// Not a visual node: while its display is on it draws at every scene render,
// wherever it is, through the spatial indexer's scene signal. Only the points
// are stored; display and colour are for editing.
class SplineNode : public Node {
	IOBJ_TYPE(SplineNode, Node);

	Spline spline;
	Color display_color{ 0, 0, 255, 255 };
	bool display = false;
	// So that a too short spline is reported once, not at every render.
	bool short_reported = false;

	void _set(const String &p_path, const Variant &p_value);
	void _get(const String &p_path, Variant &r_value);
	void _get_property_list(List<IAPI::PropertyInfo> *p_list);
	void _draw();

public:
	// A copy; the display shows the new points at the next render.
	void set_spline(const Spline &p_spline);
	// The node's own spline: changes made through it are the node's.
	Spline &get_spline() { return spline; }
	// Needs a renderer with a spatial indexer: without one, switching on is
	// reported and the display stays off.
	void set_display(bool p_display);
	bool is_display() const { return display; }
	Color get_display_color() const { return display_color; }

	SplineNode();
};

#endif
