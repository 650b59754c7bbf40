// The build of a generated ST module on 1, 2, 4 and 8 threads
// (CPlcModulePreprocessor::SetThreadCount, plcc build -j N). The module is
// the file RK_BENCH_ST_MODULE names, written by gen_st_module.py:
//
//   python3 bench/gen_st_module.py 20000 > st20000.st
//   RK_BENCH_ST_MODULE=st20000.st build-rel/bench/bench_build_threads
//
// The time of an iteration is the wall time of the unit phase: from the
// progress text the driver shows before the task links to the one it shows
// after the data phase, so it holds the unit phase with the task links and
// the data phase, which are short and run on one thread. Counters:
//   read_s      reading the module text and the standard library (one
//               thread; not in Execute)
//   execute_s   the whole of Execute
//   phase_s     the unit phase as above (the iteration's time)
//   compile_s   the time spent compiling units, summed over the threads
//   passes_s    the per-unit phase itself: the wall time of the passes of
//               unit compiles with the collection of their dependencies
//               (CPlcModulePreprocessorTimers::unitPassTicks)
//   serial      the share of read + Execute outside the unit compiles, on one
//               thread: (read_s + execute_s - compile_s) / (read_s + execute_s)
//
// Figures (release build on a 15-core machine that other builds kept busy,
// load average 6 to 20; phase_s of one run of each count, four runs):
//   run 1: 1 thread 33.2 s, 8 threads 8.1 s: 4.1x
//   run 2: 1 thread 50.4 s, 8 threads 9.4 s: 5.3x
//   run 3: 1 thread 44.5 s, 8 threads 7.7 s: 5.8x (best ratio)
//   run 4: 1 thread 42.2 s, 8 threads 8.5 s: 5.0x
//   best of each: 33.2 s and 7.7 s. On one thread the per-unit compile is
//   92 % of reading the module and Execute (serial 0.082 to 0.090); the
//   phase holds about 1.2 s that runs on one thread (dependency collection,
//   ordering, data phase).
//   RK_BENCH_ST_MODULE=st20000.st build-rel/bench/bench_build_threads
//     --benchmark_filter='BM_BuildOnThreads/(1|8)/'
//
// With the faster ST parse and IL writing merged, on an idle machine (load
// below 2), two runs:
//   1 thread 20.9 s, 8 threads 4.46 s: 4.7x (compile_s 19.6 s on one)
//   1 thread 19.7 s, 8 threads 4.64 s: 4.2x (compile_s 18.4 s on one)
//   The phase holds about 1.3 s that runs on one thread; without it the unit
//   compiles run about 6x faster on eight threads. The serial share of read
//   + Execute on one thread is now 0.14 to 0.16: the compiles got cheaper,
//   the serial phases did not.
//
// Where the time of the 8-thread build went (plcc build of the module, -j 8
// against -j 1, timed per pass and per thread with a temporary counter, and
// perf's samples of the whole run, on the idle machine):
//   pass 1: the one task program Main, 20,000 calls: 0.76 s on one thread
//     whatever -j says (about 5 % of the unit compiles), then its dependency
//     collection 0.11 to 0.15 s, also on one thread;
//   pass 2: the 20,000 blocks, 14.8 s on one thread, 2.65 s on eight: the
//     threads ended within 2 ms of each other (one unit at a time from an
//     atomic counter), but each unit took 1.06 ms on eight threads against
//     0.74 ms on one. The perf samples of the excess: every new ST node
//     taking its id with an atomic add on one counter (2 % of all samples,
//     95 % of them on that instruction), the reference counts of shared
//     identifier texts (CPlcObject::SetName's atomic add, 3.5 %) and the
//     identifier table's spin lock (CPlcIdent::Set, +1.3 %); the rest is
//     the memory the threads touch for the first time and the page faults
//     (kernel time 2,400 samples on one thread, 3,000 on eight, mostly page
//     faults of the 1.75 GB the build needs); then the merge in unit order
//     after the pass, 92 ms on the caller's thread, and the dependency
//     collection of the 20,000 blocks, 0.45 to 0.52 s on one thread;
//   pass 3: Leaf and Clamp, a few ms.
//   After the passes, on one thread: the dependency matrix and order of the
//   units 0.17 to 0.19 s, the data phase 0.30 s (its own matrix of 20,000
//   block types); both hold a bit matrix of n x n, which is what grows
//   faster than the module here (4.8 ms and 16 ms at 2,000 blocks).
// Changed: ids taken from runs of 4,096 reserved per thread; a pass of 256
// units and more keeps the identifiers there are (CPlcIdent::CSharedPhase),
// which its threads find without the lock and count on their own; a unit is
// merged as soon as all before it are, by the thread that finished the last
// of them, beside the compiles (after the pass 4 to 8 ms are left); the
// dependencies are collected on the threads right after each compile
// (0.45 s of one thread spread over eight). The samples of the id counter
// and of SetName fell from 490 and 910 to 29 and 65.
//
// After that change, on a machine that four other sessions kept busy (load
// average 13 to 17: the threads got about a third of a core each at times,
// so these are far from the idle machine's), six runs, passes_s:
//   1 thread 17.8, 21.5, 18.8, 22.1, 17.6, 20.3 s
//   8 threads 4.03, 7.42, 4.97, 4.48, 4.78, 5.08 s
//   best of each: 17.6 s and 4.03 s: 4.4x. serial 0.138 to 0.164 on one
//   thread (read_s 1.5 to 2.3 s of read + Execute 18 to 25 s).
// Three more runs in a quieter moment (load average 7.2 to 7.8), passes_s:
//   run 1: 1 thread 23.2 s, 8 threads 3.17 s: 7.3x
//   run 2: 1 thread 24.0 s, 8 threads 4.21 s: 5.7x
//   run 3: 1 thread 22.5 s, 8 threads 3.42 s: 6.6x
//   compile_s on eight threads 18.7 to 23.1 s (summed), against 21.5 to
//   22.8 s on one: the threads now do about the work of one. But the one
//   thread was slower in this moment than in the busier runs above (whose
//   best was 17.6 s), so these ratios overstate: best of all nine runs,
//   17.6 s and 3.17 s, 5.6x. serial 0.147 to 0.160.
//   Per pass (plcc build, the temporary counter, load 5 to 6, one run each):
//   the task program's pass with its collection 0.85 s on one thread, 0.82 s
//   with -j 8; the blocks' pass with its collection 14.3 s and 2.69 s (5.3x;
//   before the change 2.76 s and then 0.45 s of collection on one thread);
//   after the passes 3.7 ms of merging are left. The task
//   program's pass (about 1 s of it on one thread under this load) bounds
//   the ratio of all passes on eight threads at 1 / (0.05 + 0.95 / 8), about
//   5.9x, however well the blocks' pass scales.
//
// With the third round merged (the faster ST and IL parses and IL writing
// too), on the idle machine (load average 1.4 to 2.2, nothing else running),
// three runs, passes_s (the per-unit phase: every pass of unit compiles with
// the collection of their dependencies):
//   run 1: 1 thread 14.43 s, 8 threads 2.16 s: 6.7x
//   run 2: 1 thread 12.24 s, 8 threads 2.45 s: 5.0x
//   run 3: 1 thread 12.33 s, 8 threads 1.94 s: 6.4x
//   best of each: 12.24 s and 1.94 s: 6.3x. phase_s (the passes with the
//   task links and the data phase) best 12.61 s and 2.26 s: 5.6x. The
//   serial share on one thread, (read + Execute - compiles) / (read +
//   Execute): 0.18 (read_s 1.5 to 1.9 s).
//   RK_BENCH_ST_MODULE=st20000.st build-rel/bench/bench_build_threads
//     --benchmark_filter='BM_BuildOnThreads/(1|8)/'
//
// With the fourth round merged, the same command on another day, load
// average about 1 (the machine slower than before: the previous main's
// whole build of st20000.st at -j 1 took 26 s against 13.5 s then), passes_s:
//   previous main (the third round):  17.91 s and 3.73 s: 4.8x
//   fourth round, four runs:          15.30/3.00, 14.68/3.29, 15.10/3.24,
//                                     14.62/3.30 s: 4.5x to 5.1x
// The 6x of the third round is not shown on this day, by either build.
//
// Fifth round: the pass of the one task program no longer runs alone. Timed
// per pass with a temporary counter (plcc build of the module, -j 8), the
// program Main took 0.6 to 1.0 s on the caller's thread while the other
// seven waited, and the blocks' pass then merged in its own order, which
// lists the blocks from Main's last call back to its first. Changed:
// - the threads compile the blocks Main's ST body calls by plain names as
//   soon as the translator has written each call (CPlcCallListener), last
//   call first, and the next pass takes them; the first call is written
//   after Main's ST parse, about 0.17 s into the pass;
// - the identifiers a shared phase makes are kept too, so that the names
//   the units make (temporaries, labels) are counted on each thread instead
//   of on one shared count: in perf's samples of the 8-thread build the
//   identifier table's share fell from 7.1 % to 4.0 % (CountOnThread 2.4 %
//   to 1.3 %, the lock's yields 1.0 % to 0.0 %);
// - after the blocks' pass 0.08 s are left on one thread (was 0.22 s, most
//   of it merging all 20,000 blocks at the end).
// The same command, the previous main and this one taking turns (load
// average about 1.5; one thread's time varied from 9.7 to 15.7 s between
// runs of the same build), passes_s:
//   previous main: 10.67/2.74, 14.20/2.96, 14.36/3.47, 15.71/2.67 s
//   this main:     12.06/2.36, 13.27/2.29, 13.56/2.64, 10.77/2.35 s
//   on eight threads 2.29 to 2.64 s against 2.67 to 3.47 s; ratios 4.6x to
//   5.8x against 3.9x to 5.9x; best of each 4.7x against 4.0x. compile_s on
//   eight threads is 1.25 to 1.55 times that on one: every unit compiles
//   slower while eight run. Eight separate plcc processes building the
//   2,000-block module at once each took 10 to 30 % more user time than
//   one alone, so most of that is the machine's. With
//   GLIBC_TUNABLES=glibc.malloc.hugetlb=1 (the heap in huge pages) the
//   eight threads took 2.07 and 2.12 s against 2.28 and 2.43 s without.
//
// Sixth round. Timed per pass with a temporary counter (plcc build of the
// module, -j 8), the threads still waited 0.15 to 0.22 s at the start: the
// translator told the first call only once Main's ST body of 20,000 calls
// was parsed. The ST parse now tells the calls of plain block names among a
// body's top-level statements as it adds each statement, up to the first
// program call it meets (CPPlcSTRoot::SetCallListener); the first block
// starts 0.03 s into the pass (Main's tokens and macro pass before it). In
// six runs taking turns with the build before, the passes ended 0.17 s
// sooner on average (2.10 s against 2.27 s). After the blocks' pass, the
// driver freed the 20,000 results and the 20,000 source types of the pass
// on the caller's thread (19 and 13 ms); a thread of their own frees them
// now, and a dependency node is filed with one descent of the tree instead
// of two (27 -> about 15 ms for 20,000). What runs on one thread after the
// blocks' pass: 55 to 98 ms (was 96 to 116), most of it the end of the kept
// identifiers (16 to 24 ms), the collection of the 20,000 nodes in the
// pass's order (14 to 29 ms) and filing them (about 15 ms).
// Tried and left out: a fixed table of 1,024 slots for each thread's counts
// of kept identifiers, evicting to the shared count (CountOnThread 1.8 % ->
// 1.5 % of the samples, but the 8-thread passes 2.30 to 2.41 s against 2.13
// to 2.19 s in three runs taking turns: the evictions write counts other
// threads read); the storage of the last unit's IL text kept for the next
// unit's translation (the threads' heaps then grew in smaller steps: 97,727
// mprotect calls in a -j 8 build against 22,499, and the build was slower).
// The same command as above, this main and the build before taking turns
// (load average 1.5 to 2.5), passes_s:
//   before the sixth round: 9.39/2.01, 10.38/2.22, 10.60/2.38, 11.33/2.04 s
//   sixth round:            11.31/2.09, 11.49/2.01, 12.38/2.10, 9.67/1.74 s
//   ratios 5.4x to 5.9x against 4.5x to 5.6x; on eight threads 1.74 to 2.10 s
//   against 2.01 to 2.38 s. In later runs of the final build, as the
//   machine's one thread sped up to 8.5 to 9.4 s of compiles while eight
//   compiled 13.0 to 16.1 s between them (each unit 1.5 to 1.7 times
//   slower), the ratio fell to 4.4x to 4.8x. A loop that only computes runs
//   as fast eight at a time as alone on this machine; eight separate
//   single-threaded builds each compile 1.1 to 1.5 times slower than one
//   alone: the slowdown is the memory the units go through, shared by all
//   cores, not the threads' own waits.
//
// Seventh look, the sixth round's build unchanged, ten runs of the same
// command one after the other (load average 0.8 to 1.3), passes_s:
//   8.13/1.37, 9.18/1.59, 9.58/1.50, 8.40/1.44, 8.44/1.40, 8.30/1.52,
//   8.25/1.53, 8.34/1.80, 8.55/1.46, 9.12/1.44 s
//   ratios 4.6x to 6.4x (median 5.9x, three of ten at 6x or more). Each unit
//   compiled 1.15 to 1.60 times slower on eight threads (compile_s), and the
//   ratio times that factor is 7.2x to 7.5x in every run: what the threads
//   lose to waits, the start and the one-thread end is about 8 %; the rest
//   of the spread is how much slower each unit compiles while eight run. In
//   one run that factor was 1.02 (compile_s 9.39 and 9.56 s): 10.38/1.42 s,
//   7.3x. Timed per pass with a temporary counter (-j 8): the pass of Main
//   takes 0.75 to 0.9 s on the caller's thread while seven threads compile
//   blocks, the blocks' pass 0.8 to 1.1 s more, and 60 to 75 ms run on one
//   thread after it.
// Why a unit compiles slower, measured on this machine:
// - one thread's build beside seven processes that write 64 MB over and
//   over compiled 1.27 to 1.74 times slower, beside seven loops that only
//   compute 1.07 to 1.13 times: the build waits on memory that the cores
//   share;
// - its own traffic is small: cachegrind (last level 4 MB, st2000.st,
//   -j 1) counts about 38 KB of last-level write misses and 32 KB of read
//   misses per unit in the passes, about 1.2 GB/s for eight threads, while
//   eight threads writing memory reach 35 GB/s here; most of the writes are
//   what the build keeps of each unit (about 45 KB);
// - the machine gives freed pages back to its host, so a page touched first
//   costs 3.7 to 6 us (the -j 1 build of st20000.st makes about 404,000
//   page faults, 2.1 to 2.9 s of system time); eight threads touching their
//   own pages fault at 3.9 to 4.3 us against 3.7 to 3.8 us alone, so the
//   faults do not grow with the threads;
// - with jemalloc, tcmalloc or mimalloc preloaded the ratios fell in the
//   same spread (5.4x to 6.7x); GLIBC_TUNABLES glibc.malloc.hugetlb=1 or a
//   64 MB top_pad neither.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "build/PlcModulePreprocessor.h"
#include "cli/StandardLibrary.h"
#include "build/PlcOperator.h"
#include "core/PlcErrors.h"
#include "core/PlcModule.h"
#include "core/PlcResource.h"
#include "parse/PPlcModule.h"
#include "platform/CString.h"
#include "platform/CodeParser.h"
#include "platform/Support.h"

namespace {

using Clock = std::chrono::steady_clock;

// Notes when the driver shows the task text and when it shows the last text.
class CPhaseClock : public CPlcProgressSink {
 public:
  void ShowProgress(const CString& text, int) override {
    if (text == L"tasks")
      start = Clock::now();
    else if (text == L"data")
      end = Clock::now();
  }
  Clock::time_point start;
  Clock::time_point end;
};

struct Loaded {
  CPlcModule module{L"BENCH", PLCMODULE_STANDARD};
  CPlcResource resource;
  CMsgParser sink;
  CPlcErrors errors;
};

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

void BM_BuildOnThreads(benchmark::State& state) {
  const char* path = std::getenv("RK_BENCH_ST_MODULE");
  if (path == nullptr || *path == 0) {
    state.SkipWithError("RK_BENCH_ST_MODULE names no module file (bench/gen_st_module.py writes one)");
    return;
  }
  const CString widePath(Utf8ToWide(path, std::char_traits<char>::length(path)));
  double read = 0, execute = 0, phase = 0, compile = 0, passes = 0;
  bool ok = true;
  for (auto _ : state) {
    auto loaded = std::make_unique<Loaded>();
    const Clock::time_point readStart = Clock::now();
    {
      CPPlcModule reader;
      reader.SetModule(&loaded->module);
      reader.SetResource(&loaded->resource);
      reader.SetMsgParser(&loaded->sink);
      reader.SetErrors(&loaded->errors);
      ok = reader.PreProcessPlc(widePath.GetString()) && ok;
    }
    // As plcc builds it: the bundled standard library behind the module's units.
    std::unique_ptr<CPlcModule> standard = LoadStandardLibrary();
    if (standard) MergeStandardLibrary(loaded->module, *standard);
    read = Seconds(Clock::now() - readStart);
    CPhaseClock clock;
    CPlcModulePreprocessorEnv env;
    env.pProgress = &clock;
    env.progressText1 = L"types";
    env.progressText3 = L"tasks";
    env.progressText5 = L"data";
    CPlcModulePreprocessorListFiles files;
    CPlcModulePreprocessor driver(&loaded->module, &loaded->errors, &CPlcOperator::GetOperators(), env, files);
    driver.SetThreadCount(static_cast<int>(state.range(0)));
    const Clock::time_point executeStart = Clock::now();
    ok = driver.Execute(false) && ok;
    execute = Seconds(Clock::now() - executeStart);
    phase = Seconds(clock.end - clock.start);
    const CPlcModulePreprocessorTimers& t = driver.GetTimers();
    compile = static_cast<double>(t.ilTicks + t.stTicks + t.ldTicks + t.ld2Ticks + t.fbdTicks + t.sfcTicks +
                                  t.ilParseTicks) /
              static_cast<double>(GetHighResTickFrequency());
    passes = static_cast<double>(t.unitPassTicks) / static_cast<double>(GetHighResTickFrequency());
    state.SetIterationTime(phase);
    loaded.reset();
  }
  if (!ok) state.SkipWithError("the module did not build");
  state.counters["read_s"] = read;
  state.counters["execute_s"] = execute;
  state.counters["phase_s"] = phase;
  state.counters["compile_s"] = compile;
  state.counters["passes_s"] = passes;
  state.counters["serial"] = (read + execute - compile) / (read + execute);
}

}  // namespace

BENCHMARK(BM_BuildOnThreads)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);
