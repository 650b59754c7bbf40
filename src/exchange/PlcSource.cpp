#include "exchange/PlcSource.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "build/PlcMacro.h"
#include "core/PLCNumericValue.h"
#include "core/PlcFunction.h"
#include "core/PlcFunctionBlock.h"
#include "core/PlcMethod.h"
#include "core/PlcObjList.h"
#include "core/PlcProgram.h"
#include "core/PlcResource.h"
#include "core/PlcTask.h"
#include "platform/Dictionary.h"
#include "platform/ProgramError.h"
#include "types/PlcEnum.h"
#include "types/PlcInitElement.h"
#include "types/PlcStruct.h"
#include "types/PlcSubrange.h"
#include "types/PlcTypeDef.h"

namespace {

const char kSource[] = "PlcSource";

// The description as a pragma carries it: its double quotes would end the
// pragma's text, so they become blanks in the written text (the object keeps
// its description as it is).
CString PragmaText(const CString& description) {
  CString text(description);
  // Each quote gives one blank, so the length stays the same: a "b" c is written with blanks on
  // both sides of b.
  text.Replace(L'"', L' ');
  return text;
}

// A real as the shortest text that reads back to the same value.
CString RealText(double value) {
  // Infinity and NaN leave here, because their text has no point or exponent and the step below
  // would turn inf into inf.0.
  if (!std::isfinite(value)) {
    CString text;
    text.Format(L"%g", value);
    return text;
  }
  char buffer[64];
  // std::to_chars without a precision gives the shortest text that round-trips and does not depend
  // on the locale. It writes no terminating zero, so the string is built from the range up to
  // result.ptr.
  const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof(buffer), value);
  std::string narrow(buffer, result.ptr);
  // A whole number would read back as an integer without this: 2.0 comes out as "2" and becomes
  // "2.0", while "1e+30" already has an exponent and stays as it is.
  if (narrow.find_first_of(".eE") == std::string::npos) narrow += ".0";
  return CString(narrow.c_str());
}

// The value text of an enumeration element: integers in their full range,
// reals at round-trip precision, anything else (a constant name or an
// expression) as its initialiser text.
CString EnumValueText(const CPlcVar& element) {
  // Reads the first initial value without a check, so the caller must make sure that the
  // initialiser is not empty, as SaveEnums does.
  const CPlcInitValue& value = element.GetInit()[0].Get();
  if (value.Type() == INITK_NUM) {
    const CPLCNumericValue& number = value.Value();
    if (number.IsReal()) return RealText(static_cast<double>(number));
    CString text;
    // The 64-bit format must match the __int64 cast; a plain %d would cut off large values.
    text.Format(L"%I64d", static_cast<__int64>(number));
    return text;
  }
  CString text = element.GetInit().GetInitString();
  text.Trim();
  return text;
}

// The text of a variable's initial value, rebuilt when its values changed
// and normalised; both are kept in the variable.
CString InitValueText(CPlcVar& var) {
  CPlcInit& init = var.GetInit();
  // The empty result tells WriteVarObject to leave out the " := " part altogether.
  if (init.IsEmpty()) return CString();
  // The rebuild comes before the normalising step, which would otherwise work on a text that no
  // longer matches the values.
  if (init.AreValuesChanged()) init.UpdateValues();
  init.NormalizeInitString();
  return init.GetInitString();
}

}  // namespace

// Clears the idle flag while a unit or type writer runs, so that the
// variable blocks it writes append.
class CPlcSource::BusyScope {
 public:
  // The destructor sets the flag to idle rather than to its former value, so scopes on one
  // CPlcSource must not be nested: the inner one would end the busy state of the outer. Being a
  // scope object, it also resets the flag on early returns such as the one in SaveMacro.
  explicit BusyScope(CPlcSource& source) : m_source(source) { m_source.m_bIdle = false; }
  ~BusyScope() { m_source.m_bIdle = true; }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  CPlcSource& m_source;
};

// With these defaults user types are framed by TYPE and END_TYPE, their descriptions are written,
// types without named members are left out, and variables stand one tab deeper than their VAR
// line. The dictionary pointer is null when the global object is of another type.
CPlcSource::CPlcSource(bool flag)
    : m_bIdle(true),
      m_bConstructionFlag(flag),
      m_nTabVarBlock(1),
      m_bSingleTabVar(true),
      m_bUseNQRVFormatForGlobalVars(false),
      m_bWriteHeadOnDef(true),
      m_bSaveEmptyUserDataType(false),
      m_bWriteComment(true),
      m_bSaveEnumBaseType(false),
      m_bIsTextualIECDeclaration(false),
      m_bSerializeForDoc(false),
      m_pDictionary(dynamic_cast<CDictionaryMng*>(CGlobalObjectsCollection::GetObject(L"DICTIONARY"))) {}

CPlcSource::~CPlcSource() = default;

const wchar_t* CPlcSource::GetSectionKeyword(PlcSourceVarType section) {
  // The table is indexed by the numeric value of PlcSourceVarType, so its order must follow that
  // enumeration, with SRCVAR_LOCAL_CONST last. The keywords bring their own line feed.
  static const wchar_t* const kKeywords[] = {
      L"VAR\n",        L"VAR_GLOBAL\n", L"VAR_GLOBAL CONSTANT\n", L"VAR_GLOBAL RETAIN\n", L"VAR_INPUT\n",
      L"VAR_OUTPUT\n", L"VAR_IN_OUT\n", L"VAR_EXTERNAL\n",        L"VAR CONSTANT\n",
  };
  const int index = static_cast<int>(section);
  // A value outside the table gives null, on which SaveVars writes no block at all.
  if (index < 0 || index > static_cast<int>(SRCVAR_LOCAL_CONST)) return nullptr;
  return kKeywords[index];
}

void CPlcSource::AppendTabs(unsigned int count) {
  for (unsigned int i = 0; i < count; ++i) m_strSource += L'\t';
}

// ---------------------------------------------------------------------------
// Descriptions and hidden marks

bool CPlcSource::WriteDescription(CPlcObject* object, bool asPragma, bool asIO) {
  // Every path ends the current line, also when there is no description, so a caller adds no line
  // feed for the declaration it has just written. The result tells whether a description was
  // written.
  const CString& description = object->GetDescription();
  if (description.IsEmpty()) {
    m_strSource += L"\n";
    return false;
  }
  if (!asPragma) {
    m_strSource += L" (* ";
    m_strSource += description;
    m_strSource += L" *)\n";
    return true;
  }
  // The tag keeps the description of an I/O variable apart from an ordinary one, as in { IO:"Start
  // button" } against { DE:"Start button" }.
  m_strSource += asIO ? L"\t{ IO:" : L"\t{ DE:";
  m_strSource += L"\"";
  m_strSource += PragmaText(description);
  m_strSource += L"\" }\n";
  return true;
}

bool CPlcSource::WriteHiddenInfo(CPlcObject* object, bool enabled) {
  if (enabled && object->IsHidden()) m_strSource += L"\t{ HIDDEN:ON }\n";
  return true;
}

// ---------------------------------------------------------------------------
// Variable blocks

bool CPlcSource::SaveVars_CheckPlcObject(const CPlcObject* object, ATTVAR filter) const {
  if (object == nullptr || object->GetName().Get().IsEmpty()) return false;
  if (m_bSerializeForDoc && object->IsHidden()) return false;
  if (filter == ATTVAR_ANY) return true;
  // A variable must match the filter exactly. A function block instance has no attribute to
  // compare and counts as ATTVAR_NONE, so it lands in the plain block and not in the constant one;
  // other kinds of object pass every filter.
  if (object->IsVar()) return static_cast<const CPlcVar*>(object)->GetAttr() == filter;
  if (object->IsFunctionBlock()) return filter == ATTVAR_NONE;
  return true;
}

void CPlcSource::SaveVars(PlcSourceVarType section, CPlcObjList* list, ATTVAR filter, bool commentStyle,
                          bool groupPragmas, bool withType, bool withHidden) {
  // Called on its own, the method starts a new text; called under a BusyScope, it adds its block
  // to the unit being written. The clearing comes before the null check, so a null list leaves an
  // empty text rather than the previous result.
  if (m_bIdle) m_strSource.Empty();
  if (list == nullptr) return;
  // This first pass keeps an empty VAR and END_VAR pair out of the text when no object passes the
  // filter.
  bool eligible = false;
  for (const CPlcObject* object : *list) {
    if (SaveVars_CheckPlcObject(object, filter)) {
      eligible = true;
      break;
    }
  }
  if (!eligible) return;
  const wchar_t* keyword = GetSectionKeyword(section);
  if (keyword == nullptr) return;
  AppendTabs(m_nTabVarBlock);
  m_strSource += keyword;
  m_strLastGroup.Empty();
  for (CPlcObject* object : *list) {
    if (SaveVars_CheckPlcObject(object, filter))
      WriteVarObject(object, commentStyle, groupPragmas, withType, withHidden);
  }
  AppendTabs(m_nTabVarBlock);
  m_strSource += L"END_VAR\n\n";
}

bool CPlcSource::WriteVar(CPlcVar* var, bool commentStyle, bool groupPragmas, bool withType, bool withHidden) {
  if (var == nullptr) {
    ProgramError(kSource, __LINE__, L"no variable to write");
    return true;
  }
  return WriteVarObject(var, commentStyle, groupPragmas, withType, withHidden);
}

bool CPlcSource::WriteVarObject(CPlcObject* object, bool commentStyle, bool groupPragmas, bool withType,
                                bool withHidden) {
  // Null for list entries that are not variables, such as function block instances; the steps
  // below that need variable data test it.
  CPlcVar* var = dynamic_cast<CPlcVar*>(object);

  if (groupPragmas && object->GetGroup() != m_strLastGroup) {
    m_strSource += L"\t{G:\"";
    m_strSource += object->GetGroup();
    m_strSource += L"\"}\n";
    m_strLastGroup = object->GetGroup();
  }

  if (m_bSingleTabVar) AppendTabs(m_nTabVarBlock + 1);
  m_strSource += object->GetName().Get();

  if (object->IsVar() && var != nullptr) {
    // An unspecified location is written for every class, a definite address for all but external
    // variables, and an automatic location is left out.
    const CLocVar& location = var->GetLocation();
    if (location.IsUnspecified() || (!location.IsAutomatic() && var->GetClass() != CLASSVAR_EXTERNAL))
      m_strSource.AppendFormat(L" AT %s", location.ToString());
  }

  if (withType) {
    m_strSource += L" :";
    // A function block in the list serves as its own type, so FB1 is written as "FB1 : FB1;".
    if (object->IsFunctionBlock() || var == nullptr) {
      if (object->IsFunctionBlock())
        m_strSource.AppendFormat(L" %s", object->GetName().Get());
      else
        m_strSource += L" Undefined";
    } else {
      // The array part must come before the element type, giving ARRAY, the dimensions, OF and
      // then the type name.
      if (var->GetArrayDimensions() > 0) {
        m_strSource += L" ARRAY";
        m_strSource += var->GetDimensionsString(true);
        m_strSource += L" OF";
      }
      const CPlcType& type = var->GetType();
      // String types are written with their length text, which the type name alone would lose.
      if (type.GetType() == TYVAR_STRING)
        m_strSource.AppendFormat(L" STRING[ %s ]", type.GetStrLen_Str());
      else if (type.GetType() == TYVAR_WSTRING)
        m_strSource.AppendFormat(L" WSTRING[ %s ]", type.GetStrLen_Str());
      else if (type.GetName().Get().IsEmpty())
        m_strSource += L" Undefined";
      else
        m_strSource.AppendFormat(L" %s", type.GetName().Get());

      if (var->GetInit().HasInitFile()) {
        m_strSource.AppendFormat(L" := [%d(0)]", var->GetNumberOfElements());
      } else {
        const CString value = InitValueText(*var);
        if (!value.IsEmpty()) {
          m_strSource += L" := ";
          m_strSource += value;
        }
      }
    }
  }

  m_strSource += L";";

  // This does not depend on withType: the file is named even when the type and the placeholder
  // value are left out.
  if (var != nullptr && var->GetInit().HasInitFile()) {
    m_strSource += L" { INIT:\"";
    m_strSource += var->GetInit().GetInitFileSpec();
    m_strSource += L"\" } ";
  }

  if (withHidden && !commentStyle) WriteHiddenInfo(object, true);

  const bool asIO = var != nullptr && var->IsVarIO() && !m_bIsTextualIECDeclaration;
  // Must stay the last step, because it ends the declaration's line whether or not there is a
  // description.
  WriteDescription(object, !commentStyle, asIO);
  return true;
}

// ---------------------------------------------------------------------------
// Units

void CPlcSource::SaveProgram(CPlcProgram* unit, bool withCode, bool withPragmas, bool withHidden) {
  SaveUnit(unit, UnitKind::Program, withCode, withPragmas, withHidden, false);
}

void CPlcSource::SaveFunction(CPlcFunction* unit, bool withCode, bool withPragmas, bool withHidden) {
  SaveUnit(unit, UnitKind::Function, withCode, withPragmas, withHidden, false);
}

void CPlcSource::SaveFunctionBlock(CPlcFunctionBlock* unit, bool withCode, bool withPragmas, bool withHidden,
                                   bool withGenerated) {
  SaveUnit(unit, UnitKind::FunctionBlock, withCode, withPragmas, withHidden, withGenerated);
}

void CPlcSource::SaveUnit(CPlcProgram* unit, UnitKind kind, bool withCode, bool withPragmas, bool withHidden,
                          bool withGenerated) {
  m_strSource.Empty();
  if (unit == nullptr) {
    ProgramError(kSource, __LINE__, L"no unit to write");
    return;
  }
  BusyScope busy(*this);
  const CString& name = unit->GetName().Get();
  // The cast is not checked at run time: kind has to agree with the real class of the unit, which
  // the typed Save methods see to.
  CPlcFunction* function = kind == UnitKind::Function ? static_cast<CPlcFunction*>(unit) : nullptr;
  const wchar_t* keyword = L"PROGRAM";

  switch (kind) {
    case UnitKind::Program:
      m_strSource = L"PROGRAM ";
      m_strSource += name;
      m_strSource += L"\n\n";
      break;
    case UnitKind::Function: {
      // Methods come through SaveFunction as well. The keyword is kept so that the closing line
      // matches, METHOD with END_METHOD and FUNCTION with END_FUNCTION.
      keyword = unit->IsMethod() ? L"METHOD" : L"FUNCTION";
      m_strSource = keyword;
      m_strSource += L' ';
      m_strSource += name;
      const CPlcVar& result = function->GetResultVar();
      // A void result gets no type part. A string result carries its length, so a STRING of length
      // text 80 gives "FUNCTION Name: STRING[ 80 ]".
      if (!result.IsVoidResult()) {
        const CPlcType& type = result.GetType();
        const CString typeName = type.GetName().Get().IsEmpty() ? CString(L"Undefined") : type.GetName().Get();
        if (type.IsStringType())
          m_strSource.AppendFormat(L": %s[ %s ]", typeName, type.GetStrLen_Str());
        else
          m_strSource.AppendFormat(L": %s", typeName);
      }
      m_strSource += L"\n\n";
      break;
    }
    case UnitKind::FunctionBlock:
      m_strSource = L"FUNCTION_BLOCK ";
      m_strSource += name;
      m_strSource += L"\n\n";
      break;
  }
  // The text grows by the declarations and the body: room for both at
  // once, rather than a copy of the text each time it outgrows its room.
  if (withCode)
    m_strSource.str().reserve(m_strSource.str().size() + static_cast<std::size_t>(unit->GetSourceCode().GetLength()) +
                              4096);

  if (withHidden && withPragmas) WriteHiddenInfo(unit, true);
  if (!unit->GetDescription().IsEmpty()) {
    WriteDescription(unit, withPragmas, false);
    m_strSource += L"\n";
  }

  auto block = [&](PlcSourceVarType section, const CPlcObjList& list, ATTVAR filter) {
    // SaveVars takes a list it may change: writing a variable can rebuild and normalise the
    // initial value text that it holds. The variables therefore may change although the unit hands
    // out constant lists.
    SaveVars(section, const_cast<CPlcObjList*>(&list), filter, false, true, true, withHidden);
  };
  switch (kind) {
    case UnitKind::Program:
      block(SRCVAR_LOCAL, unit->GetVarList(), ATTVAR_NONE);
      block(SRCVAR_LOCAL_CONST, unit->GetConstList(), ATTVAR_CONSTANT);
      break;
    case UnitKind::Function:
      block(SRCVAR_INOUT, function->GetInOutVars(), ATTVAR_NONE);
      block(SRCVAR_INPUT, function->GetInputVars(), ATTVAR_NONE);
      block(SRCVAR_OUTPUT, function->GetOutputVars(), ATTVAR_NONE);
      block(SRCVAR_LOCAL, unit->GetVarList(), ATTVAR_NONE);
      block(SRCVAR_LOCAL_CONST, unit->GetConstList(), ATTVAR_CONSTANT);
      block(SRCVAR_EXTERNAL, function->GetExternalVars(), ATTVAR_NONE);
      break;
    case UnitKind::FunctionBlock: {
      const CPlcFunctionBlock* fb = static_cast<const CPlcFunctionBlock*>(unit);
      block(SRCVAR_INOUT, fb->GetInOutVars(), ATTVAR_NONE);
      block(SRCVAR_INPUT, fb->GetInputVars(), ATTVAR_NONE);
      block(SRCVAR_OUTPUT, fb->GetOutputVars(), ATTVAR_NONE);
      block(SRCVAR_EXTERNAL, fb->GetExternalVars(), ATTVAR_NONE);
      block(SRCVAR_LOCAL, unit->GetVarList(), ATTVAR_NONE);
      block(SRCVAR_LOCAL_CONST, unit->GetConstList(), ATTVAR_CONSTANT);
      // Each of the two lists gives a VAR block of its own, and ATTVAR_ANY takes their variables
      // whatever the attribute. Programs and functions never get here, as their Save methods pass
      // false for the flag.
      if (withGenerated) {
        // In the order in which the unit lists them: the build's variables, then the ST temporaries.
        block(SRCVAR_LOCAL, unit->GetGeneratedVarsList(), ATTVAR_ANY);
        block(SRCVAR_LOCAL, unit->GetTempVarsList(), ATTVAR_ANY);
      }
      break;
    }
  }

  // IEC text holds graphical bodies in their legacy text form: a body held
  // as XML is converted first, and the unit keeps the converted text (LD2
  // bodies stay XML). One that does not convert is written as it is held.
  if (withCode) {
    // Has to run before WriteCode, which takes both the language tag and the body from the unit.
    if (unit->IsXMLGraphicalSource()) XMLToLegacyGraphicalProgram(unit);
    WriteCode(unit, withPragmas);
  }

  switch (kind) {
    case UnitKind::Program:
      m_strSource += L"END_PROGRAM\n\n";
      break;
    case UnitKind::Function:
      m_strSource += L"END_";
      m_strSource += keyword;
      m_strSource += L"\n\n";
      break;
    case UnitKind::FunctionBlock:
      m_strSource += L"END_FUNCTION_BLOCK\n\n";
      break;
  }
}

void CPlcSource::WriteCode(CPlcProgram* unit, bool withCodePragma) {
  if (unit == nullptr) {
    ProgramError(kSource, __LINE__, L"no unit to write");
    return;
  }
  // Chooses the tag and the body together, so that a reader told ENCODEST finds the encoded text
  // and one told ST the plain text.
  const bool encoded = unit->IsEncoded();
  if (withCodePragma) {
    m_strSource += L"\t{ CODE:";
    const wchar_t* tag = nullptr;
    switch (unit->GetSrcType()) {
      case TYSOURCE_FBD: tag = encoded ? L"ENCODEFBD }" : L"FBD }"; break;
      case TYSOURCE_LD: tag = encoded ? L"ENCODELD }" : L"LD }"; break;
      case TYSOURCE_ST: tag = encoded ? L"ENCODEST }" : L"ST }"; break;
      case TYSOURCE_SFC: tag = encoded ? L"ENCODESFC }" : L"SFC }"; break;
      case TYSOURCE_LD2: tag = encoded ? L"ENCODELD2 }" : L"LD2 }"; break;
      // Embedded and binary bodies have one tag only, whether or not the unit is encoded.
      case TYSOURCE_EMBEDDED: tag = L"EMBEDDED }"; break;
      case TYSOURCE_BINARY: tag = L"BINARY }"; break;
      default: tag = encoded ? L"ENCODEIL }" : L"IL }"; break;
    }
    m_strSource += tag;
  }
  // The body is written as it stands: IEC text has no CDATA sections, so an
  // ST body keeps every "]]>" it holds.
  const CString& body = encoded ? unit->GetEncodedSourceCode() : unit->GetSourceCode();
  // No line feed is put between the tag's closing brace and the body; an added one would read back
  // as part of the body.
  m_strSource += body;
  // The reader takes everything up to the END keyword as the body: one that
  // ends in a line feed already puts that keyword at a line start, and gets
  // nothing more so that it reads back exactly as it was.
  if (!body.IsEmpty() && body[body.GetLength() - 1] == L'\n') return;
  if (unit->GetSourceCode().IsEmpty()) m_strSource += L"\n";
  const int n = m_strSource.GetLength();
  if (n < 2 || m_strSource[n - 1] != L'\n' || m_strSource[n - 2] != L'\n') m_strSource += L"\n";
}

// ---------------------------------------------------------------------------
// Macros

void CPlcSource::SaveMacro(CPlcMacro* macro) {
  m_strSource.Empty();
  if (macro == nullptr) {
    ProgramError(kSource, __LINE__, L"no macro to write");
    return;
  }
  BusyScope busy(*this);
  m_strSource.Format(L"MACRO %s\n\n", macro->GetName().Get());
  // The mark is written directly because WriteHiddenInfo takes a CPlcObject and a switch, while
  // here the line stands on its own under the macro's header.
  if (macro->IsHidden()) m_strSource += L"\t{ HIDDEN:ON }\n";
  if (!macro->GetDescription().IsEmpty()) {
    m_strSource += L"{ DE:\"";
    m_strSource += PragmaText(macro->GetDescription());
    m_strSource += L"\" }\n\n";
  }
  m_strSource += L"\tPAR_MACRO\n";
  for (const CPlcObject* parameter : macro->GetParameters()) {
    // A parameter without a name cannot be declared, so it is passed over rather than written as a
    // lone semicolon.
    if (parameter == nullptr || parameter->GetName().Get().IsEmpty()) continue;
    m_strSource += L"\t";
    m_strSource += parameter->GetName().Get();
    if (!parameter->GetDescription().IsEmpty()) {
      m_strSource += L"; {DE:\"";
      m_strSource += PragmaText(parameter->GetDescription());
      m_strSource += L"\"}\n";
    } else {
      m_strSource += L";\n";
    }
  }
  m_strSource += L"\tEND_PAR\n\n";
  m_strSource += L"\t{ CODE:";
  switch (macro->GetSourceType()) {
    case TYSOURCE_IL:
      m_strSource += L"IL }\n";
      break;
    case TYSOURCE_ST:
      m_strSource += L"ST }\n";
      break;
    default:
      // The language is known only to be unsuitable after the header is written, so the text then
      // ends at the CODE mark, without a body or END_MACRO.
      ProgramError(kSource, __LINE__, L"macro language is neither IL nor ST");
      return;
  }
  m_strSource += macro->GetSourceText();
  // Unlike in WriteCode, the line feed is added whatever the body ends in, so END_MACRO stands at
  // a line start and a body with its own final line feed is followed by a blank line.
  m_strSource += L"\nEND_MACRO\n\n";
}

// ---------------------------------------------------------------------------
// User types

void CPlcSource::SaveStructs(CPlcObjList* list, bool /*flag*/) {
  m_strSource.Empty();
  if (list == nullptr) return;
  BusyScope busy(*this);
  const wchar_t* indent = m_bWriteHeadOnDef ? L"\t" : L"";
  bool written = false;
  for (CPlcObject* object : *list) {
    CPlcStruct* structure = CPlcObject::GetAsStruct(object);
    if (structure == nullptr || structure->GetName().Get().IsEmpty()) continue;
    const CPlcObjList& members = structure->GetElementsList();
    bool named = false;
    for (const CPlcObject* member : members) {
      if (member != nullptr && !member->GetName().Get().IsEmpty()) {
        named = true;
        break;
      }
    }
    // A structure without a named member would be an empty declaration, so it is written only when
    // m_bSaveEmptyUserDataType asks for it.
    if (!named && !m_bSaveEmptyUserDataType) continue;
    written = true;
    m_strSource += indent;
    m_strSource += structure->GetName().Get();
    m_strSource += L": STRUCT";
    if (structure->IsOverlapped()) m_strSource += L" OVERLAP";
    if (structure->IsHidden()) m_strSource += L"\t{ HIDDEN:ON }\n";
    if (!structure->GetDescription().IsEmpty() && m_bWriteComment)
      WriteDescription(structure, true, false);
    else
      m_strSource += L"\n";
    for (CPlcObject* member : members) {
      if (member == nullptr) continue;
      m_strSource += indent;
      m_strSource += L"\t";
      WriteVarObject(member, false, false, true, false);
    }
    m_strSource += indent;
    m_strSource += L"END_STRUCT;\n\n";
  }
  // The frame is added last, when it is known whether any structure was written, so a list with
  // none gives an empty text. A second string takes the result because m_strSource is itself an
  // argument of the format.
  if (m_bWriteHeadOnDef && written) {
    CString framed;
    framed.Format(L"%s\n\n%s%s\n\n", L"TYPE", m_strSource, L"END_TYPE");
    m_strSource = framed;
  }
}

void CPlcSource::SaveSubranges(CPlcObjList* list) {
  m_strSource.Empty();
  if (list == nullptr) return;
  BusyScope busy(*this);
  const wchar_t* indent = m_bWriteHeadOnDef ? L"\t" : L"";
  bool head = false;
  for (CPlcObject* object : *list) {
    CPlcSubrange* subrange = CPlcObject::GetAsSubrange(object);
    if (subrange == nullptr || subrange->GetName().Get().IsEmpty()) continue;
    // The head waits for the first usable subrange, so a list without one gives no empty TYPE
    // frame; the closing line depends on the same flag.
    if (!head && m_bWriteHeadOnDef) {
      m_strSource += L"TYPE\n\n";
      head = true;
    }
    // Reading the bound texts rebuilds them when their values changed.
    const CString lower = subrange->GetValMin().GetInitString();
    const CString upper = subrange->GetValMax().GetInitString();
    // A subrange of INT from 0 to 100 named Level gives "Level : INT (0..100); ".
    m_strSource.AppendFormat(L"%s%s : %s (%s..%s); ", indent, subrange->GetName().Get(),
                             subrange->GetBaseType().GetName().Get(), lower, upper);
    // This call also supplies the line feed. With comments switched off the entries follow one
    // another on one line, parted by the blank after the semicolon.
    if (m_bWriteComment) WriteDescription(subrange, true, false);
  }
  if (head) m_strSource += L"\nEND_TYPE\n\n";
}

void CPlcSource::SaveTypedefs(CPlcObjList* list, bool /*flag*/) {
  m_strSource.Empty();
  if (list == nullptr) return;
  BusyScope busy(*this);
  bool head = false;
  for (CPlcObject* object : *list) {
    CPlcTypeDef* typedefObject = CPlcObject::GetAsTypedef(object);
    if (typedefObject == nullptr || typedefObject->GetName().Get().IsEmpty()) continue;
    if (!head && m_bWriteHeadOnDef) {
      m_strSource += L"TYPE\n";
      head = true;
    }
    // Typedefs take the form of a variable declaration, name, type and initial value, and their
    // description is written even when m_bWriteComment is off.
    WriteVarObject(typedefObject, false, false, true, false);
  }
  if (head) m_strSource += L"END_TYPE\n\n";
}

void CPlcSource::SaveEnums(CPlcObjList* list) {
  m_strSource.Empty();
  if (list == nullptr) return;
  BusyScope busy(*this);
  const CString indent = m_bWriteHeadOnDef ? L"\t" : L"";
  const CString indent2 = indent + L"\t";
  bool written = false;
  for (CPlcObject* object : *list) {
    CPlcEnum* enumeration = CPlcObject::GetAsEnum(object);
    if (enumeration == nullptr || enumeration->GetName().Get().IsEmpty()) continue;
    const CPlcObjList& elements = enumeration->GetElementsList();
    bool named = false;
    for (const CPlcObject* element : elements) {
      if (element != nullptr && !element->GetName().Get().IsEmpty()) {
        named = true;
        break;
      }
    }
    if (!named && !m_bSaveEmptyUserDataType) continue;
    written = true;

    // Each enumeration is written on its own and then appended, so that the
    // comma after its last element is cut from a short text.
    CString before;
    // The swap parks the text so far without copying it and leaves m_strSource empty, so lastComma
    // below counts from the start of this enumeration alone.
    before.str().swap(m_strSource.str());
    m_strSource += indent;
    m_strSource += enumeration->GetName().Get();
    if (m_bSaveEnumBaseType) {
      m_strSource += L": ";
      m_strSource += CPlcType::GetTypeName(enumeration->GetBaseType());
      m_strSource += L" (\n";
    } else {
      m_strSource += L": (\n";
    }
    if (enumeration->IsHidden()) m_strSource += L"\t{ HIDDEN:ON }\n";
    if (!enumeration->GetDescription().IsEmpty() && m_bWriteComment) WriteDescription(enumeration, true, false);

    int lastComma = -1;
    for (CPlcObject* object2 : elements) {
      CPlcVar* element = CPlcObject::GetAsVar(object2);
      if (element == nullptr || element->GetName().Get().IsEmpty()) continue;
      m_strSource += indent2;
      m_strSource += element->GetName().Get();
      // The test is also the precondition of EnumValueText, which reads the first value unchecked.
      // An element without a value is written as its bare name.
      if (!element->GetInit().IsEmpty()) {
        const CString value = EnumValueText(*element);
        if (!value.IsEmpty()) {
          m_strSource += L" := ";
          m_strSource += value;
        }
      }
      lastComma = m_strSource.GetLength();
      m_strSource += L",";
      if (!element->GetDescription().IsEmpty()) {
        m_strSource += L"\t{ DE:\"";
        m_strSource += PragmaText(element->GetDescription());
        m_strSource += L"\" }\n";
      } else {
        m_strSource += L"\n";
      }
    }
    if (named) m_strSource += indent;
    m_strSource += L");\n\n";
    // No comma may stand before the closing bracket. The value -1 means that no element was
    // written and there is nothing to cut.
    if (lastComma >= 0) m_strSource.Delete(lastComma, 1);
    before += m_strSource;
    // Puts the joined text back into m_strSource; before then holds only the single enumeration
    // and is dropped at the end of the loop pass.
    m_strSource.str().swap(before.str());
  }
  if (m_bWriteHeadOnDef && written) {
    CString framed;
    framed.Format(L"%s\n\n%s%s", L"TYPE", m_strSource, L"END_TYPE");
    m_strSource = framed;
  }
}

// ---------------------------------------------------------------------------
// Resources

void CPlcSource::SaveResource(const CPlcResource& resource, const CPlcObjList& tasks) {
  m_strSource.Empty();
  // No BusyScope is needed here, since the text is made without SaveVars.
  m_strSource.Format(L"RESOURCE %s ON %s\n", resource.GetTargetName(), resource.GetProcessorName());
  for (const CPlcObject* object : tasks) {
    const CPlcTask* task = CPlcObject::GetAsTask(object);
    if (task == nullptr) {
      // Only tasks belong to a resource; anything else is left out.
      ProgramError(kSource, __LINE__, L"a resource's task list holds an object that is not a task");
      continue;
    }
    // The task's ID is written as its priority and its period in microseconds: a period of 10000
    // and an ID of 1 give "INTERVAL := t#10000us, PRIORITY := 1".
    m_strSource.AppendFormat(L"\tTASK %s( INTERVAL := t#%uus, PRIORITY := %d ); %s\n", task->GetName().Get(),
                             task->GetPeriod(), static_cast<int>(task->GetID()),
                             task->IsHidden() ? L"{HIDDEN:ON}" : L"");
  }
  m_strSource += L"END_RESOURCE\n\n";
}
