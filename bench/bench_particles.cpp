// Particle nodes per frame: 10,000 live particles simulated, and simulated and recorded as quads for the renderer, with the heap allocations of each frame.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <atomic>
#include <vector>

#include "render/spatial_indexer.h"
#include "scene/main/scene_main_loop.h"
#include "scene/nodes/camera_node.h"
#include "scene/nodes/particle_system_node.h"
#include "support/bench_scene_main.h"
#include "support/fake_renderer.h"
#include "support/heap_count.h"

namespace {

// The pool size, emission rate, quad storage and items counted per frame all take this number, so
// they change together.
const int PARTICLES = 10000;

// Keeps every quad it is given in storage sized once, as a render list does.
class RecordingRenderer : public test_support::FakeRenderer {
public:
	struct Quad {
		Vector3 vertices[4];
		Color color;
		float uvs[8];
	};
	std::vector<Quad> quads;
	size_t used = 0;

	// Sized here, before a benchmark starts counting, so that recording a quad never grows the
	// vector and adds no allocation to a frame.
	RecordingRenderer() { quads.resize(PARTICLES); }
	void render_primitive(int p_points, const Vector3 *p_vertices, const Vector3 *, const Vector3 *, const Color *p_colors,
			const float *p_uvs) override {
		// A full store or a primitive without four points is dropped silently, so used never
		// passes PARTICLES.
		if (used >= quads.size() || p_points != 4) {
			return;
		}
		Quad &q = quads[used++];
		for (int i = 0; i < 4; i++) {
			q.vertices[i] = p_vertices[i];
		}
		// The first corner's colour stands for the whole quad; a null colour or coordinate array
		// leaves a default colour or zeros.
		q.color = p_colors ? p_colors[0] : Color();
		for (int i = 0; i < 8; i++) {
			q.uvs[i] = p_uvs ? p_uvs[i] : 0;
		}
	}
	IRef<Material> get_indicator_material() override { return IRef<Material>(); }
};

// A node whose pool holds exactly PARTICLES, all alive and never dying, with
// every acceleration in use.
IRef<ParticleSystemNode> full_node() {
	IRef<ParticleSystemNode> n = iref_from_new<ParticleSystemNode>(memnew(ParticleSystemNode));
	n->set("max_particles", PARTICLES);
	n->set("systems/0/energy_min", 0.0);
	n->set("systems/0/energy_max", 0.0);
	n->set("systems/0/spread", 0.8);
	n->set("systems/0/gravity_max", 0.3);
	n->set("systems/0/tang_acc_min", -1.0);
	n->set("systems/0/tang_acc_max", 1.0);
	// Rate and pool size match, so the one long update below covers a full pool: 10,000 × 1.0 =
	// 10,000.
	n->set("systems/0/emission_rate", (double)PARTICLES);
	n->update(1.0f);
	return n;
}

void report(benchmark::State &p_state, uint64_t p_allocations) {
	p_state.SetItemsProcessed(p_state.iterations() * PARTICLES);
	// Divided as doubles, so a rare allocation still shows: 5 over 1,000 frames gives 0.005, not
	// 0.
	p_state.counters["allocations_per_frame"] =
			benchmark::Counter((double)p_allocations / (double)p_state.iterations());
}

void BM_ParticleSimulation(benchmark::State &state) {
	IRef<ParticleSystemNode> n = full_node();
	// Read after full_node(), which keeps the node's setup and first filling out of the count.
	uint64_t before = heap_allocations.load();
	for (auto _ : state) {
		n->update(0.016f);
	}
	report(state, heap_allocations.load() - before);
	benchmark::DoNotOptimize(n->get_active_count());
}
BENCHMARK(BM_ParticleSimulation);

void BM_ParticleSimulationAndRecording(benchmark::State &state) {
	RecordingRenderer *renderer = memnew(RecordingRenderer);
	SceneMainLoop *loop = memnew(SceneMainLoop);
	{
		IRef<CameraNode> camera = iref_from_new<CameraNode>(memnew(CameraNode));
		loop->set_current_camera(camera);
		IRef<ParticleSystemNode> n = full_node();
		SpatialRenderData data;
		uint64_t before = heap_allocations.load();
		for (auto _ : state) {
			n->update(0.016f);
			// Rewinds the store without freeing it. Otherwise, once used reached 10,000, later
			// frames would drop their quads and the copying would go untimed.
			renderer->used = 0;
			n->draw(data);
		}
		report(state, heap_allocations.load() - before);
		benchmark::DoNotOptimize(renderer->used);
	}
	// The block above has ended, so its references to the camera and node are released before the
	// loop and renderer go.
	memdelete(loop);
	memdelete(renderer);
}
BENCHMARK(BM_ParticleSimulationAndRecording);

} // namespace

int main(int argc, char **argv) {
	return test_support::scene_benchmark_main(argc, argv);
}
