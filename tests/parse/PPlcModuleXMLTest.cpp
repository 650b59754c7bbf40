// The project and library loader of the module handler, and the round trip
// of a whole module through the document frame.

#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

#include "build/PlcBinaryBlob.h"
#include "build/PlcMacro.h"
#include "core/PlcFunction.h"
#include "core/PlcFunctionBlock.h"
#include "core/PlcErrors.h"
#include "core/PlcModule.h"
#include "core/PlcObjList.h"
#include "core/PlcProgram.h"
#include "core/PlcResource.h"
#include "core/PlcTask.h"
#include "exchange/PlcProjectXMLWriter.h"
#include "exchange/PlcSource.h"
#include "parse/PPlcModule.h"
#include "platform/CodeParser.h"
#include "platform/Support.h"
#include "platform/TextDecoder.h"
#include "platform/XMLDocument.h"
#include "types/PlcGlobalVars.h"
#include "types/PlcVarGroup.h"

namespace {

// Bundles a parser with the module, resource, sink and error list it works on, so that a test
// starts from empty objects by making a new one. The parser is declared last and thus destroyed
// first, before the objects whose addresses it was given.
struct Loader {
  CPlcModule module{L"M", PLCMODULE_STANDARD};
  CPlcResource resource;
  CMsgParser sink;
  CPlcErrors errors;
  CPPlcModule parser;
  Loader() {
    parser.SetModule(&module);
    parser.SetResource(&resource);
    parser.SetMsgParser(&sink);
    parser.SetErrors(&errors);
  }
  CPPlcModule::preprocess_result Load(const wchar_t* text) { return parser.PreProcessModuleXMLFile(text, L"M"); }
  // Both number and letter must match, as a number alone does not name a message: the tests look
  // for 41 with X and for the other numbers with C.
  bool HasCode(int code, wchar_t letter) const {
    for (const PLCERRREC& record : errors)
      if (record.code == code && record.letter == letter) return true;
    return false;
  }
  std::wstring Texts() const {
    std::wstring all;
    for (const PLCERRREC& record : errors) all += std::wstring(record.GetText()) + L"\n";
    return all;
  }
};

// A root main or lib is loaded, even when empty. Text that is not well-formed, such as a document
// with an unclosed programs tag, counts as not XML; a well-formed document with a different root
// fails, project included, with or without its namespace.
TEST(ProjectLoader, ResultsByRoot) {
  struct Case {
    const wchar_t* text;
    CPPlcModule::preprocess_result result;
  };
  const Case cases[] = {
      {L"PROGRAM P END_PROGRAM", CPPlcModule::PREPROC_NOT_XML},
      {L"<main><programs></main>", CPPlcModule::PREPROC_NOT_XML},
      {L"<main/>", CPPlcModule::PREPROC_DONE},
      {L"<lib/>", CPPlcModule::PREPROC_DONE},
      {L"<foo/>", CPPlcModule::PREPROC_FAILED},
      {L"<project xmlns=\"http://www.plcopen.org/xml/tc6.xsd\"/>", CPPlcModule::PREPROC_FAILED},
      {L"<project/>", CPPlcModule::PREPROC_FAILED},
  };
  for (const Case& c : cases) {
    Loader loader;
    EXPECT_EQ(loader.Load(c.text), c.result) << std::wstring(c.text).size();
  }
  Loader foo;
  foo.Load(L"<foo/>");
  EXPECT_NE(foo.Texts().find(L"\"foo\""), std::wstring::npos);
  Loader project;
  project.Load(L"<project xmlns=\"http://www.plcopen.org/xml/tc6.xsd\"/>");
  EXPECT_TRUE(project.HasCode(41, L'X'));
  // A parser given no module, resource or sink answers PREPROC_ERROR, which sets a missing setup
  // apart from PREPROC_FAILED for a wrong document.
  CPPlcModule alone;
  EXPECT_EQ(alone.PreProcessModuleXMLFile(L"<main/>", L"M"), CPPlcModule::PREPROC_ERROR);
}

// A duplicate makes an error record, not a failed load: the result stays PREPROC_DONE and both
// objects end up in the list.
TEST(ProjectLoader, DuplicatesAreReportedAndKept) {
  struct Case {
    const wchar_t* text;
    int code;
    int (*count)(const CPlcModule&);
  };
  // The structs and macros rows also hold a third element of a foreign name, x and other; the
  // count of 2 shows that such elements are skipped. Several kinds share a number: structs,
  // typedefs, enums and subranges use 4112, programs and interfaces 5120.
  const Case cases[] = {
      {L"<main><programs><program name=\"P\"/><program name=\"P\"/></programs></main>", 5120,
       [](const CPlcModule& m) { return m.GetProgramsList().GetCount(); }},
      {L"<main><functions><function name=\"F\"/><function name=\"F\"/></functions></main>", 4864,
       [](const CPlcModule& m) { return m.GetFunctionsList().GetCount(); }},
      {L"<main><functionBlocks><functionBlock name=\"B\"/><functionBlock name=\"B\"/></functionBlocks></main>", 5376,
       [](const CPlcModule& m) { return m.GetFunctionBlocksList().GetCount(); }},
      {L"<main><interfaces><interface name=\"I\"/><interface name=\"I\"/></interfaces></main>", 5120,
       [](const CPlcModule& m) { return m.GetInterfacesList().GetCount(); }},
      {L"<main><structs><struct name=\"S\"><vars/></struct><struct name=\"S\"><vars/></struct><x/></structs></main>",
       4112, [](const CPlcModule& m) { return m.GetStructsList().GetCount(); }},
      {L"<main><typedefs><typedef name=\"T\" type=\"INT\"/><typedef name=\"T\" type=\"INT\"/></typedefs></main>", 4112,
       [](const CPlcModule& m) { return m.GetTypeDefsList().GetCount(); }},
      {L"<main><enums><enum name=\"E\"/><enum name=\"E\"/></enums></main>", 4112,
       [](const CPlcModule& m) { return m.GetEnumsList().GetCount(); }},
      {L"<main><subranges><subrange name=\"R\" type=\"INT\"/><subrange name=\"R\" type=\"INT\"/></subranges></main>",
       4112, [](const CPlcModule& m) { return m.GetSubrangesList().GetCount(); }},
      {L"<main><macros><macro name=\"M\"/><macro name=\"M\"/><other name=\"M\"/></macros></main>", 5889,
       [](const CPlcModule& m) { return m.GetMacrosList().GetCount(); }},
  };
  for (const Case& c : cases) {
    Loader loader;
    EXPECT_EQ(loader.Load(c.text), CPPlcModule::PREPROC_DONE);
    EXPECT_TRUE(loader.HasCode(c.code, L'C')) << c.code;
    EXPECT_EQ(c.count(loader.module), 2) << c.code;
  }
}

TEST(ProjectLoader, ResourceTasksAndTheTaskList) {
  Loader loader;
  // B has the same priority as A, 5, so it is dropped with message 6144, and the four left are A,
  // C, D and E at indexes 0 to 3. Their intervals are spelled in different ways to show how each
  // form is taken.
  EXPECT_EQ(loader.Load(L"<main><resources><resource name=\"PLC\">"
                        L"<task name=\"A\" interval=\"T#1000US\" priority=\"5\" type=\"single\" hidden=\"YES\"/>"
                        L"<task name=\"B\" interval=\"t#0x10us\" priority=\"5\"/>"
                        L"<task name=\"C\" interval=\"t#1ms\" priority=\"6\" type=\"Cyclic\" hidden=\"2\"/>"
                        L"<task name=\"D\" interval=\"t#010us\" priority=\"7\" dynamic=\"yes\"/>"
                        L"<task name=\"E\" interval=\"1000\" priority=\"8\"/>"
                        L"</resource></resources></main>"),
            CPPlcModule::PREPROC_DONE);
  EXPECT_EQ(loader.resource.GetTargetName(), CString(L"PLC"));
  ASSERT_EQ(loader.resource.GetTasksList().GetCount(), 4);
  EXPECT_TRUE(loader.HasCode(6144, L'C'));
  std::vector<const CPlcTask*> read;
  for (const CPlcObject* object : loader.resource.GetTasksList()) read.push_back(dynamic_cast<const CPlcTask*>(object));
  const CPlcTask* a = read[0];
  const CPlcTask* c = read[1];
  // D's "t#010us" is read with C number prefixes: the leading zero makes it octal, 1 * 8 + 0 = 8.
  EXPECT_EQ(read[2]->GetPeriod(), 8u);
  EXPECT_TRUE(read[2]->IsDynamic());
  EXPECT_FALSE(c->IsDynamic());
  // E's "1000" lacks the t# prefix, so the task falls back to its default period instead of being
  // refused.
  EXPECT_EQ(read[3]->GetPeriod(), read[3]->GetDefaultPeriod());
  EXPECT_EQ(a->GetPeriod(), 1000u);
  EXPECT_EQ(a->GetTaskType(), TASK_SYSEVENT);
  EXPECT_TRUE(a->IsHidden());
  // "Cyclic" gives no task type and hidden="2" counts as no, while "single" and "YES" in A were
  // accepted.
  EXPECT_EQ(c->GetTaskType(), TASK_NONE);
  EXPECT_FALSE(c->IsHidden());
  EXPECT_EQ(c->GetPeriod(), c->GetDefaultPeriod());
  // Without a tasks section the module's list is filled from the resource, so both hold four
  // tasks.
  EXPECT_EQ(loader.module.GetTasksList().GetCount(), 4);

  // With a tasks section the module lists T from that section and not A, which stays in the
  // resource. T has no valid ID, and its program P, named twice, is recorded once.
  Loader listed;
  listed.Load(L"<main><resources><resource name=\"PLC\"><task name=\"A\" priority=\"1\"/></resource></resources>"
              L"<tasks><task name=\"T\" priority=\"3\"><program>P</program><program>P</program></task></tasks></main>");
  ASSERT_EQ(listed.module.GetTasksList().GetCount(), 1);
  const auto* t = dynamic_cast<const CPlcTask*>(listed.module.GetTasksList().front());
  EXPECT_EQ(t->GetName().Get(), CString(L"T"));
  EXPECT_EQ(t->GetID(), CPlcTask::INVALID_TASK_ID);
  EXPECT_EQ(t->GetProgramNames().size(), 1u);
  EXPECT_EQ(listed.resource.GetTasksList().GetCount(), 1);
}

// A second task of a name already in the resource is named as such, not as
// a priority already used; the first task stays.
TEST(ProjectLoader, ResourceTaskOfANameAlreadyThereIsNamed) {
  // Priorities 1 and 2 differ, so just the name can clash; "A" and "a" do, because names are
  // compared without regard to case.
  Loader loader;
  EXPECT_EQ(loader.Load(L"<main><resources><resource name=\"PLC\">"
                        L"<task name=\"A\" interval=\"t#1ms\" priority=\"1\"/>"
                        L"<task name=\"a\" interval=\"t#2ms\" priority=\"2\"/>"
                        L"</resource></resources></main>"),
            CPPlcModule::PREPROC_DONE);
  EXPECT_TRUE(loader.HasCode(6145, L'C')) << loader.Texts();
  EXPECT_FALSE(loader.HasCode(6144, L'C')) << loader.Texts();
  ASSERT_EQ(loader.resource.GetTasksList().GetCount(), 1);
  EXPECT_EQ(dynamic_cast<const CPlcTask*>(loader.resource.GetTasksList().front())->GetID(), 1);
}

TEST(ProjectLoader, GlobalDuplicatesAndAResourceSectionWithoutResource) {
  Loader loader;
  // A group is no name space: x in group B clashes with x in group A and is reported as 4102.
  EXPECT_EQ(loader.Load(L"<main><globalVars><group name=\"A\"><var name=\"x\" type=\"INT\"/></group>"
                        L"<group name=\"B\"><var name=\"x\" type=\"INT\"/></group></globalVars></main>"),
            CPPlcModule::PREPROC_DONE);
  EXPECT_TRUE(loader.HasCode(4102, L'C'));

  Loader bare;
  // Taking the resource away does not fail the load. The section is passed over with one generic
  // message, and its task does not reach the module list either.
  bare.parser.SetResource(nullptr);
  EXPECT_EQ(bare.Load(L"<main><resources><resource name=\"PLC\"><task name=\"T\"/></resource></resources></main>"),
            CPPlcModule::PREPROC_DONE);
  EXPECT_EQ(bare.errors.NumGenericMsgs(), 1);
  EXPECT_EQ(bare.module.GetTasksList().GetCount(), 0);
}

TEST(ProjectLoader, NumbersOfBinaryObjects) {
  Loader loader;
  struct Case {
    const wchar_t* text;
    int value;
    bool message;
  };
  // "017" is octal, 1 * 8 + 7 = 15. Trailing letters give -1 with a message, an empty text gives
  // -1 without one. "0xffffffff" sets all 32 bits and so comes out as -1 without a message, while
  // a decimal number too large for int stops at 2147483647.
  const Case cases[] = {{L"0x20", 32, false}, {L"017", 15, false},  {L"12ab", -1, true},
                        {L"", -1, false},     {L"0xffffffff", -1, false}, {L"99999999999", 2147483647, false}};
  for (const Case& c : cases) {
    // Without the reset, the message from the "12ab" row would make HasCode true for the rows
    // after it.
    loader.errors.Reset();
    EXPECT_EQ(loader.parser.ParseInteger(c.text, 4115), c.value) << std::wstring(c.text).size();
    EXPECT_EQ(loader.HasCode(4115, L'C'), c.message);
  }
}

TEST(ProjectLoader, BinaryObjectsWithAndWithoutCode) {
  Loader loader;
  // "none" has no code element, "bad" has code that is not base64, and "good" is complete: AQID
  // decodes to the three bytes 1, 2 and 3, which agrees with textSize. Two of the three are kept,
  // and "good" is the last.
  loader.Load(L"<main><binaries>"
              L"<binary name=\"none\" id=\"1\"/>"
              L"<binary name=\"bad\" id=\"7\"><code>@@@</code></binary>"
              L"<binary name=\"good\" id=\"8\" processor=\"arm\"><code textOffset=\"0xff\" textSize=\"3\">AQID</code>"
              L"<constants/><initedVars/><vars><sym name=\"v\" size=\"4\" sectionOffset=\"8\"><reloc offset=\"0x10\"/>"
              L"</sym></vars><codeRefs/><functions><function name=\"f\" binaryOffset=\"0xffffffff\"/></functions>"
              L"</binary></binaries></main>");
  ASSERT_EQ(loader.module.GetBinariesList().size(), 2u);
  EXPECT_TRUE(loader.HasCode(4114, L'C'));
  bool named = false;
  for (const PLCERRREC& record : loader.errors)
    named = named || (record.code == 4114 && record.param1 && *record.param1 == CString(L"Binary ID 7"));
  EXPECT_TRUE(named);
  const CPlcBinaryBlob& good = *loader.module.GetBinariesList().back();
  EXPECT_EQ(good.GetCode().size(), 3u);
  EXPECT_EQ(good.GetSectionTextOffset(), 255);
  ASSERT_EQ(good.GetGlobalVars().size(), 1u);
  EXPECT_EQ(good.GetGlobalVars()[0].GetSection(), BINARY_SECTION_NOTINITED);
  EXPECT_EQ(good.GetFunctionOffset(L"f"), -1);
}

TEST(ProjectLoader, LibraryExtrasOnlyInLibraries) {
  Loader lib;
  // Under a lib root the version, the template name and the description are taken over, but the
  // resources are ignored, so the target name stays empty.
  lib.Load(L"<lib version=\"2.1.0\" KTRtemplateName=\"T\"><descr>Library</descr><resources><resource name=\"X\"/>"
           L"</resources></lib>");
  EXPECT_EQ(lib.module.GetVersion(), CString(L"2.1.0"));
  EXPECT_EQ(lib.module.GetDescription(), CString(L"Library"));
  EXPECT_EQ(lib.module.GetKTRtemplateName(), CString(L"T"));
  EXPECT_TRUE(lib.resource.GetTargetName().IsEmpty());
  Loader defaults;
  defaults.Load(L"<lib><programs><program name=\"P\"/></programs></lib>");
  // A library document without a workspace section still gets a workspace tree built for it.
  EXPECT_NE(defaults.module.GetWksDOM(), nullptr);
  EXPECT_TRUE(defaults.module.GetKTRtemplateName().IsEmpty());
  Loader main;
  // The same attribute and descr element under main are ignored, so the version does not become
  // 2.1.0.
  main.Load(L"<main version=\"2.1.0\"><descr>x</descr></main>");
  EXPECT_TRUE(main.module.GetVersion() != CString(L"2.1.0"));
  EXPECT_TRUE(main.module.GetDescription().IsEmpty());
}

// Byte 0x80 is the euro sign in windows-1252 and the control character U+0080 in ISO-8859-1, so a
// declared encoding decides. Without a declaration, valid UTF-8 such as E2 82 AC is read as UTF-8;
// a lone 0x80 is not valid there and is taken as windows-1252.
TEST(FileDecoder, EuroSignInEachForm) {
  const unsigned char declared[] = "<?xml version=\"1.0\" encoding=\"windows-1252\"?><a>\x80</a>";
  // sizeof counts the literal's closing NUL; minus 1 keeps it out of the decoded text.
  EXPECT_NE(std::wstring(DecodeFileText(declared, sizeof(declared) - 1).GetString()).find(L'\x20AC'),
            std::wstring::npos);
  const unsigned char bare[] = "x := '\x80';";
  EXPECT_EQ(std::wstring(DecodeFileText(bare, sizeof(bare) - 1).GetString()), L"x := '\x20AC';");
  const unsigned char utf8[] = "x := '\xE2\x82\xAC';";
  EXPECT_EQ(std::wstring(DecodeFileText(utf8, sizeof(utf8) - 1).GetString()), L"x := '\x20AC';");
  const unsigned char latin[] = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\x80</a>";
  EXPECT_NE(std::wstring(DecodeFileText(latin, sizeof(latin) - 1).GetString()).find(L'\x80'), std::wstring::npos);
}

// Gives the document as UTF-8 bytes, so that two saves can be compared byte for byte. The flag
// picks between the library and the main form.
std::string Save(Loader& loader, bool library) {
  CXMLDocument document;
  CPlcProjectXMLWriter writer;
  writer.Write(loader.module, &loader.resource, library, document);
  return CPlcProjectXMLWriter::ToUtf8(document);
}

TEST(ProjectRoundTrip, MainAndLibDocumentsSaveIdentically) {
  for (const bool library : {false, true}) {
    Loader text;
    const std::string demo = std::string(RK_TEST_DATA_DIR) + "/../../examples/demo.st";
    const CString demoPath(Utf8ToWide(demo.data(), demo.size()));
    const bool parsed = text.parser.PreProcessPlc(demoPath.GetString());
    const std::wstring messages = text.Texts();
    ASSERT_TRUE(parsed) << messages.size();
    ASSERT_EQ(text.errors.NumErrors(), 0) << messages.size();
    const std::string first = Save(text, library);
    const CString firstText(Utf8ToWide(first.data(), first.size()));

    Loader once;
    ASSERT_EQ(once.Load(firstText.GetString()), CPPlcModule::PREPROC_DONE);
    const std::string second = Save(once, library);
    Loader twice;
    ASSERT_EQ(twice.Load(CString(Utf8ToWide(second.data(), second.size())).GetString()), CPPlcModule::PREPROC_DONE);
    const std::string third = Save(twice, library);
    // The first save comes from the module read as text and just feeds the chain. From the second
    // on the form must be stable: loading a save and saving it again may not change one byte.
    EXPECT_EQ(second, third);

    std::list<CCompareDiffItem> items;
    // Equal files could still both lack something, so the loaded modules are compared as well, and
    // counts are checked against the module read from text.
    EXPECT_EQ(once.module.CompareModule(twice.module, COMPARE_GROUPED, items), 0);
    EXPECT_EQ(once.module.GetProgramsList().GetCount(), text.module.GetProgramsList().GetCount());
    EXPECT_EQ(once.module.GetStructsList().GetCount(), 1);
    EXPECT_EQ(once.module.GetEnumsList().GetCount(), 1);
    // The loader ignores the resources of a library document, so tasks can be compared for the
    // main form alone.
    if (!library) {
      EXPECT_EQ(once.resource.GetTasksList().GetCount(), text.resource.GetTasksList().GetCount());
      EXPECT_EQ(once.module.GetTasksList().GetCount(), text.module.GetTasksList().GetCount());
    }
  }
}

}  // namespace

namespace {

// Uses EXPECT because ASSERT needs a function that returns void. A file that cannot be read thus
// marks the test as failed, but the function still returns to its caller.
CString Fixture(const char* name) {
  const std::string path = std::string(RK_TEST_DATA_DIR) + "/xml-project/" + name;
  CString text;
  EXPECT_TRUE(CFileManager::ReadFullFile(CString(Utf8ToWide(path.data(), path.size())).GetString(), text)) << path;
  return text;
}

// The IEC text of every unit and type of a module, in list order.
std::wstring IECTexts(CPlcModule& module) {
  std::wstring all;
  // One writer serves for the whole module; its text is taken after every Save call, before the
  // next one. Global variables, tasks, interfaces and binaries are not part of the result, so
  // equal texts say nothing about them.
  CPlcSource source;
  for (CPlcObject* object : module.AccessFunctionsList()) {
    source.SaveFunction(dynamic_cast<CPlcFunction*>(object), true, true, true);
    all += source.GetSourceText().GetString();
  }
  for (CPlcObject* object : module.AccessFunctionBlocksList()) {
    source.SaveFunctionBlock(dynamic_cast<CPlcFunctionBlock*>(object), true, true, true, false);
    all += source.GetSourceText().GetString();
  }
  for (CPlcObject* object : module.AccessProgramsList()) {
    source.SaveProgram(dynamic_cast<CPlcProgram*>(object), true, true, true);
    all += source.GetSourceText().GetString();
  }
  for (CPlcObject* object : module.AccessMacrosList()) {
    source.SaveMacro(dynamic_cast<CPlcMacro*>(object));
    all += source.GetSourceText().GetString();
  }
  source.SaveStructs(&module.AccessStructsList(), false);
  all += source.GetSourceText().GetString();
  source.SaveEnums(&module.AccessEnumsList());
  all += source.GetSourceText().GetString();
  source.SaveSubranges(&module.AccessSubrangesList());
  all += source.GetSourceText().GetString();
  source.SaveTypedefs(&module.AccessTypeDefsList(), false);
  all += source.GetSourceText().GetString();
  return all;
}

// Keeps both loaders alive after RoundTrip, so tests can look into the modules as well as the
// saved texts.
struct Trip {
  Loader once, twice;
  std::string first, second;
};

// The fixture goes into once, is saved as first, loaded into twice and saved as second. It returns
// void for the sake of ASSERT, and a failed ASSERT ends this helper, not the calling test.
void RoundTrip(const char* fixture, bool library, Trip& trip) {
  ASSERT_EQ(trip.once.Load(Fixture(fixture).GetString()), CPPlcModule::PREPROC_DONE);
  EXPECT_EQ(trip.once.errors.NumErrors(), 0) << std::wstring(trip.once.Texts()).size();
  trip.first = Save(trip.once, library);
  ASSERT_EQ(trip.twice.Load(CString(Utf8ToWide(trip.first.data(), trip.first.size())).GetString()),
            CPPlcModule::PREPROC_DONE);
  trip.second = Save(trip.twice, library);
}

TEST(ProjectRoundTrip, MainFixtureOfEverySectionKind) {
  Trip trip;
  RoundTrip("main_all.xml", false, trip);
  EXPECT_EQ(trip.first, trip.second);
  std::list<CCompareDiffItem> items;
  EXPECT_EQ(trip.once.module.CompareModule(trip.twice.module, COMPARE_GROUPED, items), 0);
  EXPECT_EQ(IECTexts(trip.once.module), IECTexts(trip.twice.module));
  std::list<CCompareDiffItem> taskItems;
  EXPECT_EQ(trip.once.resource.CompareResource(trip.twice.resource, COMPARE_GROUPED, taskItems), 0);
  EXPECT_EQ(trip.twice.resource.GetTasksList().GetCount(), 2);
  EXPECT_EQ(trip.twice.module.GetTasksList().GetCount(), 1);

  ASSERT_EQ(trip.twice.module.GetBinariesList().size(), 1u);
  const CPlcBinaryBlob& a = *trip.once.module.GetBinariesList().front();
  // The blob b comes from the second load, so its values went through a written document; a comes
  // straight from the fixture.
  const CPlcBinaryBlob& b = *trip.twice.module.GetBinariesList().front();
  EXPECT_EQ(a.GetCode(), b.GetCode());
  EXPECT_EQ(b.GetSectionDataOffset(), 255);
  EXPECT_EQ(a.GetFunctionsOffsets(), b.GetFunctionsOffsets());
  ASSERT_EQ(b.GetGlobalVars().size(), 2u);
  EXPECT_EQ(b.GetGlobalVars()[1].GetBinaryRelocs(), a.GetGlobalVars()[1].GetBinaryRelocs());
  EXPECT_NE(trip.second.find("dataOffset=\"0xff\""), std::string::npos);

  // What the mends keep: a macro of an unknown language with its body, an
  // empty group with its title, texts with "]]>" and double quotes.
  const auto* low = dynamic_cast<const CPlcMacro*>(trip.twice.module.GetMacrosList().FindByName(L"LOWIL"));
  ASSERT_NE(low, nullptr);
  EXPECT_EQ(low->GetSourceText(), CString(L"LD X\nST X"));
  const CPlcVarGroup* empty = trip.twice.module.GetGlobalVars().GetGroup(L"Empty");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->GetTitle(), CString(L"Nothing yet"));
  const auto* quote = dynamic_cast<const CPlcFunction*>(trip.twice.module.GetFunctionsList().front());
  // "]]>" would end a CDATA section early, so the body and the description come back whole only if
  // the writer splits or escapes it.
  EXPECT_EQ(quote->GetSourceCode(), CString(L"Quote := ']]>';"));
  EXPECT_EQ(quote->GetDescription(), CString(L"returns \"]]>\""));
}

TEST(ProjectRoundTrip, LibFixtureKeepsItsExtras) {
  Trip trip;
  RoundTrip("lib_all.xml", true, trip);
  EXPECT_EQ(trip.first, trip.second);
  std::list<CCompareDiffItem> items;
  EXPECT_EQ(trip.once.module.CompareModule(trip.twice.module, COMPARE_GROUPED, items), 0);
  EXPECT_EQ(IECTexts(trip.once.module), IECTexts(trip.twice.module));
  EXPECT_EQ(trip.twice.module.GetVersion(), CString(L"2.0.1"));
  EXPECT_EQ(trip.twice.module.GetDescription(), CString(L"Helpers \"for all\""));
  EXPECT_EQ(trip.twice.module.GetKTRtemplateName(), CString(L"Basic"));
  EXPECT_EQ(trip.twice.module.GetEmbeddedFilesData(), CString(L"ZGF0YQ=="));
  ASSERT_NE(trip.twice.module.GetWksDOM(), nullptr);
  // The workspace tree is saved with the library, so the unit's name appears as a Pou element.
  EXPECT_NE(trip.second.find("<Pou name=\"Add3\"/>"), std::string::npos);
}

}  // namespace
