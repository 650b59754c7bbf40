#pragma once
// A user-defined structure type (STRUCT ... END_STRUCT): a list of member
// variables, optionally derived from another structure (EXTENDS) and
// optionally overlapped (OVERLAP). The resolved base structure, the data size
// and the alignment are set by callers; this class only stores them.

#include <functional>
#include <list>

#include "core/PlcErrors.h"
#include "core/PlcIdent.h"
#include "core/PlcObjList.h"
#include "core/PlcObject.h"
#include "types/PlcIECDeclaration.h"

class CXMLElement;
class CXMLDocument;
class CPlcModule;
class CPlcVar;

class CPlcStruct : public CPlcObject, public CPlcObjectWithIECDeclaration {
 public:
  CPlcStruct();
  // The member list of the copy is a reference list over the other's members.
  CPlcStruct(const CPlcStruct& other);
  // A deep copy: the members are copied with this structure as their owner.
  CPlcStruct& operator=(const CPlcStruct& other);
  ~CPlcStruct() override;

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

  // Members.
  void AddVar(CPlcVar* var);
  bool RemoveVar(CPlcVar* var);
  CPlcVar* FindVariable(const CPlcIdent& name) const;
  const CPlcObjList& GetElementsList() const { return m_members; }
  CPlcObjList& AccessElemementsList() { return m_members; }
  void Reset();

  const CPlcErrors& GetErrors() const { return m_errors; }
  CPlcErrors& AccessErrors() { return m_errors; }

  unsigned long GetDataSize() const { return m_dataSize; }
  void SetDataSize(unsigned long size) { m_dataSize = static_cast<uint32_t>(size); }
  unsigned int GetAlignment() const { return m_alignment; }
  void SetAlignment(unsigned int alignment) { m_alignment = alignment; }

  // EXTENDS.
  const CPlcIdent& GetExtends() const { return m_extends; }
  void SetExtends(const CPlcIdent& name) { m_extends.Set(name); }
  const CPlcStruct* GetExtendsStruct() const { return m_pExtendsStruct; }
  void SetExtendsStruct(CPlcStruct* base) { m_pExtendsStruct = base; }
  // True when this structure is the variable's own structure or one of its
  // resolved bases. A cycle of EXTENDS pointers ends the walk.
  bool IsAncestor(const CPlcVar* var) const;

  bool IsOverlapped() const { return m_bOverlapped; }
  void SetOverlapped(bool overlapped, bool updateDeclaration);

  // PLCopen XML (TC6): a new, unattached "dataType" element for this type;
  // and the reader of such an element into this fresh object (XML-layer
  // failures raise CXMLException; the prefix "plcopen" must be bound).
  CXMLElement SaveToPLCopenXML(CXMLDocument& document) const;
  void CreateFromPLCopenXML(const CXMLElement& element, CPlcErrors* errors, const wchar_t* moduleName);

  // Reads a structure element of the project XML format; module must not be null.
  void CreateFromXMLNode(CXMLElement& element, const CPlcModule* module);

 private:
  CPlcObjList m_members;
  CPlcErrors m_errors;
  uint32_t m_dataSize = 0;
  unsigned int m_alignment = 0;
  CPlcIdent m_extends;
  CPlcStruct* m_pExtendsStruct = nullptr;
  bool m_bOverlapped = false;
};
