/*
 * Handles naming, filing and addressing of project objects. A static kind table maps a kind to its
 * texts and SID prefix. Walking the owner chain gives a path, which becomes an SID and then a
 * link; ParsePLCLink takes a link apart again. The name is also the key under which lists file an
 * object, so renaming and assignment hand the old key to CPlcObjList, and destruction removes the
 * object from its lists. Seldom-set fields sit in a side block made on demand. The case switch of
 * CPlcIdent governs SIDs, keywords and string comparison.
 */
#include "core/PlcObject.h"

#include <cwchar>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/PlcObjList.h"
#include "core/RKPlcCmpApp.h"
#include "platform/Parser.h"
#include "platform/ProgramError.h"

namespace {

// ---- kind table -------------------------------------------------------------

struct KindRow {
  enuPLCObjType type;
  // Display text, used by TypeName and so by the tooltip; unlike the two texts below it is filled
  // for each kind.
  const wchar_t* typeName;
  const wchar_t* name;
  // An empty prefix means the kind cannot be found again from an SID; GetObjTypeFromSIDType skips
  // such rows.
  const wchar_t* sidPrefix;
};

const KindRow kKinds[] = {
    {PLCOBJ_NULL, L"NULL OBJECT", L"", L""},
    {PLCOBJ_REFERENCE, L"REFERENCE", L"", L""},
    {PLCOBJ_VAR, L"VARIABLE", L"VAR", L"V"},
    {PLCOBJ_CONST, L"UNKNOWN OBJECT", L"", L""},
    {PLCOBJ_PROGRAM, L"PROGRAM", L"PROGRAM", L"P"},
    {PLCOBJ_INSTR, L"INSTRUCTION", L"", L""},
    {PLCOBJ_LABEL, L"LABEL", L"", L""},
    {PLCOBJ_FB, L"FUNCTION BLOCK", L"FUNCTIONBLOCK", L"FB"},
    {PLCOBJ_FUNCTION, L"FUNCTION", L"FUNCTION", L"F"},
    {PLCOBJ_TASK, L"TASK", L"TASK", L"T"},
    {PLCOBJ_OPERATOR, L"OPERATOR", L"OPERATOR", L"O"},
    {PLCOBJ_TYPE, L"TYPE", L"TYPE", L""},
    {PLCOBJ_MACRO, L"MACRO", L"MACRO", L"MAC"},
    {PLCOBJ_ENUM, L"ENUM", L"ENUM", L"EN"},
    {PLCOBJ_STRUCT, L"STRUCT", L"STRUCT", L"STRU"},
    {PLCOBJ_SUBRANGE, L"SUBRANGE", L"SUBRANGE", L"SUBR"},
    {PLCOBJ_TYPEDEF, L"TYPEDEF", L"TYPEDEF", L"TD"},
    {PLCOBJ_INDEXREF, L"UNKNOWN OBJECT", L"", L""},
    {PLCOBJ_METHOD, L"METHOD", L"METHOD", L"M"},
    {PLCOBJ_INTERFACE, L"INTERFACE", L"INTERFACE", L"I"},
    {PLCOBJ_METHODPROTOTYPE, L"METHOD PROTOTYPE", L"METHODPROTOTYPE", L"MP"},
    {PLCOBJ_VARGROUP, L"VARIABLES GROUP", L"VARGROUP", L"VG"},
};

// Matches the whole value, not single bits, so a combination of kinds finds no row. Callers supply
// their own fallback text for null.
const KindRow* FindKind(enuPLCObjType type) {
  for (const KindRow& row : kKinds)
    if (row.type == type) return &row;
  return nullptr;
}

// ---- keyword tables -----------------------------------------------------------

const wchar_t* const kKeywordsFBD[] = {L"$N",  L"$FB", L"$F",  L"$O",  L"$V",  L"$K",  L"$I",
                                       L"$C",  L"$E",  L"$R",  L"$J",  L"$PR", L"$CN", L"$CL",
                                       L"@N",  L"@P",  L"@PP", L"@PI", L"@PO", L"@CO", nullptr};

const wchar_t* const kKeywordsST[] = {
    L"AND",     L"OR",         L"XOR",    L"NOT",      L"IF",    L"THEN",       L"ELSE",  L"ELSIF",
    L"END_IF",  L"CASE",       L"END_CASE", L"OF",     L"FOR",   L"DO",         L"TO",    L"BY",
    L"END_FOR", L"WHILE",      L"END_WHILE", L"REPEAT", L"UNTIL", L"END_REPEAT", L"EXIT",  L"RETURN",
    L":=",      L"(",          L")",      L"[",        L"]",     L";",          L"?",     nullptr};

// Differs from the ST table by WAITING and END_WAITING. Since IsKeyword does not search this
// table, those two words are not reported as keywords there.
const wchar_t* const kKeywordsSTExt[] = {
    L"AND",     L"OR",         L"XOR",      L"NOT",      L"IF",      L"THEN",        L"ELSE",
    L"ELSIF",   L"END_IF",     L"CASE",     L"END_CASE", L"OF",      L"FOR",         L"DO",
    L"TO",      L"BY",         L"END_FOR",  L"WHILE",    L"END_WHILE", L"WAITING",   L"END_WAITING",
    L"REPEAT",  L"UNTIL",      L"END_REPEAT", L"EXIT",   L"RETURN",  L":=",          L"(",
    L")",       L"[",          L"]",        L";",        L"?",       nullptr};

const wchar_t* const kKeywordsSFC[] = {L"$N",   L"$ACT",         L"$TR",       L"$C",
                                       L"$J",   L"$E",           L"@N",        L"@P",
                                       L"@PCD", L"@C",           L"@CD",       L"@PH",
                                       L"INITIAL_STEP", L"STEP", L"END_STEP",  L"TRANSITION",
                                       L"END_TRANSITION", L"{ CODE:", nullptr};

const wchar_t* const kKeywordsDecl[] = {
    L"VAR",          L"VAR_GLOBAL", L"VAR_INPUT",      L"VAR_IN_OUT",         L"VAR_OUTPUT",
    L"END_VAR",      L"PROGRAM",    L"END_PROGRAM",    L"FUNCTION",           L"END_FUNCTION",
    L"FUNCTION_BLOCK", L"END_FUNCTION_BLOCK", L"METHOD", L"END_METHOD",       L"ARRAY",
    L"EN",           L"ENO",        L"AT",             L":",                  L"\n",
    nullptr};

// The tables IsKeyword searches, in order (the extended ST table is not among them).
const wchar_t* const* const kSearchedKeywordTables[] = {kKeywordsDecl, kKeywordsFBD, kKeywordsST, kKeywordsSFC};

// The searched keywords as written and with their ASCII letters lowered, so
// that a name is looked up once instead of compared with every keyword.
struct SearchedKeywordSets {
  // Owns the characters that the views in folded point to, so it must not change once folded is
  // filled. The views in exact point to string literals and need no owner.
  std::vector<std::wstring> lowered;
  std::unordered_set<std::wstring_view> exact;
  std::unordered_set<std::wstring_view> folded;
  // Length of the longest searched keyword, at present 18 for END_FUNCTION_BLOCK; IsKeyword uses
  // it to turn away longer names without hashing them.
  std::size_t longest = 0;
};

const SearchedKeywordSets& SearchedKeywords() {
  // Built once, on the first call; the language makes this initialization safe when several
  // threads arrive together.
  static const SearchedKeywordSets sets = [] {
    SearchedKeywordSets made;
    std::size_t count = 0;
    for (const wchar_t* const* table : kSearchedKeywordTables)
      for (const wchar_t* const* word = table; *word != nullptr; ++word) ++count;
    made.lowered.reserve(count);
    for (const wchar_t* const* table : kSearchedKeywordTables)
      for (const wchar_t* const* word = table; *word != nullptr; ++word) {
        const std::wstring_view text(*word);
        made.exact.insert(text);
        std::wstring lower(text);
        for (wchar_t& c : lower) c = AsciiToLower(c);
        made.lowered.push_back(std::move(lower));
        if (text.size() > made.longest) made.longest = text.size();
      }
    // The views are taken only after the vector is complete. A growing vector would move its
    // strings, and a short string may keep its characters inside itself, which would leave earlier
    // views dangling. Returning the struct is harmless, because moving a vector keeps its elements
    // in place.
    for (const std::wstring& lower : made.lowered) made.folded.insert(lower);
    return made;
  }();
  return sets;
}

// ---- unit services -------------------------------------------------------------

// Filled by the unit classes on first use (DefaultUnitServices is defined with them).
CPlcUnitServices& UnitServices() {
  // A function-local static, so it is ready even when another file's static initializer asks for
  // it first. InstallUnitServices writes to this same object.
  static CPlcUnitServices services = CPlcObject::DefaultUnitServices();
  return services;
}

// The owners above an object, nearest first, up to (not including) the first
// task; a cycle in the owner chain ends the walk.
std::vector<const CPlcObject*> OwnersBelowTask(const CPlcObject& obj) {
  std::vector<const CPlcObject*> owners;
  for (const CPlcObject* o = obj.GetOwner(); o != nullptr && !o->IsTask(); o = o->GetOwner()) {
    if (o == &obj) break;
    bool seen = false;
    // Catches a cycle that does not pass through obj: with obj owned by A, A by B and B by A, the
    // result is A, B. Owner chains are short, so a linear search will do.
    for (const CPlcObject* p : owners)
      if (p == o) {
        seen = true;
        break;
      }
    if (seen) break;
    owners.push_back(o);
  }
  return owners;
}

// A link of printable ASCII characters without a quote, an escape or a
// space (the links the library makes) is split by hand into the same
// tokens: the runs between those four characters, and each of them.
bool SplitPlainLink(const wchar_t* text, std::vector<CString>& tokens) {
  // The whole text is checked before the first token is stored, so a refusal leaves tokens
  // untouched and the caller can turn to the real tokenizer.
  for (const wchar_t* p = text; *p; ++p)
    if (*p <= L' ' || *p > L'~' || *p == L'\'' || *p == L'\\') return false;
  auto isSep = [](wchar_t c) { return c == L':' || c == L'^' || c == L'#' || c == L'!'; };
  for (const wchar_t* p = text; *p;) {
    const wchar_t* end = p + 1;
    // A separator is a token of one character; other text runs up to the next separator.
    // "P:MAIN:PROG#12!" gives P, :, MAIN, :, PROG, #, 12 and !.
    if (!isSep(*p))
      while (*end && !isSep(*end)) ++end;
    tokens.emplace_back(p, static_cast<int>(end - p));
    p = end;
  }
  return true;
}

// Splits a PLC link with the tokenizer: the apostrophe quotes, the backslash
// escapes, and ":", "^", "#" and "!" are tokens of their own.
std::vector<CString> SplitLink(const wchar_t* text) {
  std::vector<CString> tokens;
  if (SplitPlainLink(text, tokens)) return tokens;
  tokens.clear();
  CParser parser(nullptr, 0, L'\'', L'\\', nullptr);
  for (const wchar_t* sep : {L":", L"^", L"#", L"!"}) parser.AddTokSep(sep);
  // An empty result is enough to signal failure, as ParsePLCLink rejects anything under four
  // tokens.
  if (!parser.Parse(text)) return {};
  return parser.CopyTokens();
}

}  // namespace

// ---- construction ------------------------------------------------------------------

CPlcObject::CPlcObject()
    : m_pOwner(nullptr),
      m_pParentList(nullptr),
      m_type(PLCOBJ_NULL),
      m_bReadOnly(false),
      m_bHidden(false),
      m_bExcludeFromBuild(false),
      m_derivedBits(0) {
  // A new object is the target of its own source reference; operator= keeps this true for copies.
  m_sourceRef.m_pObject = this;
}

// One shared read-only instance serves the objects without rare parts. A reference got from a
// getter before the first change refers to this instance and does not follow later changes.
const CPlcObject::CRareParts& CPlcObject::DefaultRareParts() {
  static const CRareParts defaults;
  return defaults;
}

// Makes the side block and the rare parts as needed, so even an access that changes nothing costs
// the memory. Read through RareParts() instead.
CPlcObject::CRareParts& CPlcObject::AccessRareParts() {
  if (!m_pSide) m_pSide = std::make_unique<CSideParts>();
  if (!m_pSide->rare) m_pSide->rare = std::make_unique<CRareParts>();
  return *m_pSide->rare;
}

void CPlcObject::SetDerivedParts(std::unique_ptr<CDerivedParts> parts) {
  // Dropping parts that were never there must not create a side block.
  if (!m_pSide) {
    if (!parts) return;
    m_pSide = std::make_unique<CSideParts>();
  }
  m_pSide->derived = std::move(parts);
}

// The default constructor runs first because the assignment reads the current name and side block.
// It also leaves the parent list null, so the copy starts outside any list.
CPlcObject::CPlcObject(const CPlcObject& other) : CPlcObject() { *this = other; }

// The derived bits and derived parts of the target stay as they are; a derived class that uses
// them has to copy them itself.
CPlcObject& CPlcObject::operator=(const CPlcObject& other) {
  if (&other == this) return *this;
  // Taken before the name is overwritten, since the lists can find the old entry only by its old
  // key.
  const CString oldKey = m_name.GetEncoding();
  m_type = other.m_type;
  m_name = other.m_name;
  // The target's own rare parts count too: if only the target has them, the defaults of the other
  // object must still overwrite its old texts.
  if (HasRareParts() || other.HasRareParts()) {
    // Everything of the rare parts but the group.
    CRareParts& mine = AccessRareParts();
    const CRareParts& theirs = other.RareParts();
    mine.addr.Copy(theirs.addr);
    mine.description = theirs.description;
    mine.title = theirs.title;
    mine.version = theirs.version;
    mine.excludeFromBuildIfNotDef = theirs.excludeFromBuildIfNotDef;
    mine.sourceObject = theirs.sourceObject;
  }
  m_sourceRef = other.m_sourceRef;
  // A reference to the source object itself is turned to the copy, which would otherwise point at
  // an object that may die earlier. References to third objects are kept.
  if (other.m_sourceRef.m_pObject == &other) m_sourceRef.m_pObject = this;
  m_pOwner = other.m_pOwner;
  m_bReadOnly = other.m_bReadOnly;
  m_bHidden = other.m_bHidden;
  m_bExcludeFromBuild = other.m_bExcludeFromBuild;
  // The parent list is not taken from the other object. An object that is
  // assigned while a list owns it stays in that list, under its new key.
  if (oldKey != m_name.GetEncoding()) CPlcObjList::KeyChanged(this, oldKey);
  return *this;
}

CPlcObject::~CPlcObject() {
  // Reference lists that still point at the object drop it: their owner may
  // delete objects before them (a group's list over the global flat list).
  CReferenceNodes nodes = ReferenceNodes();
  while (!nodes.empty()) {
    // Copied out before pop_back, because back() returns a reference into the vector. The entry is
    // already gone when the list is called, and the loop shrinks with each round.
    const auto [list, node] = nodes.back();
    nodes.pop_back();
    list->DropReferenceNode(node);
  }
  if (m_pParentList) {
    // Being destroyed while an owning list still holds the object is reported as a program error,
    // then repaired as far as possible.
    ProgramError("PlcObject", 282);
    // The object leaves its list so that the list never points at it again.
    CPlcObjList* list = m_pParentList;
    m_pParentList = nullptr;
    // The derived part is already destroyed at this point, so the list can rely only on base
    // members; virtual calls would reach the versions of this class.
    list->DetachDestroyed(this);
  }
}

// ---- virtual operations -------------------------------------------------------------

int CPlcObject::Compare(const CPlcObject& other, enuCompareType /*type*/, std::list<CCompareDiffField>& fields,
                        std::list<CCompareDiffItem>& /*items*/) const {
  // Counts the differences appended by this call. The field list is not cleared, so a derived
  // class can add its own differences to the same list. Owner, address and source reference take
  // no part in the comparison.
  int count = 0;
  auto add = [&](UINT keyId, const CCompareValue& a, const CCompareValue& b) {
    fields.emplace_back(a, b, LoadTranslatedString(keyId));
    ++count;
  };
  if (m_type != other.m_type)
    add(1039, CCompareValue(static_cast<unsigned int>(m_type)), CCompareValue(static_cast<unsigned int>(other.m_type)));
  if (GetVersion() != other.GetVersion()) add(1042, GetVersion().ToString(), other.GetVersion().ToString());
  if (GetDescription() != other.GetDescription()) add(1040, GetDescription(), other.GetDescription());
  if (GetGroup() != other.GetGroup()) add(1077, GetGroup(), other.GetGroup());
  if (m_name != other.m_name) add(1043, m_name.Get(), other.m_name.Get());
  if (m_bReadOnly != other.m_bReadOnly) add(1044, m_bReadOnly, other.m_bReadOnly);
  if (m_bHidden != other.m_bHidden) add(1046, m_bHidden, other.m_bHidden);
  if (RareParts().title != other.RareParts().title) add(1045, RareParts().title, other.RareParts().title);
  if (m_bExcludeFromBuild != other.m_bExcludeFromBuild) add(1047, m_bExcludeFromBuild, other.m_bExcludeFromBuild);
  return count;
}

// Reached only when a class has not overridden Accept, which shows up as a program error at run
// time rather than at compile time.
void CPlcObject::Accept(plc::CPlcObjectVisitor& /*visitor*/) { ProgramError("PlcObject", 126); }

void CPlcObject::SetName(const wchar_t* name) { SetName(CPlcIdent(name)); }

// Without a parent list and a side block there can be no reference nodes either, so the name can
// be set directly. A side block holding only rare parts takes the longer way with the same result.
void CPlcObject::SetName(const CPlcIdent& name) {
  // Most objects are named once, before any list holds them: nothing is to
  // be filed anew.
  if (m_pParentList == nullptr && !m_pSide) {
    m_name.Set(name);
    return;
  }
  SetListedName(name);
}

[[gnu::noinline]] void CPlcObject::SetListedName(const CPlcIdent& name) {
  if (m_pParentList) {
    // The owning list sets the name itself, so that name and key change together; setting it here
    // first would lose the key it is filed under.
    m_pParentList->Rename(this, name);
    return;
  }
  if (ReferenceNodes().empty()) {
    m_name.Set(name);
    return;
  }
  // Reference lists that hold an object without an owning list re-key it here.
  // The old name is kept as a shared copy, which copies no text.
  const CPlcIdent oldName = m_name;
  m_name.Set(name);
  // A change that leaves the encoding equal leaves the key equal, so nothing has to be filed anew.
  if (oldName.GetEncoding() != m_name.GetEncoding()) CPlcObjList::KeyChanged(this, oldName.GetEncoding());
}

CString CPlcObject::GetTooltipInfo() const {
  CString typeName;
  TypeName(typeName);
  CString text;
  text.Format(LoadTranslatedString(1000), typeName);
  CString line;
  // Title and description share one line: the description appears only when the title is empty.
  if (!RareParts().title.IsEmpty()) {
    line.Format(LoadTranslatedString(1001), RareParts().title);
    text += L"\n" + line;
  } else if (!GetDescription().IsEmpty()) {
    line.Format(LoadTranslatedString(1002), GetDescription());
    text += L"\n" + line;
  }
  if (m_type == PLCOBJ_FUNCTION || m_type == PLCOBJ_METHOD || m_type == PLCOBJ_METHODPROTOTYPE) {
    // Without the service the tooltip simply has no prototype line.
    if (UnitServices().pfnPrototypeString) {
      line.Format(LoadTranslatedString(1003), UnitServices().pfnPrototypeString(*this));
      text += L"\n" + line;
    }
  }
  return text;
}

void CPlcObject::SetReadOnly(bool readOnly) { m_bReadOnly = readOnly; }
bool CPlcObject::IsEncoded() const { return false; }
void CPlcObject::SetExcludeFromBuild(bool exclude) { m_bExcludeFromBuild = exclude; }
bool CPlcObject::GetExcludeFromBuild() const { return m_bExcludeFromBuild; }
// An empty symbol on an object without rare parts changes nothing and allocates nothing. Once the
// parts exist it has to be written, to clear an earlier symbol.
void CPlcObject::SetExcludeFromBuildIfNotDefString(const wchar_t* symbol) {
  if (HasRareParts() || (symbol && *symbol)) AccessRareParts().excludeFromBuildIfNotDef = symbol;
}
const CString& CPlcObject::GetExcludeFromBuildIfNotDefString() const { return RareParts().excludeFromBuildIfNotDef; }
void CPlcObject::GetAllChildrenObjects(CPlcObjList& /*target*/, bool /*recursive*/) {}

// ---- members --------------------------------------------------------------------------

void CPlcObject::SetSourceRef(const CSourceRef& ref) { m_sourceRef = ref; }

// To move an object to another list, clear the pointer with null first. Setting the same list
// twice is reported as well, because any non-null parent is refused.
void CPlcObject::SetParentList(CPlcObjList* list) {
  if (list == nullptr) {
    m_pParentList = nullptr;
    return;
  }
  if (m_pParentList != nullptr) {
    // One owner only: the object stays with the list that owns it.
    ProgramError("PlcObject", 1403);
    return;
  }
  if (list->IsTmpList()) {
    ProgramError("PlcObject", 1405);
    return;
  }
  m_pParentList = list;
}

CString& CPlcObject::TypeName(CString& out) const {
  out = GetTypeNameText(m_type);
  return out;
}

// Characters are replaced one for one, so the length stays the same and a CR LF pair becomes two
// blanks.
CString CPlcObject::GetSingleLineDescription() const {
  CString text = GetDescription();
  text.Replace(L'\n', L' ');
  text.Replace(L'\r', L' ');
  text.Replace(L'\t', L' ');
  return text;
}

TYSOURCE CPlcObject::SourceTypeOf(const CPlcObject& unit) {
  // TYSOURCE_UNSET never equals TYSOURCE_SFC, so without the service paths use dots and no SFC
  // parent is found.
  if (!unit.IsPOU() || !UnitServices().pfnSourceType) return TYSOURCE_UNSET;
  return UnitServices().pfnSourceType(unit);
}

// Puts each owner in front, nearest first. The slash needs both this object and that owner to be
// POUs, with an SFC owner: function block ACT in SFC program PROG gives "PROG/ACT", but variable X
// inside ACT gives "PROG.ACT.X".
CString CPlcObject::GetFullObjPath() const {
  CString path = m_name.Get();
  const bool pou = IsPOU();
  for (const CPlcObject* owner : OwnersBelowTask(*this)) {
    const bool sfcOwner = pou && owner->IsPOU() && SourceTypeOf(*owner) == TYSOURCE_SFC;
    path = owner->GetName().Get() + (sfcOwner ? L"/" : L".") + path;
  }
  return path;
}

// Looks at all owners below the task, whereas GetObjectSID asks only about the direct one.
bool CPlcObject::HasSFCParent() const {
  if (!IsPOU()) return false;
  for (const CPlcObject* owner : OwnersBelowTask(*this))
    if (owner->IsPOU() && SourceTypeOf(*owner) == TYSOURCE_SFC) return true;
  return false;
}

CString CPlcObject::GetObjectSID(const CSourceRef* ref) const {
  enuPLCObjType type = m_type;
  // A POU directly inside an SFC unit is identified by the kind of its outermost owner: function
  // block ACT in SFC program PROG starts with "P", not "FB", and its path is PROG/ACT.
  if (IsPOU() && m_pOwner != nullptr && m_pOwner->IsPOU() && SourceTypeOf(*m_pOwner) == TYSOURCE_SFC) {
    const std::vector<const CPlcObject*> owners = OwnersBelowTask(*this);
    // The list is empty when the object is its own owner; the object's own kind then stays.
    if (!owners.empty()) type = owners.back()->GetObjectType();
  }
  CString path = GetFullObjPath();
  if (ref != nullptr) {
    const CString& source = ref->GetSourceName();
    // A source name with a slash that begins with the path replaces it as the more precise one:
    // path PROG with source PROG/STEP1 yields PROG/STEP1.
    if (source.Find(L'/') >= 0 && source.Left(path.GetLength()) == path) path = source;
  }
  return MakeObjectSID(type, GetModuleName(), path);
}

CString CPlcObject::GetPLCLink(const CSourceRef& ref) const {
  CString link = GetObjectSID(&ref);
  if (ref.IsCodeRef() && !ref.GetCodeRef().IsEmpty()) {
    link += L"^";
    link += ref.GetCodeRef();
  } else {
    // The source line has priority and m_nLine stands in when it is 0. If both are 0 the link
    // carries no line.
    const int line = ref.m_nSrcLine != 0 ? ref.m_nSrcLine : ref.m_nLine;
    if (line != 0) link.AppendFormat(L"#%d", line);
  }
  if (ref.IsHeader()) link += L"!";
  return link;
}

CString CPlcObject::MakeObjectSID(enuPLCObjType type, const wchar_t* module, const wchar_t* path) {
  CString sid = GetSIDTypeFromObjType(type);
  sid += L":";
  sid += (module == nullptr || *module == 0) ? L"MAIN" : module;
  sid += L":";
  sid += path;
  // Without case sensitivity the whole SID is raised, module and path included, so differently
  // written names give one SID: a function block fb1 without a module becomes "FB:MAIN:FB1".
  if (!CPlcIdent::GetCaseSensitivity()) sid.MakeUpper();
  return sid;
}

// Malformed links give a default CPLCLinkInfo, with kind PLCOBJ_NULL and an empty path, never a
// half-filled one.
CPLCLinkInfo CPlcObject::ParsePLCLink(const wchar_t* link) {
  CPLCLinkInfo info;
  if (link == nullptr || *link == 0) return info;
  const std::vector<CString> tokens = SplitLink(link);
  // Four tokens is the shortest form, "P::PROG", where the module is empty; with a module there
  // are at least five.
  if (tokens.size() < 4 || tokens[1] != L":") return CPLCLinkInfo();

  CPLCLinkInfo result;
  // An unknown prefix gives PLCOBJ_NULL but does not reject the link; the path is still filled.
  result.type = GetObjTypeFromSIDType(tokens[0]);
  std::size_t next;
  if (tokens[2] == L":") {
    result.path = tokens[3];
    next = 4;
  } else {
    if (tokens[3] != L":" || tokens.size() < 5) return CPLCLinkInfo();
    result.module = tokens[2];
    result.path = tokens[4];
    next = 5;
  }
  // Only dots divide here: "FB1.M1" has the name M1, while "PROG/ACT" is its own name.
  const int dot = result.path.ReverseFind(L'.');
  result.name = dot >= 0 ? result.path.Mid(dot + 1) : result.path;

  if (next < tokens.size()) {
    const CString& marker = tokens[next];
    // Anything after the path must be a marker followed by at least one token.
    if ((marker != L"#" && marker != L"^") || next + 1 >= tokens.size()) return CPLCLinkInfo();
    CString joined;
    for (std::size_t i = next + 1; i < tokens.size(); ++i) {
      // Joined again because the text after the marker may itself contain separators.
      joined += tokens[i];
      if (tokens[i] == L"!") result.header = true;
    }
    if (marker == L"^") {
      result.codeRef = joined;
    } else {
      // Wider than int, so one more digit can be added before the range check without overflow.
      long long line = 0;
      bool negative = false;
      int i = 0;
      if (i < joined.GetLength() && (joined[i] == L'-' || joined[i] == L'+')) negative = joined[i++] == L'-';
      for (; i < joined.GetLength() && IsAsciiDigit(joined[i]); ++i) {
        line = line * 10 + (joined[i] - L'0');
        // Stops the loop before a long run of digits can overflow; the value is then clamped, so
        // "99999999999" gives 2147483647. A text such as "12!" ends at the first non-digit and
        // gives 12.
        if (line > 0x7FFFFFFF) break;
      }
      if (line > 0x7FFFFFFF) line = 0x7FFFFFFF;
      result.line = static_cast<int>(negative ? -line : line);
    }
  }
  return result;
}

// ---- kind tables ----------------------------------------------------------------------

CString CPlcObject::GetSIDTypeFromObjType(enuPLCObjType type) {
  const KindRow* row = FindKind(type);
  return row ? row->sidPrefix : L"";
}

enuPLCObjType CPlcObject::GetObjTypeFromSIDType(const wchar_t* prefix) {
  if (prefix == nullptr || *prefix == 0) return PLCOBJ_NULL;
  // The comparison respects case, so "p" finds no kind. Prefixes must stay unique, since the first
  // matching row wins.
  for (const KindRow& row : kKinds)
    if (*row.sidPrefix != 0 && std::wcscmp(row.sidPrefix, prefix) == 0) return row.type;
  return PLCOBJ_NULL;
}

CString CPlcObject::GetNameFromObjType(enuPLCObjType type) {
  const KindRow* row = FindKind(type);
  return row ? row->name : L"";
}

const wchar_t* CPlcObject::GetTypeNameText(enuPLCObjType type) {
  const KindRow* row = FindKind(type);
  return row ? row->typeName : L"UNKNOWN OBJECT";
}

// Interfaces and method prototypes do not count as POUs; they fall under IsDefinitionType.
bool CPlcObject::IsPOUType(enuPLCObjType type) {
  return type == PLCOBJ_PROGRAM || type == PLCOBJ_FB || type == PLCOBJ_FUNCTION || type == PLCOBJ_METHOD;
}

bool CPlcObject::IsDefinitionType(enuPLCObjType type) {
  return type == PLCOBJ_TYPEDEF || type == PLCOBJ_STRUCT || type == PLCOBJ_ENUM || type == PLCOBJ_SUBRANGE ||
         type == PLCOBJ_INTERFACE || type == PLCOBJ_MACRO || type == PLCOBJ_METHODPROTOTYPE;
}

// ---- keywords and names -------------------------------------------------------------------

const wchar_t* const* CPlcObject::GetKeywords(TYKEYWD table) {
  // There is no default case; a value outside the enumeration leaves the switch, is reported and
  // yields null. The returned tables end with a null pointer, not with a count.
  switch (table) {
    case TYKEYWD_FBD: return kKeywordsFBD;
    case TYKEYWD_ST: return kKeywordsST;
    case TYKEYWD_ST_EXT: return kKeywordsSTExt;
    case TYKEYWD_SFC: return kKeywordsSFC;
    case TYKEYWD_DECL: return kKeywordsDecl;
  }
  ProgramError("PlcObject", 1002);
  return nullptr;
}

bool CPlcObject::IsKeyword(const CString& text) {
  // The text up to its first NUL, as a comparison with each keyword reads it.
  const std::wstring_view name(text.GetString());
  const SearchedKeywordSets& sets = SearchedKeywords();
  // With case sensitivity on, only the spelling in the tables counts: "IF" is a keyword, "if" is
  // not.
  if (CPlcIdent::GetCaseSensitivity()) return sets.exact.count(name) != 0;
  if (name.size() > sets.longest) return false;
  // Lowering in a stack buffer avoids an allocation per lookup. The branch below is needed only if
  // a keyword of more than 64 characters is ever added.
  wchar_t lowered[64];
  if (name.size() > sizeof(lowered) / sizeof(lowered[0])) {
    std::wstring copy(name);
    for (wchar_t& c : copy) c = AsciiToLower(c);
    return sets.folded.count(copy) != 0;
  }
  for (std::size_t i = 0; i < name.size(); ++i) lowered[i] = AsciiToLower(name[i]);
  // The length is passed because the buffer has no terminator.
  return sets.folded.count(std::wstring_view(lowered, name.size())) != 0;
}

bool CPlcIdent::DefaultIsKeyword(const CString& text) { return CPlcObject::IsKeyword(text); }

// Null equals nothing, not even another null. A leading apostrophe on either side forces an exact
// comparison, so 'abc' and 'ABC' differ even when abc and ABC count as equal.
bool CPlcObject::CompareStrings(const wchar_t* a, const wchar_t* b) {
  if (a == nullptr || b == nullptr) return false;
  const CString left(a);
  if (CPlcIdent::GetCaseSensitivity() || *a == L'\'' || *b == L'\'') return left.Compare(b) == 0;
  return left.CompareNoCase(b) == 0;
}

void CPlcObject::CaseTransformString(CString& text) {
  if (!CPlcIdent::GetCaseSensitivity()) text.MakeUpper();
}

// Replaces the whole set, so an entry left null in the argument switches that service off.
void CPlcObject::InstallUnitServices(const CPlcUnitServices& services) { UnitServices() = services; }

const CPlcUnitServices& CPlcObject::GetUnitServices() { return UnitServices(); }
