// Many things at once, each family at N and 4N: bodies registered and removed, a script's connections to one signal, animation tracks, Ogg streams a script makes and drops, a list read by index.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "animation/animation.h"
#include "animation/animation_set.h"
#include "collision/sphere_volume.h"
#include "lua/lua_manager.h"
#include "os/memory.h"
#include "physics/broad_phase_basic.h"
#include "physics/physics.h"
#include "physics/rigid_body.h"
#include "physics/static_body.h"
#include "support/bench_main.h"
#include "support/bench_services.h"
#include "support/physics_bench_scene.h"
#include "types/list.h"

namespace {

lua_State *L = nullptr;

// Each benchmark repeats its work this many times per iteration, so that the
// small size takes 50 ms or more once the work is linear; the ratio of the
// two sizes does not depend on it.
template <class F>
void rounds(int p_rounds, F p_work) {
	for (int r = 0; r < p_rounds; r++) {
		p_work();
	}
}

void run_lua(const std::string &p_code) {
	if (luaL_dostring(L, p_code.c_str()) != 0) {
		fprintf(stderr, "%s\n", lua_tostring(L, -1));
		lua_pop(L, 1);
	}
}

// That many balls spaced apart on a line: no two meet.
std::vector<std::unique_ptr<StaticBody> > spaced_bodies(int p_count) {
	IRef<Volume> ball = iref_from_new<Volume>(memnew(SphereVolume(0.5f)));
	std::vector<std::unique_ptr<StaticBody> > bodies;
	for (int i = 0; i < p_count; i++) {
		bodies.emplace_back(new StaticBody(ball));
		Matrix4 at;
		at.load_translate(i * 2.0f, 0, 0);
		bodies.back()->teleport(at);
	}
	return bodies;
}

// Bodies spaced apart on a line, registered with a broad phase and removed again.
void BM_BroadPhaseRegisterRemove(benchmark::State &p_state) {
	const int count = (int)p_state.range(0);
	std::vector<std::unique_ptr<StaticBody> > bodies = spaced_bodies(count);
	for (auto _ : p_state) {
		rounds(8, [&]() {
			BroadPhaseBasic bp;
			for (auto &b : bodies) {
				bp.register_body(b.get());
			}
			for (auto &b : bodies) {
				bp.remove_body(b.get());
			}
		});
	}
}
BENCHMARK(BM_BroadPhaseRegisterRemove)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

// The same through a world, which keeps its own list of bodies; removed newest first.
void BM_PhysicsRegisterRemove(benchmark::State &p_state) {
	const int count = (int)p_state.range(0);
	BroadPhaseBasic::set_as_default();
	std::vector<std::unique_ptr<StaticBody> > bodies = spaced_bodies(count);
	for (auto _ : p_state) {
		rounds(6, [&]() {
			Physics world;
			for (auto &b : bodies) {
				world.register_body(b.get());
			}
			for (int i = count - 1; i >= 0; i--) {
				world.remove_body(bodies[i].get());
			}
		});
	}
}
BENCHMARK(BM_PhysicsRegisterRemove)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

// An owner whose report of a collision takes the peer out of the world, as a
// script's contact callback deleting whatever it touches does.
class PeerRemover : public IAPI {
public:
	Physics *world = nullptr;
	PhysicsBody *peer = nullptr;
	void set(String, const Variant &) override {}
	Variant get(String) const override { return Variant(); }
	void get_property_list(List<IAPI::PropertyInfo> *) const override {}
	Variant call(String p_method, const List<Variant> &) override {
		if (p_method == "collision_notify" && world && peer) {
			world->remove_body(peer);
		}
		return Variant();
	}
};

class RemovingBall : public RigidBody {
public:
	IRef<IAPI> owner;
	IRef<IAPI> get_owner() const override { return owner; }
	explicit RemovingBall(IRef<Volume> p_volume) :
			RigidBody(p_volume, 1.0f) {}
};

// Balls in touching twos spaced apart on a line; in the timed step every
// report removes the other ball of its two, so half the bodies leave while
// the step still holds the later reports and every pair.
void BM_BodiesRemovedDuringAStep(benchmark::State &p_state) {
	const int count = (int)p_state.range(0);
	test_support::ensure_physics_store();
	BroadPhaseBasic::set_as_default();
	IRef<Volume> ball = iref_from_new<Volume>(memnew(SphereVolume(0.5f)));
	for (auto _ : p_state) {
		rounds(6, [&]() {
			p_state.PauseTiming();
			std::unique_ptr<Physics> world(new Physics);
			std::vector<std::unique_ptr<RemovingBall> > bodies;
			for (int i = 0; i < count; i++) {
				bodies.emplace_back(new RemovingBall(ball));
				Matrix4 at;
				at.load_translate((i / 2) * 4.0f + (i % 2) * 0.8f, 0, 0);
				bodies.back()->set_transform(at);
				bodies.back()->set_affected_by_gravity(false);
			}
			for (int i = 0; i < count; i++) {
				PeerRemover *remover = memnew(PeerRemover);
				remover->world = world.get();
				remover->peer = bodies[i ^ 1].get();
				bodies[i]->owner = iref_from_new<IAPI>(remover);
				world->register_body(bodies[i].get());
			}
			// The pairs are made at the end of this one.
			world->process(1.0f / 60.0f);
			p_state.ResumeTiming();
			world->process(1.0f / 60.0f);
			p_state.PauseTiming();
			benchmark::DoNotOptimize(world->get_body_list_count());
			world.reset();
			bodies.clear();
			p_state.ResumeTiming();
		});
	}
}
BENCHMARK(BM_BodiesRemovedDuringAStep)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

// A script connects one receiver that many times to one signal (every
// connection names the one Lua handler), then disconnects them newest first.
void BM_ScriptConnectionsOneSignal(benchmark::State &p_state) {
	const int count = (int)p_state.range(0);
	run_lua("bench_data = IAPIData() bench_listener = {} function bench_listener:changed() end");
	const std::string code = "local s = bench_data.property_changed_signal local ids = {} "
							 "for i = 1, " +
			std::to_string(count) +
			" do ids[i] = s:connect(bench_listener, 'changed') end "
			"for i = #ids, 1, -1 do s:disconnect(ids[i]) end";
	for (auto _ : p_state) {
		rounds(3, [&]() {
			run_lua(code);
		});
	}
	run_lua("bench_data = nil collectgarbage()");
}
BENCHMARK(BM_ScriptConnectionsOneSignal)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

// The same connections dropped oldest first, and then one by one by their
// plain method from C++ (many receivers of one signal).
struct Hearer : public SignalTarget {
	int heard = 0;
	void hear(int p_value) { heard += p_value; }
};

void BM_PlainConnectionsOneSignal(benchmark::State &p_state) {
	const int count = (int)p_state.range(0);
	std::vector<Hearer> hearers(count);
	for (auto _ : p_state) {
		rounds(25, [&]() {
			Signal<Method1<int> > signal;
			std::vector<int> ids(count);
			for (int i = 0; i < count; i++) {
				ids[i] = signal.connect(Method1<int>(&hearers[i], &Hearer::hear));
			}
			// A duplicate of each is refused.
			for (int i = 0; i < count; i++) {
				benchmark::DoNotOptimize(signal.connect(Method1<int>(&hearers[i], &Hearer::hear)));
			}
			for (int i = 0; i < count; i += 2) {
				signal.disconnect(ids[i]);
			}
			for (int i = 1; i < count; i += 2) {
				signal.disconnect(Method1<int>(&hearers[i], &Hearer::hear));
			}
		});
	}
}
BENCHMARK(BM_PlainConnectionsOneSignal)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

// Tracks added to an animation and each found again by its name.
void BM_AnimationTracks(benchmark::State &p_state) {
	const int count = (int)p_state.range(0);
	std::vector<String> names;
	for (int i = 0; i < count; i++) {
		names.push_back(String(("track" + std::to_string(i)).c_str()));
	}
	for (auto _ : p_state) {
		rounds(32, [&]() {
			Animation anim;
			for (int i = 0; i < count; i++) {
				anim.add_track(names[i]);
			}
			int sum = 0;
			for (int i = 0; i < count; i++) {
				sum += anim.get_track_index(names[i]);
			}
			benchmark::DoNotOptimize(sum);
		});
	}
}
BENCHMARK(BM_AnimationTracks)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

// The property list of a set of that many animations.
void BM_AnimationSetPropertyList(benchmark::State &p_state) {
	const int count = (int)p_state.range(0);
	AnimationSet set;
	IRef<Animation> anim = iref_from_new<Animation>(memnew(Animation));
	for (int i = 0; i < count; i++) {
		set.add_animation(String(("anim" + std::to_string(i)).c_str()), anim);
	}
	for (auto _ : p_state) {
		rounds(30, [&]() {
			List<IAPI::PropertyInfo> list;
			set.get_property_list(&list);
			benchmark::DoNotOptimize(list.size());
		});
	}
}
BENCHMARK(BM_AnimationSetPropertyList)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

// A script makes that many Ogg Vorbis streams, keeps them, then drops and collects them.
void BM_ScriptOggStreams(benchmark::State &p_state) {
	const int count = (int)p_state.range(0);
	const std::string code = "local keep = {} for i = 1, " + std::to_string(count) +
			" do keep[i] = AudioStreamOGGVorbis() end keep = nil collectgarbage()";
	for (auto _ : p_state) {
		rounds(4, [&]() {
			run_lua(code);
		});
	}
}
BENCHMARK(BM_ScriptOggStreams)->Arg(3000)->Arg(12000)->Unit(benchmark::kMillisecond);

// A broad phase a script made, given that many bodies: the engine keeps each
// body for the broad phase, one more slot of its kept set per body.
void BM_ScriptBroadPhaseKeepsBodies(benchmark::State &p_state) {
	const int count = (int)p_state.range(0);
	const std::string code = "local phase = BroadPhase:create() local bodies = {} for i = 1, " + std::to_string(count) +
			" do bodies[i] = RigidBody(SphereVolume(1), 1) end for i = 1, " + std::to_string(count) +
			" do phase:register_body(bodies[i]) end phase:delete() bodies = nil collectgarbage()";
	for (auto _ : p_state) {
		rounds(3, [&]() {
			run_lua(code);
		});
	}
}
BENCHMARK(BM_ScriptBroadPhaseKeepsBodies)->Arg(3000)->Arg(12000)->Unit(benchmark::kMillisecond);

// Nodes of a kilobyte and more a script makes and keeps, then drops: each
// creation steps the collector by its native size, and a cycle walks them all
// (two collections after: a dropped object's slot comes back in the second).
void BM_ScriptNodesKept(benchmark::State &p_state) {
	const int count = (int)p_state.range(0);
	const std::string code = "local keep = {} for i = 1, " + std::to_string(count) +
			" do keep[i] = DummyNode() end keep = nil collectgarbage() collectgarbage()";
	for (auto _ : p_state) {
		rounds(4, [&]() {
			run_lua(code);
		});
	}
}
BENCHMARK(BM_ScriptNodesKept)->Arg(3000)->Arg(12000)->Unit(benchmark::kMillisecond);

// Every element of a list read by its index, first to last and last to first.
void BM_ListIndexWalk(benchmark::State &p_state) {
	const int count = (int)p_state.range(0);
	List<int> list;
	for (int i = 0; i < count; i++) {
		list.push_back(i);
	}
	for (auto _ : p_state) {
		rounds(600, [&]() {
			long long sum = 0;
			for (int i = 0; i < count; i++) {
				sum += list[i];
			}
			for (int i = count - 1; i >= 0; i--) {
				sum += list[i];
			}
			benchmark::DoNotOptimize(sum);
		});
	}
}
BENCHMARK(BM_ListIndexWalk)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
	if (!test_support::begin_benchmarks(&argc, argv)) {
		return 1;
	}
	L = test_support::start_script_state();
	test_support::run_benchmarks();
	return 0;
}
