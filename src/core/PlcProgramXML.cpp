// The reader of the program element of the native project XML, and the
// picture operations that every unit class shares.

#include <memory>

#include "core/PlcErrors.h"
#include "core/PlcImage.h"
#include "core/PlcImageList.h"
#include "core/PlcModule.h"
#include "core/PlcProgram.h"
#include "core/PlcUnitXMLReader.h"
#include "platform/XMLDocument.h"
#include "types/PlcVar.h"

bool CPlcProgram::CreateFromXMLNode(const CXMLElement& element, const CPlcModule* module, CPlcErrors* errors) {
  if (!unitxml::CheckModule(module, element, L"Program", errors, kErrorSource, __LINE__)) return false;
  // Before any variable exists: the flag does not reach the variables read below.
  if (element.HasAttribute(L"ro")) SetReadOnly(unitxml::Flag(element.getAttribute(L"ro")));
  unitxml::ReadTitleAndDescription(element, *this);
  CPlcObject::SetName(element.getAttribute(L"name").GetString());
  unitxml::ReadVersion(element, *this);
  unitxml::ReadDates(element, *this);
  unitxml::ReadHidden(element, *this);

  unitxml::ReadVariables(element, L"vars/localVars/var", CLASSVAR_LOCAL, ATTVAR_NONE, this, module, AccessVarList());
  unitxml::ReadVariables(element, L"vars/localConsts/const", CLASSVAR_LOCAL, ATTVAR_CONSTANT, this, module,
                         AccessConstList());

  // A program reads its body even without a "sourceCode" element: the
  // missing element gives empty values.
  unitxml::ReadSourceCode(element.selectSingleNode(L"sourceCode"), *this, unitxml::BODY_RULE_PROGRAM);
  AccessIECDeclaration().CreateFromXMLNode(element);
  LoadImages(element, errors);
  unitxml::ReadExcludeFromBuild(element, *this);
  AccessSourceRef().SetSourceName(module->GetName());
  return true;
}

// ---------------------------------------------------------------------------
// Pictures

void CPlcProgram::LoadImages(const CXMLElement& unitElement, CPlcErrors* errors) {
  m_images->LoadFromXML(unitElement, errors, this);
}

bool CPlcProgram::XMLSaveImages(CXMLElement& unitElement) { return m_images->SaveToXML(unitElement); }

CStdVector<CString> CPlcProgram::GetImagesNameList() const { return m_images->GetNamesList(); }

const CPlcImage* CPlcProgram::GetIcon() const { return m_images->GetIcon(); }

const CPlcImage* CPlcProgram::GetImage(const wchar_t* name) const { return m_images->GetImage(name); }

bool CPlcProgram::CreateAllImages(const wchar_t* folder) const { return m_images->WriteFiles(folder); }

CPlcImageLoadCode CPlcProgram::AddImageFromFile(CString path, bool icon) { return m_images->AddFromFile(path, icon); }

bool CPlcProgram::RemoveImage(const wchar_t* name) { return m_images->RemoveByName(name); }
