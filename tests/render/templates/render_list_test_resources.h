// Simple render resources for the render list's tests and benchmark: settable sort inputs, a log of when each one is destroyed, and a model of the drawing order.
#ifndef RENDER_LIST_TEST_RESOURCES_H
#define RENDER_LIST_TEST_RESOURCES_H

#include <string>
#include <vector>

#include "render/templates/render_list.h"
#include "types/iapi/iapi.h"
#include "types/iapi/iref.h"
#include "types/math/rect3.h"

namespace render_list_test {

// Names of the resources destroyed, in the order they went.
inline std::vector<std::string> &destroyed() {
	static std::vector<std::string> log;
	return log;
}

// An engine object with no properties that notes its destruction under its name.
class TestResource : public IAPI {
	IOBJ_TYPE(TestResource, IAPI);

public:
	std::string name;

	void set(String, const Variant &) override {}
	Variant get(String) const override { return Variant(); }
	void get_property_list(List<PropertyInfo> *) const override {}

	explicit TestResource(const std::string &p_name = "") :
			name(p_name) {}
	~TestResource() override { destroyed().push_back(name); }
};

class TestLight : public TestResource {
	IOBJ_TYPE(TestLight, TestResource);

public:
	using TestResource::TestResource;
};

class TestSkeleton : public TestResource {
	IOBJ_TYPE(TestSkeleton, TestResource);

public:
	using TestResource::TestResource;
};

class TestTexture : public TestResource {
	IOBJ_TYPE(TestTexture, TestResource);

public:
	bool alpha = false;
	bool has_alpha() const { return alpha; }
	using TestResource::TestResource;
};

class TestMaterial : public TestResource {
	IOBJ_TYPE(TestMaterial, TestResource);

public:
	int layer = 0;
	bool alpha = false;
	bool scissor = false;
	int get_layer() const { return layer; }
	bool has_alpha() const { return alpha; }
	bool has_scissor_enabled() const { return scissor; }
	using TestResource::TestResource;
};

class TestSurface : public TestResource {
	IOBJ_TYPE(TestSurface, TestResource);

public:
	bool alpha = false;
	IRef<TestMaterial> material;
	Rect3 aabb;
	bool has_alpha() const { return alpha; }
	IRef<TestMaterial> get_material() const { return material; }
	Rect3 get_AABB() const { return aabb; }
	using TestResource::TestResource;
};

// The key a visual is sorted by, as a model outside the list works it out.
struct SortKey {
	int layer;
	bool alpha;
	float depth;
};

// The drawing order the list promises: layer, then opaque before
// transparent, opaque near to far, transparent far to near.
inline bool drawn_before(const SortKey &a, const SortKey &b) {
	if (a.layer != b.layer) {
		return a.layer < b.layer;
	}
	if (a.alpha != b.alpha) {
		return !a.alpha;
	}
	if (!a.alpha) {
		return a.depth < b.depth;
	}
	return a.depth > b.depth;
}

// The list as the driver instantiates it, over the test resources.
typedef RenderList<TestLight, TestTexture, TestSurface, TestSkeleton, TestMaterial, 8,
		RENDER_LIST_SORT_LAYER_ALPHA_DEPTH>
		TestList;

template <class T>
IRef<T> make(const std::string &p_name = "") {
	return IRef<T>(memnew(T(p_name)));
}

} // namespace render_list_test

#endif
