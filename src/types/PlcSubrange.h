#pragma once
// An integer subrange type (TYPE name : base (min..max)): an elementary base
// type with a minimum and a maximum held as initial values, so that each may
// be a literal or a constant expression.

#include <functional>
#include <list>

#include "core/PlcErrors.h"
#include "core/PlcObject.h"
#include "types/PlcIECDeclaration.h"
#include "types/PlcInit.h"
#include "types/PlcType.h"

class CXMLElement;
class CXMLDocument;
class CPlcModule;
class CPlcVar;

class CPlcSubrange : public CPlcObject, public CPlcObjectWithIECDeclaration {
 public:
  CPlcSubrange();
  // A deep copy, unlike the copies of structures and enumerations.
  CPlcSubrange(const CPlcSubrange& other);
  // The errors are not copied.
  CPlcSubrange& operator=(const CPlcSubrange& other);
  ~CPlcSubrange() override;

  // Virtual operations of the object base.
  int Compare(const CPlcObject& other, enuCompareType type, std::list<CCompareDiffField>& fields,
              std::list<CCompareDiffItem>& items) const override;
  CPlcObject* CreateCopy() const override;
  void Accept(plc::CPlcObjectVisitor& visitor) override;
  using CPlcObject::SetName;
  void SetName(const CPlcIdent& name) override;

  // Declaration text; the text of a subrange declares no variables.
  void UpdateVarIECDeclaration(CPlcVar* var, CString oldName) override;
  bool SetIECDeclarationWithCommit(const CString& text, CString* error,
                                   std::function<bool(const CString&)> nameIsValid) override;
  CString GetIECDeclarationString() override;

  const CPlcType& GetBaseType() const { return m_baseType; }
  void SetBaseType(const CPlcType& type) { m_baseType = type; }
  const CPlcInit& GetValMin() const { return m_valMin; }
  void SetValMin(const CPlcInit& value) { m_valMin = value; }
  const CPlcInit& GetValMax() const { return m_valMax; }
  void SetValMax(const CPlcInit& value) { m_valMax = value; }

  const CPlcErrors& GetErrors() const { return m_errors; }
  CPlcErrors& AccessErrors() { return m_errors; }

  // PLCopen XML (TC6): a new, unattached "dataType" element for this type;
  // and the reader of such an element into this fresh object (XML-layer
  // failures raise CXMLException; the prefix "plcopen" must be bound).
  CXMLElement SaveToPLCopenXML(CXMLDocument& document) const;
  void CreateFromPLCopenXML(const CXMLElement& element, CPlcErrors* errors, const wchar_t* moduleName);

  // Reads a subrange element of the project XML format; module must not be null.
  void CreateFromXMLNode(CXMLElement& element, const CPlcModule* module);

 private:
  CPlcType m_baseType;
  CPlcInit m_valMin;
  CPlcInit m_valMax;
  CPlcErrors m_errors;
};
