/*
 * Checks the message list of the build: how CPlcErrors turns a code, a letter, a source reference
 * and up to three parameters into a record with finished text, and how it counts, masks, finds,
 * merges and copies those records. Descriptions come from tables installed with SetErrTab and are
 * looked up by letter and code. Errors, warnings, finds and generic messages have separate
 * counters, and finds and generic messages build their text differently from the other two.
 * Records are appended at the end, while reading goes through a separate cursor that GoTop sets to
 * the start.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/PlcErrors.h"
#include "core/PlcObject.h"
#include "types/PlcVar.h"
#include "types/PlcSubrange.h"
#include "build/PlcCode.h"
#include "platform/Dictionary.h"
#include "platform/ProgramError.h"

// Readable CString values in failure messages.
static void PrintTo(const CString& text, std::ostream* os) { *os << WideToUtf8(text.GetString(), text.GetLength()); }

namespace {

const PLCERR_TAB kBuildTable[] = {
    {L'X', 4097, L"Recursive POU"},
    {L'X', 4098, L"Recursive data type"},
};

// S0012 and X0012 share a number, so a lookup that ignored the letter would give the wrong
// description. There is no row for the letter T, which the mask test uses to add warnings without
// a description.
const PLCERR_TAB kHostTable[] = {
    {L'X', 10, L"Unknown %s"},
    {L'X', 11, L"%s and %s"},
    {L'X', 12, L"value %d of %s"},  // placeholders that do not match the parameters
    {L'S', 12, L"Unused variable"},
    {L'S', 13, L"Unused %s"},
};

// m_nLine is the line in the text and m_nSrcLine the source line; 0 stands for no line. When both
// are given, error messages print the source line.
CSourceRef Ref(const wchar_t* source, int line, int srcLine = 0) {
  CSourceRef ref;
  ref.SetSourceName(source);
  ref.m_nLine = line;
  ref.m_nSrcLine = srcLine;
  return ref;
}

CString LastText(const CPlcErrors& errors) {
  const PLCERRREC* last = nullptr;
  for (const PLCERRREC& r : errors) last = &r;
  return last ? CString(last->GetText()) : CString(L"<none>");
}

void Install(CPlcErrors& errors) {
  errors.SetErrTab(kBuildTable, 2);
  errors.SetErrTab(kHostTable, static_cast<int>(std::size(kHostTable)));
}

}  // namespace

TEST(PlcErrorsTest, ErrorTexts) {
  // NoRef passes a null reference, NoSource one with an empty name. Header and CodeRef start from
  // a plain reference and mark it afterwards.
  enum RefKind { NoRef, Plain, Header, CodeRef, NoSource };
  struct Case {
    const char* what;
    RefKind kind;
    int line, srcLine;
    bool printLine;
    int code;
    // The first parameter goes in front of the description, followed by "=>"; the second and third
    // fill the placeholders. A, B and C with "%s and %s" give "A => B and C". Unless the first
    // parameter is not empty and a second is given, the description is not used as a format and
    // its %s stays.
    const wchar_t *p1, *p2, *p3;
    const wchar_t* text;
  } cases[] = {
      {"source line", Plain, 3, 12, true, 4097, nullptr, nullptr, nullptr, L"MAIN(12) - error X4097:  Recursive POU"},
      {"source line without line printing", Plain, 3, 12, false, 4097, nullptr, nullptr, nullptr,
       L"MAIN(12) - error X4097:  Recursive POU"},
      {"text line", Plain, 7, 0, true, 4097, nullptr, nullptr, nullptr, L"MAIN(7) - error X4097:  Recursive POU"},
      {"text line without line printing", Plain, 7, 0, false, 4097, nullptr, nullptr, nullptr,
       L"MAIN - error X4097:  Recursive POU"},
      {"no line", Plain, 0, 0, true, 4098, nullptr, nullptr, nullptr, L"MAIN - error X4098:  Recursive data type"},
      {"header line", Header, 4, 0, true, 4097, nullptr, nullptr, nullptr, L"MAIN(H:4) - error X4097:  Recursive POU"},
      {"code reference", CodeRef, 4, 0, true, 4097, nullptr, nullptr, nullptr,
       L"MAIN(N1.3) - error X4097:  Recursive POU"},
      {"no source name", NoSource, 4, 0, true, 4097, nullptr, nullptr, nullptr, L"error X4097:  Recursive POU"},
      {"no reference", NoRef, 0, 0, true, 4097, nullptr, nullptr, nullptr, L"error X4097:  Recursive POU"},
      {"no description", Plain, 0, 12, true, 1, nullptr, nullptr, nullptr, L"MAIN(12) - error X0001: : description not found"},
      {"no description with parameters", Plain, 0, 12, true, 1, L"A", L"B", nullptr,
       L"MAIN(12) - error X0001: : description not found"},
      {"one placeholder", Plain, 0, 12, true, 10, L"A", L"B", nullptr, L"MAIN(12) - error X0010:  A => Unknown B"},
      {"two placeholders", Plain, 0, 12, true, 11, L"A", L"B", L"C", L"MAIN(12) - error X0011:  A => B and C"},
      {"parameter 1 only keeps the description", Plain, 0, 12, true, 10, L"A", nullptr, nullptr,
       L"MAIN(12) - error X0010:  A => Unknown %s"},
      {"empty parameter 1: description not a format", Plain, 0, 12, true, 10, L"", L"B", nullptr,
       L"MAIN(12) - error X0010:  Unknown %s"},
      {"mismatched placeholders stay harmless", Plain, 0, 12, true, 12, L"A", L"B", nullptr, nullptr},
      {"parameters quote their first line", Plain, 0, 12, true, 11, L"A\nrest", L"B\r\nmore", L"\nC",
       L"MAIN(12) - error X0011:  A... => B... and C"},
  };
  for (const auto& c : cases) {
    CPlcErrors errors;
    Install(errors);
    errors.SetPrintLine(c.printLine);
    CSourceRef ref = Ref(c.kind == NoSource ? L"" : L"MAIN", c.line, c.srcLine);
    if (c.kind == Header) ref.SetHeader(true);
    if (c.kind == CodeRef) ref.SetCodeRef(L"N1.3");
    errors.AddError(c.code, L'X', c.kind == NoRef ? nullptr : &ref, c.p1, c.p2, c.p3);
    ASSERT_EQ(errors.size(), 1) << c.what;
    EXPECT_EQ(errors.NumErrors(), 1) << c.what;
    const PLCERRREC& rec = *errors.begin();
    EXPECT_EQ(rec.type, MSG_ERROR) << c.what;
    EXPECT_EQ(rec.code, c.code) << c.what;
    EXPECT_EQ(rec.letter, L'X') << c.what;
    if (c.text) {
      EXPECT_EQ(CString(rec.GetText()), c.text) << c.what;
    } else {
      // What the placeholders print for parameters that do not match is left open; only the part
      // up to the first placeholder is fixed.
      EXPECT_TRUE(CString(rec.GetText()).Find(L"MAIN(12) - error X0012:  A => value ") == 0) << c.what;
    }
    // An empty first parameter is still stored, although the text leaves it out.
    EXPECT_EQ(rec.param1 != nullptr, c.p1 != nullptr) << c.what;
    if (c.p2) {
      // The record keeps the parameter whole, "B\r\nmore", where the text shows just "B...".
      EXPECT_EQ(*rec.param2, c.p2) << c.what;
    }
    EXPECT_EQ(rec.link, nullptr) << c.what;
  }
}

// A parameter taken from a long line of the input is cut in the message; the
// record keeps it whole.
TEST(PlcErrorsTest, LongParameterIsCutInTheText) {
  CPlcErrors errors;
  Install(errors);
  const CSourceRef ref = Ref(L"MAIN", 3);
  const std::wstring token(100000, L'<');
  errors.AddError(10, L'X', &ref, token.c_str(), L"B");
  const CString text = LastText(errors);
  // The header takes 24 characters, the cut token 256 and the rest 16, which makes 296.
  EXPECT_LT(text.GetLength(), 400) << text.GetLength();
  EXPECT_NE(text.Find((std::wstring(256, L'<') + L"... => Unknown B").c_str()), -1);
  EXPECT_EQ(errors.begin()->param1->GetLength(), 100000);
}

TEST(PlcErrorsTest, RecordKeepsTheLineItPrinted) {
  CPlcErrors errors;
  Install(errors);
  const CSourceRef ref = Ref(L"MAIN", 3, 12);
  errors.AddError(4097, L'X', &ref);
  EXPECT_EQ(errors.begin()->srcRef.m_nLine, 12);
  EXPECT_EQ(errors.begin()->srcRef.m_nSrcLine, 12);
  errors.SetPrintLine(false);
  errors.AddError(4097, L'X', &ref);
  EXPECT_EQ(std::next(errors.begin())->srcRef.m_nLine, 0);
  EXPECT_EQ(std::next(errors.begin())->srcRef.m_nSrcLine, 12);
}

TEST(PlcErrorsTest, ThirdParameterWithoutSecondIsAnInternalError) {
  CPlcErrors errors;
  Install(errors);
  const CSourceRef ref = Ref(L"MAIN", 1);
  ProgramErrorCapture capture;
  // The parameters have a gap, so no text is built: the call reports an internal error, yet the
  // record is added with empty text and counted as an error.
  errors.AddError(11, L'X', &ref, L"A", nullptr, L"C");
  EXPECT_EQ(capture.Count(), 1u);
  ASSERT_EQ(errors.size(), 1);
  EXPECT_EQ(CString(errors.begin()->GetText()), L"");
  EXPECT_EQ(errors.NumErrors(), 1);
}

TEST(PlcErrorsTest, WarningsAndFindHeaders) {
  CPlcErrors errors;
  Install(errors);
  const CSourceRef ref = Ref(L"PRG", 5);
  errors.AddWarning(13, L'S', &ref, L"X", L"variable");
  EXPECT_EQ(LastText(errors), L"PRG(5) - warning S0013:  X => Unused variable");
  EXPECT_EQ(errors.NumWarnings(), 1);
  EXPECT_EQ(errors.NumErrors(), 0);
  // An identifier passed instead of a string becomes the first parameter.
  errors.AddWarning(12, L'S', &ref, CPlcIdent(L"Counter"));
  EXPECT_EQ(LastText(errors), L"PRG(5) - warning S0012:  Counter => Unused variable");
  errors.AddError(4098, L'X', &ref, CPlcIdent(L"MyType"));
  EXPECT_EQ(LastText(errors), L"PRG(5) - error X4098:  MyType => Recursive data type");
}

TEST(PlcErrorsTest, HeaderForms) {
  struct Case {
    const wchar_t* source;
    int line;
    bool header;
    MSG_Type type;
    const wchar_t* text;
  } lines[] = {
      {L"", 5, false, MSG_ERROR, L"error X0007: "},
      {L"MAIN", 0, true, MSG_WARNING, L"MAIN - warning X0007: "},
      {L"MAIN", 5, true, MSG_FIND, L"MAIN(H:5) - find X0007: "},
      {L"MAIN", -2, false, MSG_ERROR, L"MAIN(-2) - error X0007: "},
      {L"MAIN", 5, false, static_cast<MSG_Type>(7), L"MAIN(5) -  X0007: "},
  };
  for (const auto& c : lines) {
    CErrorString s;
    s.Set(7, L'X', c.source, c.line, c.type, c.header);
    EXPECT_EQ(s.GetText(), c.text);
    EXPECT_EQ(s.GetCode(), 7);
    EXPECT_EQ(s.GetLine(), c.line);
  }
  struct PosCase {
    const wchar_t* source;
    const wchar_t* position;
    const wchar_t* text;
  } positions[] = {
      {L"MAIN", L"N2$5", L"MAIN(N2$5) - error X0007: "},
      {L"", L"N2$5", L"error X0007: "},
  };
  // A position needs a source name here; with an empty one both are dropped.
  for (const auto& c : positions) {
    CErrorString s;
    s.Set(7, L'X', c.source, c.position, MSG_ERROR);
    EXPECT_EQ(s.GetText(), c.text);
  }
  // Free text has no type word and no code. Null counts as empty, a position without a source is
  // kept, and a text with both source and position ends in a blank.
  struct FreeCase {
    const wchar_t* source;
    const wchar_t* position;
    const wchar_t* text;
    const wchar_t* result;
  } free[] = {
      {L"", L"", L"hello", L"hello"},
      {nullptr, nullptr, L"hello", L"hello"},
      {L"", L"N1", L"hello", L"(N1) - hello"},
      {L"MAIN", L"N1", L"hello", L"MAIN(N1) - hello "},
      {L"MAIN", L"", L"hello", L"MAIN - hello"},
  };
  for (const auto& c : free) {
    CErrorString s;
    s.Set(c.source, c.position, c.text);
    EXPECT_EQ(s.GetText(), c.result);
  }
  EXPECT_EQ(CErrorString(L"given").GetText(), L"given");
  EXPECT_EQ(CErrorString().GetText(), L"");
}

TEST(PlcErrorsTest, FirstDescriptionOfAKeyWins) {
  const PLCERR_TAB first[] = {{L'X', 20, L"first"}, {L'X', 20, L"second"}};
  const PLCERR_TAB later[] = {{L'X', 20, L"later"}, {L'Y', 20, L"other letter"}};
  CPlcErrors errors;
  // The description "first" must win twice: over the second row of the same table and over the
  // table installed later. Y0020 is a key of its own and is still taken from the later one.
  errors.SetErrTab(first, 2);
  errors.SetErrTab(later, 2);
  errors.AddError(20, L'X', nullptr);
  errors.AddError(20, L'Y', nullptr);
  errors.Reset();  // the tables stay
  errors.AddError(20, L'X', nullptr);
  errors.AddError(20, L'Y', nullptr);
  ASSERT_EQ(errors.size(), 2);
  EXPECT_EQ(CString(errors.FindIndex(0)->GetText()), L"error X0020:  first");
  EXPECT_EQ(CString(errors.FindIndex(1)->GetText()), L"error Y0020:  other letter");
}

TEST(PlcErrorsTest, MasksAndDisabledWarnings) {
  struct Case {
    const char* what;
    void (*setup)(CPlcErrors&);
    // Tells whether the warnings S0012, S0013 and T0012 are kept.
    bool keeps12, keeps13, keepsT12;
  } cases[] = {
      {"nothing masked", [](CPlcErrors&) {}, true, true, true},
      {"masked by letter and code", [](CPlcErrors& e) { e.AddMaskedWarning(L'S', 12); }, false, true, true},
      {"masked by key", [](CPlcErrors& e) { e.AddMaskedWarning(CString(L"S0013")); }, true, false, true},
      {"list replaces the masks",
       [](CPlcErrors& e) {
         // This mask is dropped again by AddMaskedWarnings: S0012 comes through and T0012 alone is
         // held back. A mask written as text is the letter and the code in four digits.
         e.AddMaskedWarning(L'S', 12);
         CStdList<CString> keys;
         keys.push_back(CString(L"T0012"));
         e.AddMaskedWarnings(keys);
       },
       true, true, false},
      {"warnings off", [](CPlcErrors& e) { e.EnableWarnings(false); }, false, false, false},
      {"reset re-enables and unmasks",
       [](CPlcErrors& e) {
         e.EnableWarnings(false);
         e.AddMaskedWarning(L'S', 12);
         e.Reset();
       },
       true, true, true},
  };
  for (const auto& c : cases) {
    CPlcErrors errors;
    Install(errors);
    c.setup(errors);
    errors.AddWarning(12, L'S', nullptr);
    errors.AddWarning(13, L'S', nullptr);
    errors.AddWarning(12, L'T', nullptr);
    // Each flag adds 0 or 1, so the sum is the number of warnings that get through.
    const int expected = c.keeps12 + c.keeps13 + c.keepsT12;
    EXPECT_EQ(errors.size(), expected) << c.what;
    EXPECT_EQ(errors.NumWarnings(), expected) << c.what;
    // Errors are never masked.
    errors.AddError(12, L'S', nullptr);
    EXPECT_EQ(errors.NumErrors(), 1) << c.what;
  }
}

TEST(PlcErrorsTest, ReadCursor) {
  CPlcErrors errors;
  Install(errors);
  EXPECT_EQ(errors.GetNext(), nullptr);
  errors.AddError(4097, L'X', nullptr);
  errors.AddWarning(4098, L'X', nullptr);
  // The cursor is independent of appending: still at the end.
  EXPECT_EQ(errors.GetNext(), nullptr);
  errors.GoTop();
  EXPECT_EQ(errors.GetNextErrorString(), L"error X4097:  Recursive POU");
  // GetNextErrorString moved the cursor too, so this returns the second record.
  const PLCERRREC* second = errors.GetNext();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->type, MSG_WARNING);
  EXPECT_EQ(errors.GetNext(), nullptr);
  EXPECT_EQ(errors.GetNextErrorString(), L"");

  errors.GoTop();
  // Reset moves the cursor from the start back to the end; otherwise the record added next would
  // be returned without GoTop.
  errors.Reset();
  EXPECT_TRUE(errors.Empty());
  EXPECT_EQ(errors.NumErrors() + errors.NumWarnings() + errors.NumFinds() + errors.NumGenericMsgs(), 0);
  EXPECT_EQ(errors.GetNext(), nullptr);
  errors.AddError(4097, L'X', nullptr);
  EXPECT_EQ(errors.GetNext(), nullptr);
  errors.GoTop();
  EXPECT_NE(errors.GetNext(), nullptr);
}

TEST(PlcErrorsTest, LookupByIndexAndText) {
  CPlcErrors errors;
  Install(errors);
  errors.AddError(4097, L'X', nullptr);
  errors.AddWarning(4098, L'X', nullptr);
  errors.AddGenericMsg(L"plain text", static_cast<const CSourceRef*>(nullptr));
  EXPECT_EQ(errors.FindIndex(0)->code, 4097);
  EXPECT_EQ(errors.FindIndex(2)->letter, PLCERR_GENERIC_LETTER);
  EXPECT_EQ(errors.FindIndex(3), nullptr);
  EXPECT_EQ(errors.FindIndex(-1), nullptr);
  EXPECT_EQ(errors.FindErrorRecord(L"warning X4098:  Recursive data type"), errors.FindIndex(1));
  // The whole text must match; a beginning is not enough.
  EXPECT_EQ(errors.FindErrorRecord(L"warning X4098:"), nullptr);
  // The answer depends on the type of the record: the generic text passes because generic messages
  // carry MSG_ERROR, while the warning does not.
  EXPECT_TRUE(errors.IsErrorString(L"error X4097:  Recursive POU"));
  EXPECT_TRUE(errors.IsErrorString(L"plain text"));
  EXPECT_FALSE(errors.IsErrorString(L"warning X4098:  Recursive data type"));
}

TEST(PlcErrorsTest, GenericMessages) {
  CPlcErrors errors;
  Install(errors);
  CSourceRef ref = Ref(L"MAIN", 2, 9);
  ref.SetHeader(true);
  PLCERRREC* rec = errors.AddGenericMsg(L"as it is %s", &ref);
  ASSERT_NE(rec, nullptr);
  // Generic text is not a format and gets no header, so its %s stays.
  EXPECT_EQ(CString(rec->GetText()), L"as it is %s");
  EXPECT_EQ(rec->type, MSG_ERROR);
  EXPECT_EQ(rec->code, 0);
  EXPECT_EQ(rec->srcRef.m_nLine, 9);
  EXPECT_EQ(rec->link, nullptr);
  // Without an owner object the header flag does not count an error.
  EXPECT_EQ(errors.NumErrors(), 0);
  EXPECT_EQ(errors.NumGenericMsgs(), 1);

  rec = errors.AddGenericMsg(L"linked", CString(L"P:MAIN:PRG#3"));
  ASSERT_NE(rec->link, nullptr);
  // The link comes from the caller here, not from an object.
  EXPECT_EQ(*rec->link, L"P:MAIN:PRG#3");
  EXPECT_EQ(errors.NumGenericMsgs(), 2);
  EXPECT_EQ(errors.size(), 2);
}

TEST(PlcErrorsTest, FindsWithoutObjects) {
  CPlcErrors errors;
  CSourceRef ref = Ref(L"MAIN", 14, 3);
  ref.SetPathName(L"PRG.Body");
  errors.AddFind(5, L'S', &ref, L"x := 1;", L"");
  EXPECT_EQ(LastText(errors), L"(14) - x := 1;");
  errors.AddFind(5, L'S', &ref, L"x := 1;", L"Other");
  EXPECT_EQ(LastText(errors), L"Other(14) - x := 1;");
  EXPECT_EQ(*std::prev(errors.end())->param1, L"x := 1;");
  // A find without text, or without a reference, still adds a record with empty text and is
  // counted.
  errors.AddFind(5, L'S', &ref, nullptr, L"Other");
  EXPECT_EQ(LastText(errors), L"");
  errors.AddFind(5, L'S', nullptr, L"text", L"Other");
  EXPECT_EQ(LastText(errors), L"");
  // AddFindHeaderVar and AddFindDescr use the path name of the reference and trim the text; the
  // first prints H with the line, the second DE in its place.
  errors.AddFindHeaderVar(&ref, CString(L"  VAR x : INT; END_VAR \t"));
  EXPECT_EQ(LastText(errors), L"PRG.Body(H:14) - VAR x : INT; END_VAR");
  EXPECT_EQ(std::prev(errors.end())->letter, L'S');
  errors.AddFindDescr(&ref, CString(L" the counter "));
  EXPECT_EQ(LastText(errors), L"PRG.Body(DE) - the counter");
  EXPECT_EQ(errors.NumFinds(), 6);
  EXPECT_EQ(errors.NumErrors(), 0);

  ProgramErrorCapture capture;
  // Here a missing reference is an internal error and adds nothing, unlike AddFind above.
  errors.AddFindHeaderVar(nullptr, CString(L"x"));
  errors.AddFindDescr(nullptr, CString(L"x"));
  EXPECT_EQ(capture.Count(), 2u);
  EXPECT_EQ(errors.NumFinds(), 6);
  EXPECT_EQ(errors.size(), 6);
}

TEST(PlcErrorsTest, MergeReformatsErrorsAndWarnings) {
  CPlcErrors source;  // no tables: every text is "description not found"
  const CSourceRef ref = Ref(L"MAIN", 0, 12);
  source.AddError(4097, L'X', &ref);
  source.AddWarning(13, L'S', &ref, L"A", L"variable");
  source.AddFind(1, L'S', nullptr, L"found", L"MAIN");
  source.AddError(11, L'X', &ref, L"A", L"B", L"C");
  source.AddError(10, L'X', &ref, L"A");

  CPlcErrors target;
  Install(target);
  target.AddErrors(&source);
  // Five records go in and four arrive, as the find is left out.
  ASSERT_EQ(target.size(), 4);
  // The error without parameters comes over as a generic message with its old text.
  const PLCERRREC* generic = target.FindIndex(0);
  EXPECT_EQ(generic->letter, PLCERR_GENERIC_LETTER);
  EXPECT_EQ(CString(generic->GetText()), L"MAIN(12) - error X4097: : description not found");
  // The warning passes its first parameter only, formatted with the target's table.
  EXPECT_EQ(CString(target.FindIndex(1)->GetText()), L"MAIN(12) - warning S0013:  A => Unused %s");
  // Errors, unlike warnings, bring all their parameters along.
  EXPECT_EQ(CString(target.FindIndex(2)->GetText()), L"MAIN(12) - error X0011:  A => B and C");
  EXPECT_EQ(CString(target.FindIndex(3)->GetText()), L"MAIN(12) - error X0010:  A => Unknown %s");
  EXPECT_EQ(target.NumErrors(), 2);
  EXPECT_EQ(target.NumWarnings(), 1);
  EXPECT_EQ(target.NumGenericMsgs(), 1);
  EXPECT_EQ(target.NumFinds(), 0);

  // The target's masks apply to merged warnings; merging into itself is safe.
  CPlcErrors masked;
  masked.AddMaskedWarning(L'S', 13);
  masked.AddErrors(&source);
  EXPECT_EQ(masked.NumWarnings(), 0);
  // The first merge left three records, as the warning is masked and the find skipped. Merging
  // into itself adds those three once more and must not run on over the records it appends.
  masked.AddErrors(&masked);
  EXPECT_EQ(masked.size(), 6);
  masked.AddErrors(nullptr);
  EXPECT_EQ(masked.size(), 6);
}

TEST(PlcErrorsTest, CopiesAreDeepAndKeepTheCursor) {
  CPlcErrors errors;
  Install(errors);
  errors.SetPrintLine(false);
  errors.AddMaskedWarning(L'S', 12);
  errors.AddError(10, L'X', nullptr, L"A", L"B");
  errors.AddWarning(13, L'S', nullptr, L"C");
  errors.AddGenericMsg(L"third", CString(L"P:MAIN:PRG"));
  errors.GoTop();
  // One record is read before copying, so the copy must continue with the second.
  errors.GetNext();

  CPlcErrors copy(errors);
  EXPECT_EQ(copy.size(), 3);
  EXPECT_EQ(copy.NumErrors(), 1);
  EXPECT_EQ(copy.NumWarnings(), 1);
  EXPECT_EQ(copy.NumGenericMsgs(), 1);
  EXPECT_NE(copy.FindIndex(0)->param1.get(), errors.FindIndex(0)->param1.get());
  EXPECT_EQ(*copy.FindIndex(0)->param2, L"B");
  const PLCERRREC* next = copy.GetNext();
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->type, MSG_WARNING);
  // Flags, masks and tables came along.
  const CSourceRef ref = Ref(L"MAIN", 7);
  // S0012 is masked in the copy too, so only the error is added and the size goes from 3 to 4. The
  // missing "(7)" shows that line printing is still off.
  copy.AddWarning(12, L'S', &ref);
  copy.AddError(4097, L'X', &ref);
  EXPECT_EQ(LastText(copy), L"MAIN - error X4097:  Recursive POU");
  EXPECT_EQ(copy.size(), 4);
  EXPECT_EQ(errors.size(), 3);

  CPlcErrors assigned;
  assigned = errors;
  // Emptying the source must leave the assigned list untouched, as its records are its own.
  errors.Reset();
  EXPECT_EQ(assigned.size(), 3);
  EXPECT_EQ(CString(assigned.FindIndex(2)->GetText()), L"third");
  EXPECT_EQ(*assigned.FindIndex(2)->link, L"P:MAIN:PRG");
}

namespace {

class UpperDictionary : public CDictionaryMng {
 public:
  CString Translate(const wchar_t* text) override {
    CString t(text);
    t.MakeUpper();
    return t;
  }
};

}  // namespace

TEST(PlcErrorsTest, DescriptionsPassThroughTheTranslator) {
  CErrorString loadWordsFirst;  // the type words are loaded once, before the translator comes
  UpperDictionary dictionary;
  // The previous object is put back right after the messages are built, since dictionary lives
  // only as long as this test.
  CGlobalObject* previous = CGlobalObjectsCollection::RegisterObject(L"DICTIONARY", &dictionary);
  CPlcErrors errors;
  Install(errors);
  errors.AddError(10, L'X', nullptr, L"a", L"b");
  errors.AddError(4097, L'X', nullptr);
  CGlobalObjectsCollection::RegisterObject(L"DICTIONARY", previous);
  // The description is translated before the parameters are filled in: "Unknown" changes, a and b
  // do not.
  EXPECT_EQ(CString(errors.FindIndex(0)->GetText()), L"error X0010:  a => UNKNOWN b");
  EXPECT_EQ(CString(errors.FindIndex(1)->GetText()), L"error X4097:  RECURSIVE POU");
}

TEST(PlcErrorsTest, BadRecordTypeIsAnInternalError) {
  // AddEWRecord is reached through a derived class. It takes errors and warnings; a find is
  // refused, leaving no record and no count.
  class Producer : public CPlcErrors {
   public:
    void AddFindRecord() { AddEWRecord(MSG_FIND, 1, L'X', nullptr, nullptr, nullptr, nullptr); }
  } producer;
  ProgramErrorCapture capture;
  producer.AddFindRecord();
  EXPECT_EQ(capture.Count(), 1u);
  EXPECT_TRUE(producer.Empty());
  EXPECT_EQ(producer.NumFinds() + producer.NumErrors(), 0);
}

namespace {

// A unit-like object that messages can point at.
class LinkedObject : public CPlcObject {
 public:
  LinkedObject(const wchar_t* name, enuPLCObjType type) {
    SetObjectType(type);
    SetName(name);
  }
  CPlcObject* CreateCopy() const override { return new LinkedObject(*this); }
};

}  // namespace

TEST(PlcErrorsTest, RecordsOfObjectsCarryTheirLink) {
  LinkedObject prg(L"Prg", PLCOBJ_PROGRAM);
  CPlcErrors errors;
  Install(errors);

  CSourceRef ref = Ref(L"", 3, 12);
  ref.m_pObject = &prg;
  errors.AddError(4097, L'X', &ref);
  const PLCERRREC& rec = *errors.begin();
  ASSERT_NE(rec.link, nullptr);
  // The link is built with the printed line, so both lines are 12 although the reference was
  // passed with 3.
  EXPECT_EQ(*rec.link, prg.GetPLCLink(Ref(L"", 12, 12)));
  // "#12" must stand at the very end, three characters before the length.
  EXPECT_EQ(rec.link->Find(L"#12"), rec.link->GetLength() - 3);
  // The header names the object by the path of its link.
  EXPECT_EQ(CString(rec.GetText()), L"PRG(12) - error X4097:  Recursive POU");
  // A reference without source and path name takes the owner's name.
  EXPECT_EQ(rec.srcRef.GetSourceName(), L"Prg");

  // A header position of an object counts a generic message as an error.
  ref.SetHeader(true);
  PLCERRREC* generic = errors.AddGenericMsg(L"bad header", &ref);
  ASSERT_NE(generic->link, nullptr);
  EXPECT_EQ(generic->link->Right(1), L"!");
  // The error from before and this message make 2; the same message is counted as generic too.
  EXPECT_EQ(errors.NumErrors(), 2);
  EXPECT_EQ(errors.NumGenericMsgs(), 1);

  // Finds of an object: the owner's name stands in for an empty source name.
  CSourceRef findRef = Ref(L"", 14);
  findRef.m_pObject = &prg;
  errors.AddFind(1, L'S', &findRef, L"x := 1;", L"");
  EXPECT_EQ(LastText(errors), L"Prg(14) - x := 1;");
  EXPECT_NE(std::prev(errors.end())->link, nullptr);
  findRef.SetCodeRef(L"N1");
  errors.AddFind(1, L'S', &findRef, L"x := 1;", L"");
  EXPECT_EQ(LastText(errors), L"Prg(N1) - x := 1; ");
  // A name given by the caller goes before the owner's name.
  errors.AddFind(1, L'S', &findRef, L"x := 1;", L"Lib");
  EXPECT_EQ(LastText(errors), L"Lib(N1) - x := 1; ");
  EXPECT_EQ(errors.NumFinds(), 3);
}

TEST(PlcErrorsTest, FindsOfVariables) {
  LinkedObject prg(L"Prg", PLCOBJ_PROGRAM);
  LinkedObject st(L"Point", PLCOBJ_STRUCT);
  LinkedObject mac(L"Mac", PLCOBJ_MACRO);
  struct Case {
    const char* what;
    // The type of the owner decides the mark: LV, ELEM or PAR. Of these three, the program's
    // variable alone is shown with its data type.
    CPlcObject* owner;
    const wchar_t* codeRef;
    const wchar_t* text;  // null: nothing is added
  } cases[] = {
      {"local variable", &prg, L"N3", L"N3(LV) - Counter : INT"},
      {"structure element", &st, L"E1", L"E1(ELEM) - Counter"},
      {"macro parameter", &mac, L"P2", L"P2(PAR) - Counter"},
  };
  for (const auto& c : cases) {
    CPlcVar var;
    var.SetName(L"Counter");
    var.GetType().SetType(L"INT");
    var.SetOwner(c.owner);
    CSourceRef ref;
    ref.SetCodeRef(c.codeRef);
    ref.m_pObject = &var;
    CPlcErrors errors;
    // The passed text is not used; the message is built from the variable.
    errors.AddFindVar(3, L'S', &ref, L"ignored");
    ASSERT_EQ(errors.size(), 1) << c.what;
    const PLCERRREC& rec = *errors.begin();
    EXPECT_EQ(CString(rec.GetText()), c.text) << c.what;
    EXPECT_EQ(rec.type, MSG_FIND) << c.what;
    EXPECT_EQ(rec.srcRef.GetNameInfo(), L"Counter") << c.what;
    ASSERT_NE(rec.link, nullptr) << c.what;
    EXPECT_EQ(errors.NumFinds(), 1) << c.what;
  }
  // Not a variable, or no reference: nothing is added.
  CPlcErrors errors;
  CSourceRef ref;
  ref.m_pObject = &prg;
  errors.AddFindVar(3, L'S', &ref, L"x");
  errors.AddFindVar(3, L'S', nullptr, L"x");
  EXPECT_TRUE(errors.Empty());
  EXPECT_EQ(errors.NumFinds(), 0);
}

// Warnings about a variable name it by what it is: the accumulator by what it
// holds, any other variable by its name.
TEST(PlcErrorsTest, WarningsAboutVariables) {
  CPlcVar plain;
  plain.SetName(L"Speed");
  CPlcAccumulator accu;  // loaded from nothing: "the first parameter"
  struct Case {
    const char* what;
    const wchar_t* name;
    const CPlcVar* var;
    const wchar_t* p1;
    const wchar_t* p2;  // null: absent
  } cases[] = {
      {"variable with a name", L"Conv", &plain, L"Conv", L"Speed"},
      {"variable alone", L"", &plain, L"Speed", nullptr},
      {"accumulator", L"", &accu, L"the first parameter", nullptr},
      {"accumulator with a name", L"ADD", &accu, L"ADD", L"the first parameter"},
  };
  for (const auto& c : cases) {
    CPlcErrors errors;
    Install(errors);
    CSourceRef ref = Ref(L"MAIN", 4);
    // An empty name lets the text for the variable move up to the first parameter. The accumulator
    // arrives as a CPlcVar pointer, yet is described by what it holds, so the choice depends on
    // the object behind the pointer.
    errors.AddWarning(13, L'S', &ref, CPlcIdent(c.name), c.var);
    ASSERT_EQ(errors.size(), 1) << c.what;
    const PLCERRREC& rec = *errors.begin();
    EXPECT_EQ(rec.type, MSG_WARNING) << c.what;
    ASSERT_NE(rec.param1, nullptr) << c.what;
    EXPECT_EQ(*rec.param1, c.p1) << c.what;
    if (c.p2) {
      ASSERT_NE(rec.param2, nullptr) << c.what;
      EXPECT_EQ(*rec.param2, c.p2) << c.what;
    } else {
      // Without a second parameter the record may hold null or an empty string; both are accepted.
      EXPECT_TRUE(rec.param2 == nullptr || rec.param2->IsEmpty()) << c.what;
    }
  }
  // Masked warnings stay masked on this path too.
  CPlcErrors masked;
  masked.AddMaskedWarning(L'S', 13);
  CSourceRef ref = Ref(L"MAIN", 4);
  masked.AddWarning(13, L'S', &ref, CPlcIdent(L""), &plain);
  EXPECT_EQ(masked.size(), 0);
}

// A type find names the owner, the word "Type" and the owner's type.
TEST(PlcErrorsTest, TypeFinds) {
  CPlcVar var;
  var.SetName(L"Level");
  var.GetType().SetType(TYVAR_INT);
  CPlcSubrange range;
  range.SetName(L"Percent");
  range.SetBaseType(CPlcType(TYVAR_USINT));
  LinkedObject other(L"Prg", PLCOBJ_PROGRAM);
  struct Case {
    const char* what;
    CPlcObject* owner;
    const wchar_t* text;
  } cases[] = {
      {"variable", &var, L"Level (Type) - INT"},
      {"subrange", &range, L"Percent (Type) - USINT"},
      {"other object", &other, L"Prg (Type) - Null type"},
      {"no owner", nullptr, L""},
  };
  for (const auto& c : cases) {
    CPlcErrors errors;
    CSourceRef ref = Ref(L"", 2);
    ref.m_pObject = c.owner;
    errors.AddFindType(7, L'S', &ref);
    ASSERT_EQ(errors.size(), 1) << c.what;
    EXPECT_EQ(CString(errors.begin()->GetText()), c.text) << c.what;
    // A missing owner still gives a record, with empty text and no link.
    EXPECT_EQ(errors.begin()->link != nullptr, c.owner != nullptr) << c.what;
    EXPECT_EQ(errors.NumFinds(), 1) << c.what;
  }
  ProgramErrorCapture capture;
  CPlcErrors errors;
  // A null reference, in contrast, adds nothing and is reported as an internal error.
  errors.AddFindType(7, L'S', nullptr);
  EXPECT_EQ(errors.size(), 0);
  EXPECT_EQ(capture.Count(), 1u);
}
