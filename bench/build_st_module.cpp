// A whole build of a generated ST module: 2,000 ST function blocks of about
// 40 lines each (IF/ELSIF, CASE with ranges, FOR, calls of a function and of
// a block instance) and a task program that calls every block. Only
// CPlcModulePreprocessor::Execute is timed; reading the module text is not.
//
// Peak memory of the whole build of the 2,000-block module of
// bench/gen_st_module.py (release build), measured as Maximum resident set
// size of /usr/bin/time -v on
//   plcc build st2000.st --il --order --lists DIR
// 220 MB before, 187 MB once each unit keeps its generated IL text in one
// byte per character after the IL is parsed (and labels come from a pool).
// Of the 172 MB heap peak (valgrind --tool=massif, at the end of the build)
// 114 MB are the pooled instruction model: 310,000 instructions of 144 bytes,
// 268,000 operand references of 120 bytes, 36,000 constants and 23,000
// variables of 328 bytes, 418,000 list nodes of 24 bytes; the kept IL text
// takes 11 MB (45 MB as wide text before).
// Third round, the same command on main's release build against this one
// (three runs each; -j 1 alike within 0.5 MB, the default -j within 2 MB):
//                                        -j 1        default -j (15 cores)
//   peak resident memory, before         187.4 MB    254.8 MB
//   peak resident memory, after          160.4 MB    184.9 MB
// An instruction holds its one operand in place of an operand array (most
// instructions have none or one; an exact block from the second on), 13 MB;
// the ST temporaries' bank keeps what it compares of a type, not a whole type
// object, 5 MB; source positions keep their three flags in the low bits of a
// pointer, 8 bytes less in every object, 6 MB; an operand reference's
// index, variable and pointed parts (which a build never sets) kept in the
// object's side block instead of a pointer of its own, 2 MB; the list file
// texts that the unit phase's threads hold per unit until they are merged in
// unit order are kept as UTF-8 instead of wide text, 50 MB at the default
// -j. Of the 149 MB heap peak at -j 1 (massif, at the end of the unit
// phase, before the operand references' change) 107 MB are the pooled
// model: 310,000 instructions of 120 bytes, 305,000 operand references of
// 112 (now 104), 36,000 constants and 23,000 variables of 312, 418,000
// list nodes of 24, 42,000 labels of 104; then the kept IL text 11 MB, the
// units 7 MB, the lists' name tables 5 MB, the constants' values 4 MB, the
// ST temporaries' bank 4 MB. Every unit's model is kept to the end of the
// build, which is its product for a code generator. At the default -j the
// list texts of a wave (about 15 MB as UTF-8) wait for the wave's end.
// sizeof: CPlcObject 112 -> 104, CSourceRef 64 -> 56, CPlcInstr 144 -> 120,
// CPlcOprRef 120 -> 104, CPlcVar 328 -> 312. Instructions of the whole build
// (callgrind, -j 1) 8.24 G -> 8.09 G.
// The IL module of build_module.cpp (bench_build_module --write_module=F;
// plcc build F --no-stdlib): 127.8 -> 111.2 MB at -j 1, 135.0 -> 119.2 MB at
// the default -j.
//
// IL text of the ST translation (instructions, callgrind, release build, of
// `plcc build st2000.st --il --order --lists DIR`, st2000.st from
// gen_st_module.py): whole build 17.98 G before, 14.86 G after the IL text
// was written with plain appends; GenerateILCode 3.00 G -> 1.43 G
// (CreateInstrChain 0.90 G -> 0.17 G, the ten whole-text replaces 0.54 G ->
// one in-place pass), Format 1.09 G -> 0.13 G, UTF-8 narrowing of the list
// files 1.09 G -> 0.15 G, the macro line fix-up of the IL tokens 0.59 G ->
// 0.03 G. The IL parse of the generated text (ParseIL, 2.15 G) is unchanged.
// Second round, same command: 9.36 G -> 8.49 G. The list file's dependency
// matrices 0.57 G -> 0.04 G (see dependency_closure.cpp); GenerateAssignment
// 0.94 G -> 0.72 G (instructions moved into their chains and made in place,
// chains movable, a temporary's producer taken over without copies, the
// temporaries' list only where there are temporaries, one reused buffer for
// an assignment's IL lines); the unit takes over the ST translator's texts
// instead of copying them (CPlcBodyText::Set 0.14 G -> 0.002 G).
//
// All the speed work together (the ST grammar engine, the IL text, the
// assignment chains, the list files' dependency matrix), the same command
// with -j 1: 17.98 G before, 8.24 G after (46 %).
//
// Outside the two parsers, same command with -j 1: 8.24 G -> 7.90 G.
// GenerateILCode 1.21 G -> 1.02 G (GenerateAssignment 0.72 G -> 0.59 G: the
// operand stack in a vector, names and short decimals told without the
// literal reader, IsaConst 0.09 G -> 0.02 G; formatted IL written straight
// into the work buffer; labels, temporaries' names and line pragmas without
// Format or a text of their own); the list file 0.25 G -> 0.14 G (one text
// and one UTF-8 buffer reused from unit to unit instead of large blocks
// allocated for each); reading the module file 0.50 G -> 0.46 G (keywords
// looked up in hashed sets, CheckName 65 M -> 27 M).
//
// Everything of the third round merged (ST parse, IL parse, IL generation,
// memory, threads), the same command on one release build:
//   instructions, -j 1 (callgrind)        8.24 G -> 6.69 G (17.98 G at the
//                                         start of the speed work: 37 %)
//   peak resident memory, -j 1            187 MB -> 162 MB
//   peak resident memory, default -j      251 MB -> 175 MB
// Of the 6.69 G: the ST parse 1.86 G, the IL parse 2.08 G, the IL
// generation 1.02 G, reading the module file 0.43 G; malloc and free about
// 1.2 G of all of it.
//
// Each unit's instructions kept in a compact stored form from the end of its
// compile (CPlcCode::Compact; the objects are made again when a caller reads
// the instruction list; the dependency collection reads the stored form
// directly). The same command, main's release build against this one (three
// runs each, within 1 MB):
//                                        -j 1        default -j (15 cores)
//   peak resident memory, before         161.7 MB    176.7 MB
//   peak resident memory, after          103.6 MB    118.3 MB
//   plcc build st2000.st --il --order --lists DIR -j 1   (and without -j)
// The 20,000-block module (st20000.st), one run each: 1,506 -> 916 MB at
// -j 1, 1,560 -> 1,000 MB at the default -j.
// Where the peak is (heaptrack plcc build ... -j 1; heaptrack_print): it is
// reached at the end of the unit phase, where every unit's model is kept.
// Heap peak 147 MB -> 88 MB; the pooled objects 104.5 MB -> 26.9 MB (before:
// 310,000 instructions 37 MB, 324,000 operand references 31 MB, 42,000
// labels 5 MB, list nodes 8 MB; after: the constants 11 MB and variables
// 7 MB the units keep, labels, one unit's instructions at a time). The
// stored form takes 7.6 MB of bytes (about 12 a object) plus a 16-byte head
// per instruction and the names, 8 bytes an object. What is left: the
// constants and variables, the kept IL text 11 MB, the units 6 MB, the lists'
// name tables 5 MB.
// Instructions of the whole build (callgrind, -j 1): 6.69 G -> 6.86 G
// (storing 0.19 G; the objects are now freed unit by unit instead of at the
// end, which moves 0.05 G).
// Fewer allocations on the ST side, the same command (-j 1, callgrind):
//   instructions                          6.69 G -> 6.03 G
//   malloc and free (every function of malloc.c, operator new and delete,
//   on their own)                         786 M -> 328 M
//   calls of operator new                 3.64 million -> 1.68 million
// The statement tree's list nodes, its expression elements and assignments
// come from pools of blocks of their size (a unit's tree is made and
// destroyed for every unit: the tree's teardown 99 M -> 44 M); one ST parser
// per compile serves unit after unit (its making and destruction were 70 M);
// an assignment's chains, operand stack and element vector are reused from
// one assignment to the next; a statement's next lines are moved into it,
// its successor kept in the node instead of a hashed map; the blank lines
// before jumps found from the jumps instead of every line end
// (GenerateILCode outside its statements 78 M -> 22 M); a statement's
// comment line and an assignment's IL lines written without copies or
// string length scans. The ST parse 1.81 G -> 1.59 G, the IL generation
// 1.01 G -> 0.79 G. Peak resident memory at -j 1 162 -> 165 MB, at the
// default -j 175 -> 177 MB (the kept parser, about 2 MB, goes with its
// compiler at the end of the unit phase).
// Both merged, with the rest of the fourth round (the engine walk, the IL
// tokenizer), on the final release build (three runs at -j 1, two at the
// default):
//   peak resident memory, -j 1           106.2 to 106.5 MB (the aim: 110)
//   peak resident memory, default -j     121.2 to 121.5 MB
//   instructions, -j 1 (callgrind)       5,985,314,466
// (peak as /usr/bin/time -v gives it, Maximum resident set size in KB /
// 1,000).

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "build/PlcModulePreprocessor.h"
#include "build/PlcOperator.h"
#include "core/PlcErrors.h"
#include "core/PlcModule.h"
#include "core/PlcResource.h"
#include "parse/PPlcModule.h"
#include "platform/CString.h"
#include "platform/CodeParser.h"

namespace {

constexpr int kBlocks = 2000;

struct GeneratedSTModule {
  std::wstring text;
  long stLines = 0;  // lines of ST bodies
};

const GeneratedSTModule& Generate() {
  static const GeneratedSTModule module = [] {
    GeneratedSTModule m;
    std::wstring& t = m.text;
    auto body = [&m, &t](const std::wstring& text) {
      t += text;
      t += L'\n';
      ++m.stLines;
    };
    t += L"FUNCTION Clamp : INT { CODE:ST }\nVAR_INPUT v : INT; END_VAR\n";
    body(L"IF v < 0 THEN Clamp := 0; ELSE Clamp := v; END_IF;");
    t += L"END_FUNCTION\n";
    t += L"FUNCTION_BLOCK Leaf { CODE:ST }\nVAR_INPUT in : INT; END_VAR\nVAR_OUTPUT out : INT; END_VAR\n";
    body(L"out := in * 2;");
    t += L"END_FUNCTION_BLOCK\n";
    for (int b = 0; b < kBlocks; ++b) {
      const std::wstring n = std::to_wstring(b);
      t += L"FUNCTION_BLOCK Block" + n + L" { CODE:ST }\n";
      t += L"VAR_INPUT in : INT; END_VAR\nVAR_OUTPUT out : INT; END_VAR\n";
      t += L"VAR acc : INT; i : INT; mode : INT; leaf1 : Leaf; END_VAR\n";
      body(L"acc := 0;");
      body(L"IF in > 100 THEN");
      body(L"  mode := 3;");
      body(L"ELSIF in > 10 THEN");
      body(L"  mode := 2;");
      body(L"ELSIF in > 0 THEN");
      body(L"  mode := 1;");
      body(L"ELSE");
      body(L"  mode := 0;");
      body(L"END_IF;");
      body(L"CASE mode OF");
      body(L"  0: acc := acc + 1;");
      body(L"  1..2: acc := acc + in * 2;");
      body(L"  3, 4: acc := acc - in;");
      body(L"  5..9: acc := Clamp(acc - 5);");
      body(L"ELSE");
      body(L"  acc := 0;");
      body(L"END_CASE;");
      body(L"FOR i := 1 TO 10 DO");
      body(L"  acc := acc + i * " + std::to_wstring(b % 7 + 1) + L";");
      body(L"  IF acc > 1000 THEN");
      body(L"    EXIT;");
      body(L"  END_IF;");
      body(L"END_FOR;");
      body(L"FOR i := 10 TO 1 BY -1 DO");
      body(L"  acc := acc - (i + 1) * 2;");
      body(L"END_FOR;");
      body(L"leaf1(in := acc + 1, out => acc);");
      body(L"acc := Clamp(acc);");
      body(L"WHILE acc > 50 DO");
      body(L"  acc := acc / 2;");
      body(L"END_WHILE;");
      body(L"REPEAT");
      body(L"  acc := acc + 3;");
      body(L"UNTIL acc >= 10");
      body(L"END_REPEAT;");
      body(L"out := acc MOD (in + 7);");
      body(L"IF out < 0 THEN");
      body(L"  RETURN;");
      body(L"END_IF;");
      t += L"END_FUNCTION_BLOCK\n";
    }
    t += L"PROGRAM Main { CODE:ST }\nVAR\n";
    for (int b = 0; b < kBlocks; ++b) t += L"  b" + std::to_wstring(b) + L" : Block" + std::to_wstring(b) + L";\n";
    t += L"END_VAR\n";
    for (int b = 0; b < kBlocks; ++b) body(L"b" + std::to_wstring(b) + L"(in := " + std::to_wstring(b) + L");");
    t += L"END_PROGRAM\n";
    t += L"RESOURCE PLC ON CPU\n  TASK Cyclic (INTERVAL := T#10ms, PRIORITY := 1);\nEND_RESOURCE\n";
    t += L"PROGRAM Main WITH Cyclic;\n";
    return m;
  }();
  return module;
}

struct Loaded {
  CPlcModule module{L"BENCH", PLCMODULE_STANDARD};
  CPlcResource resource;
  CMsgParser sink;
  CPlcErrors errors;
};

void BM_ExecuteGeneratedSTModule(benchmark::State& state) {
  const GeneratedSTModule& generated = Generate();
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
      ok = reader.PreProcessPlcString(generated.text.c_str(), L"bench_st.st") && ok;
    }
    state.ResumeTiming();
    CPlcModulePreprocessor driver(&loaded->module, &loaded->errors, &CPlcOperator::GetOperators());
    ok = driver.Execute(false) && ok;
    benchmark::DoNotOptimize(loaded->module.GetBuildSet().GetBuildOrder().GetCount());
    state.PauseTiming();
    loaded.reset();
    state.ResumeTiming();
  }
  if (!ok) state.SkipWithError("the generated ST module did not build");
  const double bytes = static_cast<double>(generated.text.size());
  state.counters["ST lines"] = static_cast<double>(generated.stLines);
  state.counters["lines/s"] =
      benchmark::Counter(static_cast<double>(generated.stLines), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["MB/s"] = benchmark::Counter(bytes / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

BENCHMARK(BM_ExecuteGeneratedSTModule)->Unit(benchmark::kMillisecond)->Iterations(3);
