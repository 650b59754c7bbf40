/*
 * Implements an XML document object model over libxml2, from parsing and editing to selection by
 * path, schema validation and writing. A handle holds a node pointer together with a shared
 * pointer to its tree, so a node stays usable after its document has loaded other text. The tree
 * owns detached nodes until they are linked in again or the tree ends. Namespace references float
 * while nodes are edited and are bound to declarations just before writing. Selections first try a
 * cached walk over plain child steps and leave other expressions to the XPath engine.
 */
#include "platform/XMLDocument.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlschemas.h>
#include <libxml/xmlsave.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/OutputFile.h"

// ---------------------------------------------------------------------------
// The tree behind a document: the libxml2 document, the nodes it owns that
// are not attached, the namespace records of nodes not (yet) covered by a
// declaration, the XML declaration, the XPath prefix bindings.
//
// Namespaces: a node created in a namespace points at a "floating" namespace
// record owned by the tree, not at a declaration. Before the tree is written,
// every node is bound to a declaration in scope, and a declaration is added
// only where none is in scope (so a child in its parent's default namespace
// gets no declaration of its own). Whenever a subtree leaves its place, its
// references to declarations outside it are moved back to floating records,
// so that no pointer ever outlives the declaration it names.

struct CXMLTree {
  // Owned by the tree and set by NewTree before the tree is handed out; the destructor frees it
  // after the detached nodes and the XPath context.
  xmlDocPtr doc = nullptr;
  // A node is entered when it is created, copied or detached and is erased once it is linked below
  // a parent. The destructor frees the entries that have no parent, so a detached node missing
  // here would leak.
  std::unordered_set<xmlNodePtr> orphans;            // created or removed, not attached
  std::unordered_map<std::string, xmlNsPtr> floating;  // key: prefix flag, prefix, NUL, href
  bool hasDecl = false;
  std::string declVersion = "1.0";
  std::string declEncoding;
  std::string declStandalone;
  std::wstring selectionNamespaces;
  std::vector<std::pair<std::string, std::string>> bindings;  // prefix, URI
  // Made by the first evaluation and reused after that; RegisterBindings refreshes its prefixes
  // when the bindings change.
  xmlXPathContextPtr xpath = nullptr;
  // Keyed by the UTF-8 form of the expression. The compiled expressions are owned here, and
  // EvalXPath empties the map when it holds 512.
  std::unordered_map<std::string, xmlXPathCompExprPtr> compiled;
  // Paths that are plain child steps, walked without the XPath engine; a
  // path of any other form is kept with walkable false.
  struct ChildStep {
    enum Kind { kSelf, kAnyElement, kName } kind = kSelf;
    bool firstOnly = false;  // a [1] predicate: the first match of each parent
    // False asks for a name in no namespace, not in any: an unprefixed name in XPath 1.0 does not
    // take up a default namespace.
    bool inNamespace = false;
    std::string local;
    std::string uri;
    // A predicate [@attribute = 'value'] (attribute in no namespace).
    std::string attribute;
    // Holds printable ASCII only, since ReadChildBranch leaves other values to the XPath engine.
    std::string attributeValue;
  };
  // One path, or the union ("a | b") of several, in document order.
  struct ChildBranch {
    bool fromDocument = false;  // "//" in front: below any node of the document
    std::vector<ChildStep> steps;
    // For "./a/b" this is 2: the "." is a step as well but stays on its level.
    std::size_t depth = 0;  // the steps that go down a level
    // The first character of the name its last step asks for (0: any), to
    // pass over the nodes it cannot reach at once.
    xmlChar lastFirst = 0;
  };
  // The parsed form of a whole expression. WalkablePath caches it also when walkable is false, so
  // an expression that was turned down is not read a second time.
  struct ChildPath {
    bool walkable = false;
    bool fromDocument = false;  // a branch is
    std::vector<ChildBranch> branches;
    std::size_t depth = 0;  // the deepest branch's
  };
  // The paths are short constants that differ in their last characters
  // mostly: a few characters and the length make a hash cheap enough.
  struct WideHash {
    using is_transparent = void;
    std::size_t operator()(std::wstring_view s) const noexcept {
      // The length seeds the hash and at most 24 characters, taken from the end, are mixed in. Two
      // paths of equal length that differ only further forward get the same hash; the map's
      // comparison of the full text still tells them apart.
      std::size_t h = s.size();
      for (std::size_t i = s.size(), taken = 0; i > 0 && taken < 24; --i, ++taken)
        h = h * 131 + static_cast<std::size_t>(s[i - 1]);
      return h;
    }
  };
  // Holds at most 512 entries. The memo below points at keys and values in here: they stay put
  // when the map grows, but not when it is cleared.
  std::unordered_map<std::wstring, ChildPath, WideHash, std::equal_to<>> childPaths;
  // The readers pass the same few texts again and again: the last path met
  // at an address is tried first (its text compared, the address may hold
  // another text by now).
  struct PathMemo {
    // Compared as an address only. The text is then read through the caller's pointer, so an
    // address whose string has died since is not followed.
    const wchar_t* text = nullptr;
    const std::wstring* key = nullptr;
    const ChildPath* path = nullptr;
  };
  // The slot is the address shifted right by 3, modulo 64: address 0x1048 gives 521 and so slot 9.
  // Two addresses that meet in a slot replace each other, which costs a map lookup and changes no
  // result.
  std::array<PathMemo, 64> pathMemo{};
  // The elements of the document by local name, each with its place in
  // document order, for the paths that begin with "//"; made when first
  // needed, for the shape the tree had then (shapeSeen).
  std::unordered_map<std::string_view, std::vector<std::pair<std::size_t, xmlNodePtr>>> byName;
  // All ones differs from the shape counter, which starts at 0, so the first use builds the index.
  std::uint64_t shapeSeen = ~std::uint64_t{0};
  // Both are emptied together: a memo entry left behind would point at a key and a path that the
  // cleared map has freed.
  void ForgetChildPaths() {
    childPaths.clear();
    pathMemo.fill(PathMemo());
  }
  // Weak, because the box owns the tree: a shared pointer back would keep the two alive for ever.
  std::weak_ptr<CXMLDocument::Box> box;

  CXMLTree() = default;
  CXMLTree(const CXMLTree&) = delete;
  CXMLTree& operator=(const CXMLTree&) = delete;
  ~CXMLTree();
};

// The slot that copies of a document handle share. A load replaces the tree inside it, so those
// handles see the new content, while node handles made earlier hold on to the old tree.
struct CXMLDocument::Box {
  std::shared_ptr<CXMLTree> tree;
  // Why the last load failed (empty after one that succeeded) and where.
  CString parseError;
  int parseErrorLine = 0;
};

// Builds handles; a friend of the handle classes.
struct CXMLAccess {
  // A null node gives an empty handle, so callers can pass on the end of a sibling list or a
  // failed search without a test of their own.
  static CXMLNode Node(const std::shared_ptr<CXMLTree>& tree, xmlNodePtr node) {
    if (!node) return CXMLNode();
    return CXMLNode(tree, node);
  }
  static xmlNodePtr Raw(const CXMLNode& n) { return n.node_; }
  static const std::shared_ptr<CXMLTree>& Tree(const CXMLNode& n) { return n.tree_; }
};

namespace {

// Borrows the string's own buffer: the result is good only while s lives and is not changed.
const xmlChar* X(const std::string& s) { return reinterpret_cast<const xmlChar*>(s.c_str()); }
const char* C(const xmlChar* s) { return reinterpret_cast<const char*>(s); }

// Two nulls are equal, but null and "" are not. Prefixes rely on this, as null stands for having
// no prefix.
bool StrEq(const xmlChar* a, const xmlChar* b) {
  if (!a || !b) return a == b;
  return std::strcmp(C(a), C(b)) == 0;
}

// Null gives an empty text. For "Größe" the ASCII scan stops at n = 2, and the length passed on is
// 2 plus the 5 bytes that strlen counts from there, 7 in all.
CString W(const xmlChar* s) {
  if (!s) return CString();
  // Names and most values are ASCII: widened as they are.
  std::size_t n = 0;
  while (s[n] != 0 && s[n] < 0x80) ++n;
  if (s[n] == 0) return CString(std::wstring(s, s + n));
  return CString(Utf8ToWide(C(s), n + std::strlen(C(s + n))));
}

CString W(const std::string& s) { return CString(Utf8ToWide(s.data(), s.size())); }

// Takes ownership of a libxml2 string.
CString WFree(xmlChar* s) {
  CString r = W(s);
  if (s) xmlFree(s);
  return r;
}

template <typename... A>
[[noreturn]] void Fail(HRESULT code, const wchar_t* fmt, const A&... args) {
  CString text;
  text.Format(fmt, args...);
  throw CXMLException(code, text);
}

template <typename T>
T* Checked(T* p) {
  if (!p) Fail(E_OUTOFMEMORY, L"the XML library could not allocate a node");
  return p;
}

void SilentGeneric(void*, const char*, ...) {}
void SilentStructured(void*, xmlErrorPtr) {}

// libxml2 reports through per-thread handlers; this layer reports through
// results and exceptions only.
void QuietLibxml() {
  // Called again by ParseBytes, EvalXPath, GetXML and others, because a new thread starts out with
  // libxml2's own handlers, which print.
  xmlSetGenericErrorFunc(nullptr, SilentGeneric);
  xmlSetStructuredErrorFunc(nullptr, SilentStructured);
}

// Where a node stands, for messages: its element and the elements above it,
// each with its "name" attribute where it has one
// (functionBlock "FB1" / vars / var "x" / initValue).
CString NodePlace(xmlNodePtr node) {
  std::vector<std::string> steps;
  for (xmlNodePtr n = node; n != nullptr && n->type == XML_ELEMENT_NODE; n = n->parent) {
    std::string step = reinterpret_cast<const char*>(n->name);
    // The call returns a copy, or null when the element has no such attribute; the copy is freed
    // below.
    if (xmlChar* name = xmlGetNoNsProp(n, BAD_CAST "name")) {
      step += " \"";
      step += reinterpret_cast<const char*>(name);
      step += "\"";
      xmlFree(name);
    }
    steps.push_back(std::move(step));
  }
  std::string place;
  // The steps were gathered from the node outwards, so they are read backwards to begin at the
  // root.
  for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
    if (!place.empty()) place += " / ";
    place += *it;
  }
  return W(place);
}

// UTF-8 form of a text for the tree; characters that XML 1.0 cannot carry
// are refused, since the written document could not be read back. The node
// the text is for, where given, is named in the refusal.
std::string TextUtf8(const wchar_t* text, const wchar_t* what, xmlNodePtr node = nullptr) {
  // Null counts as empty text, so passing no value clears instead of failing.
  if (!text) return std::string();
  std::size_t n = std::wcslen(text);
  for (std::size_t i = 0; i < n; ++i) {
    std::uint32_t c = static_cast<std::uint32_t>(text[i]);
    bool ok = c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
              (c >= 0x10000 && c <= 0x10FFFF);
    // Where wchar_t has 16 bits, a character above U+FFFF arrives as two units: 0xD83D followed by
    // 0xDE00 is accepted as a pair, and the index moves past the second. A unit without its
    // partner stays refused.
    if (!ok && c >= 0xD800 && c <= 0xDBFF && i + 1 < n) {
      std::uint32_t low = static_cast<std::uint32_t>(text[i + 1]);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        ok = true;
        ++i;
      }
    }
    if (!ok && node != nullptr && node->type == XML_ELEMENT_NODE) {
      const CString place = NodePlace(node);
      Fail(E_INVALIDARG, L"the character U+%04X at position %d cannot be written in XML (%s of %s)",
           static_cast<unsigned>(c), static_cast<int>(i), what, place.GetString());
    }
    if (!ok)
      Fail(E_INVALIDARG, L"the character U+%04X at position %d cannot be written in XML (%s)", static_cast<unsigned>(c),
           static_cast<int>(i), what);
  }
  return WideToUtf8(text, n);
}

std::string NameUtf8(const wchar_t* name) {
  if (!name) Fail(E_POINTER, L"a node name is missing");
  std::string utf8 = WideToUtf8(name, std::wcslen(name));
  // xmlValidateQName answers 0 for a valid name, and the 0 passed in allows no blanks around it.
  // One colon may occur, as in "p:item", but "a:b:c" is refused.
  if (utf8.empty() || xmlValidateQName(X(utf8), 0) != 0)
    Fail(E_INVALIDARG, L"\"%s\" is not a valid XML name", name);
  return utf8;
}

// Splits "prefix:local"; prefix empty when there is none.
void SplitQName(const std::string& q, std::string& prefix, std::string& local) {
  // Cuts at the first colon; in a name that went through NameUtf8 there is no second one.
  std::size_t colon = q.find(':');
  if (colon == std::string::npos) {
    prefix.clear();
    local = q;
  } else {
    prefix = q.substr(0, colon);
    local = q.substr(colon + 1);
  }
}

bool IsXmlSpaceChar(xmlChar c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool IsBlank(const xmlChar* s) {
  // Null and empty text count as blank.
  if (!s) return true;
  for (; *s; ++s)
    if (!IsXmlSpaceChar(*s)) return false;
  return true;
}

// Attributes have children too, but those are the pieces of their value, so an attribute is not
// treated as a parent.
bool IsParentType(xmlNodePtr n) { return n->type == XML_ELEMENT_NODE || n->type == XML_DOCUMENT_NODE; }

// Bumped by every change of which node hangs where, in any tree: what was
// worked out of a tree's shape is kept only while it stays the same.
std::atomic<std::uint64_t> g_shapeChanges{0};

void Unlink(xmlNodePtr n) {
  // ElementsByName only asks whether the number has changed, and no other data is published
  // through it, so relaxed order will do.
  g_shapeChanges.fetch_add(1, std::memory_order_relaxed);
  xmlUnlinkNode(n);
}

// Pre-order walk without recursion. enter(n) returns whether to descend
// (only elements and the document have children to visit); leave(n) is
// called once the node and everything below it are done.
template <typename Enter, typename Leave>
void Walk(xmlNodePtr root, Enter&& enter, Leave&& leave) {
  // The child, sibling and parent links of n are read after a callback returns, so a callback must
  // not unlink or free n. Declarations and references of n may be changed.
  xmlNodePtr n = root;
  for (;;) {
    bool descend = enter(n);
    if (descend && IsParentType(n) && n->children) {
      n = n->children;
      continue;
    }
    for (;;) {
      leave(n);
      // Tested before the sibling: otherwise a walk over a subtree would run on into the nodes
      // that follow its root.
      if (n == root) return;
      if (n->next) {
        n = n->next;
        break;
      }
      n = n->parent;
    }
  }
}

template <typename Enter>
void Walk(xmlNodePtr root, Enter&& enter) {
  Walk(root, enter, [](xmlNodePtr) {});
}

xmlNsPtr NewNsRecord(const xmlChar* href, const xmlChar* prefix) {
  // xmlFreeNs gives the record back later, so it has to come from xmlMalloc.
  xmlNsPtr ns = static_cast<xmlNsPtr>(xmlMalloc(sizeof(xmlNs)));
  if (!ns) Fail(E_OUTOFMEMORY, L"the XML library could not allocate a namespace");
  // Clears next and _private as well: a stray value in _private could make the record pass for an
  // automatic declaration.
  std::memset(ns, 0, sizeof(xmlNs));
  ns->type = XML_LOCAL_NAMESPACE;
  ns->href = xmlStrdup(href ? href : BAD_CAST "");
  ns->prefix = prefix ? xmlStrdup(prefix) : nullptr;
  if (!ns->href || (prefix && !ns->prefix)) {
    xmlFreeNs(ns);
    Fail(E_OUTOFMEMORY, L"the XML library could not allocate a namespace");
  }
  return ns;
}

// Returns the one record shared by all references with this prefix and URI, making it on first
// use. The tree keeps it to its own end, so references need no count. The strings are copied into
// it, so they may come from a record that is about to be freed.
xmlNsPtr Floating(CXMLTree& t, const xmlChar* prefix, const xmlChar* href) {
  std::string key;
  // The flag and the NUL keep the keys apart: prefix p with URI u gives "1p", NUL, "u", while no
  // prefix gives "0", NUL, "u".
  key += prefix ? '1' : '0';
  if (prefix) key += C(prefix);
  key += '\0';
  if (href) key += C(href);
  auto it = t.floating.find(key);
  if (it != t.floating.end()) return it->second;
  xmlNsPtr ns = NewNsRecord(href, prefix);
  t.floating.emplace(std::move(key), ns);
  return ns;
}

// Declarations that the writer added because a node needed one carry this
// mark; they are worked out afresh each time the tree is written, so that
// the text depends on the tree only, not on what was written before.
char kAutoDecl;
// The address of kAutoDecl is the mark; what the char holds does not matter.
bool IsAuto(xmlNsPtr d) { return d->_private == &kAutoDecl; }

// Appends a namespace declaration to an element.
xmlNsPtr AddDecl(xmlNodePtr e, const xmlChar* href, const xmlChar* prefix, bool automatic = false) {
  xmlNsPtr ns = NewNsRecord(href, prefix);
  if (automatic) ns->_private = &kAutoDecl;
  if (!e->nsDef) {
    e->nsDef = ns;
  } else {
    // Added at the end, so declarations are written in the order in which they were made.
    xmlNsPtr last = e->nsDef;
    while (last->next) last = last->next;
    last->next = ns;
  }
  return ns;
}

// Looks at e alone, not at its ancestors. With explicitOnly, declarations added by the writer are
// passed over, which is how the attribute calls keep them out of sight.
xmlNsPtr OwnDecl(xmlNodePtr e, const xmlChar* prefix, bool explicitOnly = false) {
  for (xmlNsPtr d = e->nsDef; d; d = d->next)
    if (StrEq(d->prefix, prefix) && !(explicitOnly && IsAuto(d))) return d;
  return nullptr;
}

// The scope has the outermost declarations first, so a search from the back finds the innermost
// one, which hides outer ones of the same prefix.
xmlNsPtr Lookup(const std::vector<xmlNsPtr>& scope, const xmlChar* prefix) {
  for (auto it = scope.rbegin(); it != scope.rend(); ++it)
    if (StrEq((*it)->prefix, prefix)) return *it;
  return nullptr;
}

// The prefix "xml" is bound by the XML standard itself and needs no declaration, so Bind and
// ElementText leave it alone.
bool IsXmlPrefix(const xmlChar* prefix) { return prefix && StrEq(prefix, BAD_CAST "xml"); }

// The declarations in scope at a node, outermost first.
std::vector<xmlNsPtr> ScopeAt(xmlNodePtr n) {
  // Gathered going up and then replayed in reverse, so that inner declarations come last, where
  // Lookup starts. A null node, as above a detached element, gives an empty scope.
  std::vector<xmlNodePtr> chain;
  for (; n; n = n->parent)
    if (n->type == XML_ELEMENT_NODE) chain.push_back(n);
  std::vector<xmlNsPtr> scope;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    for (xmlNsPtr d = (*it)->nsDef; d; d = d->next) scope.push_back(d);
  return scope;
}

// Binds a reference to a declaration in scope, declaring it on e when none is.
xmlNsPtr Bind(xmlNodePtr e, xmlNsPtr ns, std::vector<xmlNsPtr>& scope) {
  if (IsXmlPrefix(ns->prefix)) return ns;
  // Only the innermost declaration of the prefix counts. An outer one with the right URI is of no
  // use when a nearer one hides it.
  xmlNsPtr found = Lookup(scope, ns->prefix);
  if (found && StrEq(found->href, ns->href)) return found;
  // The prefix is still free on e, so it is declared here even when an ancestor binds it to
  // another URI: the new declaration hides that one from e downwards.
  if (!OwnDecl(e, ns->prefix)) {
    xmlNsPtr d = AddDecl(e, ns->href, ns->prefix, true);
    scope.push_back(d);
    return d;
  }
  // The element itself binds that prefix to another URI: use a new prefix.
  for (int i = 1;; ++i) {
    // Takes the first of ns1, ns2 and so on that neither the scope nor e uses. An element with
    // prefix p in URI u1 that explicitly declares p as u2 is thus written with the prefix ns1,
    // declared as u1.
    std::string p = "ns" + std::to_string(i);
    if (!Lookup(scope, X(p)) && !OwnDecl(e, X(p))) {
      xmlNsPtr d = AddDecl(e, ns->href, X(p), true);
      scope.push_back(d);
      return d;
    }
  }
}

// Gives every element and prefixed attribute below root a declaration in
// scope, and undeclares the default namespace above an element in none.
void Normalise(xmlNodePtr root, std::vector<xmlNsPtr> scope) {
  // Remembers the size of the scope on entering a parent. On leaving it the scope is cut back to
  // that size, so the declarations of one branch do not reach its siblings.
  std::vector<std::size_t> marks;
  // Earlier automatic declarations leave the tree; nodes bound to them are
  // bound again below, and the records are freed once the walk is done.
  std::vector<xmlNsPtr> dropped;
  // Freeing waits for the end of the function, an exception included: until a node is bound again
  // its reference may name a dropped record, and Bind reads the prefix and the URI from there.
  struct FreeDropped {
    std::vector<xmlNsPtr>& list;
    ~FreeDropped() {
      for (xmlNsPtr d : list) xmlFreeNs(d);
    }
  } freeDropped{dropped};
  Walk(
      root,
      [&](xmlNodePtr n) {
        if (n->type == XML_DOCUMENT_NODE) {
          marks.push_back(scope.size());
          return true;
        }
        if (n->type != XML_ELEMENT_NODE) return false;
        marks.push_back(scope.size());
        // link is the address of the pointer that leads to d, so a record can be cut out at the
        // head of the list as well, without keeping track of the one before it.
        for (xmlNsPtr* link = &n->nsDef; *link;) {
          xmlNsPtr d = *link;
          if (IsAuto(d)) {
            *link = d->next;
            d->next = nullptr;
            dropped.push_back(d);
          } else {
            link = &d->next;
          }
        }
        // Comes before any binding, because an element's own declarations already apply to its own
        // name and to its attributes.
        for (xmlNsPtr d = n->nsDef; d; d = d->next) scope.push_back(d);
        if (n->ns) {
          n->ns = Bind(n, n->ns, scope);
        } else {
          // An element in no namespace that stands below a default namespace would be read back as
          // part of it; an automatic empty default declaration prevents that. Where the default in
          // scope is already empty, nothing is added.
          xmlNsPtr def = Lookup(scope, nullptr);
          if (def && def->href && def->href[0]) scope.push_back(AddDecl(n, BAD_CAST "", nullptr, true));
        }
        // References without a prefix are passed over, since a default namespace does not apply to
        // attributes.
        for (xmlAttrPtr a = n->properties; a; a = a->next)
          if (a->ns && a->ns->prefix) a->ns = Bind(n, a->ns, scope);
        return true;
      },
      [&](xmlNodePtr n) {
        if (IsParentType(n)) {
          scope.resize(marks.back());
          marks.pop_back();
        }
      });
}

// After a subtree left its place: references to declarations outside it go
// back to floating records.
void LocalizeNs(CXMLTree& t, xmlNodePtr root) {
  // An attribute declares nothing itself, so whatever declaration it refers to lies outside it.
  if (root->type == XML_ATTRIBUTE_NODE) {
    xmlAttrPtr a = reinterpret_cast<xmlAttrPtr>(root);
    if (a->ns) a->ns = Floating(t, a->ns->prefix, a->ns->href);
    return;
  }
  if (root->type != XML_ELEMENT_NODE) return;
  // Two walks are needed: the declarations of the whole subtree have to be known before a
  // reference can be judged to lead out of it. References to declarations inside are kept, as
  // those move along with the subtree.
  std::unordered_set<xmlNsPtr> local;
  Walk(root, [&](xmlNodePtr n) {
    if (n->type != XML_ELEMENT_NODE) return false;
    for (xmlNsPtr d = n->nsDef; d; d = d->next) local.insert(d);
    return true;
  });
  Walk(root, [&](xmlNodePtr n) {
    if (n->type != XML_ELEMENT_NODE) return false;
    if (n->ns && !local.count(n->ns)) n->ns = Floating(t, n->ns->prefix, n->ns->href);
    for (xmlAttrPtr a = n->properties; a; a = a->next)
      if (a->ns && !local.count(a->ns)) a->ns = Floating(t, a->ns->prefix, a->ns->href);
    return true;
  });
}

// Removes a declaration of element e; the nodes bound to it fall back to
// floating records.
void RemoveDecl(CXMLTree& t, xmlNodePtr e, xmlNsPtr d) {
  // The references are moved while d can still be read; Floating copies its strings, after which d
  // can be unlinked and freed.
  Walk(e, [&](xmlNodePtr n) {
    if (n->type != XML_ELEMENT_NODE) return false;
    if (n->ns == d) n->ns = Floating(t, d->prefix, d->href);
    for (xmlAttrPtr a = n->properties; a; a = a->next)
      if (a->ns == d) a->ns = Floating(t, d->prefix, d->href);
    return true;
  });
  for (xmlNsPtr* link = &e->nsDef; *link; link = &(*link)->next)
    if (*link == d) {
      *link = d->next;
      break;
    }
  d->next = nullptr;
  xmlFreeNs(d);
}

// Removes text nodes holding only white space, outside xml:space="preserve".
void DropBlankText(xmlDocPtr doc) {
  // Gathered during the walk and removed after it, because the walk still needs their sibling
  // links.
  std::vector<xmlNodePtr> blanks;
  // One entry for each open element, on top of a first one for the document, so back() always has
  // a value. When a says preserve and its child b says default, a blank directly in a stays and
  // one inside b goes.
  std::vector<bool> preserve{false};
  Walk(
      reinterpret_cast<xmlNodePtr>(doc),
      [&](xmlNodePtr n) {
        if (n->type == XML_TEXT_NODE) {
          if (!preserve.back() && IsBlank(n->content)) blanks.push_back(n);
          return false;
        }
        if (n->type == XML_DOCUMENT_NODE) return true;
        if (n->type != XML_ELEMENT_NODE) return false;
        // Inherited from the parent; a value other than preserve or default changes nothing.
        bool p = preserve.back();
        for (xmlAttrPtr a = n->properties; a; a = a->next) {
          if (a->ns && StrEq(a->ns->href, XML_XML_NAMESPACE) && StrEq(a->name, BAD_CAST "space")) {
            xmlChar* v = xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(a));
            if (v && StrEq(v, BAD_CAST "preserve")) p = true;
            else if (v && StrEq(v, BAD_CAST "default")) p = false;
            if (v) xmlFree(v);
          }
        }
        preserve.push_back(p);
        return true;
      },
      [&](xmlNodePtr n) {
        if (n->type == XML_ELEMENT_NODE) preserve.pop_back();
      });
  for (xmlNodePtr n : blanks) {
    Unlink(n);
    xmlFreeNode(n);
  }
}

// Manual linking: libxml2's own insertion functions merge adjacent text
// nodes and free one of them, which would leave a handle dangling.
void LinkLast(xmlNodePtr parent, xmlNodePtr child) {
  // The child must be detached and belong to the same document: its old links are overwritten, not
  // repaired, and its doc pointer is left as it is.
  g_shapeChanges.fetch_add(1, std::memory_order_relaxed);
  child->parent = parent;
  child->next = nullptr;
  child->prev = parent->last;
  if (parent->last) parent->last->next = child;
  else parent->children = child;
  parent->last = child;
}

// ref must already be a child of parent, which InsertChild checks, and child must be detached.
void LinkBefore(xmlNodePtr parent, xmlNodePtr child, xmlNodePtr ref) {
  g_shapeChanges.fetch_add(1, std::memory_order_relaxed);
  child->parent = parent;
  child->next = ref;
  child->prev = ref->prev;
  if (ref->prev) ref->prev->next = child;
  else parent->children = child;
  ref->prev = child;
}

// Uses the prefix that the reference carries, whether or not a declaration for it exists yet.
std::string QName(const xmlChar* name, xmlNsPtr ns) {
  std::string q;
  if (ns && ns->prefix) {
    q += C(ns->prefix);
    q += ':';
  }
  if (name) q += C(name);
  return q;
}

bool SameText(const xmlChar* s, std::string_view text) {
  if (!s) return false;
  const char* c = C(s);
  for (char t : text)
    if (*c++ != t) return false;
  return *c == 0;
}

// Compares the prefix as written and not the URI, so p:a and q:a differ even when both prefixes
// stand for one namespace. An empty prefix asks for a name that has none.
bool NameIs(const xmlChar* name, xmlNsPtr ns, std::string_view prefix, std::string_view local) {
  if (!SameText(name, local)) return false;
  const xmlChar* p = ns ? ns->prefix : nullptr;
  if (prefix.empty()) return p == nullptr;
  return p && SameText(p, prefix);
}

// Returns null when no attribute has the name. The two views point into the caller's text, so
// nothing is allocated.
xmlAttrPtr FindAttr(xmlNodePtr e, std::string_view qname) {
  const std::size_t colon = qname.find(':');
  const std::string_view prefix = colon == std::string_view::npos ? std::string_view() : qname.substr(0, colon);
  const std::string_view local = colon == std::string_view::npos ? qname : qname.substr(colon + 1);
  for (xmlAttrPtr a = e->properties; a; a = a->next)
    if (NameIs(a->name, a->ns, prefix, local)) return a;
  return nullptr;
}

// A name given as wide text, in UTF-8; short names (all the readers ask
// for) are converted on the stack, without allocating.
class Utf8Name {
 public:
  // The name must not be null; getAttribute and HasAttribute test that before they come here.
  explicit Utf8Name(const wchar_t* name) {
    std::size_t n = 0;
    for (; name[n] != 0; ++n) {
      // A name of exactly 64 ASCII characters still fits, because its end is seen before this
      // test. A 65th character, or one beyond ASCII, sends the whole name through WideToUtf8.
      if (n == sizeof(buffer_) || static_cast<std::uint32_t>(name[n]) >= 0x80) {
        heap_ = WideToUtf8(name, std::wcslen(name));
        view_ = heap_;
        return;
      }
      buffer_[n] = static_cast<char>(name[n]);
    }
    view_ = std::string_view(buffer_, n);
  }
  // The view points into this object's buffer or string, so it must not outlive the object.
  std::string_view view() const { return view_; }
  // A namespace declaration name ("xmlns", "xmlns:p").
  bool IsDeclaration() const { return view_ == "xmlns" || view_.substr(0, 6) == "xmlns:"; }

 private:
  char buffer_[64];
  std::string heap_;
  std::string_view view_;
};


std::string AttrValueUtf8(xmlAttrPtr a) {
  xmlNodePtr c = a->children;
  if (!c) return std::string();
  // A single text child is read directly, without the copy that xmlNodeGetContent makes. A value
  // in several pieces, or one with an entity reference, takes the longer way below.
  if (!c->next && c->type == XML_TEXT_NODE) return c->content ? std::string(C(c->content)) : std::string();
  xmlChar* v = xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(a));
  std::string r = v ? C(v) : "";
  if (v) xmlFree(v);
  return r;
}

// The value of an attribute as wide text: its one text child as it is,
// else its text content.
CString AttrValue(xmlAttrPtr a) {
  xmlNodePtr c = a->children;
  if (c && !c->next && c->type == XML_TEXT_NODE) return W(c->content);
  return W(AttrValueUtf8(a));
}

void SetAttrValue(xmlAttrPtr a, const std::string& value) {
  xmlNodePtr text = nullptr;
  // Made before the old value is freed, so a failed allocation leaves the attribute as it was. An
  // empty value is stored as no child at all.
  if (!value.empty()) text = Checked(xmlNewDocText(a->doc, X(value)));
  // The node calls do not hand out the children of an attribute, so no handle points at these, and
  // they are freed at once instead of becoming orphans.
  if (a->children) xmlFreeNodeList(a->children);
  a->children = a->last = nullptr;
  if (text) {
    text->parent = reinterpret_cast<xmlNodePtr>(a);
    a->children = a->last = text;
  }
}

// A namespace declaration name: "xmlns" (prefix empty, true) or
// "xmlns:p" (prefix p, true).
bool IsDeclName(const std::string& q, std::string& prefix) {
  if (q == "xmlns") {
    prefix.clear();
    return true;
  }
  if (q.compare(0, 6, "xmlns:") == 0) {
    prefix = q.substr(6);
    return true;
  }
  return false;
}

// Copy of a node into tree t (any source document); namespace references
// become floating records of t.
xmlNodePtr CopyNode(CXMLTree& t, xmlNodePtr src, bool deep);

xmlAttrPtr CopyAttr(CXMLTree& t, xmlAttrPtr src) {
  xmlAttrPtr a = Checked(xmlNewDocProp(t.doc, src->name, nullptr));
  // The new attribute hangs on no element yet, so a failure has to free it here.
  try {
    SetAttrValue(a, AttrValueUtf8(src));
    if (src->ns) a->ns = Floating(t, src->ns->prefix, src->ns->href);
  } catch (...) {
    xmlFreeProp(a);
    throw;
  }
  return a;
}

xmlNodePtr CopyNode(CXMLTree& t, xmlNodePtr src, bool deep) {
  xmlNodePtr n = nullptr;
  switch (src->type) {
    case XML_ELEMENT_NODE: {
      n = Checked(xmlNewDocNode(t.doc, nullptr, src->name, nullptr));
      try {
        // Automatic declarations stay behind, as the next write of the target works out its own.
        // Explicit ones are copied, yet the references below float all the same, so nothing in the
        // copy points into the source tree.
        for (xmlNsPtr d = src->nsDef; d; d = d->next)
          if (!IsAuto(d)) AddDecl(n, d->href, d->prefix);
        if (src->ns) n->ns = Floating(t, src->ns->prefix, src->ns->href);
        xmlAttrPtr lastAttr = nullptr;
        for (xmlAttrPtr a = src->properties; a; a = a->next) {
          xmlAttrPtr c = CopyAttr(t, a);
          // Linked as soon as it is made, so that freeing n after a later failure takes the
          // attribute along.
          c->parent = n;
          if (lastAttr) {
            lastAttr->next = c;
            c->prev = lastAttr;
          } else {
            n->properties = c;
          }
          lastAttr = c;
        }
        if (deep)
          for (xmlNodePtr c = src->children; c; c = c->next) {
            xmlNodePtr cc = CopyNode(t, c, true);
            // Null stands for a node of a kind that is not copied; it is left out and the other
            // children follow.
            if (cc) LinkLast(n, cc);
          }
      } catch (...) {
        xmlFreeNode(n);
        throw;
      }
      return n;
    }
    case XML_ATTRIBUTE_NODE:
      return reinterpret_cast<xmlNodePtr>(CopyAttr(t, reinterpret_cast<xmlAttrPtr>(src)));
    case XML_TEXT_NODE:
      return Checked(xmlNewDocText(t.doc, src->content ? src->content : BAD_CAST ""));
    case XML_CDATA_SECTION_NODE: {
      const xmlChar* c = src->content ? src->content : BAD_CAST "";
      return Checked(xmlNewCDataBlock(t.doc, c, xmlStrlen(c)));
    }
    case XML_COMMENT_NODE:
      return Checked(xmlNewDocComment(t.doc, src->content ? src->content : BAD_CAST ""));
    case XML_PI_NODE:
      return Checked(xmlNewDocPI(t.doc, src->name, src->content));
    case XML_ENTITY_REF_NODE: {
      // The entity may not be declared in the target: keep its text.
      xmlChar* v = xmlNodeGetContent(src);
      n = xmlNewDocText(t.doc, v ? v : BAD_CAST "");
      if (v) xmlFree(v);
      return Checked(n);
    }
    default:
      return nullptr;  // document type declarations and the like are not copied
  }
}

// Attributes have a record type of their own and have to go back through xmlFreeProp.
void FreeDetached(xmlNodePtr n) {
  if (n->type == XML_ATTRIBUTE_NODE) xmlFreeProp(reinterpret_cast<xmlAttrPtr>(n));
  else xmlFreeNode(n);
}

std::shared_ptr<CXMLTree> NewTree(xmlDocPtr doc = nullptr) {
  // The tree takes over doc when one is given, so the caller must not free it once this has
  // succeeded.
  auto t = std::make_shared<CXMLTree>();
  t->doc = doc ? doc : xmlNewDoc(BAD_CAST "1.0");
  if (!t->doc) Fail(E_OUTOFMEMORY, L"the XML library could not create a document");
  // The tree holds UTF-8; with no encoding named, libxml2 would write every
  // non-ASCII character of an attribute as a character reference.
  if (!t->doc->encoding) {
    t->doc->encoding = xmlStrdup(BAD_CAST "UTF-8");
    if (!t->doc->encoding) Fail(E_OUTOFMEMORY, L"the XML library could not create a document");
  }
  return t;
}

// The selection settings belong to the document as its user sees it, so they outlast a load. The
// XPath context and the element index stay behind, since they point into the old tree.
void CarryProperties(const CXMLTree& from, CXMLTree& to) {
  to.selectionNamespaces = from.selectionNamespaces;
  to.bindings = from.bindings;
}

// Serialises one node (not the document node) in the given encoding.
std::string SaveNode(xmlNodePtr n, const char* encoding, bool indent) {
  xmlBufferPtr buf = Checked(xmlBufferCreate());
  // The default scheme grows the buffer by exactly what each flush adds, which
  // copies the whole text again per flush: doubling keeps large writes linear.
  xmlBufferSetAllocationScheme(buf, XML_BUFFER_ALLOC_DOUBLEIT);
  // The declaration is left out here because DocumentText writes it from the tree's own fields.
  int options = XML_SAVE_NO_DECL | XML_SAVE_AS_XML | (indent ? XML_SAVE_FORMAT : 0);
  xmlSaveCtxtPtr s = xmlSaveToBuffer(buf, encoding, options);
  if (!s) {
    xmlBufferFree(buf);
    Fail(E_FAIL, L"the encoding \"%S\" cannot be written", encoding);
  }
  xmlSaveTree(s, n);
  // Has to come before the buffer is read: closing flushes what the save context still holds.
  xmlSaveClose(s);
  std::string r(C(xmlBufferContent(buf)), static_cast<std::size_t>(xmlBufferLength(buf)));
  xmlBufferFree(buf);
  return r;
}

std::string DeclarationText(const CXMLTree& t) {
  std::string d = "<?xml version=\"" + t.declVersion + "\"";
  if (!t.declEncoding.empty()) d += " encoding=\"" + t.declEncoding + "\"";
  if (!t.declStandalone.empty()) d += " standalone=\"" + t.declStandalone + "\"";
  d += "?>\n";
  return d;
}

std::string DocumentText(CXMLTree& t, const char* encoding, bool indent) {
  xmlNodePtr docNode = reinterpret_cast<xmlNodePtr>(t.doc);
  // This changes the tree, as automatic declarations are dropped and made afresh, so even the
  // const calls that write touch the nodes. The scope starts empty because nothing lies above the
  // document.
  Normalise(docNode, {});
  std::string out;
  if (t.hasDecl) out = DeclarationText(t);
  // Comments and instructions beside the root element are written in their own order, each node
  // followed by a line feed.
  for (xmlNodePtr c = t.doc->children; c; c = c->next) {
    out += SaveNode(c, encoding, indent);
    out += '\n';
  }
  return out;
}

// Markup of an element with the declarations it borrows from its ancestors.
std::string ElementText(xmlNodePtr e, bool indent) {
  // With the ancestors' declarations in scope, nodes may end up bound to records outside the
  // element. Those are gathered and written on the element itself, so that its markup can be read
  // on its own.
  Normalise(e, ScopeAt(e->parent));
  std::unordered_set<xmlNsPtr> local, borrowedSet;
  std::vector<xmlNsPtr> borrowed;
  Walk(e, [&](xmlNodePtr n) {
    if (n->type != XML_ELEMENT_NODE) return false;
    for (xmlNsPtr d = n->nsDef; d; d = d->next) local.insert(d);
    return true;
  });
  auto need = [&](xmlNsPtr ns) {
    // The second set lets each outside record in once, so borrowed lists them without repeats in
    // the order of their first use.
    if (ns && !IsXmlPrefix(ns->prefix) && !local.count(ns) && borrowedSet.insert(ns).second) borrowed.push_back(ns);
  };
  Walk(e, [&](xmlNodePtr n) {
    if (n->type != XML_ELEMENT_NODE) return false;
    need(n->ns);
    for (xmlAttrPtr a = n->properties; a; a = a->next)
      if (a->ns && a->ns->prefix) need(a->ns);
    return true;
  });
  // Declare them on the element for the time of writing.
  xmlNsPtr savedFirst = e->nsDef;
  xmlNsPtr head = nullptr, tail = nullptr;
  try {
    for (xmlNsPtr b : borrowed) {
      // Copies, because a record can hang in one list only and the ancestor's has to stay where it
      // is.
      xmlNsPtr d = NewNsRecord(b->href, b->prefix);
      if (tail) tail->next = d;
      else head = d;
      tail = d;
    }
  } catch (...) {
    if (head) xmlFreeNsList(head);
    throw;
  }
  if (tail) {
    // The copies go in front of the element's own list. tail marks the seam, so the old state
    // comes back by resetting nsDef and cutting after tail.
    tail->next = savedFirst;
    e->nsDef = head;
  }
  std::string r;
  try {
    r = SaveNode(e, "UTF-8", indent);
  } catch (...) {
    // The element has to get its own list back on this way out too, or the borrowed copies would
    // stay on it.
    if (tail) {
      e->nsDef = savedFirst;
      tail->next = nullptr;
      xmlFreeNsList(head);
    }
    throw;
  }
  if (tail) {
    e->nsDef = savedFirst;
    // Cut before freeing: xmlFreeNsList follows next and would take the element's own declarations
    // along.
    tail->next = nullptr;
    xmlFreeNsList(head);
  }
  return r;
}

// Reads the pseudo-attributes of an XML declaration's data.
void ParseDeclaration(const std::string& data, CXMLTree& t) {
  // Read into locals and stored at the very end, so a malformed declaration leaves the fields of
  // the tree unchanged.
  std::string version, encoding, standalone;
  std::size_t i = 0;
  auto skip = [&] {
    while (i < data.size() && IsXmlSpaceChar(static_cast<xmlChar>(data[i]))) ++i;
  };
  skip();
  // Each round reads one name, an equals sign and a quoted value. From version="1.0"
  // standalone="yes" two rounds take 1.0 and yes. An unknown name, or a standalone value other
  // than yes and no, is refused.
  while (i < data.size()) {
    std::size_t start = i;
    while (i < data.size() && data[i] != '=' && !IsXmlSpaceChar(static_cast<xmlChar>(data[i]))) ++i;
    std::string name = data.substr(start, i - start);
    skip();
    if (i >= data.size() || data[i] != '=') Fail(E_INVALIDARG, L"malformed XML declaration \"%S\"", data.c_str());
    ++i;
    skip();
    if (i >= data.size() || (data[i] != '\'' && data[i] != '"'))
      Fail(E_INVALIDARG, L"malformed XML declaration \"%S\"", data.c_str());
    char q = data[i++];
    std::size_t end = data.find(q, i);
    if (end == std::string::npos) Fail(E_INVALIDARG, L"malformed XML declaration \"%S\"", data.c_str());
    std::string value = data.substr(i, end - i);
    i = end + 1;
    skip();
    if (name == "version") version = value;
    else if (name == "encoding") encoding = value;
    else if (name == "standalone" && (value == "yes" || value == "no")) standalone = value;
    else Fail(E_INVALIDARG, L"malformed XML declaration \"%S\"", data.c_str());
  }
  if (version.empty()) Fail(E_INVALIDARG, L"the XML declaration \"%S\" has no version", data.c_str());
  t.hasDecl = true;
  t.declVersion = version;
  t.declEncoding = encoding;
  t.declStandalone = standalone;
}

void RegisterBindings(CXMLTree& t) {
  t.ForgetChildPaths();  // their prefixes were resolved with the old bindings
  // Without a context there is nothing to register yet; EvalXPath calls here when it makes one.
  if (!t.xpath) return;
  // Emptied first, so that prefixes no longer among the bindings stop resolving.
  xmlXPathRegisteredNsCleanup(t.xpath);
  for (const auto& b : t.bindings)
    if (xmlXPathRegisterNs(t.xpath, X(b.first), X(b.second)) != 0)
      Fail(E_OUTOFMEMORY, L"the XML library could not bind the prefix \"%S\"", b.first.c_str());
}

// Returns a node set, possibly empty, that the caller has to free with xmlXPathFreeObject. A null
// path, a malformed expression and a result that is not a node set all throw.
xmlXPathObjectPtr EvalXPath(CXMLTree& t, xmlNodePtr context, const wchar_t* path) {
  if (!path) Fail(E_POINTER, L"an XPath expression is missing");
  QuietLibxml();
  if (!t.xpath) {
    t.xpath = Checked(xmlXPathNewContext(t.doc));
    t.xpath->error = SilentStructured;
    RegisterBindings(t);
  }
  std::string expr = WideToUtf8(path, std::wcslen(path));
  xmlXPathCompExprPtr comp = nullptr;
  auto it = t.compiled.find(expr);
  if (it != t.compiled.end()) {
    comp = it->second;
  } else {
    comp = xmlXPathCtxtCompile(t.xpath, X(expr));
    if (!comp) Fail(E_INVALIDARG, L"malformed XPath expression \"%s\"", path);
    // A full cache is dropped as a whole before the new expression goes in. comp is not in it yet,
    // so it survives and can be evaluated below.
    if (t.compiled.size() >= 512) {
      for (auto& c : t.compiled) xmlXPathFreeCompExpr(c.second);
      t.compiled.clear();
    }
    t.compiled.emplace(expr, comp);
  }
  // One context serves all evaluations in this tree, so the node that relative paths start from is
  // set each time.
  t.xpath->doc = t.doc;
  t.xpath->node = context;
  xmlXPathObjectPtr res = xmlXPathCompiledEval(comp, t.xpath);
  if (!res) Fail(E_INVALIDARG, L"the XPath expression \"%s\" cannot be evaluated (unbound prefix?)", path);
  // Numbers, strings and booleans, such as the result of count(a), are refused, because the
  // callers read a node set.
  if (res->type != XPATH_NODESET) {
    xmlXPathFreeObject(res);
    Fail(E_INVALIDARG, L"the XPath expression \"%s\" does not select nodes", path);
  }
  return res;
}

bool IsNameStart(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || c == L'_'; }
bool IsNameChar(wchar_t c) { return IsNameStart(c) || (c >= L'0' && c <= L'9') || c == L'-' || c == L'.'; }

// Reads a path made of child steps only: ".", "*", "name", "prefix:name",
// each optionally with the predicate "[1]", separated by "/" (ASCII names,
// no blanks). Anything else, or a prefix the bindings do not know, is left
// to the XPath engine (which also raises the errors).
bool ReadChildBranch(const CXMLTree& t, std::wstring_view path, CXMLTree::ChildBranch& result) {
  std::size_t i = 0;
  const std::size_t n = path.size();
  if (n == 0) return false;
  while (true) {
    CXMLTree::ChildStep step;
    if (i < n && path[i] == L'.') {
      ++i;
      step.kind = CXMLTree::ChildStep::kSelf;
      // Turns away ".." and anything else that only begins with a dot.
      if (i < n && path[i] != L'/') return false;
    } else if (i < n && path[i] == L'*') {
      ++i;
      step.kind = CXMLTree::ChildStep::kAnyElement;
    } else {
      std::string first, second;
      bool colon = false;
      // An empty step ends here, so "a//b", "a/" and "/a" are left to the engine, and "@x" is as
      // well.
      if (i >= n || !IsNameStart(path[i])) return false;
      while (i < n && IsNameChar(path[i])) first += static_cast<char>(path[i++]);
      if (i < n && path[i] == L':') {
        colon = true;
        ++i;
        if (i >= n || !IsNameStart(path[i])) return false;
        while (i < n && IsNameChar(path[i])) second += static_cast<char>(path[i++]);
      }
      step.kind = CXMLTree::ChildStep::kName;
      if (colon) {
        const std::string* uri = nullptr;
        // The engine knows this prefix without a binding, so such a step is handed over to it.
        if (first == "xml") return false;
        // The last binding of a prefix is the one in force.
        for (auto b = t.bindings.rbegin(); b != t.bindings.rend() && uri == nullptr; ++b)
          if (b->first == first) uri = &b->second;
        if (uri == nullptr) return false;
        step.inNamespace = true;
        step.uri = *uri;
        step.local = std::move(second);
      } else {
        step.local = std::move(first);
      }
    }
    if (step.kind != CXMLTree::ChildStep::kSelf && i < n && path[i] == L'[') {
      // Of the positions only [1] is read here; [2] or [last()] fails the next test and goes to
      // the engine.
      if (path.substr(i, 3) == L"[1]") {
        step.firstOnly = true;
        i += 3;
      } else {
        // [@name = 'value'], blanks around the sign allowed.
        if (path.substr(i, 2) != L"[@") return false;
        i += 2;
        if (i >= n || !IsNameStart(path[i])) return false;
        while (i < n && IsNameChar(path[i])) step.attribute += static_cast<char>(path[i++]);
        while (i < n && path[i] == L' ') ++i;
        if (i >= n || path[i] != L'=') return false;
        ++i;
        while (i < n && path[i] == L' ') ++i;
        if (i >= n || (path[i] != L'\'' && path[i] != L'"')) return false;
        const wchar_t quote = path[i++];
        while (i < n && path[i] != quote) {
          // Values are copied character by character, which agrees with the tree's UTF-8 only in
          // ASCII; others are left to the engine.
          if (path[i] < 0x20 || path[i] >= 0x7F) return false;
          step.attributeValue += static_cast<char>(path[i++]);
        }
        if (i >= n) return false;
        ++i;
        if (i >= n || path[i] != L']') return false;
        ++i;
      }
    }
    if (step.kind != CXMLTree::ChildStep::kSelf) ++result.depth;
    result.steps.push_back(std::move(step));
    if (i == n) break;
    // After a step only a slash may follow, so "text()" and a second predicate give up here.
    if (path[i] != L'/') return false;
    ++i;
  }
  return true;
}

// The branches of a union, split at the bars outside quotes, blanks
// around them allowed.
CXMLTree::ChildPath ReadChildPath(const CXMLTree& t, std::wstring_view path) {
  CXMLTree::ChildPath result;
  std::size_t from = 0;
  wchar_t quote = 0;
  // Runs one past the end, so the last branch is closed the same way as one before a bar. "a |
  // b/c" gives the parts "a" and "b/c" after trimming, with depths 1 and 2, and the depth of the
  // whole path becomes 2.
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i < path.size() && quote != 0) {
      if (path[i] == quote) quote = 0;
      continue;
    }
    if (i < path.size() && (path[i] == L'\'' || path[i] == L'"')) {
      quote = path[i];
      continue;
    }
    if (i < path.size() && path[i] != L'|') continue;
    std::wstring_view part = path.substr(from, i - from);
    // Only the branches of a union are trimmed. A single path keeps its blanks, fails in
    // ReadChildBranch and is left to the engine.
    if (i < path.size() || from > 0) {
      while (!part.empty() && part.front() == L' ') part.remove_prefix(1);
      while (!part.empty() && part.back() == L' ') part.remove_suffix(1);
    }
    CXMLTree::ChildBranch branch;
    if (part.substr(0, 2) == L"//") {
      branch.fromDocument = result.fromDocument = true;
      part.remove_prefix(2);
    }
    // One branch that cannot be walked hands the whole expression to the engine, because the hits
    // of all branches have to come out in one common document order.
    if (!ReadChildBranch(t, part, branch)) return CXMLTree::ChildPath();
    // "//." stands for nodes of any kind and not just elements, so a "." in such a branch is left
    // to the engine.
    if (branch.fromDocument)
      for (const CXMLTree::ChildStep& step : branch.steps)
        if (step.kind == CXMLTree::ChildStep::kSelf) return CXMLTree::ChildPath();
    if (branch.depth > result.depth) result.depth = branch.depth;
    for (auto step = branch.steps.rbegin(); step != branch.steps.rend(); ++step)
      if (step->kind != CXMLTree::ChildStep::kSelf) {
        // A last step of "*" keeps the 0, which turns the quick test in BranchReaches off.
        if (step->kind == CXMLTree::ChildStep::kName) branch.lastFirst = static_cast<xmlChar>(step->local[0]);
        break;
      }
    result.branches.push_back(std::move(branch));
    from = i + 1;
  }
  result.walkable = !result.branches.empty();
  return result;
}



// Tests the name, the namespace and the attribute predicate of one element. The [1] predicate
// depends on the siblings and is left to the callers.
inline bool StepMatches(const CXMLTree::ChildStep& step, xmlNodePtr c) {
  if (c->type != XML_ELEMENT_NODE) return false;
  if (step.kind != CXMLTree::ChildStep::kAnyElement) {
    // Most names differ in their first character.
    if (c->name == nullptr || c->name[0] != static_cast<xmlChar>(step.local[0])) return false;
    if (!SameText(c->name, step.local)) return false;
    // An element in a default namespace is thus not found by its bare name: "item" misses an item
    // in namespace u, while "p:item" with p bound to u finds it.
    if (!step.inNamespace && c->ns != nullptr) return false;
    if (step.inNamespace &&
        (c->ns == nullptr || c->ns->href == nullptr || std::strcmp(C(c->ns->href), step.uri.c_str()) != 0))
      return false;
  }
  if (step.attribute.empty()) return true;
  for (xmlAttrPtr a = c->properties; a; a = a->next)
    if (a->ns == nullptr && SameText(a->name, step.attribute)) return AttrValueUtf8(a) == step.attributeValue;
  // An element that lacks the attribute does not match, not even when the value asked for is
  // empty.
  return false;
}

// Whether the text (NUL-terminated) is the key; stops at the first difference.
bool SameWideText(const std::wstring& key, const wchar_t* text) {
  for (wchar_t c : key)
    if (*text++ != c) return false;
  return *text == 0;
}

// The child path of an expression, read once per tree; null when the
// expression is to be evaluated as XPath.
const CXMLTree::ChildPath* WalkablePath(CXMLTree& t, xmlNodePtr context, const wchar_t* path) {
  if (!path || !context || (context->type != XML_ELEMENT_NODE && context->type != XML_DOCUMENT_NODE))
    return nullptr;
  CXMLTree::PathMemo& memo = t.pathMemo[(reinterpret_cast<std::uintptr_t>(path) >> 3) % t.pathMemo.size()];
  const CXMLTree::ChildPath* found = nullptr;
  if (memo.text == path && SameWideText(*memo.key, path)) {
    found = memo.path;
  } else {
    const std::wstring_view key(path);
    auto it = t.childPaths.find(key);
    if (it == t.childPaths.end()) {
      // This clears the memo as well, including the entry looked at above; the slot is filled
      // again below.
      if (t.childPaths.size() >= 512) t.ForgetChildPaths();
      it = t.childPaths.emplace(std::wstring(key), ReadChildPath(t, key)).first;
    }
    CXMLTree::PathMemo& slot = t.pathMemo[(reinterpret_cast<std::uintptr_t>(path) >> 3) % t.pathMemo.size()];
    slot.text = path;
    slot.key = &it->first;
    slot.path = &it->second;
    found = &it->second;
  }
  if (!found->walkable) return nullptr;
  if (found->fromDocument) {
    // Only a node in the document's tree is below its document node.
    xmlNodePtr top = context;
    while (top->parent) top = top->parent;
    // The element index covers the document's tree only, so a "//" path that starts in a detached
    // subtree goes to the engine.
    if (top != reinterpret_cast<xmlNodePtr>(t.doc)) return nullptr;
  }
  return found;
}

// Walks the steps below a node depth first, children in order: the hits
// come in document order, each once (a node has one parent). hit(node)
// returns whether to stop; so does the walk.
template <typename Hit>
bool WalkChildBranch(const CXMLTree::ChildBranch& branch, std::size_t stepIndex, xmlNodePtr node, Hit& hit) {
  // With all steps used up, node is a hit. For "a/b" the children named a are matched at index 0
  // and their children b at index 1; each b then arrives here with index 2.
  if (stepIndex == branch.steps.size()) return hit(node);
  const CXMLTree::ChildStep& step = branch.steps[stepIndex];
  if (step.kind == CXMLTree::ChildStep::kSelf) return WalkChildBranch(branch, stepIndex + 1, node, hit);
  for (xmlNodePtr c = node->children; c; c = c->next) {
    if (!StepMatches(step, c)) continue;
    if (WalkChildBranch(branch, stepIndex + 1, c, hit)) return true;
    // Stops after the first matching child whether or not the deeper steps found anything:
    // "a[1]/b" looks into the first a only.
    if (step.firstOnly) break;
  }
  return false;
}

// Whether the branch leads from the context to a node that lies as many
// levels below it as the branch goes down: its steps matched upwards.
bool BranchReaches(const CXMLTree::ChildBranch& branch, xmlNodePtr node, xmlNodePtr context) {
  // Compares one character before any step is matched in full.
  if (branch.lastFirst != 0 && (node->name == nullptr || node->name[0] != branch.lastFirst)) return false;
  for (std::size_t i = branch.steps.size(); i-- > 0;) {
    const CXMLTree::ChildStep& step = branch.steps[i];
    if (step.kind == CXMLTree::ChildStep::kSelf) continue;
    if (node == nullptr || !StepMatches(step, node)) return false;
    // The predicate [1] holds when no earlier sibling matches the step. WalkChildBranch keeps the
    // same rule by stopping at its first match.
    if (step.firstOnly)
      for (xmlNodePtr before = node->prev; before; before = before->prev)
        if (StepMatches(step, before)) return false;
    node = node->parent;
  }
  // node is now the parent of the topmost matched element. For "//b/c" any parent will do; for the
  // relative "b/c" it must be the context itself.
  return branch.fromDocument ? node != nullptr : node == context;
}

// A union: the elements down to the deepest branch's level, visited in
// document order, each taken when one of the branches reaches it.
template <typename Hit>
bool WalkUnion(const CXMLTree::ChildPath& path, xmlNodePtr context, xmlNodePtr node, std::size_t depth, Hit& hit) {
  // Only a branch as deep as the current level can end here. The break after a hit keeps a node
  // that two branches reach from being reported twice.
  for (const CXMLTree::ChildBranch& branch : path.branches)
    if (branch.depth == depth && BranchReaches(branch, node, context)) {
      if (hit(node)) return true;
      break;
    }
  // No branch goes deeper, so the elements below need not be visited.
  if (depth == path.depth) return false;
  for (xmlNodePtr c = node->children; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE && WalkUnion(path, context, c, depth + 1, hit)) return true;
  return false;
}

// A path with a branch below any node: every element of the document, in
// document order, each taken when one of the branches reaches it.
template <typename Hit>
bool WalkDocument(const CXMLTree::ChildPath& path, xmlNodePtr context, xmlNodePtr node, Hit& hit) {
  // There is no test of depth here: a "//" branch can end at any level, and a relative branch in
  // the same union is tied to the context by BranchReaches.
  for (const CXMLTree::ChildBranch& branch : path.branches)
    if (BranchReaches(branch, node, context)) {
      if (hit(node)) return true;
      break;
    }
  for (xmlNodePtr c = node->children; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE && WalkDocument(path, context, c, hit)) return true;
  return false;
}

// The document's elements by local name, in document order; made again
// when a tree has changed shape since.
const std::unordered_map<std::string_view, std::vector<std::pair<std::size_t, xmlNodePtr>>>& ElementsByName(
    CXMLTree& t) {
  // The counter is shared by all trees, so a change in another tree also leads to a rebuild here,
  // which costs time but does not alter the result.
  const std::uint64_t now = g_shapeChanges.load(std::memory_order_relaxed);
  if (t.shapeSeen != now) {
    t.byName.clear();
    std::size_t order = 0;
    Walk(reinterpret_cast<xmlNodePtr>(t.doc), [&](xmlNodePtr n) {
      if (n->type == XML_DOCUMENT_NODE) return true;
      if (n->type != XML_ELEMENT_NODE) return false;
      // Only names and order are kept, and predicates are tested on the nodes themselves, so a
      // changed attribute calls for no rebuild. The keys are views of the names inside the nodes.
      t.byName[n->name ? std::string_view(C(n->name)) : std::string_view()].emplace_back(order++, n);
      return true;
    });
    t.shapeSeen = now;
  }
  return t.byName;
}

// A path below any node whose branches all end in a name: only the
// elements of those names are looked at, in document order.
template <typename Hit>
bool WalkNamedElements(CXMLTree& t, const CXMLTree::ChildPath& path, xmlNodePtr context, Hit& hit) {
  // False tells the caller that this way does not apply and that hit was not called. A finished
  // walk and one that hit stopped both return true.
  std::vector<std::string_view> names;
  for (const CXMLTree::ChildBranch& branch : path.branches) {
    const CXMLTree::ChildStep* last = nullptr;
    for (auto step = branch.steps.rbegin(); step != branch.steps.rend() && last == nullptr; ++step)
      if (step->kind != CXMLTree::ChildStep::kSelf) last = &*step;
    if (last == nullptr || last->kind != CXMLTree::ChildStep::kName) return false;
    // Two branches that end in the same name share its list once; otherwise its elements would be
    // candidates twice.
    if (std::find(names.begin(), names.end(), last->local) == names.end()) names.push_back(last->local);
  }
  const auto& index = ElementsByName(t);
  std::vector<std::pair<std::size_t, xmlNodePtr>> candidates;
  for (std::string_view name : names) {
    const auto it = index.find(name);
    if (it != index.end()) candidates.insert(candidates.end(), it->second.begin(), it->second.end());
  }
  // A single list is in document order already. Several are merged by the order number that comes
  // first in each pair.
  if (names.size() > 1) std::sort(candidates.begin(), candidates.end());
  for (const auto& candidate : candidates)
    for (const CXMLTree::ChildBranch& branch : path.branches)
      if (BranchReaches(branch, candidate.second, context)) {
        if (hit(candidate.second)) return true;
        break;
      }
  return true;
}

template <typename Hit>
void WalkChildPath(CXMLTree& t, const CXMLTree::ChildPath& path, xmlNodePtr context, Hit& hit) {
  // Each way reports its hits in document order: the name index or a full walk for "//", a plain
  // descent for a single branch, and a descent with tests at every level for a union.
  if (path.fromDocument) {
    if (WalkNamedElements(t, path, context, hit)) return;
    // Reached when some branch does not end in a name, so each element of the document has to be
    // tried.
    for (xmlNodePtr c = reinterpret_cast<xmlNodePtr>(t.doc)->children; c; c = c->next)
      if (c->type == XML_ELEMENT_NODE && WalkDocument(path, context, c, hit)) return;
  } else if (path.branches.size() == 1) {
    WalkChildBranch(path.branches.front(), 0, context, hit);
  } else {
    WalkUnion(path, context, context, 0, hit);
  }
}

void CheckNode(const CXMLNode& n, const wchar_t* what) {
  if (n.empty()) Fail(E_POINTER, L"%s: the node is missing", what);
}

}  // namespace

CXMLTree::~CXMLTree() {
  // An entry that has a parent goes with that parent; freeing it here as well would free it twice.
  std::vector<xmlNodePtr> detached;
  for (xmlNodePtr n : orphans)
    if (!n->parent) detached.push_back(n);
  // Before the document: nodes of a parsed document share its dictionary.
  for (xmlNodePtr n : detached) FreeDetached(n);
  for (auto& c : compiled) xmlXPathFreeCompExpr(c.second);
  if (xpath) xmlXPathFreeContext(xpath);
  if (doc) xmlFreeDoc(doc);
  // Last, because the nodes freed above may point at these records until they are gone.
  for (auto& f : floating) xmlFreeNs(f.second);
}

// ---------------------------------------------------------------------------
// CXMLException

CXMLException::CXMLException(HRESULT code, const CString& description) : code_(code), description_(description) {
  // The head takes 22 characters and a NUL: 12 up to and including "0x", 8 digits, a colon and a
  // blank.
  char head[32];
  std::snprintf(head, sizeof(head), "XML error 0x%08X: ", static_cast<unsigned>(static_cast<std::uint32_t>(code)));
  what_ = head;
  what_ += WideToUtf8(description.GetString(), static_cast<std::size_t>(description.GetLength()));
}

// ---------------------------------------------------------------------------
// Tree changes shared by the node and document calls

namespace {

// Brings a node into tree t: a node of another tree is copied, a node of t
// already in the tree is detached. The result is detached and owned by t.
xmlNodePtr Adopt(const std::shared_ptr<CXMLTree>& t, const CXMLNode& node, bool deep = true) {
  xmlNodePtr n = CXMLAccess::Raw(node);
  // Trees are compared by pointer. A handle kept from before a reload belongs to the old tree, so
  // its node is copied and not moved.
  if (CXMLAccess::Tree(node) != t) {
    if (n->type == XML_DOCUMENT_NODE) Fail(E_INVALIDARG, L"a document cannot be inserted into another");
    xmlNodePtr copy = CopyNode(*t, n, deep);
    if (!copy) Fail(E_INVALIDARG, L"a node of this type cannot be imported");
    // The tree owns the copy from here on, so an error before it is linked does not leak it.
    t->orphans.insert(copy);
    return copy;
  }
  if (n->parent) {
    if (n->type == XML_ATTRIBUTE_NODE) return n;  // the caller decides
    Unlink(n);
    LocalizeNs(*t, n);
    t->orphans.insert(n);
  }
  return n;
}

bool IsAncestorOrSelf(xmlNodePtr candidate, xmlNodePtr n) {
  for (; n; n = n->parent)
    if (n == candidate) return true;
  return false;
}

xmlNodePtr RootElement(xmlDocPtr doc) {
  for (xmlNodePtr c = doc->children; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE) return c;
  return nullptr;
}

// Inserts child below parent (before ref when given); returns the node in the tree.
xmlNodePtr InsertChild(const std::shared_ptr<CXMLTree>& t, xmlNodePtr parent, const CXMLNode& childHandle,
                       xmlNodePtr ref) {
  CheckNode(childHandle, L"appendChild");
  xmlNodePtr raw = CXMLAccess::Raw(childHandle);
  bool sameTree = CXMLAccess::Tree(childHandle) == t;
  if (raw->type == XML_ATTRIBUTE_NODE) Fail(E_INVALIDARG, L"an attribute is set with setAttributeNode, not inserted");
  if (raw->type == XML_DOCUMENT_NODE) Fail(E_INVALIDARG, L"a document cannot be inserted as a child");
  // A node below itself would form a ring, and loops that follow parent links would not come to an
  // end.
  if (sameTree && IsAncestorOrSelf(raw, parent)) Fail(E_INVALIDARG, L"a node cannot be inserted below itself");
  if (ref && ref->parent != parent) Fail(E_INVALIDARG, L"the reference node is not a child of this node");
  // Inserting a node before itself changes nothing. Going on would unlink the very node that marks
  // the place.
  if (ref == raw) return raw;
  bool isDoc = parent->type == XML_DOCUMENT_NODE;
  // An instruction named xml is read as the declaration: its data goes into the tree's fields and
  // null is returned, upon which appendChild and insertBefore hand back the child they were given.
  if (raw->type == XML_PI_NODE && StrEq(raw->name, BAD_CAST "xml")) {
    if (!isDoc) Fail(E_INVALIDARG, L"the XML declaration belongs to the document");
    ParseDeclaration(raw->content ? C(raw->content) : "", *t);
    if (sameTree && raw->parent) {
      Unlink(raw);
      t->orphans.insert(raw);
    }
    return nullptr;  // the declaration is the document's, not a child node
  }
  if (isDoc) {
    if (raw->type != XML_ELEMENT_NODE && raw->type != XML_COMMENT_NODE && raw->type != XML_PI_NODE)
      Fail(E_INVALIDARG, L"only an element, comments and processing instructions belong to the document level");
    if (raw->type == XML_ELEMENT_NODE) {
      xmlNodePtr root = RootElement(t->doc);
      // The present root may be inserted again, which moves it among the comments and instructions
      // around it.
      if (root && root != raw) Fail(E_INVALIDARG, L"a document has only one root element");
    }
  } else if (parent->type != XML_ELEMENT_NODE) {
    Fail(E_INVALIDARG, L"this node cannot have children");
  }
  // Detaches or copies the child, so the checks above come first: a child they refuse stays where
  // it was.
  xmlNodePtr n = Adopt(t, childHandle);
  if (n->type == XML_DTD_NODE) Fail(E_INVALIDARG, L"a document type declaration cannot be inserted");
  if (ref) LinkBefore(parent, n, ref);
  else LinkLast(parent, n);
  t->orphans.erase(n);
  return n;
}

xmlNodePtr DetachChild(const std::shared_ptr<CXMLTree>& t, xmlNodePtr parent, const CXMLNode& childHandle) {
  CheckNode(childHandle, L"removeChild");
  xmlNodePtr c = CXMLAccess::Raw(childHandle);
  // An attribute's parent is its element, so it would pass the parent test and is excluded by its
  // type; removeAttribute is the way to detach one.
  if (CXMLAccess::Tree(childHandle) != t || c->parent != parent || c->type == XML_ATTRIBUTE_NODE)
    Fail(E_INVALIDARG, L"the node to remove is not a child of this node");
  Unlink(c);
  LocalizeNs(*t, c);
  t->orphans.insert(c);
  return c;
}

void DetachChildren(CXMLTree& t, xmlNodePtr e) {
  // The children become orphans and are not freed, because handles may still point at them or at
  // nodes below them.
  while (xmlNodePtr c = e->children) {
    Unlink(c);
    LocalizeNs(t, c);
    t.orphans.insert(c);
  }
}

// A null URI and an empty one differ. With null, "p:a" is kept whole as a local name in no
// namespace; with "", a prefixed name is refused because the prefix would stand for nothing.
xmlNodePtr NewElement(CXMLTree& t, const wchar_t* name, const wchar_t* namespaceURI) {
  std::string q = NameUtf8(name);
  std::string prefix, local;
  SplitQName(q, prefix, local);
  std::string uri = TextUtf8(namespaceURI, L"namespace URI");
  if (prefix == "xmlns") Fail(E_INVALIDARG, L"\"%s\" is reserved for namespace declarations", name);
  if (!namespaceURI) {
    // no namespace: the name is kept as written
    local = q;
    prefix.clear();
  } else if (uri.empty() && !prefix.empty()) {
    Fail(E_INVALIDARG, L"the prefixed name \"%s\" needs a namespace URI", name);
  }
  xmlNodePtr n = Checked(xmlNewDocNode(t.doc, nullptr, X(local), nullptr));
  if (!uri.empty()) {
    try {
      n->ns = Floating(t, prefix.empty() ? nullptr : X(prefix), X(uri));
    } catch (...) {
      xmlFreeNode(n);
      throw;
    }
  }
  // The tree owns the element until the caller links it and erases this entry.
  t.orphans.insert(n);
  return n;
}

}  // namespace

// ---------------------------------------------------------------------------
// CXMLNode

CXMLNode::CXMLNode(std::shared_ptr<CXMLTree> tree, _xmlNode* node) : tree_(std::move(tree)), node_(node) {}

XMLNodeType CXMLNode::nodeType() const {
  if (!node_) return XMLNODE_INVALID;
  switch (node_->type) {
    case XML_ELEMENT_NODE: return XMLNODE_ELEMENT;
    case XML_ATTRIBUTE_NODE: return XMLNODE_ATTRIBUTE;
    case XML_TEXT_NODE: return XMLNODE_TEXT;
    case XML_CDATA_SECTION_NODE: return XMLNODE_CDATA_SECTION;
    case XML_ENTITY_REF_NODE: return XMLNODE_ENTITY_REFERENCE;
    case XML_PI_NODE: return XMLNODE_PROCESSING_INSTRUCTION;
    case XML_COMMENT_NODE: return XMLNODE_COMMENT;
    case XML_DOCUMENT_NODE: return XMLNODE_DOCUMENT;
    case XML_DTD_NODE: return XMLNODE_DOCUMENT_TYPE;
    default: return XMLNODE_INVALID;
  }
}

CString CXMLNode::GetNodeName() const {
  if (!node_) return CString();
  switch (node_->type) {
    case XML_ELEMENT_NODE: return W(QName(node_->name, node_->ns));
    case XML_ATTRIBUTE_NODE: return W(QName(node_->name, reinterpret_cast<xmlAttrPtr>(node_)->ns));
    case XML_TEXT_NODE: return L"#text";
    case XML_CDATA_SECTION_NODE: return L"#cdata-section";
    case XML_COMMENT_NODE: return L"#comment";
    case XML_DOCUMENT_NODE: return L"#document";
    default: return W(node_->name);
  }
}

CString CXMLNode::getBaseName() const {
  if (!node_) return CString();
  if (node_->type == XML_ELEMENT_NODE || node_->type == XML_ATTRIBUTE_NODE || node_->type == XML_PI_NODE ||
      node_->type == XML_ENTITY_REF_NODE)
    return W(node_->name);
  return CString();
}

CString CXMLNode::getPrefix() const {
  if (!node_) return CString();
  // xmlAttr and xmlNode begin with the same fields, so the type can be read through node_ for
  // either; the namespace is then read through the record's real type.
  xmlNsPtr ns = nullptr;
  if (node_->type == XML_ELEMENT_NODE) ns = node_->ns;
  else if (node_->type == XML_ATTRIBUTE_NODE) ns = reinterpret_cast<xmlAttrPtr>(node_)->ns;
  return ns ? W(ns->prefix) : CString();
}

CString CXMLNode::getNamespaceURI() const {
  if (!node_) return CString();
  xmlNsPtr ns = nullptr;
  if (node_->type == XML_ELEMENT_NODE) ns = node_->ns;
  else if (node_->type == XML_ATTRIBUTE_NODE) ns = reinterpret_cast<xmlAttrPtr>(node_)->ns;
  return ns ? W(ns->href) : CString();
}

CString CXMLNode::GetText() const {
  if (!node_) return CString();
  if (node_->type == XML_ATTRIBUTE_NODE) return W(AttrValueUtf8(reinterpret_cast<xmlAttrPtr>(node_)));
  // For an element this joins the text of everything below it. The result is a copy, which WFree
  // releases.
  return WFree(xmlNodeGetContent(node_));
}

void CXMLNode::SetText(const wchar_t* text) {
  CheckNode(*this, L"SetText");
  if (node_->type == XML_ELEMENT_NODE) {
    // The text is checked and its node built before the old children leave, so a refused character
    // leaves the element unchanged. Empty text leaves it without children.
    std::string value = TextUtf8(text, L"element text", node_);
    xmlNodePtr t = value.empty() ? nullptr : Checked(xmlNewDocText(tree_->doc, X(value)));
    DetachChildren(*tree_, node_);
    if (t) LinkLast(node_, t);
    return;
  }
  if (node_->type == XML_DOCUMENT_NODE) Fail(E_INVALIDARG, L"the document has no text of its own");
  SetNodeValue(text);
}

CString CXMLNode::GetNodeValue() const {
  if (!node_) return CString();
  switch (node_->type) {
    case XML_ATTRIBUTE_NODE: return W(AttrValueUtf8(reinterpret_cast<xmlAttrPtr>(node_)));
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE: return W(node_->content);
    default: return CString();
  }
}

void CXMLNode::SetNodeValue(const wchar_t* value) {
  CheckNode(*this, L"SetNodeValue");
  switch (node_->type) {
    case XML_ATTRIBUTE_NODE:
      // The parent only serves the error message, to tell which element the attribute is on; it is
      // null for a detached attribute, and no place is named then.
      SetAttrValue(reinterpret_cast<xmlAttrPtr>(node_),
                   TextUtf8(value, (L"attribute \"" + W(node_->name) + L"\"").GetString(), node_->parent));
      return;
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE: {
      std::string v = TextUtf8(value, L"node value");
      // XML forbids both in a comment: with "a--b" or "a-" the written document could not be read
      // back. Text given to createComment comes through here too.
      if (node_->type == XML_COMMENT_NODE && (v.find("--") != std::string::npos || (!v.empty() && v.back() == '-')))
        Fail(E_INVALIDARG, L"a comment cannot hold \"--\" or end with \"-\"");
      if (node_->type == XML_PI_NODE && v.find("?>") != std::string::npos)
        Fail(E_INVALIDARG, L"a processing instruction cannot hold \"?>\"");
      xmlNodeSetContent(node_, X(v));
      return;
    }
    default:
      Fail(E_INVALIDARG, L"the node value of %s cannot be set", GetNodeName().GetString());
  }
}

CXMLDocument CXMLNode::ownerDocument() const {
  CheckNode(*this, L"ownerDocument");
  // While a document handle on this tree is alive its box is reused, so the results of two calls
  // compare equal. After a reload the old box holds another tree, and this node's tree gets a box
  // of its own.
  if (auto box = tree_->box.lock())
    if (box->tree == tree_) return CXMLDocument(box);
  auto box = std::make_shared<CXMLDocument::Box>();
  box->tree = tree_;
  tree_->box = box;
  return CXMLDocument(box);
}

CXMLNode CXMLNode::getParentNode() const {
  // An attribute reports no parent, although its record does point at the element.
  if (!node_ || node_->type == XML_ATTRIBUTE_NODE) return CXMLNode();
  return CXMLAccess::Node(tree_, node_->parent);
}

CXMLNode CXMLNode::getFirstChild() const {
  // SetAttrValue frees the children of an attribute without regard to handles, so this test must
  // keep them from being handed out.
  if (!node_ || !IsParentType(node_)) return CXMLNode();
  return CXMLAccess::Node(tree_, node_->children);
}

CXMLNode CXMLNode::getLastChild() const {
  if (!node_ || !IsParentType(node_)) return CXMLNode();
  return CXMLAccess::Node(tree_, node_->last);
}

CXMLNode CXMLNode::getNextSibling() const {
  if (!node_ || node_->type == XML_DOCUMENT_NODE) return CXMLNode();
  return CXMLAccess::Node(tree_, node_->next);
}

CXMLNode CXMLNode::getPreviousSibling() const {
  if (!node_ || node_->type == XML_DOCUMENT_NODE) return CXMLNode();
  return CXMLAccess::Node(tree_, node_->prev);
}

bool CXMLNode::hasChildNodes() const { return node_ && IsParentType(node_) && node_->children; }

CXMLNodeList CXMLNode::GetChildNodes() const {
  CXMLNodeList list;
  if (!node_ || !IsParentType(node_)) return list;
  for (xmlNodePtr c = node_->children; c; c = c->next) list.push_back(CXMLAccess::Node(tree_, c));
  return list;
}

CXMLNode CXMLNode::appendChild(const CXMLNode& child) {
  CheckNode(*this, L"appendChild");
  xmlNodePtr n = InsertChild(tree_, node_, child, nullptr);
  // Null means that the child was the XML declaration, which was stored in the tree's fields and
  // not linked.
  return n ? CXMLAccess::Node(tree_, n) : child;
}

CXMLNode CXMLNode::insertBefore(const CXMLNode& child, const CXMLNode& refChild) {
  CheckNode(*this, L"insertBefore");
  xmlNodePtr ref = nullptr;
  // An empty reference leaves ref null, and the child is then appended.
  if (!refChild.empty()) {
    if (refChild.tree_ != tree_) Fail(E_INVALIDARG, L"the reference node is not a child of this node");
    ref = refChild.node_;
  }
  xmlNodePtr n = InsertChild(tree_, node_, child, ref);
  return n ? CXMLAccess::Node(tree_, n) : child;
}

CXMLNode CXMLNode::removeChild(const CXMLNode& child) {
  CheckNode(*this, L"removeChild");
  return CXMLAccess::Node(tree_, DetachChild(tree_, node_, child));
}

CXMLNode CXMLNode::cloneNode(bool deep) const {
  CheckNode(*this, L"cloneNode");
  if (node_->type == XML_DOCUMENT_NODE) Fail(E_INVALIDARG, L"the document node cannot be cloned");
  // The copy is detached and belongs to the same tree. A shallow copy of an element still takes
  // along its attributes and explicit declarations, but no children.
  xmlNodePtr copy = CopyNode(*tree_, node_, deep);
  if (!copy) Fail(E_INVALIDARG, L"a node of this type cannot be cloned");
  tree_->orphans.insert(copy);
  return CXMLAccess::Node(tree_, copy);
}

CXMLElementList CXMLNode::selectNodes(const wchar_t* path) const {
  CXMLElementList list;
  if (!node_) return list;
  if (const CXMLTree::ChildPath* walk = WalkablePath(*tree_, node_, path)) {
    auto collect = [&](xmlNodePtr n) {
      // "." on the document hits the document node, which is no element and is left out, just as
      // the XPath way below leaves out nodes of other types.
      if (n->type == XML_ELEMENT_NODE) list.push_back(CXMLAccess::Node(tree_, n));
      return false;
    };
    WalkChildPath(*tree_, *walk, node_, collect);
    return list;
  }
  xmlXPathObjectPtr res = EvalXPath(*tree_, node_, path);
  // The set pointer can be null when nothing was found.
  if (xmlNodeSetPtr set = res->nodesetval) {
    list.reserve(static_cast<std::size_t>(set->nodeNr));
    for (int i = 0; i < set->nodeNr; ++i)
      if (set->nodeTab[i]->type == XML_ELEMENT_NODE) list.push_back(CXMLAccess::Node(tree_, set->nodeTab[i]));
  }
  xmlXPathFreeObject(res);
  return list;
}

CXMLElement CXMLNode::selectSingleNode(const wchar_t* path) const {
  if (!node_) return CXMLElement();
  if (const CXMLTree::ChildPath* walk = WalkablePath(*tree_, node_, path)) {
    xmlNodePtr first = nullptr;
    // Returning false keeps the walk going past a hit that is not an element; the first element
    // ends it.
    auto stop = [&](xmlNodePtr n) {
      if (n->type == XML_ELEMENT_NODE) first = n;
      return first != nullptr;
    };
    WalkChildPath(*tree_, *walk, node_, stop);
    return first ? CXMLElement(CXMLAccess::Node(tree_, first)) : CXMLElement();
  }
  xmlXPathObjectPtr res = EvalXPath(*tree_, node_, path);
  CXMLElement found;
  if (xmlNodeSetPtr set = res->nodesetval)
    for (int i = 0; i < set->nodeNr; ++i)
      if (set->nodeTab[i]->type == XML_ELEMENT_NODE) {
        found = CXMLAccess::Node(tree_, set->nodeTab[i]);
        break;
      }
  xmlXPathFreeObject(res);
  return found;
}

CString CXMLNode::GetXML(bool indent) const {
  if (!node_) return CString();
  QuietLibxml();
  switch (node_->type) {
    case XML_DOCUMENT_NODE: return W(DocumentText(*tree_, "UTF-8", indent));
    case XML_ELEMENT_NODE: return W(ElementText(node_, indent));
    case XML_ATTRIBUTE_NODE: {
      std::string s = SaveNode(node_, "UTF-8", false);
      // libxml2 writes an attribute with the blank that parts it from what stands before it; that
      // blank is cut off.
      std::size_t first = s.find_first_not_of(' ');
      return W(first == std::string::npos ? std::string() : s.substr(first));
    }
    default: return W(SaveNode(node_, "UTF-8", indent));
  }
}

// ---------------------------------------------------------------------------
// CXMLAttribute, CXMLElement

CXMLAttribute::CXMLAttribute(const CXMLNode& node) : CXMLNode(node) {
  // A handle on a node of another type becomes an empty handle and raises no error, so an
  // attribute handle is either empty or on an attribute.
  if (node_ && node_->type != XML_ATTRIBUTE_NODE) {
    node_ = nullptr;
    tree_.reset();
  }
}

CXMLElement::CXMLElement(const CXMLNode& node) : CXMLNode(node) {
  // Calls that return CXMLElement convert their node handles here, so an empty result stays empty
  // and a node of another type becomes empty.
  if (node_ && node_->type != XML_ELEMENT_NODE) {
    node_ = nullptr;
    tree_.reset();
  }
}

CString CXMLElement::getAttribute(const wchar_t* name) const {
  if (!node_ || !name) return CString();
  const Utf8Name q(name);
  // Declarations are kept in nsDef and not among the attributes, so they are looked up there. Only
  // explicit ones answer, otherwise the result would depend on whether the tree had been written
  // before.
  if (q.IsDeclaration()) {
    std::string prefix;
    IsDeclName(std::string(q.view()), prefix);
    xmlNsPtr d = OwnDecl(node_, prefix.empty() ? nullptr : X(prefix), true);
    return d ? W(d->href) : CString();
  }
  xmlAttrPtr a = FindAttr(node_, q.view());
  // A missing attribute and an empty one both give empty text; HasAttribute tells them apart.
  return a ? AttrValue(a) : CString();
}

bool CXMLElement::HasAttribute(const wchar_t* name) const {
  if (!node_ || !name) return false;
  const Utf8Name q(name);
  if (q.IsDeclaration()) {
    std::string prefix;
    IsDeclName(std::string(q.view()), prefix);
    return OwnDecl(node_, prefix.empty() ? nullptr : X(prefix), true) != nullptr;
  }
  return FindAttr(node_, q.view()) != nullptr;
}

void CXMLElement::setAttribute(const wchar_t* name, const wchar_t* value) {
  CheckNode(*this, L"setAttribute");
  std::string q = NameUtf8(name);
  std::string v = TextUtf8(value, (CString(L"attribute \"") + name + L"\"").GetString(), node_);
  std::string declPrefix;
  if (IsDeclName(q, declPrefix)) {
    // A namespace declaration on this element.
    const xmlChar* p = declPrefix.empty() ? nullptr : X(declPrefix);
    if (p && v.empty()) Fail(E_INVALIDARG, L"the prefix \"%S\" cannot be bound to an empty URI", declPrefix.c_str());
    if (IsXmlPrefix(p) || declPrefix == "xmlns") Fail(E_INVALIDARG, L"the prefix \"%S\" is reserved", declPrefix.c_str());
    // True when the declaration would govern the element's own name. It then has to agree with the
    // namespace the element is in: an unprefixed element in u accepts xmlns set to u and refuses
    // v, and one in no namespace accepts only an empty URI.
    bool ownBinding = node_->ns ? StrEq(node_->ns->prefix, p) : p == nullptr;
    if (ownBinding) {
      const xmlChar* own = node_->ns ? node_->ns->href : BAD_CAST "";
      if (!StrEq(own, X(v)))
        Fail(E_INVALIDARG, L"the declaration %s=\"%s\" conflicts with the namespace of the element", name,
             value ? value : L"");
    }
    // Repeating an explicit declaration with the same URI does nothing. Another URI is refused, as
    // nodes may be bound to this record already.
    if (xmlNsPtr d = OwnDecl(node_, p, true)) {
      if (!StrEq(d->href, X(v))) Fail(E_INVALIDARG, L"%s is already declared on this element", name);
      return;
    }
    // An automatic declaration gives way to the explicit one; RemoveDecl first moves what was
    // bound to it to a floating record.
    if (xmlNsPtr automatic = OwnDecl(node_, p)) RemoveDecl(*tree_, node_, automatic);
    xmlNsPtr d = AddDecl(node_, X(v), p);
    if (ownBinding && node_->ns) node_->ns = d;
    return;
  }
  // An attribute that exists keeps its node and its place, so handles on it see the new value.
  if (xmlAttrPtr a = FindAttr(node_, q)) {
    SetAttrValue(a, v);
    return;
  }
  std::string prefix, local;
  SplitQName(q, prefix, local);
  xmlNsPtr ns = nullptr;
  if (!prefix.empty()) {
    // The prefix must be bound where the attribute is.
    const xmlChar* href = nullptr;
    if (prefix == "xml") href = XML_XML_NAMESPACE;
    // Climbs to the nearest element that declares the prefix or carries it in its own name. The
    // name counts as well because the writer provides a declaration for it there.
    for (xmlNodePtr e = node_; e && !href && e->type == XML_ELEMENT_NODE; e = e->parent) {
      if (xmlNsPtr d = OwnDecl(e, X(prefix))) href = d->href;
      else if (e->ns && StrEq(e->ns->prefix, X(prefix))) href = e->ns->href;
    }
    if (!href) Fail(E_INVALIDARG, L"the prefix of \"%s\" is not declared", name);
    ns = Floating(*tree_, X(prefix), href);
  }
  xmlAttrPtr a = Checked(xmlNewDocProp(tree_->doc, X(local), nullptr));
  // The attribute is not linked yet, so a failure has to free it here.
  try {
    SetAttrValue(a, v);
  } catch (...) {
    xmlFreeProp(a);
    throw;
  }
  a->ns = ns;
  xmlNodePtr an = reinterpret_cast<xmlNodePtr>(a);
  an->parent = node_;
  if (!node_->properties) {
    node_->properties = a;
  } else {
    // New attributes go to the end, so they are written in the order in which they were set.
    xmlAttrPtr last = node_->properties;
    while (last->next) last = last->next;
    last->next = a;
    a->prev = last;
  }
}

void CXMLElement::removeAttribute(const wchar_t* name) {
  CheckNode(*this, L"removeAttribute");
  if (!name) Fail(E_POINTER, L"removeAttribute: the name is missing");
  std::string q = WideToUtf8(name, std::wcslen(name));
  std::string prefix;
  if (IsDeclName(q, prefix)) {
    // Names bound to the declaration keep their prefix and URI as floating records, so the next
    // write may declare the same prefix again by itself.
    if (xmlNsPtr d = OwnDecl(node_, prefix.empty() ? nullptr : X(prefix), true)) RemoveDecl(*tree_, node_, d);
    return;
  }
  if (xmlAttrPtr a = FindAttr(node_, q)) {
    xmlNodePtr an = reinterpret_cast<xmlNodePtr>(a);
    Unlink(an);
    LocalizeNs(*tree_, an);
    // Kept as an orphan, since handles may still name it and setAttributeNode can put it on an
    // element again.
    tree_->orphans.insert(an);
  }
}

CXMLAttribute CXMLElement::getAttributeNode(const wchar_t* name) const {
  if (!node_ || !name) return CXMLAttribute();
  xmlAttrPtr a = FindAttr(node_, WideToUtf8(name, std::wcslen(name)));
  // A missing attribute comes here as null, which Node turns into an empty handle.
  return CXMLAccess::Node(tree_, reinterpret_cast<xmlNodePtr>(a));
}

CXMLAttribute CXMLElement::setAttributeNode(const CXMLAttribute& attribute) {
  CheckNode(*this, L"setAttributeNode");
  CheckNode(attribute, L"setAttributeNode");
  // An attribute from another tree comes back as a copy, so the original stays on its element.
  xmlNodePtr an = Adopt(tree_, attribute);
  xmlAttrPtr a = reinterpret_cast<xmlAttrPtr>(an);
  // Already on this element: nothing changes, and the empty handle says that nothing was replaced.
  if (an->parent == node_) return CXMLAttribute();
  if (an->parent) Fail(E_INVALIDARG, L"the attribute is in use on another element");
  std::string q = QName(a->name, a->ns);
  xmlAttrPtr old = FindAttr(node_, q);
  an->parent = node_;
  // The new attribute takes the exact place of one with the same prefix and name. The old one
  // becomes an orphan and is returned; when there was none, the result is an empty handle.
  if (old) {
    a->prev = old->prev;
    a->next = old->next;
    if (old->prev) old->prev->next = a;
    else node_->properties = a;
    if (old->next) old->next->prev = a;
    old->prev = old->next = nullptr;
    // The null parent marks the old attribute as detached, which is what the destructor goes by
    // when it frees orphans.
    old->parent = nullptr;
    xmlNodePtr on = reinterpret_cast<xmlNodePtr>(old);
    LocalizeNs(*tree_, on);
    tree_->orphans.insert(on);
  } else if (!node_->properties) {
    node_->properties = a;
  } else {
    xmlAttrPtr last = node_->properties;
    while (last->next) last = last->next;
    last->next = a;
    a->prev = last;
  }
  tree_->orphans.erase(an);
  return CXMLAccess::Node(tree_, reinterpret_cast<xmlNodePtr>(old));
}

CXMLAttributeList CXMLElement::GetAllAttributes() const {
  CXMLAttributeList list;
  if (!node_) return list;
  // Namespace declarations do not appear in the list, because they are not kept among the
  // properties.
  for (xmlAttrPtr a = node_->properties; a; a = a->next)
    list.emplace_back(W(QName(a->name, a->ns)), W(AttrValueUtf8(a)));
  return list;
}

CXMLElement CXMLElement::appendChild(const wchar_t* name) {
  CheckNode(*this, L"appendChild");
  // The null URI puts the element in no namespace even when its parent is in a default one; the
  // writer then adds an empty default declaration to it.
  xmlNodePtr n = NewElement(*tree_, name, nullptr);
  LinkLast(node_, n);
  tree_->orphans.erase(n);
  return CXMLAccess::Node(tree_, n);
}

CXMLElement CXMLElement::appendChild(const CXMLElement& element) {
  return CXMLNode::appendChild(static_cast<const CXMLNode&>(element));
}

void CXMLElement::appendCDATA(const wchar_t* text) {
  CheckNode(*this, L"appendCDATA");
  std::string v = TextUtf8(text, L"CDATA section");
  xmlNodePtr c = Checked(xmlNewCDataBlock(tree_->doc, X(v), static_cast<int>(v.size())));
  // Linked at once, so it needs no orphan entry. A second call adds a second section, and
  // GetCDATAText joins them.
  LinkLast(node_, c);
}

CString CXMLElement::GetCDATAText() const {
  if (!node_) return CString();
  std::string text;
  // Tells an empty section from none: the first gives empty text, the second falls back to
  // GetText.
  bool any = false;
  for (xmlNodePtr c = node_->children; c; c = c->next)
    if (c->type == XML_CDATA_SECTION_NODE) {
      any = true;
      if (c->content) text += C(c->content);
    }
  if (!any) return GetText();
  return W(text);
}

// ---------------------------------------------------------------------------
// CXMLDocument

CXMLDocument::CXMLDocument() : box_(std::make_shared<Box>()) {
  box_->tree = NewTree();
  // The link back lets ownerDocument find this box again from a node.
  box_->tree->box = box_;
}

CXMLDocument::CXMLDocument(std::shared_ptr<Box> box) : box_(std::move(box)) {}

std::shared_ptr<CXMLTree> CXMLDocument::Tree() const { return box_->tree; }

// Handles are equal when they share a box; two documents with the same content are not.
bool CXMLDocument::operator==(const CXMLDocument& other) const { return box_ == other.box_; }

namespace {

// Why a parse failed: the parser's reason and the line it stopped at.
struct ParseFailure {
  std::string reason;
  int line = 0;
};

// The failure of the parse running on this thread, while it runs.
thread_local ParseFailure* t_parseFailure = nullptr;

// None of the documents read here uses entities: a declaration stops the
// parse before anything could expand, whatever the entity holds.
void RefuseEntity(void* context, const xmlChar* name) {
  auto* ctxt = static_cast<xmlParserCtxtPtr>(context);
  // A reason noted earlier in the same parse is kept.
  if (t_parseFailure != nullptr && t_parseFailure->reason.empty()) {
    t_parseFailure->reason = std::string("the document declares the entity \"") + (name ? C(name) : "") +
                             "\"; entities are not read";
    t_parseFailure->line = ctxt != nullptr && ctxt->input != nullptr ? ctxt->input->line : 0;
  }
  // Ends the read. ParseBytes then refuses the document because a reason is set, even if libxml2
  // returns one.
  if (ctxt != nullptr) xmlStopParser(ctxt);
}

void RefuseEntityDecl(void* context, const xmlChar* name, int, const xmlChar*, const xmlChar*, xmlChar*) {
  RefuseEntity(context, name);
}

void RefuseUnparsedEntityDecl(void* context, const xmlChar* name, const xmlChar*, const xmlChar*, const xmlChar*) {
  RefuseEntity(context, name);
}

// The parser's message on one line, without its line feed.
std::string OneLine(const char* message) {
  std::string text = message != nullptr ? message : "";
  const std::size_t end = text.find_first_of("\r\n");
  if (end != std::string::npos) text.resize(end);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The first error of the parse is its reason: later ones follow from it.
void KeepFirstError(void*, xmlErrorPtr error) {
  // Warnings are let through. A recoverable error is not: the reason noted here makes ParseBytes
  // refuse the document.
  if (t_parseFailure == nullptr || error == nullptr || error->level < XML_ERR_ERROR) return;
  if (!t_parseFailure->reason.empty()) return;
  t_parseFailure->reason = OneLine(error->message);
  t_parseFailure->line = error->line;
}

// Parses bytes; returns the document when it is well-formed with
// well-formed namespaces and declares no entity, else null with the reason.
xmlDocPtr ParseBytes(const char* data, std::size_t size, const char* encoding, int extraOptions,
                     ParseFailure& failure) {
  QuietLibxml();
  failure = ParseFailure();
  // xmlCtxtReadMemory takes the size as an int, so a larger one is turned away before the cast.
  if (size > static_cast<std::size_t>(INT32_MAX)) {
    failure.reason = "the document is too large";
    return nullptr;
  }
  xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
  if (!ctxt) Fail(E_OUTOFMEMORY, L"the XML library could not create a parser");
  if (ctxt->sax != nullptr) {
    ctxt->sax->entityDecl = RefuseEntityDecl;
    ctxt->sax->unparsedEntityDecl = RefuseUnparsedEntityDecl;
    ctxt->sax->serror = KeepFirstError;
  }
  // NOBLANKS leaves out only blank text that the parser judges ignorable; DropBlankText removes
  // the rest when the document is installed.
  int options = XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_COMPACT |
                extraOptions;
  // Points this thread's callbacks at failure for the length of the call only, since the record
  // belongs to the caller.
  t_parseFailure = &failure;
  xmlDocPtr doc = xmlCtxtReadMemory(ctxt, data, static_cast<int>(size), nullptr, encoding, options);
  t_parseFailure = nullptr;
  // Being well-formed is not enough: the namespaces have to be in order too, and no callback may
  // have noted a reason.
  bool ok = doc && ctxt->wellFormed && ctxt->nsWellFormed && failure.reason.empty();
  if (!ok && failure.reason.empty()) {
    // No callback noted anything, so the parser's last error is used, and a general text if there
    // is none.
    const xmlError* error = xmlCtxtGetLastError(ctxt);
    if (error != nullptr && error->code != XML_ERR_OK) {
      failure.reason = OneLine(error->message);
      failure.line = error->line;
    }
    if (failure.reason.empty()) failure.reason = "the text is not well-formed XML";
  }
  xmlFreeParserCtxt(ctxt);
  if (!ok) {
    if (doc) xmlFreeDoc(doc);
    return nullptr;
  }
  return doc;
}

}  // namespace

namespace {

// Makes a parsed document (or, when parsing failed, an empty one) the
// content of a document slot, keeping its properties.
bool InstallParsed(std::shared_ptr<CXMLTree>& slot, xmlDocPtr doc, const std::string_view* declaredText) {
  // The slot is replaced only at the end. Node handles keep the old tree alive beyond that, and
  // after a failed parse the slot holds an empty document.
  std::shared_ptr<CXMLTree> old = slot;
  std::shared_ptr<CXMLTree> t;
  if (!doc) {
    t = NewTree();
  } else {
    try {
      t = NewTree(doc);
    } catch (...) {
      xmlFreeDoc(doc);
      throw;
    }
    DropBlankText(doc);
    // libxml2 sets standalone to -1 when there is no declaration and to -2 when there is one that
    // does not mention it, so -2 counts as declared.
    t->hasDecl = doc->standalone != -1;
    if (t->hasDecl && declaredText) {
      // Text given as decoded text: the declaration is kept as written.
      std::size_t end = declaredText->find("?>");
      try {
        // Skips the 5 characters that open the declaration and stops before its end mark. With one
        // blank and version="1.0" as its data, the mark is at 19 and 14 characters are passed on.
        ParseDeclaration(std::string(declaredText->substr(5, end == std::string_view::npos ? 0 : end - 5)), *t);
      } catch (const CXMLException&) {
        t->hasDecl = true;  // accepted by the parser: keep the version it read
      }
    } else if (t->hasDecl) {
      t->declVersion = doc->version ? C(doc->version) : "1.0";
      t->declEncoding = doc->encoding ? C(doc->encoding) : "";
      if (doc->standalone == 1) t->declStandalone = "yes";
      else if (doc->standalone == 0) t->declStandalone = "no";
    }
  }
  if (old) CarryProperties(*old, *t);
  slot = t;
  return doc != nullptr;
}

// Parses UTF-8 text into a document slot, with the reason and line of a failure.
bool LoadUtf8Text(std::shared_ptr<CXMLTree>& slot, CString& parseError, int& parseErrorLine, std::string_view utf8) {
  // The text is decoded already: whatever encoding it declares is not applied.
  ParseFailure failure;
  xmlDocPtr doc = ParseBytes(utf8.data(), utf8.size(), "UTF-8", XML_PARSE_IGNORE_ENC, failure);
  parseError = W(failure.reason);
  parseErrorLine = failure.line;
  // After a failure no text is passed on, as the empty tree has no declaration to read.
  return InstallParsed(slot, doc, doc ? &utf8 : nullptr);
}

}  // namespace

void CXMLDocument::InitializeParser() {
  static std::once_flag once;
  // A caller that arrives while the first one is still at work waits here until it has finished.
  std::call_once(once, [] {
    xmlInitParser();
    // The parser makes some of its process-wide state on its first read:
    // one small read here, so that the threads started after it find it made.
    static const char kDocument[] = "<a/>";
    if (xmlDocPtr doc = xmlReadMemory(kDocument, sizeof kDocument - 1, nullptr, nullptr, XML_PARSE_NONET))
      xmlFreeDoc(doc);
  });
}

bool CXMLDocument::loadXML(const wchar_t* text) {
  bool ok;
  if (text) {
    std::size_t n = std::wcslen(text);
    // A byte-order mark is dropped, because InstallParsed counts on the declaration beginning at
    // the first character.
    if (n && text[0] == 0xFEFF) {
      ++text;
      --n;
    }
    const std::string utf8 = WideToUtf8(text, n);
    ok = LoadUtf8Text(box_->tree, box_->parseError, box_->parseErrorLine, utf8);
  } else {
    box_->parseError = L"no text";
    box_->parseErrorLine = 0;
    ok = InstallParsed(box_->tree, nullptr, nullptr);
  }
  // The load has put a new tree into the box, so the tree's link back has to be set again.
  box_->tree->box = box_;
  return ok;
}

bool CXMLDocument::loadUtf8(const char* bytes, std::size_t length) {
  // Missing bytes are treated like missing text: the document becomes empty and the error reads
  // "no text".
  if (!bytes) return loadXML(nullptr);
  if (length >= 3 && std::memcmp(bytes, "\xEF\xBB\xBF", 3) == 0) {
    bytes += 3;
    length -= 3;
  }
  const bool ok = LoadUtf8Text(box_->tree, box_->parseError, box_->parseErrorLine, std::string_view(bytes, length));
  box_->tree->box = box_;
  return ok;
}

bool CXMLDocument::load(const wchar_t* path) {
  xmlDocPtr doc = nullptr;
  // Set in advance, so that each way out before the parse reports it. Once the file has been read,
  // the reason of the parse replaces it, and that is empty after a success.
  box_->parseError = L"the file cannot be read";
  box_->parseErrorLine = 0;
  if (path) {
    std::string p = WideToUtf8(path, std::wcslen(path));
    if (FILE* f = std::fopen(p.c_str(), "rb")) {
      std::string bytes;
      char buf[65536];
      std::size_t got;
      while ((got = std::fread(buf, 1, sizeof(buf), f)) > 0) bytes.append(buf, got);
      bool readError = std::ferror(f) != 0;
      std::fclose(f);
      if (!readError) {
        ParseFailure failure;
        // No encoding is passed, so the parser goes by the byte-order mark or the declaration in
        // the file.
        doc = ParseBytes(bytes.data(), bytes.size(), nullptr, 0, failure);
        box_->parseError = W(failure.reason);
        box_->parseErrorLine = failure.line;
      }
    }
  }
  bool ok = InstallParsed(box_->tree, doc, nullptr);
  box_->tree->box = box_;
  return ok;
}

CString CXMLDocument::GetParseError() const { return box_->parseError; }

int CXMLDocument::GetParseErrorLine() const { return box_->parseErrorLine; }

void CXMLDocument::save(const wchar_t* path) const {
  if (!path) Fail(E_POINTER, L"save: the path is missing");
  CXMLTree& t = *Tree();
  QuietLibxml();
  // The bytes have to agree with the encoding that the written declaration names; where it names
  // none, or there is no declaration, they are UTF-8.
  const char* encoding = t.hasDecl && !t.declEncoding.empty() ? t.declEncoding.c_str() : "UTF-8";
  std::string bytes = DocumentText(t, encoding, false);
  const std::string p = WideToUtf8(path, std::wcslen(path));
  // Whole or not at all: an earlier file stays until the new one is complete.
  COutputFile file;
  if (!(file.Open(p) && file.Write(bytes) && file.Commit())) Fail(E_FAIL, L"%S", file.Reason().c_str());
}

namespace {

void CollectSchemaMessage(void* sink, xmlErrorPtr error) {
  if (!sink || !error || !error->message) return;
  std::string& out = *static_cast<std::string*>(sink);
  out += "line " + std::to_string(error->line) + ": " + error->message;
  // A line feed is added only when the message does not end in one, so each message takes a line
  // of its own.
  if (out.empty() || out.back() != '\n') out += '\n';
}

}  // namespace

bool CXMLDocument::ValidateWithSchema(const wchar_t* schemaPath, CString* errors) const {
  std::string messages;
  bool valid = false;
  const std::string path = schemaPath ? WideToUtf8(schemaPath, std::wcslen(schemaPath)) : std::string();
  // Validation runs on a copy read back from the written form. There the namespaces have their
  // declarations, and the line numbers in the messages refer to that text and not to a file the
  // document came from.
  const std::string text = DocumentText(*Tree(), "UTF-8", false);
  QuietLibxml();
  xmlSchemaParserCtxtPtr parser = path.empty() ? nullptr : xmlSchemaNewParserCtxt(path.c_str());
  xmlSchemaPtr schema = nullptr;
  if (parser) {
    xmlSchemaSetParserStructuredErrors(parser, CollectSchemaMessage, &messages);
    schema = xmlSchemaParse(parser);
  }
  xmlDocPtr copy = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, "UTF-8", XML_PARSE_NONET);
  // valid stays false when the schema or the copy is missing, so a schema that cannot be read
  // counts as a failed validation.
  if (!schema) {
    messages += "the schema cannot be read\n";
  } else if (!copy) {
    messages += "the document cannot be read back\n";
  } else if (xmlSchemaValidCtxtPtr validator = xmlSchemaNewValidCtxt(schema)) {
    xmlSchemaSetValidStructuredErrors(validator, CollectSchemaMessage, &messages);
    // Only 0 means valid; errors in the document and failures inside the validator give other
    // values.
    valid = xmlSchemaValidateDoc(validator, copy) == 0;
    xmlSchemaFreeValidCtxt(validator);
  }
  if (copy) xmlFreeDoc(copy);
  if (schema) xmlSchemaFree(schema);
  if (parser) xmlSchemaFreeParserCtxt(parser);
  QuietLibxml();
  if (errors) *errors = Utf8ToWide(messages.data(), messages.size()).c_str();
  return valid;
}

CXMLElement CXMLDocument::getDocumentElement() const {
  auto t = Tree();
  // Without a root element the search gives null, and the result is an empty handle.
  return CXMLAccess::Node(t, RootElement(t->doc));
}

CXMLElement CXMLDocument::appendChild(const wchar_t* name) {
  auto t = Tree();
  // Tested before the element is made, so a refused call leaves no new orphan in the tree.
  if (RootElement(t->doc)) Fail(E_INVALIDARG, L"a document has only one root element");
  xmlNodePtr n = NewElement(*t, name, nullptr);
  LinkLast(reinterpret_cast<xmlNodePtr>(t->doc), n);
  t->orphans.erase(n);
  return CXMLAccess::Node(t, n);
}

// Goes through the document node, so the rules of InsertChild for the document level apply, the
// one for the XML declaration included.
CXMLNode CXMLDocument::appendChild(const CXMLNode& node) { return GetDocumentNode().appendChild(node); }

CXMLNode CXMLDocument::removeChild(const CXMLNode& node) { return GetDocumentNode().removeChild(node); }

CXMLElement CXMLDocument::createElement(const wchar_t* name) {
  auto t = Tree();
  return CXMLAccess::Node(t, NewElement(*t, name, nullptr));
}

CXMLNode CXMLDocument::createNode(int type, const wchar_t* name, const wchar_t* namespaceURI) {
  auto t = Tree();
  switch (type) {
    case XMLNODE_ELEMENT:
      // A null URI is turned into "", so a prefixed name without a URI is refused here, while
      // createElement keeps such a name as written.
      return CXMLAccess::Node(t, NewElement(*t, name, namespaceURI ? namespaceURI : L""));
    case XMLNODE_ATTRIBUTE: {
      std::string q = NameUtf8(name);
      std::string prefix, local, declPrefix;
      // Such a name would end up among the attributes, whereas the lookups and the writer expect
      // declarations in nsDef.
      if (IsDeclName(q, declPrefix))
        Fail(E_INVALIDARG, L"namespace declarations are set with setAttribute, not created as nodes");
      SplitQName(q, prefix, local);
      std::string uri = TextUtf8(namespaceURI, L"namespace URI");
      if (uri.empty() && !prefix.empty())
        Fail(E_INVALIDARG, L"the prefixed name \"%s\" needs a namespace URI", name);
      xmlAttrPtr a = Checked(xmlNewDocProp(t->doc, X(local), nullptr));
      if (!uri.empty()) {
        try {
          a->ns = Floating(*t, prefix.empty() ? nullptr : X(prefix), X(uri));
        } catch (...) {
          xmlFreeProp(a);
          throw;
        }
      }
      xmlNodePtr an = reinterpret_cast<xmlNodePtr>(a);
      t->orphans.insert(an);
      return CXMLAccess::Node(t, an);
    }
    // For this type and the next two the name is ignored and the node starts out empty; the caller
    // fills it with SetNodeValue.
    case XMLNODE_TEXT: return createTextNode(L"");
    case XMLNODE_CDATA_SECTION: return createCDATASection(L"");
    case XMLNODE_COMMENT: return createComment(L"");
    case XMLNODE_PROCESSING_INSTRUCTION: return createProcessingInstruction(name, L"");
    default: Fail(E_INVALIDARG, L"createNode: node type %d is not supported", type);
  }
}

// With an empty URI, createNode refuses a name that has a prefix.
CXMLAttribute CXMLDocument::createAttribute(const wchar_t* name) { return createNode(XMLNODE_ATTRIBUTE, name, L""); }

CXMLNode CXMLDocument::createTextNode(const wchar_t* text) {
  auto t = Tree();
  std::string v = TextUtf8(text, L"text node");
  xmlNodePtr n = Checked(xmlNewDocText(t->doc, X(v)));
  t->orphans.insert(n);
  return CXMLAccess::Node(t, n);
}

CXMLNode CXMLDocument::createCDATASection(const wchar_t* text) {
  auto t = Tree();
  std::string v = TextUtf8(text, L"CDATA section");
  xmlNodePtr n = Checked(xmlNewCDataBlock(t->doc, X(v), static_cast<int>(v.size())));
  t->orphans.insert(n);
  return CXMLAccess::Node(t, n);
}

CXMLNode CXMLDocument::createComment(const wchar_t* text) {
  auto t = Tree();
  xmlNodePtr n = Checked(xmlNewDocComment(t->doc, BAD_CAST ""));
  // Entered before the text is set: if SetNodeValue refuses the text, the tree still owns the
  // empty comment and frees it in the end.
  t->orphans.insert(n);
  CXMLNode h = CXMLAccess::Node(t, n);
  h.SetNodeValue(text);
  return h;
}

CXMLNode CXMLDocument::createProcessingInstruction(const wchar_t* target, const wchar_t* data) {
  auto t = Tree();
  std::string name = NameUtf8(target);
  // NameUtf8 lets one colon pass, which the target of an instruction may not have.
  if (name.find(':') != std::string::npos) Fail(E_INVALIDARG, L"\"%s\" is not a valid instruction target", target);
  std::string v = TextUtf8(data, L"processing instruction");
  if (v.find("?>") != std::string::npos) Fail(E_INVALIDARG, L"a processing instruction cannot hold \"?>\"");
  xmlNodePtr n = Checked(xmlNewDocPI(t->doc, X(name), v.empty() ? nullptr : X(v)));
  t->orphans.insert(n);
  return CXMLAccess::Node(t, n);
}

CXMLNode CXMLDocument::importNode(const CXMLNode& node, bool deep) {
  CheckNode(node, L"importNode");
  auto t = Tree();
  if (CXMLAccess::Raw(node)->type == XML_DOCUMENT_NODE) Fail(E_INVALIDARG, L"a document cannot be imported");
  // Copies even a node of this very tree, unlike appendChild, which would move it. The copy stays
  // detached until it is inserted.
  xmlNodePtr copy = CopyNode(*t, CXMLAccess::Raw(node), deep);
  if (!copy) Fail(E_INVALIDARG, L"a node of this type cannot be imported");
  t->orphans.insert(copy);
  return CXMLAccess::Node(t, copy);
}

CXMLElementList CXMLDocument::selectNodes(const wchar_t* path) const { return GetDocumentNode().selectNodes(path); }

CXMLElement CXMLDocument::selectSingleNode(const wchar_t* path) const {
  return GetDocumentNode().selectSingleNode(path);
}

void CXMLDocument::setProperty(const wchar_t* name, const wchar_t* value) {
  if (!name) Fail(E_POINTER, L"setProperty: the name is missing");
  std::wstring n = name;
  std::wstring v = value ? value : L"";
  if (n == L"SelectionLanguage") {
    if (v != L"XPath") Fail(E_INVALIDARG, L"only the selection language XPath is supported");
    // Accepted without any effect, since XPath is the one language there is.
    return;
  }
  if (n != L"SelectionNamespaces") Fail(E_INVALIDARG, L"unknown document property \"%s\"", name);
  // Gathered apart and stored only after the whole text has been read, so a malformed list leaves
  // the old bindings in force.
  std::vector<std::pair<std::string, std::string>> bindings;
  std::string s = WideToUtf8(v.c_str(), v.size());
  std::size_t i = 0;
  auto skip = [&] {
    while (i < s.size() && IsXmlSpaceChar(static_cast<xmlChar>(s[i]))) ++i;
  };
  skip();
  while (i < s.size()) {
    // Each round reads one binding: from xmlns:p='u' xmlns:q="v" come the pairs p, u and q, v.
    // Blanks around the equals sign are allowed, and the closing quote has to match the opening
    // one.
    std::size_t eq = s.find('=', i);
    if (eq == std::string::npos) Fail(E_INVALIDARG, L"malformed SelectionNamespaces \"%s\"", v.c_str());
    std::string attr = s.substr(i, eq - i);
    while (!attr.empty() && IsXmlSpaceChar(static_cast<xmlChar>(attr.back()))) attr.pop_back();
    i = eq + 1;
    skip();
    if (i >= s.size() || (s[i] != '\'' && s[i] != '"'))
      Fail(E_INVALIDARG, L"malformed SelectionNamespaces \"%s\"", v.c_str());
    char q = s[i++];
    std::size_t end = s.find(q, i);
    if (end == std::string::npos) Fail(E_INVALIDARG, L"malformed SelectionNamespaces \"%s\"", v.c_str());
    std::string uri = s.substr(i, end - i);
    i = end + 1;
    skip();
    std::string prefix;
    if (!IsDeclName(attr, prefix)) Fail(E_INVALIDARG, L"malformed SelectionNamespaces \"%s\"", v.c_str());
    if (prefix.empty()) continue;  // a default namespace has no meaning in XPath 1.0
    if (xmlValidateNCName(X(prefix), 0) != 0 || uri.empty())
      Fail(E_INVALIDARG, L"malformed SelectionNamespaces \"%s\"", v.c_str());
    bindings.emplace_back(prefix, uri);
  }
  CXMLTree& t = *Tree();
  t.selectionNamespaces = v;
  t.bindings = std::move(bindings);
  // Has to follow the assignment, because it reads the new bindings from the tree. The list
  // replaces the earlier one and does not add to it.
  RegisterBindings(t);
}

CString CXMLDocument::getProperty(const wchar_t* name) const {
  if (!name) Fail(E_POINTER, L"getProperty: the name is missing");
  std::wstring n = name;
  if (n == L"SelectionLanguage") return L"XPath";
  // Returns the text as it was set; it is not put together again from the bindings.
  if (n == L"SelectionNamespaces") return CString(Tree()->selectionNamespaces);
  Fail(E_INVALIDARG, L"unknown document property \"%s\"", name);
}

CString CXMLDocument::GetXML(bool indent) const {
  QuietLibxml();
  return W(DocumentText(*Tree(), "UTF-8", indent));
}

// True after loading text that has a declaration, and also once an instruction named xml has been
// appended to the document.
bool CXMLDocument::HasXMLDeclaration() const { return Tree()->hasDecl; }

CXMLNode CXMLDocument::GetDocumentNode() const {
  auto t = Tree();
  // The document record starts with the same fields as a node and has a type of its own, so it can
  // stand in a node handle. Fields beyond the common ones must not be read through it.
  return CXMLAccess::Node(t, reinterpret_cast<xmlNodePtr>(t->doc));
}
