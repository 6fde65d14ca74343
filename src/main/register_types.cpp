// The engine's persistent types, registered in their fixed order when an application object is made.
#include "main/register_types.h"

#include "animation/animation.h"
#include "animation/animation_set.h"
#include "audio/audio_sample.h"
#include "audio/audio_stream_ogg_vorbis.h"
#include "audio/audio_stream_xm.h"
#include "collision/convex_polygon_volume.h"
#include "collision/pill_volume.h"
#include "collision/plane_volume.h"
#include "collision/sphere_volume.h"
#include "collision/triangle_mesh_volume.h"
#include "fileio/iapi_data.h"
#include "scene/nodes/animation_node.h"
#include "scene/nodes/camera_fps_node.h"
#include "scene/nodes/camera_follow_node.h"
#include "scene/nodes/camera_node.h"
#include "scene/nodes/collision_node.h"
#include "scene/nodes/dummy_node.h"
#include "scene/nodes/mesh_node.h"
#include "scene/nodes/node.h"
#include "scene/nodes/rigid_body_node.h"
#include "scene/nodes/particle_system_node.h"
#include "scene/nodes/primitive_list_node.h"
#include "scene/nodes/skeleton_node.h"
#include "scene/nodes/scene_node.h"
#include "scene/nodes/spline_node.h"
#include "types/iapi/iapi_persist.h"

// The order is fixed; every row passes an empty creation-parameter description.
// A row joins this function, in its place, together with its class:
//   "IAPIData"              not cached
//   "PlaneVolume"           cached
//   "SphereVolume"          cached
//   "ConvexPolygonVolume"   cached
//   "TriangleMeshVolume"    cached
//   "PillVolume"            cached
//   "CameraNode"            not cached
//   "CameraFollowNode"      not cached
//   "CameraFPSNode"         not cached
//   "CollisionNode"         not cached
//   "RigidBodyNode"         not cached
//   "DummyNode"             not cached
//   "Node"                  not cached
//   "MeshNode"              not cached
//   "PrimitiveListNode"     not cached
//   "ParticleSystemNode"    not cached
//   "SkeletonNode"          not cached
//   "SceneNode"             not cached
//   "AnimationNode"         not cached
//   "SplineNode"            not cached
//   "AudioSample"           cached
//   "AudioStreamOGGVorbis"  not cached, supplies "AudioStream"
//   "AudioStreamXM"         not cached, supplies "AudioStream"
//   "Animation"             cached
//   "AnimationSet"          cached
// "IAPIData" is registered by the start-up before any application object exists,
// so its row here is always refused; it stays in the sequence all the same.
void register_creation_checks() {
	IAPI_Persist *store = IAPI_Persist::get_singleton();
	if (!store) {
		return;
	}
	store->set_creation_check("PlaneVolume", PlaneVolume::_iapi_default_instance_func);
	store->set_creation_check("SphereVolume", SphereVolume::_iapi_default_instance_func);
	store->set_creation_check("ConvexPolygonVolume", ConvexPolygonVolume::_iapi_default_instance_func);
	store->set_creation_check("PillVolume", PillVolume::_iapi_default_instance_func);
	store->set_creation_check("Animation", Animation::_iapi_default_instance_func);
}

void register_engine_types() {
	IAPI_Persist *store = IAPI_Persist::get_singleton();
	// Start-up makes the store before anything else; only a program without one
	// (a tool, a test) gets here without it, and then nothing can be registered.
	if (!store) {
		return;
	}
	register_creation_checks();
	store->register_type("IAPIData", IAPIData::instance_func, false, IAPI::MethodInfo(), "");
	store->register_type("PlaneVolume", PlaneVolume::_iapi_default_instance_func, true, IAPI::MethodInfo(), "");
	store->register_type("SphereVolume", SphereVolume::_iapi_default_instance_func, true, IAPI::MethodInfo(), "");
	store->register_type("ConvexPolygonVolume", ConvexPolygonVolume::_iapi_default_instance_func, true, IAPI::MethodInfo(), "");
	store->register_type("TriangleMeshVolume", TriangleMeshVolume::_iapi_default_instance_func, true, IAPI::MethodInfo(), "");
	// Without its row a stored pill (a body's shape saved with its scene) could not be loaded back.
	store->register_type("PillVolume", PillVolume::_iapi_default_instance_func, true, IAPI::MethodInfo(), "");
	store->register_type("CameraNode", IAPI_Persist::instance_default<CameraNode>, false, IAPI::MethodInfo(), "");
	store->register_type("CameraFollowNode", IAPI_Persist::instance_default<CameraFollowNode>, false, IAPI::MethodInfo(), "");
	store->register_type("CameraFPSNode", IAPI_Persist::instance_default<CameraFPSNode>, false, IAPI::MethodInfo(), "");
	store->register_type("CollisionNode", IAPI_Persist::instance_default<CollisionNode>, false, IAPI::MethodInfo(), "");
	store->register_type("RigidBodyNode", IAPI_Persist::instance_default<RigidBodyNode>, false, IAPI::MethodInfo(), "");
	store->register_type("DummyNode", IAPI_Persist::instance_default<DummyNode>, false, IAPI::MethodInfo(), "");
	store->register_type("Node", Node::_iapi_default_instance_func, false, IAPI::MethodInfo(), "");
	store->register_type("MeshNode", IAPI_Persist::instance_default<MeshNode>, false, IAPI::MethodInfo(), "");
	store->register_type("PrimitiveListNode", IAPI_Persist::instance_default<PrimitiveListNode>, false, IAPI::MethodInfo(), "");
	store->register_type("ParticleSystemNode", ParticleSystemNode::_iapi_default_instance_func, false, IAPI::MethodInfo(), "");
	store->register_type("SkeletonNode", SkeletonNode::_iapi_default_instance_func, false, IAPI::MethodInfo(), "");
	store->register_type("SceneNode", SceneNode::_iapi_default_instance_func, false, IAPI::MethodInfo(), "");
	store->register_type("AnimationNode", AnimationNode::_iapi_default_instance_func, false, IAPI::MethodInfo(), "");
	store->register_type("SplineNode", IAPI_Persist::instance_default<SplineNode>, false, IAPI::MethodInfo(), "");
	store->register_type("AudioSample", AudioSample::_iapi_default_instance_func, true, IAPI::MethodInfo(), "");
	store->register_type("AudioStreamOGGVorbis", IAPI_Persist::instance_default<AudioStreamOGGVorbis>, false, IAPI::MethodInfo(), "AudioStream");
	store->register_type("AudioStreamXM", IAPI_Persist::instance_default<AudioStreamXM>, false, IAPI::MethodInfo(), "AudioStream");
	store->register_type("Animation", Animation::_iapi_default_instance_func, true, IAPI::MethodInfo(), "");
	store->register_type("AnimationSet", AnimationSet::_iapi_default_instance_func, true, IAPI::MethodInfo(), "");
}
