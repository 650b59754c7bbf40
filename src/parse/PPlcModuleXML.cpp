// The XML branch of the module handler: native project ("main") and
// library ("lib") documents are read section by section, each object by the
// reader of its class; the loader itself reads the resource with its tasks,
// the task list, binary objects and the library extras. A text that is no
// XML goes back to the module text reader.

#include <climits>
#include <cstddef>
#include <cwchar>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "build/PlcBinaryBlob.h"
#include "build/PlcMacro.h"
#include "core/PlcErrors.h"
#include "core/PlcFunction.h"
#include "core/PlcFunctionBlock.h"
#include "core/PlcInterface.h"
#include "core/PlcModule.h"
#include "core/PlcProgram.h"
#include "core/PlcResource.h"
#include "core/PlcTask.h"
#include "core/RKPlcCmpApp.h"
#include "parse/PPlcModule.h"
#include "platform/CString.h"
#include "platform/Support.h"
#include "platform/TextDecoder.h"
#include "platform/XMLDocument.h"
#include "platform/XMLHelpers.h"
#include "types/PlcEnum.h"
#include "types/PlcGlobalVars.h"
#include "types/PlcIECDeclaration.h"
#include "types/PlcStruct.h"
#include "types/PlcSubrange.h"
#include "types/PlcTypeDef.h"

namespace {

// Ids of translated texts that AddText loads and formats. The unknown root text gets the module
// name and the root name, the missing resource text gets the module name alone.
constexpr UINT kIdsUnknownRoot = 3151;
constexpr UINT kIdsNoResource = 3152;

// Both entry paths compare the root's namespace with these two strings character for character, so
// a project in another namespace is not handed to CreateFromPLCopenXML.
const wchar_t kTC6_0200[] = L"http://www.plcopen.org/xml/tc6_0200";
const wchar_t kTC6_0201[] = L"http://www.plcopen.org/xml/tc6_0201";

// Does nothing without an error list. Null parameters become empty strings, because a null pointer
// must not reach a %s in the format; the module name given to PreProcessModuleXMLFile, for one,
// may be null.
void AddText(CPlcErrors* errors, UINT id, const wchar_t* p1, const wchar_t* p2 = L"") {
  if (errors == nullptr) return;
  CString text;
  text.Format(LoadTranslatedString(id).GetString(), p1 != nullptr ? p1 : L"", p2 != nullptr ? p2 : L"");
  errors->AddGenericMsg(text.GetString(), nullptr);
}

// Unsigned number after an optional 0x (hexadecimal) or leading 0 (octal);
// ok is false when no digit or a character other than a digit is met.
bool ReadUnsigned(const wchar_t* p, const wchar_t* end, unsigned long long& value) {
  int base = 10;
  // The length test asks for at least one character after the prefix. A bare "0x" therefore takes
  // the octal branch and fails on the x, while a single "0" matches neither branch and is read as
  // decimal zero.
  if (end - p > 2 && p[0] == L'0' && (p[1] == L'x' || p[1] == L'X')) {
    base = 16;
    p += 2;
  } else if (end - p > 1 && p[0] == L'0') {
    base = 8;
    ++p;
  }
  if (p >= end) return false;
  // A failure further down leaves a partly built number in value, so callers may use it only after
  // a true result.
  value = 0;
  for (; p < end; ++p) {
    int digit;
    if (*p >= L'0' && *p <= L'9') digit = *p - L'0';
    else if (*p >= L'a' && *p <= L'f') digit = *p - L'a' + 10;
    else if (*p >= L'A' && *p <= L'F') digit = *p - L'A' + 10;
    else return false;
    // Letters are turned into digits for every base and refused here by size: "08" fails because 8
    // is no octal digit, "1a" because 10 is no decimal one.
    if (digit >= base) return false;
    // Once the value has passed 40 bits it stops growing, which keeps the multiplication far from
    // overflow. The remaining characters are still checked, so a long number with a bad character
    // in it is refused all the same.
    if (value <= 0xFFFFFFFFFFull) value = value * base + digit;
  }
  return true;
}

// Unsigned decimal prefix; no digits give 0.
unsigned long DecimalAttribute(const CXMLElement& element, const wchar_t* name) {
  // The text is held in a local because p points into it for the rest of the function.
  const CString text = element.getAttribute(name);
  const wchar_t* p = text.GetString();
  while (*p == L' ' || *p == L'\t') ++p;
  unsigned long long value = 0;
  // Digits stop counting once the value no longer fits 32 bits, and the return then gives the
  // maximum. "42949672960" stops at 4294967296 after ten digits and comes back as 4294967295.
  for (; *p >= L'0' && *p <= L'9'; ++p)
    if (value <= 0xFFFFFFFFull) value = value * 10 + (*p - L'0');
  return value > 0xFFFFFFFFull ? 0xFFFFFFFFul : static_cast<unsigned long>(value);
}

// Signed decimal prefix (blanks and a sign allowed); no digits give 0.
int SignedDecimal(const CString& text) {
  const wchar_t* p = text.GetString();
  while (*p == L' ' || *p == L'\t') ++p;
  bool negative = false;
  // Either sign is stepped over, but only a minus sets the flag: the comparison uses the character
  // from before the increment.
  if (*p == L'+' || *p == L'-') negative = *p++ == L'-';
  long long value = 0;
  // The limit is one above INT_MAX so that the magnitude of INT_MIN can still be built. Larger
  // input stops growing just past it, well within long long.
  for (; *p >= L'0' && *p <= L'9'; ++p)
    if (value <= 2147483648LL) value = value * 10 + (*p - L'0');
  // The sign goes on before the limits are applied: "-2147483648" is exactly INT_MIN, whereas
  // "2147483648" is cut to INT_MAX. Trailing text is ignored, so "12abc" gives 12.
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

bool FlagText(const CString& text) { return ReadXMLFlag(text); }

// A task from its element; with full, every attribute, else the name and
// the programs only.
CPlcTask* ReadTask(const CXMLElement& element, bool full) {
  // The caller owns the task that is returned and has to pass it to a list or delete it.
  auto* task = new CPlcTask(true);
  task->SetName(element.getAttribute(L"name").GetString());
  if (full) {
    const CString interval = element.getAttribute(L"interval");
    const int length = interval.GetLength();
    // Accepts the form T#...us in either case, with at least one character in between. "T#10000us"
    // has nine characters and leaves "10000" as the number; "t#10ms" fails on the m, and the
    // period then stays as the constructor set it.
    if (length > 4 && (interval[0] == L't' || interval[0] == L'T') && interval[1] == L'#' &&
        (interval[length - 2] == L'u' || interval[length - 2] == L'U') &&
        (interval[length - 1] == L's' || interval[length - 1] == L'S')) {
      unsigned long long period = 0;
      const wchar_t* begin = interval.GetString() + 2;
      if (ReadUnsigned(begin, interval.GetString() + length - 2, period))
        task->SetPeriod(static_cast<unsigned>(period & 0xFFFFFFFFull));
    }
    // The priority serves as the task's ID, which is why ReadResourceSection finds a clash of
    // priorities by comparing GetID.
    task->SetID(static_cast<unsigned short>(DecimalAttribute(element, L"priority")));
    task->SetOSPriority(static_cast<unsigned char>(DecimalAttribute(element, L"osPriority")));
    task->SetApplicationEventVarName(CPlcIdent(element.getAttribute(L"eventVar")));
    task->SetSystemEventID(static_cast<unsigned short>(DecimalAttribute(element, L"sysEventId")));
    task->SetHidden(FlagText(element.getAttribute(L"hidden")));
    // Set only if the attribute is there, so that a missing one keeps the task's own default. The
    // same holds for type and descr below.
    if (element.HasAttribute(L"dynamic")) task->SetDynamic(FlagText(element.getAttribute(L"dynamic")));
    if (element.HasAttribute(L"type")) {
      const CString type = element.getAttribute(L"type");
      // A type attribute with an unknown word sets TASK_NONE, which differs from a missing
      // attribute, where the task type is not touched. The words "single" and "sysEvent" give the
      // same type.
      enuTaskType value = TASK_NONE;
      if (type == L"cyclic") value = TASK_CYCLIC;
      else if (type == L"event") value = TASK_EVENT;
      else if (type == L"background") value = TASK_BACKGROUND;
      else if (type == L"single" || type == L"sysEvent") value = TASK_SYSEVENT;
      task->SetTaskType(value);
    }
    if (element.HasAttribute(L"descr")) task->SetDescription(element.getAttribute(L"descr"));
  }
  // Programs are read in both modes. A name listed twice is kept once, at its first place, and the
  // order of the document is preserved.
  for (const CXMLElement& program : element.selectNodes(L"program")) {
    const CPlcIdent name(program.GetText());
    bool present = false;
    for (const CPlcIdent& known : task->GetProgramNames()) present = present || known == name;
    if (!present) task->AccessProgramNames().push_back(name);
  }
  return task;
}

// Appends object to list after the duplicate check of its kind.
template <typename T>
void AppendUnit(T* object, CPlcObjList& list, CPlcErrors* errors, int code) {
  // The search has to come before AddTail, or the object would find itself. A duplicate is
  // reported but still appended, so the list may hold two objects of one name.
  if (list.FindByName(object->GetName()) != nullptr && errors != nullptr)
    errors->AddError(code, L'C', nullptr, object->GetName().Get().GetString());
  // Ownership ends here in either case: the list takes the object or it is deleted. Callers must
  // not use the pointer after this call, and must have read the object from XML before it, since
  // its name comes from there.
  if (!list.AddTail(object)) delete object;
}

}  // namespace

CPPlcModule::preprocess_result CPPlcModule::PreProcessModuleXMLFile(const wchar_t* text, const wchar_t* name) {
  // Cleared first so that a failure from an earlier text is not taken for one of this text.
  m_xmlFailure.Empty();
  m_xmlFailureLine = 0;
  if (m_pModule == nullptr) return PREPROC_ERROR;
  // This return leaves the failure fields empty, while the one after loadXML fills them. The
  // result code is the same, so the fields are what tells plain text from broken markup.
  if (text == nullptr || !IsXMLString(text)) return PREPROC_NOT_XML;
  // Source text and name are filled only where the module has none yet. This happens before
  // parsing, so they stay set even if the document cannot be loaded.
  if (m_pModule->GetSourceText().IsEmpty()) m_pModule->SetSourceText(text);
  if (m_pModule->GetName().IsEmpty() && name != nullptr) m_pModule->SetName(name);

  CXMLDocument document;
  if (!document.loadXML(text)) {
    // Kept for the callers: text that begins as markup is never module
    // text, and the XML parser's reason is what its reader needs to know.
    m_xmlFailure = document.GetParseError();
    m_xmlFailureLine = document.GetParseErrorLine();
    return PREPROC_NOT_XML;
  }
  CXMLElement root = document.getDocumentElement();
  if (root.empty()) return PREPROC_FAILED;
  const CString rootName = root.GetNodeName();
  const CString uri = root.getNamespaceURI();
  if (rootName == L"main") return PreProcessModulePlcPrjSections(root, false);
  if (rootName == L"lib") return PreProcessModulePlcPrjSections(root, true);
  // The project root is matched by its base name, because a prefix may stand before it; its
  // namespace decides next.
  if (root.getBaseName() == L"project") {
    if (uri == kTC6_0200 || uri == kTC6_0201) {
      CString property;
      // Binds the prefix plcopen to the namespace the document itself uses, so the same XPath
      // queries serve both namespaces. Unprefixed names in XPath do not match elements in a
      // namespace, so this must be set before the document is queried.
      property.Format(L"xmlns:plcopen='%s'", uri.GetString());
      document.setProperty(L"SelectionNamespaces", property.GetString());
      return PreProcessPLCopenXML(root);
    }
    // A project in another namespace (or none) is not read: said so.
    if (m_pErrors != nullptr) m_pErrors->AddError(41, L'X', nullptr, uri.GetString());
    return PREPROC_FAILED;
  }
  // An unknown root is well-formed XML, so the result is PREPROC_FAILED and not PREPROC_NOT_XML,
  // which would send the text to the module text reader.
  AddText(m_pErrors, kIdsUnknownRoot, name, rootName.GetString());
  return PREPROC_FAILED;
}

CPPlcModule::preprocess_result CPPlcModule::PreProcessPLCopenXML(CXMLElement& root) {
  if (m_pModule == nullptr) return PREPROC_ERROR;
  // The common end of the text path and the byte path. Both must have set the selection namespace
  // on the document before they come here.
  return m_pModule->CreateFromPLCopenXML(root, m_pErrors, m_pSymbols) ? PREPROC_DONE : PREPROC_ERROR;
}

namespace {

// Whether the bytes, read as UTF-8, are text that the module loader takes
// as a PLCopen document as it is: no NUL and no carriage return without a
// line feed after it (the decoding would change or refuse those), markup
// at both ends, and a root named "project".
bool IsPlainPLCopenText(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) return false;
  // Each carriage return is looked at in turn, and one at the very end counts as lone: "a\r\nb"
  // passes, "a\rb" and "a\r" do not.
  for (std::size_t cr = text.find('\r'); cr != std::string_view::npos; cr = text.find('\r', cr + 1))
    if (cr + 1 >= text.size() || text[cr + 1] != '\n') return false;
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  std::size_t first = 0;
  // One more mark may follow the one the decoding takes off: the XML loader passes it over.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") first = 3;
  while (first < text.size() && blank(text[first])) ++first;
  if (first + 1 >= text.size() || text[first] != '<') return false;
  const char next = text[first + 1];
  // After the opening bracket an ASCII name start, a declaration or a comment may follow. A root
  // name that begins with another character is refused, which does no harm as the name has to be
  // "project" anyway.
  if (!((next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z') || next == '_' || next == ':' || next == '?' ||
        next == '!'))
    return false;
  std::size_t last = text.size();
  while (last > first && blank(text[last - 1])) --last;
  // Three characters are the shortest possible element tag, as in "<a>".
  if (last - first < 3 || text[last - 1] != '>') return false;
  // Finds the root name by scanning the text, so other documents are turned away before a document
  // tree is built for them.
  return xmlhelpers::RootLocalName(text.substr(first)) == "project";
}

}  // namespace

CPPlcModule::preprocess_result CPPlcModule::PreProcessPLCopenBytes(std::string_view bytes, const wchar_t* name) {
  // Once the module is known to exist, each refusal below is a silent PREPROC_NOT_XML with the
  // failure fields left empty. The caller can then still decode the bytes and try
  // PreProcessModuleXMLFile, which does report its reasons.
  m_xmlFailure.Empty();
  m_xmlFailureLine = 0;
  if (m_pModule == nullptr) return PREPROC_ERROR;
  std::size_t mark = 0;
  if (!DecodesAsCleanUtf8(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), &mark))
    return PREPROC_NOT_XML;
  // A view into the caller's bytes, starting after the leading mark; nothing is copied, so the
  // bytes must stay valid during the call.
  const std::string_view text = bytes.substr(mark);
  if (!IsPlainPLCopenText(text)) return PREPROC_NOT_XML;
  CXMLDocument document;
  if (!document.loadUtf8(text.data(), text.size())) return PREPROC_NOT_XML;
  CXMLElement root = document.getDocumentElement();
  if (root.empty() || root.getBaseName() != L"project") return PREPROC_NOT_XML;
  const CString uri = root.getNamespaceURI();
  if (uri != kTC6_0200 && uri != kTC6_0201) return PREPROC_NOT_XML;
  // First change to the module. All checks that can refuse the document stand above, so a refused
  // attempt leaves the module as it was.
  if (m_pModule->GetName().IsEmpty() && name != nullptr) m_pModule->SetName(name);
  CString property;
  property.Format(L"xmlns:plcopen='%s'", uri.GetString());
  document.setProperty(L"SelectionNamespaces", property.GetString());
  return PreProcessPLCopenXML(root);
}

CPPlcModule::preprocess_result CPPlcModule::PreProcessModulePlcPrjSections(CXMLElement& root, bool isLibrary) {
  if (m_pModule == nullptr || root.empty()) return PREPROC_ERROR;
  // One row for each section. With an empty child the section element goes to its reader as a
  // whole; otherwise each child element of that name is read as one object.
  struct Section {
    const wchar_t* name;
    const wchar_t* child;
    bool mainOnly;
  };
  // Sections are read in the order of this table, whatever their order in the document. Resources
  // must stay before tasks: the resource reader adds task copies to the module's list, and the
  // tasks reader empties that list and fills it anew.
  static const Section kSections[] = {
      {L"resources", L"", true},     {L"tasks", L"", true},
      {L"globalVars", L"", false},   {L"retainVars", L"", false},
      {L"constantVars", L"", false}, {L"iecVarsDeclaration", L"", false},
      {L"binaries", L"", false},     {L"functions", L"function", false},
      {L"functionBlocks", L"functionBlock", false}, {L"programs", L"program", false},
      {L"macros", L"macro", false},  {L"structs", L"", false},
      {L"typedefs", L"", false},     {L"enums", L"", false},
      {L"subranges", L"", false},    {L"interfaces", L"interface", false},
  };
  for (const Section& section : kSections) {
    if (section.mainOnly && isLibrary) continue;
    // A failure stops the loop, but what earlier sections have put into the module is not taken
    // back.
    if (!PreProcessModulePlcPrjSection(root, section.name, section.child)) return PREPROC_FAILED;
  }
  if (isLibrary) ReadLibraryExtras(root);
  return PREPROC_DONE;
}

bool CPPlcModule::PreProcessModulePlcPrjSection(CXMLElement& root, CString section, CString child) {
  for (CXMLNode node = root.getFirstChild(); !node.empty(); node = node.getNextSibling()) {
    if (node.nodeType() != XMLNODE_ELEMENT || node.GetNodeName() != section) continue;
    // A section read as a whole is read once: the first element of that name ends the search.
    // Sections with a child name are all visited, even if the name occurs several times.
    if (child.IsEmpty()) {
      CXMLElement element(node);
      return PreProcessPlcXMLString(element, m_pModule);
    }
    for (CXMLNode item = node.getFirstChild(); !item.empty(); item = item.getNextSibling()) {
      if (item.nodeType() != XMLNODE_ELEMENT || item.GetNodeName() != child) continue;
      CXMLElement element(item);
      if (!PreProcessPlcXMLString(element, m_pModule)) return false;
    }
  }
  // A section that is missing counts as success.
  return true;
}

bool CPPlcModule::PreProcessPlcXMLString(CXMLElement& element, CPlcModule* module) {
  // Elements are told apart by node name alone. An unknown name falls through every branch and
  // returns true, so it does not stop the load.
  if (module == nullptr) return true;
  const CString name = element.GetNodeName();
  if (name == L"program") {
    auto* unit = new CPlcProgram();
    unit->CreateFromXMLNode(element, module, m_pErrors);
    AppendUnit(unit, module->AccessProgramsList(), m_pErrors, 5120);
  } else if (name == L"function") {
    auto* unit = new CPlcFunction();
    unit->CreateFromXMLNode(element, module, m_pErrors);
    AppendUnit(unit, module->AccessFunctionsList(), m_pErrors, 4864);
  } else if (name == L"functionBlock") {
    auto* unit = new CPlcFunctionBlock();
    unit->CreateFromXMLNode(element, module, m_pErrors);
    AppendUnit(unit, module->AccessFunctionBlocksList(), m_pErrors, 5376);
  } else if (name == L"interface") {
    auto* unit = new CPlcInterface();
    unit->CreateFromXMLNode(element, module, m_pErrors);
    AppendUnit(unit, module->AccessInterfacesList(), m_pErrors, 5120);
  } else if (name == L"globalVars" || name == L"constantVars" || name == L"retainVars") {
    // The three variable sections share one reader and one global variables object; the attribute
    // alone keeps them apart. The last case needs no test, since only constantVars is left.
    const ATTVAR attribute = name == L"globalVars" ? ATTVAR_NONE
                             : name == L"retainVars" ? ATTVAR_RETAIN
                                                     : ATTVAR_CONSTANT;
    CStdVector<CString> duplicates;
    if (!module->AccessGlobalVars().CreateFromXMLNode(element, attribute, duplicates, module) &&
        m_pErrors != nullptr) {
      for (const CString& duplicate : duplicates) m_pErrors->AddError(4102, L'C', nullptr, duplicate.GetString());
    }
  } else if (name == L"iecVarsDeclaration") {
    module->AccessGlobalVars().CreateDeclarationFromXMLNode(element, module->GetName().GetString());
  } else if (name == L"binaries") {
    // This reader and those for resources and tasks work on m_pModule rather than on the
    // parameter. PreProcessModulePlcPrjSection passes m_pModule, so both are the same object.
    ReadBinariesSection(element);
  } else if (name == L"resources") {
    ReadResourceSection(element);
  } else if (name == L"tasks") {
    ReadTasksSection(element);
  } else if (name == L"typedefs") {
    for (const CXMLElement& item : element.selectNodes(L"typedef")) {
      auto* type = new CPlcTypeDef();
      type->CreateFromXMLNode(item, module);
      AppendUnit(type, module->AccessTypeDefsList(), m_pErrors, 4112);
    }
  } else if (name == L"enums") {
    for (const CXMLElement& item : element.selectNodes(L"enum")) {
      auto* type = new CPlcEnum();
      type->CreateFromXMLNode(item, module);
      AppendUnit(type, module->AccessEnumsList(), m_pErrors, 4112);
    }
  } else if (name == L"subranges") {
    for (CXMLElement item : element.selectNodes(L"subrange")) {
      auto* type = new CPlcSubrange();
      type->CreateFromXMLNode(item, module);
      AppendUnit(type, module->AccessSubrangesList(), m_pErrors, 4112);
    }
  } else if (name == L"macro") {
    auto* macro = new CPlcMacro();
    macro->CreateFromXMLNode(element, module);
    // Looked up before the macro joins the list, so it cannot match itself. As in AppendUnit, a
    // duplicate is reported and kept.
    const bool duplicate = module->AccessMacrosList().FindByName(macro->GetName()) != nullptr;
    if (duplicate && m_pErrors != nullptr) m_pErrors->AddError(5889, L'C', nullptr, macro->GetName().Get().GetString());
    // Runs before AddTail because the macro may be deleted there. A macro that fails here is
    // reported and still added.
    if (!macro->ProcessMacro()) ReportMacroWithoutLanguage(*macro, false);
    if (!module->AccessMacrosList().AddTail(macro)) delete macro;
  } else if (name == L"structs") {
    for (CXMLElement item : element.selectNodes(L"struct")) {
      auto* type = new CPlcStruct();
      type->CreateFromXMLNode(item, module);
      AppendUnit(type, module->AccessStructsList(), m_pErrors, 4112);
    }
  }
  return true;
}

void CPPlcModule::ReadResourceSection(const CXMLElement& resources) {
  // Only the first resource element is read.
  const CXMLElement resource = resources.selectSingleNode(L"resource");
  if (resource.empty()) return;
  if (m_pResource == nullptr) {
    AddText(m_pErrors, kIdsNoResource, m_pModule->GetName().GetString());
    return;
  }
  m_pResource->SetTargetName(resource.getAttribute(L"name").GetString());
  for (const CXMLElement& element : resource.selectNodes(L"task")) {
    // Held by a smart pointer so that leaving the round early on a conflict frees the task.
    std::unique_ptr<CPlcTask> task(ReadTask(element, true));
    // A task of a name already there is named as such (C6145), one of a
    // priority already used as that (C6144).
    int conflict = 0;
    for (const CPlcObject* object : m_pResource->GetTasksList()) {
      const auto* known = dynamic_cast<const CPlcTask*>(object);
      if (known == nullptr) continue;
      // The name is compared before the priority, and the first known task that clashes decides
      // the code. A new task "Fast" of priority 1 beside a known "Slow" of priority 1 gives 6144
      // and is left out of both lists.
      conflict = known->GetName() == task->GetName() ? 6145 : known->GetID() == task->GetID() ? 6144 : 0;
      if (conflict != 0) break;
    }
    if (conflict != 0) {
      if (m_pErrors != nullptr) m_pErrors->AddError(conflict, L'C', nullptr, task->GetName().Get().GetString());
      continue;
    }
    // The resource and the module each get their own object. The copy has to be made first,
    // because task is null after release.
    CPlcObject* copy = task->CreateCopy();
    // Released only when the list has taken the task; otherwise the smart pointer deletes it at
    // the end of the round.
    if (m_pResource->GetTasksList().AddTail(task.get())) task.release();
    if (!m_pModule->AccessTasksList().AddTail(copy)) delete copy;
  }
}

void CPPlcModule::ReadTasksSection(const CXMLElement& tasks) {
  // Drops the task copies that the resource section left here. A document without a tasks section
  // does not come this way and keeps those copies.
  m_pModule->AccessTasksList().Reset();
  for (const CXMLElement& element : tasks.selectNodes(L"task")) {
    CPlcTask* task = ReadTask(element, false);
    if (!m_pModule->AccessTasksList().AddTail(task)) delete task;
  }
}

int CPPlcModule::ParseInteger(const wchar_t* text, int code) {
  // Empty text gives -1 without an error, malformed text gives -1 with one. A written "-1" gives
  // the same number, so the result alone does not tell them apart.
  if (text == nullptr || *text == 0) return -1;
  const wchar_t* p = text;
  while (*p == L' ' || *p == L'\t') ++p;
  bool negative = false;
  if (*p == L'+' || *p == L'-') negative = *p++ == L'-';
  const wchar_t* end = p;
  while (*end != 0) ++end;
  unsigned long long magnitude = 0;
  const bool hex = end - p > 2 && p[0] == L'0' && (p[1] == L'x' || p[1] == L'X');
  // The whole rest of the text must be a number, so "12 " with a blank at the end is reported. A
  // leading zero means octal: "010" is 8.
  if (!ReadUnsigned(p, end, magnitude)) {
    if (m_pErrors != nullptr) m_pErrors->AddError(code, L'C', nullptr, text);
    return -1;
  }
  long long value;
  // The subtraction leaves the number of digits after 0x. "0xFFFFFFFF" has eight and becomes -1;
  // "0x0FFFFFFFF" has nine, takes the other branch and ends at INT_MAX.
  if (hex && end - p - 2 <= 8) {
    // Up to eight hexadecimal digits are the 32-bit pattern, as written.
    value = static_cast<std::int32_t>(static_cast<std::uint32_t>(magnitude));
  } else {
    // Cut to the magnitude of INT_MIN, so that a minus sign gives exactly INT_MIN and a positive
    // number is cut to INT_MAX below.
    value = static_cast<long long>(magnitude > 0x80000000ull ? 0x80000000ull : magnitude);
  }
  // Done in long long because the negative of INT_MIN does not fit an int: "-0x80000000" becomes
  // 2147483648 here and INT_MAX in the next step.
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

void CPPlcModule::ReadBinarySymbols(const CXMLElement& section, BinarySection kind,
                                    std::vector<CPlcBinaryVariable>& symbols) {
  // Symbols are appended to what the vector already holds, so one vector collects all sections of
  // a binary.
  for (const CXMLElement& sym : section.selectNodes(L"sym")) {
    CPlcBinaryVariable variable(sym.getAttribute(L"name"), SignedDecimal(sym.getAttribute(L"size")), kind,
                                SignedDecimal(sym.getAttribute(L"sectionOffset")));
    for (const CXMLElement& reloc : sym.selectNodes(L"reloc")) {
      const CString offset = reloc.getAttribute(L"offset");
      // Without this test ParseInteger would turn the empty text into -1, and that would be stored
      // as a relocation.
      if (offset.IsEmpty()) continue;
      variable.AddBinaryReloc(ParseInteger(offset.GetString(), 4115));
    }
    symbols.push_back(std::move(variable));
  }
}

void CPPlcModule::ReadBinariesSection(const CXMLElement& binaries) {
  for (const CXMLElement& binary : binaries.selectNodes(L"binary")) {
    const CString name = binary.getAttribute(L"name");
    const CString id = binary.getAttribute(L"id");
    const CString processor = binary.getAttribute(L"processor");
    const CXMLElement code = binary.selectSingleNode(L"code");
    // A binary without a code element is skipped before anything is decoded or reported.
    if (code.empty()) continue;
    std::size_t length = 0;
    BYTE* bytes = decodeBase64(code.GetText().GetString(), length);
    // Code that cannot be decoded is reported, yet the binary is still added with no bytes and
    // length 0, together with its symbols, functions and offsets.
    if (bytes == nullptr) {
      length = 0;
      if (m_pErrors != nullptr) {
        CString text;
        text.Format(L"Binary ID %s", id.GetString());
        m_pErrors->AddError(4114, L'C', nullptr, text.GetString());
      }
    }
    // Keyed by name: if a function is listed twice, the later offset replaces the earlier one.
    std::map<CString, int> functions;
    for (const CXMLElement& function : binary.selectNodes(L"functions/function"))
      functions[function.getAttribute(L"name")] =
          ParseInteger(function.getAttribute(L"binaryOffset").GetString(), 4115);
    std::vector<CPlcBinaryVariable> symbols;
    // Sets the order of the symbols: constants first, then initialised variables, other variables
    // and code references, however the document arranges them.
    static const struct {
      const wchar_t* name;
      BinarySection kind;
    } kSections[] = {{L"constants", BINARY_SECTION_CONST},
                     {L"initedVars", BINARY_SECTION_INITED},
                     {L"vars", BINARY_SECTION_NOTINITED},
                     {L"codeRefs", BINARY_SECTION_CODEREF}};
    for (const auto& section : kSections) {
      for (const CXMLElement& element : binary.selectNodes(section.name))
        ReadBinarySymbols(element, section.kind, symbols);
    }
    // Offsets go through ParseInteger, so they may be hexadecimal and an empty one becomes -1. The
    // sizes are read by SignedDecimal, where empty text gives 0.
    const int textOffset = ParseInteger(code.getAttribute(L"textOffset").GetString(), 4115);
    const int rodataOffset = ParseInteger(code.getAttribute(L"rodataOffset").GetString(), 4115);
    const int dataOffset = ParseInteger(code.getAttribute(L"dataOffset").GetString(), 4115);
    m_pModule->AddBinary(name, id, processor, bytes, static_cast<unsigned long>(length), symbols, functions,
                         textOffset, SignedDecimal(code.getAttribute(L"textSize")), rodataOffset,
                         SignedDecimal(code.getAttribute(L"rodataSize")), dataOffset,
                         SignedDecimal(code.getAttribute(L"dataSize")),
                         SignedDecimal(code.getAttribute(L"bssSize")));
    // The buffer from decodeBase64 belongs to this method and is gone after AddBinary returns.
    // Deleting a null pointer is allowed, so failed decoding needs no case of its own.
    delete[] bytes;
  }
}

void CPPlcModule::ReadLibraryExtras(const CXMLElement& root) {
  // Set only if the attribute exists, so a version the module already has is not overwritten by an
  // empty one.
  if (root.HasAttribute(L"version")) m_pModule->SetVersion(root.getAttribute(L"version").GetString());
  // Looks at direct children only and stops at the first descr element; descriptions deeper in the
  // library belong to other objects.
  for (CXMLNode node = root.getFirstChild(); !node.empty(); node = node.getNextSibling()) {
    if (node.nodeType() == XMLNODE_ELEMENT && node.GetNodeName() == L"descr") {
      m_pModule->SetDescription(node.GetText().GetString());
      break;
    }
  }
  const CXMLElement workspace = root.selectSingleNode(L"libWorkspace");
  if (!workspace.empty()) {
    // The workspace becomes the root of a document of its own, which is handed to the module and
    // not deleted here.
    auto* document = new CXMLDocument();
    document->appendChild(CXMLNode(workspace));
    m_pModule->SetWksDOM(document, true);
  } else {
    // A library without a workspace element gets a minimal one, so the module is given a workspace
    // document in both cases.
    m_pModule->CreateMinimalLibraryWKSDOM(false, nullptr);
  }
  m_pModule->SetKTRtemplateName(root.getAttribute(L"KTRtemplateName").GetString());
  const CXMLElement embedded = root.selectSingleNode(L"embeddedFilesData");
  // The text is passed on as it stands in the element, with no decoding at this point.
  if (!embedded.empty()) m_pModule->SetEmbeddedFilesData(embedded.GetText().GetString());
}
