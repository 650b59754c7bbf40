#pragma once
// The generated module of the build benchmarks: 2,000 IL function blocks of
// about 115 lines each (about 230,000 IL lines), one function they all call
// and one task program that calls every block.

#include <string>

namespace bench {

constexpr int kBlocks = 2000;
constexpr int kStepsPerBlock = 27;  // four lines each

struct GeneratedModule {
  std::wstring text;
  long lines = 0;
};

// The module with the given number of blocks.
inline GeneratedModule BuildModule(int blocks) {
  {
    GeneratedModule m;
    std::wstring& t = m.text;
    auto line = [&m, &t](const std::wstring& text) {
      t += text;
      t += L'\n';
      ++m.lines;
    };
    line(L"TYPE\n  Pair : STRUCT a : INT; b : INT; END_STRUCT\nEND_TYPE");
    line(L"FUNCTION Clamp : INT { CODE:IL }\nVAR_INPUT v : INT; END_VAR");
    line(L"  LD v\n  LT 0\n  JMPCN ok\n  LD 0\n  ST v\nok:\n  LD v\n  ST Clamp\nEND_FUNCTION");
    for (int b = 0; b < blocks; ++b) {
      const std::wstring n = std::to_wstring(b);
      line(L"FUNCTION_BLOCK Block" + n + L" { CODE:IL }");
      line(L"VAR_INPUT in : INT; END_VAR\nVAR_OUTPUT out : INT; END_VAR\nVAR acc : INT; p : Pair; END_VAR");
      for (int s = 0; s < kStepsPerBlock; ++s) {
        const std::wstring k = std::to_wstring(s + 1);
        line(L"  LD in");
        line(L"  ADD " + k);
        line(L"  Clamp");
        line(L"  ST acc");
      }
      line(L"  LD acc\n  ST p.a\n  ST out\nEND_FUNCTION_BLOCK");
    }
    line(L"PROGRAM Main { CODE:IL }\nVAR");
    for (int b = 0; b < blocks; ++b) line(L"  i" + std::to_wstring(b) + L" : Block" + std::to_wstring(b) + L";");
    line(L"END_VAR");
    for (int b = 0; b < blocks; ++b) line(L"  CAL i" + std::to_wstring(b));
    line(L"END_PROGRAM\nPROGRAM Main WITH Cyclic;");
    // Lines counted as written, with the multi-line pieces counted once;
    // count the line feeds instead.
    m.lines = 0;
    for (wchar_t c : t)
      if (c == L'\n') ++m.lines;
    return m;
  }
}

// The module of kBlocks blocks, made once.
inline const GeneratedModule& Generate() {
  static const GeneratedModule module = BuildModule(kBlocks);
  return module;
}

}  // namespace bench
