// SpatialIndexer: the renderer's culling index of drawable objects, the handle of one registered object and what their callbacks receive.
#ifndef SPATIAL_INDEXER_H
#define SPATIAL_INDEXER_H

#include "render/light.h"
#include "render/renderer.h"
#include "types/iapi/iref.h"
#include "types/list.h"
#include "types/math/convex_group.h"
#include "types/math/matrix4.h"
#include "types/math/rect3.h"
#include "types/math/vector3.h"
#include "types/signals/signals.h"

// What every visible and draw callback of one render receives.
struct SpatialRenderData {
	// The six camera frustum planes in world space.
	ConvexGroup frustum_planes;
	// The world-to-camera transform: the inverse of the renderer's MATRIX_CAMERA.
	Matrix4 inv_camera_matrix;
};

// One registered drawable. Made only by its indexer's create_spatial_object
// and destroyed by its remove_spatial_object.
class SpatialObject {
public:
	// Replaces the callback run when the object is found in view; an empty
	// method leaves the object without one.
	virtual void set_visible_callback(const Method1<const SpatialRenderData &> &p_method) = 0;
	// Replaces the callback run to draw the object, after its lights are set.
	virtual void set_draw_callback(const Method1<const SpatialRenderData &> &p_method) = 0;
	// The object's world-space box; an empty box takes it out of culling.
	virtual void set_AABB(const Rect3 &p_box) = 0;
	// The object segment queries answer for it; held weakly.
	virtual void set_owner(const IRef<IAPI> &p_owner) = 0;
	virtual ~SpatialObject() {}
};

// Decides what a frame draws and with which lights. Main thread only.
class SpatialIndexer : public SignalTarget {
public:
	// Emitted once per render that found something in view, right after the scene opens.
	Signal<Method> render_scene_signal;

	// A new registered object, without a box (so not culled yet) and without callbacks.
	virtual SpatialObject *create_spatial_object() = 0;
	// Unregisters and destroys an object of this indexer.
	virtual void remove_spatial_object(SpatialObject *p_object) = 0;
	// Culls the objects against the renderer's camera and draws the visible ones.
	virtual void render() = 0;
	// Gives the light to the objects within its range, for the render in
	// progress only (call it from a visible callback).
	virtual void add_light(const IRef<Light> &p_light) = 0;
	// A light every drawn object gets first; at most 8, each once.
	virtual void add_global_light(const IRef<Light> &p_light) = 0;
	virtual void remove_global_light(const IRef<Light> &p_light) = 0;
	// The fog of the following renders; each render turns it off again at its end.
	virtual void set_fog(Renderer::FogMode p_mode, float p_density, float p_start, float p_end, float p_index,
			Color p_color, Renderer::FogCoordSrc p_coord_src) = 0;
	// Appends to p_objects the owners (null for one gone) of the objects whose
	// boxes the segment crosses; the list is never cleared.
	virtual void get_objects_in_segment(const Vector3 &p_from, const Vector3 &p_to, List<IRef<IAPI> > *p_objects) = 0;
	virtual ~SpatialIndexer() {}
};

// The current renderer's indexer; null when there is no renderer (a tool, a
// test of what stands around the drawing), which drawable nodes go without.
inline SpatialIndexer *current_spatial_indexer() {
	Renderer *renderer = Renderer::get_singleton();
	return renderer ? renderer->get_spatial_indexer() : nullptr;
}

#endif
