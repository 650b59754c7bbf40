#pragma once
// The module's container of global variables: at once the flat owning list
// of every global variable, which other parts walk as an ordinary object
// list, and the keeper of the variable groups those variables belong to.
// A variable added without a group lands in the implicit group
// "Ungrouped_vars".

#include <list>

#include "core/CompareDiff.h"
#include "core/PlcIdent.h"
#include "core/PlcObjList.h"
#include "core/StdList.h"
#include "platform/CString.h"
#include "types/PlcVar.h"
#include "types/PlcVarGroup.h"

class CPlcErrors;
class CPlcModule;
class CXMLDocument;
class CXMLElement;

// The result of AddGroup.
enum plcGlobalVarsErrors : int {
  GLOBALVARS_OK = 0,
  GLOBALVARS_DUPLICATE_GROUP = 1,
  GLOBALVARS_SECOND_UNGROUPED = 2,
  GLOBALVARS_CONTAINER_REFUSED = 3,
};

class CPlcGlobalVars : public CPlcObjList {
 public:
  CPlcGlobalVars();
  // Reference views over the same variables and groups.
  CPlcGlobalVars(const CPlcGlobalVars& other);
  // Destroys this container's own content, then views the other's.
  CPlcGlobalVars& operator=(const CPlcGlobalVars& other);
  ~CPlcGlobalVars() override;

  // Virtual operations of the object list.
  using CPlcObjList::AddHead;
  using CPlcObjList::AddTail;
  using CPlcObjList::Remove;
  using CPlcObjList::Rename;
  bool AddHead(CPlcObject* object) override;
  bool AddTail(CPlcObject* object) override;
  bool Remove(CPlcObject* object, bool destroy) override;
  void Reset() override;
  bool Rename(CPlcObject* object, const CPlcIdent& name) override;
  void SetAllReadOnly(bool readOnly) override;

  // Groups.
  plcGlobalVarsErrors AddGroup(CPlcVarGroup* group);
  CPlcVarGroup* CreateUngroupedVars();
  bool RemoveGroup(CPlcVarGroup* group);
  CPlcVarGroup* GetGroup(unsigned short index);
  const CPlcVarGroup* GetGroup(unsigned short index) const;
  CPlcVarGroup* GetGroup(const wchar_t* name);
  const CPlcVarGroup* GetGroup(const wchar_t* name) const;
  CPlcVarGroup* GetUnGrouped() const { return m_pUngrouped; }
  const CPlcObjList& GetVarGroups() const { return m_groups; }
  int GetGroupCount() const { return m_groups.GetCount(); }
  void SetAllowDuplicateGroups(bool allow);
  bool GetAllowDuplicateGroups() const { return m_bAllowDuplicateGroups; }

  // Variables.
  bool AddVarList(CPlcObjList* list);
  bool MoveVarList(CPlcObjList* list);
  bool NotifyInsertVar(CPlcVar* var);
  bool NotifyRemoveVar(CPlcVar* var);

  // Merging and comparing.
  bool MergeGlobalVars(CPlcGlobalVars& other);
  int DoCompare(const CPlcGlobalVars& other, enuCompareType type, std::list<CCompareDiffItem>& items) const;

  // Project XML: one section of global variables (attribute none, RETAIN or
  // CONSTANT). False when names had to be refused; they are in duplicates.
  bool CreateFromXMLNode(const CXMLElement& section, ATTVAR attribute, CStdVector<CString>& duplicates,
                         const CPlcModule* module);
  // The groups' declaration texts.
  bool CreateDeclarationFromXMLNode(const CXMLElement& section, const wchar_t* sourceName);

  // PLCopen XML (TC6). The reader takes every global variable list below
  // root (configurations, their resources, and the vendor blocks of CODESYS
  // exports), each list into the group of its name; a list met twice adds
  // nothing the second time. Always true.
  bool CreateFromPLCopenXML(const CXMLElement& root, const wchar_t* sourceName, CPlcErrors* errors);
  // One "globalVars" element into its group. False when a variable found no
  // free name (X0002) or the list could not be read (X0040); a group made for
  // the list is then discarded with its variables.
  bool ProcessGlobalVarsGroupFromPLCopenXML(const CXMLElement& list, const wchar_t* sourceName, CPlcErrors* errors);
  // A new "configuration" element whose resource holds every group's lists;
  // addData (the project's) receives a vendor block with a copy of each list.
  CXMLElement SaveToPLCopenXML(CXMLDocument& doc, const CXMLElement& addData) const;

 private:
  // A view made by copying owns neither its variables nor its groups.
  bool IsView() const { return IsTmpList(); }
  // Keeps a group that could not join: unjoined in the group list, owned by
  // it with its variables.
  void KeepUnjoined(CPlcVarGroup* group);

  CPlcVarGroup* m_pUngrouped = nullptr;
  CPlcObjList m_groups;
  bool m_bAllowDuplicateGroups = false;
};
