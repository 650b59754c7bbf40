/*
 * Checks text lookup by id, its translation through a registered dictionary, and the conversion of
 * wide text to UTF-8. Tests without the fixture expect that no dictionary is registered; those on
 * the fixture put one into the global collection in SetUp and take it out in TearDown, so the
 * outcome does not depend on the order of the tests.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "core/RKPlcCmpApp.h"
#include "platform/Dictionary.h"

namespace {

// A text loaded while other units are initialised, before main.
const CString g_textAtStartUp = LoadTranslatedString(1005);

class GermanDictionary : public CDictionaryMng {
 public:
  // A text it does not know comes back as it came, which lets a test tell a translation from a
  // pass-through.
  CString Translate(const wchar_t* text) override {
    ++calls;
    if (CString(text) == L"error") return L"Fehler";
    if (CString(text) == L"Gr\u00FC\u00DFe") return L"Gr\u00FC\u00DFe!";
    return CString(text);
  }
  int calls = 0;
};

// Registers a translator as "DICTIONARY" for one test.
class WithDictionary : public ::testing::Test {
 protected:
  void SetUp() override { CGlobalObjectsCollection::RegisterObject(L"DICTIONARY", &dictionary); }
  // The collection was given the address of a fixture member, so the entry must go before the
  // fixture is destroyed.
  void TearDown() override { CGlobalObjectsCollection::UnregisterObject(L"DICTIONARY"); }
  GermanDictionary dictionary;
};

}  // namespace

TEST(StringTable, NoIdIsListedTwice) {
  std::set<UINT> seen;
  for (const StringTableEntry& e : GetStringTableEntries()) {
    EXPECT_TRUE(seen.insert(e.id).second) << "id " << e.id << " is listed twice";
    EXPECT_NE(e.text, nullptr) << e.id;
  }
  EXPECT_FALSE(seen.empty());
}

TEST(StringTable, EveryEntryIsFoundByItsId) {
  for (const StringTableEntry& e : GetStringTableEntries()) {
    const wchar_t* found = LookupStringTable(e.id);
    ASSERT_NE(found, nullptr) << e.id;
    EXPECT_STREQ(found, e.text) << e.id;
  }
  EXPECT_EQ(LookupStringTable(0), nullptr);
  EXPECT_EQ(LookupStringTable(999999), nullptr);
}

TEST(LoadTranslatedString, WithoutDictionary) {
  ASSERT_EQ(GetGlobalDictionary(), nullptr);
  EXPECT_EQ(LoadTranslatedString(1005), L"error");
  EXPECT_EQ(LoadTranslatedString(1064), L"");  // an empty entry
  EXPECT_EQ(LoadTranslatedString(999999), L"");  // no entry
  EXPECT_EQ(LoadTranslatedString(0), L"");
}

TEST(LoadTranslatedString, WorksDuringStaticInitialisation) { EXPECT_EQ(g_textAtStartUp, L"error"); }

TEST(LoadTranslatedString, StartUpSetsTheResourceHandle) {
  EXPECT_EQ(theApp.InitInstance(), TRUE);
  ASSERT_NE(GetResourceHandle(), nullptr);
  CString s;
  EXPECT_TRUE(s.LoadString(1005));
  EXPECT_EQ(s, L"error");
  // Entry 1064 exists but is empty, and LoadString reports that as failure; s held "error" before,
  // so it is also emptied.
  EXPECT_FALSE(s.LoadString(1064));
  EXPECT_TRUE(s.IsEmpty());
}

TEST_F(WithDictionary, LoadTranslatedStringGivesTheTranslation) {
  EXPECT_EQ(LoadTranslatedString(1005), L"Fehler");
  EXPECT_EQ(LoadTranslatedString(1064), L"");
  EXPECT_GE(dictionary.calls, 1);
}

TEST(TranslateNarrowText, WithoutDictionaryTheArgumentItself) {
  const char* text = "error";
  // Compares the pointers, not the characters: without a dictionary no copy is made.
  EXPECT_EQ(TranslateNarrowText(text), text);
  EXPECT_EQ(TranslateNarrowText(nullptr), nullptr);
}

TEST_F(WithDictionary, TranslateNarrowTextGoesThroughUtf8) {
  const char* a = TranslateNarrowText("error");
  EXPECT_STREQ(a, "Fehler");
  // The literal is split because e is a hex digit and would otherwise join the \x9F escape.
  EXPECT_STREQ(TranslateNarrowText("Gr\xC3\xBC\xC3\x9F" "e"), "Gr\xC3\xBC\xC3\x9F" "e!");
  EXPECT_STREQ(TranslateNarrowText("other"), "other");
  EXPECT_STREQ(TranslateNarrowText(nullptr), "");
}

TEST(CStringToStdString, Utf8) {
  EXPECT_EQ(CStringToStdString(CString(L"Gr\u00FC\u00DFe \u20AC")), "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC");
  EXPECT_EQ(CStringToStdString(CString()), "");
  // The length 3 is given on both sides; a conversion that stopped at the zero character would
  // yield only "a".
  EXPECT_EQ(CStringToStdString(CString(L"a\0b", 3)), std::string("a\0b", 3));
}
