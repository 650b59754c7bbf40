#include "types/PlcVarGroup.h"

#include <Magick++.h>

#include <cstdio>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/PlcImageList.h"
#include "core/PlcUnitXMLReader.h"
#include "core/PlcVisitor.h"
#include "parse/ParserDeclException.h"
#include "platform/ProgramError.h"
#include "platform/Support.h"
#include "platform/XMLDocument.h"
#include "types/PlcGlobalVars.h"
#include "types/PlcVar.h"

namespace {

// The declaration text manager's work on the groups' texts; its
// DefaultDeclarationTextServices is defined with it (types/IECTextVarManager.cpp).
CPlcVarGroup::DeclarationTextServices& TextServices() {
  static CPlcVarGroup::DeclarationTextServices services = CPlcVarGroup::DefaultDeclarationTextServices();
  return services;
}

CPlcVarGroup* const kNoGroup = nullptr;

bool IsAsciiAlnum(wchar_t c) {
  return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9');
}

}  // namespace

void CPlcVarGroup::InstallDeclarationTextServices(const DeclarationTextServices& services) {
  TextServices() = services;
}

const CPlcVarGroup::DeclarationTextServices& CPlcVarGroup::GetDeclarationTextServices() { return TextServices(); }

// ---------------------------------------------------------------------------
// Construction, copy, destruction

CPlcVarGroup::CPlcVarGroup(const wchar_t* name)
    : m_vars(true, false, nullptr), m_varErrors(true, false, nullptr), m_pImages(std::make_shared<CPlcImageList>()) {
  SetObjectType(PLCOBJ_VARGROUP);
  SetName(CPlcIdent(name));
}

CPlcVarGroup::CPlcVarGroup(const CPlcVarGroup& other)
    : CPlcObject(other),
      CPlcObjectWithIECDeclaration(other),
      m_errors(other.m_errors),
      m_vars(other.m_vars),
      m_varErrors(other.m_varErrors),
      m_pContainer(other.m_pContainer),
      m_pImages(other.m_pImages),
      m_bView(true) {
  SetObjectType(PLCOBJ_VARGROUP);
}

CPlcVarGroup& CPlcVarGroup::operator=(const CPlcVarGroup& other) {
  if (this == &other) return *this;
  if (!m_vars.IsEmpty() || m_pContainer != nullptr) ProgramError("PlcVarGroup", __LINE__);
  if (m_bView) {
    // The variables a view lists are its source's: they are dropped from the
    // view, untouched, and the group owns what it receives from now on.
    m_vars.RemoveAllElements();
    m_varErrors.RemoveAllElements();
    m_bView = false;
  }
  CPlcObject::operator=(other);
  m_IECDeclaration = other.m_IECDeclaration;
  m_pImages = other.m_pImages;
  const std::vector<CPlcObject*> source(other.m_vars.begin(), other.m_vars.end());
  for (CPlcObject* obj : source) {
    CPlcVar* copy = dynamic_cast<CPlcVar*>(obj->CreateCopy());
    if (copy == nullptr) {
      ProgramError("PlcVarGroup", __LINE__);
      continue;
    }
    copy->SetParentGroup(this);
    // A joined target cannot own the copies: the flat list takes them, so that
    // none is left without an owner.
    if (m_pContainer != nullptr && !m_pContainer->CPlcObjList::AddTail(copy)) {
      ProgramError("PlcVarGroup", __LINE__);
      delete copy;
      continue;
    }
    m_vars.AddTail(copy);
  }
  return *this;
}

CPlcObject* CPlcVarGroup::CreateCopy() const {
  CPlcVarGroup* copy = new CPlcVarGroup(m_name.GetString());
  *copy = *this;
  return copy;
}

CPlcVarGroup::~CPlcVarGroup() {
  const std::vector<CPlcObject*> vars(m_vars.begin(), m_vars.end());
  m_vars.RemoveAllElements();
  m_varErrors.RemoveAllElements();
  if (m_bView) return;  // the variables are the source group's
  for (CPlcObject* obj : vars) ReleaseVar(static_cast<CPlcVar*>(obj));
}

void CPlcVarGroup::ReleaseVar(CPlcVar* var) {
  if (var == nullptr) return;
  var->SetParentGroup(kNoGroup);
  if (m_pContainer != nullptr || m_bView) return;
  if (var->GetParentList() != nullptr) {
    // Some owning list holds it: it is not this group's to destroy.
    ProgramError("PlcVarGroup", __LINE__);
    return;
  }
  delete var;
}

// ---------------------------------------------------------------------------
// Virtual operations

void CPlcVarGroup::Accept(plc::CPlcObjectVisitor& visitor) { visitor.Visit(*this); }

int CPlcVarGroup::Compare(const CPlcObject& other, enuCompareType type, std::list<CCompareDiffField>& /*fields*/,
                          std::list<CCompareDiffItem>& items) const {
  const CPlcVarGroup* group = other.GetAsVarGroup();
  if (group == nullptr) return 0;
  return m_vars.CompareList(group->m_vars, type, false, DIFF_OBJECT, items);
}

void CPlcVarGroup::SetName(const CPlcIdent& name) {
  for (CPlcObject* obj : m_vars) obj->SetGroup(name.Get());
  // With a parent list the list re-keys itself and calls back here.
  CPlcObject::SetName(name);
}

void CPlcVarGroup::SetReadOnly(bool readOnly) {
  CPlcObject::SetReadOnly(readOnly);
  for (CPlcObject* obj : m_vars) obj->SetReadOnly(readOnly);
}

void CPlcVarGroup::SetExcludeFromBuild(bool exclude) {
  CPlcObject::SetExcludeFromBuild(exclude);
  for (CPlcObject* obj : m_vars) obj->SetExcludeFromBuild(exclude);
}

void CPlcVarGroup::SetExcludeFromBuildIfNotDefString(const wchar_t* symbol) {
  CPlcObject::SetExcludeFromBuildIfNotDefString(symbol);
  for (CPlcObject* obj : m_vars) obj->SetExcludeFromBuildIfNotDefString(symbol);
}

// ---------------------------------------------------------------------------
// Variables

void CPlcVarGroup::ApplyGroupSettings(CPlcVar& var, bool readOnlyToo) const {
  if (readOnlyToo) var.SetReadOnly(IsReadOnly());
  var.SetExcludeFromBuild(GetExcludeFromBuild());
  var.SetExcludeFromBuildIfNotDefString(GetExcludeFromBuildIfNotDefString().GetString());
}

bool CPlcVarGroup::AddVar(CPlcVar* var) {
  if (var == nullptr) {
    ProgramError("PlcVarGroup", __LINE__);
    return false;
  }
  if (m_vars.FindByName(var->GetName()) != nullptr) return false;
  if (m_pContainer != nullptr && !m_pContainer->CPlcObjList::AddTail(var)) return false;
  m_vars.AddTail(var);
  var->SetGroup(m_name.Get());
  var->SetReadOnly(IsReadOnly());
  var->SetParentGroup(this);
  ApplyGroupSettings(*var, false);
  return true;
}

bool CPlcVarGroup::RemoveVar(CPlcVar* var) {
  if (var == nullptr || !m_vars.Remove(var, false)) return false;
  var->SetParentGroup(kNoGroup);
  m_varErrors.Remove(var, false);
  if (m_pContainer == nullptr || m_bView) return true;
  return m_pContainer->NotifyRemoveVar(var);
}

bool CPlcVarGroup::AddVarList(CPlcObjList* list) {
  if (list == nullptr || list->IsEmpty()) return false;
  const std::vector<CPlcObject*> objects(list->begin(), list->end());
  for (CPlcObject* obj : objects) {
    CPlcVar* var = obj->GetAsVar();
    if (var == nullptr || var->GetParentGroup() != nullptr) {
      ProgramError("PlcVarGroup", __LINE__);
      return false;
    }
    AddVar(var);
  }
  return true;
}

bool CPlcVarGroup::MoveVarList(CPlcObjList* list) {
  if (list == nullptr || list->IsEmpty()) return false;
  // What cannot be taken (not a free variable, or a name this group holds)
  // goes back to the list instead of being lost.
  std::vector<CPlcObject*> refused;
  bool ok = true;
  while (!list->IsEmpty()) {
    CPlcObject* obj = list->ExtractHead();
    CPlcVar* var = obj->GetAsVar();
    if (var == nullptr || var->GetParentGroup() != nullptr) {
      ProgramError("PlcVarGroup", __LINE__);
      refused.push_back(obj);
      ok = false;
      break;
    }
    if (!AddVar(var)) refused.push_back(var);
  }
  for (CPlcObject* obj : refused) list->AddTail(obj);
  return ok && refused.empty();
}

bool CPlcVarGroup::MoveVarList(CPlcVarGroup& source) {
  const std::vector<CPlcObject*> snapshot(source.m_vars.begin(), source.m_vars.end());
  for (CPlcObject* obj : snapshot)
    if (!obj->IsVar()) {
      ProgramError("PlcVarGroup", __LINE__);
      return false;
    }
  for (CPlcObject* obj : snapshot) {
    CPlcVar* var = static_cast<CPlcVar*>(obj);
    if (!source.RemoveVar(var)) continue;
    // A variable this group refuses (a name it holds) stays with the source
    // instead of being lost; the source stands alone, so it owns it again.
    if (!AddVar(var) && source.m_pContainer == nullptr) source.AddVar(var);
  }
  return true;
}

bool CPlcVarGroup::ChangeGroup(CPlcVar* var, CPlcVarGroup* target) {
  if (var == nullptr || target == nullptr) return false;
  if (target->m_pContainer != m_pContainer) return false;
  if (!m_vars.Remove(var, false)) return false;
  target->m_vars.AddTail(var);
  var->SetParentGroup(target);
  target->ApplyGroupSettings(*var, false);
  try {
    if (m_IECDeclaration.GetIECDeclarationActive()) {
      if (TextServices().pfnDeleteVar == nullptr) {
        ProgramError("PlcVarGroup", __LINE__, L"no declaration text manager to edit the text");
        return false;
      }
      m_IECDeclaration.SetIECDeclarationString(
          TextServices().pfnDeleteVar(m_IECDeclaration.GetIECDeclarationString(), var->GetName().Get()));
    }
    if (target->m_IECDeclaration.GetIECDeclarationActive()) {
      if (TextServices().pfnAddVar == nullptr) {
        ProgramError("PlcVarGroup", __LINE__, L"no declaration text manager to edit the text");
        return false;
      }
      target->m_IECDeclaration.SetIECDeclarationString(
          TextServices().pfnAddVar(target->m_IECDeclaration.GetIECDeclarationString(), *var));
    }
  } catch (const parser::CParserException&) {
    ProgramError("PlcVarGroup", __LINE__);
    return false;
  }
  return true;
}

bool CPlcVarGroup::Reset() {
  if (m_pContainer == nullptr || m_bView) {
    // Each variable leaves the lists before it is destroyed.
    while (!m_vars.IsEmpty()) {
      CPlcVar* var = static_cast<CPlcVar*>(m_vars.front());
      m_vars.Remove(m_vars.begin(), false);
      m_varErrors.Remove(var, false);
      ReleaseVar(var);
    }
    return true;
  }
  // Joined: the variables up to the first one the flat list does not hold
  // (the flat list is the parent list of every variable it holds) leave the
  // group and are destroyed by the flat list, in one walk over it. A Reset
  // that stops there leaves only live variables listed.
  std::unordered_set<const CPlcObject*> taken;
  bool complete = true;
  while (!m_vars.IsEmpty()) {
    CPlcVar* var = static_cast<CPlcVar*>(m_vars.front());
    if (var->GetParentList() != static_cast<CPlcObjList*>(m_pContainer)) {
      complete = false;
      break;
    }
    m_vars.Remove(m_vars.begin(), false);
    m_varErrors.Remove(var, false);
    var->SetParentGroup(kNoGroup);
    taken.insert(var);
  }
  CPlcObjList& flat = *m_pContainer;
  for (CPlcObjList::const_iterator it = flat.begin(); !taken.empty() && it != flat.end();) {
    if (taken.erase(*it) != 0)
      it = flat.CPlcObjList::Remove(it, true);
    else
      ++it;
  }
  return complete;
}

void CPlcVarGroup::GenerateGroupVars(CPlcObjList& plain, CPlcObjList& constants, CPlcObjList& retains) {
  for (CPlcObject* obj : m_vars) {
    const CPlcVar* var = obj->GetAsVar();
    if (var == nullptr) {
      ProgramError("PlcVarGroup", __LINE__);
      return;
    }
    switch (var->GetAttr()) {
      case ATTVAR_CONSTANT: constants.AddTail(obj); break;
      case ATTVAR_RETAIN: retains.AddTail(obj); break;
      default: plain.AddTail(obj); break;
    }
  }
}

bool CPlcVarGroup::SetGlobalVarContainer(CPlcGlobalVars* container) {
  m_varErrors.RemoveAllElements();
  if (m_pContainer != nullptr || container == nullptr) return false;
  for (CPlcObject* obj : m_vars)
    if (container->FindByName(obj->GetName()) != nullptr) m_varErrors.AddTail(obj);
  if (!m_varErrors.IsEmpty()) return false;
  m_pContainer = container;
  for (CPlcObject* obj : m_vars)
    if (!container->CPlcObjList::AddTail(obj)) {
      ProgramError("PlcVarGroup", __LINE__);
      return false;
    }
  return true;
}

// ---------------------------------------------------------------------------
// Names

CString CPlcVarGroup::GetIECGroupName(CString name) {
  CString result;
  const int length = name.GetLength();
  if (length > 0 && name[0] >= L'0' && name[0] <= L'9') result += L"_";
  bool onlyUnderscores = true;
  for (int i = 0; i < length; ++i) {
    const wchar_t c = name[i];
    if (IsAsciiAlnum(c)) {
      result += c;
      onlyUnderscores = false;
    } else {
      result += L'_';
    }
  }
  if (onlyUnderscores) return UNGROUPED_NAME;
  return result;
}

// ---------------------------------------------------------------------------
// Declaration text

void CPlcVarGroup::UpdateVarIECDeclaration(CPlcVar* var, CString oldName) {
  if (var == nullptr) {
    ProgramError("PlcVarGroup", __LINE__);
    return;
  }
  if (!m_IECDeclaration.GetIECDeclarationActive()) return;  // regenerated on demand
  if (var->GetName() == CPlcIdent(oldName)) return;
  if (TextServices().pfnRenameVar == nullptr) return;
  try {
    m_IECDeclaration.SetIECDeclarationString(TextServices().pfnRenameVar(
        m_IECDeclaration.GetIECDeclarationString(), oldName, var->GetName().Get(), var->GetOwner()));
  } catch (const parser::CParserException&) {
    // A text that does not declare the old name stays as it was.
  }
}

bool CPlcVarGroup::SetIECDeclarationWithCommit(const CString& text, CString* error,
                                               std::function<bool(const CString&)> nameIsValid) {
  if (TextServices().pfnCommit == nullptr) {
    ProgramError("PlcVarGroup", __LINE__, L"no declaration text manager to commit the text");
    return false;
  }
  // A commit that fails leaves the variables as they were (the manager builds
  // the new ones aside): only the text is kept, marked invalid.
  return CommitIECDeclaration(text, error, [&] { TextServices().pfnCommit(text, *this, nameIsValid); }, {});
}

CString CPlcVarGroup::GetIECDeclarationString() {
  if (m_IECDeclaration.GetIECDeclarationActive() || TextServices().pfnUpdate == nullptr)
    return m_IECDeclaration.GetIECDeclarationString();
  return TextServices().pfnUpdate(*this);
}

// ---------------------------------------------------------------------------
// Pictures

namespace {

// The encoder a picture is saved with, by its name's extension.
const char* EncoderFor(const CString& name) {
  const CString ext = CPath(name).Extension();
  if (ext.CompareNoCase(L"png") == 0) return "PNG";
  if (ext.CompareNoCase(L"bmp") == 0) return "BMP";
  if (ext.CompareNoCase(L"gif") == 0) return "GIF";
  return "JPEG";
}

// A picture name that stays inside the folder: no separators, no "..".
bool IsPlainFileName(const CString& name) {
  return !name.IsEmpty() && name.Find(L'/') < 0 && name.Find(L'\\') < 0 && name.Find(L"..") < 0;
}

bool WriteFile(const CString& path, const void* data, std::size_t length) {
  const std::string narrow = WideToUtf8(path.GetString(), static_cast<std::size_t>(path.GetLength()));
  std::FILE* file = std::fopen(narrow.c_str(), "wb");
  if (file == nullptr) return false;
  bool ok = length == 0 || std::fwrite(data, 1, length, file) == length;
  if (std::fclose(file) != 0) ok = false;
  return ok;
}

}  // namespace

void CPlcVarGroup::LoadImages(const CXMLElement& element) {
  for (const CXMLElement& imageElement : element.selectNodes(L"images/image")) {
    const bool icon = ReadXMLFlag(imageElement.getAttribute(L"icon"));
    auto* image = new CPlcImage(icon);
    if (!image->LoadFromBase64String(imageElement.getAttribute(L"name").GetString(),
                                     imageElement.GetCDATAText().GetString(),
                                     unitxml::DecimalPrefix(imageElement.getAttribute(L"width")),
                                     unitxml::DecimalPrefix(imageElement.getAttribute(L"height")))) {
      delete image;  // no bytes: nothing to show
      continue;
    }
    m_pImages->AddTail(image);
  }
}

bool CPlcVarGroup::XMLSaveImages(CXMLElement& element) {
  CXMLElement images;
  for (const CPlcImage* image : *m_pImages) {
    if (images.empty()) images = element.appendChild(L"images");
    CXMLElement imageElement = images.appendChild(L"image");
    imageElement.setAttribute(L"name", image->GetName());
    imageElement.setAttribute(L"width", FormatString(L"%d", image->GetWidth()));
    imageElement.setAttribute(L"height", FormatString(L"%d", image->GetHeight()));
    imageElement.setAttribute(L"icon", image->isIcon());
    imageElement.appendCDATA(image->SerializeBase64().GetString());
  }
  return true;
}

CPlcImageLoadCode CPlcVarGroup::AddImageFromFile(CString path, bool icon) {
  auto* image = new CPlcImage(icon);
  const CPlcImageLoadCode code = image->LoadFromFile(path.GetString());
  if (code != IMAGE_LOAD_OK) {
    delete image;
    return code;
  }
  m_pImages->RemoveByName(image->GetName().GetString());
  if (icon) {
    const CPlcImage* oldIcon = GetIcon();
    if (oldIcon != nullptr) m_pImages->RemoveByName(oldIcon->GetName().GetString());
  }
  m_pImages->AddTail(image);
  return IMAGE_LOAD_OK;
}

bool CPlcVarGroup::RemoveImage(const wchar_t* name) { return m_pImages->RemoveByName(name); }

const CPlcImage* CPlcVarGroup::GetIcon() const {
  for (const CPlcImage* image : *m_pImages)
    if (image->isIcon()) return image;
  return nullptr;
}

const CPlcImage* CPlcVarGroup::GetImage(const wchar_t* name) const {
  if (name == nullptr) return nullptr;
  for (const CPlcImage* image : *m_pImages)
    if (image->GetName().Compare(name) == 0) return image;
  return nullptr;
}

CStdVector<CString> CPlcVarGroup::GetImagesNameList() const {
  CStdVector<CString> names;
  for (const CPlcImage* image : *m_pImages)
    if (!image->isIcon()) names.push_back(image->GetName());
  return names;
}

bool CPlcVarGroup::CreateAllImages(const CString& folder) {
  for (const CPlcImage* image : *m_pImages) {
    const CString name = image->GetName();
    // The name comes from the project file: it must not lead out of the folder.
    if (!IsPlainFileName(name)) return false;
    Magick::Image bitmap;
    if (!image->CreateImage(bitmap)) return false;
    Magick::Blob blob;
    try {
      bitmap.magick(EncoderFor(name));
      // Encoded in memory: the file name never reaches the image library,
      // which would read prefixes and pipes in it.
      bitmap.write(&blob);
    } catch (const Magick::Warning&) {
      // The encoded picture is there all the same.
    } catch (const std::exception&) {
      return false;
    }
    if (blob.length() == 0) return false;
    if (!WriteFile(folder + L"/" + name, blob.data(), blob.length())) return false;
  }
  return true;
}
