#pragma once
// The writer of project objects. One instance, configured by its option
// setters, writes units, macros, variable blocks, user types and resources as
// IEC 61131-3 module text, the form the module text parser reads back. The
// IEC declaration utilities, the module handler's list files and the SFC text
// form use the same writers. Every top-level writer replaces the output text;
// the caller takes it with GetSourceText() before the next call.
//
// No writer emits a carriage return. Writing normalises what it saves: the
// initial value texts of the variables it writes are rebuilt and normalised,
// and a unit written with its code has a graphical body held as XML converted
// to its legacy text form first (the unit keeps the converted text).

#include <memory>

#include "platform/CString.h"
#include "types/PlcVar.h"
#include "types/PlcSourceVarType.h"

class CPlcObject;
class CPlcObjList;
class CPlcProgram;
class CPlcFunction;
class CPlcFunctionBlock;
class CPlcMacro;
class CPlcResource;
class CPlcMethod;
class CPlcMethodPrototype;
class CPlcInterface;
class CPlcStruct;
class CPlcTypeDef;
class CPlcSubrange;
class CPlcEnum;
class CPlcVarGroup;
class CPlcBinaryBlob;
class CPlcIECDeclaration;
class CPlcOperator;
class CDictionaryMng;
class CXMLDocument;
class CXMLElement;

// The attribute filter of SaveVars that admits every object.
constexpr ATTVAR ATTVAR_ANY = static_cast<ATTVAR>(3);

class CPlcSource {
 public:
  // The construction flag is kept and copied; it changes no output.
  explicit CPlcSource(bool flag);
  CPlcSource() : CPlcSource(true) {}
  CPlcSource(const CPlcSource&) = default;
  CPlcSource& operator=(const CPlcSource&) = default;
  virtual ~CPlcSource();

  // The text written so far.
  CString& GetSourceText() { return m_strSource; }
  const CString& GetSourceText() const { return m_strSource; }

  // Options.
  // Tabs before a block keyword and before END_VAR; variable lines get one more.
  void SetTabVarBlock(unsigned int tabs) { m_nTabVarBlock = tabs; }
  // When clear, variable lines are not indented at all.
  void SetSingleTabVar(bool on) { m_bSingleTabVar = on; }
  // Concerns the XML form of global variables only.
  void SetUseNQRVFormatForGlobalVars(bool on) { m_bUseNQRVFormatForGlobalVars = on; }
  // Type writers frame their output with TYPE and END_TYPE and indent names by one tab.
  void SetWriteHeadOnDef(bool on) { m_bWriteHeadOnDef = on; }
  // Structures and enumerations without a named member are written too.
  void SetSaveEmptyUserDataType(bool on) { m_bSaveEmptyUserDataType = on; }
  // Descriptions of structures, subranges and enumerations are written.
  void SetWriteComment(bool on) { m_bWriteComment = on; }
  // An enumeration's head names its base type.
  void SetSaveEnumBaseType(bool on) { m_bSaveEnumBaseType = on; }
  // IO variables get a description pragma instead of an IO pragma.
  void SetIsTextualIECDeclaration(bool on) { m_bIsTextualIECDeclaration = on; }
  // Variable blocks skip hidden objects; the XML writers write the
  // documentation form (translated texts, dates as local time).
  void SetSerializeForDoc(bool on) { m_bSerializeForDoc = on; }

  unsigned int GetTabVarBlock() const { return m_nTabVarBlock; }
  bool GetSingleTabVar() const { return m_bSingleTabVar; }
  bool GetUseNQRVFormatForGlobalVars() const { return m_bUseNQRVFormatForGlobalVars; }
  bool GetWriteHeadOnDef() const { return m_bWriteHeadOnDef; }
  bool GetSaveEmptyUserDataType() const { return m_bSaveEmptyUserDataType; }
  bool GetWriteComment() const { return m_bWriteComment; }
  bool GetSaveEnumBaseType() const { return m_bSaveEnumBaseType; }
  bool GetIsTextualIECDeclaration() const { return m_bIsTextualIECDeclaration; }
  bool GetSerializeForDoc() const { return m_bSerializeForDoc; }
  bool GetConstructionFlag() const { return m_bConstructionFlag; }
  CDictionaryMng* GetDictionary() const { return m_pDictionary; }
  // False while a unit or type writer runs (the XML writers toggle it too).
  bool IsIdle() const { return m_bIdle; }
  void SetIdle(bool idle) { m_bIdle = idle; }

  // Units: the output text is replaced by the unit. withCode writes the
  // body, withPragmas the description and code pragmas, withHidden the
  // hidden marks.
  void SaveProgram(CPlcProgram* unit, bool withCode, bool withPragmas, bool withHidden);
  // Functions and methods (METHOD for an object of the method kind).
  void SaveFunction(CPlcFunction* unit, bool withCode, bool withPragmas, bool withHidden);
  // withGenerated adds two VAR blocks of the variables the build generated.
  void SaveFunctionBlock(CPlcFunctionBlock* unit, bool withCode, bool withPragmas, bool withHidden,
                         bool withGenerated);
  void SaveMacro(CPlcMacro* macro);

  // User types: the output text is replaced by the types of the list that
  // are of the writer's kind. The flags of SaveStructs and SaveTypedefs have
  // no effect.
  void SaveStructs(CPlcObjList* list, bool flag);
  void SaveSubranges(CPlcObjList* list);
  void SaveTypedefs(CPlcObjList* list, bool flag);
  void SaveEnums(CPlcObjList* list);

  // A resource with the given tasks.
  void SaveResource(const CPlcResource& resource, const CPlcObjList& tasks);

  // One variable block, appended; called from outside any unit or type
  // writer it replaces the output text. Nothing when no member is eligible.
  void SaveVars(PlcSourceVarType section, CPlcObjList* list, ATTVAR filter, bool commentStyle, bool groupPragmas,
                bool withType, bool withHidden);
  // One declaration, appended; commentStyle writes the description as an
  // IEC comment instead of a pragma. Returns true.
  bool WriteVar(CPlcVar* var, bool commentStyle, bool groupPragmas, bool withType, bool withHidden);
  // The body, appended, after the code pragma when withCodePragma is set.
  void WriteCode(CPlcProgram* unit, bool withCodePragma);

  // Native project XML (PlcSourceXML.cpp). Each unit writer fills the
  // element the caller created and named; the writers of methods and
  // prototypes are called by those of function blocks and interfaces.
  // Writing normalises the unit: an unnamed result type becomes void (a
  // prototype's becomes "Undefined") and initial value texts are rebuilt.
  void XMLSaveProgram(CPlcProgram* unit, CXMLDocument& document, CXMLElement& element);
  void XMLSaveFunction(CPlcFunction* unit, CXMLDocument& document, CXMLElement& element);
  void XMLSaveFunctionBlock(CPlcFunctionBlock* unit, CXMLDocument& document, CXMLElement& element);
  void XMLSaveMethod(CPlcMethod* method, CXMLDocument& document, CXMLElement& element);
  void XMLSaveMethodPrototype(CPlcMethodPrototype* prototype, CXMLDocument& document, CXMLElement& element);
  void XMLSaveInterface(CPlcInterface* unit, CXMLDocument& document, CXMLElement& element);
  // Documentation form (PlcSourceXMLDoc.cpp), written with
  // SetSerializeForDoc(true): interfaces, result types, visibility, titles,
  // descriptions, icons, dates and locations, but no bodies (a "sourceCode"
  // with its "type" only), no local variables and no declaration texts. The
  // group writer appends its own "group" to parent; every other writer fills
  // the element the caller gives.
  void XMLSaveProgramForDoc(CPlcProgram* unit, CXMLElement& element);
  void XMLSaveOperatorForDoc(CPlcOperator* unit, CXMLDocument& document, CXMLElement& element);
  void XMLSaveFunctionForDoc(CPlcFunction* unit, CXMLDocument& document, CXMLElement& element);
  // prototypes: where the methods find their prototypes (may be null).
  // hierarchy: write "interfaces" from interfaces and "extendslist" from
  // bases (each may be null), the bases being the EXTENDS chain upwards.
  void XMLSaveFunctionBlockForDoc(CPlcFunctionBlock* unit, CPlcObjList* prototypes, CXMLDocument& document,
                                  CXMLElement& element, bool hierarchy, CPlcObjList* bases, CPlcObjList* interfaces);
  // A method without title or description shows its prototype's (may be null).
  void XMLSaveMethodForDoc(const CPlcMethod* method, CPlcMethodPrototype* prototype, CXMLDocument& document,
                           CXMLElement& element);
  // bases: the interfaces the interface extends, nearest first (may be null).
  void XMLSaveIntfForDoc(CPlcInterface* unit, CXMLDocument& document, CXMLElement& element, CPlcObjList* bases);
  void XMLSaveMethodProtForDoc(const CPlcMethodPrototype* prototype, CXMLDocument& document, CXMLElement& element);
  void XMLSaveGlobalVarGroupForDoc(CPlcVarGroup* group, CXMLDocument& document, CXMLElement& parent);
  // One variable section as a child of parent; nothing when no member is
  // eligible. filter as for SaveVars.
  void XMLSaveVars(PlcSourceVarType section, const CPlcObjList* list, ATTVAR filter, CXMLDocument& document,
                   CXMLElement& parent);
  // The "vars" element of a unit with parameters (function, function block,
  // method): constants, locals, inputs, outputs, in-outs and, when asked,
  // externals.
  template <typename Unit>
  void XMLSaveParameterUnitVars(Unit* unit, bool externals, CXMLDocument& document, CXMLElement& element);
  // One variable-like element (variable, constant, enumeration element,
  // typedef) as a child of parent, or as the document element when parent is
  // empty. Returns true.
  bool XMLWriteVar(CPlcVar* var, CXMLDocument& document, CXMLElement& parent);
  // The attributes of array dimension index of the variable.
  void WriteVarDimensions(CXMLElement& element, CPlcVar* var, int index, const wchar_t* dimName,
                          const wchar_t* minName, const wchar_t* maxName);
  void XMLSaveIecVarDeclaration(const CPlcIECDeclaration& declaration, CXMLElement& element);
  bool XMLWriteLocation(const CPlcObject* object, CXMLElement& element);
  bool XMLWriteExcludeFrombuild(const CPlcObject* object, CXMLElement& element);

  // Types, tasks, macros, global variables and binary objects.
  void XMLSaveStructs(CPlcObjList* list, CXMLDocument& document, CXMLElement& parent);
  void XMLSaveStruct(CPlcStruct* type, CXMLDocument& document, CXMLElement& parent);
  void XMLSaveTypedefs(CPlcObjList* list, CXMLDocument& document, CXMLElement& parent);
  void XMLSaveTypedef(CPlcTypeDef* type, CXMLDocument& document, CXMLElement& parent);
  void XMLSaveSubranges(CPlcObjList* list, CXMLDocument& document, CXMLElement& parent);
  void XMLSaveSubrange(CPlcSubrange* type, CXMLDocument& document, CXMLElement& parent);
  void XMLSaveEnums(CPlcObjList* list, CXMLDocument& document, CXMLElement& parent);
  void XMLSaveEnum(CPlcEnum* type, CXMLDocument& document, CXMLElement& parent);
  // A member that is not a task is reported and skipped.
  void XMLSaveTaks(const CPlcObjList* tasks, CXMLElement& parent) const;
  void XMLSaveMacro(CPlcMacro* macro, CXMLDocument& document, CXMLElement& element);
  void XMLSaveGlobalVarGroups(CPlcObjList* groups, CXMLDocument& document, CXMLElement& parent);
  void XMLSaveGlobalVarGroup(CPlcVarGroup* group, CXMLDocument& document, CXMLElement& parent);
  // False when a variable has a section outside 1 to 4 (the element then
  // keeps its attributes and code only).
  bool XMLSaveBinaryBlob(std::shared_ptr<CPlcBinaryBlob> blob, CXMLDocument& document, CXMLElement& parent);

  // A graphical body (FBD, LD, SFC) still held as legacy network text. The
  // XML writers convert such a body to its XML form; one that does not
  // convert is stored as its text, which the class readers do not take back
  // as a graphical body.
  static bool HasUnconvertedGraphicalBody(const CPlcProgram* unit);

  // Graphical bodies (PlcSourceGraphical.cpp).
  // Moves the layout of the FBD or SFC body of a unit's document (network
  // sizes, object positions and sizes, connection segments) into the empty
  // layoutDoc, which mirrors the body and names its pieces by position and
  // by "name", "order" and "id". False, with both documents unchanged, on a
  // structure it does not handle (an LD body, no "sourceCode").
  static bool XMLSplitGraphicalInfo(CXMLDocument& unitDoc, CXMLDocument& layoutDoc);
  // Loads a layout document written by the split and moves it back into the
  // unit's element. False when the file does not load or the two do not
  // match; the networks that match are merged all the same.
  static bool XMLMergeGraphicalInfo(CXMLElement& unitElement, const wchar_t* layoutFile);
  // Convert the unit's FBD, LD or SFC body between its XML form and its
  // legacy text form (FBD and LD network text, the SFC text form); the unit
  // keeps the converted text. Other languages are left alone; an encoded or
  // unreadable body is reported and left as it was.
  static void XMLToLegacyGraphicalProgram(CPlcProgram* unit);
  static void LegacyToXMLGraphicalProgram(CPlcProgram* unit);

  // The keyword line of a section ("VAR\n" ..); null above SRCVAR_LOCAL_CONST.
  static const wchar_t* GetSectionKeyword(PlcSourceVarType section);

 private:
  // The conversion behind XMLToLegacyGraphicalProgram and LegacyToXMLGraphicalProgram.
  static void ReSerializeGraphicalSourceCode(CPlcProgram* unit, bool toXML);
  // Head, blocks, body and tail of every unit kind.
  enum class UnitKind { Program, Function, FunctionBlock };
  void SaveUnit(CPlcProgram* unit, UnitKind kind, bool withCode, bool withPragmas, bool withHidden,
                bool withGenerated);
  bool WriteVarObject(CPlcObject* object, bool commentStyle, bool groupPragmas, bool withType, bool withHidden);
  bool WriteDescription(CPlcObject* object, bool asPragma, bool asIO);
  bool WriteHiddenInfo(CPlcObject* object, bool enabled);
  bool SaveVars_CheckPlcObject(const CPlcObject* object, ATTVAR filter) const;
  void AppendTabs(unsigned int count);
  // XML building blocks.
  void XMLSaveCodeBlock(CPlcProgram* unit, CXMLDocument& document, CXMLElement& element);
  void XMLWriteStoredGraphicalBody(CPlcProgram* unit, CXMLElement& sourceCode);
  bool XMLWriteTitle(const CPlcObject* object, CXMLElement& element);
  bool XMLWriteDescription(const CPlcObject* object, CXMLElement& element);
  bool XMLWriteVersion(const CPlcObject* object, CXMLElement& element);
  bool XMLWriteHiddenInfo(const CPlcObject* object, CXMLElement& element);
  bool XMLWriteDates(const CPlcProgram* unit, CXMLElement& element);
  void XMLWriteResult(CPlcFunction* unit, bool prototype, CXMLElement& element);
  bool XMLWriteVarObject(CPlcObject* object, CXMLDocument& document, CXMLElement& parent);
  // An "interface" (top) or "baseinterface" under parent, and below it the
  // interfaces its EXTENDS chain finds in list.
  void XMLWriteInterfaceHierarchy(bool top, CPlcInterface* unit, CXMLElement& parent, CPlcObjList* list);
  CString XMLText(const CString& text) const;
  // Clears the idle flag for the lifetime of a writer.
  class BusyScope;

  bool m_bIdle;
  CString m_strSource;
  CString m_strLastGroup;
  bool m_bConstructionFlag;
  unsigned int m_nTabVarBlock;
  bool m_bSingleTabVar;
  bool m_bUseNQRVFormatForGlobalVars;
  bool m_bWriteHeadOnDef;
  bool m_bSaveEmptyUserDataType;
  bool m_bWriteComment;
  bool m_bSaveEnumBaseType;
  bool m_bIsTextualIECDeclaration;
  bool m_bSerializeForDoc;
  CDictionaryMng* m_pDictionary;
};
