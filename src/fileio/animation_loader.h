// AnimationLoader: the fixed registry of animation file format loaders that Animation::import asks in turn.
#ifndef ANIMATION_LOADER_H
#define ANIMATION_LOADER_H

#include "animation/animation.h"
#include "os/file_access.h"

// Reads one file format into an animation.
class AnimationFormatLoader {
public:
	// The animation stored at the path, read through p_file; null when the
	// loader does not handle the file.
	virtual IRef<Animation> load_animation(String p_path, FileAccess *p_file) = 0;
	virtual ~AnimationFormatLoader() {}
};

// Static members only; the registry does not own the loaders and never
// forgets one. Main thread only.
class AnimationLoader {
public:
	enum {
		MAX_LOADERS = 8,
	};

private:
	static AnimationFormatLoader *loader[MAX_LOADERS];
	static int32_t loader_count;

public:
	// Refused with a report once MAX_LOADERS are registered.
	static void add_animation_format_loader(AnimationFormatLoader *p_loader);
	// The first animation a loader answers, in registration order; null when
	// none does. With a null file a stream is made for the loaders and
	// destroyed before returning; a given one stays the caller's.
	static IRef<Animation> load_animation(String p_path, FileAccess *p_file = nullptr);
	static int get_loader_count() { return loader_count; }
};

#endif
