#include "parse/PPlcCode.h"

#include <cwchar>

#include "build/PlcOperator.h"
#include "core/PlcObjList.h"
#include "core/PlcProgram.h"
#include "parse/PPlcConst.h"
#include "platform/ProgramError.h"
#include "types/PlcVar.h"

// ---------------------------------------------------------------------------
// Grammar

PRS_ELEM ilCodeRoot[] = {
    PrsTable(L"istrCodePragma", istrCodePragma),
    PrsTable(L"istrCodePragma", istrCodePragma, PRS_ELLOG_GROUP_END),
    PrsEnd(),
};

PRS_ELEM istrCodePragma[] = {
    PrsTable(L"pragmas", tabPragmas, PRS_ELLOG_ALT),
    PrsTable(L"istrCode", istrCode, PRS_ELLOG_ALT_LAST),
    PrsLiteral(L"\n"),
    PrsEnd(),
};

PRS_ELEM istrCode[] = {
    PrsTable(L"codeLabel", codeLabel, PRS_ELLOG_OPTIONAL),
    PrsTable(L"codeOper", codeOper, PRS_ELLOG_OPTIONAL),
    PrsTable(L"pragmas", tabPragmas, PRS_ELLOG_OPTIONAL),
    PrsEnd(),
};

PRS_ELEM codeLabel[] = {
    PrsElement(IL_ELEM_LABEL),
    PrsToken(L":"),
    PrsEnd(),
};

PRS_ELEM codeOper[] = {
    PrsTable(L"codeOperParts", codeOperParts),
    PrsToken(L"(", PRS_ELLOG_OPTIONAL),
    PrsTable(L"codeOpList", codeOpList, PRS_ELLOG_OPTIONAL),
    PrsEnd(),
};

PRS_ELEM codeOperParts[] = {
    PrsElement(IL_ELEM_OPERATOR),
    PrsTable(L"codeOperIndex", codeOperIndex, PRS_ELLOG_GROUP_END),
    PrsEnd(),
};

PRS_ELEM codeOperIndex[] = {
    PrsToken(L"["),
    PrsElement(IL_ELEM_OPERATOR_INDEX),
    PrsTable(L"codeOperNextIndexes", codeOperNextIndexes, PRS_ELLOG_OPTIONAL),
    PrsToken(L"]^", PRS_ELLOG_ALT),
    PrsToken(L"]", PRS_ELLOG_ALT_LAST),
    PrsElement(IL_ELEM_OPERATOR_MEMBER),
    PrsEnd(),
};

PRS_ELEM codeOperNextIndexes[] = {
    PrsToken(L",", PRS_ELLOG_GROUP_START),
    PrsElement(IL_ELEM_OPERATOR_INDEX, PRS_ELLOG_GROUP_END),
    PrsEnd(),
};

PRS_ELEM codeOpList[] = {
    PrsTable(L"codeOperand", codeOperand),
    PrsToken(L",", PRS_ELLOG_GROUP_START),
    PrsTable(L"codeOperand", codeOperand, PRS_ELLOG_GROUP_END),
    PrsEnd(),
};

PRS_ELEM codeOperand[] = {
    PrsElement(IL_ELEM_DIRECT, PRS_ELLOG_ALT),
    PrsTable(L"dateTimeOperand", dateTimeOperand, PRS_ELLOG_ALT),
    PrsTable(L"baseOperand", baseOperand, PRS_ELLOG_ALT_LAST),
    PrsEnd(),
};

PRS_ELEM dateTimeOperand[] = {
    PrsTable(L"dateTimeCast", dateTimeCast, PRS_ELLOG_COMMIT),
    PrsToken(L":"),
    PrsElement(IL_ELEM_TIME_MIDDLE),
    PrsToken(L":"),
    PrsElement(IL_ELEM_TIME_LAST),
    PrsEnd(),
};

PRS_ELEM dateTimeCast[] = {
    PrsElement(IL_ELEM_DT_PREFIX, PRS_ELLOG_ALT),
    PrsElement(IL_ELEM_TOD_PREFIX, PRS_ELLOG_ALT_LAST),
    PrsEnd(),
};

PRS_ELEM baseOperand[] = {
    PrsTable(L"subElemOper", subElemOper),
    PrsTable(L"subElemOper", subElemOper, PRS_ELLOG_GROUP_END),
    PrsEnd(),
};

// The path element is read by a row that sees keyword-list words too; the
// handler takes one token and the table fails when it took none.
PRS_ELEM subElemOper[] = {
    PrsRaw(IL_ELEM_PATH),
    PrsTable(L"arrIndex", arrIndex, PRS_ELLOG_OPTIONAL),
    PrsEnd(),
};

PRS_ELEM arrIndex[] = {
    PrsToken(L"[", PRS_ELLOG_COMMIT),
    PrsElement(IL_ELEM_INDEX),
    PrsToken(L",", PRS_ELLOG_GROUP_START),
    PrsElement(IL_ELEM_INDEX, PRS_ELLOG_GROUP_END),
    PrsToken(L"]^", PRS_ELLOG_ALT),
    PrsToken(L"]", PRS_ELLOG_ALT_LAST),
    PrsEnd(),
};

// ---------------------------------------------------------------------------

namespace {

// Rule names compare exactly.
bool Is(const wchar_t* table, const wchar_t* name) { return table != nullptr && std::wcscmp(table, name) == 0; }

// Tokens of their own in IL that never make an operand.
bool IsPunctuation(const CString& text) {
  static const wchar_t* const kTokens[] = {L":", L":=", L",", L";", L"(", L")", L"[", L"]", L"]^", L"{", L"}", L".."};
  for (const wchar_t* token : kTokens)
    if (text == token) return true;
  return false;
}

bool StartsWithNoCase(const CString& text, const wchar_t* prefix) {
  const int n = static_cast<int>(std::wcslen(prefix));
  return text.GetLength() >= n && text.Left(n).CompareNoCase(prefix) == 0;
}

}  // namespace

CPPlcCode::CPPlcCode() = default;

CPPlcCode::~CPPlcCode() { DiscardInstruction(); }

void CPPlcCode::SetUnit(CPlcProgram* unit) {
  m_pUnit = unit;
  m_pCode = unit ? &unit->AccessCode() : nullptr;
  m_pTmpConsts = unit ? &unit->AccessTmpConsts() : nullptr;
  m_pLastInstr = nullptr;
}

void CPPlcCode::DiscardInstruction() {
  for (CPlcOprRef* op : m_pendingOps) delete op;
  m_pendingOps.clear();
  delete m_pCurInstr;
  m_pCurInstr = nullptr;
  m_pCurOperand = nullptr;
}

CSourceRef CPPlcCode::CurrentPosition() const {
  CSourceRef position = GetCodeParser() ? GetCodeParser()->GetCurrentPosition() : CSourceRef();
  position.m_strSourceName = m_strSourceName;
  return position;
}

void CPPlcCode::SetCodeMsg(int code, bool lock) const {
  if (CCodeParser* engine = GetCodeParser())
    if (CMsgParser* sink = engine->GetMsgParser()) sink->SetCode(code, lock);
}

void CPPlcCode::EnableSeparators(bool on) const {
  if (CCodeParser* engine = GetCodeParser()) engine->EnableSeparators(on);
}

CPlcOprRef* CPPlcCode::MakeVarRef(const wchar_t* text) const {
  CPlcOprRef* ref = new CPlcOprRef();
  ref->SetName(text);
  ref->SetSourceRef(CurrentPosition());
  return ref;
}

CPPlcCode::ConstResult CPPlcCode::MakeConstant(const wchar_t* text, bool integerOnly, CPlcOprRef** operand) {
  *operand = nullptr;
  CPPlcConst reader;
  CPlcVar* constant = reader.GetConst(text);
  if (!constant) {
    if (reader.GetErrCode() == CPPlcConst::CONST_OK) return ConstResult::NotConst;
    SetCodeMsg(reader.GetErrCode(), true);
    return ConstResult::Refused;
  }
  if (integerOnly && !CPlcType::IsInteger(constant->GetType().GetType())) {
    delete constant;
    SetCodeMsg(IL_ERR_INDEX_NOT_INTEGER, true);
    return ConstResult::Refused;
  }
  CSourceRef position = CurrentPosition();
  position.m_pObject = constant;
  constant->SetSourceRef(position);
  if (!m_pTmpConsts) {
    ProgramError("PPlcCode", __LINE__, L"constant without a temporary-constant list");
    delete constant;
    return ConstResult::Refused;
  }
  // One constant per text, however often it is used.
  if (m_pTmpConsts->FindByName(constant->GetName()) != nullptr || !m_pTmpConsts->AddTail(constant)) delete constant;
  *operand = MakeVarRef(text);
  return ConstResult::Made;
}

void CPPlcCode::AddOperand(CPlcOprRef* operand) { m_pendingOps.push_back(operand); }

// ---------------------------------------------------------------------------
// Callbacks

CStateParser* CPPlcCode::GetStateParser(const wchar_t* table) {
  if (Is(table, L"pragmas")) {
    EnableSeparators(false);
    m_pragma.Init();
    return &m_pragma;
  }
  return this;
}

void CPPlcCode::InitState(const wchar_t* table) {
  if (!table) return;
  if (Is(table, L"istrCodePragma")) {
    m_nLineInstrs = m_pCode ? m_pCode->GetInstrList().GetCount() : 0;
    m_nLineLabels = m_pCode ? m_pCode->GetLabelList().GetCount() : 0;
    m_nLineCounter = m_nInstrCounter;
    m_pLineLastInstr = m_pLastInstr;
  } else if (Is(table, L"istrCode")) {
    EnableSeparators(true);
  } else if (Is(table, L"codeOper")) {
    if (m_pCurInstr || m_pCurOperand || !m_pendingOps.empty()) {
      ProgramError("PPlcCode", __LINE__, L"instruction left over from an earlier line");
      DiscardInstruction();
    }
    m_pCurInstr = new CPlcInstr();
    m_strOperator.Empty();
    m_operatorIndexes.clear();
    m_nOperatorIndexCount = 0;
    m_bDeref = false;
  } else if (Is(table, L"arrIndex")) {
    m_nIndexCount = 0;
  } else if (Is(table, L"subElemOper")) {
    m_bPathElementTaken = false;
  }
}

void CPPlcCode::TokenCompareNotify(const CString& text, bool matched, PRS_ELLOG) {
  if (!matched) return;
  if (text == L"(") {
    if (!m_pCurInstr) {
      ProgramError("PPlcCode", __LINE__, L"\"(\" without an instruction");
      return;
    }
    m_pCurInstr->SetDefer(m_bOperatorDefer);
  } else if (text == L"]^") {
    m_bDeref = true;
  } else if (text == L"]") {
    m_bDeref = false;
  }
}

bool CPPlcCode::StateElem(const wchar_t* textIn, int id) {
  const CString text(textIn ? textIn : L"");
  switch (id) {
    case IL_ELEM_LABEL:
      m_label.SetName(text.GetString());
      m_label.SetSourceRef(CurrentPosition());
      m_label.SetOwner(m_pUnit);
      return true;
    case IL_ELEM_PATH:
      // The row sees every token; one of them makes this path element.
      if (m_bPathElementTaken) return false;
      if (!StatePathElement(text)) return false;
      m_bPathElementTaken = true;
      return true;
    case IL_ELEM_INDEX: return StateIndex(text, false);
    case IL_ELEM_DIRECT: return StateDirectAddress(text);
    case IL_ELEM_OPERATOR:
      m_strOperator = text;
      m_operatorPos = CurrentPosition();
      return true;
    case IL_ELEM_OPERATOR_MEMBER: {
      if (text.IsEmpty() || text[0] != L'.') return false;
      CString word = m_strOperator + L"[";
      for (std::size_t i = 0; i < m_operatorIndexes.size(); ++i) {
        if (i > 0) word += L",";
        word += m_operatorIndexes[i];
      }
      word += m_bDeref ? L"]^" : L"]";
      word += text;
      m_strOperator = word;
      return true;
    }
    case IL_ELEM_OPERATOR_INDEX: return StateIndex(text, true);
    case IL_ELEM_DT_PREFIX:
    case IL_ELEM_TOD_PREFIX: {
      static const wchar_t* const kDateTime[] = {L"DT#", L"DATE_AND_TIME#", L"LDT#", L"LDATE_AND_TIME#"};
      static const wchar_t* const kTimeOfDay[] = {L"TOD#", L"TIME_OF_DAY#", L"LTOD#", L"LTIME_OF_DAY#"};
      bool fits = false;
      for (const wchar_t* prefix : (id == IL_ELEM_DT_PREFIX ? kDateTime : kTimeOfDay))
        if (StartsWithNoCase(text, prefix)) fits = true;
      if (!fits) return false;
      m_strTimeText = text;
      return true;
    }
    case IL_ELEM_TIME_MIDDLE:
      m_strTimeText += L":";
      m_strTimeText += text;
      return true;
    case IL_ELEM_TIME_LAST: {
      m_strTimeText += L":";
      m_strTimeText += text;
      CPlcOprRef* operand = nullptr;
      if (MakeConstant(m_strTimeText.GetString(), false, &operand) != ConstResult::Made) return false;
      AddOperand(operand);
      return true;
    }
    default: return false;
  }
}

bool CPPlcCode::StatePathElement(const CString& text) {
  if (text.IsEmpty()) return false;
  if (text[0] == L',') {
    SetCodeMsg(IL_ERR_BAD_ELEMENT, false);
    return false;
  }
  // A direct address is never a path element (a malformed one fails the line).
  if (IsPunctuation(text) || text[0] == L'%') return false;
  if (!m_pCurInstr) {
    ProgramError("PPlcCode", __LINE__, L"operand without an instruction");
    return false;
  }
  const bool first = m_pCurOperand == nullptr;
  if (first == (text[0] == L'.')) {
    SetCodeMsg(IL_ERR_BAD_ELEMENT, false);
    return false;
  }
  if (!first) {
    // A member; a literal cannot be one.
    if (CPPlcConst::GetConstType(text.GetString()) != TYVAR_UNDEF) {
      SetCodeMsg(IL_ERR_CONST_IN_PATH, false);
      return false;
    }
    m_pCurOperand->SetName((m_pCurOperand->GetName().Get() + text).GetString());
    return true;
  }
  CPlcOprRef* operand = nullptr;
  switch (MakeConstant(text.GetString(), false, &operand)) {
    case ConstResult::Refused: return false;
    case ConstResult::Made:
      // No path continues from a literal.
      AddOperand(operand);
      return true;
    case ConstResult::NotConst: break;
  }
  operand = MakeVarRef(text.GetString());
  m_pCurOperand = operand;
  AddOperand(operand);
  return true;
}

bool CPPlcCode::StateIndex(const CString& text, bool operatorIndex) {
  if (!operatorIndex && !m_pCurOperand) {
    SetCodeMsg(IL_ERR_INDEX_WITHOUT_OPERAND, true);
    return false;
  }
  if ((operatorIndex ? m_nOperatorIndexCount : m_nIndexCount) >= 3) {
    SetCodeMsg(IL_ERR_TOO_MANY_INDEXES, true);
    return false;
  }
  if (IsPunctuation(text)) return false;
  // The index lives in the name only: the operand made for it is dropped.
  CPlcOprRef* operand = nullptr;
  switch (MakeConstant(text.GetString(), true, &operand)) {
    case ConstResult::Refused: return false;
    case ConstResult::Made: delete operand; break;
    case ConstResult::NotConst: break;
  }
  if (operatorIndex) {
    m_operatorIndexes.push_back(text);
    ++m_nOperatorIndexCount;
  } else {
    const CString name = m_pCurOperand->GetName().Get() + (m_nIndexCount == 0 ? L"[" : L",") + text;
    m_pCurOperand->SetName(name.GetString());
    ++m_nIndexCount;
  }
  return true;
}

bool CPPlcCode::StateDirectAddress(const CString& text) {
  if (text.IsEmpty() || text[0] != L'%') return false;
  if (!m_pDirectVars) {
    ProgramError("PPlcCode", __LINE__, L"direct address without a direct-address list");
    return false;
  }
  if (m_pDirectVars->FindByName(text.GetString()) == nullptr) {
    // An address with one number names a block (%MW10); with more, the
    // element and the bit of a block (%MW4.10, %IX0.1.2).
    CPlcVar* var = m_addresses.GetAddressVar(text.GetString(), text.Find(L'.') < 0, m_pAliases);
    if (!var) return false;
    var->MarkTemp();
    CSourceRef position = CurrentPosition();
    position.m_pObject = var;
    var->SetSourceRef(position);
    if (!m_pDirectVars->AddTail(var)) {
      delete var;
      return false;
    }
  }
  AddOperand(MakeVarRef(text.GetString()));
  return true;
}

bool CPPlcCode::ResolveOperator() {
  if (!m_pCurInstr) {
    ProgramError("PPlcCode", __LINE__, L"operator word without an instruction");
    return false;
  }
  const CString& word = m_strOperator;
  if (word == L"{" || word == L"}" || word.IsEmpty()) return false;
  const CPlcObjList& operators = m_pStdOperators ? *m_pStdOperators : CPlcOperator::GetOperators();
  const CPlcOperator* found = nullptr;
  bool cond = false, neg = false;
  for (CPlcObject* obj : operators) {
    const CPlcOperator* op = obj->GetAsOperator();
    if (!op) continue;
    const CString& name = op->GetName().Get();
    if (name.IsEmpty() || word.GetLength() < name.GetLength()) continue;
    if (word.Left(name.GetLength()).CompareNoCase(name.GetString()) != 0) continue;
    const CString rest = word.Mid(name.GetLength());
    if (rest.IsEmpty()) {
      found = op;
    } else if (rest.CompareNoCase(L"C") == 0 && op->IsCondSupported()) {
      found = op;
      cond = true;
    } else if (rest.CompareNoCase(L"N") == 0 && op->IsNegSupported()) {
      found = op;
      neg = true;
    } else if (rest.CompareNoCase(L"CN") == 0 && op->IsCondSupported() && op->IsNegSupported()) {
      found = op;
      cond = neg = true;
    }
    if (found) break;
  }
  const bool call = found == nullptr;
  if (call) {
    PLC_OPT code = PLC_OPT_FUNCCALL;
    if (word.Find(L'.') >= 0) code = PLC_OPT_METHODCALL;
    else if (m_pPrograms && m_pPrograms->FindByName(word.GetString()) != nullptr) code = PLC_OPT_PCAL;
    for (CPlcObject* obj : operators) {
      const CPlcOperator* op = obj->GetAsOperator();
      if (op && op->GetOpCod() == code) {
        found = op;
        break;
      }
    }
    if (!found) found = CPlcOperator::GetOperator(code);
    if (!found) return false;
  }
  m_pCurInstr->SetName(word.GetString());
  m_pCurInstr->SetOperator(found);
  m_pCurInstr->SetCond(cond);
  m_pCurInstr->SetNeg(neg);
  m_pCurInstr->SetDefer(false);
  CSourceRef position = m_operatorPos;
  position.m_strSourceName = m_strSourceName;
  m_pCurInstr->SetSourceRef(position);
  m_bOperatorDefer = found->IsDeferSupported();
  // The callee is the first operand of a call.
  if (call) {
    CPlcOprRef* callee = new CPlcOprRef();
    callee->SetName(word.GetString());
    callee->SetSourceRef(position);
    m_pCurInstr->AddOperand(callee);
  }
  return true;
}

bool CPPlcCode::EndLabel() {
  if (!m_pCode) {
    ProgramError("PPlcCode", __LINE__, L"label without code");
    return false;
  }
  if (const CPlcObject* existing = m_pCode->GetLabelList().FindByName(m_label.GetName())) {
    (void)existing;
    if (CCodeParser* engine = GetCodeParser())
      if (CMsgParser* sink = engine->GetMsgParser())
        sink->SetMessage(IL_ERR_DUPLICATE_LABEL, m_label.GetSourceRef(), m_label.GetName().Get().GetString(), true);
    return false;
  }
  CPlcLabel* label = new CPlcLabel(m_label);
  label->SetTarget(m_nInstrCounter);
  if (!m_pCode->GetLabelList().AddTail(label)) {
    delete label;
    return false;
  }
  return true;
}

bool CPPlcCode::EndInstruction() {
  if (!m_pCurInstr || !m_pCode) {
    ProgramError("PPlcCode", __LINE__, L"instruction end without an instruction or code");
    return false;
  }
  CPlcOprRef* instance = nullptr;
  if (m_pCurInstr->GetOperator() && m_pCurInstr->GetOperator()->GetOpCod() == PLC_OPT_METHODCALL) {
    // The instance is the last operand of a method call.
    const CString& name = m_pCurInstr->GetName().Get();
    const int dot = name.ReverseFind(L'.');
    if (dot <= 0) {
      ProgramError("PPlcCode", __LINE__, L"method call without an instance");
      return false;
    }
    instance = new CPlcOprRef();
    instance->SetName(name.Left(dot).GetString());
    instance->SetSourceRef(m_pCurInstr->GetSourceRef());
  }
  m_pCurInstr->SetPosition(m_nInstrCounter++);
  m_pCurInstr->SetOwner(m_pUnit);
  if (instance) m_pCurInstr->AddOperand(instance);
  m_pCurInstr->ShrinkOprList();
  CPlcInstr* instr = m_pCurInstr;
  m_pCurInstr = nullptr;
  m_pCurOperand = nullptr;
  if (!m_pCode->GetInstrList().AddTail(instr)) {
    delete instr;
    return false;
  }
  m_pLastInstr = instr;
  return true;
}

bool CPPlcCode::TabEnd(const wchar_t* table) {
  if (!table) return true;
  if (Is(table, L"codeOperParts")) return ResolveOperator();
  if (Is(table, L"codeLabel")) return EndLabel();
  if (Is(table, L"codeOper")) return EndInstruction();
  if (Is(table, L"codeOperand")) {
    if (!m_pCurInstr) {
      ProgramError("PPlcCode", __LINE__, L"operand end without an instruction");
      return false;
    }
    for (CPlcOprRef* op : m_pendingOps) m_pCurInstr->AddOperand(op);
    m_pendingOps.clear();
    m_pCurOperand = nullptr;
    return true;
  }
  if (Is(table, L"subElemOper")) return m_bPathElementTaken;
  if (Is(table, L"arrIndex")) {
    if (!m_pCurOperand) {
      ProgramError("PPlcCode", __LINE__, L"index end without an operand");
      return false;
    }
    m_pCurOperand->SetName((m_pCurOperand->GetName().Get() + (m_bDeref ? L"]^" : L"]")).GetString());
    return true;
  }
  if (Is(table, L"istrCode")) EnableSeparators(false);
  return true;
}

void CPPlcCode::TabFailure(const wchar_t* table) {
  if (!table) return;
  if (Is(table, L"istrCodePragma")) {
    RollBackLine();
  } else if (Is(table, L"codeOper")) {
    DiscardInstruction();
  } else if (Is(table, L"codeOperand")) {
    for (CPlcOprRef* op : m_pendingOps) delete op;
    m_pendingOps.clear();
    m_pCurOperand = nullptr;
  } else if (Is(table, L"istrCode")) {
    EnableSeparators(false);
  }
}

void CPPlcCode::RollBackLine() {
  if (m_pCode) {
    CPlcObjList& instrs = m_pCode->GetInstrList();
    while (instrs.GetCount() > m_nLineInstrs) instrs.Remove(instrs.back(), true);
    CPlcObjList& labels = m_pCode->GetLabelList();
    while (labels.GetCount() > m_nLineLabels) labels.Remove(labels.back(), true);
  }
  m_nInstrCounter = m_nLineCounter;
  m_pLastInstr = m_pLineLastInstr;
}

void CPPlcCode::ApplyPragma() {
  if (!m_pLastInstr) return;
  CSourceRef& position = m_pLastInstr->AccessSourceRef();
  switch (m_pragma.GetType()) {
    case PLC_PRAGMAS_R: {
      const CString& descriptor = m_pragma.GetObjDescr();
      const int network = CPPlcPragma::GetNetworkFromPragmaGraphDesc(descriptor.GetString());
      auto mark = [&](CSourceRef& ref) {
        ref.SetCodeRef(descriptor.GetString());
        ref.m_bGraphic = true;
        ref.m_nSecondary1 = network + 1;
        ref.m_nSecondary2 = -1;
      };
      mark(position);
      for (CPlcObject* op : m_pLastInstr->GetOprList()) mark(op->AccessSourceRef());
      break;
    }
    case PLC_PRAGMAS_L:
      position.m_nSrcLine = m_pragma.GetCodeLine();
      for (CPlcObject* op : m_pLastInstr->GetOprList()) op->AccessSourceRef().m_nSrcLine = m_pragma.GetCodeLine();
      break;
    case PLC_PRAGMAS_LNXT: {
      int line = 0;
      plc::NextSTLine next1, next2;
      m_pragma.GetCodeLineAndNext(line, next1, next2);
      position.m_nSrcLine = line;
      position.m_nSecondary1 = next1;
      position.m_nSecondary2 = next2;
      for (CPlcObject* op : m_pLastInstr->GetOprList()) op->AccessSourceRef().m_nSrcLine = line;
      break;
    }
    default:
      break;
  }
}

void CPPlcCode::TabReturn(const wchar_t* table, bool ok) {
  if (!Is(table, L"pragmas")) return;
  // A pragma ends a line or stands on its own, and applies to the last instruction.
  if (ok) {
    ApplyPragma();
    if (m_pragma.GetType() == PLC_PRAGMAS_SRC) m_strSourceName = m_pragma.GetSourceMod();
  }
  EnableSeparators(true);
}
