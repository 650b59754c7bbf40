/*
 * Walks an initial-value tree and writes it into the target's elements. A single value goes to the
 * object on top of m_values, or straight into the target when that stack is empty; a structure
 * writes its members into the element on top of m_indexes, or element 0 when there is none.
 * Structures and arrays nested in a member, and arrays nested in an array, are filled by a second
 * filler into a separate CPlcInit. Every Visit method returns at once when an error is already
 * set, and callers test m_error after each step.
 */
#include "parse/ParserInitFiller.h"

#include <climits>
#include <cmath>
#include <vector>

#include "core/PlcIdent.h"
#include "parse/PPlcConst.h"
#include "platform/ProgramError.h"
#include "types/PlcInit.h"
#include "types/PlcInitElement.h"

namespace parser {

namespace {

const char kSource[] = "ParserInitFiller";

// Most elements that the repetition of a nested array initialiser may expand to.
constexpr std::size_t kMaxExpandedElements = std::size_t{1} << 20;

// The elements of an initial value with those of its nested values, counted
// until the count passes limit.
std::size_t DeepElementCount(const CPlcInit& init, std::size_t limit) {
  // The result is at most limit + 1, as the walk stops with the first element over the limit. This
  // keeps the caller's multiplication by a 32-bit count within 64 bits.
  std::size_t total = 0;
  for (const CPlcInitElement& element : init.GetInitElements()) {
    if (++total > limit) return total;
    for (int i = 0; i < element.GetCount(); ++i) {
      if (const CPlcInit* nested = element.GetAt(i).GetSubInit()) {
        // Here total is not above limit, so the difference cannot wrap; the nested count gets only
        // what is left of the budget.
        total += DeepElementCount(*nested, limit - total);
        if (total > limit) return total;
      }
    }
  }
  return total;
}

bool IsStringType(TYVAR type) { return type == TYVAR_STRING || type == TYVAR_WSTRING; }

}  // namespace

CParserInitFiller::CParserInitFiller(CPlcInit& target) : m_target(target), m_tokenizer(nullptr, 0, L'\'', L'\\') {
  m_tokenizer.SetEscapeMode(CParser::ESC_CHAR);
}

CParserInitFiller::~CParserInitFiller() = default;

void CParserInitFiller::SetError(int code) {
  m_error = true;
  m_errorCode = code;
}

bool CParserInitFiller::CheckNameIsNotConstant(const std::string& name) {
  const CString text(name);
  CPLCNumericValue value;
  CString textOut;
  TYVAR type = TYVAR_NONE;
  int length = 0;
  bool undetermined = false;
  // Anything GetConst recognises as a literal, even a faulty one, is refused as a name before the
  // identifier check is asked.
  if (CPPlcConst::GetConst(text.GetString(), value, textOut, type, length, undetermined) != CPPlcConst::CONST_NO_LITERAL)
    return false;
  return CPlcIdent::CheckName(text);
}

bool CParserInitFiller::IsArrayOfStruct(const CParserInitComponent* component) {
  if (!component || component->GetKind() != CParserInitComponent::INITKIND_ARRAY) return false;
  const auto* array = dynamic_cast<const CParserInitArray*>(component);
  if (!array || array->GetElements().empty()) return false;
  const CParserInitComponent* first = array->GetElements().front().second;
  return first && first->GetKind() == CParserInitComponent::INITKIND_STRUCT;
}

void CParserInitFiller::VisitVariable(const CParserInitVariable& node) {
  if (m_error) return;
  CPlcInitValue local;
  // With no receiver on the stack the whole tree is one value, which is stored at index 0 of the
  // target at the end.
  const bool standalone = m_values.empty();
  CPlcInitValue& value = standalone ? local : *m_values.back();

  CString text(node.GetValue());
  if (!text.IsEmpty() && (text[0] == L'\'' || text[0] == L'"')) {
    m_tokenizer.Parse(text.GetString());
    // The quoted text is replaced only when it gives exactly one token; otherwise it goes on
    // unchanged.
    if (m_tokenizer.GetTokenCount() == 1) text = m_tokenizer.GetToken(0);
  }

  // An expression is kept as text and not evaluated here.
  if (node.GetType() == CParserInitVariable::INITVAR_EXPR) {
    value.SetValue(text.GetString(), INITK_ARITH);
  } else {
    CPLCNumericValue number;
    CString textOut;
    TYVAR type = TYVAR_NONE;
    int length = 0;
    bool undetermined = false;
    const int rc = CPPlcConst::GetConst(text.GetString(), number, textOut, type, length, undetermined);
    if (rc == CPPlcConst::CONST_NO_LITERAL) {
      // A name; with a sign in front it can only be computed.
      const bool signedName = !textOut.IsEmpty() && (textOut[0] == L'+' || textOut[0] == L'-');
      value.SetValue(text.GetString(), signedName ? INITK_ARITH : INITK_SYM);
    } else if ((rc == CPPlcConst::CONST_OK || length != 0) && IsStringType(type)) {
      value.SetValue(textOut.GetString(), INITK_STR);
    } else if (rc == CPPlcConst::CONST_OK && length == 0) {
      value.SetValue(number);
      value.SetLiteralType(static_cast<int>(type));
    } else {
      SetError(FILL_ERR_BAD_CONSTANT);
      return;
    }
  }
  if (standalone) m_target.SetInitValue(value, 0);
}

bool CParserInitFiller::FillNested(const CParserInitComponent& component, CPlcInit& init) {
  // The second filler starts with empty stacks, so an inner structure fills element 0 of init and
  // cannot touch the receivers of this filler.
  CParserInitFiller nested(init);
  component.Accept(nested);
  if (nested.HasError()) {
    SetError(nested.GetErrorCode());
    return false;
  }
  return true;
}

void CParserInitFiller::VisitStruct(const CParserInitStruct& node) {
  if (m_error) return;
  // Inside an array this is the entry's slot; a structure that stands alone fills element 0.
  const int index = m_indexes.empty() ? 0 : m_indexes.back();
  for (const CParserInitStruct::Member& member : node.GetMembers()) {
    if (!CheckNameIsNotConstant(member.first)) {
      SetError(FILL_ERR_BAD_MEMBER_NAME);
      return;
    }
    if (!member.second) {
      ProgramError(kSource, __LINE__, L"structure member without value");
      SetError(FILL_ERR_BAD_CONSTANT);
      return;
    }
    CPlcInitValue value;
    // Makes a single value land in this local variable instead of in the target.
    m_values.push_back(&value);
    if (member.second->GetKind() == CParserInitComponent::INITKIND_VARIABLE) {
      member.second->Accept(*this);
    } else {
      CPlcInit sub;
      if (FillNested(*member.second, sub)) value.SetSubInit(sub);
    }
    // Popped before the error test, as the pointer refers to a local variable that ends with this
    // pass of the loop.
    m_values.pop_back();
    if (m_error) return;

    // The element is fetched only after the target has grown, so no reference is held across the
    // resize.
    if (static_cast<int>(m_target.GetInitElements().size()) <= index) m_target.SetNumElems(index + 1);
    m_target.GetInitElements()[static_cast<std::size_t>(index)].SetAt(CPlcIdent(CString(member.first)), value);
  }
}

int CParserInitFiller::FillNestedArrayEntry(const CParserInitArray& inner, const CString& countText, unsigned count,
                                            int at) {
  CPlcInit sub;
  // The 0 returned on failure also is a valid result for an empty inner array, so the caller must
  // look at m_error.
  if (!FillNested(inner, sub)) return 0;
  const std::vector<CPlcInitElement>& innerElements = sub.GetInitElements();
  std::vector<CPlcInitElement>& elements = m_target.GetInitElements();

  if (count == 0) {
    // A symbolic repeat count cannot be expanded now: the inner array stays
    // whole, as the nested value of one element that carries the count.
    CPlcInitValue value;
    value.SetSubInit(sub);
    CPlcInitElement element;
    element.Set(value);
    element.SetMultiplicity(CPlcInitMultiplicity(countText.GetString()));
    elements[static_cast<std::size_t>(at)] = element;
    return 1;
  }

  std::vector<CPlcInitElement> expanded;
  // A repeated array of one entry needs no copies: in 2([3(0)]) the counts 2 and 3 give one
  // element with multiplicity 6. The product is formed in 64 bits and must fit an unsigned, else
  // the copying branch is taken.
  if (innerElements.size() == 1 && !innerElements.front().GetMultiplicity().IsSymbolic() &&
      static_cast<unsigned long long>(innerElements.front().GetMultiplicity().GetNumericValue()) * count <= UINT_MAX) {
    // One repeated entry: the repetitions multiply.
    expanded.push_back(innerElements.front());
    expanded.back().SetMultiplicity(
        CPlcInitMultiplicity(innerElements.front().GetMultiplicity().GetNumericValue() * count));
  } else {
    // Each copy holds the nested values of the inner array too: nested repeat
    // counts multiply, and the copies are bounded as a whole.
    if (DeepElementCount(sub, kMaxExpandedElements) * static_cast<unsigned long long>(count) > kMaxExpandedElements) {
      SetError(FILL_ERR_BAD_CONSTANT);
      return 0;
    }
    expanded.reserve(innerElements.size() * count);
    for (unsigned k = 0; k < count; ++k) expanded.insert(expanded.end(), innerElements.begin(), innerElements.end());
  }
  // The slots from `at` on are still unfilled: the expansion takes as many as it needs.
  const std::size_t remaining = elements.size() - static_cast<std::size_t>(at) - 1;
  // The entry already owns one slot, hence the - 1 in remaining. With three entries, at 0 and an
  // expansion of four elements, the new size is 0 + 4 + 2 = 6, leaving two slots for the later
  // entries.
  m_target.SetNumElems(static_cast<int>(static_cast<std::size_t>(at) + expanded.size() + remaining));
  // Fetched again after the resize; the reference taken above is not used from here on.
  std::vector<CPlcInitElement>& grown = m_target.GetInitElements();
  for (std::size_t k = 0; k < expanded.size(); ++k) grown[static_cast<std::size_t>(at) + k] = expanded[k];
  return static_cast<int>(expanded.size());
}

void CParserInitFiller::VisitArray(const CParserInitArray& node) {
  if (m_error) return;
  const std::vector<CParserInitArray::Element>& entries = node.GetElements();
  // Starts with one slot per entry; nested arrays change the number as they are expanded, so at
  // can run ahead of the entry's position in the list.
  m_target.SetNumElems(static_cast<int>(entries.size()));
  int at = 0;
  for (const CParserInitArray::Element& entry : entries) {
    const CString countText(entry.first);
    unsigned count = 0;  // 0: symbolic
    {
      CPLCNumericValue number;
      CString textOut;
      TYVAR type = TYVAR_NONE;
      int length = 0;
      bool undetermined = false;
      // A count that is no plain number leaves count at 0, and its text is then stored as a
      // symbolic multiplicity.
      if (CPPlcConst::GetConst(countText.GetString(), number, textOut, type, length, undetermined) ==
              CPPlcConst::CONST_OK &&
          !IsStringType(type) && length == 0) {
        // A real count loses its fraction: 2.7 repeats twice, while 0.9 becomes 0 and is refused.
        const double whole = number.IsReal() ? std::trunc(static_cast<double>(number))
                                             : static_cast<double>(static_cast<__int64>(number));
        // Written as a negated range so that a NaN fails too. The upper bound must be tested
        // before the cast, which is undefined for a double outside the range of unsigned.
        if (!(whole >= 1.0 && whole <= static_cast<double>(UINT_MAX))) {
          // A repeat count must be a positive number.
          SetError(FILL_ERR_BAD_CONSTANT);
          return;
        }
        count = static_cast<unsigned>(whole);
      }
    }
    const CPlcInitMultiplicity multiplicity =
        count == 0 ? CPlcInitMultiplicity(countText.GetString()) : CPlcInitMultiplicity(count);
    const CParserInitComponent* component = entry.second;
    if (!component) {
      ProgramError(kSource, __LINE__, L"array entry without value");
      SetError(FILL_ERR_BAD_CONSTANT);
      return;
    }

    if (component->GetKind() == CParserInitComponent::INITKIND_ARRAY) {
      const auto* inner = dynamic_cast<const CParserInitArray*>(component);
      if (!inner) {
        ProgramError(kSource, __LINE__, L"array initialiser of another class");
        SetError(FILL_ERR_BAD_CONSTANT);
        return;
      }
      // Moves on by the elements used: in [2([1, 2]), 5] the first entry takes indexes 0 to 3 and
      // the value 5 lands at index 4.
      at += FillNestedArrayEntry(*inner, countText, count, at);
      if (m_error) return;
      continue;
    }

    CPlcInitValue value;
    m_values.push_back(&value);
    // Both stacks are set because the component may be either kind: a single value writes to
    // value, a structure to the element at this index.
    m_indexes.push_back(at);
    component->Accept(*this);
    m_values.pop_back();
    m_indexes.pop_back();
    if (m_error) return;

    if (static_cast<int>(m_target.GetInitElements().size()) <= at) m_target.SetNumElems(at + 1);
    CPlcInitElement& element = m_target.GetInitElements()[static_cast<std::size_t>(at)];
    // A structure has written its members directly into the element and left value untouched, so
    // storing value is for single values only.
    if (component->GetKind() != CParserInitComponent::INITKIND_STRUCT) {
      if (value.Name().IsEmpty())
        element.Set(value);
      else
        element.SetAt(value.Name(), value);
    }
    // Applies to structures as well: 3(a := 1) stays one element with multiplicity 3.
    element.SetMultiplicity(multiplicity);
    ++at;
  }
}

}  // namespace parser
