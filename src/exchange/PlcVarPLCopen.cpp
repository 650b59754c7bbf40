// Variables in PLCopen XML (TC6): the "variable" element with its type form,
// address, initial value and documentation, read into a CPlcVar and written
// back. The type forms are shared with typedefs.

#include <memory>

#include "core/PlcErrors.h"
#include "exchange/XMLHelpers.h"
#include "parse/PPlcVars.h"
#include "platform/CodeParser.h"
#include "platform/XMLDocument.h"
#include "types/PlcInit.h"
#include "types/PlcType.h"
#include "types/PlcVar.h"
#include "types/VarDims.h"

namespace {

// The letter and the number of a message go together: X accompanies the kErr and kWarn codes
// defined below, C accompanies the VARS_ERR codes and those of the declaration reader.
constexpr wchar_t kLetterExchange = L'X';
constexpr wchar_t kLetterDeclaration = L'C';
constexpr int kErrArrayWithoutBaseType = 5;
constexpr int kWarnGenericUdint = 24;
constexpr int kWarnGenericString = 25;
constexpr int kWarnGenericReal = 26;
constexpr int kWarnGenericInt = 27;
constexpr int kWarnStringWithoutLength = 28;

CXMLElement NewElement(CXMLDocument& document, const wchar_t* name) {
  return CreateXMLElementNode(name, document, PLCOPEN_TC6_0201_NAMESPACE);
}

void SetAttribute(const CXMLElement& element, const wchar_t* name, const CString& value) {
  CreateXMLAttributeNode(name, PLCOPEN_TC6_0201_NAMESPACE, element, value.GetString());
}

void Append(const CXMLElement& parent, const CXMLElement& child) {
  CXMLElement target = parent;
  target.appendChild(static_cast<const CXMLNode&>(child));
}

// A node that a child walk passes over.
bool IsIgnorable(const CXMLNode& node) {
  const XMLNodeType type = node.nodeType();
  // Other node kinds are not passed over: in FirstValueElement they lead to the exception, and in
  // the value walk they end the loop.
  return type == XMLNODE_COMMENT || type == XMLNODE_PROCESSING_INSTRUCTION;
}

// The first child of a holder that is not a comment or processing
// instruction; it must be an element.
CXMLElement FirstValueElement(const CXMLElement& holder) {
  CXMLNode node = holder.getFirstChild();
  while (!node.empty() && IsIgnorable(node)) node = node.getNextSibling();
  const CXMLElement element(node);
  // One test covers two cases: no child left after the skipped nodes, and a child that is not an
  // element.
  if (element.empty()) throw CXMLException(E_POINTER, L"a value holder without a value element");
  return element;
}

// The first child element of the node's "baseType", or an empty handle.
CXMLElement BaseTypeChild(const CXMLElement& element) { return element.selectSingleNode(L"plcopen:baseType/*[1]"); }

// Pointers use this throwing variant. Arrays call BaseTypeChild directly, because they add an
// error to the list before they throw.
CXMLElement RequiredBaseTypeChild(const CXMLElement& element) {
  CXMLElement child = BaseTypeChild(element);
  if (child.empty()) throw CXMLException(E_POINTER, L"a type form without its base type");
  return child;
}

const CSourceRef* RefOf(const CPlcObject* object) { return object ? &object->GetSourceRef() : nullptr; }

// A bound as the model takes it: MyEnum.Max gives Max, INT#5 gives 5.
CString ShortenedBound(CString text) {
  // The dot is looked for first, and the text is cut after its first occurrence, so a name with
  // two dots keeps its last two parts. A plain bound such as -5 passes through unchanged.
  const int dot = text.Find(L'.');
  if (dot >= 0) return text.Mid(dot + 1);
  const int hash = text.Find(L'#');
  if (hash >= 0) return text.Mid(hash + 1);
  return text;
}

// An elementary type name in the table's upper case ("string" is the
// schema's spelling of STRING); other names unchanged.
void NormalizeElementaryName(CPlcType& type) {
  // For a pointer, the type it points to decides, so "@string" becomes "@STRING" while a pointer
  // to a user type keeps its spelling. References are left alone whatever they refer to.
  const TYVAR code = type.GetType() == TYVAR_POINTER ? type.GetAddressedType() : type.GetType();
  if (code == TYVAR_NONE || code == TYVAR_DERIVED || code == TYVAR_UNDEF || type.GetType() == TYVAR_REFERENCE)
    return;
  CString name = type.GetName().Get();
  name.MakeUpper();
  type.SetName(name.GetString());
}

}  // namespace

// Replaces a generic type name by a concrete one and warns about it. Case does not matter:
// "any_real" gives REAL with warning 26. A name that is not generic is returned as written,
// without a warning, so callers can pass any type name.
CString CPlcVar::GetValidType(const CString& typeName, CPlcErrors* errors, CPlcObject* reportObject) {
  static const wchar_t* const kToUdint[] = {L"ANY_DERIVED", L"ANY_DATE", L"ANY_BIT", L"ANY_NUM", L"ANY_ELEMENTARY",
                                            L"ANY_MAGNITUDE", L"ANY"};
  CString result;
  int warning = 0;
  for (const wchar_t* name : kToUdint) {
    if (typeName.CompareNoCase(name) == 0) {
      result = L"UDINT";
      warning = kWarnGenericUdint;
      break;
    }
  }
  // The warning number doubles as the flag for a match; zero means that the table above did not
  // contain the name.
  if (warning == 0) {
    if (typeName.CompareNoCase(L"ANY_STRING") == 0) {
      // The lower-case spelling is turned into STRING later, by NormalizeElementaryName.
      result = L"string";
      warning = kWarnGenericString;
    } else if (typeName.CompareNoCase(L"ANY_REAL") == 0) {
      result = L"REAL";
      warning = kWarnGenericReal;
    } else if (typeName.CompareNoCase(L"ANY_INT") == 0) {
      result = L"INT";
      warning = kWarnGenericInt;
    } else {
      return typeName;
    }
  }
  // The message carries the generic name from the file, not its replacement. A null error list
  // suppresses the warning but not the replacement.
  if (errors) errors->AddWarning(warning, kLetterExchange, RefOf(reportObject), typeName.GetString());
  return result;
}

// Turns a value tree into IEC initial-value text. The text built so far is passed in and returned
// longer, so nested calls extend one string. A structure with a = 1 and b = an array holding 0
// with repetition 2 gives "(a := 1, b := [2(0)])": each holder adds its separator, then its
// repetition, then its member name and value. The outermost call passes no separator, no structure
// and an empty text.
CString CPlcVar::PLCopenXMLRecursiveValueFunc(const CXMLElement& holder, bool separator, bool inStructure,
                                              CString text) {
  const CXMLElement value = FirstValueElement(holder);
  // The comma is written by the value that follows it, so no trailing comma has to be removed at
  // the end.
  if (separator) text += L", ";
  const CString repetition = holder.getAttribute(L"repetitionValue");
  if (!repetition.IsEmpty()) text += repetition + L"(";
  const CString kind = value.getBaseName();
  const CString member = holder.getAttribute(L"member");
  // The value holders of an array or a structure, in document order.
  auto readChildren = [&](bool members) {
    bool first = true;
    for (CXMLNode node = value.getFirstChild(); !node.empty(); node = node.getNextSibling()) {
      if (IsIgnorable(node)) continue;
      const CXMLElement child(node);
      // A node that is not an element ends the walk; comments and processing instructions were
      // already skipped above.
      if (child.empty()) break;
      // The negated flag gives a comma to each child but the first. The members flag tells the
      // child whether to write its member name.
      text = PLCopenXMLRecursiveValueFunc(child, !first, members, text);
      first = false;
    }
  };
  if (kind == L"simpleValue") {
    // A simple value without a member name is written alone, even inside a structure.
    if (inStructure && !member.IsEmpty()) text += member + L" := ";
    text += value.getAttribute(L"value");
  } else if (kind == L"arrayValue") {
    if (inStructure) text += member + L" := ";
    text += L"[";
    readChildren(false);
    text += L"]";
  } else if (kind == L"structValue") {
    if (inStructure && !text.IsEmpty()) text += member + L" := ";
    text += L"(";
    readChildren(true);
    text += L")";
  }
  // Closes the bracket opened before the value, so the whole value stands inside the repetition,
  // nested arrays and structures included.
  if (!repetition.IsEmpty()) text += L")";
  return text;
}

// On entry typeName is the text for the error message; on return it is the element type's name,
// with "@" in front for a pointer. The dimensions and, for strings, the length are stored in this
// variable directly.
void CPlcVar::PLCopenXMLProcessArray(const CXMLElement& array, CString& typeName, CPlcErrors* errors,
                                     CPlcObject* reportObject) {
  const CXMLElement base = BaseTypeChild(array);
  if (base.empty()) {
    if (errors) errors->AddError(kErrArrayWithoutBaseType, kLetterExchange, &GetSourceRef(), typeName.GetString());
    throw CXMLException(E_POINTER, L"an array without its base type");
  }
  const CString kind = base.getBaseName();
  bool pointer = false;
  CString name;
  if (kind == L"pointer") {
    const CXMLElement pointed = RequiredBaseTypeChild(base);
    pointer = true;
    name = pointed.getBaseName() == L"derived" ? pointed.getAttribute(L"name") : pointed.getBaseName();
  } else if (kind == L"string" || kind == L"wstring") {
    CStringDim& length = m_varType.AccessStrLenField();
    const CString text = base.getAttribute(L"length");
    // A missing length attribute means 32 without a message, whereas a length that is present but
    // refused is reported and then replaced by 32.
    if (!base.HasAttribute(L"length")) {
      length.SetDimension(32);
    } else if (!length.SetDimensionString(text)) {
      if (errors)
        errors->AddError(VARS_ERR_STRING_LENGTH, kLetterDeclaration, &GetSourceRef(), m_name.GetString(),
                         text.GetString());
      length.SetDimension(32);
    }
    name = kind;
  } else if (kind == L"derived") {
    name = base.getAttribute(L"name");
  } else {
    name = kind;
  }
  typeName = GetValidType(name, errors, reportObject);
  // The marker is added after GetValidType, since "@ANY_INT" would not match a generic name there.
  // The test prevents a second "@" on a name that already starts as a pointer.
  if (pointer && !HasTypeNamePtr(typeName)) typeName = L"@" + typeName;

  // Old dimensions must go before the loop, because a refused dimension leaves its slot as it
  // finds it.
  ClearDims();
  int index = 0;
  for (const CXMLElement& dimension : array.selectNodes(L"plcopen:dimension")) {
    const CString lower = ShortenedBound(dimension.getAttribute(L"lower"));
    const CString upper = ShortenedBound(dimension.getAttribute(L"upper"));
    if (index >= CVarDims::MAX_DIMS) {
      // The model holds three dimensions; the first three are kept.
      if (errors)
        errors->AddError(VARS_ERR_ARRAY_BOUND, kLetterDeclaration, &GetSourceRef(), m_name.GetString(),
                         (lower + L".." + upper).GetString());
      break;
    }
    // The lower bound is checked on its own, the pair with the upper bound.
    CVarDim dim = Dims()[index];  // a cleared slot
    // The bounds are set on a copy, and the upper one is not tried when the lower one fails, so a
    // half-set pair never reaches the stored dimensions. For INT#1 and INT#5 the values tried are
    // 1 and 5.
    const bool good = dim.SetMinIndexString(lower, false) && dim.SetMaxIndexString(upper, true);
    if (good) {
      AccessDims()[index] = dim;
    } else if (errors) {
      errors->AddError(VARS_ERR_ARRAY_BOUND, kLetterDeclaration, &GetSourceRef(), m_name.GetString(),
                       (lower + L".." + upper).GetString());
    }
    // A refused dimension still uses up its index and counts towards the limit. If the second of
    // three is refused, slots 0 and 2 are filled and slot 1 stays cleared; PackDims is then called
    // on that state.
    ++index;
  }
  PackDims();
}

// Each branch reduces the form to a single type name, which SetType then interprets: a pointer to
// Motor becomes "@Motor", and a reference becomes "REF_TO Motor". String lengths and array
// dimensions go into their own fields on the way.
void CPlcVar::ReadPLCopenTypeForm(const CXMLElement& form, CPlcErrors* errors) {
  const CString kind = form.getBaseName();
  CString typeName;
  if (kind == L"array") {
    typeName = L"array";
    PLCopenXMLProcessArray(form, typeName, errors, this);
  } else if (kind == L"ANY_STRING" || kind.CompareNoCase(L"string") == 0 || kind.CompareNoCase(L"wstring") == 0) {
    // The array and string branches clear the dimensions; the others leave them alone, which is
    // why the typedef reader clears them before calling.
    ClearDims();
    CStringDim& length = m_varType.AccessStrLenField();
    const CString text = form.getAttribute(L"length");
    // Unlike a string inside an array, a single string without a length also produces a warning.
    if (text.IsEmpty()) {
      length.SetDimension(32);
      if (errors) errors->AddWarning(kWarnStringWithoutLength, kLetterExchange, &GetSourceRef(), m_name.GetString());
    } else if (!length.SetDimensionString(text)) {
      if (errors)
        errors->AddError(VARS_ERR_STRING_LENGTH, kLetterDeclaration, &GetSourceRef(), m_name.GetString(),
                         text.GetString());
      length.SetDimension(32);
    }
    typeName = GetValidType(kind, errors, this);
  } else if (kind == L"derived") {
    typeName = form.getAttribute(L"name");
    // The prefix is 13 characters long, including its last space, so "REFERENCE TO Motor" becomes
    // "REF_TO Motor", the spelling the writer uses.
    if (typeName.Left(13) == L"REFERENCE TO ") typeName = L"REF_TO " + typeName.Mid(13);
  } else if (kind == L"pointer") {
    const CXMLElement pointed = RequiredBaseTypeChild(form);
    const CString pointedKind = pointed.getBaseName();
    CString pointedName =
        pointedKind == L"derived" ? pointed.getAttribute(L"name") : GetValidType(pointedKind, errors, this);
    // A pointer to a string of a given length keeps the length.
    if ((pointedKind == L"string" || pointedKind == L"wstring") && !pointed.getAttribute(L"length").IsEmpty()) {
      const CString length = pointed.getAttribute(L"length");
      // The length goes both into the field and into the name, giving "@string[20]" for a length
      // of 20. A refused length adds no brackets.
      if (m_varType.AccessStrLenField().SetDimensionString(length)) pointedName += L"[" + length + L"]";
    }
    typeName = L"@" + pointedName;
  } else {
    typeName = GetValidType(kind, errors, this);
  }
  // SetType receives just the name, so the length read above is saved before the call and put back
  // afterwards.
  const CStringDim length = m_varType.GetStrLenField();
  m_varType.SetType(typeName.GetString());
  NormalizeElementaryName(m_varType);
  m_varType.SetStrLenField(length);
}

// The result is 0 whenever the call returns. A missing type, or a value holder without a value,
// leaves by exception; a bad address, bound or length goes to the error list and reading
// continues.
int CPlcVar::CreateFromPLCopenXML(const CXMLElement& variable, CLASSVAR cls, CPlcErrors* errors,
                                  const wchar_t* sourceName, CPlcObject* owner) {
  // The source name first, so that the messages below name the file.
  m_sourceRef.SetSourceName(sourceName ? sourceName : L"");
  SetName(variable.getAttribute(L"name").GetString());

  const CString address = variable.getAttribute(L"address");
  if (!address.IsEmpty()) {
    // The declaration reader's location rules and messages.
    CPPlcVarDecls declarations;
    // The parser and the message collector are locals that the declaration reader uses through
    // pointers, so they have to stay alive until its result and code have been taken.
    CCodeParser engine;
    CMsgParser messages;
    engine.SetMsgParser(&messages);
    declarations.SetCodeParser(&engine);
    if (declarations.SetActLocation(address.GetString(), false)) {
      SetLocation(declarations.GetActLocation());
    } else {
      // A refused address does not stop the import: the variable gets a default location and is
      // read to the end.
      SetLocation(CLocVar());
      // Codes of 1 or below are not passed on as a reason; the general location error takes their
      // place.
      const int code = messages.GetCode() > 1 ? messages.GetCode() : VARS_ERR_LOCATION_CLASS;
      if (errors)
        errors->AddError(code, kLetterDeclaration, &GetSourceRef(), m_name.GetString(), address.GetString());
    }
  }

  const CXMLElement documentation = variable.selectSingleNode(L"plcopen:documentation");
  if (!documentation.empty()) SetPLCOpenImportDocum(documentation);

  const CXMLElement form = variable.selectSingleNode(L"plcopen:type/*[1]");
  if (form.empty()) throw CXMLException(E_POINTER, L"a variable without its type");
  if (owner) SetOwner(owner);
  ReadPLCopenTypeForm(form, errors);

  m_class = cls;
  if (!variable.selectSingleNode(L"plcopen:initialValue/*[1]").empty()) {
    const CXMLElement initialValue = variable.selectSingleNode(L"plcopen:initialValue");
    m_init.SetInitString(PLCopenXMLRecursiveValueFunc(initialValue, false, false, CString()).GetString());
  }
  return 0;
}

// Returns the element type's form alone, or wrapped in an array. ARRAY[1..5] OF INT gives an array
// element with a dimension of lower 1 and upper 5, followed by a baseType holding INT.
CXMLElement CPlcVar::SavePLCopenTypeForm(CXMLDocument& document) const {
  const CString base = CPlcType::GetBaseTypeName(m_varType.GetName().Get());
  CXMLElement outer;
  CXMLElement holder;  // where the element type goes: the array's "baseType", or nothing
  if (Dims().GetNumDims() > 0) {
    outer = NewElement(document, L"array");
    for (int i = 0; i < CVarDims::MAX_DIMS; ++i) {
      const CVarDim& dim = Dims()[i];
      // Slots are tested one by one instead of stopping at the number of dimensions, so a gap
      // would not hide a later dimension.
      if (!dim.IsInUse()) continue;
      CXMLElement dimension = NewElement(document, L"dimension");
      SetAttribute(dimension, L"lower", dim.GetMinIndexString());
      SetAttribute(dimension, L"upper", dim.GetMaxIndexString());
      Append(outer, dimension);
    }
    // The schema wants the dimensions before the base type, so the holder is added after the loop.
    holder = NewElement(document, L"baseType");
    Append(outer, holder);
  }

  // The string length as written: every length, 32 included (unset means 32).
  auto lengthText = [this]() {
    const CStringDim& length = m_varType.GetStrLenField();
    // A length given as text, such as a constant's name, is written as that text. A number 80
    // gives "80", and 0 without text gives "32".
    return length.IsTextual() || length.GetDimension() != 0 ? length.GetDimensionString() : CString(L"32");
  };
  auto derived = [&document](const CString& name) {
    CXMLElement element = NewElement(document, L"derived");
    SetAttribute(element, L"name", name);
    return element;
  };
  // An elementary type by its schema element, or "derived" when the schema has none.
  auto elementary = [&](const CString& name, bool withLength) {
    const CString tag = PLCopenElementaryTypeElement(name);
    // The fallback keeps the type name in the file, so the type can still be read back by name.
    if (tag.IsEmpty()) return derived(name);
    CXMLElement element = NewElement(document, tag.GetString());
    if (withLength && (tag == L"string" || tag == L"wstring")) SetAttribute(element, L"length", lengthText());
    return element;
  };

  CXMLElement form;
  switch (m_varType.GetType()) {
    case TYVAR_NONE:
    case TYVAR_DERIVED:
    case TYVAR_UNDEF:
      form = derived(base);
      break;
    case TYVAR_POINTER: {
      form = NewElement(document, L"pointer");
      CXMLElement baseType = NewElement(document, L"baseType");
      const TYVAR pointed = m_varType.GetAddressedType();
      CXMLElement inner;
      if (pointed == TYVAR_STRING || pointed == TYVAR_WSTRING) {
        inner = NewElement(document, pointed == TYVAR_STRING ? L"string" : L"wstring");
        const CStringDim& length = m_varType.GetStrLenField();
        // Here an unset length is left out instead of being written as 32, so a pointer to a
        // string without a length reads back the same way.
        if (length.IsTextual() || length.GetDimension() != 0) SetAttribute(inner, L"length", lengthText());
      } else if (pointed == TYVAR_DERIVED || pointed == TYVAR_UNDEF || pointed == TYVAR_NONE) {
        inner = derived(base);
      } else {
        inner = elementary(base, false);
      }
      Append(baseType, inner);
      Append(form, baseType);
      break;
    }
    case TYVAR_REFERENCE:
      // The reference is carried inside the name of a "derived" element; the reader passes such a
      // name on to SetType unchanged.
      form = derived(L"REF_TO " + base);
      break;
    default:
      form = elementary(base, true);
      break;
  }
  // No array element was made, so the holder is empty too and the form itself is the result.
  if (outer.empty()) return form;
  Append(holder, form);
  return outer;
}

// Not const, since saving may parse the initial value again. The type is attached before the
// initial value, and the documentation comes last, in the schema's order.
CXMLElement CPlcVar::SaveToPLCopenXML(CXMLDocument& document) {
  CXMLElement variable = NewElement(document, L"variable");
  SetAttribute(variable, L"name", m_name.Get());
  CXMLElement type = NewElement(document, L"type");
  Append(type, SavePLCopenTypeForm(document));
  Append(variable, type);
  // A variable with an automatic location gets no address attribute, which the reader takes as
  // having no address to check.
  if (!GetLocation().IsAutomatic()) SetAttribute(variable, L"address", GetLocation().ToString());

  // An external declaration has no value of its own; its stored value stays.
  const bool external = m_class == CLASSVAR_EXTERNAL;
  // The test for external comes first, so UpdateValues is not run on an external declaration.
  const bool failed = !external && m_init.UpdateValues() != 0;
  // A single string always carries its value, the empty string when it has none.
  if (external) {
    if (IsSimpleStringVar()) {
      CXMLElement initialValue = NewElement(document, L"initialValue");
      // A temporary value bound to this variable supplies the empty string, so m_init is neither
      // read nor changed.
      CPlcInit empty(this);
      empty.RecursiveSaveValueToPLCopenXML(document, initialValue);
      Append(variable, initialValue);
    }
  } else if (failed) {
    // A text the initial-value parser refuses still travels as written.
    CXMLElement initialValue = NewElement(document, L"initialValue");
    CXMLElement simpleValue = NewElement(document, L"simpleValue");
    // The raw text is used because a refused value has no parsed form to write.
    SetAttribute(simpleValue, L"value", m_init.GetInitString());
    Append(initialValue, simpleValue);
    Append(variable, initialValue);
  } else if (!m_init.IsEmpty() || IsSimpleStringVar()) {
    CXMLElement initialValue = NewElement(document, L"initialValue");
    m_init.RecursiveSaveValueToPLCopenXML(document, initialValue);
    Append(variable, initialValue);
  }
  SetPLCOpenExportDocum(document, variable);
  return variable;
}
