// The XML and text forms of SFC charts: writing a chart with its bodies and
// reading it back, for charts of up to 10,000 steps (MB/s of text).
#include <benchmark/benchmark.h>

#include "core/PlcProgram.h"
#include "sfc/PlcSFCCode.h"
#include "sfc/PlcSFCObject.h"
#include "sfc/PlcXMLSFCCode.h"

namespace {

// A chain of steps and transitions wired by connections, in networks of 100
// steps, with one ST body per step and one per transition.
CString ChartText(int steps) {
  // The networks, the step bodies and the transition conditions grow in three strings in the same
  // loop, because the document needs every network ahead of the two body sections while one pass
  // over the steps yields a piece for each.
  CString xml = L"<SFC>";
  CString bodies = L"<steps>";
  CString conditions = L"<transitions>";
  for (int first = 0; first < steps; first += 100) {
    // Networks are numbered from 0: with 2,000 steps, first runs 0, 100, ... 1900 and gives Net0
    // to Net19. A step count that is no multiple of 100 leaves a shorter last network.
    xml.AppendFormat(L"<network order=\"N:Net%d\" width=\"800\" height=\"6000\">", first / 100);
    for (int i = first; i < first + 100 && i < steps; ++i) {
      // The arguments must keep the order of the format's placeholders. Step i takes C:Ci on both
      // of its pins, and transition i leaves by C:C(i+1), the connection that step i+1 names as
      // its input; this makes the chain. Only step 0 has the type Init, so the chart has one
      // initial step however many networks it has. For i = 2 the step stands at y 120 and its
      // transition at y 150.
      xml.AppendFormat(
          L"<conn id=\"C:C%d\"><segment xStart=\"10\" yStart=\"%d\" xEnd=\"10\" yEnd=\"%d\"/>"
          L"<segment xEnd=\"20\" yEnd=\"%d\"/><startPin>ACT:S%d</startPin><endPin>TR:T%d</endPin></conn>"
          L"<step id=\"ACT:S%d\" type=\"%s\" x=\"10\" y=\"%d\"><pin name=\"IN1\" type=\"Input\">C:C%d</pin>"
          L"<pin name=\"OUT1\" type=\"Output\">C:C%d</pin><action name=\"A%d\" type=\"N\"/><comment>step %d</comment>"
          L"</step><transition id=\"TR:T%d\" type=\"Normal\" x=\"10\" y=\"%d\"><pin name=\"IN1\" type=\"Input\" "
          L"xPos=\"0\"><condition name=\"TC%d\" code=\"true\"/>C:C%d</pin><pin name=\"OUT1\" type=\"Output\" "
          L"xPos=\"0\">C:C%d</pin></transition>",
          i, i * 60, i * 60 + 30, i * 60 + 40, i, i, i, i == 0 ? L"Init" : L"Normal", i * 60, i, i, i, i, i, i * 60 + 30,
          i, i, i + 1);
      // The body's name must equal the action name written in the step, A%d, since the two are
      // tied by name alone. CDATA lets the ST text stand without XML escaping.
      bodies.AppendFormat(L"<step name=\"A%d\"><sourceCode type=\"ST\"><![CDATA[nCount := nCount + %d;]]>"
                          L"</sourceCode></step>",
                          i, i);
      // TC%d matches the condition name inside the transition's input pin in the same way.
      conditions.AppendFormat(L"<transition name=\"TC%d\"><sourceCode type=\"ST\"><![CDATA[nCount > %d]]>"
                              L"</sourceCode></transition>",
                              i, i);
    }
    xml += L"</network>";
  }
  return xml + bodies + L"</steps>" + conditions + L"</transitions></SFC>";
}

// A new holder for each pass makes every parse start from an empty chart, so its construction and
// destruction are part of the time. The rate counts characters as bytes, whatever the width of a
// wide character.
void BM_SFCReadXML(benchmark::State& state) {
  const CString text = ChartText(static_cast<int>(state.range(0)));
  CPlcProgram unit;
  for (auto _ : state) {
    CPlcXMLSFCCode holder(&unit);
    benchmark::DoNotOptimize(holder.ParseXMLGraphCode(text.GetString(), &unit));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * text.GetLength());
}
BENCHMARK(BM_SFCReadXML)->Arg(100)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_SFCWriteXMLWithBodies(benchmark::State& state) {
  const CString text = ChartText(static_cast<int>(state.range(0)));
  CPlcProgram unit;
  CPlcXMLSFCCode holder(&unit);
  // The chart is read once ahead of the loop, so only the writing is timed.
  holder.ParseXMLGraphCode(text.GetString(), &unit);
  int64_t bytes = 0;
  for (auto _ : state) {
    CString written = CPlcSFCCode::SerializeSFC(&holder, true);
    bytes += written.GetLength();
    benchmark::DoNotOptimize(written);
  }
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_SFCWriteXMLWithBodies)->Arg(100)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The IEC text form of the same charts, read through the single entry point.
void BM_SFCReadText(benchmark::State& state) {
  CPlcProgram unit;
  CPlcXMLSFCCode holder(&unit);
  // The temporary chart text lives to the end of this statement, which keeps the pointer from
  // GetString valid during the parse.
  holder.ParseXMLGraphCode(ChartText(static_cast<int>(state.range(0))).GetString(), &unit);
  const CString text = CPlcSFCCode::SerializeSFC(&holder, false);
  for (auto _ : state) {
    CPlcSFCParsingResult* result = CPlcSFCCode::Deserialize(text.GetString(), &unit, nullptr, nullptr, nullptr);
    benchmark::DoNotOptimize(result);
    // The caller owns the result, so each pass frees it, and the time includes that.
    delete result;
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * text.GetLength());
}
BENCHMARK(BM_SFCReadText)->Arg(100)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_SFCWriteText(benchmark::State& state) {
  CPlcProgram unit;
  CPlcXMLSFCCode holder(&unit);
  holder.ParseXMLGraphCode(ChartText(static_cast<int>(state.range(0))).GetString(), &unit);
  int64_t bytes = 0;
  for (auto _ : state) {
    CString written = CPlcSFCCode::SerializeSFC(&holder, false);
    bytes += written.GetLength();
    benchmark::DoNotOptimize(written);
  }
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_SFCWriteText)->Arg(100)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
