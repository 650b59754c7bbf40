// Translating LD2 bodies of realistic size: 500 networks, each a rung of six
// contacts in series and parallel (one rising) with a coil, a rising coil
// and a jump, and three branches from its branch point: a timer block
// enabled by a contact, an ADD box and a GT box over three inputs.
// CPlcLD2Preprocess::Process is timed on one body (networks and MB of LD2
// XML per second), and CPlcModulePreprocessor::Execute on a module of 40
// such programs (reading the module text is not timed). The module is also
// written to ld2_translate_module.st in the working directory, for measuring
// the peak memory of a whole `plcc build` (GNU time -v).

#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>

#include "build/PlcModulePreprocessor.h"
#include "build/PlcOperator.h"
#include "core/PlcErrors.h"
#include "core/PlcFunctionBlock.h"
#include "core/PlcModule.h"
#include "core/PlcModuleSymbols.h"
#include "core/PlcProgram.h"
#include "core/PlcResource.h"
#include "core/RKPlcCmpApp.h"
#include "ld2/PlcLD2Preprocess.h"
#include "parse/PPlcModule.h"
#include "platform/CString.h"
#include "platform/CodeParser.h"
#include "platform/Support.h"

namespace {

// Generates LD2 XML and times its translation at two levels. Body writes the networks, SharedBody
// keeps the one copy both benchmarks use, and Module repeats it in a number of programs, together
// with the declarations and the task they need. BM_ProcessBody hands the body straight to the LD2
// translator, while BM_ExecuteModule first reads the module text with timing paused and then runs
// the module preprocessor on the result.
constexpr int kNetworks = 500;
constexpr int kPrograms = 40;

std::wstring N(int value) { return std::to_wstring(value); }

// The name goes into the attribute as it is, without XML escaping, so callers must pass text free
// of quotes, ampersands and angle brackets. The same holds for the other element helpers below.
std::wstring Contact(int id, const std::wstring& name, const wchar_t* type = L"Normal") {
  return L"<contact name=\"" + name + L"\" type=\"" + type + L"\" id=\"" + N(id) + L"\"/>";
}
std::wstring Coil(int id, const std::wstring& name, const wchar_t* type = L"Normal") {
  return L"<coil name=\"" + name + L"\" type=\"" + type + L"\" id=\"" + N(id) + L"\"/>";
}
std::wstring Var(int id, const std::wstring& name) { return L"<var name=\"" + name + L"\" id=\"" + N(id) + L"\"/>"; }
std::wstring Const(int id, const std::wstring& text) {
  return L"<const name=\"" + text + L"\" id=\"" + N(id) + L"\"/>";
}
// Without content the pin is written as an empty element, as for the EN pins of the ADD and GT
// boxes.
std::wstring Pin(const std::wstring& name, const wchar_t* type, const std::wstring& content = L"") {
  return L"<pin name=\"" + name + L"\" neg=\"false\" type=\"" + type + L"\">" + content + L"</pin>";
}
// The first argument is the id of the tmpVar the assignment starts from; it has to match a tmpVar
// written among the outputs of another assignment in the network.
std::wstring Assignment(const std::wstring& from, const std::wstring& input, const std::wstring& outputs) {
  return L"<assignment fromTmpVar=\"" + from + L"\"><input>" + input + L"</input><outputs>" + outputs +
         L"</outputs></assignment>";
}

std::wstring Body() {
  std::wstring body = L"<LD2 version=\"1\">";
  for (int n = 0; n < kNetworks; ++n) {
    // The rung reads (a OR b closed) AND c rising AND (d OR e) AND f.
    const std::wstring rung =
        L"<and id=\"1\"><or id=\"2\">" + Contact(3, L"a") + Contact(4, L"b", L"Closed") + L"</or>" +
        Contact(5, L"c", L"Positive") + L"<or id=\"6\">" + Contact(7, L"d") + Contact(8, L"e") + L"</or>" +
        Contact(9, L"f") + L"</and>";
    // The modulo keeps jump targets among the existing labels: network 0 jumps to L1, and network
    // 499 to 500 % 500, which is L0. The tmpVar with id 13 is the branch point that the three
    // later assignments name.
    const std::wstring mainOutputs = Coil(10, L"q") + Coil(11, L"p", L"Positive") +
                                     L"<jump name=\"L" + N((n + 1) % kNetworks) + L"\" id=\"12\" neg=\"true\"/>" +
                                     L"<tmpVar id=\"13\"/>";
    // Network n uses instance tn, which ProgramVars declares. The pin names IN, PT, Q and ET are
    // those of the Timer block in kTimer.
    const std::wstring timer =
        L"<funcBlock name=\"Timer\" id=\"14\" instance=\"t" + N(n) + L"\"><inputs>" +
        Pin(L"EN", L"BOOL", Contact(15, L"ena")) + Pin(L"IN", L"BOOL") + Pin(L"PT", L"TIME", Const(16, L"T#1S")) +
        L"</inputs><outputs>" + Pin(L"ENO", L"BOOL", L"<outputLine/>") + Pin(L"Q", L"BOOL") +
        Pin(L"ET", L"TIME", Var(17, L"et")) + L"</outputs></funcBlock>";
    // Operator pins are numbered on from the inputs to the outputs: ADD has inputs 0 and 1 and
    // output 2, GT inputs 0 to 2 and output 3. ADD writes z, which GT then reads.
    const std::wstring add = L"<operator name=\"ADD\" id=\"20\"><inputs>" + Pin(L"EN", L"BOOL") +
                             Pin(L"0", L"INT", Var(21, L"x")) + Pin(L"1", L"INT", Var(22, L"y")) +
                             L"</inputs><outputs>" + Pin(L"ENO", L"BOOL", L"<outputLine/>") +
                             Pin(L"2", L"INT", Var(23, L"z")) + L"</outputs></operator>";
    const std::wstring gt = L"<operator name=\"GT\" id=\"30\"><inputs>" + Pin(L"EN", L"BOOL") +
                            Pin(L"0", L"INT", Var(31, L"z")) + Pin(L"1", L"INT", Const(32, L"10")) +
                            Pin(L"2", L"INT", Var(33, L"w")) + L"</inputs><outputs>" +
                            Pin(L"ENO", L"BOOL", L"<outputLine/>") + Pin(L"3", L"BOOL", Var(34, L"g")) +
                            L"</outputs></operator>";
    // Element ids repeat in every network, while the network id is n + 1. The nextID of 40 lies
    // above the highest id used, 35, and must stay above it when elements are added.
    body += L"<network label=\"L" + N(n) + L"\" id=\"" + N(n + 1) +
            L"\" nextID=\"40\" comment=\"\" disabled=\"false\" disableCondition=\"\">" +
            Assignment(L"", rung, mainOutputs) + Assignment(L"13", timer, Coil(18, L"r")) +
            Assignment(L"13", add, L"") + Assignment(L"13", gt, Coil(35, L"s")) + L"</network>";
  }
  return body + L"</LD2>";
}

const std::wstring& SharedBody() {
  // Built on the first call and kept until the program ends, so the returned reference stays valid
  // and generating the text is not repeated.
  static const std::wstring body = Body();
  return body;
}

const wchar_t* const kTimer =
    L"FUNCTION_BLOCK Timer { CODE:IL }\nVAR_INPUT\n  IN : BOOL;\n  PT : TIME;\nEND_VAR\n"
    L"VAR_OUTPUT\n  Q : BOOL;\n  ET : TIME;\nEND_VAR\n  LD IN\n  ST Q\nEND_FUNCTION_BLOCK\n";

// Declares the names Body uses: contacts, coils and g as BOOL, the operands of ADD and GT as INT,
// and one Timer instance for each network. A new name in Body needs a declaration here.
std::wstring ProgramVars() {
  std::wstring vars = L"VAR\n  et : TIME;\n";
  for (const wchar_t* name : {L"a", L"b", L"c", L"d", L"e", L"f", L"q", L"p", L"ena", L"r", L"s", L"g"})
    vars += L"  " + std::wstring(name) + L" : BOOL;\n";
  for (const wchar_t* name : {L"x", L"y", L"z", L"w"}) vars += L"  " + std::wstring(name) + L" : INT;\n";
  for (int n = 0; n < kNetworks; ++n) vars += L"  t" + N(n) + L" : Timer;\n";
  return vars + L"END_VAR\n";
}

std::wstring Module() {
  std::wstring text = kTimer;
  const std::wstring vars = ProgramVars();
  for (int p = 0; p < kPrograms; ++p) {
    // The WITH clause ties the program to the task Cyclic, which the RESOURCE at the end of the
    // text defines; the two names must agree.
    text += L"PROGRAM Ladder" + N(p) + L" WITH Cyclic;\n";
    text += L"PROGRAM Ladder" + N(p) + L" { CODE:LD2 }\n" + vars + SharedBody() + L"\nEND_PROGRAM\n";
  }
  return text + L"RESOURCE Board ON Cpu\n  TASK Cyclic (INTERVAL := T#10ms, PRIORITY := 1);\nEND_RESOURCE\n";
}

void BM_ProcessBody(benchmark::State& state) {
  const std::wstring& body = SharedBody();
  CPlcModule module(L"BENCH", PLCMODULE_STANDARD);
  auto* timer = new CPlcFunctionBlock();
  timer->SetName(L"Timer");
  module.AccessFunctionBlocksList().AddTail(timer);
  CPlcModuleSymbols symbols(&module, false, false);
  bool ok = true;
  std::size_t ilSize = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Unit, error list and output string are made anew with timing paused, so copying the body
    // into the unit is not measured. They are destroyed at the end of the pass, after timing has
    // resumed.
    CPlcProgram unit;
    unit.SetName(L"Ladder");
    unit.SetSourceType(TYSOURCE_LD2);
    unit.SetSourceCode(CString(body.c_str()));
    CPlcErrors errors;
    CString il;
    state.ResumeTiming();
    CPlcLD2Preprocess translator(false, false);
    translator.errors = &errors;
    // Process stands before ok so that it still runs after an earlier failure; the other way
    // round, && would skip it and later passes would time almost nothing.
    ok = translator.Process(&unit, &symbols, il) && ok;
    ilSize = static_cast<std::size_t>(il.GetLength());
    benchmark::DoNotOptimize(ilSize);
  }
  if (!ok) state.SkipWithError("the LD2 body did not translate");
  // This flag multiplies the value by the iterations before dividing by the time: 500 networks, 10
  // iterations and 0.5 s give 10,000 per second.
  state.counters["networks/s"] = benchmark::Counter(kNetworks, benchmark::Counter::kIsIterationInvariantRate);
  // Counts two bytes per character, so a body of 1,000,000 characters counts as 2 MB.
  state.counters["MB/s LD2"] = benchmark::Counter(static_cast<double>(body.size() * 2) / 1e6,
                                                  benchmark::Counter::kIsIterationInvariantRate);
  state.counters["IL chars"] = static_cast<double>(ilSize);
}

// Holds what the reader fills in and the preprocessor works on, as one heap object that can be
// freed while timing is paused.
struct Loaded {
  CPlcModule module{L"BENCH", PLCMODULE_STANDARD};
  CPlcResource resource;
  CMsgParser sink;
  CPlcErrors errors;
};

void BM_ExecuteModule(benchmark::State& state) {
  // The initializer runs once per process, so the text is generated and the file written a single
  // time, however often the benchmark function is called.
  static const std::wstring text = [] {
    std::wstring t = Module();
    std::ofstream out("ld2_translate_module.st", std::ios::binary);
    const std::string narrow = CStringToStdString(CString(t.c_str()));
    out.write(narrow.data(), static_cast<std::streamsize>(narrow.size()));
    return t;
  }();
  bool ok = true;
  for (auto _ : state) {
    state.PauseTiming();
    auto loaded = std::make_unique<Loaded>();
    {
      // The inner block destroys the reader before timing resumes.
      CPPlcModule reader;
      reader.SetModule(&loaded->module);
      reader.SetResource(&loaded->resource);
      reader.SetMsgParser(&loaded->sink);
      reader.SetErrors(&loaded->errors);
      ok = reader.PreProcessPlcString(text.c_str(), L"bench.st") && ok;
    }
    state.ResumeTiming();
    CPlcModulePreprocessor driver(&loaded->module, &loaded->errors, &CPlcOperator::GetOperators());
    ok = driver.Execute(false) && ok;
    benchmark::DoNotOptimize(loaded->module.GetBuildSet().GetBuildOrder().GetCount());
    state.PauseTiming();
    loaded.reset();
    state.ResumeTiming();
  }
  if (!ok) state.SkipWithError("the generated LD2 module did not build");
  const double networks = static_cast<double>(kNetworks) * kPrograms;
  state.counters["networks/s"] = benchmark::Counter(networks, benchmark::Counter::kIsIterationInvariantRate);
  // Counts the LD2 bodies alone; the variable declarations and the Timer block are left out of the
  // figure.
  state.counters["MB/s LD2"] = benchmark::Counter(static_cast<double>(SharedBody().size() * 2) * kPrograms / 1e6,
                                                  benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

BENCHMARK(BM_ProcessBody)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExecuteModule)->Unit(benchmark::kMillisecond)->Iterations(2);
