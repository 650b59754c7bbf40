// A whole PLCopen project through the module loader: about 5 MB of generated
// TC6 2.01 (2,000 function blocks with ST bodies and variables, data types,
// global variable lists) loaded and imported, in MB/s; and in the same run
// libxml2's own parse and free of the same bytes, in MB/s, with the ratio of
// the two.
//
// Figures (release build, instructions of one iteration under callgrind:
//   valgrind --tool=callgrind --toggle-collect='CPPlcModule::PreProcessModuleXMLFile*'
//     bench/bench_plcopen_import --benchmark_filter=BM_LoadAndImportProject --benchmark_min_time=0.01
//   and --toggle-collect=xmlReadMemory --toggle-collect=xmlFreeDoc for BM_LibXml2ParseAndFree):
//   libxml2 parse and free                      523 M
//   load and import, XPath queries (before)   1,646 M   3.15x libxml2
//   load and import, child walks (after)      1,069 M   2.04x libxml2
// This loader gets wide text; plcc import hands a UTF-8 file's bytes to the
// parser as they are. The whole command (valgrind --tool=callgrind plcc
// import FILE out.st), beside xmllint --noout FILE:
//   the 3.9 MB export of the 2,000-block ST module (plcc export
//   st2000.st p2000.xml): 1,655 M before, 938 M after, xmllint
//   388 M: 4.27x before, 2.42x after;
//   a 3.5 MB project of LD, FBD and SFC bodies, methods, data types and
//   global lists: 1,533 M before, 995 M after, xmllint 338 M: 4.53x before,
//   2.94x after (a fifth of it the messages on what the import leaves out).
// CPU (perf stat -r 20 -e task-clock, on a shared machine, so only roughly):
// about 0.55-0.69 s before and 0.23-0.39 s after for the 2,000-block file,
// xmllint 0.07-0.11 s; of plcc's, about 0.02 s is the start of the process
// (the shared libraries it links).
#include <benchmark/benchmark.h>

#include <libxml/parser.h>

#include <chrono>
#include <string>

#include "core/PlcErrors.h"
#include "core/PlcModule.h"
#include "core/PlcResource.h"
#include "parse/PPlcModule.h"
#include "platform/CString.h"
#include "platform/CodeParser.h"

namespace {

constexpr int kBlocks = 2000;
constexpr int kTypes = 200;
constexpr int kLists = 20;
constexpr int kListVars = 50;

std::string Document() {
  std::string text;
  text.reserve(6 << 20);
  text +=
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<project xmlns=\"http://www.plcopen.org/xml/tc6_0201\" xmlns:xhtml=\"http://www.w3.org/1999/xhtml\">\n"
      "<fileHeader companyName=\"Bench\" productName=\"Bench\" productVersion=\"1\" "
      "creationDateTime=\"2024-02-03T09:04:05\"/>\n"
      "<contentHeader name=\"Bench\" version=\"1.0\"><coordinateInfo><fbd><scaling x=\"1\" y=\"1\"/></fbd>"
      "<ld><scaling x=\"1\" y=\"1\"/></ld><sfc><scaling x=\"1\" y=\"1\"/></sfc></coordinateInfo></contentHeader>\n"
      "<types><dataTypes>\n";
  for (int t = 0; t < kTypes; ++t) {
    const std::string n = std::to_string(t);
    text += "<dataType name=\"Rec" + n + "\"><baseType><struct>";
    for (int m = 0; m < 6; ++m)
      text += "<variable name=\"m" + std::to_string(m) + "\"><type><" + (m % 2 ? "REAL" : "DINT") +
              "/></type></variable>";
    text += "</struct></baseType></dataType>\n";
    text += "<dataType name=\"Arr" + n +
            "\"><baseType><array><dimension lower=\"1\" upper=\"16\"/><baseType><derived name=\"Rec" + n +
            "\"/></baseType></array></baseType></dataType>\n";
  }
  text += "</dataTypes><pous>\n";
  for (int b = 0; b < kBlocks; ++b) {
    const std::string n = std::to_string(b);
    text += "<pou name=\"Block" + n + "\" pouType=\"functionBlock\"><interface>";
    text += "<inputVars>";
    for (int v = 0; v < 4; ++v)
      text += "<variable name=\"in" + std::to_string(v) + "\"><type><INT/></type><initialValue><simpleValue value=\"" +
              std::to_string(v) + "\"/></initialValue></variable>";
    text += "</inputVars><outputVars>";
    for (int v = 0; v < 3; ++v)
      text += "<variable name=\"out" + std::to_string(v) + "\"><type><DINT/></type></variable>";
    text += "</outputVars><localVars>";
    for (int v = 0; v < 5; ++v)
      text += "<variable name=\"tmp" + std::to_string(v) + "\"><type><string length=\"40\"/></type></variable>";
    text += "</localVars></interface><body><ST><xhtml:p><![CDATA[";
    for (int line = 0; line < 20; ++line)
      text += "IF in0 > " + std::to_string(line) + " THEN\n  out0 := out0 + in1 * " + std::to_string(line) +
              ";\n  tmp0 := 'line " + std::to_string(line) + "';\nEND_IF;\n";
    text += "]]></xhtml:p></ST></body></pou>\n";
  }
  text += "</pous></types><instances><configurations><configuration name=\"Configuration\">"
          "<resource name=\"Resource\">\n";
  for (int l = 0; l < kLists; ++l) {
    text += "<globalVars name=\"List" + std::to_string(l) + "\">";
    for (int v = 0; v < kListVars; ++v)
      text += "<variable name=\"g" + std::to_string(l) + "_" + std::to_string(v) +
              "\"><type><INT/></type><initialValue><simpleValue value=\"1\"/></initialValue></variable>";
    text += "</globalVars>\n";
  }
  text += "</resource></configuration></configurations></instances></project>\n";
  return text;
}

const std::string& Bytes() {
  static const std::string bytes = Document();
  return bytes;
}

// MB/s of libxml2's own parse, measured by the first benchmark for the ratio.
double g_libxmlMBps = 0;

double MBps(std::size_t bytes, std::int64_t iterations, double seconds) {
  return seconds > 0 ? static_cast<double>(bytes) * static_cast<double>(iterations) / seconds / 1e6 : 0;
}

void BM_LibXml2ParseAndFree(benchmark::State& state) {
  const std::string& bytes = Bytes();
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    xmlDocPtr doc = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), "bench.xml", nullptr, XML_PARSE_NONET);
    benchmark::DoNotOptimize(doc);
    xmlFreeDoc(doc);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  g_libxmlMBps = MBps(bytes.size(), state.iterations(), seconds);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
  state.counters["MB/s"] = g_libxmlMBps;
  state.SetLabel(std::to_string(bytes.size()) + " bytes");
}
BENCHMARK(BM_LibXml2ParseAndFree)->Unit(benchmark::kMillisecond);

void BM_LoadAndImportProject(benchmark::State& state) {
  const std::string& bytes = Bytes();
  const CString text(Utf8ToWide(bytes.data(), bytes.size()));
  std::int64_t units = 0;
  double seconds = 0;
  for (auto _ : state) {
    CPlcModule module(L"/bench/Bench.xml", PLCMODULE_STANDARD);
    CPlcResource resource;
    CMsgParser sink;
    CPlcErrors errors;
    CPPlcModule loader;
    loader.SetModule(&module);
    loader.SetResource(&resource);
    loader.SetMsgParser(&sink);
    loader.SetErrors(&errors);
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(loader.PreProcessModuleXMLFile(text.GetString(), L"/bench/Bench.xml"));
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    units = module.GetFunctionBlocksList().GetCount();
    state.PauseTiming();
    module.Reset();
    state.ResumeTiming();
  }
  const double mbps = MBps(bytes.size(), state.iterations(), seconds);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
  state.counters["MB/s"] = mbps;
  state.counters["libxml2 MB/s"] = g_libxmlMBps;
  state.counters["libxml2/import"] = mbps > 0 ? g_libxmlMBps / mbps : 0;
  state.counters["function blocks"] = static_cast<double>(units);
}
BENCHMARK(BM_LoadAndImportProject)->Unit(benchmark::kMillisecond);

}  // namespace
