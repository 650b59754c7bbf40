/*
 * Compares two module files and prints the differences as an indented tree of records. RunCompare
 * loads both files through Load, brings the enumeration elements of both modules into their build
 * form, and has CompareModule fill a list of items. PrintItems walks that list and calls itself
 * for the items inside an item, while SideTexts and ValueText turn the two sides and the field
 * values into text.
 */
#include "cli/CompareCommand.h"

#include <cstdio>
#include <list>
#include <string>

#include "cli/CommandSupport.h"
#include "cli/Messages.h"
#include "core/CompareDiff.h"
#include "core/PlcErrors.h"
#include "core/PlcModule.h"
#include "core/PlcObject.h"
#include "core/PlcResource.h"
#include "core/RKPlcCmpApp.h"
#include "platform/CString.h"
#include "platform/CodeParser.h"
#include "types/PlcEnumBuildForm.h"

namespace {

// Reads the file into module; the messages of a file that does not load go to standard error.
bool Load(const std::string& path, CPlcModule& module, CPlcResource& resource) {
  CMsgParser sink;
  CPlcErrors errors;
  InstallPlccMessages(errors);
  // Only errors make a load fail. Warnings alone let the comparison go on, and they are not
  // printed then.
  const bool loaded =
      ReadModuleFile(Wide(path), module, resource, sink, errors, false) && errors.NumErrors() == 0;
  if (!loaded) {
    PrintFileMessage(path, "error", "does not load");
    PrintMessages(errors, path, &module);
  }
  return loaded;
}

const wchar_t* KindText(DiffItemType type) {
  switch (type) {
    case DIFF_OBJECT: return L"OBJECT";
    case DIFF_MODULE: return L"MODULE";
    case DIFF_RESOURCE: return L"RESOURCE";
    case DIFF_NETWORK: return L"NETWORK";
    case DIFF_SFC_STEP: return L"SFC_STEP";
    case DIFF_SFC_TRANSITION: return L"SFC_TRANSITION";
    case DIFF_OTHER_2:
    case DIFF_OTHER_5: break;
  }
  // Reached by the two kinds that break out of the switch, and by a value that has no case.
  return L"OTHER";
}

// A text value on one line: quoted, with line breaks, tabs, quotes and
// backslashes escaped.
CString Quote(const CString& text) {
  // The backslash is escaped too, so that a real line feed (printed as \n) stays distinct from a
  // backslash followed by the letter n (printed as \\n).
  CString out(L"\"");
  for (int i = 0; i < text.GetLength(); ++i) {
    const wchar_t c = text[i];
    switch (c) {
      case L'\n': out += L"\\n"; break;
      case L'\r': out += L"\\r"; break;
      case L'\t': out += L"\\t"; break;
      case L'"': out += L"\\\""; break;
      case L'\\': out += L"\\\\"; break;
      default: out += c; break;
    }
  }
  out += L"\"";
  return out;
}

CString ValueText(const CCompareValue& value) {
  // Only texts get quotes, which keeps the text "1" apart from the number 1 in a record.
  return value.GetKind() == CCompareValue::Text ? Quote(value.GetText()) : value.ToString();
}

CString ObjectText(const CPlcObject* object) {
  if (object == nullptr) return L"-";
  CString kind;
  object->TypeName(kind);
  return kind + L" " + object->GetName().Get();
}

struct Sides {
  CString first;
  CString second;
};

Sides SideTexts(const CCompareDiffItem& item, const CString& firstModule, const CString& secondModule) {
  // A side is absent when the item exists only on the other one. A network found only in the
  // second module, with ID 3 there, gives "-" and "3".
  const bool hasFirst = item.GetDiffStatus() != COMPARE_ONLY_SECOND;
  const bool hasSecond = item.GetDiffStatus() != COMPARE_ONLY_FIRST;
  switch (item.GetType()) {
    case DIFF_NETWORK: {
      CString a, b;
      a.Format(L"%d", item.GetID1());
      b.Format(L"%d", item.GetID2());
      return {hasFirst ? a : CString(L"-"), hasSecond ? b : CString(L"-")};
    }
    case DIFF_OBJECT:
    case DIFF_SFC_STEP:
    case DIFF_SFC_TRANSITION:
      // For these kinds the status is not asked: a null object gives "-" by itself. The casts rest
      // on the item's type alone, with no check at run time.
      return {ObjectText(static_cast<const CPlcObject*>(item.GetObject1())),
              ObjectText(static_cast<const CPlcObject*>(item.GetObject2()))};
    case DIFF_MODULE: return {hasFirst ? firstModule : CString(L"-"), hasSecond ? secondModule : CString(L"-")};
    default: return {CString(hasFirst ? L"*" : L"-"), CString(hasSecond ? L"*" : L"-")};
  }
}

void PrintItems(const std::list<CCompareDiffItem>& items, const CString& indent, const CString& firstModule,
                const CString& secondModule) {
  for (const CCompareDiffItem& item : items) {
    const Sides sides = SideTexts(item, firstModule, secondModule);
    PrintLine(indent + KindText(item.GetType()) + L" " + sides.first + L" | " + sides.second);
    for (const CCompareDiffField& field : item.GetFields())
      PrintLine(indent + L"  " + field.GetKey() + L": " + ValueText(field.GetFirst()) + L" | " +
                ValueText(field.GetSecond()));
    // Each level adds two blanks, the same indent as the fields of the enclosing item; an empty
    // list ends the recursion.
    PrintItems(item.GetSubItems(), indent + L"  ", firstModule, secondModule);
  }
}

}  // namespace

int RunCompare(const std::string& firstPath, const std::string& secondPath) {
  const std::string paths[2] = {firstPath, secondPath};
  // Only the user's files are read: the bundled standard library would be
  // the same on both sides, and reading a file does not depend on it.
  // Each module is named with its file's path, as check names it.
  CPlcModule first(CString(Utf8ToWide(paths[0].data(), paths[0].size())).GetString(), PLCMODULE_STANDARD);
  CPlcModule second(CString(Utf8ToWide(paths[1].data(), paths[1].size())).GetString(), PLCMODULE_STANDARD);
  CPlcResource firstResource;
  CPlcResource secondResource;
  // The result is kept and tested only after the second Load, so that the messages of both files
  // are printed when neither loads.
  const bool loaded = Load(paths[0], first, firstResource);
  if (!Load(paths[1], second, secondResource) || !loaded) return 1;

  GiveEnumerationElementsTheirBuildForm(first);
  GiveEnumerationElementsTheirBuildForm(second);
  std::list<CCompareDiffItem> items;
  const int differences = first.CompareModule(second, COMPARE_FLAT, items);
  PrintItems(items, CString(), CString(Utf8ToWide(paths[0].data(), paths[0].size())),
             CString(Utf8ToWide(paths[1].data(), paths[1].size())));
  std::fflush(stdout);
  // Both tests must hold for 0: a record in the list gives 1 even if the count of differences is
  // zero.
  return differences == 0 && items.empty() ? 0 : 1;
}
