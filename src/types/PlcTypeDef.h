#pragma once
// An alias type (TYPE name : definition): a variable description whose type,
// dimensions, string length and initial value define the alias.

#include <functional>
#include <list>

#include "core/PlcErrors.h"
#include "types/PlcIECDeclaration.h"
#include "types/PlcVar.h"

class CXMLElement;
class CXMLDocument;
class CPlcModule;

class CPlcTypeDef : public CPlcVar, public CPlcObjectWithIECDeclaration {
 public:
  // Of type BOOL, string length unset.
  CPlcTypeDef();
  CPlcTypeDef(const CPlcTypeDef& other);
  // The errors are not copied.
  CPlcTypeDef& operator=(const CPlcTypeDef& other);
  ~CPlcTypeDef() override;

  int Compare(const CPlcObject& other, enuCompareType type, std::list<CCompareDiffField>& fields,
              std::list<CCompareDiffItem>& items) const override;
  CPlcObject* CreateCopy() const override;
  void Accept(plc::CPlcObjectVisitor& visitor) override;
  using CPlcVar::SetName;
  void SetName(const CPlcIdent& name) override;

  // Declaration text; the text of a typedef declares no variables.
  void UpdateVarIECDeclaration(CPlcVar* var, CString oldName) override;
  bool SetIECDeclarationWithCommit(const CString& text, CString* error,
                                   std::function<bool(const CString&)> nameIsValid) override;
  CString GetIECDeclarationString() override;

  const CPlcErrors& GetErrors() const { return m_errors; }
  CPlcErrors& AccessErrors() { return m_errors; }

  // PLCopen XML (TC6): a new, unattached "dataType" element for this type;
  // and the reader of such an element into this fresh object (XML-layer
  // failures raise CXMLException; the prefix "plcopen" must be bound).
  CXMLElement SaveToPLCopenXML(CXMLDocument& document);
  void CreateFromPLCopenXML(const CXMLElement& element, CPlcErrors* errors, const wchar_t* moduleName);

  // Reads a typedef element of the project XML format; module must not be null.
  void CreateFromXMLNode(CXMLElement element, const CPlcModule* module);

 private:
  CPlcErrors m_errors;
};
