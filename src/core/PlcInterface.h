#pragma once
// An INTERFACE: a project object holding method prototypes, with the name of
// the interface it extends, the resolved base interface and its index in
// the interface table.

#include <list>

#include "core/PlcIdent.h"
#include "core/PlcObjList.h"
#include "core/PlcObject.h"
#include "platform/CString.h"

class CPlcMethodPrototype;
class CPlcModule;
class CPlcErrors;
class CXMLDocument;
class CXMLElement;

class CPlcInterface : public CPlcObject {
 public:
  CPlcInterface();
  // The prototype list of the copy is a reference list over the other's.
  CPlcInterface(const CPlcInterface& other);
  // Deep copies of the prototypes and the EXTENDS name; the base interface
  // and the index are not assigned.
  CPlcInterface& operator=(const CPlcInterface& other);
  ~CPlcInterface() override;

  int Compare(const CPlcObject& other, enuCompareType type, std::list<CCompareDiffField>& fields,
              std::list<CCompareDiffItem>& items) const override;
  CPlcObject* CreateCopy() const override;
  void Accept(plc::CPlcObjectVisitor& visitor) override;
  void SetReadOnly(bool readOnly) override;
  void GetAllChildrenObjects(CPlcObjList& target, bool recursive) override;

  // Appends and takes ownership; null is an internal error.
  bool AddMethodPrototype(CPlcMethodPrototype* prototype);
  const CPlcObjList& GetMethodPrototypes() const { return m_prototypes; }
  CPlcObjList& AccessMethodPrototypes() { return m_prototypes; }

  const CPlcIdent& GetExtends() const { return m_extends; }
  void SetExtends(const CPlcIdent& name) { m_extends.Set(name); }
  // The resolved EXTENDS target (not owned); set by the build or the host.
  CPlcInterface* GetBaseInterface() const { return m_pBase; }
  void SetBaseInterface(CPlcInterface* base) { m_pBase = base; }

  int GetInterfaceIndex() const { return m_index; }
  void SetInterfaceIndex(int index) { m_index = index; }
  // "[I3][I1]": the indexes of this interface and its bases; empty when one
  // of them has no index or the bases form a cycle.
  CString GetInterfaceHierachyPattern() const;

  // Reads an "interface" element of the native project XML with its method
  // prototypes (PlcInterfaceXML.cpp); as the program reader for the module
  // and errors.
  bool CreateFromXMLNode(const CXMLElement& element, const CPlcModule* module, CPlcErrors* errors = nullptr);

  // PLCopen XML (TC6), defined in the exchange layer: a vendor "Interface"
  // element read into this new interface with its EXTENDS name and method
  // prototypes, and the interface written as its vendor "data" block.
  void CreateFromPLCopenXML(const CXMLElement& element, CString sourceName, CPlcErrors* errors);
  CXMLElement SaveToPLCopenXML(CXMLDocument& document);

 private:
  CPlcObjList m_prototypes;
  CPlcIdent m_extends;
  CPlcInterface* m_pBase;
  int m_index;
};
