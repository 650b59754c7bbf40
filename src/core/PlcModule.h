#pragma once
// Root of one project or library held in memory: it owns every object of the
// project through one owning list per kind.

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <vector>

#include "build/PlcBinaryBlob.h"
#include "build/PlcModuleBuildSet.h"
#include "core/CompareDiff.h"
#include "core/PlcAddr.h"
#include "core/PlcIdent.h"
#include "core/PlcObjList.h"
#include "core/PlcResource.h"
#include "platform/CString.h"
#include "types/LocVar.h"
#include "types/PlcGlobalVars.h"

class CPath;
class CPlcCodeBuffer;
class CPlcErrors;
class CPlcModuleSymbols;
class CPlcTask;
class CXMLDocument;
class CXMLElement;

enum PlcModuleType : int {
  PLCMODULE_STANDARD = 0,  // an ordinary project or library module
  PLCMODULE_IMPORTED = 1,  // built by importing a text export of another environment
  PLCMODULE_TARGET = 2,    // a target module
};

class CPlcModule {
 public:
  CPlcModule(const wchar_t* name, PlcModuleType type);
  // Member by member: the lists become reference lists over the other's
  // objects, blobs are shared, and the code buffers and the workspace document
  // are referred to without being owned.
  CPlcModule(const CPlcModule& other);
  CPlcModule& operator=(const CPlcModule& other);
  // Releases the code buffers this module created and an owned workspace
  // document; the owning lists destroy their objects.
  virtual ~CPlcModule();

  const CString& GetName() const { return m_strName; }
  void SetName(const wchar_t* name) { m_strName = name; }
  PlcModuleType GetModuleType() const { return m_moduleType; }

  // The object lists, one per kind.
  const CPlcObjList& GetTasksList() const { return m_tasks; }
  CPlcObjList& AccessTasksList() { return m_tasks; }
  const CPlcObjList& GetFunctionsList() const { return m_functions; }
  CPlcObjList& AccessFunctionsList() { return m_functions; }
  const CPlcObjList& GetFunctionBlocksList() const { return m_functionBlocks; }
  CPlcObjList& AccessFunctionBlocksList() { return m_functionBlocks; }
  const CPlcObjList& GetProgramsList() const { return m_programs; }
  CPlcObjList& AccessProgramsList() { return m_programs; }
  // The flat list of all global variables.
  const CPlcObjList& GetGlobalVarsList() const { return m_globalVars; }
  CPlcObjList& AccessGlobalVarsList() { return m_globalVars; }
  // The same list with its variable groups.
  const CPlcGlobalVars& GetGlobalVars() const { return m_globalVars; }
  CPlcGlobalVars& AccessGlobalVars() { return m_globalVars; }
  const CPlcObjList& GetMacrosList() const { return m_macros; }
  CPlcObjList& AccessMacrosList() { return m_macros; }
  const CPlcObjList& GetStructsList() const { return m_structs; }
  CPlcObjList& AccessStructsList() { return m_structs; }
  const CPlcObjList& GetEnumsList() const { return m_enums; }
  CPlcObjList& AccessEnumsList() { return m_enums; }
  const CPlcObjList& GetSubrangesList() const { return m_subranges; }
  CPlcObjList& AccessSubrangesList() { return m_subranges; }
  const CPlcObjList& GetTypeDefsList() const { return m_typedefs; }
  CPlcObjList& AccessTypeDefsList() { return m_typedefs; }
  const CPlcObjList& GetInterfacesList() const { return m_interfaces; }
  CPlcObjList& AccessInterfacesList() { return m_interfaces; }
  const CPlcObjList& GetOperatorsList() const { return m_operators; }
  CPlcObjList& AccessOperatorsList() { return m_operators; }

  // Texts and flags.
  const CString& GetVersion() const { return m_strVersion; }
  void SetVersion(const wchar_t* version) { m_strVersion = version; }
  // The text of the file the module was loaded from (filled by the project
  // loader when empty).
  const CString& GetSourceText() const { return m_strSourceText; }
  void SetSourceText(const CString& text) { m_strSourceText = text; }
  const CString& GetDescription() const { return m_strDescription; }
  void SetDescription(const wchar_t* text) { m_strDescription = text; }
  CString GetKTRtemplateName() const { return m_strTemplateName; }
  void SetKTRtemplateName(const wchar_t* name) { m_strTemplateName = name; }
  CString GetEmbeddedFilesData() const { return m_strEmbeddedFilesData; }
  void SetEmbeddedFilesData(const wchar_t* data) { m_strEmbeddedFilesData = data; }
  bool IsHidden() const { return m_bHidden; }
  void SetHidden(bool hidden) { m_bHidden = hidden; }
  bool IsModuleOk() const { return m_bModuleOk; }
  void SetModuleOk(bool ok) { m_bModuleOk = ok; }
  void GetRealloc(bool& first, bool& second) const {
    first = m_bRealloc1;
    second = m_bRealloc2;
  }
  void SetRealloc(bool first, bool second) {
    m_bRealloc1 = first;
    m_bRealloc2 = second;
  }
  // Words kept for the host; the library only copies them.
  std::int32_t GetHostWord(int index) const { return index >= 0 && index < 4 ? m_hostWords[index] : 0; }
  void SetHostWord(int index, std::int32_t value) {
    if (index >= 0 && index < 4) m_hostWords[index] = value;
  }
  const CPlcModuleBuildSet& GetBuildSet() const { return m_buildSet; }
  CPlcModuleBuildSet& AccessBuildSet() { return m_buildSet; }
  CXMLDocument* GetWksDOM() const { return m_pWksDocument; }
  // An owned current document is destroyed first; null is allowed.
  void SetWksDOM(CXMLDocument* document, bool owned);

  // Library workspace document.
  // The name the library is shown under: the module name's file name without
  // folder and extension, with "&", "<" and ">" escaped; "NONAME" when that is
  // empty, and the translated texts for the target and standard libraries.
  CString GetImportedLibraryName() const;
  // Builds the minimal workspace document (the library folder with an entry
  // per unit, definition and variable group, in group and kind folders) and
  // installs it as the owned document. False, with the previous document
  // kept, for an empty module. Characters XML cannot hold are left out of the
  // texts (reported once); the document is built all the same.
  bool CreateMinimalLibraryWKSDOM(bool libGeneration, const wchar_t* description);
  // Appends one entry per member of the list to the folder, in list order: a
  // member with a group text goes into the folder's child folder of that
  // name, made on first use. Members of kinds without an entry are skipped.
  static void FillModuleDOMWithObjList(CXMLElement& folder, const CPlcObjList& list);
  // Appends one "binary" entry per binary blob, in the order of the binaries list.
  void FillModuleDOMWithBinaryBlobList(CXMLElement& folder) const;

  // PLCopen XML (TC6 2.00 and 2.01 read, 2.01 written; PlcModulePLCopen.cpp).
  // Fills the module from the root "project" element of a PLCopen document:
  // functions and function blocks in the order of their ladder block calls,
  // then programs, global variables, data types, unions (as structures) and
  // interfaces, each appended to the module's lists after a duplicate check;
  // a vendor project structure becomes the workspace document. Binds the
  // prefix "plcopen" to the root's namespace when the document has no
  // binding for it. True once the document has been walked; false, with an
  // internal error, when root or errors is missing.
  bool CreateFromPLCopenXML(CXMLElement& root, CPlcErrors* errors, CPlcModuleSymbols* symbols);
  // Builds and installs the workspace document from the vendor project
  // structure of the document; nothing changes when there is none.
  void PLCopenXML_ReadProjectStructure(CXMLElement& root);
  // Appends the workspace folder of one vendor "Folder" element to parent,
  // with its subfolders and then its objects, nested as in the document.
  void PLCopenXML_VisitFolder(CXMLElement parent, const CXMLElement& folder);
  // Writes the module's units, data types, global variables and interfaces
  // as a PLCopen TC6 2.01 file. The file is written as CXMLDocument::save
  // writes (under a temporary name beside it, or beside a link's target, and
  // then renamed), so a failed save leaves an earlier file as it was. True when the file has been saved; a failing XML layer
  // raises CXMLException. errors, when given, gets warning X0042 for every
  // part the format does not carry: units in languages other than IL and
  // ST, method bodies in other languages, and the outputs and in-outs of
  // method prototypes.
  bool SaveToPLCopenXML(const CPath& path, const CString& name, const CString& version, const CString& author,
                        const CString& comment, const CString& companyURL, CPlcErrors* errors = nullptr) const;

  // Objects.
  // Stores a copy in the list the copy's kind selects; methods, prototypes,
  // type descriptors and other kinds without a list are not stored, and a copy
  // that its list refuses is destroyed.
  void AddObject(CPlcObject* object);
  void AddObjects(CPlcObjList* list);
  // The first object of that name among the lists whose kind bit is in the
  // mask (tasks, functions, function blocks, programs, global variables,
  // macros, structures, enumerations, subranges, typedefs, interfaces).
  CPlcObject* Find(const CPlcIdent& name, unsigned long kindMask) const;
  bool IsEmpty() const;
  // Empties the lists, destroying their objects; nothing else changes.
  void Reset();
  void SetAllReadOnly(bool readOnly);
  void SetAllHidden(bool hidden);
  // Replaces the content of out (a reference list) with the RETAIN global variables.
  void GetRetainVariables(CPlcObjList& out) const;
  // Moves the other module's objects (not its operators) after (append) or
  // before this module's; then its forced allocations and build set.
  void Merge(CPlcModule& other, bool append);
  int CompareModule(const CPlcModule& other, enuCompareType type, std::list<CCompareDiffItem>& items) const;

  // Tasks and their programs.
  CPlcTask* AddProgramToTask(const wchar_t* program, const wchar_t* task);
  CPlcTask* RemoveProgramFromTask(const wchar_t* program, const wchar_t* task);
  bool RemoveAllProgramsFromTask(CPlcTask* task);
  CPlcTask* MoveTaskProgram(const wchar_t* program, const wchar_t* task, bool towardFront);
  void RemoveAllPrgFromAllTasks();

  // Forced allocations: objects the build must take in.
  void AddForcedAllocation(const CPlcIdent& name);
  void AddForcedAllocation(CPlcModule* other);
  // Appends (out is not emptied) every recorded object of a kind in the mask;
  // out must be a reference list.
  void GetForcedAllocation(CPlcObjList& out, unsigned long kindMask) const;
  const std::map<CPlcIdent, CPlcObject*>& GetForcedAllocations() const { return m_forcedAllocations; }

  // Binary objects.
  void AddBinary(const CString& name, const CString& identifier, const CString& processor,
                 const unsigned char* code, unsigned long size, const std::vector<CPlcBinaryVariable>& globals,
                 const std::map<CString, int>& functionOffsets, int textOffset, int textSize, int rodataOffset,
                 int rodataSize, int dataOffset, int dataSize, int bssSize);
  void AddBinary(std::shared_ptr<CPlcBinaryBlob> blob);
  void AddBinaries(const std::vector<std::shared_ptr<CPlcBinaryBlob>>& blobs, const CString& processor);
  void ClearBinaries();
  const std::vector<std::shared_ptr<CPlcBinaryBlob>>& GetBinariesList() const { return m_binaries; }
  std::vector<std::shared_ptr<CPlcBinaryBlob>>& AccessBinariesList() { return m_binaries; }
  // The invalid address when the name is not recorded.
  CPlcAddrBase FindBinaryGlobalVarAddress(const CString& name) const;

  // Data-block aliases and application data blocks.
  const std::map<CString, DataBlockAliasTranslationData>& GetDatablockAliases() const { return m_datablockAliases; }
  void SetDatablockAliases(const std::map<CString, DataBlockAliasTranslationData>& aliases);
  void AddApplicationDataBlock(const CPlcApplicationDB& block) { m_applicationDBs.push_back(block); }
  const std::vector<CPlcApplicationDB>& GetApplicationDBTable() const { return m_applicationDBs; }
  const CPlcAddrOffset& GetApplicationDBTableOffset() const { return m_applicationDBTableOffset; }
  void SetApplicationDBTableOffset(CPlcAddrOffset offset) { m_applicationDBTableOffset = offset; }

  // Code buffers.
  // Destroys the current main buffer (when this module created it) and makes a new one.
  CPlcCodeBuffer* CreateMainCodeBuffer();
  CPlcCodeBuffer* CreateAuxCodeBuffer();
  const CPlcCodeBuffer* GetMainCodeBuffer(bool allowNull) const;
  unsigned long GetNumAuxiliaryCodeBuffers() const { return static_cast<unsigned long>(m_auxBuffers.size()); }
  const CPlcCodeBuffer* GetAuxiliaryCodeBuffer(unsigned long index, bool flag) const;

 private:
  // A code buffer and whether this module created it (and so releases it).
  struct CodeBufferSlot {
    CPlcCodeBuffer* buffer = nullptr;
    bool owned = false;
  };
  void ReleaseCodeBuffers();
  void CopyFrom(const CPlcModule& other);
  void RecordBinaryVariables(const CPlcBinaryBlob& blob);
  CPlcTask* FindTask(const wchar_t* name) const;
  void ClearProgramOwner(const CPlcIdent& program);

 private:
  // Owning lists without unique names and without a list name.
  CPlcObjList m_tasks;
  CPlcObjList m_functions;
  CPlcObjList m_functionBlocks;
  CPlcObjList m_programs;
  CPlcGlobalVars m_globalVars;
  CPlcObjList m_macros;
  CPlcObjList m_structs;
  CPlcObjList m_enums;
  CPlcObjList m_subranges;
  CPlcObjList m_typedefs;
  CPlcObjList m_interfaces;
  CPlcObjList m_operators;
  PlcModuleType m_moduleType;
  CString m_strName;
  std::int32_t m_hostWords[4] = {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0};
  CPlcModuleBuildSet m_buildSet;
  CodeBufferSlot m_mainBuffer;
  std::vector<CodeBufferSlot> m_auxBuffers;
  std::map<CPlcIdent, CPlcObject*> m_forcedAllocations;  // not owned
  bool m_bRealloc1 = false;
  bool m_bRealloc2 = false;
  bool m_bHidden = false;
  CString m_strTemplateName;
  CString m_strVersion = L"1.0.0";
  CString m_strDescription;
  CString m_strSourceText;
  CString m_strEmbeddedFilesData;
  bool m_bModuleOk = false;
  CXMLDocument* m_pWksDocument = nullptr;
  bool m_bWksDocumentOwned = false;
  std::vector<std::shared_ptr<CPlcBinaryBlob>> m_binaries;
  std::map<CString, CPlcAddrBase> m_binaryVarAddresses;
  std::map<CString, DataBlockAliasTranslationData> m_datablockAliases;
  std::vector<CPlcApplicationDB> m_applicationDBs;
  CPlcAddrOffset m_applicationDBTableOffset;
};
