// PLCopen ladder bodies read into LD2: a body of many networks, each a rung
// with series and parallel contacts, a shared contact split into a tmpVar and
// two coils, and one network with a single long rung, in networks (elements)
// per second.
#include <benchmark/benchmark.h>

#include <string>

#include "core/PlcErrors.h"
#include "ld2/PlcLD2Objects.h"
#include "platform/XMLDocument.h"

namespace {

const wchar_t* const kNs = L"http://www.plcopen.org/xml/tc6_0200";

void Ref(std::wstring& out, int ref) {
  out += L"<connectionPointIn><connection refLocalId=\"" + std::to_wstring(ref) + L"\"/></connectionPointIn>";
}

void Marker(std::wstring& out, int id) {
  out += L"<vendorElement localId=\"" + std::to_wstring(id) +
         L"\"><addData><data name=\"http://vendor.example/plcopenxml/fbdelementtype\"><ElementType "
         L"xmlns=\"\">networktitle</ElementType></data></addData></vendorElement>";
}

void Element(std::wstring& out, const wchar_t* tag, int id, int ref, const std::wstring& var) {
  out += std::wstring(L"<") + tag + L" localId=\"" + std::to_wstring(id) + L"\">";
  Ref(out, ref);
  out += L"<variable>" + var + L"</variable></" + tag + L">";
}

// Network n: A on the rail, B in parallel with C behind A, coil X behind
// them, and D behind A into coil Y (A is shared: a tmpVar).
std::wstring ManyNetworks(int networks) {
  std::wstring out = std::wstring(L"<LD xmlns=\"") + kNs + L"\">";
  for (int n = 0; n < networks; ++n) {
    const int base = n * 10 + 1;
    Marker(out, base);
    Element(out, L"contact", base + 1, 0, L"A");
    Element(out, L"contact", base + 2, base + 1, L"B");
    Element(out, L"contact", base + 3, base + 1, L"C");
    out += L"<coil localId=\"" + std::to_wstring(base + 4) + L"\"><connectionPointIn><connection refLocalId=\"" +
           std::to_wstring(base + 2) + L"\"/><connection refLocalId=\"" + std::to_wstring(base + 3) +
           L"\"/></connectionPointIn><variable>X</variable></coil>";
    Element(out, L"contact", base + 5, base + 1, L"D");
    Element(out, L"coil", base + 6, base + 5, L"Y");
  }
  return out + L"</LD>";
}

// One network: a series of contacts into one coil.
std::wstring LongRung(int contacts) {
  std::wstring out = std::wstring(L"<LD xmlns=\"") + kNs + L"\">";
  Marker(out, 1);
  for (int i = 0; i < contacts; ++i) Element(out, L"contact", i + 2, i == 0 ? 0 : i + 1, L"C" + std::to_wstring(i));
  Element(out, L"coil", contacts + 2, contacts + 1, L"Q");
  return out + L"</LD>";
}

void Run(benchmark::State& state, const std::wstring& text, int items, const char* counter) {
  CXMLDocument doc;
  if (!doc.loadXML(text.c_str())) {
    state.SkipWithError("body not loaded");
    return;
  }
  doc.setProperty(L"SelectionNamespaces", (std::wstring(L"xmlns:plcopen='") + kNs + L"'").c_str());
  const CXMLElement body = doc.getDocumentElement();
  for (auto _ : state) {
    CPlcLD2Code code;
    CPlcErrors errors;
    if (!code.PLCopenXMLDeserialize(body, nullptr, nullptr, &errors)) {
      state.SkipWithError("import failed");
      return;
    }
    benchmark::DoNotOptimize(code.networks.GetCount());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(text.size()) * 2 * state.iterations());
  state.counters[counter] =
      benchmark::Counter(static_cast<double>(items) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_PLCopenLDNetworks(benchmark::State& state) {
  const int networks = static_cast<int>(state.range(0));
  Run(state, ManyNetworks(networks), networks, "networks/s");
}
BENCHMARK(BM_PLCopenLDNetworks)->Arg(100)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_PLCopenLDLongRung(benchmark::State& state) {
  const int contacts = static_cast<int>(state.range(0));
  Run(state, LongRung(contacts), contacts, "elements/s");
}
BENCHMARK(BM_PLCopenLDLongRung)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
