/*
 * Holds the grammar of TYPE ... END_TYPE and the handlers that turn matched rows into structure,
 * enumeration, subrange and simple type objects. CPPlcTypedef keeps the name of a declaration,
 * then routes the body table to one of four child handlers, calling NewObject() first so that each
 * attempt starts from an empty object. The child fills that object while its rows match. Once the
 * body has matched, CPPlcTypedef::TabReturn takes the object, names it and adds it to the module
 * list of its kind. The object of a failed alternative stays in its child until the next
 * NewObject() replaces it.
 */
#include "parse/PPlcTypedef.h"

#include "core/PlcIdent.h"
#include "core/PlcModule.h"
#include "platform/ProgramError.h"
#include "types/PlcEnum.h"
#include "types/PlcInit.h"
#include "types/PlcStruct.h"
#include "types/PlcSubrange.h"
#include "types/PlcType.h"
#include "types/PlcTypeDef.h"
#include "types/PlcVar.h"
#include "types/VarDims.h"

// ---------------------------------------------------------------------------
// Grammar

PRS_ELEM typeDec[] = {
    PrsToken(L"TYPE", PRS_ELLOG_COMMIT),
    PrsTable(L"singlTypeDec", singlTypeDec, PRS_ELLOG_GROUP_END),
    PrsToken(L"END_TYPE"),
    PrsEnd(),
};

// The subrange is tried before the enumeration with a base type: both begin
// with a type name and "(", and the enumeration commits at its "(", so that a
// subrange behind it could never be reached. The subrange commits only at its
// "..", which no enumeration has.
PRS_ELEM singlTypeDec[] = {
    PrsElement(TYPE_ELEM_NAME),
    PrsToken(L":", PRS_ELLOG_COMMIT),
    PrsGuardToken(L"STRUCT", PRS_ELLOG_ALT),
    PrsTable(L"structTypeDec", structTypeDec, PRS_ELLOG_ALT),
    PrsTable(L"enumTypeDec", enumTypeDec, PRS_ELLOG_ALT),
    PrsTable(L"subrTypeDec", subrTypeDec, PRS_ELLOG_ALT),
    PrsTable(L"enumWithBaseTypeDec", enumWithBaseTypeDec, PRS_ELLOG_ALT),
    PrsTable(L"simpleTypeDec", simpleTypeDec, PRS_ELLOG_ALT_LAST),
    PrsEnd(),
};

// The ";" after END_STRUCT may be left out, while the enumeration, subrange and simple forms
// require theirs.
PRS_ELEM structTypeDec[] = {
    PrsToken(L"STRUCT", PRS_ELLOG_COMMIT),
    PrsTable(L"structOverlap", structOverlap, PRS_ELLOG_OPTIONAL),
    PrsTable(L"pragmas", tabPragmas, PRS_ELLOG_OPTIONAL),
    PrsTable(L"recPrgVarDecls", recPrgVarDecls),
    PrsTable(L"recPrgVarDecls", recPrgVarDecls, PRS_ELLOG_GROUP_END),
    PrsToken(L"END_STRUCT", PRS_ELLOG_COMMIT),
    PrsToken(L";", PRS_ELLOG_OPTIONAL),
    PrsEnd(),
};

// A table of its own for a single word, because a plain token row would give
// CPPlcStruct::TabReturn no table name to react to.
PRS_ELEM structOverlap[] = {
    PrsToken(L"OVERLAP"),
    PrsEnd(),
};

PRS_ELEM enumTypeDec[] = {
    PrsToken(L"(", PRS_ELLOG_COMMIT),
    PrsTable(L"pragmas", tabPragmas, PRS_ELLOG_OPTIONAL),
    PrsTable(L"enumElem", enumElem, PRS_ELLOG_GROUP_END),
    PrsTable(L"enumElemLast", enumElemLast),
    PrsToken(L")", PRS_ELLOG_COMMIT),
    PrsToken(L";"),
    PrsEnd(),
};

// Differs from enumTypeDec only in the base type row before "(". The same handler serves both;
// without that row the enumeration keeps the base type it was constructed with.
PRS_ELEM enumWithBaseTypeDec[] = {
    PrsElement(TYPE_ELEM_ENUM_BASE),
    PrsToken(L"(", PRS_ELLOG_COMMIT),
    PrsTable(L"pragmas", tabPragmas, PRS_ELLOG_OPTIONAL),
    PrsTable(L"enumElem", enumElem, PRS_ELLOG_GROUP_END),
    PrsTable(L"enumElemLast", enumElemLast),
    PrsToken(L")", PRS_ELLOG_COMMIT),
    PrsToken(L";"),
    PrsEnd(),
};

PRS_ELEM enumElem[] = {
    PrsElement(TYPE_ELEM_ENUM_NAME),
    PrsTable(L"initVar", initVar, PRS_ELLOG_OPTIONAL),
    PrsToken(L","),
    PrsTable(L"pragmas", tabPragmas, PRS_ELLOG_OPTIONAL),
    PrsEnd(),
};

PRS_ELEM enumElemLast[] = {
    PrsElement(TYPE_ELEM_ENUM_NAME),
    PrsTable(L"initVar", initVar, PRS_ELLOG_OPTIONAL),
    PrsTable(L"pragmas", tabPragmas, PRS_ELLOG_OPTIONAL),
    PrsEnd(),
};

// For "INT (0..100);" the rows deliver "INT", "0" and "100". A base that is not an integer type
// makes the first row fail, before anything is committed, so the alternatives behind this one
// still get their turn.
PRS_ELEM subrTypeDec[] = {
    PrsElement(TYPE_ELEM_SUBRANGE_BASE),
    PrsToken(L"("),
    PrsElement(TYPE_ELEM_SUBRANGE_LOW),
    PrsToken(L"..", PRS_ELLOG_COMMIT),
    PrsElement(TYPE_ELEM_SUBRANGE_HIGH),
    PrsToken(L")", PRS_ELLOG_COMMIT),
    PrsToken(L";"),
    PrsTable(L"pragmas", tabPragmas, PRS_ELLOG_OPTIONAL),
    PrsEnd(),
};

// The array and plain forms come before the string form; StateElem refuses a string type in their
// type rows, which leads the engine on to strInitDecl.
PRS_ELEM simpleTypeDec[] = {
    PrsTable(L"arrayInitDecl", arrayInitDecl, PRS_ELLOG_ALT),
    PrsTable(L"var1InitDecl", var1InitDecl, PRS_ELLOG_ALT),
    PrsTable(L"strInitDecl", strInitDecl, PRS_ELLOG_ALT_LAST),
    PrsToken(L";"),
    PrsTable(L"pragmas", tabPragmas, PRS_ELLOG_OPTIONAL),
    PrsEnd(),
};

namespace {

// Compares the text, not the pointer; a null table name equals no name.
bool Is(const wchar_t* table, const wchar_t* name) { return table != nullptr && CString(table) == name; }

// Time-of-day and date-and-time literals, which the tokenizer cuts at their colons.
bool HasTimeOfDayPrefix(const CString& text) {
  static const wchar_t* const kPrefixes[] = {L"TOD#",  L"TIME_OF_DAY#",  L"LTOD#", L"LTIME_OF_DAY#",
                                             L"DT#",   L"DATE_AND_TIME#", L"LDT#", L"LDATE_AND_TIME#"};
  for (const wchar_t* prefix : kPrefixes) {
    const int n = static_cast<int>(wcslen(prefix));
    // The text must be longer than the prefix: "tod#12" matches "TOD#" in any case of letters,
    // while a bare "TOD#" does not and goes through the ordinary constant check.
    if (text.GetLength() > n && text.Left(n).CompareNoCase(prefix) == 0) return true;
  }
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// CPPlcTypeChild

void CPPlcTypeChild::SetCode(int code, bool lock) const {
  // Without an engine or a sink the message is dropped, so callers must also report the failure
  // through their return value.
  if (CCodeParser* engine = GetCodeParser()) {
    if (CMsgParser* sink = engine->GetMsgParser()) {
      // A final message names the token it stopped at.
      if (lock) sink->SetToken(engine->GetCurrentToken().GetString());
      sink->SetCode(code, lock);
    }
  }
}

// For errors found only after the parser has moved on: names the given text instead of the current
// token, and always locks the message.
void CPPlcTypeChild::SetCodeNaming(int code, const CString& text) const {
  if (CCodeParser* engine = GetCodeParser()) {
    if (CMsgParser* sink = engine->GetMsgParser()) {
      sink->SetToken(text.GetString());
      sink->SetCode(code, true);
    }
  }
}

CSourceRef CPPlcTypeChild::CurrentPosition() const {
  CCodeParser* engine = GetCodeParser();
  return engine ? engine->GetCurrentPosition() : CSourceRef();
}

// ---------------------------------------------------------------------------
// CPPlcStruct

CPPlcStruct::CPPlcStruct() = default;
CPPlcStruct::~CPPlcStruct() = default;

void CPPlcStruct::NewObject() { m_pStruct = std::make_unique<CPlcStruct>(); }
// Ownership passes to the caller and the handler is empty until the next NewObject(); that is why
// the callbacks test the pointer.
CPlcStruct* CPPlcStruct::Take() { return m_pStruct.release(); }

CStateParser* CPPlcStruct::GetStateParser(const wchar_t* table) {
  if (Is(table, L"pragmas")) {
    m_pragma.Init();
    m_pragma.SetFilter(PRAGMA_FILTER_TYPE);
    return &m_pragma;
  }
  // The declared variables go straight into the element list of the current structure, so
  // TabReturn has nothing left to do for this table. The target must be set on every entry, since
  // each structure brings its own list.
  if (Is(table, L"recPrgVarDecls") && m_pStruct) {
    m_vars.SetVarList(&m_pStruct->AccessElemementsList(), CLASSVAR_LOCAL);
    m_vars.SetParent(m_pStruct.get());
    return &m_vars;
  }
  return this;
}

void CPPlcStruct::TabReturn(const wchar_t* table, bool ok) {
  if (!ok || !table) return;
  if (!m_pStruct) {
    ProgramError("PPlcTypedef", __LINE__, L"structure element without a structure");
    return;
  }
  // OVERLAP carries no value; that its table matched is the whole information.
  if (Is(table, L"structOverlap")) m_pStruct->SetOverlapped(true, false);
  else if (Is(table, L"pragmas")) m_pragma.ApplyPragmaContent(*m_pStruct);
}

// ---------------------------------------------------------------------------
// CPPlcEnum

CPPlcEnum::CPPlcEnum() = default;
CPPlcEnum::~CPPlcEnum() = default;

void CPPlcEnum::NewObject() {
  m_pElement.reset();
  m_bInElement = false;
  m_pEnum = std::make_unique<CPlcEnum>();
}

CPlcEnum* CPPlcEnum::Take() { return m_pEnum.release(); }

CStateParser* CPPlcEnum::GetStateParser(const wchar_t* table) {
  if (Is(table, L"pragmas")) {
    m_pragma.Init();
    m_pragma.SetFilter(PRAGMA_FILTER_TYPE);
    return &m_pragma;
  }
  return this;
}

// Each try of an element gets a fresh variable. It belongs to this handler until TabEnd passes it
// to the enumeration.
void CPPlcEnum::InitState(const wchar_t* table) {
  if (!Is(table, L"enumElem") && !Is(table, L"enumElemLast")) return;
  m_pElement = std::make_unique<CPlcVar>();
  m_bInElement = true;
}

bool CPPlcEnum::StateElem(const wchar_t* text, int id) {
  if (!m_pEnum) {
    ProgramError("PPlcTypedef", __LINE__, L"enumeration element without an enumeration");
    return false;
  }
  switch (id) {
    case TYPE_ELEM_ENUM_BASE: {
      // A name that is no known type leaves the base type unset, yet the row still matches.
      const TYVAR base = CPlcType::GetTypeFromName(text);
      if (base != TYVAR_UNDEF) m_pEnum->SetBaseType(base, false);
      return true;
    }
    case TYPE_ELEM_ENUM_NAME:
    case TYPE_ELEM_ENUM_VALUE: {
      if (!m_pElement) {
        ProgramError("PPlcTypedef", __LINE__, L"enumeration value without an element");
        return false;
      }
      if (id == TYPE_ELEM_ENUM_NAME) {
        m_pElement->SetName(text);
        CSourceRef position = CurrentPosition();
        // The reference points to the element itself. It stays valid when the enumeration takes
        // the element over, since only the ownership moves, not the object.
        position.m_pObject = m_pElement.get();
        m_pElement->SetSourceRef(position);
        return true;
      }
      // Durations and dates (also the parts of a time of day) are no enumeration values.
      if (HasTimeOfDayPrefix(CString(text ? text : L""))) {
        SetCode(TYPE_ERR_ENUM_VALUE, true);
        return false;
      }
      CPPlcConst reader;
      std::unique_ptr<CPlcVar> constant(reader.GetConst(text));
      if (!constant) {
        SetCode(reader.GetErrCode(), true);
        return false;
      }
      if (constant->GetInit().GetNumElems() != 1) {
        SetCode(reader.GetErrCode(), true);
        return false;
      }
      // These constants can be read without error but are refused as enumeration values, so the
      // type is tested separately.
      if (constant->GetType().IsStringType() || constant->GetType().IsDurationGenericType()) {
        SetCode(TYPE_ERR_ENUM_VALUE, true);
        return false;
      }
      // The constant read above serves only as a check; the element receives the literal as it was
      // written.
      m_pElement->GetInit().SetInitString(text);
      return true;
    }
    default:
      return false;
  }
}

bool CPPlcEnum::TabEnd(const wchar_t* table) {
  if (!Is(table, L"enumElem") && !Is(table, L"enumElemLast")) return true;
  if (!m_pEnum || !m_pElement) {
    ProgramError("PPlcTypedef", __LINE__, L"enumeration element end without an element");
    return false;
  }
  // A duplicate element is dropped without a message.
  if (m_pEnum->AddElement(m_pElement.get())) m_pElement.release();
  // Does nothing after release(); an element the enumeration refused is deleted here.
  m_pElement.reset();
  m_bInElement = false;
  return true;
}

void CPPlcEnum::TabFailure(const wchar_t* table) {
  if (!Is(table, L"enumElem") && !Is(table, L"enumElemLast")) return;
  m_pElement.reset();
  m_bInElement = false;
}

void CPPlcEnum::TabReturn(const wchar_t* table, bool ok) {
  if (!ok || !Is(table, L"pragmas")) return;
  if (m_bInElement && m_pElement) m_pragma.ApplyPragmaContent(*m_pElement);
  else if (m_pEnum) m_pragma.ApplyPragmaContent(*m_pEnum);
}

// ---------------------------------------------------------------------------
// CPPlcSubrange

CPPlcSubrange::CPPlcSubrange() = default;
CPPlcSubrange::~CPPlcSubrange() = default;

void CPPlcSubrange::NewObject() { m_pSubrange = std::make_unique<CPlcSubrange>(); }
CPlcSubrange* CPPlcSubrange::Take() { return m_pSubrange.release(); }

CStateParser* CPPlcSubrange::GetStateParser(const wchar_t* table) {
  if (Is(table, L"pragmas")) {
    m_pragma.Init();
    return &m_pragma;
  }
  return this;
}

bool CPPlcSubrange::StateElem(const wchar_t* text, int id) {
  if (!m_pSubrange) {
    ProgramError("PPlcTypedef", __LINE__, L"subrange element without a subrange");
    return false;
  }
  switch (id) {
    case TYPE_ELEM_SUBRANGE_BASE: {
      CPlcType base;
      base.SetType(text);
      m_pSubrange->SetBaseType(base);
      // Only integer types have subranges; otherwise another form may fit.
      return base.IsInteger();
    }
    case TYPE_ELEM_SUBRANGE_LOW: {
      // The bounds are handed over as text; this handler does not evaluate them.
      CPlcInit low;
      low.SetInitString(text);
      m_pSubrange->SetValMin(low);
      return true;
    }
    case TYPE_ELEM_SUBRANGE_HIGH: {
      CPlcInit high;
      high.SetInitString(text);
      m_pSubrange->SetValMax(high);
      return true;
    }
    default:
      return false;
  }
}

void CPPlcSubrange::TabReturn(const wchar_t* table, bool ok) {
  if (!ok || !Is(table, L"pragmas") || !m_pSubrange) return;
  if (m_pragma.GetType() == PLC_PRAGMAS_DE) m_pSubrange->SetDescription(m_pragma.GetObjDescr());
}

// ---------------------------------------------------------------------------
// CPPlcDefine

CPPlcDefine::CPPlcDefine() = default;
CPPlcDefine::~CPPlcDefine() = default;

void CPPlcDefine::NewObject() {
  m_pTypeDef = std::make_unique<CPlcTypeDef>();
  // m_nDims is the number of finished dimensions and so also the index of the one being read.
  m_nDims = 0;
  // -1 means that no time-of-day literal is open; 0 to 2 counts the ":" parts already appended to
  // m_strValue.
  m_nTimeParts = -1;
  m_strValue.Empty();
}

CPlcTypeDef* CPPlcDefine::Take() { return m_pTypeDef.release(); }

CStateParser* CPPlcDefine::GetStateParser(const wchar_t* table) {
  if (Is(table, L"pragmas")) {
    m_pragma.Init();
    m_pragma.SetFilter(PRAGMA_FILTER_TYPE);
    return &m_pragma;
  }
  return this;
}

bool CPPlcDefine::TabEnd(const wchar_t* table) {
  if (Is(table, L"arrayDimsDecl")) {
    // Closes one dimension. For "ARRAY[0..3, 1..5]" the bounds 0 and 3 belong to index 0, then the
    // count becomes 1 and the bounds 1 and 5 belong to index 1.
    ++m_nDims;
    return true;
  }
  if (Is(table, L"simpleTypeDec") && m_nTimeParts >= 0) {
    // A time of day read in parts is checked as a whole.
    CPPlcConst reader;
    std::unique_ptr<CPlcVar> constant(reader.GetConst(m_strValue.GetString()));
    if (!constant) {
      // Read at the end of the definition: the message names the literal.
      SetCodeNaming(reader.GetErrCode(), m_strValue);
      return false;
    }
  }
  return true;
}

void CPPlcDefine::TabReturn(const wchar_t* table, bool ok) {
  if (ok && Is(table, L"pragmas") && m_pTypeDef) m_pragma.ApplyPragmaContent(*m_pTypeDef);
}

// Needs a current definition, which StateElem has checked before calling.
bool CPPlcDefine::SetInitValue(const wchar_t* text) {
  const CString value(text ? text : L"");
  if (HasTimeOfDayPrefix(value)) {
    // Checked at the end of the definition, once its ":" parts are read.
    m_nTimeParts = 0;
    m_strValue = value;
    m_pTypeDef->GetInit().SetInitString(value.GetString());
    return true;
  }
  // Marks the value as complete, so that StateElem refuses ":" parts and TabEnd does not check it
  // a second time.
  m_nTimeParts = -1;
  std::unique_ptr<CPlcVar> constant(m_const.GetConst(text));
  if (!constant) {
    SetCode(m_const.GetErrCode(), true);
    return false;
  }
  m_pTypeDef->GetInit().SetInitString(text);
  return true;
}

bool CPPlcDefine::StateElem(const wchar_t* text, int id) {
  if (!m_pTypeDef) {
    ProgramError("PPlcTypedef", __LINE__, L"type definition element without a definition");
    return false;
  }
  CPlcTypeDef& def = *m_pTypeDef;
  switch (id) {
    case VARS_ELEM_TYPE:
    case VARS_ELEM_ARRAY_TYPE:
      def.GetType().SetType(text);
      // Strings are read by the string rows.
      return !def.GetType().IsStringType();
    case VARS_ELEM_INIT:
      return SetInitValue(text);
    case VARS_ELEM_TIME_PART:
      // At most two parts may follow: "TOD#12" becomes "TOD#12:30" and then "TOD#12:30:15"; a
      // third part fails the row. Without an open time literal every part is refused.
      if (m_nTimeParts < 0 || m_nTimeParts >= 2 || !text || !*text) return false;
      ++m_nTimeParts;
      m_strValue += L":";
      m_strValue += text;
      def.GetInit().SetInitString(m_strValue.GetString());
      return true;
    case VARS_ELEM_LOWER:
      // A lower bound of 0 is what an unset bound becomes anyway.
      if (CString(text ? text : L"") == L"0") return true;
      // Three dimensions, index 0 to 2, are the limit. A fourth that begins with 0 has already
      // returned above and is refused at its upper bound.
      if (m_nDims >= 3) {
        SetCode(TYPE_ERR_ARRAY_BOUND, true);
        return false;
      }
      // Validated as a pair when the upper bound is set.
      def.GetDims()[static_cast<int>(m_nDims)].SetMinIndexString(CString(text ? text : L""), true);
      return true;
    case VARS_ELEM_UPPER:
      // The count is tested first, so that GetDims() is not indexed beyond 2.
      if (m_nDims >= 3 ||
          !def.GetDims()[static_cast<int>(m_nDims)].SetMaxIndexString(CString(text ? text : L""), true)) {
        SetCode(TYPE_ERR_ARRAY_BOUND, true);
        return false;
      }
      return true;
    case VARS_ELEM_LIST_ELEMENT:
    case VARS_ELEM_REPEAT_COUNT:
    case VARS_ELEM_REPEAT_VALUE:
      // The initial-value list of an array type is not recorded.
      return true;
    case VARS_ELEM_STRING_TYPE:
      def.GetType().SetType(text);
      // The reverse of the plain type rows: only string types pass here.
      return def.GetType().IsStringType();
    case VARS_ELEM_STRING_LENGTH:
      if (!def.GetType().AccessStrLenField().SetDimensionString(CString(text ? text : L""))) {
        SetCode(TYPE_ERR_STRING_LENGTH, true);
        return false;
      }
      return true;
    default:
      return false;
  }
}

// ---------------------------------------------------------------------------
// CPPlcTypedef

CPPlcTypedef::CPPlcTypedef()
    : m_pStruct(std::make_unique<CPPlcStruct>()),
      m_pDefine(std::make_unique<CPPlcDefine>()),
      m_pEnum(std::make_unique<CPPlcEnum>()),
      m_pSubrange(std::make_unique<CPPlcSubrange>()) {}

CPPlcTypedef::~CPPlcTypedef() = default;

CStateParser* CPPlcTypedef::GetStateParser(const wchar_t* table) {
  if (!table) return this;
  const CString name(table);
  if (name == L"structTypeDec") {
    // Called on every entry of the table, so nothing of an earlier declaration or failed attempt
    // gets into this one. Both enumeration tables share one child for the same reason.
    m_pStruct->NewObject();
    return m_pStruct.get();
  }
  if (name == L"simpleTypeDec") {
    m_pDefine->NewObject();
    return m_pDefine.get();
  }
  if (name == L"enumTypeDec" || name == L"enumWithBaseTypeDec") {
    m_pEnum->NewObject();
    return m_pEnum.get();
  }
  if (name == L"subrTypeDec") {
    m_pSubrange->NewObject();
    return m_pSubrange.get();
  }
  return this;
}

bool CPPlcTypedef::StateElem(const wchar_t* text, int id) {
  if (id != TYPE_ELEM_NAME) return false;
  // Name and position are kept aside because no object exists yet: its kind is known only once a
  // body table has matched, and by then the parser has left the name.
  m_strTypeName = text ? text : L"";
  if (CCodeParser* engine = GetCodeParser()) m_namePosition = engine->GetCurrentPosition();
  return true;
}

void CPPlcTypedef::TabReturn(const wchar_t* table, bool ok) {
  if (!ok || !table) return;
  const CString name(table);
  // From Take() on this method owns the object; every path below must either hand it to a list or
  // delete it.
  CPlcObject* object = nullptr;
  CPlcObjList* list = nullptr;
  if (name == L"structTypeDec") {
    object = m_pStruct->Take();
    if (m_pModule) list = &m_pModule->AccessStructsList();
  } else if (name == L"simpleTypeDec") {
    object = m_pDefine->Take();
    if (m_pModule) list = &m_pModule->AccessTypeDefsList();
  } else if (name == L"enumTypeDec" || name == L"enumWithBaseTypeDec") {
    object = m_pEnum->Take();
    if (m_pModule) list = &m_pModule->AccessEnumsList();
  } else if (name == L"subrTypeDec") {
    object = m_pSubrange->Take();
    if (m_pModule) list = &m_pModule->AccessSubrangesList();
  } else {
    return;
  }
  if (!object || !list) {
    ProgramError("PPlcTypedef", __LINE__, L"type declaration without an object or a module");
    delete object;
    return;
  }
  const CPlcIdent typeName(m_strTypeName);
  // Only the list of the same kind is searched, so a structure and an enumeration of one name do
  // not collide here.
  if (list->FindByName(typeName) != nullptr) {
    // As the loader of a written module refuses it: a second type of one name
    // and kind could not be read back.
    delete object;
    // TabReturn cannot fail the parse itself; the flag makes TabEnd reject the declaration.
    m_bDuplicate = true;
    CSourceRef position = m_namePosition;
    // The refused object is gone, so the message position must not refer to one.
    position.m_pObject = nullptr;
    CCodeParser* engine = GetCodeParser();
    if (CMsgParser* sink = engine ? engine->GetMsgParser() : nullptr)
      sink->SetMessage(TYPE_ERR_DUPLICATE, position, m_strTypeName.GetString(), true);
    return;
  }
  object->SetName(typeName);
  CSourceRef position = m_namePosition;
  position.m_pObject = object;
  object->SetSourceRef(position);
  if (!list->AddTail(object)) delete object;
}

void CPPlcTypedef::InitState(const wchar_t* table) {
  // Reset for each declaration; otherwise one duplicate would make all later ones fail as well.
  if (Is(table, L"singlTypeDec")) m_bDuplicate = false;
}

// Turns a duplicate found in TabReturn into a failure of the whole singlTypeDec table, although
// its body had matched.
bool CPPlcTypedef::TabEnd(const wchar_t* table) { return !(Is(table, L"singlTypeDec") && m_bDuplicate); }
