#include "exchange/LibGeneratorUtils.h"

#include <cstddef>
#include <utility>
#include <vector>

#include "platform/Support.h"

namespace {

// The generator's own attributes, in the order they are taken off.
const wchar_t* const kGeneratorAttributes[] = {
    L"genHidden", L"genCrypted", L"genCryptedChildren", L"password", L"ROPassword", L"libGeneration",
    L"headerGeneration",
};

bool IsFolder(const CXMLElement& element) { return element.GetNodeName() == L"folder"; }

// The element children of an element, in document order.
std::vector<CXMLElement> ChildElements(const CXMLElement& element) {
  std::vector<CXMLElement> children;
  for (CXMLNode node = element.getFirstChild(); !node.empty(); node = node.getNextSibling()) {
    if (node.nodeType() == XMLNODE_ELEMENT) children.emplace_back(node);
  }
  return children;
}

// Empty: every element child is a hidden item (no folder, "genHidden"
// true). Text and comments neither keep the element nor count as items.
bool HoldsOnlyHiddenItems(const CXMLElement& element) {
  for (CXMLNode node = element.getFirstChild(); !node.empty(); node = node.getNextSibling()) {
    if (node.nodeType() != XMLNODE_ELEMENT) continue;
    const CXMLElement child(node);
    if (IsFolder(child) || !IsTrueText(child.getAttribute(L"genHidden").GetString())) return false;
  }
  return true;
}

void RemoveFromParent(CXMLElement& element) {
  CXMLNode parent = element.getParentNode();
  if (!parent.empty()) parent.removeChild(element);
}

}  // namespace

void CLibGeneratorUtils::CleanXML(CXMLElement element) {
  if (element.empty()) return;
  // Depth first without recursion: a deep tree cannot exhaust the stack.
  std::vector<CXMLElement> pending{element};
  while (!pending.empty()) {
    CXMLElement current = std::move(pending.back());
    pending.pop_back();
    for (const wchar_t* name : kGeneratorAttributes) current.removeAttribute(name);
    for (CXMLNode node = current.getFirstChild(); !node.empty(); node = node.getNextSibling()) {
      if (node.nodeType() == XMLNODE_ELEMENT) pending.emplace_back(node);
    }
  }
}

void CLibGeneratorUtils::RemoveEmptyFoldersRecursive(CXMLElement& element, bool keep) {
  if (element.empty()) return;
  // The folders below the element, each listed after every folder inside
  // it, so that an inner folder is judged (and perhaps removed) before the
  // folder that holds it. Built without recursion, for deep trees.
  std::vector<CXMLElement> postOrder;
  std::vector<std::pair<CXMLElement, bool>> stack{{element, false}};
  while (!stack.empty()) {
    auto [current, expanded] = stack.back();
    stack.pop_back();
    if (expanded) {
      postOrder.push_back(current);
      continue;
    }
    stack.emplace_back(current, true);
    const std::vector<CXMLElement> children = ChildElements(current);
    for (std::size_t i = children.size(); i-- > 0;) {
      if (IsFolder(children[i])) stack.emplace_back(children[i], false);
    }
  }
  // The last entry is the element itself.
  for (std::size_t i = 0; i + 1 < postOrder.size(); ++i) {
    if (HoldsOnlyHiddenItems(postOrder[i])) RemoveFromParent(postOrder[i]);
  }
  if (!keep && HoldsOnlyHiddenItems(element)) RemoveFromParent(element);
}
