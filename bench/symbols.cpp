// Symbol look-ups over a module of 1,000 units (400 function blocks, 300
// functions, 300 programs, each with ten variables) and 2,000 global
// variables: 100,000 look-ups of names in a unit's scope, of global
// definitions, and of two-element access paths.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/PlcFunction.h"
#include "core/PlcFunctionBlock.h"
#include "core/PlcModule.h"
#include "core/PlcModuleSymbols.h"
#include "core/PlcProgram.h"
#include "types/PlcVar.h"

namespace {

// Look-ups per pass of the timing loop; the item counts multiply by it, so the reported rate is
// per look-up and not per pass.
constexpr int kLookups = 100000;

CPlcVar* NewVar(const CString& name, const wchar_t* type) {
  CPlcVar* var = new CPlcVar();
  var->SetName(name.GetString());
  var->GetType().SetType(type);
  return var;
}

// The format must hold exactly one integer placeholder, as i is the only argument.
CString Name(const wchar_t* fmt, int i) {
  CString text;
  text.Format(fmt, i);
  return text;
}

struct Fixture {
  CPlcModule module{L"Bench", PLCMODULE_STANDARD};
  std::vector<CPlcProgram*> programs;
  std::vector<CString> localNames;
  std::vector<CString> globalNames;
  std::vector<CString> definitionNames;
  std::vector<CString> paths;

  Fixture() {
    for (int i = 0; i < 2000; ++i) {
      // 7 and 2000 share no factor, so i * 7 % 2000 gives each number from 0 to 1999 once, in
      // scattered order: 0, 7, 14, ..., and 2 at i = 286. The names stay unique without being
      // declared in sorted order.
      globalNames.push_back(Name(L"G_%d", i * 7 % 2000));
      module.AccessGlobalVarsList().AddTail(NewVar(globalNames.back(), L"INT"));
    }
    for (int i = 0; i < 400; ++i) {
      auto* fb = new CPlcFunctionBlock();
      fb->SetName(Name(L"FB_%d", i).GetString());
      // Each block extends the one before it, which makes a chain of 400 with FB_0 as its root.
      // All of them declare the same ten member names, so a member is found in the block itself.
      if (i > 0) fb->SetExtends(CPlcIdent(Name(L"FB_%d", i - 1)));
      for (int v = 0; v < 10; ++v) fb->AddVar(NewVar(Name(L"fbv_%d", v), L"INT"));
      module.AccessFunctionBlocksList().AddTail(fb);
      definitionNames.push_back(Name(L"FB_%d", i));
    }
    for (int i = 0; i < 300; ++i) {
      auto* function = new CPlcFunction();
      function->SetName(Name(L"FUN_%d", i).GetString());
      for (int v = 0; v < 10; ++v) function->AddVar(NewVar(Name(L"fv_%d", v), L"INT"));
      module.AccessFunctionsList().AddTail(function);
      definitionNames.push_back(Name(L"FUN_%d", i));
    }
    for (int i = 0; i < 300; ++i) {
      auto* program = new CPlcProgram();
      program->SetName(Name(L"PRG_%d", i).GetString());
      for (int v = 0; v < 9; ++v) program->AddVar(NewVar(Name(L"pv_%d", v), L"INT"));
      // The tenth variable is the instance that the access paths start from. As i stays below 400,
      // PRG_i holds an instance of FB_i.
      program->AddVar(NewVar(L"inst", Name(L"FB_%d", i % 400).GetString()));
      module.AccessProgramsList().AddTail(program);
      // These are the same objects as in the module's list, kept here for access by index.
      programs.push_back(program);
    }
    for (int v = 0; v < 9; ++v) localNames.push_back(Name(L"pv_%d", v));
    for (int v = 0; v < 10; ++v) paths.push_back(Name(L"inst.fbv_%d", v));
  }
};

// The fixture is built at the first call and then shared, so its cost falls ahead of the timing
// loops. A benchmark that changed the module would change the input of the others.
Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

// Locals and globals of a unit's scope, alternating, with a new unit scope
// every 100 look-ups.
void BM_ScopeLookups(benchmark::State& state) {
  Fixture& f = Shared();
  CPlcModuleSymbols symbols(&f.module, false, false);
  for (auto _ : state) {
    int found = 0;
    for (int i = 0; i < kLookups; ++i) {
      // The test holds at i = 0, so a scope is set before the first look-up. A pass makes 1,000
      // switches over the 300 programs, and their cost is part of the time.
      if (i % 100 == 0) symbols.SetPlcObjectContext(f.programs[(i / 100) % f.programs.size()]);
      // Odd i takes a global and even i a local. Since 9 is odd, the even values still reach all
      // nine locals: 0, 2, 4, 6, 8, then 10 % 9 = 1.
      const CString& name = (i & 1) ? f.globalNames[i % f.globalNames.size()] : f.localNames[i % f.localNames.size()];
      found += symbols.AccessContext().FindInContext(CPlcIdent(name), nullptr) != nullptr;
    }
    // The hit count is used only to keep the compiler from dropping the look-ups.
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * kLookups);
}
BENCHMARK(BM_ScopeLookups)->Unit(benchmark::kMillisecond);

// Function blocks and functions by name among the registered definitions.
void BM_GlobalSearch(benchmark::State& state) {
  // No unit scope is set here, as the search goes by definition name. 13 shares no factor with the
  // 700 names, so the index steps through all of them before it repeats.
  Fixture& f = Shared();
  CPlcModuleSymbols symbols(&f.module, false, false);
  for (auto _ : state) {
    int found = 0;
    for (int i = 0; i < kLookups; ++i)
      found += symbols.GlobalSearch(f.definitionNames[(i * 13) % f.definitionNames.size()], false) != nullptr;
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * kLookups);
}
BENCHMARK(BM_GlobalSearch)->Unit(benchmark::kMillisecond);

// inst.member through a function block instance (the members live in the block
// itself, so the EXTENDS climb stops at once).
void BM_AccessPaths(benchmark::State& state) {
  Fixture& f = Shared();
  CPlcModuleSymbols symbols(&f.module, false, false);
  for (auto _ : state) {
    int found = 0;
    for (int i = 0; i < kLookups; ++i) {
      // Every program declares inst, so the same ten paths resolve in each scope, but through a
      // different block type after each switch.
      if (i % 100 == 0) symbols.SetPlcObjectContext(f.programs[(i / 100) % f.programs.size()]);
      int error = 0;
      found += symbols.GetTopObject(f.paths[i % f.paths.size()], &error) != nullptr;
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * kLookups);
}
BENCHMARK(BM_AccessPaths)->Unit(benchmark::kMillisecond);

}  // namespace
