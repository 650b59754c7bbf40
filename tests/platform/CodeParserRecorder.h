#pragma once
// A parse handler that records every callback of the grammar engine, with
// the engine's state at each, and the engine set up around it: the tests of
// the handler protocol's opt-ins compare what a handler hears with and
// without them.

#include <string>
#include <vector>

#include "platform/CodeParser.h"
#include "platform/Parser.h"

namespace protocol_test {

using Log = std::vector<std::wstring>;

// Records each callback as "Kind:table" (Cmp:text+/-, Ret:table+/-,
// ElemN:text); answers as the base handler does, but takes every element.
class CallbackRecorder : public CStateParser {
 public:
  using CStateParser::TokenCompareNotify;
  Log log;
  // With each entry of the log: the current token and the sink's position
  // (and the table start when noteTableStart is set).
  Log state;
  bool noteTableStart = false;
  // As the IL line handler does: separators on while a table named "line"
  // is read, off when it ends.
  bool linesSwitchSeparators = true;

  CStateParser* GetStateParser(const wchar_t* t) override {
    Add(L"Get:" + Name(t));
    return this;
  }
  void InitState(const wchar_t* t) override {
    Add(L"Init:" + Name(t));
    if (linesSwitchSeparators && Name(t) == L"line") GetCodeParser()->EnableSeparators(true);
  }
  bool TabEnd(const wchar_t* t) override {
    Add(L"End:" + Name(t));
    if (linesSwitchSeparators && Name(t) == L"line") GetCodeParser()->EnableSeparators(false);
    return true;
  }
  void TabFailure(const wchar_t* t) override {
    Add(L"Fail:" + Name(t));
    if (linesSwitchSeparators && Name(t) == L"line") GetCodeParser()->EnableSeparators(false);
  }
  void TokenCompareNotify(const CString& text, bool matched, PRS_ELLOG) override {
    Add(L"Cmp:" + text.str() + (matched ? L"+" : L"-"));
  }
  void TabReturn(const wchar_t* t, bool ok) override { Add(L"Ret:" + Name(t) + (ok ? L"+" : L"-")); }
  bool StateElem(const wchar_t* text, int id) override {
    Add(L"Elem" + std::to_wstring(id) + L":" + text);
    return true;
  }

  static std::wstring Name(const wchar_t* t) { return t ? t : L"(root)"; }
  void Add(std::wstring entry) {
    log.push_back(std::move(entry));
    const CCodeParser* e = GetCodeParser();
    std::wstring at = std::to_wstring(e->GetCurrentTokenIndex()) + L"@" +
                      std::to_wstring(e->GetMsgParser()->GetSourceRef().m_nStart);
    if (noteTableStart) at += L"^" + std::to_wstring(e->GetTableStartIndex());
    state.push_back(std::move(at));
  }
};

// How a parse ended.
struct ParseEnd {
  bool ok = false;
  int current = -2;
  CSourceRef position;
  CString token;
  int code = 0;
};

// Parses text as IL-like lines (the IL tokenizer, "\n" a separator word)
// with the handler at the root rows.
inline ParseEnd RunParse(CStateParser& handler, const PRS_ELEM* root, const wchar_t* text,
                         const wchar_t* const* keywords = nullptr) {
  CParser tokenizer;
  CParser::CreateILtokenizer(&tokenizer);
  CCodeParser engine(&tokenizer, root, L"src");
  engine.AddSeparatorWord(L"\n");
  if (keywords) engine.SetKeywords(keywords);
  CMsgParser sink;
  engine.SetStateParser(&handler);
  engine.SetMsgParser(&sink);
  ParseEnd out;
  out.ok = engine.ParseLine(text);
  out.current = engine.GetCurrentTokenIndex();
  out.position = sink.GetSourceRef();
  out.token = sink.GetToken();
  out.code = sink.GetCode();
  return out;
}

}  // namespace protocol_test
