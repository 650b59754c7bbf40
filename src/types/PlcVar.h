#pragma once
// One variable of the project model: a member of a unit's variable lists, of
// a global variable group or of a structure, or an element of an
// enumeration. It carries its type, array dimensions, attribute, class,
// direct address and initial value, and the flags the translators set on the
// variables they generate.

#include <cstddef>
#include <list>
#include <memory>
#include <string>

#include "core/PlcIdent.h"
#include "core/PlcObject.h"
#include "core/StdList.h"
#include "platform/CString.h"
#include "platform/SourceRef.h"
#include "types/LocVar.h"
#include "types/PlcInit.h"
#include "types/PlcType.h"
#include "types/VarDims.h"

class CPlcVarGroup;
class CXMLElement;
class CXMLDocument;
class CPlcErrors;
class CPlcModule;

namespace parser {
class CParserDeclVariable;
class CParserDeclType;
}  // namespace parser

// Variable class.
enum CLASSVAR {
  CLASSVAR_LOCAL = 0,  // local, or global without an owner
  CLASSVAR_INPUT = 1,
  CLASSVAR_OUTPUT = 2,
  CLASSVAR_INOUT = 3,
  CLASSVAR_EXTERNAL = 4,
  CLASSVAR_RESULT = 5,
  CLASSVAR_THIS = 6,
  CLASSVAR_SUPER = 7,
};

// Variable attribute.
enum ATTVAR {
  ATTVAR_NONE = 0,
  ATTVAR_RETAIN = 1,
  ATTVAR_CONSTANT = 2,
};

// Bit access of a variable: -1 none, 0..99 a constant bit index, 100 an index
// given by a variable.
typedef int BITACCESSVAR;
constexpr BITACCESSVAR BITACCESS_NONE = -1;
constexpr BITACCESSVAR BITACCESS_VARIABLE = 100;

class CPlcVar : public CPlcObject {
  // Class, attribute and flags come first, packed into one 32-bit word, so
  // that they take the rest of the base's last eight bytes.
  ATTVAR m_attr : 8 = ATTVAR_NONE;
  CLASSVAR m_class : 8 = CLASSVAR_LOCAL;
  bool m_bTemp : 1 = false;
  bool m_bTypePromotion : 1 = false;
  bool m_bDirect : 1 = false;
  bool m_bAccumulator : 1 = false;
  bool m_bHasImageVar : 1 = false;
  bool m_bImageVar : 1 = false;
  bool m_bVarIO : 1 = false;
  bool m_bVarIORetain : 1 = false;
  bool m_bInRename : 1 = false;

 public:
  // Set on a compiler temporary whose type is still to be inferred from its
  // dependencies (the graphical translators read it).
  bool bInferType : 1 = false;
  // Set directly by the translators on the temporaries whose type is fixed later.
  bool bTypePending_ : 1 = false;

  // Result of the assignment checks: the target is the variable the check is
  // called on, the source its argument. The host words and ranks them.
  enum TypeCompare {
    TC_OK = 0,
    TC_NARROWING = 1,               // the source is wider (also LTIME into TIME and the like)
    TC_SIGNED_TO_UNSIGNED = 2,      // same width
    TC_UNSIGNED_TO_SIGNED = 3,      // same width
    TC_REAL_INT = 4,                // real into integer, or an integer too wide for the real
    TC_STRING_TO_WSTRING = 5,
    TC_WSTRING_TO_STRING = 6,
    TC_STRING_TO_OTHER = 7,
    TC_WSTRING_TO_OTHER = 8,
    TC_OTHER_TO_STRING = 9,
    TC_OTHER_TO_WSTRING = 10,
    TC_INT_TO_BOOL = 11,
    TC_BOOL_TO_INT = 12,
    TC_REAL_TO_BOOL = 13,
    TC_BOOL_TO_REAL = 14,
    TC_INCOMPATIBLE = 15,
    TC_DIMENSIONS = 16,
    TC_POINTER_SHORT_STRING = 17,   // pointers to strings, the source's string is shorter
    TC_REFERENCE_SHORT_STRING = 18, // the same for references
  };

  // The declaration-text services of the holder of a variable's declaration
  // (its unit, structure or group), from the declaration text manager.
  // Without them a rename patches no text, links carry no position and the
  // address text carries no type.
  struct DeclarationServices {
    // Patches the holder's active declaration text after a rename.
    void (*pfnUpdateVarIECDeclaration)(CPlcObject& holder, CPlcVar& var, const CPlcIdent& oldName) = nullptr;
    // The position of the variable in the holder's active declaration text;
    // false when the holder has no active text.
    bool (*pfnGetSourceReference)(const CPlcObject& holder, const CPlcVar& var, CSourceRef& ref) = nullptr;
    // The IEC type text of the variable (ARRAY [..] OF type).
    CString (*pfnCreateIECArrayDeclarationString)(const CPlcVar& var) = nullptr;
  };
  static void InstallDeclarationServices(const DeclarationServices& services);
  static const DeclarationServices& GetDeclarationServices();
  // The services in place until a test installs others; defined with the
  // declaration text manager (types/IECTextVarManager.cpp).
  static DeclarationServices DefaultDeclarationServices();

  CPlcVar();
  CPlcVar(const CPlcVar& other);
  CPlcVar& operator=(const CPlcVar& other);
  ~CPlcVar() override;

  // A build makes a variable per literal constant of each unit: variables
  // come from a pool of blocks of their size (platform/FixedPool.h). Any other
  // size (a derived class) goes to the global allocator, as arrays do.
  static void* operator new(std::size_t size);
  static void operator delete(void* block, std::size_t size) noexcept;
  // Construction in place stays available.
  static void* operator new(std::size_t, void* place) noexcept { return place; }
  static void operator delete(void*, void*) noexcept {}

  // Virtual operations.
  int Compare(const CPlcObject& other, enuCompareType type, std::list<CCompareDiffField>& fields,
              std::list<CCompareDiffItem>& items) const override;
  CPlcObject* CreateCopy() const override;
  void Accept(plc::CPlcObjectVisitor& visitor) override;
  using CPlcObject::SetName;
  void SetName(const CPlcIdent& name) override;
  CString GetTooltipInfo() const override;
  virtual bool IsComplex() const;

  // Parts.
  const CPlcType& GetType() const { return m_varType; }
  CPlcType& GetType() { return m_varType; }
  const CVarDims& GetDims() const { return Extra().dims.Get(); }
  CVarDims& GetDims() { return AccessExtra().dims.Access(); }
  const CPlcInit& GetInit() const { return m_init; }
  CPlcInit& GetInit() { return m_init; }
  CPlcObject* GetSourceTypeObject() const { return Extra().sourceTypeObject; }
  void SetSourceTypeObject(CPlcObject* obj) {
    if (m_pExtra || obj != nullptr) AccessExtra().sourceTypeObject = obj;
  }

  // Names and links.
  CString GetPLCLink() const;
  bool IsFieldInStruct() const { return m_name.Get().Find(L'.') >= 0; }

  // Texts.
  CString GetDimensionsString(bool brackets) const;
  CString GetAddressString(bool withType) const;
  CString StrAddress() const { return Extra().loc.ToString(); }
  CString GetSubscriptString(unsigned long index) const;

  // Class, attribute and shape.
  CLASSVAR GetClass() const { return m_class; }
  void SetClass(CLASSVAR cls) { m_class = cls; }
  ATTVAR GetAttr() const { return m_attr; }
  void SetAttr(ATTVAR attr) { m_attr = attr; }
  bool IsConstant() const { return m_attr == ATTVAR_CONSTANT; }
  bool IsVoidResult() const { return m_class == CLASSVAR_RESULT && m_varType.GetType() == TYVAR_NONE; }
  bool IsArray() const { return Dims().GetNumDims() > 0; }
  int GetArrayDimensions() const { return Dims().GetNumDims(); }
  int GetArrayElements() const { return Dims().GetNumElems(); }
  bool IsSimpleStringVar() const { return m_varType.IsStringType() && Dims().GetNumDims() == 0; }
  bool IsArrayByReference() const;
  void SetScalar() { ClearDims(); }
  void SetNumberOfElements(int n0, int n1, int n2);
  bool SetSize(const wchar_t* text);
  bool ParseAndSetStringLength(const CString& text);

  // Element counts and sizes.
  int GetNumberOfElements() const;
  int GetNumberOfAllocationElements() const;
  int GetStringSizeInBytes() const;
  int GetStringSimpleVarAllocElems() const;
  int GetStringSimpleVarAllocBytes() const;
  int NumBits(CPUADDR_SIZE size) const { return CPlcType::NumBits(m_varType.GetType(), size); }

  // Initial value queries.
  bool HasInitValues() const { return !m_init.IsEmpty() && !m_init.IsZero(); }
  bool IsConstScalar() const { return m_attr == ATTVAR_CONSTANT && m_init.GetNumElems() == 1; }
  bool IsScalarArithmeticExpression() const;
  CString GetFunctionParamInitValue() const;

  // Type predicates (on the type code).
  bool IsReal() const { return m_varType.IsReal(); }
  bool IsType64() const { return m_varType.IsType64(); }
  bool IsIntegerBasedType64() const { return m_varType.IsIntegerBasedType64(); }
  bool IsIntegerBasedType64Signed() const { return m_varType.IsIntegerBasedType64Signed(); }
  bool IsInteger64Unsigned() const { return m_varType.IsInteger64Unsigned(); }
  bool IsIntegerBasedType32() const { return m_varType.IsIntegerBasedType32(); }
  bool IsIntegerBasedType() const { return m_varType.IsIntegerBasedType(); }
  bool IsStringType() const { return m_varType.IsStringType(); }
  bool IsNumericUnsigned() const { return m_varType.IsNumericUnsigned(); }
  bool IsNumericSigned() const { return m_varType.IsNumericSigned(); }
  bool IsTimeType() const { return m_varType.IsTimeType(); }
  bool IsDateType() const { return m_varType.IsDateType(); }
  bool IsDateAndTimeType() const { return m_varType.IsDateAndTimeType(); }
  bool IsTimeOfDayType() const { return m_varType.IsTimeOfDayType(); }
  bool IsDurationGenericType() const { return m_varType.IsDurationGenericType(); }
  bool IsDurationGenericType32Bit() const { return m_varType.IsDurationGenericType32Bit(); }
  bool IsDurationGenericType64Bit() const { return m_varType.IsDurationGenericType64Bit(); }
  bool IsAnyBit() const;
  bool IsIntegerOrBitstring() const { return CPlcType::IsInteger(m_varType.GetType()); }
  bool IsAnyElementary() const;
  bool IsAnyInt(bool deref) const;
  bool IsAnyNum(bool deref) const;
  bool HasSign() const { return m_varType.HasSign(); }
  void SetSign(bool sign) { m_varType.SetSign(sign); }

  // Instances.
  void SetBaseObject(CPlcObject* obj) {
    if (m_pExtra || obj != nullptr) AccessExtra().baseObject = obj;
  }
  CPlcObject* GetBaseObject() const { return Extra().baseObject; }
  CPlcObject* GetBaseStruct() const { return BaseOfKind(PLCOBJ_STRUCT); }
  CPlcObject* GetBaseFunctionBlock() const { return BaseOfKind(PLCOBJ_FB); }
  CPlcObject* GetBaseInterface() const { return BaseOfKind(PLCOBJ_INTERFACE); }
  bool IsStructInstance() const { return m_varType.GetType() == TYVAR_DERIVED && GetBaseStruct() != nullptr; }
  bool IsFunctionBlockInstance() const {
    return m_varType.GetType() == TYVAR_DERIVED && GetBaseFunctionBlock() != nullptr;
  }
  bool IsInterfaceInstance() const { return m_varType.GetType() == TYVAR_DERIVED && GetBaseInterface() != nullptr; }

  // Bit access.
  BITACCESSVAR GetBitAccessIndex() const { return Extra().bitAccess; }
  void SetBitAccessIndex(BITACCESSVAR index) {
    if (m_pExtra || index != BITACCESS_NONE) AccessExtra().bitAccess = index;
  }
  void ResetBitAccessIndex() {
    if (m_pExtra) m_pExtra->bitAccess = BITACCESS_NONE;
  }
  bool IsBitAccessIndex() const { return GetBitAccessIndex() != BITACCESS_NONE; }
  bool IsBitAccessConstIndex() const {
    const BITACCESSVAR index = GetBitAccessIndex();
    return index != BITACCESS_NONE && index != BITACCESS_VARIABLE;
  }
  bool IsBitAccessVariableIndex() const { return GetBitAccessIndex() == BITACCESS_VARIABLE; }
  int GetBitAccessDataSize() const;

  // Location.
  const CLocVar& GetLocation() const { return Extra().loc; }
  CLocVar* AccessLocation() { return &AccessExtra().loc; }
  void SetLocation(const CLocVar& loc) {
    if (m_pExtra || loc != DefaultExtra().loc) AccessExtra().loc = loc;
  }
  void SetLocation(CLSVAR cls, BTYVAR size, int block, int element, int bit);
  bool SetLocation(const CString& text);
  bool SetLocationAlias(const CString& text);
  bool LaysOnDataBlock() const { return Extra().loc.IsDataBlock(); }
  bool HasRegisterAddress() const;
  bool HasRelativeAddress() const;
  bool HasStackAddress() const;
  static int GetRegNum(const CPlcVar* var);
  static int GetRelAdr(const CPlcVar* var);

  // Flags.
  bool IsVarIO() const { return m_bVarIO; }
  void SetAsVarIO(bool on) { m_bVarIO = on; }
  bool IsVarIORetain() const { return m_bVarIORetain; }
  void SetAsVarIORetain(bool on) { m_bVarIORetain = on; }
  bool IsTemp() const { return m_bTemp; }
  void SetTmp(bool on) { m_bTemp = on; }
  void MarkTemp() { m_bTemp = true; }
  bool NeedsTypePromotion() const { return m_bTypePromotion; }
  void MarkTypePromotion() { m_bTypePromotion = true; }
  bool IsUndeterminedTypedTempVar() const { return m_bTemp && m_varType.IsUndeterminedIntegerType(); }
  bool IsDirectlyRepresented() const { return m_bDirect; }
  void SetDirectlyRepresented(bool on) { m_bDirect = on; }
  void SetAsAccumulator();
  bool IsAccumulator() const { return m_bAccumulator; }
  void SetAsImageVar(bool flag, CPlcVar* source) {
    m_bImageVar = flag;
    if (m_pExtra || source != nullptr) AccessExtra().imageSource = source;
  }
  bool IsImageVar() const { return m_bImageVar || Extra().imageSource != nullptr; }
  CPlcVar* GetImageSource() const { return Extra().imageSource; }
  void SetHasImageVar(bool on) {
    m_bHasImageVar = on;
    if (m_pExtra) m_pExtra->imagePhase = 0;
  }
  bool HasImageVar() const { return m_bHasImageVar; }
  void SetImagePhase(int phase) {
    if (m_pExtra || phase != 0) AccessExtra().imagePhase = phase;
  }
  int GetImagePhase() const { return Extra().imagePhase; }

  // Parent group.
  CPlcVarGroup* GetParentGroup() const { return Extra().parentGroup; }
  // Stores the group and takes its name as the variable's group text. A
  // template only so that the group class need not be complete here.
  template <class G = CPlcVarGroup>
  void SetParentGroup(G* group) {
    if (m_pExtra || group != nullptr) {
      AccessExtra().parentGroup = group;
      m_pExtra->parentGroupObject = group;
    }
    SetGroup(group != nullptr ? static_cast<const CPlcObject*>(group)->GetName().Get() : CString());
  }

  // Dependencies.
  int GetNumDependencies() const { return m_pExtra && m_pExtra->deps ? static_cast<int>(m_pExtra->deps->size()) : 0; }
  const CPlcIdent& GetDependency(int i) const;
  void AddDependency(const CPlcIdent& name);
  void AddDependency(const CPlcVar* other);
  void ReplaceDependency(int i, CPlcIdent name);
  void RemoveDependency(int i);

  bool IsEqualDefinition(const CPlcVar& other) const;

  // Assignment compatibility. strict selects the strict pointer rules (and
  // the string-length check of pointers in FitsIn); the address width decides
  // which integers may stand for a pointer.
  TypeCompare FitsIn(const CPlcVar& source, bool strict, CPUADDR_SIZE size) const;
  // FitsIn for the case that one side is a POINTER.
  TypeCompare CheckPointerAssignment(const CPlcVar& source, bool strict, CPUADDR_SIZE size) const;
  // FitsIn for references.
  TypeCompare CheckRefereceAssignment(const CPlcVar& source) const;
  // The constant NULL, or the accumulator loaded from it.
  bool IsNullConst() const;
  // The operand whose type an operation on a and b takes; the other one when
  // one of them is null.
  static CPlcVar* DetermineMaxType(CPlcVar* a, CPlcVar* b, CPUADDR_SIZE size);
  // The code of this variable's type family at the given width (8, 16, 32
  // or 64); UNDEF for any other width.
  TYVAR GetExtendedTypeAtBits(int bits) const;

  // Project XML reader: fills this variable from its element; 0, or 4110
  // when an initial-value file named by the element cannot be loaded.
  // module must not be null.
  int CreateFromXMLNode(const CXMLElement& element, CLASSVAR cls, CPlcObject* owner, ATTVAR attr,
                        const CPlcModule* module);
  // Reads the string length and the array bounds of the element.
  void SetVarDimensions(const CXMLElement& element);

  // Fills this variable from one variable of a parsed declaration text (the
  // text that was parsed is needed when userInitText keeps the initial value
  // as the user typed it). Throws parser::CParserException "Invalid array
  // size" for array bounds that are refused.
  void UpdateUsingIECDeclaration(const CString& text, const parser::CParserDeclVariable* decl, bool userInitText);
  // The same with the UTF-8 form of the parsed text, for callers that fill
  // many variables from one text.
  void UpdateUsingIECDeclaration(const std::string& utf8Text, const parser::CParserDeclVariable* decl,
                                 bool userInitText);
  // Type, string length and array bounds from a parsed type.
  void UpdateTypeUsingIECDeclaration(const parser::CParserDeclType* type);

  // PLCopen XML (TC6). The reader fills this fresh variable from a "variable"
  // element (the attribute is set by the caller, the class is given) and
  // returns 0; XML-layer failures raise CXMLException. The prefix "plcopen"
  // must be bound to the document's namespace.
  int CreateFromPLCopenXML(const CXMLElement& variable, CLASSVAR cls, CPlcErrors* errors, const wchar_t* sourceName,
                           CPlcObject* owner);
  // A new, unattached "variable" element for this variable.
  CXMLElement SaveToPLCopenXML(CXMLDocument& document);
  // Reads an "array" type form into the dimensions and the string length;
  // typeName gets the element type's name.
  void PLCopenXMLProcessArray(const CXMLElement& array, CString& typeName, CPlcErrors* errors,
                              CPlcObject* reportObject);
  // A concrete type name for a generic one (ANY_NUM gives UDINT ...), with a
  // warning; other names unchanged.
  static CString GetValidType(const CString& typeName, CPlcErrors* errors, CPlcObject* reportObject);
  static bool HasTypeNamePtr(const CString& typeName) { return !typeName.IsEmpty() && typeName[0] == L'@'; }
  // text extended by the IEC initial-value text of the value that holder
  // ("initialValue" or a "value" holder) holds.
  static CString PLCopenXMLRecursiveValueFunc(const CXMLElement& holder, bool separator, bool inStructure,
                                              CString text);

  // bInferType and bTypePending_, set directly by the translators, are
  // declared at the end, next to the packed flags.

 protected:
  // The PLCopen type forms shared by variables and typedefs: reads the form
  // element (the child of "type" or "baseType"; an empty handle for none)
  // into the type, string length and dimensions; writes them as a new form
  // element ("array" around the element type when there are dimensions).
  void ReadPLCopenTypeForm(const CXMLElement& form, CPlcErrors* errors);
  CXMLElement SavePLCopenTypeForm(CXMLDocument& document) const;

  bool GetTmp() const { return m_bTemp; }
  bool GetBDirect() const { return m_bDirect; }
  void SetBDirect(bool on) { m_bDirect = on; }
  CStdVector<CPlcIdent>* GetVarDeps() const { return m_pExtra ? m_pExtra->deps : nullptr; }
  void SetVarDeps(CStdVector<CPlcIdent>* deps) {
    if (m_pExtra || deps != nullptr) AccessExtra().deps = deps;
  }

 private:
  CPlcObject* BaseOfKind(enuPLCObjType kind) const {
    CPlcObject* base = Extra().baseObject;
    return base != nullptr && base->GetObjectType() == kind ? base : nullptr;
  }
  // The object whose declaration text declares this variable, or null.
  CPlcObject* GetDeclarationHolder() const;
  bool ShowsLocation() const;
  // The steps of UpdateUsingIECDeclaration.
  void UpdateAttributeUsingIECDeclaration(const parser::CParserDeclVariable* decl);
  void UpdateInitUsingIECDeclaration(const std::string& utf8Text, const parser::CParserDeclVariable* decl,
                                     bool userInitText);
  void UpdateDescriptionUsingIECDeclaration(const parser::CParserDeclVariable* decl);
  void UpdateMappingUsingIECDeclaration(const parser::CParserDeclVariable* decl);
  static bool IsAutoMapping(const std::string& text) { return text.empty() || text == "Auto"; }

  // The parts that most variables (every literal constant, most locals)
  // leave at their defaults live apart, made on the first change; until
  // then the readers see the defaults.
  struct CExtraParts {
    CLocVar loc;
    // The array dimensions (made on their first change themselves).
    CVarDimsHolder dims;
    CPlcVarGroup* parentGroup = nullptr;
    CPlcObject* parentGroupObject = nullptr;
    CPlcVar* imageSource = nullptr;
    int imagePhase = 0;
    BITACCESSVAR bitAccess = BITACCESS_NONE;
    // The structure, block or interface of a variable of a derived type, the
    // subrange its type comes from, and the names its size depends on (owned
    // by the variable): most variables (the literal constants) have none.
    CPlcObject* baseObject = nullptr;
    CPlcObject* sourceTypeObject = nullptr;
    CStdVector<CPlcIdent>* deps = nullptr;
  };
  static const CExtraParts& DefaultExtra();
  const CExtraParts& Extra() const { return m_pExtra ? *m_pExtra : DefaultExtra(); }
  // The dependency names, made on the first one.
  CStdVector<CPlcIdent>& AccessDependencies();
  CExtraParts& AccessExtra() {
    if (!m_pExtra) m_pExtra = std::make_unique<CExtraParts>();
    return *m_pExtra;
  }
  const CVarDimsHolder& Dims() const { return Extra().dims; }
  CVarDimsHolder& AccessDims() { return AccessExtra().dims; }
  void ClearDims() {
    if (m_pExtra) m_pExtra->dims.Clear();
  }
  void PackDims() {
    if (m_pExtra) m_pExtra->dims.Pack();
  }

  CPlcType m_varType;
  CPlcInit m_init;
  std::unique_ptr<CExtraParts> m_pExtra;

};
