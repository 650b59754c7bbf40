#pragma once
// Symbol scopes of a build: per object kind, the object lists of every
// module taking part; the scope of one unit at a time; and the resolution of
// names and dotted access paths (with THIS and SUPER) through variables,
// structure members, function block members, methods and interface prototypes.

#include <vector>

#include "core/PlcIdent.h"
#include "core/PlcObjList.h"
#include "core/PlcObject.h"
#include "core/SymbolContext.h"

class CPlcModule;
class CPlcFunctionBlock;
class CPlcInterface;

// The registered object lists, one entry per role, in registration order.
struct CPlcObjectClassLists {
  std::vector<const CPlcObjList*> functions;
  std::vector<const CPlcObjList*> functionBlocks;
  std::vector<const CPlcObjList*> programs;
  std::vector<const CPlcObjList*> globalVars;
  std::vector<const CPlcObjList*> macros;
  std::vector<const CPlcObjList*> structs;
  std::vector<const CPlcObjList*> enums;
  std::vector<const CPlcObjList*> subranges;
  std::vector<const CPlcObjList*> typedefs;
  std::vector<const CPlcObjList*> interfaces;
  std::vector<const CPlcObjList*> operators;
  std::vector<CPlcModule*> modules;

  // The entry of a kind, null for a kind without one.
  std::vector<const CPlcObjList*>* ForKind(enuPLCObjType kind);
  const std::vector<const CPlcObjList*>* ForKind(enuPLCObjType kind) const;
};

// Error codes of path resolution.
enum PlcSymbolPathError : int {
  SYMPATH_OK = 0,
  SYMPATH_NOT_FOUND = 1,       // a name is not found
  SYMPATH_NO_MEMBERS = 2,      // an element follows an object without members
  SYMPATH_THIS_SUPER = 3,      // THIS or SUPER misused
  SYMPATH_SUPER_NO_BASE = 4,   // SUPER in a block that extends nothing
  SYMPATH_SUPER_UNKNOWN = 5,   // SUPER whose base block is not registered
  SYMPATH_SYNTAX = 6,          // the path is malformed
};

class CPlcModuleSymbols {
  // The build's preprocessor and the translators resolve paths directly.
  friend class CPlcModulePreprocessor;
  friend class CPlcSTPreprocess;
  friend class CPlcFBDPreprocess;
  friend class CPlcLD2Preprocess;
  friend class CPlcSFCPreprocess;
  // The ST parse handlers resolve callees, instances and index operands.
  friend class CPPlcSTExpression;
  friend class CPPlcSTSubProg;

 public:
  CPlcModuleSymbols();
  CPlcModuleSymbols(CPlcModule* module, bool strictExternals, bool programsVisible);
  // The copy refers to the other's context and table without owning them;
  // only the source releases them.
  CPlcModuleSymbols(const CPlcModuleSymbols& other);
  CPlcModuleSymbols& operator=(const CPlcModuleSymbols& other);
  ~CPlcModuleSymbols();

  void AddPlcModule(CPlcModule* module, bool strict);
  void AddPlcObjectList(CPlcObjList* list, enuPLCObjType kind, bool strict);
  CPlcModule* GetPlcModule(int index) const;
  // Drops the scope and every registration; the switches stay.
  void Reset();

  bool GetStrictExternals() const { return m_bStrictExternals; }
  bool GetProgramsVisible() const { return m_bProgramsVisible; }
  CSymbolContext& AccessContext() { return *m_pContext; }
  const CSymbolContext& GetContext() const { return *m_pContext; }
  CPlcObject* GetCurrentObject() const { return m_pCurrentObject; }

  // Sets up the scope of a unit (or the plain global scope for null or a non-unit).
  bool SetPlcObjectContext(CPlcObject* unit);

  CPlcObject* GetTopObject(const wchar_t* path, int* error);
  // A new reference list with one object per path element (the caller owns
  // it), or null when the path does not resolve.
  CPlcObjList* GetObjectPath(const wchar_t* path, int* error);
  CPlcObject* GetTopBaseObject(const wchar_t* path, CPlcObject* start, int* error);

  // A block's variable or method, climbing its EXTENDS chain (stops on a cycle).
  CPlcObject* ResolveFBVariable(const CPlcIdent& name, CPlcFunctionBlock* fb) const;
  CPlcObject* ResolveFBMethod(const CPlcIdent& name, CPlcFunctionBlock* fb) const;

  // A name among all registered lists of one kind, in a scope of its own.
  CPlcObject* ObjectClassSearch(const wchar_t* name, enuPLCObjType kind);
  // A name among the definitions, operators, global variables and (when
  // asked) programs of every registered module.
  CPlcObject* GlobalSearch(const wchar_t* name, bool withPrograms) const;
  // out (a reference list) receives every registered list of the kind.
  CPlcObjList& GetObjectClassList(CPlcObjList& out, enuPLCObjType kind) const;

 private:
  CPlcObject* ResolveObjectPath(const wchar_t* path, CPlcObjList* elements, CPlcObject* start, int* error) const;
  CPlcObject* GetBaseObject(CPlcObject* object, int* error) const;
  // The block that the EXTENDS name of fb names among the registered blocks.
  CPlcFunctionBlock* FindBaseBlock(const CPlcFunctionBlock& fb) const;
  CPlcObject* FindInKind(const std::vector<const CPlcObjList*>& lists, const CPlcIdent& name) const;
  // Whether a search in a scope of its own may ask the lists themselves.
  bool CanSearchListsDirectly() const;
  // Adds the in-outs, inputs, outputs and variables of fb and of every block
  // of its EXTENDS chain; stops on a cycle.
  void AddBlockChain(const CPlcFunctionBlock& fb, bool withVariables) const;
  void AddGlobals(const std::vector<const CPlcObjList*>& lists) const;
  void ReleaseParts();

  bool m_bStrictExternals;
  bool m_bProgramsVisible;
  CSymbolContext* m_pContext;
  CPlcObject* m_pCurrentObject;
  CPlcObjectClassLists* m_pClassLists;
  // A copy refers to the parts of its source without owning them.
  bool m_bOwnsContext;
  bool m_bOwnsClassLists;
};
