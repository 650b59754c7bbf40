// A native project document of 2,000 programs (variables, declaration
// texts, ST bodies; several MB): libxml2's own parse of the UTF-8 bytes,
// the load through the module handler, and the save through the document
// frame, each in MB/s of the document.
#include <benchmark/benchmark.h>

#include <libxml/parser.h>

#include <memory>
#include <string>

#include "core/PlcErrors.h"
#include "core/PlcModule.h"
#include "core/PlcResource.h"
#include "exchange/PlcProjectXMLWriter.h"
#include "parse/PPlcModule.h"
#include "platform/CString.h"
#include "platform/CodeParser.h"
#include "platform/XMLDocument.h"

namespace {

// Also the number of programs that the load benchmark expects to find, so text and check change
// together.
constexpr int kUnits = 2000;

// Built on the first call and kept. The benchmarks call it, directly or through DocumentWideText,
// before their loops, so making the text is not timed.
const std::string& DocumentText() {
  static const std::string text = [] {
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<main>\n  <tasks/>\n  <programs>\n";
    for (int i = 0; i < kUnits; ++i) {
      const std::string n = std::to_string(i);
      // Each program states its variables twice, as XML elements and again as declaration text:
      // LIMIT with the value n, v0 to v7 starting at their own number, text and table. A change to
      // one form has to be made in the other.
      s += "    <program name=\"Unit" + n + "\" version=\"1.0.0\" creationDate=\"0\" lastModifiedDate=\"0\">\n";
      s += "      <descr>Program " + n + " of the generated plant</descr>\n      <vars>\n";
      s += "        <localConsts><const name=\"LIMIT\" type=\"INT\"><initValue>" + n +
           "</initValue></const></localConsts>\n        <localVars>\n";
      for (int v = 0; v < 8; ++v)
        s += "          <var name=\"v" + std::to_string(v) + "\" type=\"INT\"><initValue>" + std::to_string(v) +
             "</initValue></var>\n";
      s += "          <var name=\"text\" type=\"STRING\" length=\"40\"/>\n";
      // The bounds 1 and 10 match ARRAY[1..10] in the declaration text below.
      s += "          <var name=\"table\" type=\"DINT\" idxMin0=\"1\" idx0=\"10\"/>\n        </localVars>\n"
           "      </vars>\n      <iecDeclaration active=\"TRUE\" valid=\"TRUE\"><![CDATA[VAR CONSTANT\n"
           "  LIMIT : INT := " + n + ";\nEND_VAR\nVAR\n";
      for (int v = 0; v < 8; ++v) s += "  v" + std::to_string(v) + " : INT := " + std::to_string(v) + ";\n";
      s += "  text : STRING[40];\n  table : ARRAY[1..10] OF DINT;\nEND_VAR]]></iecDeclaration>\n"
           "      <sourceCode type=\"ST\"><![CDATA[";
      // The remainders keep the ten statements within the eight variables: k = 7 compares v7,
      // assigns v0 := v7 + 7 and writes table[8]. The index k + 1 runs from 1 to 10 and so just
      // fills the table.
      for (int k = 0; k < 10; ++k)
        s += "IF v" + std::to_string(k % 8) + " < LIMIT THEN\n  v" + std::to_string((k + 1) % 8) + " := v" +
             std::to_string(k % 8) + " + " + std::to_string(k) + ";\n  table[" + std::to_string(k + 1) +
             "] := v0;\nEND_IF;\n";
      s += "]]></sourceCode>\n    </program>\n";
    }
    s += "  </programs>\n</main>\n";
    return s;
  }();
  return text;
}

const CString& DocumentWideText() {
  static const CString text(Utf8ToWide(DocumentText().data(), DocumentText().size()));
  return text;
}

// Holds what the handler writes into. The handler itself lives only during Load, while the module
// stays for the caller to check or save.
struct Loaded {
  CPlcModule module{L"bench", PLCMODULE_STANDARD};
  CPlcResource resource;
  CMsgParser sink;
  CPlcErrors errors;
  bool Load() {
    CPPlcModule handler;
    handler.SetModule(&module);
    handler.SetResource(&resource);
    handler.SetMsgParser(&sink);
    handler.SetErrors(&errors);
    // Any result other than PREPROC_DONE counts as a failed load.
    return handler.PreProcessModuleXMLFile(DocumentWideText().GetString(), L"bench") ==
           CPPlcModule::PREPROC_DONE;
  }
};

// All three benchmarks count the UTF-8 size, even the load, which is fed the wide text. That makes
// their rates directly comparable.
void SetBytes(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(DocumentText().size()));
}

void BM_Libxml2ParseSameBytes(benchmark::State& state) {
  const std::string& text = DocumentText();
  for (auto _ : state) {
    // The length parameter is an int, so the text must stay below 2 GB. Freeing the tree is part
    // of the measured pass.
    xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr, 0);
    benchmark::DoNotOptimize(doc);
    xmlFreeDoc(doc);
  }
  SetBytes(state);
}
BENCHMARK(BM_Libxml2ParseSameBytes)->Unit(benchmark::kMillisecond);

void BM_LoadProjectDocument(benchmark::State& state) {
  // Called for its side effect: the wide text is made here, or else the first pass of the loop
  // would pay for the conversion.
  DocumentWideText();
  for (auto _ : state) {
    // Each pass loads into a new, empty module, so the program count can be compared with kUnits.
    // Destroying the module is timed as well.
    auto loaded = std::make_unique<Loaded>();
    if (!loaded->Load() || loaded->module.GetProgramsList().GetCount() != kUnits) {
      state.SkipWithError("the document did not load");
      // SkipWithError only marks the run as failed; the return is what leaves the loop.
      return;
    }
    benchmark::DoNotOptimize(loaded.get());
  }
  SetBytes(state);
}
BENCHMARK(BM_LoadProjectDocument)->Unit(benchmark::kMillisecond);

void BM_SaveProjectDocument(benchmark::State& state) {
  // One load before the loop serves all passes, which only read the module to write it out.
  Loaded loaded;
  if (!loaded.Load()) {
    state.SkipWithError("the document did not load");
    return;
  }
  for (auto _ : state) {
    CXMLDocument document;
    CPlcProjectXMLWriter writer;
    writer.Write(loaded.module, nullptr, false, document);
    // The conversion to UTF-8 belongs to the measured save. The rate still counts the size of the
    // generated document, not of these bytes.
    const std::string bytes = CPlcProjectXMLWriter::ToUtf8(document);
    benchmark::DoNotOptimize(bytes.size());
  }
  SetBytes(state);
}
BENCHMARK(BM_SaveProjectDocument)->Unit(benchmark::kMillisecond);

}  // namespace
