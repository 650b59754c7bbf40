#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CodeParserRecorder.h"
#include "platform/CodeParser.h"
#include "platform/Parser.h"

// What engines and tokenizers share or defer stays invisible to handlers:
// a grammar compiled once, the answers of handlers that give one key, and
// tokenizer settings made between two cuts.

namespace {

using protocol_test::Log;
using Miss = CStateParser::FirstTokenMiss;

// A word, an optional "( word )" and a choice of "+" or "-" words.
PRS_ELEM gArgs[] = {PrsToken(L"("), PrsElement(2), PrsToken(L")"), PrsEnd()};
PRS_ELEM gSign[] = {PrsToken(L"+", PRS_ELLOG_ALT), PrsToken(L"-", PRS_ELLOG_ALT_LAST), PrsElement(3), PrsEnd()};
PRS_ELEM gItem[] = {PrsElement(1), PrsTable(L"args", gArgs, PRS_ELLOG_OPTIONAL),
                    PrsTable(L"sign", gSign, PRS_ELLOG_GROUP_END), PrsToken(L";"), PrsEnd()};
PRS_ELEM gRoot[] = {PrsTable(L"item", gItem, PRS_ELLOG_GROUP_END), PrsEnd()};

struct Engine {
  CParser tokenizer;
  CCodeParser engine;
  CMsgParser sink;
  explicit Engine(CStateParser& handler, const PRS_ELEM* root) {
    tokenizer.SetSeps(L" \t\r\n");
    for (const wchar_t* s : {L"(", L")", L"+", L"-", L";"}) tokenizer.AddTokSep(s);
    engine.SetParser(&tokenizer);
    engine.SetRootTable(root);
    engine.SetStateParser(&handler);
    engine.SetMsgParser(&sink);
  }
};

Log ParseLog(const PRS_ELEM* root, const wchar_t* text, const CCodeParser::CompiledGrammar* grammar, bool* ok) {
  protocol_test::CallbackRecorder handler;
  handler.linesSwitchSeparators = false;
  Engine e(handler, root);
  e.engine.SetCompiledGrammar(grammar);
  *ok = e.engine.ParseLine(text);
  Log log = handler.log;
  log.push_back(std::to_wstring(e.sink.GetSourceRef().m_nStart) + L":" + e.sink.GetToken().str());
  return log;
}

}  // namespace

TEST(CodeParserSharedSetup, CompiledGrammarParsesAsTheRowsThemselves) {
  const auto grammar = CCodeParser::CompileGrammar(gRoot);
  for (const wchar_t* text : {L"a ( b ) + c - d ; e ;", L"a ( b + c ;", L"a + ;", L""}) {
    bool plain = false;
    bool shared = false;
    const Log expected = ParseLog(gRoot, text, nullptr, &plain);
    EXPECT_EQ(ParseLog(gRoot, text, grammar.get(), &shared), expected) << text;
    EXPECT_EQ(shared, plain) << text;
  }
}

TEST(CodeParserSharedSetup, RowsChangedAfterTheGrammarWasCompiledAreMatchedAsTheyAreNow) {
  PRS_ELEM item[] = {PrsElement(1), PrsToken(L";"), PrsEnd()};
  PRS_ELEM root[] = {PrsTable(L"item", item, PRS_ELLOG_GROUP_END), PrsEnd()};
  const auto grammar = CCodeParser::CompileGrammar(root);
  bool ok = false;
  ParseLog(root, L"a ;", grammar.get(), &ok);
  EXPECT_TRUE(ok);
  // The same place now asks for "+" where it asked for ";".
  item[1] = PrsToken(L"+");
  ParseLog(root, L"a ;", grammar.get(), &ok);
  EXPECT_FALSE(ok);
  ParseLog(root, L"a +", grammar.get(), &ok);
  EXPECT_TRUE(ok);
}

TEST(CodeParserSharedSetup, AnEngineGivenAnotherGrammarOrNoneParsesByItsRowsAsBefore) {
  PRS_ELEM item[] = {PrsElement(1), PrsToken(L";"), PrsEnd()};
  PRS_ELEM root[] = {PrsTable(L"item", item, PRS_ELLOG_GROUP_END), PrsEnd()};
  const auto first = CCodeParser::CompileGrammar(gRoot);
  const auto second = CCodeParser::CompileGrammar(root);
  protocol_test::CallbackRecorder handler;
  handler.linesSwitchSeparators = false;
  Engine e(handler, gRoot);
  // One engine through every change of grammar, with each root in turn.
  struct Case {
    const CCodeParser::CompiledGrammar* grammar;
    const PRS_ELEM* root;
    const wchar_t* text;
    bool ok;
  };
  const Case cases[] = {
      {first.get(), gRoot, L"a ( b ) + c ;", true}, {second.get(), root, L"a ; b ;", true},
      {second.get(), root, L"a ( b ) ;", false},    {first.get(), gRoot, L"a ( b ) ;", true},
      {nullptr, gRoot, L"a + ;", false},            {nullptr, root, L"a ;", true},
      {second.get(), gRoot, L"a - b ;", true},      {first.get(), root, L"a ; ;", false},
  };
  for (const Case& c : cases) {
    e.engine.SetCompiledGrammar(c.grammar);
    e.engine.SetRootTable(c.root);
    EXPECT_EQ(e.engine.ParseLine(c.text), c.ok) << c.text;
  }
}

TEST(CodeParserSharedSetup, ACompiledKeywordListClassifiesAsTheListItself) {
  // Words that fold to one key and words of one signature.
  static const wchar_t* const keywords[] = {L"END_VAR", L"end_var", L"AT", L"AX", L":", nullptr};
  PRS_ELEM root[] = {PrsElement(1, PRS_ELLOG_GROUP_END), PrsRaw(2), PrsEnd()};
  const wchar_t* const text = L"a At end_var ax b END_VAR : c";
  auto elements = [&](bool engineCase, const CCodeParser::KeywordFilter* filter) {
    protocol_test::CallbackRecorder handler;
    handler.linesSwitchSeparators = false;
    Engine e(handler, root);
    e.tokenizer.AddTokSep(L":");
    if (filter)
      e.engine.SetCompiledKeywords(filter);
    else
      e.engine.SetKeywords(keywords);
    e.engine.SetCaseSensitive(engineCase);
    EXPECT_TRUE(e.engine.ParseLine(text));
    Log log = handler.log;
    // The engine's own setting changed after a parse: the next parse follows it.
    e.engine.SetCaseSensitive(!engineCase);
    handler.log.clear();
    EXPECT_TRUE(e.engine.ParseLine(text));
    log.insert(log.end(), handler.log.begin(), handler.log.end());
    return log;
  };
  for (const bool madeFor : {false, true}) {
    const auto filter = CCodeParser::CompileKeywords(keywords, madeFor);
    for (const bool engineCase : {false, true})
      EXPECT_EQ(elements(engineCase, filter.get()), elements(engineCase, nullptr)) << madeFor << engineCase;
  }
  // The list itself: folded, the first keyword ends the element rows.
  const Log plain = elements(false, nullptr);
  EXPECT_EQ(Log(plain.begin() + 1, plain.begin() + 3), (Log{L"Elem1:a", L"Elem2:At"}));
}

namespace {

// Answers Quiet for "args" and counts how often it is asked; handlers made
// with one key promise the same answers.
class KeyedHandler : public protocol_test::CallbackRecorder {
 public:
  explicit KeyedHandler(const void* key) : m_key(key) { linesSwitchSeparators = false; }
  int asked = 0;
  Miss GetFirstTokenMiss(const wchar_t* t) override {
    ++asked;
    return Name(t) == L"args" ? Miss::Quiet : Miss::Heard;
  }
  const void* GetAnswerKey() const override { return m_key ? m_key : this; }

 private:
  const void* m_key;
};

// Hands the items out to two handlers in turn.
class AlternatingRoot : public protocol_test::CallbackRecorder {
 public:
  AlternatingRoot(CStateParser& a, CStateParser& b) : m_a(a), m_b(b) { linesSwitchSeparators = false; }
  CStateParser* GetStateParser(const wchar_t* t) override {
    CallbackRecorder::GetStateParser(t);
    if (Name(t) != L"item") return this;
    m_useB = !m_useB;
    return m_useB ? &m_b : &m_a;
  }

 private:
  CStateParser& m_a;
  CStateParser& m_b;
  bool m_useB = true;
};

}  // namespace

TEST(CodeParserSharedSetup, HandlersOfOneAnswerKeyAreAskedOnceForAllOfThem) {
  static const char kKey = 0;
  for (const void* key : {static_cast<const void*>(&kKey), static_cast<const void*>(nullptr)}) {
    KeyedHandler a(key);
    KeyedHandler b(key);
    AlternatingRoot root(a, b);
    Engine e(root, gRoot);
    ASSERT_TRUE(e.engine.ParseLine(L"p ; q ; r ( s ) ; t ;"));
    // The item's two table rows: asked once for both handlers of one key,
    // again at every change of handler otherwise (four items in turn).
    EXPECT_EQ(a.asked + b.asked, key ? 2 : 8);
    // Either way a missing "(" is not heard, and the one present is.
    int argsHeard = 0;
    for (const KeyedHandler* h : {&a, &b})
      for (const std::wstring& entry : h->log)
        if (entry == L"Init:args") ++argsHeard;
    EXPECT_EQ(argsHeard, 1);
  }
}

TEST(CParserSettings, SettingsMadeAfterACutTakeEffectAtTheNextCut) {
  CParser tokenizer;
  tokenizer.SetSeps(L" ");
  ASSERT_TRUE(tokenizer.Parse(L"a+b:=c"));
  EXPECT_EQ(tokenizer.GetTokenCount(), 1);
  tokenizer.AddTokSep(L"+");
  tokenizer.AddTokSep(L":");
  tokenizer.AddTokSep(L":=");  // the longer separator wins though added last
  ASSERT_TRUE(tokenizer.Parse(L"a+b:=c (* x *) d"));
  std::vector<std::wstring> tokens;
  for (int i = 0; i < tokenizer.GetTokenCount(); ++i) tokens.push_back(tokenizer.GetToken(i).str());
  EXPECT_EQ(tokens, (std::vector<std::wstring>{L"a", L"+", L"b", L":=", L"c", L"(*", L"x", L"*)", L"d"}));
  tokenizer.AddComm(L"(*", L"*)");
  ASSERT_TRUE(tokenizer.Parse(L"a (* x *) d"));
  EXPECT_EQ(tokenizer.GetTokenCount(), 2);
}
