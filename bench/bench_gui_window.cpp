// The window's frame step: queueing and merging update rectangles, and a check_for_updates that repaints a few small areas of a screen full of widgets, beside a plain recursive pass drawing the same rectangles.
#include <benchmark/benchmark.h>

#include <vector>

#include "gui/window_test_support.h"
#include "support/bench_main.h"
#include "support/bench_ratio.h"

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

// The anchor: the same rectangles drawn by a plain recursive pass through the
// same painter, each node pushing its local rectangle and clip and filling
// itself, with nothing queued, merged or looked up.
struct PlainNode {
	GUI::Rect rect;
	GUI::Color fill;
	std::vector<PlainNode> children;
};

PlainNode plain_screen() {
	PlainNode root{ rect(0, 0, 800, 600), GUI::Color(40, 40, 40), {} };
	for (int y = 0; y < 15; y++) {
		for (int x = 0; x < 20; x++) {
			root.children.push_back(PlainNode{ rect(x * 40, y * 40, 40, 40), GUI::Color(90, 90, 90), {} });
		}
	}
	return root;
}

void plain_draw(GUI::Painter &p_painter, const PlainNode &p_node) {
	p_painter.push_local_rect(p_node.rect);
	p_painter.push_clip_rect(GUI::Rect(GUI::Point(), p_node.rect.size));
	p_painter.draw_fill_rect(GUI::Point(), p_node.rect.size, p_node.fill);
	for (const PlainNode &child : p_node.children) {
		plain_draw(p_painter, child);
	}
	p_painter.pop_clip_rect();
	p_painter.pop_local_rect();
}

void BM_FullRedraw_PlainPass(benchmark::State &state) {
	Screen s;
	PlainNode root = plain_screen();
	for (auto _ : state) {
		plain_draw(s.g.painter, root);
		s.g.painter.update_screen();
	}
}
BENCHMARK(BM_FullRedraw_PlainPass);

// A few cells drawn again by the plain pass: each over the background under it.
void BM_FrameRepaintingFewWidgets_PlainPass(benchmark::State &state) {
	Screen s;
	PlainNode root = plain_screen();
	size_t next = 0;
	for (auto _ : state) {
		for (int i = 0; i < state.range(0); i++) {
			const PlainNode &cell = root.children[next];
			PlainNode under{ cell.rect, root.fill, {} };
			plain_draw(s.g.painter, under);
			plain_draw(s.g.painter, cell);
			s.g.painter.update_screen_rect(cell.rect);
			next = (next + 37) % root.children.size();
		}
	}
}
BENCHMARK(BM_FrameRepaintingFewWidgets_PlainPass)->Arg(1)->Arg(8);

} // namespace

int main(int argc, char **argv) {
	if (!test_support::begin_benchmarks(&argc, argv)) {
		return 1;
	}
	test_support::run_benchmarks_with_ratios([](test_support::RatioChecks &p_checks) {
		p_checks.at_most("full redraw / plain recursive pass", "BM_FullRedraw", "BM_FullRedraw_PlainPass", 0);
		p_checks.at_most("frame repainting 1 widget / plain pass", "BM_FrameRepaintingFewWidgets/1", "BM_FrameRepaintingFewWidgets_PlainPass/1", 0);
		p_checks.at_most("frame repainting 8 widgets / plain pass", "BM_FrameRepaintingFewWidgets/8", "BM_FrameRepaintingFewWidgets_PlainPass/8", 0);
	});
	return 0;
}
