// Material: the abstract resource that says how geometry is drawn; the render list reads its layer and transparency to sort.
#ifndef MATERIAL_H
#define MATERIAL_H

#include "types/iapi/iapi.h"

// Every setting is a named property (colours, switches, numbers, textures, a
// further pass, a layer and a free text); there are no other setters. Made by
// the renderer or by the object store under the type name "Material". Used on
// the main thread only.
class Material : public IAPI {
	IOBJ_TYPE(Material, IAPI);

public:
	// The drawing order key the render list sorts by.
	virtual int get_layer() const = 0;
	// Whether the render list must draw it with the transparent geometry.
	virtual bool has_alpha() const = 0;
	// Whether it is alpha-tested instead of blended.
	virtual bool has_scissor_enabled() const = 0;

	Material() {}
	~Material() override {}
};

#endif
