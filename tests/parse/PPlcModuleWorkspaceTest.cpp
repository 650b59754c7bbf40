/*
 * Checks when reading a module text also builds a workspace document, an XML tree of the module,
 * and what that tree holds. Each test makes a LibraryTextReader with a module name and type, feeds
 * it text and looks at GetWksDOM(). Target and imported modules get the tree; for a standard
 * module or a failed read it stays null.
 */
#include <gtest/gtest.h>

#include "core/PlcErrors.h"
#include "core/PlcModule.h"
#include "core/PlcResource.h"
#include "parse/PPlcModule.h"
#include "platform/CString.h"
#include "platform/CodeParser.h"
#include "platform/XMLDocument.h"

namespace {

// A module text reader over a module of the given name and type.
struct LibraryTextReader {
  CPlcModule module;
  CPlcResource resource;
  CMsgParser sink;
  CPlcErrors errors;
  CPPlcModule parser;

  LibraryTextReader(const wchar_t* name, PlcModuleType type) : module(name, type) {
    parser.SetModule(&module);
    parser.SetResource(&resource);
    parser.SetMsgParser(&sink);
    parser.SetErrors(&errors);
  }
  bool Read(const wchar_t* text) { return parser.PreProcessModule(text, L"lib.st"); }
};

const wchar_t* const kLibraryText =
    L"PROGRAM A { CODE:IL } LD 1 END_PROGRAM\n"
    L"VAR_GLOBAL\n  a : INT;\nEND_VAR\n";

TEST(PPlcModuleWorkspace, TargetModuleTextGetsItsWorkspaceDocument) {
  LibraryTextReader reader(L"/libs/Drive.lib", PLCMODULE_TARGET);
  ASSERT_TRUE(reader.Read(kLibraryText));
  const CXMLDocument* document = reader.module.GetWksDOM();
  ASSERT_NE(document, nullptr);
  const CXMLElement library = document->selectSingleNode(L"/libWorkspace/folder");
  ASSERT_FALSE(library.empty());
  // The folder name is the module name "/libs/Drive.lib" without its directory and file ending.
  EXPECT_EQ(library.getAttribute(L"name"), L"Drive");
  // Values the text does not give are left out rather than written as empty attributes.
  EXPECT_FALSE(library.HasAttribute(L"descr"));
  EXPECT_FALSE(library.HasAttribute(L"libGeneration"));
  // The program is not shown for a target; the variable through its group.
  EXPECT_TRUE(library.selectNodes(L"//Pou").empty());
  const CXMLElementList groups = library.selectNodes(L"folder/GlobalVars");
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].getAttribute(L"name"), L"Ungrouped_vars");
}

TEST(PPlcModuleWorkspace, ImportedModuleTextGetsItsWorkspaceDocument) {
  LibraryTextReader reader(L"Imported", PLCMODULE_IMPORTED);
  ASSERT_TRUE(reader.Read(kLibraryText));
  const CXMLDocument* document = reader.module.GetWksDOM();
  ASSERT_NE(document, nullptr);
  // The same text as for the target, but an imported module does list its program.
  const CXMLElementList units = document->selectNodes(L"/libWorkspace/folder[@name='Imported']/Pou");
  ASSERT_EQ(units.size(), 1u);
  EXPECT_EQ(units[0].getAttribute(L"name"), L"A");
}

TEST(PPlcModuleWorkspace, StandardModuleTextGetsNone) {
  LibraryTextReader reader(L"/libs/Drive.lib", PLCMODULE_STANDARD);
  ASSERT_TRUE(reader.Read(kLibraryText));
  EXPECT_EQ(reader.module.GetWksDOM(), nullptr);
}

TEST(PPlcModuleWorkspace, FailedReadBuildsNoDocument) {
  LibraryTextReader reader(L"Lib", PLCMODULE_TARGET);
  // Function F is never closed, so the read fails although program A was parsed.
  EXPECT_FALSE(reader.Read(L"PROGRAM A { CODE:IL } LD 1 END_PROGRAM\nFUNCTION F : BOOL\nVAR x : INT; END_VAR\n"));
  EXPECT_EQ(reader.module.GetWksDOM(), nullptr);
}

}  // namespace
