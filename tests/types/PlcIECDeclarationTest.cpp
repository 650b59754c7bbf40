// The declaration text record: its project XML element, its compare, and the
// outcome of a commit.

#include <gtest/gtest.h>

#include <stdexcept>

#include "parse/ParserDeclException.h"
#include "platform/XMLDocument.h"
#include "types/PlcIECDeclaration.h"

namespace {

// Fills the record with the opposite of its defaults before reading, so a field that the reader
// leaves alone shows up as "stale", active or invalid.
CPlcIECDeclaration ReadFrom(const wchar_t* xml) {
  CXMLDocument doc;
  // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that returns
  // void.
  EXPECT_TRUE(doc.loadXML(xml)) << xml;
  CPlcIECDeclaration record;
  record.SetIECDeclarationString(L"stale");
  record.SetIECDeclarationActive(true);
  record.SetIECDeclarationValid(false);
  record.CreateFromXMLNode(doc.getDocumentElement());
  return record;
}

TEST(IECDeclarationRecord, NewRecordIsEmptyValidInactive) {
  CPlcIECDeclaration record;
  EXPECT_TRUE(record.IsEmpty());
  EXPECT_TRUE(record.GetIECDeclarationValid());
  EXPECT_FALSE(record.GetIECDeclarationActive());
  EXPECT_FALSE(record.GetIECDeclarationHasErrors());
  // Having errors is derived from two flags: the text is active and not valid. Both are switched
  // from their defaults here.
  record.SetIECDeclarationActive(true);
  record.SetIECDeclarationValid(false);
  EXPECT_TRUE(record.GetIECDeclarationHasErrors());
}

TEST(IECDeclarationRecord, ReadsTheIecDeclarationChild) {
  // A missing element gives the defaults, valid and inactive, but an element without attributes
  // gives false for both. 'YES', 'True' and '1' read as true; '0', 'on' and an empty value read as
  // false. Line breaks in CDATA are kept and entities are decoded.
  const struct {
    const wchar_t* xml;
    const wchar_t* text;
    bool valid;
    bool active;
  } cases[] = {
      {L"<struct/>", L"", true, false},
      {L"<struct><iecDeclaration><![CDATA[TYPE T : INT; END_TYPE]]></iecDeclaration></struct>",
       L"TYPE T : INT; END_TYPE", false, false},
      {L"<struct><iecDeclaration valid='YES' active='True'><![CDATA[VAR\n  a : INT;\nEND_VAR]]></iecDeclaration>"
       L"</struct>",
       L"VAR\n  a : INT;\nEND_VAR", true, true},
      {L"<struct><iecDeclaration valid='1' active='0'/></struct>", L"", true, false},
      {L"<struct><iecDeclaration valid='' active='on'>x &lt; y</iecDeclaration></struct>", L"x < y", false, false},
      // Only a direct child counts.
      {L"<struct><vars><iecDeclaration valid='1' active='1'/></vars></struct>", L"", true, false},
  };
  // The XML is added to each failure message, since it is the only thing that identifies the row.
  for (const auto& c : cases) {
    const CPlcIECDeclaration record = ReadFrom(c.xml);
    EXPECT_EQ(record.GetIECDeclarationString(), CString(c.text)) << c.xml;
    EXPECT_EQ(record.GetIECDeclarationValid(), c.valid) << c.xml;
    EXPECT_EQ(record.GetIECDeclarationActive(), c.active) << c.xml;
  }
}

CPlcIECDeclaration Record(const wchar_t* text, bool valid, bool active) {
  CPlcIECDeclaration record;
  record.SetIECDeclarationString(text);
  record.SetIECDeclarationValid(valid);
  record.SetIECDeclarationActive(active);
  return record;
}

TEST(IECDeclarationRecord, CompareRules) {
  // The possible outcomes: no difference, the two valid flags, the two texts, or a fixed pair of
  // true and false.
  enum Expect { kNone, kFlags, kTexts, kTrueFalse };
  // At least one side must be active for anything to be compared. If both are active, differing
  // valid flags win over differing texts. If one is active and has errors while the other is
  // inactive, the fixed pair is reported, whichever side has the errors.
  const struct {
    CPlcIECDeclaration a, b;
    Expect expect;
  } cases[] = {
      {Record(L"a", true, false), Record(L"b", false, false), kNone},  // generated texts never compare
      {Record(L"a", true, true), Record(L"a", true, true), kNone},
      {Record(L"a", true, true), Record(L"b", true, true), kTexts},
      {Record(L"a", true, true), Record(L"A", true, true), kTexts},  // exact, with case
      {Record(L"a", true, true), Record(L"b", false, true), kFlags},  // flags before texts
      {Record(L"a", true, true), Record(L"a", true, false), kNone},
      {Record(L"a", true, false), Record(L"a", true, true), kNone},
      {Record(L"a", true, true), Record(L"b", true, false), kTexts},
      {Record(L"a", false, true), Record(L"a", true, false), kTrueFalse},
      {Record(L"a", true, false), Record(L"a", false, true), kTrueFalse},
  };
  int row = 0;
  for (const auto& c : cases) {
    // A new list for each row, so a field from an earlier row cannot satisfy the size check.
    std::list<CCompareDiffField> fields;
    const int n = c.a.Compare(c.b, fields);
    // Adds the row number to any failure below, until the end of this pass through the loop.
    SCOPED_TRACE(row++);
    if (c.expect == kNone) {
      EXPECT_EQ(n, 0);
      EXPECT_TRUE(fields.empty());
      continue;
    }
    EXPECT_EQ(n, 1);
    // Must be fatal, because front() on an empty list is undefined behaviour.
    ASSERT_EQ(fields.size(), 1u);
    const CCompareDiffField& f = fields.front();
    EXPECT_EQ(f.GetKey(), CString(L"m_IECDecl"));
    switch (c.expect) {
      case kFlags:
        EXPECT_EQ(f.GetFirst(), CCompareValue(c.a.GetIECDeclarationValid()));
        EXPECT_EQ(f.GetSecond(), CCompareValue(c.b.GetIECDeclarationValid()));
        break;
      case kTexts:
        EXPECT_EQ(f.GetFirst().GetText(), c.a.GetIECDeclarationString());
        EXPECT_EQ(f.GetSecond().GetText(), c.b.GetIECDeclarationString());
        break;
      case kTrueFalse:
        // The order is fixed as true then false; it does not follow which record is the first
        // operand.
        EXPECT_EQ(f.GetFirst(), CCompareValue(true));
        EXPECT_EQ(f.GetSecond(), CCompareValue(false));
        break;
      default:
        break;
    }
  }
}

// A holder of a declaration text whose commit step the test decides.
class Holder : public CPlcObjectWithIECDeclaration {
 public:
  // Does nothing; it only completes the interface so that the class can be instantiated.
  void UpdateVarIECDeclaration(CPlcVar*, CString) override {}
  bool SetIECDeclarationWithCommit(const CString& text, CString* error,
                                   std::function<bool(const CString&)>) override {
    // Passes the test's commit step on, together with a reset step that only counts its calls. The
    // unnamed third parameter is ignored, so the tests can pass nullptr for it.
    return CommitIECDeclaration(text, error, commit, [this] { ++resets; });
  }
  CString GetIECDeclarationString() override { return m_IECDeclaration.GetIECDeclarationString(); }

  // Each test must set this before it commits a text, since calling an empty std::function throws.
  std::function<void()> commit;
  int resets = 0;
};

TEST(IECDeclarationCommit, SuccessStoresAnActiveValidText) {
  Holder holder;
  bool ran = false;
  holder.commit = [&] { ran = true; };
  // Filled beforehand to show that a successful commit does not write to the error text.
  CString error = L"untouched";
  EXPECT_TRUE(holder.SetIECDeclarationWithCommit(L"VAR a : INT; END_VAR", &error, nullptr));
  EXPECT_TRUE(ran);
  EXPECT_EQ(error, CString(L"untouched"));
  EXPECT_EQ(holder.GetIECDeclaration().GetIECDeclarationString(), CString(L"VAR a : INT; END_VAR"));
  EXPECT_TRUE(holder.GetIECDeclaration().GetIECDeclarationActive());
  EXPECT_TRUE(holder.GetIECDeclaration().GetIECDeclarationValid());
  EXPECT_EQ(holder.resets, 0);
}

TEST(IECDeclarationCommit, ParserErrorResetsTheModelAndReportsThePosition) {
  Holder holder;
  holder.commit = [] { throw parser::CParserException("syntax error at \xC3\xA4", 3, 3, 7, 9, 0x4005); };
  CString error;
  EXPECT_FALSE(holder.SetIECDeclarationWithCommit(L"VAR\n a : INT;\n b ? ;\nEND_VAR", &error, nullptr));
  EXPECT_EQ(holder.resets, 1);
  EXPECT_EQ(error, CString(L"syntax error at \x00E4\nnear line 3, column 7"));
  // The text is stored even though the commit failed. It is marked active and not valid, so the
  // rejected input stays available for correction.
  EXPECT_TRUE(holder.GetIECDeclaration().GetIECDeclarationHasErrors());
  EXPECT_EQ(holder.GetIECDeclaration().GetIECDeclarationString(), CString(L"VAR\n a : INT;\n b ? ;\nEND_VAR"));

  // Without an error text the outcome is the same.
  EXPECT_FALSE(holder.SetIECDeclarationWithCommit(L"x", nullptr, nullptr));
  EXPECT_EQ(holder.resets, 2);
}

TEST(IECDeclarationCommit, OtherExceptionsPassAndLeaveTheRecord) {
  Holder holder;
  holder.commit = [] { throw std::runtime_error("other"); };
  // Only a parser error is turned into a false result. Any other exception reaches the caller,
  // with no reset and with the record still in its initial state.
  EXPECT_THROW(holder.SetIECDeclarationWithCommit(L"x", nullptr, nullptr), std::runtime_error);
  EXPECT_FALSE(holder.GetIECDeclaration().GetIECDeclarationActive());
  EXPECT_TRUE(holder.GetIECDeclaration().IsEmpty());
  EXPECT_EQ(holder.resets, 0);
}

}  // namespace
