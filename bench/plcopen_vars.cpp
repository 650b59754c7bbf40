// Variables through PLCopen XML: writing a structure with many members of
// mixed forms (arrays, strings, pointers, initial values) as a "dataType",
// and reading such an element back, in variables per second; reading a large
// enumeration with value descriptions, in values per second; reading the
// global variable lists of an export, in variables per second.
#include <benchmark/benchmark.h>

#include <memory>

#include "core/PlcErrors.h"
#include "exchange/XMLHelpers.h"
#include "platform/XMLDocument.h"
#include "types/PlcEnum.h"
#include "types/PlcGlobalVars.h"
#include "types/PlcStruct.h"
#include "types/PlcVar.h"
#include "types/PlcVarGroup.h"

namespace {

// The global lists hold 100 * 50 = 5,000 variables in all, as many as the enumeration has values.
constexpr int kMembers = 2000;
constexpr int kEnumValues = 5000;
constexpr int kGroups = 100;
constexpr int kGroupVars = 50;

// Binds the prefix plcopen to the TC6 2.01 namespace for XPath selections on this document. In
// XPath 1.0 a name without a prefix matches only elements in no namespace, so elements under a
// default namespace are found only through a bound prefix.
void BindPrefix(CXMLDocument& doc) {
  CString bind;
  bind.Format(L"xmlns:plcopen='%s'", PLCOPEN_TC6_0201_NAMESPACE);
  doc.setProperty(L"SelectionNamespaces", bind.GetString());
}

// Builds the members in four forms chosen by i % 4, so 2,000 members give 500 of each. Keeping
// kMembers a multiple of four keeps the mix even.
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
        // The initial value fills the array 1..8 exactly: 1, 2 and 3, then 5(4), which repeats the
        // value 4 five times, so 3 + 5 = 8 elements. A change of the bounds needs a matching
        // repeat count.
        var->GetInit().SetInitString(L"[1, 2, 3, 5(4)]");
        break;
      case 1:
        var->GetType().SetType(L"STRING[40]");
        var->GetInit().SetInitString(L"'text'");
        break;
      case 2:
        // The one form of the four that gets no initial value.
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
    // The structure is built once and shared by all iterations, while the document is new each
    // time, so its creation and release count towards the time per variable.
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
  // The element to read comes from the writer itself, so a change in what SaveToPLCopenXML emits
  // also changes the input of this benchmark.
  const CString text = s->SaveToPLCopenXML(written).GetXML();
  CXMLDocument doc;
  doc.loadXML(text.GetString());
  CString bind;
  bind.Format(L"xmlns:plcopen='%s'", PLCOPEN_TC6_0201_NAMESPACE);
  doc.setProperty(L"SelectionNamespaces", bind.GetString());
  const CXMLElement element = doc.getDocumentElement();
  for (auto _ : state) {
    // Each iteration reads into an empty structure, so no members are carried over from the round
    // before.
    CPlcStruct read;
    CPlcErrors errors;
    read.CreateFromPLCopenXML(element, &errors, L"Bench");
    benchmark::DoNotOptimize(read.GetElementsList().GetCount());
  }
  state.SetItemsProcessed(state.iterations() * kMembers);
  state.SetLabel("variables per second");
}
BENCHMARK(BM_ReadStructureVariables)->Unit(benchmark::kMillisecond);

void BM_ReadEnumerationWithDescriptions(benchmark::State& state) {
  CPlcEnum e;
  e.SetName(L"Big");
  for (int i = 0; i < kEnumValues; ++i) {
    CPlcVar* element = new CPlcVar();
    CString name;
    name.Format(L"V%d", i);
    element->SetName(name.GetString());
    // Values with an even index get a description, 2,500 of the 5,000, so the reader meets
    // described and plain values in turn.
    if (i % 2 == 0) element->SetDescription(L"described value");
    e.AddElement(element);
  }
  CXMLDocument written;
  const CString text = e.SaveToPLCopenXML(written).GetXML();
  CXMLDocument doc;
  doc.loadXML(text.GetString());
  BindPrefix(doc);
  const CXMLElement element = doc.getDocumentElement();
  for (auto _ : state) {
    CPlcEnum read;
    CPlcErrors errors;
    read.CreateFromPLCopenXML(element, &errors, L"Bench");
    benchmark::DoNotOptimize(read.GetElemCount());
  }
  state.SetItemsProcessed(state.iterations() * kEnumValues);
  state.SetLabel("values per second");
}
BENCHMARK(BM_ReadEnumerationWithDescriptions)->Unit(benchmark::kMillisecond);

void BM_ReadGlobalVariableLists(benchmark::State& state) {
  CPlcGlobalVars globals;
  for (int g = 0; g < kGroups; ++g) {
    CString groupName;
    groupName.Format(L"G%d", g);
    CPlcVarGroup* group = new CPlcVarGroup(groupName.GetString());
    for (int i = 0; i < kGroupVars; ++i) {
      CPlcVar* var = new CPlcVar();
      CString name;
      name.Format(L"g%d_v%d", g, i);
      var->SetName(name.GetString());
      var->GetType().SetType(L"INT");
      // Constants and plain variables are mixed within each group: i = 0, 3, ..., 48 gives 17
      // constants and 33 others out of 50.
      var->SetAttr(i % 3 == 0 ? ATTVAR_CONSTANT : ATTVAR_NONE);
      group->AddVar(var);
    }
    globals.AddGroup(group);
  }
  // The lists stand in the resource and again in the vendor blocks.
  CXMLDocument written;
  // The frame around the lists is built by hand. Each appendChild result is kept, since it is the
  // attached element that the next level is added to.
  CXMLElement project = written.createNode(XMLNODE_ELEMENT, L"project", PLCOPEN_TC6_0201_NAMESPACE);
  CXMLElement instances = project.appendChild(
      CXMLElement(written.createNode(XMLNODE_ELEMENT, L"instances", PLCOPEN_TC6_0201_NAMESPACE)));
  CXMLElement configurations = instances.appendChild(
      CXMLElement(written.createNode(XMLNODE_ELEMENT, L"configurations", PLCOPEN_TC6_0201_NAMESPACE)));
  // Has to exist before the save below, which takes it as an argument; it hangs under project,
  // beside instances.
  CXMLElement addData =
      project.appendChild(CXMLElement(written.createNode(XMLNODE_ELEMENT, L"addData", PLCOPEN_TC6_0201_NAMESPACE)));
  configurations.appendChild(globals.SaveToPLCopenXML(written, addData));
  CXMLDocument doc;
  // The text is taken from the project element, because that element is never appended to the
  // document that created it.
  doc.loadXML(project.GetXML().GetString());
  BindPrefix(doc);
  // The import gets the whole project element here, not the element of a single type as in the
  // benchmarks above.
  const CXMLElement root = doc.getDocumentElement();
  for (auto _ : state) {
    CPlcGlobalVars read;
    CPlcErrors errors;
    read.CreateFromPLCopenXML(root, L"Bench", &errors);
    benchmark::DoNotOptimize(read.GetCount());
  }
  // Counts each variable once per iteration, 5,000 in all, although the lists stand in the text
  // twice.
  state.SetItemsProcessed(state.iterations() * kGroups * kGroupVars);
  state.SetLabel("variables per second");
}
BENCHMARK(BM_ReadGlobalVariableLists)->Unit(benchmark::kMillisecond);

}  // namespace
