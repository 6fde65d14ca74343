// GUI layout and timer benchmarks: a box of boxes laid out again and again, a grid of many cells, and a poll over a full timer table.
#include <benchmark/benchmark.h>

#include "gui/base/skin.h"
#include "gui/base/window.h"
#include "gui/containers/box_container.h"
#include "gui/containers/grid_container.h"
#include "gui/gui_test_support.h"
#include "gui_bindings/gui_timer.h"
#include "os/memory.h"
#include "support/fake_time.h"
#include "support/bench_main.h"

namespace {

void BM_NestedBoxLayout(benchmark::State &state) {
	const int rows = (int)state.range(0);
	GUI::Skin skin;
	// No painter: the containers lay out without style-box margins.
	GUI::Window window(nullptr, nullptr, &skin);
	GUI::VBoxContainer *column = memnew(GUI::VBoxContainer);
	window.set_root_frame(column);
	for (int r = 0; r < rows; r++) {
		GUI::HBoxContainer *row = memnew(GUI::HBoxContainer);
		column->add_frame(row, r % 3);
		for (int c = 0; c < 8; c++) {
			row->add_frame(memnew(BlockWidget(GUI::Point(5 + c, 3 + r % 4))), c % 2);
		}
	}
	int width = 640;
	for (auto _ : state) {
		width = width == 640 ? 639 : 640;
		window.set_size(GUI::Point(width, 480));
	}
	state.SetItemsProcessed(state.iterations() * rows * 9);
}
BENCHMARK(BM_NestedBoxLayout)->Arg(10)->Arg(100);

void BM_GridLayout(benchmark::State &state) {
	const int cells = (int)state.range(0);
	GUI::Skin skin;
	// No painter: the containers lay out without style-box margins.
	GUI::Window window(nullptr, nullptr, &skin);
	GUI::GridContainer *grid = memnew(GUI::GridContainer(6));
	window.set_root_frame(grid);
	for (int i = 0; i < cells; i++) {
		grid->add_frame(memnew(BlockWidget(GUI::Point(4 + i % 5, 2 + i % 3))), i % 2 == 0, i % 7 == 0);
	}
	window.set_size(GUI::Point(640, 480));
	int width = 640;
	for (auto _ : state) {
		width = width == 640 ? 639 : 640;
		window.set_size(GUI::Point(width, 480));
	}
	state.SetItemsProcessed(state.iterations() * cells);
}
BENCHMARK(BM_GridLayout)->Arg(60)->Arg(600);

struct Sink : public SignalTarget {
	long long fired = 0;
	void fire() { fired++; }
};

void BM_PollFullTimerTable(benchmark::State &state) {
	// One millisecond later at every reading: the service reads the clock once a poll.
	test_support::FakeTime clock(1000);
	GUI_Timer *timers = memnew(GUI_Timer);
	Sink sink;
	for (int i = 0; i < GUI_Timer::MAX_TIMERS; i++) {
		timers->create_timer(Method(&sink, &Sink::fire), 1 + i % 16);
	}
	for (auto _ : state) {
		timers->poll();
	}
	state.counters["firings_per_poll"] = benchmark::Counter((double)sink.fired / (double)state.iterations());
	memdelete(timers);
}
BENCHMARK(BM_PollFullTimerTable);

} // namespace

int main(int argc, char **argv) {
	return test_support::benchmark_main(argc, argv);
}
