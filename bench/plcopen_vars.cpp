// Variables through PLCopen XML: writing a structure with many members of
// mixed forms (arrays, strings, pointers, initial values) as a "dataType",
// and reading such an element back, in variables per second.
#include <benchmark/benchmark.h>

#include <memory>

#include "core/PlcErrors.h"
#include "exchange/XMLHelpers.h"
#include "platform/XMLDocument.h"
#include "types/PlcStruct.h"
#include "types/PlcVar.h"

namespace {

constexpr int kMembers = 2000;

std::unique_ptr<CPlcStruct> MakeStruct() {
  auto s = std::make_unique<CPlcStruct>();
  s->SetName(L"Big");
  for (int i = 0; i < kMembers; ++i) {
    CPlcVar* var = new CPlcVar();
    CString name;
    name.Format(L"m%d", i);
    var->SetName(name.GetString());
    switch (i % 4) {
      case 0:
        var->GetType().SetType(L"INT");
        var->GetDims()[0].SetMinIndexString(L"1", false);
        var->GetDims()[0].SetMaxIndexString(L"8", true);
        var->GetInit().SetInitString(L"[1, 2, 3, 5(4)]");
        break;
      case 1:
        var->GetType().SetType(L"STRING[40]");
        var->GetInit().SetInitString(L"'text'");
        break;
      case 2:
        var->GetType().SetType(L"@Motor");
        break;
      default:
        var->GetType().SetType(L"LREAL");
        var->GetInit().SetInitString(L"123456789.125");
        break;
    }
    s->AddVar(var);
  }
  return s;
}

void BM_WriteStructureVariables(benchmark::State& state) {
  auto s = MakeStruct();
  for (auto _ : state) {
    CXMLDocument doc;
    benchmark::DoNotOptimize(s->SaveToPLCopenXML(doc));
  }
  state.SetItemsProcessed(state.iterations() * kMembers);
  state.SetLabel("variables per second");
}
BENCHMARK(BM_WriteStructureVariables)->Unit(benchmark::kMillisecond);

void BM_ReadStructureVariables(benchmark::State& state) {
  auto s = MakeStruct();
  CXMLDocument written;
  const CString text = s->SaveToPLCopenXML(written).GetXML();
  CXMLDocument doc;
  doc.loadXML(text.GetString());
  CString bind;
  bind.Format(L"xmlns:plcopen='%s'", PLCOPEN_TC6_0201_NAMESPACE);
  doc.setProperty(L"SelectionNamespaces", bind.GetString());
  const CXMLElement element = doc.getDocumentElement();
  for (auto _ : state) {
    CPlcStruct read;
    CPlcErrors errors;
    read.CreateFromPLCopenXML(element, &errors, L"Bench");
    benchmark::DoNotOptimize(read.GetElementsList().GetCount());
  }
  state.SetItemsProcessed(state.iterations() * kMembers);
  state.SetLabel("variables per second");
}
BENCHMARK(BM_ReadStructureVariables)->Unit(benchmark::kMillisecond);

}  // namespace
