#pragma once
// A named set of global variables with its own description, flags, pictures
// and IEC declaration text. A group that has joined a global variable list
// only references its variables (the list's flat list owns them); a group
// that stands alone owns them.

#include <functional>
#include <list>
#include <memory>
#include <vector>

#include "core/CompareDiff.h"
#include "core/PlcErrors.h"
#include "core/PlcIdent.h"
#include "core/PlcImage.h"
#include "core/PlcObjList.h"
#include "core/PlcObject.h"
#include "core/StdList.h"
#include "platform/CString.h"
#include "types/PlcIECDeclaration.h"

class CPlcVar;
class CPlcGlobalVars;
class CPlcImageList;
class CXMLDocument;
class CXMLElement;

class CPlcVarGroup : public CPlcObject, public CPlcObjectWithIECDeclaration {
  friend class CPlcGlobalVars;

 public:
  // The declaration text manager's work on a group's text.
  // Commit parses the text and rebuilds the group's variables; it and the
  // edits throw parser::CParserException on a text they cannot handle.
  struct DeclarationTextServices {
    void (*pfnCommit)(const CString& text, CPlcVarGroup& group,
                      const std::function<bool(const CString&)>& nameIsValid) = nullptr;
    // The declaration generated from the group's variables.
    CString (*pfnUpdate)(const CPlcVarGroup& group) = nullptr;
    CString (*pfnRenameVar)(const CString& text, const CString& oldName, const CString& newName,
                            CPlcObject* owner) = nullptr;
    CString (*pfnDeleteVar)(const CString& text, const CString& name) = nullptr;
    CString (*pfnAddVar)(const CString& text, const CPlcVar& var) = nullptr;
  };
  static void InstallDeclarationTextServices(const DeclarationTextServices& services);
  static const DeclarationTextServices& GetDeclarationTextServices();
  // The manager's services, in place until a test installs others; defined
  // with it (types/IECTextVarManager.cpp).
  static DeclarationTextServices DefaultDeclarationTextServices();

  static constexpr const wchar_t* UNGROUPED_NAME = L"Ungrouped_vars";

  explicit CPlcVarGroup(const wchar_t* name);
  // A view: it references the source's variables, shares its pictures and
  // copies its container pointer, but owns nothing, so that destroying
  // either group never frees a variable twice.
  CPlcVarGroup(const CPlcVarGroup& other);
  // Deep copy into a fresh group: the target owns copies of the variables.
  CPlcVarGroup& operator=(const CPlcVarGroup& other);
  ~CPlcVarGroup() override;

  // Virtual operations of the object base.
  int Compare(const CPlcObject& other, enuCompareType type, std::list<CCompareDiffField>& fields,
              std::list<CCompareDiffItem>& items) const override;
  CPlcObject* CreateCopy() const override;
  void Accept(plc::CPlcObjectVisitor& visitor) override;
  using CPlcObject::SetName;
  void SetName(const CPlcIdent& name) override;
  void SetReadOnly(bool readOnly) override;
  void SetExcludeFromBuild(bool exclude) override;
  void SetExcludeFromBuildIfNotDefString(const wchar_t* symbol) override;

  // The declaration text.
  void UpdateVarIECDeclaration(CPlcVar* var, CString oldName) override;
  bool SetIECDeclarationWithCommit(const CString& text, CString* error,
                                   std::function<bool(const CString&)> nameIsValid) override;
  CString GetIECDeclarationString() override;

  // Accessors.
  const CPlcObjList* GetVarList() const { return &m_vars; }
  const CPlcObjList* GetVarErrorsList() const { return &m_varErrors; }
  CPlcGlobalVars* GetGlobalVarContainer() const { return m_pContainer; }
  bool IsEmpty() const { return m_vars.IsEmpty(); }
  const CPlcErrors& GetErrors() const { return m_errors; }
  CPlcErrors& AccessErrors() { return m_errors; }
  // A copy-constructed view that owns none of its variables.
  bool IsView() const { return m_bView; }

  // Variables.
  bool AddVar(CPlcVar* var);
  bool RemoveVar(CPlcVar* var);
  bool AddVarList(CPlcObjList* list);
  bool MoveVarList(CPlcObjList* list);
  bool MoveVarList(CPlcVarGroup& source);
  bool ChangeGroup(CPlcVar* var, CPlcVarGroup* target);
  bool Reset();
  void GenerateGroupVars(CPlcObjList& plain, CPlcObjList& constants, CPlcObjList& retains);

  // An identifier-like form of a group name; "Ungrouped_vars" when nothing is left.
  static CString GetIECGroupName(CString name);

  // PLCopen XML: the group's global variable lists ("globalVars"), made from
  // the three lists GenerateGroupVars fills. Plain variables give a list
  // named after the group; constants and retain variables give lists named
  // after the group too when they are the group's only kind (single), else
  // with "_$Constant" and "_$Retain" appended. No list for an empty kind.
  std::vector<CXMLElement> SaveToPLCopenXML(CXMLDocument& doc, const CPlcObjList& plain,
                                            const CPlcObjList& constants, const CPlcObjList& retains,
                                            bool single) const;
  // A new, unattached "globalVars" element with "name", "constant" and "retain".
  static CXMLElement CreateGroupElementPLCopenXML(CXMLDocument& doc, CString name, bool constant, bool retain);
  // Appends the "variable" element of each variable of vars to list.
  static void AppendGroupVarsPLCopenXML(CXMLDocument& doc, const CXMLElement& list, const CPlcObjList& vars);

  // Pictures.
  bool XMLSaveImages(CXMLElement& element);
  CPlcImageLoadCode AddImageFromFile(CString path, bool icon);
  bool RemoveImage(const wchar_t* name);
  const CPlcImage* GetIcon() const;
  const CPlcImage* GetImage(const wchar_t* name) const;
  CStdVector<CString> GetImagesNameList() const;
  // Saves every picture decoded and re-encoded by its name's extension
  // (PNG, BMP, GIF, any other JPEG) as folder/<file name>.
  bool CreateAllImages(const CString& folder);
  const std::shared_ptr<CPlcImageList>& GetImageList() const { return m_pImages; }

 private:
  // Joining a global list (called by CPlcGlobalVars only).
  bool SetGlobalVarContainer(CPlcGlobalVars* container);
  void ResetGlobalVarContainer() { m_pContainer = nullptr; }
  // Reads the "images/image" children of the group's element.
  void LoadImages(const CXMLElement& element);

  // Clears the variable's group text and parent group; a standalone owning
  // group then destroys it.
  void ReleaseVar(CPlcVar* var);
  void ApplyGroupSettings(CPlcVar& var, bool readOnlyToo) const;

  CPlcErrors m_errors;
  CPlcObjList m_vars;
  CPlcObjList m_varErrors;
  CPlcGlobalVars* m_pContainer = nullptr;
  std::shared_ptr<CPlcImageList> m_pImages;
  bool m_bView = false;
};
