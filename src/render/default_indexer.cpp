// The octree-backed spatial indexer: culling, the per-object and global lights, fog, the draw callbacks and segment queries.
#include "render/default_indexer.h"

#include "types/no_raise_scope.h"

// The callbacks phase of a render, for the life of the scope: removals made
// meanwhile wait, and are carried out when it ends.
class DefaultIndexer::CallbackPhase {
	DefaultIndexer &indexer;

public:
	explicit CallbackPhase(DefaultIndexer &p_indexer) :
			indexer(p_indexer) {
		indexer.rendering = true;
	}
	~CallbackPhase() {
		indexer.rendering = false;
		indexer.destroy_doomed();
	}
	CallbackPhase(const CallbackPhase &) = delete;
	CallbackPhase &operator=(const CallbackPhase &) = delete;
};

// The indexer's fog and the scene a render opens in the renderer. close()
// ends them in order; what a Lua error left open, the destructor ends, its
// calls protected (a script renderer's overrides run in them).
class DefaultIndexer::OpenScene {
	const DefaultIndexer &indexer;
	bool fog_set = false;
	bool scene_begun = false;

public:
	explicit OpenScene(const DefaultIndexer &p_indexer) :
			indexer(p_indexer) {}
	void open(Renderer *r) {
		const DefaultIndexer &i = indexer;
		r->render_set_fog(i.mode, i.density, i.start, i.end, i.index, i.color, i.coord_src);
		fog_set = true;
		r->render_scene_begin();
		scene_begun = true;
	}
	void close() {
		// A callback may have destroyed the renderer.
		Renderer *r = Renderer::get_singleton();
		if (!r) {
			fog_set = scene_begun = false;
			return;
		}
		if (scene_begun) {
			r->render_scene_end();
			scene_begun = false;
		}
		if (fog_set) {
			const DefaultIndexer &i = indexer;
			r->render_set_fog(Renderer::FOG_DISABLED, i.density, i.start, i.end, i.index, i.color, i.coord_src);
			fog_set = false;
		}
	}
	~OpenScene() {
		if (fog_set || scene_begun) {
			NoRaiseScope no_raise;
			close();
		}
	}
	OpenScene(const OpenScene &) = delete;
	OpenScene &operator=(const OpenScene &) = delete;
};

void DefaultObject::set_visible_callback(const Method1<const SpatialRenderData &> &p_method) {
	visible_callback.clear();
	if (p_method.get_binder() || p_method.get_target()) {
		visible_callback.connect(p_method);
	}
}

void DefaultObject::set_draw_callback(const Method1<const SpatialRenderData &> &p_method) {
	draw_callback.clear();
	if (p_method.get_binder() || p_method.get_target()) {
		draw_callback.connect(p_method);
	}
}

void DefaultObject::set_AABB(const Rect3 &p_box) {
	moved_signal.call(p_box);
}

void DefaultObject::set_owner(const IRef<IAPI> &p_owner) {
	owner = p_owner;
}

DefaultObject::~DefaultObject() {}

DefaultIndexer::DefaultIndexer() {
	for (int i = 0; i < CULL_BUFFER_SIZE; i++) {
		cull_buffer[i] = nullptr;
	}
	for (int i = 0; i < LIGHT_BUFFER_SIZE; i++) {
		light_buffer[i] = nullptr;
	}
}

DefaultIndexer::~DefaultIndexer() {
	for (int i = MAX_GLOBAL_LIGHTS - 1; i >= 0; i--) {
		global_lights[i].clear();
	}
	// What was not removed stays with its owners, out of the octree, so that
	// neither its later removal nor the octree's teardown touches freed cells.
	while (chain) {
		DefaultObject *object = chain;
		unregister(object);
	}
}

bool DefaultIndexer::foreign(const DefaultObject *p_object) const {
	ERR_FAIL_COND_V(!p_object || p_object->indexer != this || p_object->removed, true);
	return false;
}

void DefaultIndexer::unregister(DefaultObject *p_object) {
	octree.remove_element(static_cast<ObjectTree::Element *>(p_object));
	if (p_object->chain_prev) {
		p_object->chain_prev->chain_next = p_object->chain_next;
	} else {
		chain = p_object->chain_next;
	}
	if (p_object->chain_next) {
		p_object->chain_next->chain_prev = p_object->chain_prev;
	}
	p_object->chain_prev = nullptr;
	p_object->chain_next = nullptr;
	p_object->indexer = nullptr;
}

void DefaultIndexer::destroy(DefaultObject *p_object) {
	memdelete(static_cast<ObjectTree::Element *>(p_object));
}

SpatialObject *DefaultIndexer::create_spatial_object() {
	ObjectTree::Element *element = memnew(ObjectTree::Element);
	ERR_FAIL_COND_V(!element, nullptr);
	DefaultObject *object = element;
	object->indexer = this;
	object->chain_next = chain;
	if (chain) {
		chain->chain_prev = object;
	}
	chain = object;
	// Without a box yet, the octree leaves it out.
	octree.add_element(element);
	object->moved_signal.connect(Method1<const Rect3 &>(
			Method2<const Rect3 &, DefaultObject *>(this, &DefaultIndexer::object_moved), object));
	return object;
}

void DefaultIndexer::remove_spatial_object(SpatialObject *p_object) {
	ERR_FAIL_COND(!p_object);
	DefaultObject *object = dynamic_cast<DefaultObject *>(p_object);
	if (foreign(object)) {
		return;
	}
	unregister(object);
	if (rendering) {
		// The culled list may still name it: it goes when the render ends.
		object->removed = true;
		object->chain_next = doomed;
		doomed = object;
		return;
	}
	destroy(object);
}

void DefaultIndexer::object_moved(const Rect3 &p_box, DefaultObject *p_object) {
	if (foreign(p_object)) {
		return;
	}
	octree.move(p_object, p_box);
}

int DefaultIndexer::draw_lights(const DefaultObject *p_object, IRef<Light> *r_lights, int p_global_count) const {
	int count = p_global_count;
	if (p_object->light_pass != render_pass || p_object->light_count <= 0 || p_global_count >= MAX_DRAW_LIGHTS) {
		return count;
	}
	for (int i = 0; i < p_object->light_count && count < MAX_DRAW_LIGHTS; i++) {
		r_lights[count++] = p_object->lights[i];
	}
	return count;
}

void DefaultIndexer::render() {
	Renderer *r = Renderer::get_singleton();
	ERR_FAIL_COND(!r);
	// A callback must not start another render: it would refill the culled list.
	ERR_FAIL_COND(rendering);

	// Taken before the callbacks run: what they change counts from the next render.
	IRef<Light> lights[MAX_DRAW_LIGHTS];
	int global_count = 0;
	for (int i = 0; i < MAX_GLOBAL_LIGHTS; i++) {
		if (!global_lights[i].is_null()) {
			lights[global_count++] = global_lights[i];
		}
	}

	render_pass++;

	SpatialRenderData data;
	data.inv_camera_matrix = r->render_get_matrix(Renderer::MATRIX_CAMERA).inverse();
	data.frustum_planes.create_from_projection(r->render_get_matrix(Renderer::MATRIX_PROJECTION) * data.inv_camera_matrix);

	int count = octree.cull_convex(data.frustum_planes, cull_buffer, CULL_BUFFER_SIZE);
	if (count == 0) {
		return;
	}

	CallbackPhase phase(*this);
	for (int i = 0; i < count; i++) {
		if (!cull_buffer[i]->removed) {
			cull_buffer[i]->visible_callback.call(data);
		}
	}
	draw_scene(count, data, lights, global_count);
}

void DefaultIndexer::destroy_doomed() {
	while (doomed) {
		DefaultObject *object = doomed;
		doomed = object->chain_next;
		object->chain_next = nullptr;
		destroy(object);
	}
}

void DefaultIndexer::draw_scene(int p_count, const SpatialRenderData &p_data, IRef<Light> *p_lights, int p_global_count) {
	// A callback may destroy the renderer: it is looked up again before every call.
	Renderer *r = Renderer::get_singleton();
	if (!r) {
		return;
	}
	OpenScene scene(*this);
	scene.open(r);
	render_scene_signal.call();
	for (int i = 0; i < p_count; i++) {
		DefaultObject *object = cull_buffer[i];
		if (object->removed) {
			continue;
		}
		r = Renderer::get_singleton();
		if (!r) {
			return;
		}
		int light_count = draw_lights(object, p_lights, p_global_count);
		r->render_set_lights(p_lights, light_count);
		object->draw_callback.call(p_data);
	}
	scene.close();
}

void DefaultIndexer::add_light(const IRef<Light> &p_light) {
	// A null light reports through ptr() and gives nothing to read.
	Light *light = p_light.ptr();
	if (!light) {
		return;
	}
	Vector3 center = light->get_matrix().get_translation();
	real_t range = light->get_range();
	Rect3 box(center - Vector3(range, range, range), Vector3(range, range, range) * 2);
	if (!octree.get_root()) {
		return;
	}
	octree.start_pass();
	int count = 0;
	octree.cull_AABB(octree.get_root(), box, light_buffer, &count, LIGHT_BUFFER_SIZE);
	for (int i = 0; i < count; i++) {
		DefaultObject *object = light_buffer[i];
		if (object->light_pass != render_pass) {
			object->light_pass = render_pass;
			object->light_count = 0;
		}
		// A ninth and later light of the same pass is dropped.
		if (object->light_count < DefaultObject::MAX_LIGHTS) {
			object->lights[object->light_count++] = p_light;
		}
	}
}

void DefaultIndexer::add_global_light(const IRef<Light> &p_light) {
	if (p_light.is_null()) {
		return;
	}
	int empty = -1;
	for (int i = 0; i < MAX_GLOBAL_LIGHTS; i++) {
		if (global_lights[i].is_null()) {
			if (empty < 0) {
				empty = i;
			}
		} else if (global_lights[i] == p_light) {
			return;
		}
	}
	if (empty >= 0) {
		global_lights[empty] = p_light;
	}
}

void DefaultIndexer::remove_global_light(const IRef<Light> &p_light) {
	if (p_light.is_null()) {
		return;
	}
	for (int i = 0; i < MAX_GLOBAL_LIGHTS; i++) {
		if (!global_lights[i].is_null() && global_lights[i] == p_light) {
			global_lights[i].clear();
		}
	}
}

void DefaultIndexer::set_fog(Renderer::FogMode p_mode, float p_density, float p_start, float p_end, float p_index,
		Color p_color, Renderer::FogCoordSrc p_coord_src) {
	mode = p_mode;
	density = p_density;
	start = p_start;
	end = p_end;
	index = p_index;
	color = p_color;
	coord_src = p_coord_src;
}

void DefaultIndexer::get_objects_in_segment(const Vector3 &p_from, const Vector3 &p_to, List<IRef<IAPI> > *p_objects) {
	List<IRef<IAPI> > *objects = p_objects;
	ERR_FAIL_COND(!objects);
	// During a render the culled list is still being walked.
	ERR_FAIL_COND(rendering);
	if (!octree.get_root()) {
		return;
	}
	octree.start_pass();
	int count = 0;
	octree.cull_segment(octree.get_root(), p_from, p_to, cull_buffer, &count, CULL_BUFFER_SIZE);
	for (int i = 0; i < count; i++) {
		IAPI *owner = cull_buffer[i]->owner.ptr();
		objects->push_back(owner ? IRef<IAPI>(owner) : IRef<IAPI>());
	}
}
