#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/Parser.h"
#include "platform/ParserStoredTexts.h"

namespace {

std::vector<std::wstring> Texts(const CParser& p) {
  std::vector<std::wstring> out;
  for (int i = 0; i < p.GetTokenCount(); ++i) out.push_back(p.GetToken(i).str());
  return out;
}

CParser MakeIL() {
  CParser p(nullptr, 0, L'\'', L'\\', nullptr);
  CParser::CreateILtokenizer(&p);
  return p;
}

// Tokens of the same text share one stored text; every token still reads as
// its own text, NUL-terminated, with its length, and compares as CString does.
TEST(ParserTokenStorage, RecurringTextsAreSharedAndReadBack) {
  CParser p = MakeIL();
  ASSERT_TRUE(p.Parse(L"LD Motor_1\nST Motor_12\nLD Motor_1\nST x\n"));
  const std::vector<std::wstring> expected = {L"LD", L"Motor_1", L"\n", L"ST", L"Motor_12", L"\n",
                                              L"LD", L"Motor_1", L"\n", L"ST", L"x",        L"\n"};
  ASSERT_EQ(Texts(p), expected);
  for (int i = 0; i < p.GetTokenCount(); ++i) {
    const CParserToken t = p.GetToken(i);
    EXPECT_EQ(t.GetLength(), static_cast<int>(expected[static_cast<std::size_t>(i)].size())) << i;
    EXPECT_EQ(t.GetString()[t.GetLength()], L'\0') << i;
    EXPECT_STREQ(t.GetString(), expected[static_cast<std::size_t>(i)].c_str()) << i;
  }
  EXPECT_EQ(p.GetToken(1).GetString(), p.GetToken(7).GetString());  // "Motor_1" stored once
  EXPECT_NE(p.GetToken(1).GetString(), p.GetToken(4).GetString());
  EXPECT_EQ(p.GetToken(2).GetString(), p.GetToken(11).GetString());

  EXPECT_TRUE(p.GetToken(1) == L"Motor_1");
  EXPECT_FALSE(p.GetToken(1) == L"Motor_12");
  EXPECT_FALSE(p.GetToken(1) == L"Motor_");
  EXPECT_TRUE(p.GetToken(1) != CString(L"Motor_12"));
  EXPECT_TRUE(CString(L"Motor_1") == p.GetToken(7));
  EXPECT_TRUE(p.GetToken(0) == p.GetToken(6));
  EXPECT_TRUE(p.GetToken(10) == L'x');
  EXPECT_FALSE(p.GetToken(3) == static_cast<const wchar_t*>(nullptr));  // null reads as empty
  const CString copy = p.GetToken(4);
  EXPECT_EQ(copy, CString(L"Motor_12"));
  EXPECT_EQ(p.GetTokenString(4), CString(L"Motor_12"));
  EXPECT_EQ(p.CopyTokens().size(), expected.size());
  EXPECT_EQ(p.CopyTokens()[4], CString(L"Motor_12"));
}

// A second parse, longer or shorter, replaces every token of the first one,
// and a released tokenizer has none until it parses again.
TEST(ParserTokenStorage, ParsesAgainAndReleases) {
  CParser p = MakeIL();
  std::wstring longText;
  for (int i = 0; i < 3000; ++i) longText += L"LD name_" + std::to_wstring(i) + L"\n";
  ASSERT_TRUE(p.Parse(longText.c_str()));
  ASSERT_EQ(p.GetTokenCount(), 9000);
  EXPECT_EQ(p.GetToken(8997).str(), L"LD");
  EXPECT_EQ(p.GetToken(8998).str(), L"name_2999");
  EXPECT_EQ(p.GetToken(1000 * 3 + 1).str(), L"name_1000");

  ASSERT_TRUE(p.Parse(L"ST name_5 , 'a b'"));
  EXPECT_EQ(Texts(p), (std::vector<std::wstring>{L"ST", L"name_5", L",", L"'a b'"}));

  EXPECT_FALSE(p.Parse(static_cast<const wchar_t*>(nullptr)));
  EXPECT_EQ(p.GetTokenCount(), 0);

  ASSERT_TRUE(p.Parse(L"LD a\n"));
  p.Release();
  EXPECT_EQ(p.GetTokenCount(), 0);
  ASSERT_TRUE(p.Parse(L"LD b\n"));
  EXPECT_EQ(Texts(p), (std::vector<std::wstring>{L"LD", L"b", L"\n"}));
}

// Removing and compacting keep every other token's text and position in
// order; tokens added by a tokenizer of its own read back as given.
TEST(ParserTokenStorage, RemoveCompactAndAppend) {
  CParser p = MakeIL();
  ASSERT_TRUE(p.Parse(L"LD a\nST b\nLD a\n"));
  p.RemoveToken(0);
  EXPECT_EQ(Texts(p), (std::vector<std::wstring>{L"a", L"\n", L"ST", L"b", L"\n", L"LD", L"a", L"\n"}));
  EXPECT_EQ(p.GetStart(0), 3);

  std::vector<bool> keep(static_cast<std::size_t>(p.GetTokenCount()), true);
  keep[1] = keep[4] = keep[7] = false;
  p.CompactTokens(keep);
  EXPECT_EQ(Texts(p), (std::vector<std::wstring>{L"a", L"ST", L"b", L"LD", L"a"}));
  ASSERT_EQ(p.m_aPos.size(), 5u);
  EXPECT_EQ(p.GetStart(1), 5);
  EXPECT_EQ(p.GetStart(4), 13);

  p.ClearTokens();
  p.m_aPos.clear();
  EXPECT_EQ(p.GetTokenCount(), 0);
  const wchar_t* const own = L"abc";
  p.AppendToken(own, 2);
  p.AppendToken(own, 0);
  p.AppendToken(L"ab", 2);
  EXPECT_EQ(Texts(p), (std::vector<std::wstring>{L"ab", L"", L"ab"}));
  EXPECT_TRUE(p.GetToken(1).IsEmpty());
  EXPECT_EQ(p.GetToken(1).GetString()[0], L'\0');
}

// A word is stored once whichever way it came in: cut from the text (words
// of two to eight characters are looked up by the cut itself, longer ones
// and added tokens by the table's own look-up) or added as a token after.
TEST(ParserTokenStorage, WordsOfEveryLengthAreStoredOnce) {
  CParser p = MakeIL();
  std::wstring text;
  std::vector<std::wstring> words;
  for (std::size_t length = 1; length <= 12; ++length) {
    for (wchar_t first : {L'a', L'b'}) {
      std::wstring word(length, L'x');
      word[0] = first;
      if (length > 1) word[length - 1] = static_cast<wchar_t>(L'0' + length % 10);
      words.push_back(word);
      text += word + L" ";
    }
  }
  text += L"\n" + text;
  ASSERT_TRUE(p.Parse(text.c_str()));
  const int cut = p.GetTokenCount();
  ASSERT_EQ(cut, static_cast<int>(2 * words.size() + 1));
  for (const std::wstring& word : words) p.AppendToken(word.c_str(), static_cast<int>(word.size()));
  for (std::size_t i = 0; i < words.size(); ++i) {
    const int again = static_cast<int>(words.size() + 1 + i);
    const int added = cut + static_cast<int>(i);
    EXPECT_EQ(p.GetToken(static_cast<int>(i)).str(), words[i]);
    EXPECT_EQ(p.GetToken(static_cast<int>(i)).GetString(), p.GetToken(again).GetString()) << words[i];
    EXPECT_EQ(p.GetToken(static_cast<int>(i)).GetString(), p.GetToken(added).GetString()) << words[i];
    EXPECT_EQ(p.GetToken(added).GetLength(), static_cast<int>(words[i].size()));
  }
  // Words that differ in one character only stay apart.
  for (std::size_t i = 1; i < words.size(); ++i)
    EXPECT_NE(p.GetToken(static_cast<int>(i)).GetString(), p.GetToken(static_cast<int>(i - 1)).GetString());
}

// The stored texts a question about every token is asked of: each token's
// text is among them (one character, short and long words, quoted runs,
// texts of a long text's table and texts added one by one), the texts of an
// earlier parse are not.
TEST(ParserTokenStorage, StoredTextsHoldEveryTokensText) {
  CParser p = MakeIL();
  static std::wstring sought;
  auto stored = [&p](const std::wstring& text) {
    sought = text;
    return AnyStoredTokenText(p, [](std::wstring_view t) { return t == sought; });
  };
  // Every stored text.
  static std::set<std::wstring> all;
  auto storedTexts = [&p] {
    all.clear();
    AnyStoredTokenText(p, [](std::wstring_view t) {
      all.insert(std::wstring(t));
      return false;
    });
    return all;
  };
  std::wstring longText;
  for (int i = 0; i < 20000; ++i) longText += L"LD n" + std::to_wstring(i) + L" {L:" + std::to_wstring(i % 50) + L"}\n";
  const std::wstring texts[] = {
      L"LD a\nST b\n",
      L"$$IFD$12 x (* $$ENDMACRO$3 *)\n\tMOVE\t0,acc\t{LNXT:2|3|-1}\n",
      L"CAL 'a $' b' \"w\" fbs[i].Run x, y\n",
      longText,
  };
  for (const std::wstring& text : texts) {
    ASSERT_TRUE(p.Parse(text.c_str()));
    const std::set<std::wstring> storedNow = storedTexts();
    for (int i = 0; i < p.GetTokenCount(); ++i) EXPECT_EQ(storedNow.count(p.GetToken(i).str()), 1u) << p.GetToken(i).str();
    EXPECT_TRUE(stored(p.GetToken(p.GetTokenCount() - 1).str()));
    EXPECT_FALSE(stored(L"$$ENDMACRO$3"));
    EXPECT_FALSE(stored(L"ST ")) << text.substr(0, 20);
  }
  ASSERT_TRUE(p.Parse(L"ST x\n"));
  EXPECT_FALSE(stored(L"LD"));
  EXPECT_FALSE(stored(L"n19999"));
  p.ClearTokens();
  EXPECT_FALSE(stored(L"x"));
  p.AppendToken(L"$$INITMACRO$4", 13);
  EXPECT_TRUE(stored(L"$$INITMACRO$4"));
  p.Release();
  EXPECT_FALSE(AnyStoredTokenText(p, [](std::wstring_view) { return true; }));
}

}  // namespace
