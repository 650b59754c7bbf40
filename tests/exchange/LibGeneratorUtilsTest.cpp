// Clean-up of library XML before export: the generator's attributes and
// passwords, and workspace folders that show nothing.

#include <gtest/gtest.h>

#include <string>

#include "exchange/LibGeneratorUtils.h"
#include "platform/XMLDocument.h"

namespace {

// Checks two clean-up steps on library XML by loading markup, applying a step to the root and
// comparing the serialised result. One step prunes folders that hold nothing visible, the other
// strips generator and password attributes at every level. The pruning reads genHidden and the
// stripping removes it, so pruning has to come first when both are applied; in the other order
// hidden items would count as visible.
std::wstring W(const CString& text) { return std::wstring(text.GetString()); }

// The markup of the document's root after the step.
template <typename Step>
std::wstring After(const wchar_t* markup, Step step) {
  CXMLDocument document;
  // EXPECT is used because a GoogleTest ASSERT returns without a value and does not compile in a
  // function that returns a string.
  EXPECT_TRUE(document.loadXML(markup));
  CXMLElement root = document.getDocumentElement();
  step(root);
  return W(root.GetXML());
}

TEST(LibraryCleanUp, EmptyAndHiddenFolders) {
  struct Case {
    const char* what;
    const wchar_t* markup;
    bool keep;
    const wchar_t* result;
  };
  // Folders are judged from the inside out. In the first row b is empty and goes, which leaves a
  // empty, so a goes too and only the kept root remains. Visibility is decided per folder: one
  // visible item is enough to keep it, hidden neighbours included.
  const Case cases[] = {
      {"folder of an empty folder goes with it; the kept element stays",
       L"<libWorkspace><folder name=\"a\"><folder name=\"b\"/></folder></libWorkspace>", true, L"<libWorkspace/>"},
      {"hidden item: YES in any case",
       L"<w><folder name=\"a\"><Pou name=\"x\" genHidden=\"yEs\"/></folder><Pou name=\"y\"/></w>", true,
       L"<w><Pou name=\"y\"/></w>"},
      {"hidden items: true and 1",
       L"<w><folder><Pou genHidden=\"TRUE\"/><Definition genHidden=\"1\"/></folder></w>", true, L"<w/>"},
      {"genHidden false keeps the folder",
       L"<w><folder name=\"a\"><Pou name=\"x\" genHidden=\"false\"/></folder></w>", true,
       L"<w><folder name=\"a\"><Pou name=\"x\" genHidden=\"false\"/></folder></w>"},
      {"no genHidden keeps the folder", L"<w><folder name=\"a\"><Pou name=\"x\"/></folder></w>", true,
       L"<w><folder name=\"a\"><Pou name=\"x\"/></folder></w>"},
      {"empty genHidden keeps the folder", L"<w><folder><Pou genHidden=\"\"/></folder></w>", true,
       L"<w><folder><Pou genHidden=\"\"/></folder></w>"},
      {"one visible item keeps its hidden neighbour",
       L"<w><folder><Pou genHidden=\"yes\"/><Pou/></folder></w>", true,
       L"<w><folder><Pou genHidden=\"yes\"/><Pou/></folder></w>"},
      {"text and comments neither keep a folder nor count",
       L"<w><folder>some text<!-- note --></folder><folder><!-- x --><Pou/></folder></w>", true,
       L"<w><folder><!-- x --><Pou/></folder></w>"},
      {"a folder of a non-empty folder stays",
       L"<w><folder><folder><folder/></folder><folder><Pou/></folder></folder></w>", true,
       L"<w><folder><folder><Pou/></folder></folder></w>"},
      {"folders inside items are not judged", L"<w><Pou><folder/></Pou></w>", true, L"<w><Pou><folder/></Pou></w>"},
  };
  for (const Case& c : cases) {
    // The step takes its element by reference, so the lambda does as well. keep protects just the
    // element passed in, not the folders below it.
    const auto prune = [&](CXMLElement& root) { CLibGeneratorUtils::RemoveEmptyFoldersRecursive(root, c.keep); };
    EXPECT_EQ(After(c.markup, prune), c.result) << c.what;
  }

  // Without keep the element itself goes when it turns out empty.
  CXMLDocument document;
  ASSERT_TRUE(document.loadXML(L"<lib><libWorkspace><folder/></libWorkspace><functions/></lib>"));
  CXMLElement workspace = document.getDocumentElement().selectSingleNode(L"libWorkspace");
  // The inner folder goes first, then libWorkspace itself because keep is false. Its sibling
  // functions is outside the pruned element and stays, though it is empty as well.
  CLibGeneratorUtils::RemoveEmptyFoldersRecursive(workspace, false);
  EXPECT_EQ(W(document.getDocumentElement().GetXML()), L"<lib><functions/></lib>");
  // An empty handle does nothing.
  CXMLElement none;
  CLibGeneratorUtils::RemoveEmptyFoldersRecursive(none, false);
  CLibGeneratorUtils::CleanXML(none);
}

TEST(LibraryCleanUp, GeneratorAttributesLeaveEveryLevel) {
  // Attributes to be removed stand at the root, on nested folders and on an item, mixed with
  // version, name and vendor, which must survive. genHidden is removed even when it is false.
  const wchar_t* markup =
      L"<lib libGeneration=\"true\" headerGeneration=\"x\" version=\"2\">"
      L"<libWorkspace><folder name=\"Lib\" genCrypted=\"1\" genCryptedChildren=\"1\">"
      L"<folder name=\"Inner\"><Pou name=\"Secret\" password=\"pw\" ROPassword=\"ro\" genHidden=\"false\" "
      L"vendor=\"kept\"/></folder></folder></libWorkspace></lib>";
  EXPECT_EQ(After(markup, [](CXMLElement& root) { CLibGeneratorUtils::CleanXML(root); }),
            L"<lib version=\"2\"><libWorkspace><folder name=\"Lib\"><folder name=\"Inner\">"
            L"<Pou name=\"Secret\" vendor=\"kept\"/></folder></folder></libWorkspace></lib>");
}

TEST(LibraryCleanUp, DeepTreesDoNotExhaustTheStack) {
  CXMLDocument document;
  CXMLElement root = document.appendChild(L"libWorkspace");
  CXMLElement current = root;
  // Each turn appends to the folder made last, so the result is one chain 50000 levels deep, not
  // 50000 siblings. A step that called itself once per level could run out of stack here.
  for (int i = 0; i < 50000; ++i) {
    current = current.appendChild(L"folder");
    current.setAttribute(L"password", L"pw");
  }
  CLibGeneratorUtils::CleanXML(root);
  // current still refers to the innermost folder, so this proves that the stripping got to the
  // bottom. It has to be checked before the pruning, which removes that folder.
  EXPECT_FALSE(current.HasAttribute(L"password"));
  CLibGeneratorUtils::RemoveEmptyFoldersRecursive(root, true);
  // Only the innermost folder is empty at first; each removal empties the one above, until the
  // whole chain is gone and the kept root has no children.
  EXPECT_FALSE(root.hasChildNodes());
}

}  // namespace
