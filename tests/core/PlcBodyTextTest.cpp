/*
 * Checks that body text keeps its content when Compact puts it into a form that holds characters
 * up to 0xFF. The first tests drive CPlcBodyText directly: Set, then Compact, then reads through
 * Copy, or through Get, which returns a reference to one wide copy shared by its readers. The
 * later tests take the same path through CPlcProgram and add the wiping of encoded bodies, watched
 * through an observer set on the class.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "core/PlcBodyText.h"
#include "core/PlcProgram.h"

namespace {

std::wstring W(const CString& text) { return text.str(); }

struct BodyCase {
  const wchar_t* text;
  bool compacts;
};

// Every character below 0x100 compacts; one above keeps the text wide.
const BodyCase kBodies[] = {
    {L"", true},
    {L"\tLD\t\tin\t{LNXT:3|-1|-1}\n\tST\tout\n", true},
    {L"(* caf\u00e9 \u00ff \u00a0 \u0001 *)", true},
    {L"(* \u20ac *)\n\tLD 1\n", false},
    {L"s := '\U0001F600';", false},
};

TEST(PlcBodyText, CompactedTextReadsBackUnchanged) {
  for (const BodyCase& c : kBodies) {
    CPlcBodyText body;
    body.Set(c.text);
    body.Compact();
    EXPECT_EQ(body.IsCompact(), c.compacts) << W(c.text);
    EXPECT_EQ(W(body.Copy()), c.text);
    EXPECT_EQ(W(body.Get()), c.text);
    // A second read by reference gives the same wide copy.
    EXPECT_EQ(&body.Get(), &body.Get());
    EXPECT_EQ(body.IsEmpty(), *c.text == 0);

    // The body is copied after it has been compacted and read, so the copy has to carry the text
    // over from that state.
    const CPlcBodyText copied(body);
    EXPECT_EQ(W(copied.Get()), c.text);
    CPlcBodyText assigned;
    assigned.Set(L"old");
    assigned = body;
    EXPECT_EQ(W(assigned.Copy()), c.text);
  }
}

// A long body compacts unless some character anywhere in it is above 0xFF.
TEST(PlcBodyText, OneWideCharacterAnywhereKeepsTheTextWide) {
  std::wstring text;
  for (int i = 0; i < 40; ++i) text += L"\tLD\tx" + std::to_wstring(i) + L"\n";
  // The text has 310 characters, so 45 positions are tried, from 0 to 308. The odd step moves the
  // changed character through every remainder modulo 2, 4, 8 and 16.
  for (std::size_t at = 0; at < text.size(); at += 7) {
    for (const wchar_t code : {static_cast<wchar_t>(0xE9), static_cast<wchar_t>(0x20AC)}) {
      std::wstring changed = text;
      changed[at] = code;
      CPlcBodyText body;
      body.Set(CString(changed));
      body.Compact();
      EXPECT_EQ(body.IsCompact(), code < 0x100) << at;
      EXPECT_EQ(W(body.Copy()), changed) << at;
    }
  }
}

TEST(PlcBodyText, ChangesAfterCompactingStartFromTheWholeText) {
  CPlcBodyText body;
  body.Set(L"a]]>b\u00e9");
  body.Compact();
  ASSERT_TRUE(body.IsCompact());
  const CString& before = body.Get();
  EXPECT_EQ(W(before), L"a]]>b\u00e9");
  // Access hands out the text for changing, so the compact form must give way: one left behind
  // would still hold the old "]]>".
  body.Access().Replace(L"]]>", L"]] >");
  EXPECT_FALSE(body.IsCompact());
  EXPECT_EQ(W(body.Get()), L"a]] >b\u00e9");

  body.Compact();
  body.Set(L"new \u20ac");
  EXPECT_FALSE(body.IsCompact());
  EXPECT_EQ(W(body.Get()), L"new \u20ac");

  body.Set(L"x");
  body.Compact();
  body.Clear();
  EXPECT_TRUE(body.IsEmpty());
  EXPECT_EQ(W(body.Get()), L"");
}

TEST(PlcBodyText, ReadersOnSeveralThreadsShareOneWideCopy) {
  std::wstring text;
  for (int i = 0; i < 2000; ++i) text += L"\tLD\tx" + std::to_wstring(i) + L"\n";
  CPlcBodyText body;
  body.Set(CString(text));
  body.Compact();
  std::vector<const CString*> seen(8, nullptr);
  std::vector<std::thread> readers;
  // Each thread writes one element of a vector whose size is already fixed, so the writes need no
  // lock, and the joins come before the elements are compared.
  for (std::size_t i = 0; i < seen.size(); ++i) readers.emplace_back([&, i] { seen[i] = &body.Get(); });
  for (std::thread& reader : readers) reader.join();
  for (const CString* read : seen) {
    EXPECT_EQ(read, seen[0]);
    EXPECT_EQ(read->str(), text);
  }
}

TEST(PlcProgram, CompactedBodyReadsAndChangesAsBefore) {
  CPlcProgram unit;
  unit.SetSourceType(TYSOURCE_ST);
  unit.SetSourceCode(L"{SRC:P}\n\tLD\t'\u00e9]]>'\n");
  unit.CompactSourceCode();
  EXPECT_EQ(W(unit.CopySourceCode()), L"{SRC:P}\n\tLD\t'\u00e9]]>'\n");
  EXPECT_EQ(W(unit.GetSourceCode()), L"{SRC:P}\n\tLD\t'\u00e9]]>'\n");

  CPlcProgram copy(unit);
  EXPECT_EQ(W(copy.GetSourceCode()), L"{SRC:P}\n\tLD\t'\u00e9]]>'\n");
  CPlcProgram assigned;
  assigned = unit;
  EXPECT_EQ(W(assigned.CopySourceCode()), L"{SRC:P}\n\tLD\t'\u00e9]]>'\n");

  unit.EscapeXMLCharSequence();
  EXPECT_EQ(W(unit.GetSourceCode()), L"{SRC:P}\n\tLD\t'\u00e9]] >'\n");
  unit.CompactSourceCode();
  unit.FreeSourceCode();
  EXPECT_TRUE(unit.GetSourceCode().IsEmpty());
  unit.SetSourceCode(L"LD 2");
  EXPECT_EQ(W(unit.GetSourceCode()), L"LD 2");
}

TEST(PlcProgram, EncodedBodyIsNotCompactedAndStillWiped) {
  std::vector<unsigned char> seen;
  CPlcProgram::SetWipeObserverForTest(
      [&](const unsigned char* bytes, std::size_t count) { seen.assign(bytes, bytes + count); });
  {
    CPlcProgram unit;
    unit.SetSourceCode(L"secret generated IL that is long enough to live on the heap");
    unit.SetEncoded(true, L"", L"");
    unit.CompactSourceCode();
    EXPECT_EQ(W(unit.CopySourceCode()), L"secret generated IL that is long enough to live on the heap");
    unit.FreeSourceCode();
    EXPECT_TRUE(unit.GetSourceCode().IsEmpty());
    // Without this check an observer that was not called would leave seen empty, and the loop
    // below would pass. The text has 59 characters, so 118 bytes are needed where wchar_t has two
    // bytes.
    ASSERT_GE(seen.size(), 59 * sizeof(wchar_t));
    for (unsigned char b : seen) ASSERT_EQ(b, 0xEE);
  }
  // A body compacted before its unit was encoded is wiped whole as well.
  seen.clear();
  {
    CPlcProgram unit;
    unit.SetSourceCode(L"another secret body, compacted while still plain");
    unit.CompactSourceCode();
    // This read happens while the unit is still plain, so a wide copy of the compacted body exists
    // by the time it is freed.
    EXPECT_EQ(W(unit.GetSourceCode()), L"another secret body, compacted while still plain");
    unit.SetEncoded(true, L"", L"");
    unit.FreeSourceCode();
    EXPECT_TRUE(unit.GetSourceCode().IsEmpty());
    ASSERT_GE(seen.size(), 48 * sizeof(wchar_t));
    for (unsigned char b : seen) ASSERT_EQ(b, 0xEE);
  }
  // The lambda refers to the local vector, so the observer is taken off the class before that
  // vector goes away.
  CPlcProgram::SetWipeObserverForTest(nullptr);
}

}  // namespace
