#pragma once
// A user-defined enumeration type: named integer constants over an
// elementary base type (DINT unless set otherwise). Each element is a
// constant variable whose initial value is the element's value; outside the
// enumeration an element is named "Enum#Element".

#include <functional>
#include <list>

#include "core/PlcErrors.h"
#include "core/PlcIdent.h"
#include "core/PlcObjList.h"
#include "core/PlcObject.h"
#include "types/PlcIECDeclaration.h"
#include "types/PlcType.h"

class CXMLDocument;
class CXMLElement;
class CPlcModule;
class CPlcVar;
class CPLCNumericValue;

class CPlcEnum : public CPlcObject, public CPlcObjectWithIECDeclaration {
 public:
  CPlcEnum();
  // The element list of the copy is a reference list over the other's elements.
  CPlcEnum(const CPlcEnum& other);
  // A deep copy; the errors are not copied.
  CPlcEnum& operator=(const CPlcEnum& other);
  ~CPlcEnum() override;

  // Virtual operations of the object base.
  int Compare(const CPlcObject& other, enuCompareType type, std::list<CCompareDiffField>& fields,
              std::list<CCompareDiffItem>& items) const override;
  CPlcObject* CreateCopy() const override;
  void Accept(plc::CPlcObjectVisitor& visitor) override;
  using CPlcObject::SetName;
  void SetName(const CPlcIdent& name) override;
  void SetReadOnly(bool readOnly) override;
  void GetAllChildrenObjects(CPlcObjList& out, bool recursive) override;

  // Declaration text.
  void UpdateVarIECDeclaration(CPlcVar* var, CString oldName) override;
  bool SetIECDeclarationWithCommit(const CString& text, CString* error,
                                   std::function<bool(const CString&)> nameIsValid) override;
  CString GetIECDeclarationString() override;

  // Elements. AddElement refuses a name the enumeration has already (the
  // caller keeps the element then) and numbers an element without value.
  bool AddElement(CPlcVar* element);
  bool RemoveElement(const wchar_t* name);
  void RemoveAllElements();
  void Reset() { RemoveAllElements(); }
  const CPlcVar* FindElement(const wchar_t* name) const;
  CPlcObject* FindElement(const CPlcIdent& name) const;
  // The first element whose value equals value.
  const CPlcVar* FindElement(const CPLCNumericValue& value) const;
  CPlcVar* operator[](unsigned short index) const;
  int GetElemCount() const { return m_elements.GetCount(); }
  // "Enum#Element" with the element's name as stored; empty when there is no such element.
  CString GetElementFullName(CString elementName) const;
  const CPlcObjList& GetElementsList() const { return m_elements; }
  CPlcObjList& AccessElementsList() { return m_elements; }

  const CPlcErrors& GetErrors() const { return m_errors; }
  CPlcErrors& AccessErrors() { return m_errors; }

  TYVAR GetBaseType() const { return m_baseType; }
  // The elements' type codes are not changed.
  void SetBaseType(TYVAR type, bool updateDeclaration);

  // Reads an enumeration element of the project XML format; module must not be null.
  void CreateFromXMLNode(const CXMLElement& element, const CPlcModule* module);

  // PLCopen XML (TC6): a new, unattached "dataType" element for this
  // enumeration, with the value descriptions in the vendor documentation
  // block; and the reader of such an element into this empty enumeration. A
  // second value of one name is reported (C4102) and dropped. XML-layer
  // failures raise CXMLException; the prefix "plcopen" must be bound.
  CXMLElement SaveToPLCopenXML(CXMLDocument& document) const;
  void CreateFromPLCopenXML(const CXMLElement& dataType, CPlcErrors* errors, const wchar_t* sourceName);

 private:
  CPlcObjList m_elements;
  CPlcErrors m_errors;
  TYVAR m_baseType = TYVAR_DINT;
};
