// A whole build of a generated module: 2,000 IL function blocks of about 115
// lines each (about 230,000 IL lines), one function they all call and one
// task program that calls every block. Only CPlcModulePreprocessor::Execute
// is timed; reading the module text is not.
//
// Options besides Google Benchmark's own:
//   --large               also run the module of 20,000 blocks (ten times the size)
//   --write_module=FILE   write the module text (UTF-8) to FILE and exit
//   --blocks=N            the number of blocks --write_module writes (2,000 unless given)
//
// The instruction count and the peak memory of a whole build, reading
// included, are measured on plcc with the written file (release build):
//   bench_build_module --write_module=/tmp/module.st
//   valgrind --tool=callgrind plcc build /tmp/module.st
//   /usr/bin/time -v plcc build /tmp/module.st
//
// Measured on the 2,000-block module (2.2 MB, 236,000 lines), release build.
// plcc reads its bundled standard library first; the figures are taken with
// --no-stdlib, so that they compare with the earlier ones (with the library:
// 5.79 G before the third column's changes, about 5.4 G after, and about 5 MB more).
// The first round's "after" was taken before other changes reached main; at
// the start of the second round main measured 5.70 G (build) and 0.98 G (check),
// at the start of the third it measured what the round 2 column shows.
//                                        before      round 1     round 2     round 3
//   instructions, whole plcc build       8.82 G      5.61 G      5.35 G      4.60 G
//     CPlcModulePreprocessor::Execute    7.22 G      4.23 G      3.98 G      3.45 G
//     of which the IL line parse         6.09 G      3.63 G      3.38 G      2.95 G
//     macro process made per unit        0.40 G      0.006 G     0.006 G     0.007 G
//     reading the module text            0.89 G      0.80 G      0.79 G      0.75 G
//     destroying the module              0.64 G      0.51 G      0.51 G      0.36 G
//   instructions, plcc check             0.99 G      0.89 G      0.88 G      0.81 G
//   peak resident memory, plcc build     537 MB      399 MB      400 MB      247 MB
//   peak resident memory, plcc check     125 MB      118 MB      118 MB      90 MB
//   sizeof(CPlcInstr), sizeof(CPlcOprRef) 584, 576  376, 368    376, 368    232, 224
// (Round 2's whole-build figure is 4.83 G measured with plcc leaving its
// modules to the end of the process; plcc destroys them, which adds the
// destruction's 0.51 G back.)
// The 20,000-block module (22 MB), wall time on a loaded machine:
//   plcc build                           27.8 s, 5.6 GB    16.0 s, 4.2 GB    13.8 s, 4.2 GB    6.4 s, 2.4 GB
//   plcc check                           2.7 s, 1.16 GB    1.9 s, 1.08 GB    2.6 s, 1.08 GB    1.2 s, 0.79 GB
// Round 3 beside the 2,000-block module under the same load: plcc build
// 10.6 times its time (0.60 s) and 9.7 times its memory, plcc check 9.9 and
// 8.8 times; the round 2 build in the same conditions took 18.5 s and 4.2 GB
// for 20,000 blocks against 1.30 s and 400 MB for 2,000 (14 times the time).

// Round 4, measured the same way (2,000 blocks, --no-stdlib; round 3's
// figure in brackets):
//   instructions, whole plcc build       2.58 G   (4.60 G); 2.61 G with the library
//     CPlcModulePreprocessor::Execute    1.89 G   (3.45 G)
//     of which the IL line parse         1.67 G   (2.95 G)
//     reading the module text            0.38 G   (0.75 G)
//     destroying the module              0.26 G   (0.36 G)
//   instructions, plcc check             0.44 G   (0.81 G)
//   peak resident memory, plcc build     149.8 MB (247 MB); 151.6 MB with the library
//   peak resident memory, plcc check     71 MB    (90 MB)
//   sizeof(CPlcInstr), sizeof(CPlcOprRef) 144, 128 (232, 224)
//   heap allocations, whole plcc build   1.38 M   (3.12 M)
// The whole-build count moves by up to about 40 M between changes that do
// not touch the build's work, as glibc's malloc_consolidate happens to run
// more or less often with another heap layout. The 20,000-block module, on an idle
// machine: plcc build 5.2 s and 1.42 GB (9.0 and 9.5 times the 2,000-block
// module's 0.58 s and 150 MB), plcc check 1.08 s and 600 MB (7.2 and 8.4
// times).

// Round 5, measured the same way (round 4's figure in brackets):
//   instructions, whole plcc build       2.18 G   (2.58 G); 2.21 G with the library
//     CPlcModulePreprocessor::Execute    1.58 G   (1.89 G)
//     of which the IL line parse         1.37 G   (1.67 G)
//     reading the module text            0.30 G   (0.38 G)
//     destroying the module              0.26 G   (0.26 G)
//   instructions, plcc check             0.35 G   (0.44 G)
//   peak resident memory, plcc build     140.4 MB (149.8 MB); 142.1 MB with the library
//   peak resident memory, plcc check     47.6 MB  (71 MB); 49.4 MB with the library
//   bench_ilparse, one run under callgrind, set-up included
//                                        1.43 G   (1.82 G)
//   sizeof(CPlcOprRef), sizeof(CPlcVar)  120, 328 (128, 384)
// A plcc run that does nothing takes 12 MB and 40 M instructions; a program
// that does nothing but link GraphicsMagick++ (the picture layer) takes
// 10.7 MB and 39 M, against 1.2 MB without it: the image libraries' loading
// and start-up.
// The 20,000-block module on a loaded machine: plcc build 5.8 s and 1.33 GB
// (about 8 and 9.5 times the 2,000-block module), plcc check 1.1 s and 368 MB
// (about 10 and 7.7 times).

// Round 6, measured the same way (round 5's figure in brackets):
//   instructions, whole plcc build       1.45 G   (2.18 G); 1.48 G with the library (2.21 G)
//     CPlcModulePreprocessor::Execute    1.02 G   (1.58 G)
//     of which the IL line parse         0.84 G   (1.37 G)
//     reading the module text            0.27 G   (0.30 G)
//     destroying the module              0.12 G   (0.26 G)
//   instructions, plcc check             0.32 G   (0.35 G)
//   peak resident memory, plcc build     132.5 MB (140.4 MB); 134.4 MB with the library
//   peak resident memory, plcc check     47.5 MB  (47.6 MB); 49.3 MB with the library
//   bench_ilparse, one run under callgrind, set-up included
//                                        1.16 G   (1.43 G); its timed loop 0.83 G (1.10 G)
//   heap allocations from malloc         0.46 M   (1.30 M): instructions, operand
//                                        references, constants and list nodes come
//                                        from fixed-size pools (platform/FixedPool.h)
// The IL handler now checks the first token of the label, operand-list,
// date-and-time and path-element tables, and tells the engine which table
// callbacks it has work for, so that most of its table attempts are not heard.
// The 20,000-block module, on a lightly loaded machine: plcc build 4.7 s and
// 1.25 GB (10.0 and 9.4 times the 2,000-block module's 0.47 s and 132 MB),
// plcc check 1.3 s and 366 MB (10.8 and 7.7 times). bench_ilparse measures
// about 11 to 12 MB/s of IL text against main's 10 in the same minute.
// Round 7, measured the same way (round 6's figure in brackets):
//   instructions, whole plcc build       1.43 G   (1.45 G); 1.48 G with the library (1.48 G)
//     CPlcModulePreprocessor::Execute    1.01 G   (1.02 G)
//     of which the IL line parse         0.83 G   (0.84 G)
//     reading the module text            0.27 G   (0.27 G)
//     destroying the module              0.11 G   (0.12 G)
//   instructions, plcc check             0.32 G   (0.32 G)
//   peak resident memory, plcc build     132.4 MB (132.5 MB); 134.3 MB with the library
//   peak resident memory, plcc check     47.5 MB  (47.5 MB); 49.5 MB with the library
//   bench_ilparse, one run under callgrind, set-up included
//                                        1.15 G   (1.16 G); its timed loop 0.82 G (0.83 G)
// This round was about waiting for memory, not instructions: bench_ilparse's
// time went mostly to loads that missed the caches (hash tables of texts and
// identifiers grown large by its distinct names, the data of tokens written
// long before the parse reads them, objects touched again only when they are
// destroyed). The tokenizer's slots and the identifier table keep hash bits
// beside each entry, so that other entries are told apart without a read of
// their texts, and the tokenizer sizes its storage from the last cut; the
// engine, the pragma handler, the fixed-size pools and the object lists fetch
// ahead what they will read next (platform/Prefetch.h).
// bench_ilparse, the two builds in alternation on a quiet machine: 79 to 113 ms
// per iteration, 24.8 to 35.3 MB/s of IL text, against round 6's 136 to 151 ms,
// 18.5 to 20.5 MB/s (0.58 to 0.79 of its time). The machine's speed varies
// widely from one hour to the next; on a loaded machine both are slower.
// The 20,000-block module: plcc build 4.35 s and 1.25 GB (10.9 and 9.4 times
// the 2,000-block module's 0.40 s and 132 MB), plcc check 0.85 s and 367 MB
// (8.5 and 7.7 times).
// Peak memory, later: an instruction's one operand held in place of an
// operand array, source positions 8 bytes smaller (their flags in a
// pointer's low bits), an operand reference's rarely set parts in the
// object's side block, the threads' list texts per unit kept as UTF-8:
//   bench_build_module --write_module=/tmp/module.st
//   /usr/bin/time -v plcc build /tmp/module.st --no-stdlib [-j 1]
// 127.8 -> 111.2 MB with -j 1, 135.0 -> 119.2 MB at the default -j (15
// cores). The ST module's figures, with the breakdown of the peak, are in
// build_st_module.cpp.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "GeneratedModule.h"
#include "build/PlcModulePreprocessor.h"
#include "build/PlcOperator.h"
#include "core/PlcErrors.h"
#include "core/PlcModule.h"
#include "core/PlcResource.h"
#include "parse/PPlcModule.h"
#include "platform/CString.h"
#include "platform/CodeParser.h"

namespace {

using bench::GeneratedModule;
using bench::kBlocks;
constexpr int kLargeBlocks = 20000;

GeneratedModule Build(int blocks) { return bench::BuildModule(blocks); }

const GeneratedModule& Generate(int blocks) {
  static const GeneratedModule small = Build(kBlocks);
  if (blocks == kBlocks) return small;
  static const GeneratedModule large = Build(kLargeBlocks);
  return large;
}

struct Loaded {
  CPlcModule module{L"BENCH", PLCMODULE_STANDARD};
  CPlcResource resource;
  CMsgParser sink;
  CPlcErrors errors;
};

void BM_ExecuteGeneratedModule(benchmark::State& state) {
  const GeneratedModule& generated = Generate(static_cast<int>(state.range(0)));
  bool ok = true;
  for (auto _ : state) {
    state.PauseTiming();
    auto loaded = std::make_unique<Loaded>();
    {
      CPPlcModule reader;
      reader.SetModule(&loaded->module);
      reader.SetResource(&loaded->resource);
      reader.SetMsgParser(&loaded->sink);
      reader.SetErrors(&loaded->errors);
      ok = reader.PreProcessPlcString(generated.text.c_str(), L"bench.st") && ok;
    }
    state.ResumeTiming();
    CPlcModulePreprocessor driver(&loaded->module, &loaded->errors, &CPlcOperator::GetOperators());
    ok = driver.Execute(false) && ok;
    benchmark::DoNotOptimize(loaded->module.GetBuildSet().GetBuildOrder().GetCount());
    state.PauseTiming();
    loaded.reset();
    state.ResumeTiming();
  }
  if (!ok) state.SkipWithError("the generated module did not build");
  state.counters["IL lines"] = static_cast<double>(generated.lines);
  state.counters["lines/s"] =
      benchmark::Counter(static_cast<double>(generated.lines), benchmark::Counter::kIsIterationInvariantRate);
}

bool WriteModule(const char* path, int blocks) {
  const GeneratedModule module = Build(blocks);
  std::string utf8;
  utf8.reserve(module.text.size());
  for (wchar_t c : module.text) utf8 += static_cast<char>(c);  // the generated text is ASCII
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(utf8.data(), 1, utf8.size(), file) == utf8.size();
  return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
  bool large = false;
  const char* writePath = nullptr;
  int blocks = kBlocks;
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (i > 0 && arg == "--large") {
      large = true;
    } else if (i > 0 && arg.starts_with("--write_module=")) {
      writePath = argv[i] + std::strlen("--write_module=");
    } else if (i > 0 && arg.starts_with("--blocks=")) {
      blocks = std::atoi(argv[i] + std::strlen("--blocks="));
    } else {
      rest.push_back(argv[i]);
    }
  }
  if (writePath != nullptr) {
    if (blocks <= 0 || !WriteModule(writePath, blocks)) {
      std::fprintf(stderr, "cannot write the module to %s\n", writePath);
      return 1;
    }
    return 0;
  }
  auto* bench = benchmark::RegisterBenchmark("BM_ExecuteGeneratedModule", BM_ExecuteGeneratedModule);
  bench->Arg(kBlocks)->Unit(benchmark::kMillisecond)->Iterations(3);
  if (large) bench->Arg(kLargeBlocks)->Iterations(1);
  int restCount = static_cast<int>(rest.size());
  benchmark::Initialize(&restCount, rest.data());
  if (benchmark::ReportUnrecognizedArguments(restCount, rest.data())) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
