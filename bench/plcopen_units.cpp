// Units through PLCopen XML: writing a function block with many methods,
// each with parameters and an ST body, as a "pou" element, and reading such
// an element back, in MB of XML per second.
#include <benchmark/benchmark.h>

#include <memory>

#include "core/PlcErrors.h"
#include "core/PlcFunctionBlock.h"
#include "core/PlcMethod.h"
#include "exchange/XMLHelpers.h"
#include "platform/XMLDocument.h"
#include "types/PlcVar.h"

namespace {

// One block carries 300 methods with eight inputs and one local each, plus eight inputs of its
// own: 300 * 9 + 8 = 2,708 variables per document.
constexpr int kMethods = 300;
constexpr int kParameters = 8;

// Returns a new heap object, which each caller hands straight to a variable list with AddTail.
CPlcVar* NewVar(const CString& name, const wchar_t* type, CLASSVAR cls) {
  CPlcVar* var = new CPlcVar();
  var->SetName(name.GetString());
  var->GetType().SetType(type);
  var->SetClass(cls);
  return var;
}

std::unique_ptr<CPlcFunctionBlock> MakeBlock() {
  auto fb = std::make_unique<CPlcFunctionBlock>();
  fb->SetName(L"Big");
  fb->SetSourceType(TYSOURCE_ST);
  CString body;
  for (int line = 0; line < 200; ++line) body += L"IF a > b THEN c := c + 1; ELSE c := c - 1; END_IF;\n";
  fb->SetSourceCode(body);
  for (int i = 0; i < kParameters; ++i) {
    CString name;
    name.Format(L"in%d", i);
    fb->AccessInputVars().AddTail(NewVar(name, L"INT", CLASSVAR_INPUT));
  }
  for (int m = 0; m < kMethods; ++m) {
    auto* method = new CPlcMethod(fb.get());
    CString name;
    name.Format(L"Method%d", m);
    method->SetName(name.GetString());
    // Even methods are ST and odd ones IL, 150 of each. The source text below is chosen by the
    // same test on m, so the two lines have to change together.
    method->SetSourceType(m % 2 ? TYSOURCE_IL : TYSOURCE_ST);
    method->SetSourceCode(m % 2 ? L"LD a\nADD b\nST c\n" : L"c := a + b;\nd := c * 2;\n");
    for (int i = 0; i < kParameters; ++i) {
      // Reuses the buffer that held the method's name, which is why SetName has to come before
      // this loop.
      name.Format(L"p%d", i);
      method->AccessInputVars().AddTail(NewVar(name, i % 2 ? L"STRING[40]" : L"DINT", CLASSVAR_INPUT));
    }
    method->AccessVarList().AddTail(NewVar(L"t", L"LREAL", CLASSVAR_LOCAL));
    fb->AddMethod(method);
  }
  return fb;
}

void BM_WriteFunctionBlock(benchmark::State& state) {
  auto fb = MakeBlock();
  CXMLDocument sample;
  // One document is written ahead of the timed loop just to learn its length. The rate counts one
  // byte per character of that text.
  const double bytes = static_cast<double>(fb->SaveToPLCopenXML(sample).GetXML().GetLength());
  for (auto _ : state) {
    // A fresh document per iteration keeps the output from piling up; making and destroying it is
    // part of the measured time.
    CXMLDocument doc;
    benchmark::DoNotOptimize(fb->SaveToPLCopenXML(doc));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.SetLabel("MB of XML per second");
}
BENCHMARK(BM_WriteFunctionBlock)->Unit(benchmark::kMillisecond);

void BM_ReadFunctionBlock(benchmark::State& state) {
  auto fb = MakeBlock();
  CXMLDocument written;
  // Writing and parsing the sample happen before the loop, so the timed part is the import from an
  // already parsed tree, together with making and destroying the block and its error list.
  const CString text = fb->SaveToPLCopenXML(written).GetXML();
  CXMLDocument doc;
  doc.loadXML(text.GetString());
  CString bind;
  bind.Format(L"xmlns:plcopen='%s'", PLCOPEN_TC6_0201_NAMESPACE);
  doc.setProperty(L"SelectionNamespaces", bind.GetString());
  const CXMLElement pou = doc.getDocumentElement();
  for (auto _ : state) {
    CPlcFunctionBlock read;
    CPlcErrors errors;
    benchmark::DoNotOptimize(read.CreateFromPLCopenXML(pou, &errors, nullptr, nullptr, false, L"Bench"));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.GetLength()));
  state.SetLabel("MB of XML per second");
}
BENCHMARK(BM_ReadFunctionBlock)->Unit(benchmark::kMillisecond);

}  // namespace
