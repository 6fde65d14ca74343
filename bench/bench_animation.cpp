// Animation costs per frame: the key search and track sampling with 10 and 10,000 keys per track, the value keys a step crosses, a 30-bone skeleton's processing pass, and 50 players cross-fading 30 bone tracks on two channels.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "animation/animation.h"
#include "drivers/opengl/skeleton_gl.h"
#include "drivers/sdl/mutex_sdl.h"
#include "os/memory.h"
#include "scene/nodes/animation_node.h"
#include "scene/nodes/skeleton_node.h"
#include "support/bench_main.h"
#include "support/fake_renderer.h"
#include "types/iapi/iapi_persist.h"

namespace {

// A renderer whose skeletons are real bone arrays, so the pass writes its skin matrices.
class SkinningRenderer : public test_support::FakeRenderer {
public:
	IRef<Skeleton> create_skeleton() override { return iref_from_new<Skeleton>(memnew(Skeleton_GL)); }
};

// One track with location, rotation and scale keys a tenth of a second apart.
IRef<Animation> keyed_animation(int p_keys) {
	IRef<Animation> a = iref_from_new<Animation>(memnew(Animation));
	int t = a->add_track("bone");
	a->set_length(p_keys * 0.1f);
	for (int k = 0; k < p_keys; k++) {
		float at = k * 0.1f;
		a->add_location_key(t, at, Vector3(at, 1, 0));
		a->add_rotation_key(t, at, Quat(Vector3(0, 1, 0), at));
		a->add_scale_key(t, at, Vector3(1, 1, 1));
		a->add_value_key(t, at, "frame", k);
	}
	return a;
}

// Times spread over the whole track, so each search ends somewhere else.
std::vector<float> probe_times(float p_length) {
	std::mt19937 rng(1);
	std::uniform_real_distribution<float> when(0, p_length);
	std::vector<float> t(1024);
	for (float &v : t) {
		v = when(rng);
	}
	return t;
}

void BM_KeySearch(benchmark::State &p_state) {
	IRef<Animation> a = keyed_animation((int)p_state.range(0));
	Vector<Animation::LocationKey> keys;
	keys.resize((int)p_state.range(0));
	for (int k = 0; k < keys.size(); k++) {
		keys[k].offset = k * 0.1f;
	}
	std::vector<float> times = probe_times(a->get_length());
	size_t i = 0;
	for (auto _ : p_state) {
		Animation::KeySearch s = Animation::find_key(keys, times[i++ & 1023]);
		benchmark::DoNotOptimize(s);
	}
}

void BM_TrackSampling(benchmark::State &p_state) {
	IRef<Animation> a = keyed_animation((int)p_state.range(0));
	std::vector<float> times = probe_times(a->get_length());
	size_t i = 0;
	Animation::TrackState state;
	for (auto _ : p_state) {
		benchmark::DoNotOptimize(a->get_track_state(0, times[i++ & 1023], state));
	}
}

void BM_ValueKeysCrossed(benchmark::State &p_state) {
	IRef<Animation> a = keyed_animation((int)p_state.range(0));
	std::vector<float> times = probe_times(a->get_length());
	size_t i = 0;
	Animation::ValueTrackState state;
	for (auto _ : p_state) {
		benchmark::DoNotOptimize(a->get_value_track_state(0, times[i++ & 1023], 1.0f / 60, state));
	}
}

// Each frame an animation poses every bone, then the post pass runs.
void BM_SkeletonProcess30Bones(benchmark::State &p_state) {
	SkinningRenderer renderer;
	IRef<SkeletonNode> skel = iref_from_new<SkeletonNode>(memnew(SkeletonNode));
	skel->set_bone_count(30);
	Matrix4 offset;
	offset.set_translation(Vector3(0, 0.2f, 0));
	for (int b = 0; b < 30; b++) {
		// A spine with branches: each bone hangs from one of the three before it.
		skel->add_bone(b, String::num(b), offset, b < 3 ? b - 1 : b - 1 - b % 3);
	}
	Matrix4 pose(Quat(Vector3(0, 0, 1), 0.1f));
	for (auto _ : p_state) {
		for (int b = 0; b < 30; b++) {
			skel->set_bone_pose(b, pose);
		}
		skel->process_callback(Node::CALLBACK_FLAG_POST, 1.0f / 60);
	}
	benchmark::DoNotOptimize(skel->get_skeleton_bone_matrix(29));
}

// An animation of one looping second that turns each of the bones "0" to "29"
// of the skeleton Skel, with two keys per component.
IRef<Animation> bone_animation(float p_turn) {
	IRef<Animation> a = iref_from_new<Animation>(memnew(Animation));
	a->set_length(1);
	a->set_loop(true);
	for (int b = 0; b < 30; b++) {
		int t = a->add_track(String("Skel:") + String::num(b));
		for (int k = 0; k < 2; k++) {
			a->add_location_key(t, k, Vector3(0, 0.2f + k * 0.01f, 0));
			a->add_rotation_key(t, k, Quat(Vector3(0, 0, 1), p_turn * (k + 1) + b * 0.01f));
			a->add_scale_key(t, k, Vector3(1, 1, 1));
		}
	}
	return a;
}

// 50 players, each under a parent of its own beside a 30-bone skeleton; two
// channels each hold an animation that cross-fades into another all the
// time, so every frame writes each bone four times, two of them blended.
void BM_AnimationNodes50x30Bones2Channels(benchmark::State &p_state) {
	IRef<AnimationSet> set = iref_from_new<AnimationSet>(memnew(AnimationSet));
	const char *names[] = { "a", "b", "c", "d" };
	for (int i = 0; i < 4; i++) {
		set->add_animation(names[i], bone_animation(0.1f * (i + 1)));
	}
	set->add_blend_time("*", "*", 1e6f);
	std::vector<IRef<Node> > parents;
	std::vector<IRef<AnimationNode> > players;
	for (int n = 0; n < 50; n++) {
		IRef<Node> parent = iref_from_new<Node>(memnew(Node));
		IRef<SkeletonNode> skel = iref_from_new<SkeletonNode>(memnew(SkeletonNode));
		skel->set_name("Skel");
		skel->set_bone_count(30);
		for (int b = 0; b < 30; b++) {
			skel->add_bone(b, String::num(b), Matrix4(), b - 1);
		}
		parent->add_child(skel);
		IRef<AnimationNode> player = iref_from_new<AnimationNode>(memnew(AnimationNode));
		parent->add_child(player);
		player->set_animation_set(set);
		for (int c = 0; c < 2; c++) {
			player->play(names[c * 2], c);
			player->play(names[c * 2 + 1], c);
		}
		parents.push_back(parent);
		players.push_back(player);
	}
	for (auto _ : p_state) {
		for (const IRef<AnimationNode> &p : players) {
			p->process(1.0f / 60);
		}
	}
	p_state.counters["bone_writes_per_frame"] = 50 * 30 * 4;
}

} // namespace

BENCHMARK(BM_KeySearch)->Arg(10)->Arg(10000);
BENCHMARK(BM_TrackSampling)->Arg(10)->Arg(10000);
BENCHMARK(BM_ValueKeysCrossed)->Arg(10)->Arg(10000);
BENCHMARK(BM_SkeletonProcess30Bones)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AnimationNodes50x30Bones2Channels)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv) {
	if (!test_support::begin_benchmarks(&argc, argv)) {
		return 1;
	}
	Mutex_SDL::set_as_default();
	IAPI_Persist *store = memnew(IAPI_Persist(nullptr));
	test_support::run_benchmarks();
	memdelete(store);
	return 0;
}
