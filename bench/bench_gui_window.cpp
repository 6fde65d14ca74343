// The window's frame step: queueing and merging update rectangles, and a check_for_updates that repaints a few small areas of a screen full of widgets.
#include <benchmark/benchmark.h>

#include "gui/window_test_support.h"
#include "support/bench_main.h"

using GUI::Point;
using namespace window_test;

namespace {

// A screen of 20 x 15 widgets, each 40 x 40.
struct Screen {
	Gui g{ 800, 600 };
	std::vector<Probe *> cells;
	Screen() {
		g.painter.recording = false;
		for (int y = 0; y < 15; y++) {
			for (int x = 0; x < 20; x++) {
				cells.push_back(g.probe("", rect(x * 40, y * 40, 40, 40), GUI::FOCUS_NONE));
			}
		}
		g.flush();
	}
};

void BM_QueueScatteredRectangles(benchmark::State &state) {
	Screen s;
	uint32_t seed = 1;
	for (auto _ : state) {
		for (int i = 0; i < state.range(0); i++) {
			seed = seed * 1103515245u + 12345u;
			int x = (int)((seed >> 8) % 780);
			int y = (int)((seed >> 18) % 580);
			s.g.root.update(rect(x, y, 8, 8));
		}
		state.PauseTiming();
		s.g.flush();
		state.ResumeTiming();
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_QueueScatteredRectangles)->Arg(16)->Arg(128);

void BM_FrameRepaintingFewWidgets(benchmark::State &state) {
	Screen s;
	size_t next = 0;
	for (auto _ : state) {
		for (int i = 0; i < state.range(0); i++) {
			s.cells[next]->update();
			next = (next + 37) % s.cells.size();
		}
		s.g.flush();
	}
}
BENCHMARK(BM_FrameRepaintingFewWidgets)->Arg(1)->Arg(8);

void BM_IdleFrame(benchmark::State &state) {
	Screen s;
	for (auto _ : state) {
		s.g.flush();
	}
}
BENCHMARK(BM_IdleFrame);

// What a frame would cost if every frame drew everything.
void BM_FullRedraw(benchmark::State &state) {
	Screen s;
	for (auto _ : state) {
		s.g.root.redraw_all();
	}
}
BENCHMARK(BM_FullRedraw);

} // namespace

int main(int argc, char **argv) {
	return test_support::benchmark_main(argc, argv);
}
