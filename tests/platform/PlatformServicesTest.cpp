/*
 * Checks version numbers, the registry of named objects and the dictionary fetched through it,
 * message boxes, and break flags shared between connected states. The registry, the message-box
 * callback and the record of the last box outlive a single test, so a test that changes them puts
 * them back before it ends. Registered objects live on the stack here and must be unregistered
 * before they go out of scope.
 */
#include <gtest/gtest.h>

#include <cwchar>
#include <thread>

#include "platform/AsyncState.h"
#include "platform/Dictionary.h"
#include "platform/NumericVersion.h"

TEST(CNumericVersion, NewObjectsAreOneZeroZero) {
  CNumericVersion v;
  EXPECT_EQ(v.GetPartCount(), 3);
  EXPECT_EQ(v.ToString(), L"1.0.0");
  EXPECT_EQ(CNumericVersion(4).ToString(), L"0.0.0.0");
  EXPECT_EQ(CNumericVersion(2, L"3.4").ToString(), L"3.4");
}

TEST(CNumericVersion, SetVersion) {
  CNumericVersion v;
  EXPECT_TRUE(v.SetVersion(L"2.10.7"));
  EXPECT_EQ(v.ToString(), L"2.10.7");
  EXPECT_EQ(v.GetPart(1), 10u);
  // Blanks around the number are accepted, and two parts are enough for a three-part version.
  EXPECT_TRUE(v.SetVersion(L" 3.1 "));
  EXPECT_EQ(v.ToString(), L"3.1.0");  // missing parts are 0
  // A rejected text leaves the earlier value in place, so 3.1.0 is read after each failure. Too
  // many parts fail although too few pass, and the last number does not fit in 32 bits.
  for (const wchar_t* bad : {L"", L"1.2.3.4", L"1..2", L"1.x", L"v1", L"1.2.", L"-1", L"99999999999"}) {
    EXPECT_FALSE(v.SetVersion(bad)) << WideToUtf8(bad, std::wcslen(bad));
    EXPECT_EQ(v.ToString(), L"3.1.0");
  }
  EXPECT_FALSE(v.SetVersion(nullptr));
}

TEST(CNumericVersion, Comparison) {
  CNumericVersion a, b;
  EXPECT_FALSE(a != b);
  EXPECT_TRUE(a == b);
  b.SetVersion(L"1.0.1");
  EXPECT_TRUE(a != b);
  EXPECT_TRUE(a < b);
  b.SetVersion(L"0.9.9");
  EXPECT_TRUE(b < a);
  EXPECT_TRUE(CNumericVersion(2, L"1.0") == CNumericVersion());  // missing parts count as 0
}

namespace {

class UpperDictionary : public CDictionaryMng {
 public:
  CString Translate(const wchar_t* text) override {
    CString t(text);
    t.MakeUpper();
    return L"[" + t + L"]";
  }
};

}  // namespace

TEST(CGlobalObjectsCollection, RegisteredObjectsByName) {
  EXPECT_EQ(CGlobalObjectsCollection::GetObject(L"DICTIONARY"), nullptr);
  EXPECT_EQ(GetGlobalDictionary(), nullptr);
  UpperDictionary dictionary;
  // The result is null because the name was free until now.
  EXPECT_EQ(CGlobalObjectsCollection::RegisterObject(L"DICTIONARY", &dictionary), nullptr);
  EXPECT_EQ(CGlobalObjectsCollection::GetObject(L"DICTIONARY"), &dictionary);
  EXPECT_EQ(CGlobalObjectsCollection::GetObject(L"dictionary"), nullptr);  // names are exact
  EXPECT_EQ(GetGlobalDictionary(), &dictionary);
  EXPECT_EQ(GetGlobalDictionary()->Translate(L"error"), L"[ERROR]");
  EXPECT_EQ(CGlobalObjectsCollection::UnregisterObject(L"DICTIONARY"), &dictionary);
  EXPECT_EQ(GetGlobalDictionary(), nullptr);
  EXPECT_EQ(CGlobalObjectsCollection::GetObject(nullptr), nullptr);
}

TEST(CGlobalObjectsCollection, AnotherKindUnderTheDictionaryNameIsNoTranslator) {
  CGlobalObject other;
  CGlobalObjectsCollection::RegisterObject(L"DICTIONARY", &other);
  // The lookup checks the kind of the object, so a plain CGlobalObject gives null and not a
  // pointer of the wrong type.
  EXPECT_EQ(GetGlobalDictionary(), nullptr);
  CGlobalObjectsCollection::UnregisterObject(L"DICTIONARY");
}

TEST(CDictionaryMng, BaseKeepsTexts) {
  CDictionaryMng base;
  EXPECT_EQ(base.Translate(L"error"), L"error");
  EXPECT_EQ(base.Translate(nullptr), L"");
}

TEST(MessageBox, WithoutCallbackNothingBlocksAndTextStays) {
  ResetMessageBoxRecord();
  EXPECT_EQ(ShowMessageBox(L"exception loading LD2!"), IDOK);
  EXPECT_EQ(GetLastMessageBoxText(), L"exception loading LD2!");
  EXPECT_EQ(GetMessageBoxCount(), 1);
  ResetMessageBoxRecord();
  EXPECT_EQ(GetMessageBoxCount(), 0);
  EXPECT_TRUE(GetLastMessageBoxText().IsEmpty());
}

TEST(MessageBox, HostCallbackGetsTextCaptionAndType) {
  CString seen;
  UINT seenType = 0;
  // The lambda holds references to two locals, so the previous callback has to be restored before
  // this test returns.
  MessageBoxCallback previous = SetMessageBoxCallback([&](const CString& text, const CString& caption, UINT type) {
    seen = text + L"|" + caption;
    seenType = type;
    return 7;
  });
  EXPECT_EQ(ShowMessageBox(L"WARNING", L"Loader", MB_OK | MB_ICONWARNING), 7);
  EXPECT_EQ(seen, L"WARNING|Loader");
  EXPECT_EQ(seenType, MB_OK | MB_ICONWARNING);
  EXPECT_EQ(GetLastMessageBoxText(), L"WARNING");
  EXPECT_EQ(GetLastMessageBoxCaption(), L"Loader");
  SetMessageBoxCallback(previous);
  ResetMessageBoxRecord();
}

TEST(CAsyncState, ConnectSharesTheBreak) {
  CAsyncState host, engine, other;
  EXPECT_FALSE(engine.BreakOccourred());
  engine.Connect(host);
  EXPECT_TRUE(engine.IsConnectedTo(host));
  std::thread canceller([&] { host.RequestBreak(); });
  // Joining first makes sure the request has been made before the flag is read.
  canceller.join();
  EXPECT_TRUE(engine.BreakOccourred());
  EXPECT_FALSE(other.BreakOccourred());
  // The flag is shared, not copied: a reset through engine clears it for host too.
  engine.Reset();
  EXPECT_FALSE(host.BreakOccourred());
  // A state connected to another follows it, whichever side asks.
  other.Connect(&engine);
  // The request travels over two connections, from other through engine to host.
  other.RequestBreak();
  EXPECT_TRUE(host.BreakOccourred());
  // Disconnecting gives other a flag of its own, which is clear, while the shared one stays set.
  other.Connect(nullptr);
  EXPECT_FALSE(other.BreakOccourred());
  EXPECT_TRUE(host.BreakOccourred());
}
