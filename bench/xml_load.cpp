// Loading a PLCopen-like document of about 1 MB through the XML layer,
// beside libxml2's own parse of the same text.
//
// Figures (release build, instructions of one iteration under callgrind,
// --benchmark_min_time=0.01 with --toggle-collect on the call measured):
//   libxml2 parse and free (xmlReadMemory, xmlFreeDoc)    102 M
//   loadXML (wide text, encoded to UTF-8 first)           110 M
//   loadUtf8 (the bytes as they are)                        82 M
//   selectNodes of the units and their variables:
//     XPath engine (before) 5.44 M, child walks (after) 1.03 M
#include <benchmark/benchmark.h>

#include <libxml/parser.h>

#include <cstdio>
#include <string>

#include "platform/XMLDocument.h"

namespace {

// A PLCopen project with many program organisation units, each with
// variable sections, documentation and an ST body, indented as exporters write it.
const std::string& ProjectText() {
  static const std::string text = [] {
    std::string s =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<project xmlns=\"http://www.plcopen.org/xml/tc6_0201\" xmlns:xhtml=\"http://www.w3.org/1999/xhtml\">\n"
        "  <fileHeader companyName=\"Bench\" productName=\"Bench\" productVersion=\"1.0\" "
        "creationDateTime=\"2024-01-01T00:00:00\"/>\n"
        "  <contentHeader name=\"Bench\"><coordinateInfo><fbd><scaling x=\"1\" y=\"1\"/></fbd>"
        "</coordinateInfo></contentHeader>\n"
        "  <types>\n    <dataTypes/>\n    <pous>\n";
    for (int i = 0; s.size() < 1024 * 1024; ++i) {
      std::string n = std::to_string(i);
      s += "      <pou name=\"Unit" + n + "\" pouType=\"functionBlock\">\n        <interface>\n";
      for (const char* section : {"inputVars", "outputVars", "localVars"}) {
        s += std::string("          <") + section + ">\n";
        for (int v = 0; v < 4; ++v)
          s += "            <variable name=\"v" + std::to_string(v) + "\"><type><INT/></type>"
               "<initialValue><simpleValue value=\"" + std::to_string(v * i) + "\"/></initialValue>"
               "<documentation><xhtml:p>Variable " + std::to_string(v) + " of unit " + n +
               "</xhtml:p></documentation></variable>\n";
        s += std::string("          </") + section + ">\n";
      }
      s += "        </interface>\n        <body>\n          <ST><xhtml:p><![CDATA[  v0 := v1 + " + n +
           ";\n  IF v2 > 0 THEN v3 := v2; END_IF;\n]]></xhtml:p></ST>\n        </body>\n"
           "        <addData><data name=\"http://www.example.com/plcopenxml/excludeFromBuild\" "
           "handleUnknown=\"implementation\"><excludeFromBuild value=\"FALSE\" excludeFromBuildIfNotDef=\"\"/>"
           "</data></addData>\n      </pou>\n";
    }
    s += "    </pous>\n  </types>\n  <instances><configurations/></instances>\n</project>\n";
    return s;
  }();
  return text;
}

const std::wstring& ProjectWideText() {
  static const std::wstring text = Utf8ToWide(ProjectText().data(), ProjectText().size());
  return text;
}

const CString& ProjectFile() {
  static const CString path = [] {
    std::string p = "/tmp/rkplccmp_bench_xml_load.xml";
    if (FILE* f = std::fopen(p.c_str(), "wb")) {
      std::fwrite(ProjectText().data(), 1, ProjectText().size(), f);
      std::fclose(f);
    }
    return CString(p.c_str());
  }();
  return path;
}

void BM_Libxml2ParseMemory(benchmark::State& state) {
  const std::string& text = ProjectText();
  for (auto _ : state) {
    xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr, 0);
    benchmark::DoNotOptimize(doc);
    xmlFreeDoc(doc);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_Libxml2ParseMemory)->Unit(benchmark::kMillisecond);

void BM_CXMLDocumentLoadXML(benchmark::State& state) {
  const std::wstring& text = ProjectWideText();
  for (auto _ : state) {
    CXMLDocument doc;
    bool ok = doc.loadXML(text.c_str());
    benchmark::DoNotOptimize(ok);
    if (!ok) state.SkipWithError("loadXML failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(ProjectText().size()));
}
BENCHMARK(BM_CXMLDocumentLoadXML)->Unit(benchmark::kMillisecond);

// The bytes of a UTF-8 file handed to the parser as they are (the import's way).
void BM_CXMLDocumentLoadUtf8(benchmark::State& state) {
  const std::string& text = ProjectText();
  for (auto _ : state) {
    CXMLDocument doc;
    bool ok = doc.loadUtf8(text.data(), text.size());
    benchmark::DoNotOptimize(ok);
    if (!ok) state.SkipWithError("loadUtf8 failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_CXMLDocumentLoadUtf8)->Unit(benchmark::kMillisecond);

void BM_CXMLDocumentLoadFile(benchmark::State& state) {
  const CString& path = ProjectFile();
  for (auto _ : state) {
    CXMLDocument doc;
    bool ok = doc.load(path);
    benchmark::DoNotOptimize(ok);
    if (!ok) state.SkipWithError("load failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(ProjectText().size()));
}
BENCHMARK(BM_CXMLDocumentLoadFile)->Unit(benchmark::kMillisecond);

// The import's typical walk: every unit, then its variables, by prefixed XPath.
void BM_CXMLDocumentSelectUnitsAndVariables(benchmark::State& state) {
  CXMLDocument doc;
  if (!doc.loadXML(ProjectWideText().c_str())) {
    state.SkipWithError("loadXML failed");
    return;
  }
  doc.setProperty(L"SelectionNamespaces", L"xmlns:plcopen='http://www.plcopen.org/xml/tc6_0201'");
  CXMLElement root = doc.getDocumentElement();
  for (auto _ : state) {
    std::size_t count = 0;
    for (const CXMLElement& pou : root.selectNodes(L"plcopen:types/plcopen:pous/plcopen:pou"))
      count += pou.selectNodes(L"plcopen:interface/*/plcopen:variable").size();
    benchmark::DoNotOptimize(count);
  }
}
BENCHMARK(BM_CXMLDocumentSelectUnitsAndVariables)->Unit(benchmark::kMillisecond);

void BM_CXMLDocumentGetXML(benchmark::State& state) {
  CXMLDocument doc;
  if (!doc.loadXML(ProjectWideText().c_str())) {
    state.SkipWithError("loadXML failed");
    return;
  }
  for (auto _ : state) {
    CString text = doc.GetXML();
    benchmark::DoNotOptimize(text.GetLength());
  }
}
BENCHMARK(BM_CXMLDocumentGetXML)->Unit(benchmark::kMillisecond);

}  // namespace
