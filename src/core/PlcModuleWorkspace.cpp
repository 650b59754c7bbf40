// The library workspace document of a module: the folder tree that tells a
// library browser how the module's units, definitions and variable groups
// are arranged, and the name the library is shown under.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/PlcModule.h"
#include "core/RKPlcCmpApp.h"
#include "platform/ProgramError.h"
#include "platform/Support.h"
#include "platform/XMLDocument.h"

namespace {

const char* const kSource = "PlcModule";
// The vendor-extension base of PLCopen data blocks, as the exchange layer
// names it (kept here so that the core does not include it).
const wchar_t* const kVendorDataBase = L"http://www.3s-software.com/plcopenxml/";
// The report of texts the document could not take as they are.
constexpr int kTextLeftOutLine = 1218;

// String-table numbers of the folder and library names.
constexpr UINT IDS_WKS_TARGET_BLOCKS = 1014;
constexpr UINT IDS_WKS_TARGET_VARIABLES = 1025;
constexpr UINT IDS_WKS_TARGET_DEFINITIONS = 1026;
constexpr UINT IDS_WKS_DEFINITIONS = 1027;
constexpr UINT IDS_WKS_TYPEDEFS = 1028;
constexpr UINT IDS_WKS_STRUCTURES = 1029;
constexpr UINT IDS_WKS_SUBRANGES = 1030;
constexpr UINT IDS_WKS_MACROS = 1031;
constexpr UINT IDS_WKS_ENUMERATIONS = 1032;
constexpr UINT IDS_WKS_INTERFACES = 1033;
constexpr UINT IDS_WKS_TARGET_LIBRARY = 1034;
constexpr UINT IDS_WKS_STANDARD_LIBRARY = 1035;
constexpr UINT IDS_WKS_BINARIES = 1125;

// A character that an XML 1.0 document can carry on its own.
bool IsXMLChar(std::uint32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

// Every text written into the document passes through here: characters XML
// cannot hold (control characters, lone surrogates) are left out, and the
// loss is reported once for the whole document.
class CWksTexts {
 public:
  CWksTexts() = default;
  CWksTexts(const CWksTexts&) = delete;
  CWksTexts& operator=(const CWksTexts&) = delete;

  CString Clean(const wchar_t* text) {
    CString out;
    if (text == nullptr) return out;
    const std::wstring in(text);
    std::wstring& kept = out.str();
    kept.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
      const auto c = static_cast<std::uint32_t>(in[i]);
      if (IsXMLChar(c)) {
        kept += in[i];
        continue;
      }
      // A UTF-16 pair stands for one character beyond the basic plane.
      if (c >= 0xD800 && c <= 0xDBFF && i + 1 < in.size()) {
        const auto low = static_cast<std::uint32_t>(in[i + 1]);
        if (low >= 0xDC00 && low <= 0xDFFF) {
          kept += in[i];
          kept += in[i + 1];
          ++i;
          continue;
        }
      }
      m_bLeftOut = true;
    }
    return out;
  }
  CString Clean(const CString& text) { return Clean(text.GetString()); }

  // A failure of the document layer takes the place of that report.
  void Failed(const CString& reason) {
    m_bLeftOut = true;
    m_strFailure = reason;
  }

  void Report() {
    if (!m_bLeftOut || m_bReported) return;
    m_bReported = true;
    ProgramError(kSource, kTextLeftOutLine,
                 m_strFailure.IsEmpty()
                     ? L"characters that XML cannot hold were left out of the library workspace document"
                     : m_strFailure.GetString());
  }

 private:
  CString m_strFailure;
  bool m_bLeftOut = false;
  bool m_bReported = false;
};

// The entry element of an object kind; null for kinds without an entry.
const wchar_t* EntryElementName(enuPLCObjType type) {
  switch (type) {
    case PLCOBJ_PROGRAM:
    case PLCOBJ_FB:
    case PLCOBJ_FUNCTION:
    case PLCOBJ_METHOD:
    case PLCOBJ_OPERATOR: return L"Pou";
    case PLCOBJ_TYPEDEF:
    case PLCOBJ_STRUCT:
    case PLCOBJ_ENUM:
    case PLCOBJ_SUBRANGE:
    case PLCOBJ_INTERFACE:
    case PLCOBJ_MACRO:
    case PLCOBJ_METHODPROTOTYPE: return L"Definition";
    case PLCOBJ_VARGROUP: return L"GlobalVars";
    default: return nullptr;
  }
}

CXMLElement AppendFolder(CXMLElement& parent, const CString& name) {
  CXMLElement folder = parent.appendChild(L"folder");
  folder.setAttribute(L"name", name);
  return folder;
}

CXMLElement AppendKindFolder(CXMLElement& parent, UINT textId, CWksTexts& texts) {
  return AppendFolder(parent, texts.Clean(LoadTranslatedString(textId)));
}

void AppendEntries(CXMLElement& folder, const CPlcObjList& list, CWksTexts& texts) {
  // The group folders of this folder by name; filled from the folder's
  // children when the first grouped member comes, so that a later list finds
  // the group folders an earlier one made.
  std::unordered_map<CString, CXMLElement> groups;
  bool groupsKnown = false;
  for (const CPlcObject* member : list) {
    if (member == nullptr) continue;
    const wchar_t* element = EntryElementName(member->GetObjectType());
    if (element == nullptr) continue;
    CXMLElement parent = folder;
    const CString group = texts.Clean(member->GetGroup());
    if (!group.IsEmpty()) {
      if (!groupsKnown) {
        groupsKnown = true;
        for (const CXMLNode& child : folder.GetChildNodes()) {
          const CXMLElement childFolder(child);
          // The first folder of a name is the one that is shared.
          if (!childFolder.empty() && childFolder.GetNodeName() == L"folder")
            groups.emplace(childFolder.getAttribute(L"name"), childFolder);
        }
      }
      auto found = groups.find(group);
      if (found == groups.end()) found = groups.emplace(group, AppendFolder(folder, group)).first;
      parent = found->second;
    }
    CXMLElement entry = parent.appendChild(element);
    entry.setAttribute(L"name", texts.Clean(member->GetName().GetString()));
  }
}

void AppendBlobEntries(CXMLElement& folder, const std::vector<std::shared_ptr<CPlcBinaryBlob>>& blobs,
                       CWksTexts& texts) {
  for (const std::shared_ptr<CPlcBinaryBlob>& blob : blobs) {
    if (blob == nullptr) continue;
    CXMLElement entry = folder.appendChild(L"binary");
    entry.setAttribute(L"name", texts.Clean(blob->GetName()));
  }
}

// The library name before escaping, which is also what the document's library
// folder holds. fixedText: the name is one of the fixed texts, which are
// shown as they stand.
CString LibraryName(const CString& moduleName, bool& fixedText) {
  const CString name = CPath(moduleName).Name();
  fixedText = true;
  if (name.IsEmpty()) return L"NONAME";
  if (name.CompareNoCase(L"TGT") == 0) return LoadTranslatedString(IDS_WKS_TARGET_LIBRARY);
  if (name.CompareNoCase(L"STANDARD") == 0) return LoadTranslatedString(IDS_WKS_STANDARD_LIBRARY);
  fixedText = false;
  return name;
}

}  // namespace

CString CPlcModule::GetImportedLibraryName() const {
  bool fixedText = false;
  CString name = LibraryName(m_strName, fixedText);
  if (fixedText) return name;
  name.Replace(L"&", L"&amp;");
  name.Replace(L"<", L"&lt;");
  name.Replace(L">", L"&gt;");
  return name;
}

void CPlcModule::FillModuleDOMWithObjList(CXMLElement& folder, const CPlcObjList& list) {
  if (folder.empty()) {
    ProgramError(kSource, __LINE__, L"workspace entries without a folder");
    return;
  }
  CWksTexts texts;
  AppendEntries(folder, list, texts);
  texts.Report();
}

void CPlcModule::FillModuleDOMWithBinaryBlobList(CXMLElement& folder) const {
  if (folder.empty()) {
    ProgramError(kSource, __LINE__, L"workspace entries without a folder");
    return;
  }
  CWksTexts texts;
  AppendBlobEntries(folder, m_binaries, texts);
  texts.Report();
}

bool CPlcModule::CreateMinimalLibraryWKSDOM(bool libGeneration, const wchar_t* description) {
  if (IsEmpty()) return false;
  const int definitions = m_macros.GetCount() + m_typedefs.GetCount() + m_interfaces.GetCount() +
                          m_subranges.GetCount() + m_enums.GetCount() + m_structs.GetCount();
  const CPlcObjList& groups = m_globalVars.GetVarGroups();
  auto document = std::make_unique<CXMLDocument>();
  CWksTexts texts;
  try {
    // The skeleton is built node by node, so that no name can add markup.
    CXMLElement root = document->appendChild(L"libWorkspace");
    bool fixedText = false;
    CXMLElement library = AppendFolder(root, texts.Clean(LibraryName(m_strName, fixedText)));
    if (description != nullptr) library.setAttribute(L"descr", texts.Clean(description));

    CXMLElement definitionsFolder;
    CXMLElement binariesFolder;
    if (m_moduleType != PLCMODULE_TARGET) {
      if (libGeneration) library.setAttribute(L"libGeneration", L"true");
      const CPlcObjList* const units[] = {&m_programs, &m_functions, &m_functionBlocks, &groups, &m_operators};
      for (const CPlcObjList* list : units)
        AppendEntries(library, *list, texts);
      if (definitions > 0) definitionsFolder = AppendKindFolder(library, IDS_WKS_DEFINITIONS, texts);
      if (!m_binaries.empty()) binariesFolder = AppendKindFolder(library, IDS_WKS_BINARIES, texts);
    } else {
      // A target module shows its blocks and variables only; its programs,
      // operators and blobs are not part of the library.
      if (!m_functions.IsEmpty() || !m_functionBlocks.IsEmpty()) {
        CXMLElement blocks = AppendKindFolder(library, IDS_WKS_TARGET_BLOCKS, texts);
        AppendEntries(blocks, m_functions, texts);
        AppendEntries(blocks, m_functionBlocks, texts);
      }
      if (!groups.IsEmpty()) {
        CXMLElement variables = AppendKindFolder(library, IDS_WKS_TARGET_VARIABLES, texts);
        AppendEntries(variables, groups, texts);
      }
      if (definitions > 0) definitionsFolder = AppendKindFolder(library, IDS_WKS_TARGET_DEFINITIONS, texts);
    }

    if (!definitionsFolder.empty()) {
      const std::pair<UINT, const CPlcObjList*> kinds[] = {
          {IDS_WKS_TYPEDEFS, &m_typedefs}, {IDS_WKS_STRUCTURES, &m_structs},     {IDS_WKS_SUBRANGES, &m_subranges},
          {IDS_WKS_MACROS, &m_macros},     {IDS_WKS_ENUMERATIONS, &m_enums}, {IDS_WKS_INTERFACES, &m_interfaces},
      };
      for (const auto& [textId, list] : kinds) {
        if (list->IsEmpty()) continue;
        CXMLElement kindFolder = AppendKindFolder(definitionsFolder, textId, texts);
        AppendEntries(kindFolder, *list, texts);
      }
    }
    if (!binariesFolder.empty()) AppendBlobEntries(binariesFolder, m_binaries, texts);
  } catch (const CXMLException& error) {
    // The texts are cleaned before they reach the document, so only a failing
    // document layer (memory) gets here; what was built so far is kept.
    texts.Failed(error.Description());
  }
  texts.Report();
  SetWksDOM(document.release(), true);
  return true;
}

void CPlcModule::PLCopenXML_ReadProjectStructure(CXMLElement& root) {
  CString query;
  // The vendor base of the CODESYS blocks.
  query.Format(L"plcopen:addData/plcopen:data[@name = '%sprojectstructure']/plcopen:ProjectStructure",
               kVendorDataBase);
  const CXMLElement structure = root.selectSingleNode(query.GetString());
  if (structure.empty()) return;

  // The skeleton is built node by node, so that no name can add markup.
  auto document = std::make_unique<CXMLDocument>();
  CXMLElement library;
  try {
    CXMLElement workspace = document->appendChild(L"libWorkspace");
    bool fixedText = false;
    library = AppendFolder(workspace, LibraryName(m_strName, fixedText));
  } catch (const CXMLException& error) {
    ProgramError(kSource, __LINE__, error.Description().GetString());
    return;
  }
  for (const CXMLElement& folder : structure.selectNodes(L"plcopen:Folder")) PLCopenXML_VisitFolder(library, folder);
  SetWksDOM(document.release(), true);
}

void CPlcModule::PLCopenXML_VisitFolder(CXMLElement parent, const CXMLElement& folder) {
  // Depth first with a stack of its own: the nesting comes from the file.
  // Each entry is a workspace folder already in place and the vendor folder
  // it stands for; its subfolders are made before its objects, so they come
  // first in the folder as in the vendor tree.
  struct Pending {
    CXMLElement element;
    CXMLElement folder;
  };
  std::vector<Pending> stack;
  stack.push_back({parent.appendChild(L"folder"), folder});
  while (!stack.empty()) {
    Pending next = std::move(stack.back());
    stack.pop_back();
    // A folder without a name keeps the empty name; its content still counts.
    next.element.setAttribute(L"name", next.folder.getAttribute(L"Name"));
    const CXMLElementList subfolders = next.folder.selectNodes(L"plcopen:Folder");
    std::vector<CXMLElement> made;
    made.reserve(subfolders.size());
    for (std::size_t i = 0; i < subfolders.size(); ++i) made.push_back(next.element.appendChild(L"folder"));
    for (const CXMLElement& object : next.folder.selectNodes(L"plcopen:Object")) {
      // An object without a name cannot be looked up: it is left out.
      if (!object.HasAttribute(L"Name")) continue;
      CXMLElement entry = next.element.appendChild(L"Pou");
      entry.setAttribute(L"name", object.getAttribute(L"Name"));
    }
    for (std::size_t i = subfolders.size(); i-- > 0;) stack.push_back({made[i], subfolders[i]});
  }
}
