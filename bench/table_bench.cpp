// The table grid on a price list: 100,000 rows of 8 columns (number, text,
// unit and five prices; string and picture cells) in a program table at
// 1280 x 800, offscreen. Reports the heap a RowLimit of 100,000 adds over 10
// rows (bar: 64 KB, nothing per row) and the median time of page moves,
// thumb jumps and jumps to the last and first page, each with its repaint
// (bar: 5 ms); the same once more with 320,000 rows of which every third is
// hidden. With TABLE_BENCH_NO_SCROLLBARS=1 the table runs without its
// scroll bars, which times the grid alone: the window system's scroll bars
// repaint their thumb on every move. The end prints each move's median of
// its 200 by wall and CPU time with the range and the system calls per move
// (the file layer's and the whole process's reads and writes) against the
// bar.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/referencetimes.h"
#include "forms/tableopt.h"
#include "forms/widtcpic.h"
#include "platform/application.h"
#include "platform/io/application_hooks.h"
#include "platform/form.h"

namespace {

using namespace forms;

constexpr double kBarMs = 5.0;
constexpr size_t kBarHeap = 64 * 1024;

struct Article {
  int32_t number;
  std::string text, unit;
  double prices[5];
};

// A form's table answering its cells from the price list.
class TPriceTable : public TWIDTable {
 public:
  TPriceTable(plat::Component* owner, const std::vector<Article>& list) : TWIDTable(owner), list_(list) {}
  std::string tbGetCellString(int32_t row, int32_t col) override {
    if (row == 0) return {};
    const Article& a = list_[(row - 1) % list_.size()];  // the list again past its end
    char buf[32];
    switch (col) {
      case 0:
        std::snprintf(buf, sizeof buf, "%6d", a.number);
        return buf;
      case 1:
        return a.text;
      case 2:
        return a.unit;
      default:
        std::snprintf(buf, sizeof buf, "%10.2f", a.prices[col - 3]);
        return buf;
    }
  }

 private:
  const std::vector<Article>& list_;
};

const std::vector<Article>& PriceList() {
  static const std::vector<Article> list = [] {
    std::vector<Article> v(100000);
    for (int i = 0; i < 100000; ++i) {
      v[i].number = i + 1;
      v[i].text = "Artikel " + std::to_string(i + 1) + " Kupferrohr 15 mm";
      v[i].unit = i % 3 ? "Stk" : "m";
      for (int p = 0; p < 5; ++p) v[i].prices[p] = (i % 997) * 1.25 + p;
    }
    return v;
  }();
  return list;
}

struct Grid {
  plat::Form form{nullptr};
  TWidController* controller = new TWidController(&form);
  TPriceTable* table = new TPriceTable(&form, PriceList());
  Grid(int32_t rows, bool everyThirdHidden) {
    form.setClientSize(1280, 800);
    table->setParent(&form);
    table->setBounds(0, 0, 1280, 800);
    table->SetColCount(8);
    if (getenv("TABLE_BENCH_NO_SCROLLBARS")) table->SetScrollBars(TWidScrollBars::None);
    table->SetLockedCols(0);
    auto* number = new TWIDTCPictureField(&form);
    auto* text = new TWidTCString(&form);
    auto* price = new TWIDTCPictureField(&form);
    auto* heads = new TWidTCColHead(&form);
    heads->SetShowLetters(false);
    heads->SetHeadings({"Nummer", "Bezeichnung", "ME", "EK", "VK1", "VK2", "VK3", "VK4"});
    const int widths[] = {80, 420, 60, 144, 144, 144, 144, 144};
    for (int c = 0; c < 8; ++c) {
      table->Columns().Items(c)->SetWidth(widths[c]);
      table->Columns().Items(c)->SetDefaultCell(c == 0  ? static_cast<TWidBaseTableCell*>(number)
                                                : c < 3 ? static_cast<TWidBaseTableCell*>(text)
                                                        : price);
    }
    table->SetLockedRowsCell(heads);
    table->Rows().SetDefaultHeight(20);
    table->SetRowLimit(rows);
    if (everyThirdHidden)
      for (int32_t r = 3; r < std::min(rows, 320000); r += 3) table->Rows().SetHidden(r, true);
    form.show();
    table->setFocus();
    plat::ProcessMessages();
  }
};

// The step of a move on the table of the state's rows.
std::string StepName(const char* move, benchmark::State& state) {
  return std::string(move) + (state.range(1) ? ", 320,000 rows" : ", 100,000 rows");
}

// Runs `op` with its repaint, each run recorded as the step `step`.
template <class Op>
void Timed(benchmark::State& state, Grid& g, const std::string& step, Op op) {
  for (auto _ : state) {
    const bench::StepStart start(bench::Counting::WholeProcess);
    op();
    g.table->flushPaint();
    bench::Record(step, start);
  }
  const double median = bench::SpreadOf(step, &bench::Sample::wall).median * 1e3;
  state.counters["median_ms"] = median;
  state.counters["bar_ms"] = kBarMs;
  state.counters["within_bar"] = median <= kBarMs ? 1 : 0;
}

void Heap(benchmark::State& state) {
  size_t added = 0;
  for (auto _ : state) {
    plat::Form form(nullptr);
    new TWidController(&form);
    auto* table = new TWIDTable(&form);
    table->setBounds(0, 0, 1280, 800);
    const size_t before = mallinfo2().uordblks;
    table->SetRowLimit(100000);
    added = mallinfo2().uordblks - std::min(before, mallinfo2().uordblks);
  }
  state.counters["heap_bytes"] = static_cast<double>(added);
  state.counters["bar_bytes"] = kBarHeap;
  state.counters["within_bar"] = added <= kBarHeap ? 1 : 0;
}
BENCHMARK(Heap)->Iterations(3);

void PageDownUp(benchmark::State& state) {
  Grid g(state.range(0), state.range(1));
  bool down = true;
  int n = 0;
  Timed(state, g, StepName("page down and up", state), [&] {
    g.table->ProcessCommand(down ? ccNextPage : ccPrevPage);
    if (++n % 20 == 0) down = !down;
  });
}
BENCHMARK(PageDownUp)->Args({100000, 0})->Args({320000, 1})->Iterations(200);

void ThumbJump(benchmark::State& state) {
  Grid g(state.range(0), state.range(1));
  std::mt19937 rng(7);
  const int max = g.table->View().VertRange().max;
  Timed(state, g, StepName("thumb jump", state),
        [&] { g.table->onVScroll(plat::ScrollCode::ThumbPosition, static_cast<int>(rng() % (max + 1))); });
}
BENCHMARK(ThumbJump)->Args({100000, 0})->Args({320000, 1})->Iterations(200);

void LastAndFirstPage(benchmark::State& state) {
  Grid g(state.range(0), state.range(1));
  bool last = true;
  Timed(state, g, StepName("last and first page", state), [&] {
    g.table->ProcessCommand(last ? ccLastPage : ccFirstPage);
    last = !last;
  });
}
BENCHMARK(LastAndFirstPage)->Args({100000, 0})->Args({320000, 1})->Iterations(200);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  plat::ApplicationHost host(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("\nThe table grid, each move with its repaint:\n");
  for (const char* move : {"page down and up", "thumb jump", "last and first page"})
    for (const char* rows : {", 100,000 rows", ", 320,000 rows"}) {
      const std::string step = std::string(move) + rows;
      if (!bench::Samples()[step].empty()) bench::PrintBar(step.c_str(), step, kBarMs * 1e-3);
    }
  return 0;
}
