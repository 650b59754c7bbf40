// The native project XML writers of units, variable sections, variables,
// declaration texts and bodies. Each writer fills an element that the
// caller gives; the project frame assembles the document. The element
// layouts are those that the class readers read back.

#include <ctime>

#include "core/PlcFunction.h"
#include "core/PlcFunctionBlock.h"
#include "core/PlcInterface.h"
#include "core/PlcMethod.h"
#include "core/PlcObjList.h"
#include "core/PlcProgram.h"
#include "exchange/PlcSource.h"
#include "exchange/PlcSourceXMLSupport.h"
#include "platform/Dictionary.h"
#include "platform/ProgramError.h"
#include "platform/Support.h"
#include "platform/XMLDocument.h"
#include "types/PlcIECDeclaration.h"
#include "types/PlcTypeDef.h"
#include "types/PlcVar.h"

namespace {

using plc_source_xml::IdleScope;
using plc_source_xml::kBodyTypes;

const char kSource[] = "PlcSource";

// Indexed by the numeric value of PlcSourceVarType, so the order here must follow that enum.
// XMLSaveVars accepts indexes up to and including SRCVAR_LOCAL_CONST; a section added to the enum
// needs its element name here and a new upper bound there.
const wchar_t* const kSectionElements[] = {
    L"localVars", L"globalVars", L"consts", L"retainVars", L"inputVars",
    L"outputVars", L"inoutVars", L"externalVars", L"localConsts",
};

// Upper-case flag text. The "IO" and "encoded" attributes do not go through here: their writers
// set a lower-case "true" directly.
const wchar_t* Flag(bool on) { return on ? L"TRUE" : L"FALSE"; }

// Decides in XMLSaveCodeBlock between plain CDATA and the stored graphical form. TYSOURCE_LD2
// counts as graphical here, while ReSerializeGraphicalSourceCode has no case for it and leaves
// such a body as held.
bool IsGraphical(TYSOURCE type) {
  return type == TYSOURCE_FBD || type == TYSOURCE_LD || type == TYSOURCE_SFC || type == TYSOURCE_LD2;
}

// A time as local time text "2026-12-27, 01.20"; a time the platform cannot
// convert is an invalid argument of the document layer, which the host's
// handler of failing DOM calls sees.
CString LocalDateText(std::int64_t seconds) {
  const std::time_t value = static_cast<std::time_t>(seconds);
  std::tm parts{};
  // localtime_r fills the caller's own structure and returns null when the value has no calendar
  // form, for example when the year would overflow the int field. parts holds nothing to print in
  // that case, so the function throws.
  if (localtime_r(&value, &parts) == nullptr) {
    CString message;
    message.Format(L"the time %I64d cannot be shown as local time", static_cast<long long>(seconds));
    throw CXMLException(E_INVALIDARG, message);
  }
  CString text;
  // The C library counts years from 1900 and months from 0: tm_year 126 and tm_mon 11 come out as
  // "2026-12". Days already start at 1 and need no shift.
  text.Format(L"%04d-%02d-%02d, %02d.%02d", parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour,
              parts.tm_min);
  return text;
}

}  // namespace

// ---------------------------------------------------------------------------
// Shared writers

CString CPlcSource::XMLText(const CString& text) const {
  // Only documentation output is translated, and only when a dictionary is set. Project output has
  // to read back as the same text, so there the string passes through untouched.
  if (m_bSerializeForDoc && m_pDictionary != nullptr) return m_pDictionary->Translate(text.GetString());
  return text;
}

// The result tells whether a "title" element was added. An empty title leaves no element at all,
// so a missing child stands for an empty title.
bool CPlcSource::XMLWriteTitle(const CPlcObject* object, CXMLElement& element) {
  const CString title = object->GetTitle();
  if (title.IsEmpty()) return false;
  element.appendChild(L"title").SetText(XMLText(title).GetString());
  return true;
}

// Descriptions are stored as held: their double quotes stay (the element
// text is escaped by the DOM, unlike a pragma of the IEC text form).
bool CPlcSource::XMLWriteDescription(const CPlcObject* object, CXMLElement& element) {
  const CString& description = object->GetDescription();
  if (description.IsEmpty()) return false;
  element.appendChild(L"descr").SetText(XMLText(description).GetString());
  return true;
}

// Unlike title and description, the version has no empty case: the attribute is written whatever
// its value.
bool CPlcSource::XMLWriteVersion(const CPlcObject* object, CXMLElement& element) {
  element.setAttribute(L"version", object->GetVersion().ToString());
  return true;
}

// The attribute appears only on hidden objects; its absence means visible. The result is true in
// both cases and does not tell whether anything was written.
bool CPlcSource::XMLWriteHiddenInfo(const CPlcObject* object, CXMLElement& element) {
  if (object->IsHidden()) element.setAttribute(L"hidden", L"TRUE");
  return true;
}

// Two formats share the same attribute names: raw seconds in project output, readable local time
// in documentation output. A reader of the raw form cannot take the documentation form.
bool CPlcSource::XMLWriteDates(const CPlcProgram* unit, CXMLElement& element) {
  const std::int64_t created = unit->GetCreationDate().GetTime();
  const std::int64_t modified = unit->GetLastModifiedDate().GetTime();
  // The raw form keeps a zero time as "0", so that both attributes are present in project output.
  if (!m_bSerializeForDoc) {
    element.setAttribute(L"creationDate", created);
    element.setAttribute(L"lastModifiedDate", modified);
    return true;
  }
  // Zero stands for a date that is not set. Passed to LocalDateText it would show as a day around
  // 1 January 1970, so documentation output leaves the attribute out.
  if (created != 0) element.setAttribute(L"creationDate", LocalDateText(created));
  if (modified != 0) element.setAttribute(L"lastModifiedDate", LocalDateText(modified));
  return true;
}

// An object without a module name gets "*" after the prefix, so the attribute is never a bare
// prefix. The unit and variable writers call this for documentation output only.
bool CPlcSource::XMLWriteLocation(const CPlcObject* object, CXMLElement& element) {
  const CString module = object->GetModuleName();
  CString text(L"$$MODULENAME:");
  text += module.IsEmpty() ? CString(L"*") : module;
  element.setAttribute(L"location", text);
  return true;
}

// The two settings are independent: one is an unconditional exclusion, the other names a symbol.
// Both, one or neither attribute may appear, and a missing one means the setting is off or empty.
bool CPlcSource::XMLWriteExcludeFrombuild(const CPlcObject* object, CXMLElement& element) {
  if (object->GetExcludeFromBuild()) element.setAttribute(L"excludeFromBuild", L"TRUE");
  const CString& symbol = object->GetExcludeFromBuildIfNotDefString();
  if (!symbol.IsEmpty()) element.setAttribute(L"excludeFromBuildIfNotDef", symbol);
  return true;
}

// An inactive declaration leaves only active="FALSE": its validity and text are not stored. For an
// active one the text goes into CDATA, so characters such as "<" and "&" need no escaping.
void CPlcSource::XMLSaveIecVarDeclaration(const CPlcIECDeclaration& declaration, CXMLElement& element) {
  CXMLElement child = element.appendChild(L"iecDeclaration");
  child.setAttribute(L"active", Flag(declaration.GetIECDeclarationActive()));
  if (!declaration.GetIECDeclarationActive()) return;
  child.setAttribute(L"valid", Flag(declaration.GetIECDeclarationValid()));
  child.appendCDATA(declaration.GetIECDeclarationString().GetString());
}

// ---------------------------------------------------------------------------
// Variables

void CPlcSource::XMLSaveVars(PlcSourceVarType section, const CPlcObjList* list, ATTVAR filter,
                             CXMLDocument& document, CXMLElement& parent) {
  // The index is checked against the enum's range before it reaches kSectionElements. A null list
  // is not an error: the section is simply absent.
  const int index = static_cast<int>(section);
  if (list == nullptr || index < 0 || index > static_cast<int>(SRCVAR_LOCAL_CONST)) return;
  bool eligible = false;
  // A first pass only looks for one object that the filter accepts, so that a list without one
  // leaves no empty section element. With ATTVAR_CONSTANT and a list of three non-constants, for
  // example, nothing is appended to parent.
  for (const CPlcObject* object : *list) {
    if (SaveVars_CheckPlcObject(object, filter)) {
      eligible = true;
      break;
    }
  }
  if (!eligible) return;
  CXMLElement container = parent.appendChild(kSectionElements[index]);
  m_strLastGroup.Empty();
  for (CPlcObject* object : *list) {
    // The filter has to be applied again: the first pass stopped at the first match and says
    // nothing about the objects after it.
    if (SaveVars_CheckPlcObject(object, filter)) XMLWriteVarObject(object, document, container);
  }
}

// Typed entry for a single variable. Sections go through XMLWriteVarObject directly, since their
// lists hold CPlcObject and may contain function blocks.
bool CPlcSource::XMLWriteVar(CPlcVar* var, CXMLDocument& document, CXMLElement& parent) {
  if (var == nullptr) {
    ProgramError(kSource, __LINE__, L"no variable to write");
    return true;
  }
  return XMLWriteVarObject(var, document, parent);
}

// Writes one dimension under attribute names the caller picks, as one size or as a pair of bounds.
// An index outside 0 to MAX_DIMS - 1 or a dimension that is not a vector writes nothing, so
// callers may ask for each dimension without testing first.
void CPlcSource::WriteVarDimensions(CXMLElement& element, CPlcVar* var, int index, const wchar_t* dimName,
                                    const wchar_t* minName, const wchar_t* maxName) {
  if (var == nullptr || index < 0 || index >= CVarDims::MAX_DIMS) return;
  const CVarDim& dim = var->GetDims()[index];
  if (!dim.IsVector()) return;
  // The short form holds a size alone, which is enough only when the lower bound is zero and no
  // symbol or expression is involved. A range 1..5 is not zero-based, so it takes the long form
  // with both bounds, as idxMin0 and idx0 for index 0.
  if (!dim.IsSymbolic() && !dim.IsExpression() && !dim.IsSizeSymbolic() && dim.IsZeroBased()) {
    element.setAttribute(dimName, dim.GetDimensionString());
    return;
  }
  element.setAttribute(minName, dim.GetMinIndexString());
  element.setAttribute(maxName, dim.GetMaxIndexString());
}

namespace {

// The "address" child of a located variable. An unspecified location
// (%I*, %Q*, %M*) is written with the index "*", the form the variable
// reader takes back.
void WriteAddress(const CPlcVar& var, CXMLElement& element) {
  // An external variable only refers to a global declared elsewhere, so no address is written for
  // it.
  if (var.GetClass() == CLASSVAR_EXTERNAL) return;
  const CLocVar& loc = var.GetLocation();
  // This must come before the switch: an unspecified location has a class letter too, and would
  // otherwise be written with a numeric index instead of "*".
  if (loc.IsUnspecified()) {
    CXMLElement address = element.appendChild(L"address");
    // The class is a single character; the second cell is the terminator that turns it into a
    // string for setAttribute.
    const wchar_t letter[2] = {loc.GetDataBlockClassChar(), 0};
    address.setAttribute(L"type", letter);
    address.setAttribute(L"index", L"*");
    return;
  }
  switch (loc.GetDataBlockClass()) {
    case CLSVAR_I:
    case CLSVAR_Q:
    case CLSVAR_M: {
      CXMLElement address = element.appendChild(L"address");
      const wchar_t letter[2] = {loc.GetDataBlockClassChar(), 0};
      const wchar_t size[2] = {loc.GetDataBlockDataTypeChar(), 0};
      address.setAttribute(L"type", letter);
      address.setAttribute(L"typeVar", size);
      address.setAttribute(L"index", loc.GetDataBlockIndex());
      address.setAttribute(L"subIndex", loc.GetElementIndex());
      // Bit 0 is a valid bit, so the test is for >= 0 and not for nonzero. A negative index means
      // that no bit is addressed, and the attribute is left out.
      if (loc.GetBitIndex() >= 0) address.setAttribute(L"bitIndex", loc.GetBitIndex());
      break;
    }
    // An alias names its data block by text, so dbAlias takes the place of the type letter, size
    // letter and block index of the direct form.
    case CLSVAR_ALIAS: {
      CXMLElement address = element.appendChild(L"address");
      address.setAttribute(L"dbAlias", loc.GetDataBlockAlias());
      address.setAttribute(L"subIndex", loc.GetElementIndex());
      if (loc.GetBitIndex() >= 0) address.setAttribute(L"bitIndex", loc.GetBitIndex());
      break;
    }
    // A relative address has no data block: the element index is stored as a byte offset, next to
    // the size letter.
    case CLSVAR_RELATIVE: {
      CXMLElement address = element.appendChild(L"address");
      const wchar_t size[2] = {loc.GetDataBlockDataTypeChar(), 0};
      address.setAttribute(L"byteOffset", loc.GetElementIndex());
      if (loc.GetBitIndex() != -1) address.setAttribute(L"bitOffset", loc.GetBitIndex());
      address.setAttribute(L"relType", size);
      break;
    }
    // Other location classes get no "address" child, which is how a variable without a location is
    // stored.
    default:
      break;
  }
}

}  // namespace

// Writes one variable, typedef, enumeration element or function block instance. The element name
// is settled first, then the parts common to all kinds, then either the plain function block form
// or the address, type, dimensions and initial value of a variable, and last the build and
// documentation extras.
bool CPlcSource::XMLWriteVarObject(CPlcObject* object, CXMLDocument& document, CXMLElement& parent) {
  // The cast is tried only for objects that report themselves as variables or typedefs. For others
  // var stays null, and each later use of it must be guarded.
  CPlcVar* var = object->IsVar() || object->IsTypedef() ? dynamic_cast<CPlcVar*>(object) : nullptr;
  const bool isTypedef = object->IsTypedef();
  const bool isElement = object->IsEnumElement();
  const bool isGlobal = object->IsGlobalVar();
  // A null var counts as a function block here. That keeps such objects out of the else branch
  // below, which dereferences var without a further test.
  const bool isFunctionBlock = object->IsFunctionBlock() || var == nullptr;

  // The order of these tests matters. A constant global in the one-section form must become "var",
  // not "const"; its constancy is then carried by attribute="constant" further down. The same
  // global outside that form becomes "const" and gets no such attribute.
  const wchar_t* name = L"var";
  if (isTypedef)
    name = L"typedef";
  else if (isElement)
    name = L"element";
  else if (isGlobal && m_bUseNQRVFormatForGlobalVars)
    name = L"var";
  else if (var != nullptr && var->GetAttr() == ATTVAR_CONSTANT)
    name = L"const";

  // An empty parent means that the new element becomes the root of document; this is the only use
  // of document in this method.
  CXMLElement element = parent.empty() ? document.appendChild(name) : parent.appendChild(name);
  if (isTypedef) XMLSaveIecVarDeclaration(static_cast<CPlcTypeDef*>(object)->GetIECDeclaration(), element);
  element.setAttribute(L"name", object->GetName().Get());
  if (isTypedef) XMLWriteTitle(object, element);
  XMLWriteDescription(object, element);
  if (isGlobal && var != nullptr && var->IsVarIO()) element.setAttribute(L"IO", L"true");
  XMLWriteHiddenInfo(object, element);

  if (isFunctionBlock) {
    element.setAttribute(L"type", object->GetName().Get());
  } else {
    WriteAddress(*var, element);
    const CPlcType& type = var->GetType();
    // Both string types are written under their fixed names with the length in an attribute of its
    // own, not under the type's name.
    if (type.GetType() == TYVAR_STRING || type.GetType() == TYVAR_WSTRING) {
      element.setAttribute(L"type", type.GetType() == TYVAR_STRING ? L"STRING" : L"WSTRING");
      const CPlcObject* owner = var->GetOwner();
      // Strings owned by a function whose code cannot be edited are written without "length";
      // those with another owner or none keep it.
      const bool uneditable = owner != nullptr && owner->IsFunction() &&
                              static_cast<const CPlcProgram*>(owner)->IsUneditableCode();
      if (!uneditable) element.setAttribute(L"length", type.GetStrLenField().GetDimensionString());
    } else {
      const CString& typeName = type.GetName().Get();
      // A variable without a type still gets a type attribute, with the placeholder "Undefined",
      // so that it is not mistaken for an element without one.
      element.setAttribute(L"type", typeName.IsEmpty() ? CString(L"Undefined") : typeName);
    }
    // The attribute names carry the dimension number, so a variable with two vector dimensions
    // gets a set ending in 0 and a set ending in 1, and the third call adds nothing.
    WriteVarDimensions(element, var, 0, L"dim0", L"idxMin0", L"idx0");
    WriteVarDimensions(element, var, 1, L"dim1", L"idxMin1", L"idx1");
    WriteVarDimensions(element, var, 2, L"dim2", L"idxMin2", L"idx2");

    CPlcInit& init = var->GetInit();
    // An init file takes precedence: only its name is stored, and values held in memory beside it
    // are not written.
    if (init.HasInitFile()) {
      element.setAttribute(L"initFile", init.GetInitFileSpec());
    } else if (!init.IsEmpty()) {
      // The order counts: changed values must first be brought into the init object, then the
      // string is normalized, and only then read. Reading earlier would store the text from before
      // the change. These steps modify the variable, which is why object is not const.
      if (init.AreValuesChanged()) init.UpdateValues();
      init.NormalizeInitString();
      const CString text = init.GetInitString();
      // The text can be empty even after IsEmpty answered no, so it is tested again to avoid an
      // empty child element.
      if (!text.IsEmpty()) element.appendChild(isElement ? L"value" : L"initValue").SetText(text.GetString());
    }
    // The type was set by the common path above and is taken off again here, so this line must
    // stay after the type is written.
    if (isElement) element.removeAttribute(L"type");

    // Global variables in the one-section form carry their attribute; a
    // RETAIN local or member carries it always, since its section does not.
    if (isGlobal && m_bUseNQRVFormatForGlobalVars) {
      if (var->GetAttr() == ATTVAR_RETAIN) element.setAttribute(L"attribute", L"retain");
      if (var->GetAttr() == ATTVAR_CONSTANT) element.setAttribute(L"attribute", L"constant");
    } else if (!isGlobal && !isTypedef && !isElement && var->GetAttr() == ATTVAR_RETAIN) {
      element.setAttribute(L"attribute", L"retain");
    }
  }

  // Typedefs carry their build exclusion in project output as well; for variables it is written
  // for documentation only.
  if (isTypedef || m_bSerializeForDoc) XMLWriteExcludeFrombuild(object, element);
  if (m_bSerializeForDoc) {
    XMLWriteLocation(object, element);
    if (isTypedef) XMLWriteVersion(object, element);
    if (!object->GetGroup().IsEmpty()) element.appendChild(L"group").SetText(object->GetGroup().GetString());
  }
  return true;
}

// ---------------------------------------------------------------------------
// Bodies

namespace {
// A body of blanks and line feeds only (an import leaves one where it drops a
// graphical body, keeping its lines) holds no network to convert: it is
// stored as held, so that it reads back as the same text.
bool IsBlankBody(const CString& text) {
  // The loop body never runs for an empty text, so that counts as blank too. A tab counts as blank
  // as well.
  for (const wchar_t* p = text.GetString(); *p != 0; ++p)
    if (*p != L' ' && *p != L'\t' && *p != L'\n' && *p != L'\r') return false;
  return true;
}

// A blank legacy body is held back from the converter. A body of two line feeds therefore reaches
// XMLWriteStoredGraphicalBody unconverted, is neither empty nor XML, and is stored as CDATA with
// both line feeds.
bool NeedsConversionToXML(const CPlcProgram* unit) {
  return unit != nullptr && unit->IsLegacyGraphicalSource() && !IsBlankBody(unit->GetSourceCode());
}
}  // namespace

// Gives callers outside the same test that XMLSaveCodeBlock uses, so both agree on what still
// needs converting. A null unit answers false.
bool CPlcSource::HasUnconvertedGraphicalBody(const CPlcProgram* unit) { return NeedsConversionToXML(unit); }

// A graphical body as the unit stores it: its XML document's element, an
// empty element named like the type for an empty body, or, for a body held
// as legacy network text that did not convert, that text as one CDATA
// section (kept rather than dropped).
void CPlcSource::XMLWriteStoredGraphicalBody(CPlcProgram* unit, CXMLElement& sourceCode) {
  // The text is read after the caller's conversion attempt, so a successful one is seen here as
  // XML. The source type must already be checked, since it indexes kBodyTypes without a test.
  const CString& text = unit->GetSourceCode();
  const wchar_t* type = kBodyTypes[unit->GetSrcType()];
  if (text.IsEmpty()) {
    sourceCode.appendChild(type);
    return;
  }
  if (!IsXMLString(text.GetString())) {
    sourceCode.appendCDATA(text.GetString());
    return;
  }
  CXMLDocument body;
  if (!body.loadXML(text.GetString()) || body.getDocumentElement().empty()) {
    CString message;
    message.Format(L"body of %s does not load as XML", unit->GetName().Get());
    ProgramError(kSource, __LINE__, message);
    return;
  }
  // The element belongs to the local document, which ends with this method; what stays under
  // sourceCode is a copy.
  sourceCode.appendChild(body.getDocumentElement());
}

// The early returns form a ranking: abstract, embedded or binary, encoded, plain text, and only
// then graphical. Moving a case changes what the later ones may assume about the body.
void CPlcSource::XMLSaveCodeBlock(CPlcProgram* unit, CXMLDocument& document, CXMLElement& element) {
  (void)document;
  CXMLElement sourceCode = element.appendChild(L"sourceCode");
  const TYSOURCE type = unit->GetSrcType();
  // This range check protects the kBodyTypes lookup below. A type outside the range leaves a
  // "sourceCode" element without a type attribute and is reported.
  if (type < TYSOURCE_IL || type > TYSOURCE_ABSTRACT) {
    CString message;
    message.Format(L"body of %s has source type %d", unit->GetName().Get(), static_cast<int>(type));
    ProgramError(kSource, __LINE__, message);
    return;
  }
  sourceCode.setAttribute(L"type", kBodyTypes[type]);
  // An abstract body has a type but no text; the bare element is its complete form.
  if (type == TYSOURCE_ABSTRACT) return;
  if (type == TYSOURCE_EMBEDDED || type == TYSOURCE_BINARY) {
    // Functions, function blocks and methods read such a text back from the
    // CDATA section; a program's element has no place for it (a save names
    // that body before writing).
    if (!unit->IsProgram() && !unit->IsEncoded() && !IsBlankBody(unit->GetSourceCode()))
      sourceCode.appendCDATA(unit->GetSourceCode().GetString());
    return;
  }
  // Tested before the graphical case, because an encoded FBD or SFC text cannot be parsed;
  // ReSerializeGraphicalSourceCode refuses such bodies as well.
  if (unit->IsEncoded()) {
    // The stored text is written as held: nothing is deciphered.
    sourceCode.appendCDATA(unit->GetEncodedSourceCode().GetString());
    sourceCode.setAttribute(L"encoded", L"true");
    sourceCode.setAttribute(L"encodeAlg", unit->GetEncodeAlg());
    sourceCode.setAttribute(L"encodeInfo", unit->GetEncodeInfo());
    return;
  }
  // Texts go unchanged into CDATA: the serialiser splits a "]]>" between two
  // sections and the readers join them again. A method keeps its SFC body
  // as text, the form its reader takes.
  if (!IsGraphical(type) || (type == TYSOURCE_SFC && unit->IsMethod())) {
    sourceCode.appendCDATA(unit->GetSourceCode().GetString());
    return;
  }
  // A body held as legacy network text is stored in its XML form; the unit
  // keeps the converted text. One that does not convert is reported and
  // stored as it is held.
  if (NeedsConversionToXML(unit)) LegacyToXMLGraphicalProgram(unit);
  XMLWriteStoredGraphicalBody(unit, sourceCode);
}

// ---------------------------------------------------------------------------
// Units

void CPlcSource::XMLWriteResult(CPlcFunction* unit, bool prototype, CXMLElement& element) {
  // Serves functions, methods and prototypes alike. Both names are references into the unit, so
  // the changes made below for a missing type stay in the unit after the save.
  CPlcVar& result = unit->AccessResultVar();
  CPlcType& type = result.GetType();
  if (type.GetName().Get().IsEmpty()) {
    // A prototype without a type is marked "Undefined", while a function or method without one
    // becomes void. The choice must be made before the IsVoidResult test, which depends on it.
    if (prototype)
      type.SetName(L"Undefined");
    else
      unit->SetVoid();
  }
  CXMLElement returnValue = element.appendChild(L"returnValue");
  // A void result keeps its "returnValue" element but without text, so the element is present in
  // both cases.
  if (!result.IsVoidResult()) {
    returnValue.SetText(type.GetName().Get().GetString());
    if (type.GetType() == TYVAR_STRING || type.GetType() == TYVAR_WSTRING)
      returnValue.setAttribute(L"length", type.GetStrLenField().GetDimensionString());
  }
  unit->WriteResultDimensions(returnValue, 0, L"idxMin0", L"idx0");
  unit->WriteResultDimensions(returnValue, 1, L"idxMin1", L"idx1");
  unit->WriteResultDimensions(returnValue, 2, L"idxMin2", L"idx2");
}

// A program has no parameter sections, so only constants and locals stand under "vars", which is
// written even when both are empty.
void CPlcSource::XMLSaveProgram(CPlcProgram* unit, CXMLDocument& document, CXMLElement& element) {
  if (unit == nullptr) {
    ProgramError(kSource, __LINE__, L"no program to write");
    return;
  }
  IdleScope busy(*this);
  XMLWriteTitle(unit, element);
  XMLWriteDescription(unit, element);
  // The constants go first, ahead of the locals that may use them, for instance as array bounds.
  CXMLElement vars = element.appendChild(L"vars");
  XMLSaveVars(SRCVAR_LOCAL_CONST, &unit->GetConstList(), ATTVAR_CONSTANT, document, vars);
  // Locals of every attribute but CONSTANT: a RETAIN local carries its
  // attribute in its element.
  XMLSaveVars(SRCVAR_LOCAL, &unit->GetVarList(), ATTVAR_ANY, document, vars);
  XMLSaveIecVarDeclaration(unit->GetIECDeclaration(), element);
  XMLSaveCodeBlock(unit, document, element);
  XMLWriteVersion(unit, element);
  XMLWriteHiddenInfo(unit, element);
  XMLWriteDates(unit, element);
  XMLWriteExcludeFrombuild(unit, element);
  if (m_bSerializeForDoc) XMLWriteLocation(unit, element);
}

// A template because the unit classes offer the same getters without this code relying on a common
// base for them. The getters are called by name, so a new unit type needs all of those used here,
// GetExternalVars included, even when externals is false.
template <typename Unit>
void CPlcSource::XMLSaveParameterUnitVars(Unit* unit, bool externals, CXMLDocument& document, CXMLElement& element) {
  CXMLElement vars = element.appendChild(L"vars");
  XMLSaveVars(SRCVAR_LOCAL_CONST, &unit->GetConstList(), ATTVAR_CONSTANT, document, vars);
  XMLSaveVars(SRCVAR_LOCAL, &unit->GetVarList(), ATTVAR_ANY, document, vars);
  XMLSaveVars(SRCVAR_INPUT, &unit->GetInputVars(), ATTVAR_NONE, document, vars);
  XMLSaveVars(SRCVAR_OUTPUT, &unit->GetOutputVars(), ATTVAR_NONE, document, vars);
  XMLSaveVars(SRCVAR_INOUT, &unit->GetInOutVars(), ATTVAR_NONE, document, vars);
  // Methods pass false and get no "externalVars" section; functions and function blocks pass true.
  if (externals) XMLSaveVars(SRCVAR_EXTERNAL, &unit->GetExternalVars(), ATTVAR_NONE, document, vars);
}

void CPlcSource::XMLSaveFunction(CPlcFunction* unit, CXMLDocument& document, CXMLElement& element) {
  if (unit == nullptr) {
    ProgramError(kSource, __LINE__, L"no function to write");
    return;
  }
  IdleScope busy(*this);
  XMLWriteTitle(unit, element);
  XMLWriteDescription(unit, element);
  // Written before the sections, and it may turn a function without a result type into a void one.
  XMLWriteResult(unit, false, element);
  XMLSaveParameterUnitVars(unit, true, document, element);
  XMLSaveIecVarDeclaration(unit->GetIECDeclaration(), element);
  XMLSaveCodeBlock(unit, document, element);
  unit->XMLSaveImages(element);
  XMLWriteVersion(unit, element);
  XMLWriteHiddenInfo(unit, element);
  XMLWriteDates(unit, element);
  XMLWriteExcludeFrombuild(unit, element);
  if (m_bSerializeForDoc) XMLWriteLocation(unit, element);
}

// Function blocks have no return value. Their methods are written in full inside the block's
// element, ahead of the block's own body.
void CPlcSource::XMLSaveFunctionBlock(CPlcFunctionBlock* unit, CXMLDocument& document, CXMLElement& element) {
  if (unit == nullptr) {
    ProgramError(kSource, __LINE__, L"no function block to write");
    return;
  }
  IdleScope busy(*this);
  XMLWriteTitle(unit, element);
  XMLWriteDescription(unit, element);
  XMLSaveParameterUnitVars(unit, true, document, element);
  XMLSaveIecVarDeclaration(unit->GetIECDeclaration(), element);
  CXMLElement interfaces = element.appendChild(L"interfaces");
  // The "interfaces" element is written even when the block implements none; the "methods" element
  // below follows the same rule.
  for (const CPlcIdent& name : unit->GetImplementedInterfaces())
    interfaces.appendChild(L"interface").setAttribute(L"name", name.Get());
  CXMLElement methods = element.appendChild(L"methods");
  for (CPlcObject* object : unit->AccessMethods()) {
    auto* method = dynamic_cast<CPlcMethod*>(object);
    // The list holds general objects; an entry that is not a method is passed over without a
    // report.
    if (method == nullptr) continue;
    CXMLElement item = methods.appendChild(L"method");
    item.setAttribute(L"name", method->GetName().Get());
    // XMLSaveMethod opens its own IdleScope while the one above is still open, so these scopes
    // must be able to nest.
    XMLSaveMethod(method, document, item);
  }
  XMLSaveCodeBlock(unit, document, element);
  unit->XMLSaveImages(element);
  XMLWriteVersion(unit, element);
  // "extends" is written only when a base is named; a missing attribute means the block has none.
  if (!unit->GetExtends().Get().IsEmpty()) element.setAttribute(L"extends", unit->GetExtends().Get());
  XMLWriteHiddenInfo(unit, element);
  XMLWriteDates(unit, element);
  if (!unit->GetInstanceEditFunc().IsEmpty()) element.setAttribute(L"instanceEditFunc", unit->GetInstanceEditFunc());
  XMLWriteExcludeFrombuild(unit, element);
  if (m_bSerializeForDoc) XMLWriteLocation(unit, element);
}

void CPlcSource::XMLSaveMethod(CPlcMethod* method, CXMLDocument& document, CXMLElement& element) {
  if (method == nullptr) {
    ProgramError(kSource, __LINE__, L"no method to write");
    return;
  }
  IdleScope busy(*this);
  XMLWriteTitle(method, element);
  XMLWriteDescription(method, element);
  XMLWriteResult(method, false, element);
  XMLSaveParameterUnitVars(method, false, document, element);
  XMLSaveIecVarDeclaration(method->GetIECDeclaration(), element);
  XMLSaveCodeBlock(method, document, element);
  // The function block writer has already set the same name on this element. Setting it again
  // changes nothing there, and gives the element its name when this method is called directly.
  element.setAttribute(L"name", method->GetName().Get());
  XMLWriteVersion(method, element);
  element.setAttribute(L"visibility", method->GetVisibilityString());
  XMLWriteHiddenInfo(method, element);
  XMLWriteDates(method, element);
  XMLWriteExcludeFrombuild(method, element);
}

// A prototype is a signature only: it has a result and parameters but no locals, body, dates or
// build exclusion.
void CPlcSource::XMLSaveMethodPrototype(CPlcMethodPrototype* prototype, CXMLDocument& document,
                                        CXMLElement& element) {
  if (prototype == nullptr) {
    ProgramError(kSource, __LINE__, L"no method prototype to write");
    return;
  }
  IdleScope busy(*this);
  XMLWriteTitle(prototype, element);
  XMLWriteDescription(prototype, element);
  // The true argument makes a missing result type "Undefined" instead of turning the prototype
  // into a void one.
  XMLWriteResult(prototype, true, element);
  CXMLElement vars = element.appendChild(L"vars");
  XMLSaveVars(SRCVAR_INPUT, &prototype->GetInputVars(), ATTVAR_NONE, document, vars);
  XMLSaveVars(SRCVAR_OUTPUT, &prototype->GetOutputVars(), ATTVAR_NONE, document, vars);
  XMLSaveVars(SRCVAR_INOUT, &prototype->GetInOutVars(), ATTVAR_NONE, document, vars);
  XMLSaveIecVarDeclaration(prototype->GetIECDeclaration(), element);
  element.setAttribute(L"name", prototype->GetName().Get());
  XMLWriteVersion(prototype, element);
  XMLWriteHiddenInfo(prototype, element);
}

// An interface has no variables or body of its own; its content is the list of prototypes. Dates
// and location are not written for it, not even in documentation output.
void CPlcSource::XMLSaveInterface(CPlcInterface* unit, CXMLDocument& document, CXMLElement& element) {
  if (unit == nullptr) {
    ProgramError(kSource, __LINE__, L"no interface to write");
    return;
  }
  IdleScope busy(*this);
  XMLWriteTitle(unit, element);
  XMLWriteDescription(unit, element);
  CXMLElement prototypes = element.appendChild(L"methodPrototypes");
  for (CPlcObject* object : unit->AccessMethodPrototypes()) {
    auto* prototype = dynamic_cast<CPlcMethodPrototype*>(object);
    // As with the methods of a function block, entries of another class are skipped silently.
    if (prototype == nullptr) continue;
    CXMLElement item = prototypes.appendChild(L"methodPrototype");
    item.setAttribute(L"name", prototype->GetName().Get());
    XMLSaveMethodPrototype(prototype, document, item);
  }
  XMLWriteVersion(unit, element);
  if (!unit->GetExtends().Get().IsEmpty()) element.setAttribute(L"extends", unit->GetExtends().Get());
  XMLWriteHiddenInfo(unit, element);
  XMLWriteExcludeFrombuild(unit, element);
}
