#pragma once
// Base class of every object of the project model: kind, name, texts, flags,
// version, address, source reference, owner and owning list; the virtual
// compare, copy, visit, rename and tooltip operations; the kind tables, the
// object identifiers (SIDs) and links that messages carry, and the keyword
// tables behind name checks.

#include <list>
#include <memory>
#include <utility>
#include <vector>

#include "core/CompareDiff.h"
#include "core/PlcAddr.h"
#include "core/PlcIdent.h"
#include "platform/CString.h"
#include "platform/NumericVersion.h"
#include "platform/SourceRef.h"

class CPlcObjList;
class CPlcProgram;
class CPlcFunctionBlock;
class CPlcFunction;
class CPlcMethod;
class CPlcMethodPrototype;
class CPlcInterface;
class CPlcVar;
class CPlcAccumulator;
class CPlcVarGroup;
class CPlcTypeDef;
class CPlcSubrange;
class CPlcStruct;
class CPlcEnum;
class CPlcMacro;
class CPlcLabel;
class CPlcTask;
class CPlcType;
class CPlcOprRef;
class CPlcIndexRef;
class CPlcOperator;
class CPlcInstr;
class CPlcIECDeclaration;
class CXMLDocument;
class CXMLElement;

namespace plc {
class CPlcObjectVisitor;
}

// The kind of an object, one bit per kind.
enum enuPLCObjType : int {
  PLCOBJ_NULL = 0,
  PLCOBJ_REFERENCE = 1,
  PLCOBJ_VAR = 2,
  PLCOBJ_CONST = 4,
  PLCOBJ_PROGRAM = 8,
  PLCOBJ_INSTR = 16,
  PLCOBJ_LABEL = 32,
  PLCOBJ_FB = 64,
  PLCOBJ_FUNCTION = 128,
  PLCOBJ_TASK = 256,
  PLCOBJ_OPERATOR = 512,
  PLCOBJ_TYPE = 1024,
  PLCOBJ_MACRO = 2048,
  PLCOBJ_ENUM = 4096,
  PLCOBJ_STRUCT = 8192,
  PLCOBJ_SUBRANGE = 16384,
  PLCOBJ_TYPEDEF = 32768,
  PLCOBJ_INDEXREF = 0x10000,
  PLCOBJ_METHOD = 0x20000,
  PLCOBJ_INTERFACE = 0x40000,
  PLCOBJ_METHODPROTOTYPE = 0x80000,
  PLCOBJ_VARGROUP = 0x100000,
};

// The language of a unit's body.
enum TYSOURCE : int {
  TYSOURCE_UNSET = -1,
  TYSOURCE_IL = 0,
  TYSOURCE_FBD = 1,
  TYSOURCE_LD = 2,
  TYSOURCE_ST = 3,
  TYSOURCE_SFC = 4,
  TYSOURCE_LD2 = 5,
  TYSOURCE_EMBEDDED = 6,
  TYSOURCE_BINARY = 7,
  TYSOURCE_ABSTRACT = 8,
};

// Keyword tables.
enum TYKEYWD : int {
  TYKEYWD_FBD = 0,
  TYKEYWD_ST = 1,
  TYKEYWD_ST_EXT = 2,
  TYKEYWD_SFC = 3,
  TYKEYWD_DECL = 4,
};

// The parts of a PLC link ("P:MAIN:PROG#12!").
struct CPLCLinkInfo {
  enuPLCObjType type = PLCOBJ_NULL;
  CString module;
  CString path;
  CString name;  // the last dot-separated part of the path
  int line = 0;
  CString codeRef;
  bool header = false;
};

// What the base reads of the unit classes (programs and the classes derived
// from them) for paths, SIDs and tooltips. The unit classes install them; an
// unset entry means that part is not available (no SFC parent, no prototype line).
struct CPlcUnitServices {
  // The source language of an object of a POU kind.
  TYSOURCE (*pfnSourceType)(const CPlcObject& unit) = nullptr;
  // The prototype text of a function, method or method prototype.
  CString (*pfnPrototypeString)(const CPlcObject& function) = nullptr;
};

class CPlcObject {
  friend class CPlcObjList;
  // Keeps a unit's finished instructions in a compact form and makes them again.
  friend class CPlcCodeStore;

 public:
  CPlcObject();
  CPlcObject(const CPlcObject& other);
  // Copies everything but the group text; the copy belongs to no list.
  CPlcObject& operator=(const CPlcObject& other);

  // Virtual operations, in table order.
  virtual ~CPlcObject();
  virtual int Compare(const CPlcObject& other, enuCompareType type, std::list<CCompareDiffField>& fields,
                      std::list<CCompareDiffItem>& items) const;
  virtual CPlcObject* CreateCopy() const = 0;
  virtual void Accept(plc::CPlcObjectVisitor& visitor);
  virtual void SetName(const wchar_t* name);
  virtual void SetName(const CPlcIdent& name);
  virtual CString GetTooltipInfo() const;
  virtual void SetReadOnly(bool readOnly);
  virtual bool IsEncoded() const;
  virtual void SetExcludeFromBuild(bool exclude);
  virtual bool GetExcludeFromBuild() const;
  virtual void SetExcludeFromBuildIfNotDefString(const wchar_t* symbol);
  virtual const CString& GetExcludeFromBuildIfNotDefString() const;
  virtual void GetAllChildrenObjects(CPlcObjList& target, bool recursive);

  // Accessors.
  const CPlcIdent& GetName() const { return m_name; }
  enuPLCObjType GetObjectType() const { return m_type; }
  const CSourceRef& GetSourceRef() const { return m_sourceRef; }
  CSourceRef& AccessSourceRef() { return m_sourceRef; }
  void SetSourceRef(const CSourceRef& ref);
  const CString& GetDescription() const { return RareParts().description; }
  void SetDescription(const wchar_t* text) {
    if (HasRareParts() || (text && *text)) AccessRareParts().description = text;
  }
  void SetDescription(const CString& text) {
    if (HasRareParts() || !text.IsEmpty()) AccessRareParts().description = text;
  }
  const CString& GetGroup() const { return RareParts().group; }
  void SetGroup(const wchar_t* text) {
    if (HasRareParts() || (text && *text)) AccessRareParts().group = text;
  }
  void SetGroup(const CString& text) {
    if (HasRareParts() || !text.IsEmpty()) AccessRareParts().group = text;
  }
  CPlcObject* GetOwner() const { return m_pOwner; }
  void SetOwner(CPlcObject* owner) { m_pOwner = owner; }
  const CNumericVersion& GetVersion() const { return RareParts().version; }
  CNumericVersion& AccessVersion() { return AccessRareParts().version; }
  void SetVersion(const CNumericVersion& version) { AccessRareParts().version = version; }
  bool IsReadOnly() const { return m_bReadOnly; }
  bool IsHidden() const { return m_bHidden; }
  void SetHidden(bool hidden) { m_bHidden = hidden; }
  CString GetTitle() const { return RareParts().title; }
  void SetTitle(const wchar_t* title) {
    if (HasRareParts() || (title && *title)) AccessRareParts().title = title;
  }
  void SetTitle(const CString& title) {
    if (HasRareParts() || !title.IsEmpty()) AccessRareParts().title = title;
  }
  CPlcObject* GetSourceObject() const { return RareParts().sourceObject; }
  void SetSourceObject(CPlcObject* source) {
    if (HasRareParts() || source != nullptr) AccessRareParts().sourceObject = source;
  }
  CPlcObjList* GetParentList() const { return m_pParentList; }
  // Called by owning lists only. Refuses (and reports) a second owning list
  // or a reference list; null clears.
  void SetParentList(CPlcObjList* list);
  // The source name of the object's own source reference.
  CString GetModuleName() const { return m_sourceRef.GetSourceName(); }
  const CPlcAddr& GetAddr() const { return RareParts().addr; }
  CPlcAddr& AccessAddr() { return AccessRareParts().addr; }
  void SetAddr(const CPlcAddr& addr) { AccessRareParts().addr.Copy(addr); }

  // Formats the name printf-style and sets it through SetName.
  template <typename... A>
  void FormatName(const wchar_t* fmt, const A&... args) {
    CString text;
    text.Format(fmt, args...);
    SetName(CPlcIdent(text.GetString()));
  }

  CString& TypeName(CString& out) const;
  // The description with line feeds, carriage returns and tabs as blanks.
  CString GetSingleLineDescription() const;

  // Object paths, identifiers and links.
  CString GetFullObjPath() const;
  CString GetObjectSID(const CSourceRef* ref = nullptr) const;
  CString GetPLCLink(const CSourceRef& ref) const;
  static CString MakeObjectSID(enuPLCObjType type, const wchar_t* module, const wchar_t* path);
  static CPLCLinkInfo ParsePLCLink(const wchar_t* link);

  // Kind tables.
  static CString GetSIDTypeFromObjType(enuPLCObjType type);
  static enuPLCObjType GetObjTypeFromSIDType(const wchar_t* prefix);
  static CString GetNameFromObjType(enuPLCObjType type);
  static const wchar_t* GetTypeNameText(enuPLCObjType type);
  static bool IsPOUType(enuPLCObjType type);
  static bool IsDefinitionType(enuPLCObjType type);

  // Keywords and name comparison under the identifier switches.
  static const wchar_t* const* GetKeywords(TYKEYWD table);
  static bool IsKeyword(const CString& text);
  static bool CompareStrings(const wchar_t* a, const wchar_t* b);
  static void CaseTransformString(CString& text);

  // Kind tests (members, and statics that are false for a null object).
  bool IsPOU() const { return IsPOUType(m_type); }
  bool IsDefinition() const { return IsDefinitionType(m_type); }
  bool IsProgram() const { return m_type == PLCOBJ_PROGRAM; }
  bool IsFunctionBlock() const { return m_type == PLCOBJ_FB; }
  bool IsFunction() const { return m_type == PLCOBJ_FUNCTION; }
  bool IsMethod() const { return m_type == PLCOBJ_METHOD; }
  bool IsMethodPrototype() const { return m_type == PLCOBJ_METHODPROTOTYPE; }
  bool IsInterface() const { return m_type == PLCOBJ_INTERFACE; }
  bool IsVar() const { return m_type == PLCOBJ_VAR; }
  bool IsConst() const { return m_type == PLCOBJ_CONST; }
  bool IsTypedef() const { return m_type == PLCOBJ_TYPEDEF; }
  bool IsSubrange() const { return m_type == PLCOBJ_SUBRANGE; }
  bool IsStruct() const { return m_type == PLCOBJ_STRUCT; }
  bool IsEnum() const { return m_type == PLCOBJ_ENUM; }
  bool IsMacro() const { return m_type == PLCOBJ_MACRO; }
  bool IsLabel() const { return m_type == PLCOBJ_LABEL; }
  bool IsVarGroup() const { return m_type == PLCOBJ_VARGROUP; }
  bool IsTask() const { return m_type == PLCOBJ_TASK; }
  bool IsOperator() const { return m_type == PLCOBJ_OPERATOR; }
  bool IsInstruction() const { return m_type == PLCOBJ_INSTR; }
  bool IsSourceReference() const { return m_type == PLCOBJ_REFERENCE; }
  bool IsIndexReference() const { return m_type == PLCOBJ_INDEXREF; }
  bool IsStandardType() const { return m_type == PLCOBJ_TYPE; }
  bool IsGlobalVar() const { return IsVar() && m_pOwner == nullptr; }
  bool IsLocalVar() const { return IsVar() && m_pOwner != nullptr && m_pOwner->IsPOU(); }
  bool IsEnumElement() const { return IsVar() && m_pOwner != nullptr && m_pOwner->IsEnum(); }
  bool IsStructElement() const { return IsVar() && m_pOwner != nullptr && m_pOwner->IsStruct(); }
  bool HasImagesSupport() const {
    return m_type == PLCOBJ_FB || m_type == PLCOBJ_FUNCTION || m_type == PLCOBJ_VARGROUP;
  }
  bool HasSFCParent() const;

#define RK_PLCOBJ_STATIC_TEST(name) \
  static bool name(const CPlcObject* o) { return o != nullptr && o->name(); }
  RK_PLCOBJ_STATIC_TEST(IsPOU)
  RK_PLCOBJ_STATIC_TEST(IsDefinition)
  RK_PLCOBJ_STATIC_TEST(IsProgram)
  RK_PLCOBJ_STATIC_TEST(IsFunctionBlock)
  RK_PLCOBJ_STATIC_TEST(IsFunction)
  RK_PLCOBJ_STATIC_TEST(IsMethod)
  RK_PLCOBJ_STATIC_TEST(IsMethodPrototype)
  RK_PLCOBJ_STATIC_TEST(IsInterface)
  RK_PLCOBJ_STATIC_TEST(IsVar)
  RK_PLCOBJ_STATIC_TEST(IsConst)
  RK_PLCOBJ_STATIC_TEST(IsTypedef)
  RK_PLCOBJ_STATIC_TEST(IsSubrange)
  RK_PLCOBJ_STATIC_TEST(IsStruct)
  RK_PLCOBJ_STATIC_TEST(IsEnum)
  RK_PLCOBJ_STATIC_TEST(IsMacro)
  RK_PLCOBJ_STATIC_TEST(IsLabel)
  RK_PLCOBJ_STATIC_TEST(IsVarGroup)
  RK_PLCOBJ_STATIC_TEST(IsTask)
  RK_PLCOBJ_STATIC_TEST(IsOperator)
  RK_PLCOBJ_STATIC_TEST(IsInstruction)
  RK_PLCOBJ_STATIC_TEST(IsSourceReference)
  RK_PLCOBJ_STATIC_TEST(IsIndexReference)
  RK_PLCOBJ_STATIC_TEST(IsStandardType)
  RK_PLCOBJ_STATIC_TEST(IsGlobalVar)
  RK_PLCOBJ_STATIC_TEST(IsLocalVar)
  RK_PLCOBJ_STATIC_TEST(IsEnumElement)
  RK_PLCOBJ_STATIC_TEST(IsStructElement)
  RK_PLCOBJ_STATIC_TEST(HasImagesSupport)
  RK_PLCOBJ_STATIC_TEST(HasSFCParent)
#undef RK_PLCOBJ_STATIC_TEST

  // Checked casts: the object itself when its kind is exactly the one named,
  // else null. They are templates only so that the target class need not be
  // complete here; call them without arguments (obj->GetAsVar()), with the
  // target class's header included.
#define RK_PLCOBJ_CAST(name, Target, test)                                                          \
  template <class T = Target>                                                                       \
  T* name() {                                                                                       \
    return test() ? static_cast<T*>(this) : nullptr;                                                \
  }                                                                                                 \
  template <class T = Target>                                                                       \
  const T* name() const {                                                                           \
    return test() ? static_cast<const T*>(this) : nullptr;                                          \
  }                                                                                                 \
  template <class T = Target>                                                                       \
  static T* name(CPlcObject* o) {                                                                   \
    return o ? o->template name<T>() : nullptr;                                                     \
  }                                                                                                 \
  template <class T = Target>                                                                       \
  static const T* name(const CPlcObject* o) {                                                       \
    return o ? o->template name<T>() : nullptr;                                                     \
  }
  RK_PLCOBJ_CAST(GetAsProgram, CPlcProgram, IsProgram)
  RK_PLCOBJ_CAST(GetAsFunctionBlock, CPlcFunctionBlock, IsFunctionBlock)
  RK_PLCOBJ_CAST(GetAsFunction, CPlcFunction, IsFunction)
  RK_PLCOBJ_CAST(GetAsMethod, CPlcMethod, IsMethod)
  RK_PLCOBJ_CAST(GetAsMethodPrototype, CPlcMethodPrototype, IsMethodPrototype)
  RK_PLCOBJ_CAST(GetAsPOU, CPlcProgram, IsPOU)
  RK_PLCOBJ_CAST(GetAsVar, CPlcVar, IsVar)
  RK_PLCOBJ_CAST(GetAsGlobalVar, CPlcVar, IsGlobalVar)
  RK_PLCOBJ_CAST(GetAsVarGroup, CPlcVarGroup, IsVarGroup)
  RK_PLCOBJ_CAST(GetAsTypedef, CPlcTypeDef, IsTypedef)
  RK_PLCOBJ_CAST(GetAsSubrange, CPlcSubrange, IsSubrange)
  RK_PLCOBJ_CAST(GetAsStruct, CPlcStruct, IsStruct)
  RK_PLCOBJ_CAST(GetAsEnum, CPlcEnum, IsEnum)
  RK_PLCOBJ_CAST(GetAsInterface, CPlcInterface, IsInterface)
  RK_PLCOBJ_CAST(GetAsMacro, CPlcMacro, IsMacro)
  RK_PLCOBJ_CAST(GetAsLabel, CPlcLabel, IsLabel)
  RK_PLCOBJ_CAST(GetAsTask, CPlcTask, IsTask)
  RK_PLCOBJ_CAST(GetAsStandardType, CPlcType, IsStandardType)
  RK_PLCOBJ_CAST(GetAsSourceReference, CPlcOprRef, IsSourceReference)
  RK_PLCOBJ_CAST(GetAsIndexReference, CPlcIndexRef, IsIndexReference)
  RK_PLCOBJ_CAST(GetAsOperator, CPlcOperator, IsOperator)
  RK_PLCOBJ_CAST(GetAsInstruction, CPlcInstr, IsInstruction)
#undef RK_PLCOBJ_CAST

  // Every variable has kind 2, so the accumulator is told apart by its class.
  template <class T = CPlcAccumulator>
  T* GetAsAccumulator() {
    return IsVar() ? dynamic_cast<T*>(this) : nullptr;
  }
  template <class T = CPlcAccumulator>
  const T* GetAsAccumulator() const {
    return IsVar() ? dynamic_cast<const T*>(this) : nullptr;
  }
  template <class T = CPlcAccumulator>
  static T* GetAsAccumulator(CPlcObject* o) {
    return o ? o->template GetAsAccumulator<T>() : nullptr;
  }

  // PLCopen XML: the description as a documentation element, the block with
  // the declaration text, and the exclude-from-build block.
  // The description from the text of the documentation element's first child
  // element, trimmed; an empty handle (or no child element) leaves it.
  void SetPLCOpenImportDocum(const CXMLElement& documentation);
  // Appends a documentation element to parent; nothing for an empty description.
  void SetPLCOpenExportDocum(CXMLDocument& document, const CXMLElement& parent) const;
  // A "data" element holding the declaration text in an "iecDecl" CDATA section; not attached.
  static CXMLElement GetExportIecDeclarationPLCOpenXML(const CPlcIECDeclaration& declaration,
                                                       CXMLDocument& document);
  // Appends the "excludeFromBuild" element to parent, or to a new bare "data"
  // element when parent is empty; returns the element that received it.
  CXMLElement WriteExcludeFromBuildPLCOpenXML(CXMLDocument& document, const CXMLElement& parent) const;
  // Both exclude-from-build fields from "./plcopen:excludeFromBuild" (direct)
  // or "./plcopen:addData/plcopen:data/plcopen:excludeFromBuild"; absent: not
  // excluded, empty condition.
  void ReadExcludeFromBuildPLCOpenXML(const CXMLElement& element, bool direct);

  // What the base reads of the unit classes. It starts out as
  // DefaultUnitServices, which the unit classes define (core/PlcProgram.cpp);
  // tests may install others.
  static void InstallUnitServices(const CPlcUnitServices& services);
  static const CPlcUnitServices& GetUnitServices();
  static CPlcUnitServices DefaultUnitServices();

 protected:
  void SetObjectType(enuPLCObjType type) { m_type = type; }
  // The source language of an owner of a POU kind (TYSOURCE_UNSET when unknown).
  static TYSOURCE SourceTypeOf(const CPlcObject& unit);

  // The parts that most objects (instructions, operands, constants) leave
  // at their defaults live apart, made on the first change; until then the
  // readers see the defaults.
  struct CRareParts {
    CPlcAddr addr;
    CString description;
    CString group;
    CNumericVersion version;
    CString title;
    CString excludeFromBuildIfNotDef;
    CPlcObject* sourceObject = nullptr;
  };
  static const CRareParts& DefaultRareParts();
  // A derived class's own parts that most of its objects leave empty, kept in
  // the side block beside the rare parts, so that they take no word of the
  // object itself. The base neither copies nor reads them; it destroys them
  // with the object.
  struct CDerivedParts {
    virtual ~CDerivedParts() = default;
  };
  CDerivedParts* DerivedParts() const { return m_pSide ? m_pSide->derived.get() : nullptr; }
  // Replaces the parts (null drops them).
  void SetDerivedParts(std::unique_ptr<CDerivedParts> parts);
  std::unique_ptr<CDerivedParts> TakeDerivedParts() {
    return m_pSide ? std::move(m_pSide->derived) : std::unique_ptr<CDerivedParts>();
  }
  bool HasRareParts() const { return m_pSide && m_pSide->rare; }
  const CRareParts& RareParts() const { return HasRareParts() ? *m_pSide->rare : DefaultRareParts(); }
  CRareParts& AccessRareParts();

  CSourceRef m_sourceRef;
  CPlcObject* m_pOwner;
  CPlcIdent m_name;
  CPlcObjList* m_pParentList;

 private:
  // The rare parts and the nodes of the reference lists that hold this
  // object (one entry per node), so that they re-key it when it is renamed
  // and drop it when it is destroyed. The nodes are kept by CPlcObjList and
  // never copied. Most objects have neither: one pointer stands for both,
  // and the block is made with the first of them.
  using ReferenceEntry = std::pair<CPlcObjList*, std::list<CPlcObject*>::const_iterator>;
  struct CSideParts {
    std::unique_ptr<CRareParts> rare;
    std::vector<ReferenceEntry> referenceNodes;
    std::unique_ptr<CDerivedParts> derived;
  };
  std::unique_ptr<CSideParts> m_pSide;

  // The reference nodes of the object, seen through its side block.
  class CReferenceNodes {
   public:
    using Entry = ReferenceEntry;
    using Entries = std::vector<Entry>;
    explicit CReferenceNodes(std::unique_ptr<CSideParts>& side) : m_side(side) {}
    bool empty() const { return !m_side || m_side->referenceNodes.empty(); }
    Entries::iterator begin() { return m_side ? m_side->referenceNodes.begin() : Entries::iterator(); }
    Entries::iterator end() { return m_side ? m_side->referenceNodes.end() : Entries::iterator(); }
    const Entry& back() const { return m_side->referenceNodes.back(); }
    void pop_back() { m_side->referenceNodes.pop_back(); }
    void emplace_back(CPlcObjList* list, std::list<CPlcObject*>::const_iterator node) {
      if (!m_side) m_side = std::make_unique<CSideParts>();
      m_side->referenceNodes.emplace_back(list, node);
    }
    void erase(Entries::iterator it) { m_side->referenceNodes.erase(it); }
    template <typename Pred>
    void erase_if(Pred pred) {
      if (m_side) std::erase_if(m_side->referenceNodes, pred);
    }

   private:
    std::unique_ptr<CSideParts>& m_side;
  };
  CReferenceNodes ReferenceNodes() { return CReferenceNodes(m_pSide); }
  // SetName for an object that a list holds or may hold: the lists file it anew.
  void SetListedName(const CPlcIdent& name);

 protected:
  // The kind and the flags come last, packed into one 32-bit word (every
  // kind fits in 24 bits), so that a derived class's first 32-bit field
  // takes the rest of the base's last eight bytes. derivedBits are five bits
  // of that word for a derived class's own flags.
  enuPLCObjType m_type : 24;
  bool m_bReadOnly : 1;
  bool m_bHidden : 1;
  bool m_bExcludeFromBuild : 1;
  unsigned char m_derivedBits : 5;
};
