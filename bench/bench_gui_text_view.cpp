// The wrapped text view: a redraw that reuses the word cache, and the cache rebuilt after a resize.
#include <benchmark/benchmark.h>

#include <string>

#include "gui/containers/fixed_container.h"
#include "gui/widget_test_fixture.h"
#include "gui/widgets/text_view.h"
#include "support/bench_main.h"

using GUI::Point;

namespace {

// About 4 KB of words of varied length in a view of 300 x 600.
struct Page {
	GUI::FixedContainer *root = memnew(GUI::FixedContainer);
	widget_test::Gui g{ 320, 600, root };
	GUI::TextView *view = nullptr;
	Page() {
		g.painter.recording = false;
		std::string text;
		uint32_t seed = 7;
		while (text.size() < 4096) {
			seed = seed * 1103515245u + 12345u;
			text += std::string(1 + (seed >> 16) % 9, 'a' + (char)((seed >> 8) % 26));
			text += (seed >> 24) % 17 == 0 ? "\n" : " ";
		}
		view = memnew(GUI::TextView(String(text.c_str())));
		view->set_resizeable(false);
		root->add_frame(view, Point(), Point(300, 600));
		g.layout();
		g.draw();
	}
};

void BM_TextViewRedraw(benchmark::State &state) {
	Page p;
	for (auto _ : state) {
		p.view->draw(Point(), Point(300, 600), GUI::Rect(Point(), Point(300, 600)));
	}
}
BENCHMARK(BM_TextViewRedraw);

void BM_TextViewRewrapAfterResize(benchmark::State &state) {
	Page p;
	for (auto _ : state) {
		p.view->resize(Point(300, 600));
		p.view->regenerate_word_cache();
	}
}
BENCHMARK(BM_TextViewRewrapAfterResize);

} // namespace

int main(int argc, char **argv) {
	return test_support::benchmark_main(argc, argv);
}
