#include "parse/PPlcPragma.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/PlcModule.h"
#include "core/PlcObject.h"
#include "core/PlcProgram.h"
#include "core/PlcTask.h"
#include "types/PlcVar.h"

namespace {

PRS_ELEM pragmaRoot[] = {
    PrsTable(L"pragmas", tabPragmas),
    PrsEnd(),
};

// The same for the group table, which expects a line feed before the opening brace.
PRS_ELEM pragmaGrpRoot[] = {
    PrsTable(L"pragmasGrp", tabPragmasGrp),
    PrsEnd(),
};

// One pragma read the way module text and IL are read: the IL tokenizer,
// the declaration keywords and the line feed as separator word.
class PragmaText {
 public:
  PragmaText() : m_tokenizer(nullptr, 0, L'\'', L'\\') {
    CParser::CreateILtokenizer(&m_tokenizer);
    m_engine.SetParser(&m_tokenizer);
    m_engine.SetRootTable(pragmaRoot);
    m_engine.SetStateParser(&m_pragma);
    m_engine.SetMsgParser(&m_msg);
    m_engine.SetKeywords(CPlcObject::GetKeywords(TYKEYWD_DECL));
    // The group table has to see the line feed as a word of its own; skipped as white space, it
    // could not mark the start of a line.
    m_engine.AddSeparatorWord(L"\n");
  }

  // Each call sets the filter anew, and the default 0 admits each known key, so no filter is
  // carried over from the call before. The message is reset so that code and lock belong to this
  // text alone. The object given to Init is kept between calls.
  bool Parse(const wchar_t* text, std::uint32_t filter = 0) {
    m_pragma.SetFilter(filter);
    m_msg.Reset();
    return m_engine.ParseNamedString(text, L"TEXT");
  }

  // Holds for all later calls of Parse on this object.
  void UseGroupRoot() { m_engine.SetRootTable(pragmaGrpRoot); }

  // Open to the tests, which call Init before a parse and read values and errors after it.
  CPPlcPragma m_pragma;
  CMsgParser m_msg;

 private:
  // Declared before the engine, as are the handler and the message object, so the engine that
  // points to them is destroyed first.
  CParser m_tokenizer;
  CCodeParser m_engine;
};

TEST(PPlcPragmaTest, LineReferenceTextsAreExactAndReadBackWithScanfRules) {
  EXPECT_EQ(CPPlcPragma::LINE_REF_FORMAT, CString(L"{L:%d}"));
  EXPECT_EQ(CPPlcPragma::LINE_AND_NEXT_REF_FORMAT, CString(L"{LNXT:%d|%d|%d}"));
  EXPECT_EQ(CPPlcPragma::MkPragmaLineRef(12), CString(L"{L:12}"));
  EXPECT_EQ(CPPlcPragma::MkPragmaLineRef(-3), CString(L"{L:-3}"));

  // The prefix must open the text, but the number ends the reading: "{L:12" without its brace
  // gives 12, and "x{L:12}" gives -1. Since -1 means that no number was found, a reference to line
  // -1 cannot be told from a failure.
  struct Case {
    const wchar_t* text;
    int line;
  };
  const Case cases[] = {
      {L"{L:12}", 12}, {L"{L:12", 12},  {L"{L: 12}", 12}, {L"{L:-4}", -4}, {L"{L:12}tail", 12},
      {L"x{L:12}", -1}, {L"{L:}", -1},  {L"{L:abc}", -1}, {L"{LNXT:5|7|-1}", -1}, {L"", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(CPPlcPragma::GetLineFromPragmaLineRef(c.text), c.line) << c.text;
  EXPECT_EQ(CPPlcPragma::GetLineFromPragmaLineRef(nullptr), -1);

  // The search accepts a reference at any place but insists on the closing brace, blanks before it
  // allowed. So "{L:12" is not contained here although the reader above takes 12 from it.
  EXPECT_TRUE(CPPlcPragma::ContainsPragmaLineRef(L"x{L:12}"));
  EXPECT_TRUE(CPPlcPragma::ContainsPragmaLineRef(L"LD a {L:3"  L" }"));
  EXPECT_FALSE(CPPlcPragma::ContainsPragmaLineRef(L"{L:12"));
  EXPECT_FALSE(CPPlcPragma::ContainsPragmaLineRef(L"LD a"));
  EXPECT_TRUE(CPPlcPragma::ContainsPragmaLineNextRef(L"ST y {LNXT:1|2|3}"));
  EXPECT_FALSE(CPPlcPragma::ContainsPragmaLineNextRef(L"ST y {L:1}"));
}

TEST(PPlcPragmaTest, LineAndNextReferencesRoundTrip) {
  const CString text = CPPlcPragma::MkPragmaLineNextRef(5, 7, -1);
  EXPECT_EQ(text, CString(L"{LNXT:5|7|-1}"));
  int line = 0;
  plc::NextSTLine next1, next2;
  EXPECT_TRUE(CPPlcPragma::GetLineNextFromPragmaLineNextRef(text, line, next1, next2));
  EXPECT_EQ(line, 5);
  EXPECT_EQ(static_cast<int>(next1), 7);
  EXPECT_EQ(static_cast<int>(next2), -1);

  // This overload puts the given text between prefix and brace as it is, without checking for
  // three numbers.
  EXPECT_EQ(CPPlcPragma::MkPragmaLineNextRef(CString(L"1|2|3")), CString(L"{LNXT:1|2|3}"));
  // A NextSTLine built without a value stands for -1, meaning no next line.
  EXPECT_EQ(CPPlcPragma::MkPragmaLineNextRef(8, plc::NextSTLine(), plc::NextSTLine()), CString(L"{LNXT:8|-1|-1}"));

  // The first text is tried while the variables still hold 5, 7 and -1 from the good read. A
  // failure must overwrite all three with -1, so that a caller who ignores the result does not go
  // on with old or half-read numbers.
  for (const wchar_t* bad : {L"{LNXT:5|7}", L"{LNXT:5,7,1}", L"x{LNXT:5|7|1}", L"{L:5|7|1}"}) {
    EXPECT_FALSE(CPPlcPragma::GetLineNextFromPragmaLineNextRef(bad, line, next1, next2)) << bad;
    EXPECT_EQ(line, -1);
    EXPECT_EQ(static_cast<int>(next1), -1);
    EXPECT_EQ(static_cast<int>(next2), -1);
  }
}

// A descriptor is a network number, a dollar sign and the object text. The split is at the first
// dollar sign, so "12$a$b" gives 12 and "a$b", and an object text may contain the sign itself.
// Without a sign, or without a number before it, the network is -1.
TEST(PPlcPragmaTest, GraphDescriptors) {
  const CString desc = CPPlcPragma::MkPragmaGraphDescFromInt(3) + L"obj";
  EXPECT_EQ(desc, CString(L"3$obj"));
  EXPECT_EQ(CPPlcPragma::GetNetworkFromPragmaGraphDesc(desc), 3);
  EXPECT_EQ(CPPlcPragma::GetObjectFromPragmaGraphDesc(desc), CString(L"obj"));
  EXPECT_EQ(CPPlcPragma::GetNetworkFromPragmaGraphDesc(L"12$a$b"), 12);
  EXPECT_EQ(CPPlcPragma::GetObjectFromPragmaGraphDesc(L"12$a$b"), CString(L"a$b"));
  EXPECT_EQ(CPPlcPragma::GetNetworkFromPragmaGraphDesc(L"obj"), -1);
  EXPECT_EQ(CPPlcPragma::GetObjectFromPragmaGraphDesc(L"obj"), CString());
  EXPECT_EQ(CPPlcPragma::GetNetworkFromPragmaGraphDesc(L"x$obj"), -1);
  EXPECT_EQ(CPPlcPragma::GetNetworkFromPragmaGraphDesc(nullptr), -1);
}

TEST(PPlcPragmaTest, ValuesOfTheKinds) {
  PragmaText p;
  ASSERT_TRUE(p.Parse(L"{L:7}"));
  EXPECT_EQ(p.m_pragma.GetType(), PLC_PRAGMAS_L);
  EXPECT_EQ(p.m_pragma.GetCodeLine(), 7);
  // The parse takes any word as the value, so it succeeds. GetCodeLine then gives 0, unlike the
  // static reader, which gives -1 for a text without a number.
  ASSERT_TRUE(p.Parse(L"{L:x}"));
  EXPECT_EQ(p.m_pragma.GetCodeLine(), 0);

  ASSERT_TRUE(p.Parse(L"{LNXT:5|7|-1}"));
  int line = 0;
  plc::NextSTLine n1, n2;
  p.m_pragma.GetCodeLineAndNext(line, n1, n2);
  EXPECT_EQ(line, 5);
  EXPECT_EQ(static_cast<int>(n1), 7);
  EXPECT_EQ(static_cast<int>(n2), -1);
  // A pair instead of three numbers passes the parse as well. The fault shows only in the values,
  // which all fall back to -1, so callers have to look at these and not at the result of the
  // parse.
  ASSERT_TRUE(p.Parse(L"{LNXT:5|7}"));
  p.m_pragma.GetCodeLineAndNext(line, n1, n2);
  EXPECT_EQ(line, -1);
  EXPECT_EQ(static_cast<int>(n1), -1);

  ASSERT_TRUE(p.Parse(L"{DE:\"a described thing\"}"));
  EXPECT_EQ(p.m_pragma.GetObjDescr(), CString(L"a described thing"));
  ASSERT_TRUE(p.Parse(L"{SRC:\"P:MOD:MAIN\"}"));
  EXPECT_EQ(p.m_pragma.GetSourceMod(), CString(L"P:MOD:MAIN"));
  ASSERT_TRUE(p.Parse(L"{G:Motors}"));
  EXPECT_EQ(p.m_pragma.GetObjGroup(), CString(L"Motors"));

  CInitFileInfo info;
  // The plus sign divides path and offset. The second text has none, and the same info object is
  // used again, so the offset must be set to 0 and not left at 16.
  ASSERT_TRUE(p.Parse(L"{INIT:file.bin+16}"));
  p.m_pragma.GetInitFileInfo(info);
  EXPECT_EQ(info.path, CString(L"file.bin"));
  EXPECT_EQ(info.offset, 16);
  ASSERT_TRUE(p.Parse(L"{INIT:\"dir/file.bin\"}"));
  p.m_pragma.GetInitFileInfo(info);
  EXPECT_EQ(info.path, CString(L"dir/file.bin"));
  EXPECT_EQ(info.offset, 0);

  ASSERT_TRUE(p.Parse(L"{HIDDEN:ON}"));
  EXPECT_TRUE(p.m_pragma.GetHidden());
  ASSERT_TRUE(p.Parse(L"{SWAP:OFF}"));
  // Switches take ON and OFF in capitals only. The locked message keeps the precise code from
  // being replaced by a general syntax error while the parse unwinds.
  for (const wchar_t* bad : {L"{LN:maybe}", L"{HIDDEN:on}", L"{IMAGE:1}", L"{SWAP:YES}"}) {
    EXPECT_FALSE(p.Parse(bad)) << bad;
    EXPECT_EQ(p.m_msg.GetCode(), PRAGMA_ERR_VALUE) << bad;
    EXPECT_TRUE(p.m_msg.IsLocked()) << bad;
  }
}

TEST(PPlcPragmaTest, CodeSetsLanguageAndEncodingOfTheUnit) {
  PragmaText p;
  CPlcProgram unit;
  // CODE writes to this unit while the text is parsed, with no call of ApplyPragmaContent.
  p.m_pragma.Init(&unit);
  ASSERT_TRUE(p.Parse(L"{CODE:ENCODEST}"));
  EXPECT_EQ(p.m_pragma.GetCodeType(), TYSOURCE_ST);
  EXPECT_TRUE(p.m_pragma.GetEncoded());
  EXPECT_EQ(unit.GetSrcType(), TYSOURCE_ST);
  EXPECT_TRUE(unit.IsEncoded());

  // EMBEDDED keeps the encoded flag as it was; a plain language clears it.
  ASSERT_TRUE(p.Parse(L"{CODE:EMBEDDED}"));
  EXPECT_EQ(unit.GetSrcType(), TYSOURCE_EMBEDDED);
  EXPECT_TRUE(unit.IsEncoded());
  ASSERT_TRUE(p.Parse(L"{CODE:LD2}"));
  EXPECT_EQ(unit.GetSrcType(), TYSOURCE_LD2);
  EXPECT_FALSE(unit.IsEncoded());

  // Languages are compared by exact case. An unknown one counts as a wrong key, not a wrong value,
  // and leaves the unit with the LD2 set before.
  EXPECT_FALSE(p.Parse(L"{CODE:encodest}"));
  EXPECT_EQ(p.m_msg.GetCode(), PRAGMA_ERR_KEY);
  EXPECT_TRUE(p.m_msg.IsLocked());
  EXPECT_EQ(unit.GetSrcType(), TYSOURCE_LD2);

  // Without a unit nothing is applied, the getters still tell.
  PragmaText q;
  ASSERT_TRUE(q.Parse(L"{CODE:SFC}"));
  EXPECT_EQ(q.m_pragma.GetCodeType(), TYSOURCE_SFC);
}

// ALLOCATE has its effect during the parse and needs a module to record the name in. Without one
// it is refused with the key error even though filter 0 would admit it, whereas CODE without a
// unit still succeeds.
TEST(PPlcPragmaTest, AllocateAddsForcedAllocationAtModuleLevel) {
  PragmaText p;
  CPlcModule module(L"M", PLCMODULE_STANDARD);
  p.m_pragma.Init(&module);
  ASSERT_TRUE(p.Parse(L"{ALLOCATE:MainProg}", PRAGMA_FILTER_MODULE));
  EXPECT_EQ(module.GetForcedAllocations().count(CPlcIdent(L"MainProg")), 1u);

  EXPECT_FALSE(p.Parse(L"{DE:text}", PRAGMA_FILTER_MODULE));
  EXPECT_EQ(p.m_msg.GetCode(), PRAGMA_ERR_KEY);
  EXPECT_TRUE(p.m_msg.IsLocked());

  PragmaText noModule;
  EXPECT_FALSE(noModule.Parse(L"{ALLOCATE:MainProg}"));
  EXPECT_EQ(noModule.m_msg.GetCode(), PRAGMA_ERR_KEY);
  EXPECT_TRUE(noModule.m_msg.IsLocked());
}

// Which keys each context admits: module text (1024), variable declarations
// (6914), group pragmas (8), task pragmas of a resource (10434), type
// declarations (2050), macro declarations (2051) and the IL parser (0).
TEST(PPlcPragmaTest, FiltersAdmitAndRefuse) {
  struct Key {
    const wchar_t* text;
    PLC_PRAGMAS kind;
  };
  const Key keys[] = {
      {L"{CODE:IL}", PLC_PRAGMAS_CODE},  {L"{DE:d}", PLC_PRAGMAS_DE},          {L"{R:1$x}", PLC_PRAGMAS_R},
      {L"{G:grp}", PLC_PRAGMAS_G},       {L"{L:1}", PLC_PRAGMAS_L},            {L"{SRC:s}", PLC_PRAGMAS_SRC},
      {L"{LN:ON}", PLC_PRAGMAS_LN},      {L"{SWAP:ON}", PLC_PRAGMAS_SWAP},     {L"{IO:d}", PLC_PRAGMAS_IO},
      {L"{INIT:f}", PLC_PRAGMAS_INIT},   {L"{ALLOCATE:P}", PLC_PRAGMAS_ALLOCATE}, {L"{HIDDEN:ON}", PLC_PRAGMAS_HIDDEN},
      {L"{IORETAIN:d}", PLC_PRAGMAS_IORETAIN}, {L"{IMAGE:OFF}", PLC_PRAGMAS_IMAGE}, {L"{LNXT:1|2|3}", PLC_PRAGMAS_LNXT},
  };
  // A filter is a sum of bits, and a key passes when its kind shares a bit with it. 10434 is 8192
  // + 2048 + 128 + 64 + 2, and 2051 is 2050 with bit 1 added. 0 would share a bit with nothing and
  // so is treated apart, as no restriction.
  const std::uint32_t filters[] = {0, 1024, 6914, 8, 10434, 2050, 2051};
  EXPECT_EQ(PRAGMA_FILTER_VARIABLE, 6914u);
  EXPECT_EQ(PRAGMA_FILTER_TASK, 10434u);
  EXPECT_EQ(PRAGMA_FILTER_TYPE, 2050u);
  EXPECT_EQ(PRAGMA_FILTER_MACRO, 2051u);

  // Needed for ALLOCATE, which would fail without a module whatever the filter says.
  CPlcModule module(L"M", PLCMODULE_STANDARD);
  for (std::uint32_t filter : filters) {
    for (const Key& key : keys) {
      // A new object for each pair keeps the kind and the lock of one parse from passing for the
      // result of the next.
      PragmaText p;
      p.m_pragma.Init(&module);
      const bool admitted = filter == 0 || (filter & key.kind) != 0;
      EXPECT_EQ(p.Parse(key.text, filter), admitted) << key.text << " filter " << filter;
      // The kind is recorded before the filter is asked, so it is known for a refused key too.
      EXPECT_EQ(p.m_pragma.GetType(), key.kind) << key.text << " filter " << filter;
      if (!admitted) {
        EXPECT_EQ(p.m_msg.GetCode(), PRAGMA_ERR_KEY) << key.text << " filter " << filter;
        // A refused group key leaves the parse free to fail elsewhere.
        EXPECT_EQ(p.m_msg.IsLocked(), key.kind != PLC_PRAGMAS_G) << key.text << " filter " << filter;
      }
    }
  }

  PragmaText p;
  EXPECT_FALSE(p.Parse(L"{XYZ:1}"));
  EXPECT_EQ(p.m_msg.GetCode(), PRAGMA_ERR_KEY);
  EXPECT_TRUE(p.m_msg.IsLocked());
  EXPECT_FALSE(p.Parse(L"{de:x}"));
  EXPECT_TRUE(p.m_msg.IsLocked());
}

// The first text differs from the second only in its line feed, and that decides whether it is
// accepted. In the third the place is right but the key is not, which locks the message.
TEST(PPlcPragmaTest, GroupPragmaStandsAtTheStartOfALine) {
  PragmaText p;
  p.UseGroupRoot();
  ASSERT_TRUE(p.Parse(L"\n{G:Drives}", PRAGMA_FILTER_GROUP));
  EXPECT_EQ(p.m_pragma.GetObjGroup(), CString(L"Drives"));
  EXPECT_FALSE(p.Parse(L"{G:Drives}", PRAGMA_FILTER_GROUP));
  EXPECT_FALSE(p.Parse(L"\n{DE:x}", PRAGMA_FILTER_GROUP));
  EXPECT_TRUE(p.m_msg.IsLocked());
}

// The second text fails because an unquoted value is a single word: after x the closing brace is
// due. Text with blanks needs quotes.
TEST(PPlcPragmaTest, MissingColonOrBraceFailsTheParse) {
  PragmaText p;
  EXPECT_FALSE(p.Parse(L"{DE x}"));
  EXPECT_FALSE(p.Parse(L"{DE:x y}"));
  EXPECT_FALSE(p.Parse(L"{DE:x"));
}

TEST(PPlcPragmaTest, ApplyPragmaContentByKindAndObject) {
  PragmaText p;
  CPlcVar var;
  CPlcProgram unit;
  CPlcTask task(true);

  ASSERT_TRUE(p.Parse(L"{DE:\"speed\"}"));
  p.m_pragma.ApplyPragmaContent(var);
  EXPECT_EQ(var.GetDescription(), CString(L"speed"));

  ASSERT_TRUE(p.Parse(L"{G:Motors}"));
  p.m_pragma.ApplyPragmaContent(unit);
  p.m_pragma.ApplyPragmaContent(var);
  EXPECT_EQ(unit.GetGroup(), CString(L"Motors"));
  EXPECT_EQ(var.GetGroup(), CString());

  ASSERT_TRUE(p.Parse(L"{IORETAIN:\"io text\"}"));
  p.m_pragma.ApplyPragmaContent(var);
  EXPECT_TRUE(var.IsVarIO());
  EXPECT_TRUE(var.IsVarIORetain());
  EXPECT_EQ(var.GetDescription(), CString(L"io text"));
  // IO sets the variable anew as plain I/O, so the retain mark left by IORETAIN has to go.
  ASSERT_TRUE(p.Parse(L"{IO:plain}"));
  p.m_pragma.ApplyPragmaContent(var);
  EXPECT_TRUE(var.IsVarIO());
  EXPECT_FALSE(var.IsVarIORetain());
  p.m_pragma.ApplyPragmaContent(unit);
  EXPECT_NE(unit.GetDescription(), CString(L"plain"));

  ASSERT_TRUE(p.Parse(L"{HIDDEN:ON}"));
  p.m_pragma.ApplyPragmaContent(unit);
  EXPECT_TRUE(unit.IsHidden());

  ASSERT_TRUE(p.Parse(L"{LN:ON}"));
  p.m_pragma.ApplyPragmaContent(task);
  EXPECT_TRUE(task.GetHostFlag1());
  // The word holds 2 for OFF and 1 for ON, so it cannot be read as a truth value.
  ASSERT_TRUE(p.Parse(L"{IMAGE:OFF}"));
  p.m_pragma.ApplyPragmaContent(task);
  EXPECT_EQ(task.GetHostWord(), 2);
  ASSERT_TRUE(p.Parse(L"{IMAGE:ON}"));
  p.m_pragma.ApplyPragmaContent(task);
  EXPECT_EQ(task.GetHostWord(), 1);

  // Kinds read at parse time change nothing here.
  ASSERT_TRUE(p.Parse(L"{L:9}"));
  const CString before = var.GetDescription();
  p.m_pragma.ApplyPragmaContent(var);
  EXPECT_EQ(var.GetDescription(), before);
}

// The service is a plain function pointer and cannot carry state of the test, so the position it
// hands out has to be a global.
CSourceRef g_declEnd;
CSourceRef* DeclEndOf(CPlcProgram&) { return &g_declEnd; }

TEST(PPlcPragmaTest, TableEndMarksTheUnitsDeclarationEnd) {
  // The services are shared by all handlers, so they are saved here and installed again at the
  // end; otherwise later tests would write to g_declEnd.
  const CPPlcPragma::UnitServices saved = CPPlcPragma::GetUnitServices();
  CPPlcPragma::UnitServices services;
  services.pfnDeclarationEnd = &DeclEndOf;
  CPPlcPragma::InstallUnitServices(services);

  PragmaText p;
  CPlcProgram unit;
  p.m_pragma.Init(&unit);
  g_declEnd.Init();
  // Positions count from 0: two blanks, the brace at 2, CODE at 3 to 6, the colon at 7, ST at 8
  // and 9, the closing brace at 10. The end is one past the last character, hence 11.
  ASSERT_TRUE(p.Parse(L"  {CODE:ST}"));
  // The closing brace is the last token the pragma read.
  EXPECT_EQ(g_declEnd.m_nStart, 10);
  EXPECT_EQ(g_declEnd.m_nEnd, 11);

  // Without a unit nothing is recorded.
  PragmaText q;
  // Cleared again, so that the 0 below proves this parse wrote nothing.
  g_declEnd.Init();
  ASSERT_TRUE(q.Parse(L"  {CODE:ST}"));
  EXPECT_EQ(g_declEnd.m_nEnd, 0);

  CPPlcPragma::InstallUnitServices(saved);
}

}  // namespace
