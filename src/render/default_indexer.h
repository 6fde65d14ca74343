// DefaultIndexer: the spatial indexer over an octree that the OpenGL renderer owns, and DefaultObject, its registered object.
#ifndef DEFAULT_INDEXER_H
#define DEFAULT_INDEXER_H

#include "render/spatial_indexer.h"
#include "types/math/octree.h"

class DefaultIndexer;

class DefaultObject : public SpatialObject {
	friend class DefaultIndexer;

public:
	enum {
		MAX_LIGHTS = 8,
	};

	// The render pass in which the light list was last started.
	int light_pass = 0;
	// Slots past light_count keep their reference until overwritten.
	IRef<Light> lights[MAX_LIGHTS];
	int light_count = 0;
	WeakRef<IAPI> owner;
	// Each holds at most one connection.
	Signal<Method1<const SpatialRenderData &> > visible_callback;
	Signal<Method1<const SpatialRenderData &> > draw_callback;
	// Connected to the indexer's object_moved, this object bound.
	Signal<Method1<const Rect3 &> > moved_signal;

	void set_visible_callback(const Method1<const SpatialRenderData &> &p_method) override;
	void set_draw_callback(const Method1<const SpatialRenderData &> &p_method) override;
	void set_AABB(const Rect3 &p_box) override;
	void set_owner(const IRef<IAPI> &p_owner) override;

	// The indexer that made it, null once that indexer is gone.
	DefaultIndexer *get_indexer() const { return indexer; }

	// Only remove_spatial_object destroys a registered object: the octree's
	// entries live in the part of the object destroyed before this runs.
	~DefaultObject() override;

private:
	// Every live object of an indexer is on its chain, so the indexer can
	// detach the ones left when it goes.
	DefaultIndexer *indexer = nullptr;
	// Removed during a render: out of the octree, freed when the render ends.
	bool removed = false;
	DefaultObject *chain_prev = nullptr;
	DefaultObject *chain_next = nullptr;
};

class DefaultIndexer : public SpatialIndexer {
public:
	enum {
		CULL_BUFFER_SIZE = 8192,
		LIGHT_BUFFER_SIZE = 8192,
		MAX_GLOBAL_LIGHTS = 8,
		// What one draw gets at most: global lights first, the object's after them.
		MAX_DRAW_LIGHTS = 8,
	};

	typedef Octree<DefaultObject> ObjectTree;

private:
	ObjectTree octree;

	Renderer::FogMode mode = Renderer::FOG_DISABLED;
	float density = 0;
	float start = 0;
	float end = 0;
	float index = 0;
	Color color = Color(0, 0, 0, 255);
	Renderer::FogCoordSrc coord_src = Renderer::SRC_FOG_DEFAULT;

	// Fixed parts of the indexer: a render allocates nothing per object.
	DefaultObject *cull_buffer[CULL_BUFFER_SIZE];
	DefaultObject *light_buffer[LIGHT_BUFFER_SIZE];

	IRef<Light> global_lights[MAX_GLOBAL_LIGHTS];
	int render_pass = 0;

	DefaultObject *chain = nullptr;
	// While render runs its callbacks: removals wait in `doomed` until it
	// ends, and what would refill cull_buffer is refused.
	bool rendering = false;
	DefaultObject *doomed = nullptr;
	// Scope objects of a render: its callbacks phase, and the fog and scene
	// it opens in the renderer. A Lua error that unwinds the render (from a
	// push of a script callback's call, say) ends both as it passes.
	class CallbackPhase;
	class OpenScene;

	// True (after the report) unless the object was made by this indexer and
	// is still registered.
	bool foreign(const DefaultObject *p_object) const;
	void unregister(DefaultObject *p_object);
	static void destroy(DefaultObject *p_object);
	// The fog, the scene and each culled object's lights and draw callback.
	void draw_scene(int p_count, const SpatialRenderData &p_data, IRef<Light> *p_lights, int p_global_count);
	// Destroys the objects removed during the render that ended.
	void destroy_doomed();
	int draw_lights(const DefaultObject *p_object, IRef<Light> *r_lights, int p_global_count) const;

	DefaultIndexer(const DefaultIndexer &) = delete;
	DefaultIndexer &operator=(const DefaultIndexer &) = delete;

	friend class DefaultObject;

public:
	SpatialObject *create_spatial_object() override;
	// An object of another indexer, or one already removed, is refused with a report.
	void remove_spatial_object(SpatialObject *p_object) override;
	void render() override;
	// A null light is refused with a report.
	void add_light(const IRef<Light> &p_light) override;
	void add_global_light(const IRef<Light> &p_light) override;
	void remove_global_light(const IRef<Light> &p_light) override;
	void set_fog(Renderer::FogMode p_mode, float p_density, float p_start, float p_end, float p_index, Color p_color,
			Renderer::FogCoordSrc p_coord_src) override;
	void get_objects_in_segment(const Vector3 &p_from, const Vector3 &p_to, List<IRef<IAPI> > *p_objects) override;

	// Files the object again under its new box (reached through its moved_signal).
	void object_moved(const Rect3 &p_box, DefaultObject *p_object);

	// The number of render passes so far.
	int get_render_pass() const { return render_pass; }

	DefaultIndexer();
	// Releases the global lights and the octree. Objects not removed are not
	// destroyed: they are detached and stay inert until their owners free them.
	~DefaultIndexer() override;
};

#endif
