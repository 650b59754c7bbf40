// Transitive closure and order of a dependency matrix: a chain of N function
// blocks, each depending on the next one by index (every row reaches all later
// rows), and N blocks that each depend on a few earlier ones.
//
// The matrices written into the Deps list file (n lines of n cells each) of
// `plcc build st2000.st --il --order --lists DIR` (st2000.st from
// gen_st_module.py; callgrind, release build): DumpMatrix 566 M -> 16 M
// instructions once each line is built as UTF-8 bytes in one reused buffer
// (cells filled with '.' and the set bits marked) instead of a wide append per
// cell, a format per line and a wide-to-UTF-8 copy of every line.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "build/PlcDependency.h"
#include "core/PlcObjList.h"
#include "core/PlcObject.h"

namespace {

class BenchObject : public CPlcObject {
 public:
  explicit BenchObject(const std::wstring& name) {
    SetObjectType(PLCOBJ_FB);
    SetName(name.c_str());
  }
  CPlcObject* CreateCopy() const override { return new BenchObject(*this); }
};

struct Graph {
  std::vector<std::unique_ptr<BenchObject>> objects;
  CPlcDependencyMap map;
  explicit Graph(int n, bool chain) {
    for (int i = 0; i < n; ++i) objects.push_back(std::make_unique<BenchObject>(L"F" + std::to_wstring(i)));
    for (int i = 0; i < n; ++i) {
      auto* node = new CPlcDependencyNode(objects[i].get());
      map.Insert(node);
      if (chain) {
        if (i + 1 < n) node->AddDependency(objects[i + 1].get());
      } else {
        for (int k = 1; k <= 3 && i - k * 7 >= 0; ++k) node->AddDependency(objects[i - k * 7].get());
      }
    }
  }
};

void Close(benchmark::State& state, bool chain) {
  const Graph graph(static_cast<int>(state.range(0)), chain);
  for (auto _ : state) {
    CPlcDependencyMatrix matrix(graph.map, nullptr, L"POU");
    benchmark::DoNotOptimize(matrix.Build());
    CPlcObjList order(true, false, nullptr);
    benchmark::DoNotOptimize(matrix.ComputeOrder(order));
  }
  state.SetComplexityN(state.range(0));
}

void BM_DependencyChain(benchmark::State& state) { Close(state, true); }
void BM_DependencyFanIn(benchmark::State& state) { Close(state, false); }

BENCHMARK(BM_DependencyChain)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_DependencyFanIn)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
