// Translating FBD and classic LD bodies into IL: a unit of 1,000 FBD
// networks (operators, a function, a block call and an EN/ENO chain each)
// and one of 1,000 rungs (series and parallel contacts, a rising contact, a
// coil). Reports networks per second.

#include <benchmark/benchmark.h>

#include <string>

#include "core/PlcErrors.h"
#include "core/PlcFunction.h"
#include "core/PlcModule.h"
#include "core/PlcModuleSymbols.h"
#include "core/PlcProgram.h"
#include "fbd/PlcFBDPreprocess.h"
#include "types/PlcVar.h"

namespace {

// Builds a large FBD or LD body as text and times its translation into IL. Both benchmarks join
// their generated networks into one string, and Run wraps it in a Setup, which holds the module,
// the unit and the error list. The timed loop then translates that same unit again and again, with
// a new translator for each pass.
constexpr int kNetworks = 1000;

// One FBD network: AND(A, C) drives the EN of F(D) (OUT into Y, ENO into
// Z), a TON instance reads A and T#1s into Q, and ADD(its ET, 1) goes into M.
std::wstring FbdNetwork(int n) {
  // The number also names the timer instance: network 7 calls T7, so no two networks share a
  // timer. Element ids such as V:1 repeat from network to network.
  const std::wstring i = std::to_wstring(n);
  // A wire is written twice, at the elements it joins and in its own $C record, and an edit has to
  // keep both in step. C:9 stands at V:1 and I:16, and its record names the same two.
  return L"$N:" + i + L"^ 100,100\n"
         L"$V:1^ 0,0,I @N A @P C:9 $E\n$I:16^ 0,0 @P C:9 C:10 C:20 * $E\n$V:2^ 0,0,I @N C @P C:11 $E\n$V:6^ 0,0,I @N D @P C:13 $E\n"
         L"$O:3^ 0,0,30 @N AND @PI IN1 C:10 IN2 C:11 @PO OUT C:12 $E\n"
         L"$F:5^ 40,0,30 @N F @PI EN C:12 IN1 C:13 @PO ENO C:15 OUT C:14 $E\n"
         L"$V:7^ 0,0,O @N Y @P C:14 $E\n$V:8^ 0,0,O @N Z @P C:15 $E\n"
         L"$K:10^ 0,0 @N T#1s @P C:21 $E\n"
         L"$FB:T" + i + L"^ 0,60,30 @N TON @PI IN C:20 PT C:21 @PO Q C:22 ET C:30 $E\n$V:11^ 0,0,O @N Q @P C:22 $E\n"
         L"$K:13^ 0,0 @N 1 @P C:31 $E\n"
         L"$O:14^ 0,90,30 @N ADD @PI IN1 C:30 IN2 C:31 @PO OUT C:32 $E\n$V:15^ 0,0,O @N M @P C:32 $E\n"
         L"$C:9^ 0,0,1,1 @P V:1 I:16 $E\n$C:10^ 0,0,1,1 @P I:16 O:3.IN1 $E\n$C:11^ 0,0,1,1 @P V:2 O:3.IN2 $E\n"
         L"$C:12^ 0,0,1,1 @P O:3.OUT F:5.EN $E\n$C:13^ 0,0,1,1 @P V:6 F:5.IN1 $E\n"
         L"$C:14^ 0,0,1,1 @P F:5.OUT V:7 $E\n$C:15^ 0,0,1,1 @P F:5.ENO V:8 $E\n"
         L"$C:20^ 0,0,1,1 @P I:16 FB:T" + i + L".IN $E\n$C:21^ 0,0,1,1 @P K:10 FB:T" + i + L".PT $E\n"
         L"$C:22^ 0,0,1,1 @P FB:T" + i + L".Q V:11 $E\n"
         L"$C:30^ 0,0,1,1 @P FB:T" + i + L".ET O:14.IN1 $E\n$C:31^ 0,0,1,1 @P K:13 O:14.IN2 $E\n"
         L"$C:32^ 0,0,1,1 @P O:14.OUT V:15 $E\n$E\n";
}

// One rung: (A AND B) OR rising X, into coil Q.
std::wstring LdRung(int n) {
  // I:20 splits C:10 into C:11, which leads through A and B, and C:12, which leads to X; I:21
  // joins both paths into C:16 for the coil.
  return L"$N:" + std::to_wstring(n) + L"^ 100,100\n"
         L"$PR:1^ 0,0 @PP 1,10 @P P1 C:10 $E\n$I:20^ 10,10 @P C:10 C:11 C:12 * $E\n"
         L"$CN:2^ 20,10,0 @N A @P I C:11 O C:13 $E\n$CN:5^ 40,10,1 @N B @P I C:13 O C:14 $E\n"
         L"$CN:6^ 20,30,2 @N X @P I C:12 O C:15 $E\n$I:21^ 60,10 @P C:14 C:15 C:16 * $E\n"
         L"$CL:3^ 70,10,0 @N Q @P I C:16 O C:17 $E\n$PR:4^ 90,1 @PP 1,10 @P P1 C:17 $E\n"
         L"$C:10^ 0,10,10,10 @P PR:1.P1 I:20 $E\n$C:11^ 10,10,20,10 @P I:20 CN:2.I $E\n"
         L"$C:12^ 10,10,20,30 @P I:20 CN:6.I $E\n$C:13^ 20,10,40,10 @P CN:2.O CN:5.I $E\n"
         L"$C:14^ 40,10,60,10 @P CN:5.O I:21 $E\n$C:15^ 20,30,60,10 @P CN:6.O I:21 $E\n"
         L"$C:16^ 60,10,70,10 @P I:21 CL:3.I $E\n$C:17^ 70,10,90,10 @P CL:3.O PR:4.P1 $E\n$E\n";
}

// Puts function F and program P, whose source is the given body, into one module. The input of F
// is named IN1 to match the pin the FBD networks wire.
struct Setup {
  CPlcModule module{L"Bench", PLCMODULE_STANDARD};
  CPlcProgram* unit = new CPlcProgram();
  CPlcErrors errors;
  Setup(const std::wstring& body) {
    auto* f = new CPlcFunction();
    f->SetName(L"F");
    auto* in = new CPlcVar();
    in->SetName(L"IN1");
    in->SetClass(CLASSVAR_INPUT);
    f->AddVar(in);
    module.AccessFunctionsList().AddTail(f);
    unit->SetName(L"P");
    unit->SetSourceCode(CString(body.c_str()));
    module.AccessProgramsList().AddTail(unit);
  }
};

void Run(benchmark::State& state, const std::wstring& body, bool ld) {
  Setup setup(body);
  CPlcModuleSymbols symbols(&setup.module, false, false);
  symbols.SetPlcObjectContext(setup.unit);
  for (auto _ : state) {
    // The unit outlives the iterations, so its two lists are reset first; otherwise what one pass
    // left there would carry over into the next.
    setup.unit->AccessTempVarsList().Reset();
    setup.unit->AccessGeneratedVarsList().Reset();
    CPlcFBDPreprocess translator(false);
    translator.errors = &setup.errors;
    CString il;
    const bool ok = ld ? translator.PreProcessLD(setup.unit, &symbols, il) : translator.PreProcess(setup.unit, &symbols, il);
    if (!ok) {
      setup.errors.GoTop();
      const CString message = setup.errors.GetNextErrorString();
      // SkipWithError does not leave the loop by itself, hence the break after it. The message is
      // the first in the error list, since GoTop rewinds it.
      state.SkipWithError(WideToUtf8(message.GetString(), message.str().size()).c_str());
      break;
    }
    benchmark::DoNotOptimize(il);
  }
  // kIsRate divides the total by the measured time: 10 iterations in 2 s give 10,000 / 2 = 5,000
  // networks per second.
  state.counters["networks/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kNetworks, benchmark::Counter::kIsRate);
}

void BM_FBDTranslate(benchmark::State& state) {
  std::wstring body;
  for (int n = 1; n <= kNetworks; ++n) body += FbdNetwork(n);
  Run(state, body, false);
}
BENCHMARK(BM_FBDTranslate)->Unit(benchmark::kMillisecond);

void BM_LDTranslate(benchmark::State& state) {
  std::wstring body;
  for (int n = 1; n <= kNetworks; ++n) body += LdRung(n);
  Run(state, body, true);
}
BENCHMARK(BM_LDTranslate)->Unit(benchmark::kMillisecond);

}  // namespace
