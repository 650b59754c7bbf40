// Graphical bodies: the conversion of FBD, LD and SFC bodies between their
// XML form and their legacy text form, and the split of the layout of FBD and
// SFC bodies (network sizes, object positions and sizes, connection
// segments) out of a unit's XML element into a layout document of its own,
// with the merge that puts it back.
//
// The layout document mirrors the body: its root is named like the unit's
// element, holds one "sourceCode" with the body root, and under it one
// element per child of the body root, in order. Networks are matched by
// position and "order", their objects by position and "id", SFC step and
// transition bodies by position and "name"; those keys stay in both
// documents, everything else of the layout stands in the layout document
// only.

#include <memory>
#include <utility>
#include <vector>

#include "core/PlcProgram.h"
#include "exchange/PlcSource.h"
#include "fbd/PlcFBDCode.h"
#include "platform/ProgramError.h"
#include "platform/XMLDocument.h"
#include "sfc/PlcSFCCode.h"

namespace {

const char kSource[] = "PlcSource";

// The attributes of a network object that belong to the layout.
const wchar_t* const kObjectLayout[] = {L"x", L"y", L"width", L"imgwidth", L"imgheight"};
// Those of a network itself.
const wchar_t* const kNetworkLayout[] = {L"width", L"height"};

void Report(int line, const wchar_t* format, const CString& detail) {
  CString text;
  text.Format(format, detail.GetString());
  ProgramError(kSource, line, text.GetString());
}

std::vector<CXMLElement> ElementChildren(const CXMLNode& node) {
  std::vector<CXMLElement> children;
  for (CXMLNode child = node.getFirstChild(); !child.empty(); child = child.getNextSibling())
    if (child.nodeType() == XMLNODE_ELEMENT) children.emplace_back(child);
  return children;
}

CXMLElement FirstElementChild(const CXMLNode& node) {
  for (CXMLNode child = node.getFirstChild(); !child.empty(); child = child.getNextSibling())
    if (child.nodeType() == XMLNODE_ELEMENT) return CXMLElement(child);
  return CXMLElement();
}

bool IsLayoutBodyType(const CString& type) { return type == L"FBD" || type == L"SFC"; }

bool IsBodyList(const CString& name) { return name == L"steps" || name == L"transitions"; }

void CopyAttribute(const CXMLElement& from, CXMLElement& to, const wchar_t* name) {
  if (from.HasAttribute(name)) to.setAttribute(name, from.getAttribute(name));
}

// What the split takes out of the unit's document once the layout document
// is complete: nothing leaves the unit's document before then.
struct LayoutRemoval {
  std::vector<std::pair<CXMLElement, const wchar_t*>> attributes;
  std::vector<std::pair<CXMLElement, CXMLElement>> segments;  // connection, segment

  void Apply() {
    for (auto& [element, name] : attributes) element.removeAttribute(name);
    for (auto& [connection, segment] : segments) connection.removeChild(segment);
  }
};

void MoveAttribute(const CXMLElement& from, CXMLElement& to, const wchar_t* name, LayoutRemoval& removal) {
  if (!from.HasAttribute(name)) return;
  to.setAttribute(name, from.getAttribute(name));
  removal.attributes.emplace_back(from, name);
}

// ---------------------------------------------------------------------------
// Split

// Whether the split can take the "sourceCode" element, nested bodies
// included. Checked before anything moves, so that a split that fails leaves
// the unit's document as it was.
bool CanSplit(const CXMLElement& sourceCode) {
  if (sourceCode.empty() || sourceCode.GetNodeName() != L"sourceCode") {
    ProgramError(kSource, __LINE__, L"the layout split needs a \"sourceCode\" element");
    return false;
  }
  const CString type = sourceCode.getAttribute(L"type");
  if (!IsLayoutBodyType(type)) {
    Report(__LINE__, L"the layout of a body of type \"%s\" is not split", type);
    return false;
  }
  const CXMLElement root = FirstElementChild(sourceCode);
  if (root.empty()) {
    ProgramError(kSource, __LINE__, L"the body to split has no root element");
    return false;
  }
  for (const CXMLElement& child : ElementChildren(root)) {
    if (!IsBodyList(child.GetNodeName())) continue;
    for (const CXMLElement& item : ElementChildren(child)) {
      const CXMLElement first = FirstElementChild(item);
      if (!first.empty() && IsLayoutBodyType(first.getAttribute(L"type")) && !CanSplit(first)) return false;
    }
  }
  return true;
}

void SplitNetwork(const CXMLElement& network, CXMLElement& layout, LayoutRemoval& removal) {
  CopyAttribute(network, layout, L"order");
  for (const wchar_t* name : kNetworkLayout) MoveAttribute(network, layout, name, removal);
  for (const CXMLElement& object : ElementChildren(network)) {
    CXMLElement item = layout.appendChild(object.GetNodeName().GetString());
    CopyAttribute(object, item, L"id");
    for (const wchar_t* name : kObjectLayout) MoveAttribute(object, item, name, removal);
    if (object.GetNodeName() != L"conn") continue;
    for (const CXMLElement& segment : ElementChildren(object)) {
      if (segment.GetNodeName() != L"segment") continue;
      item.appendChild(segment);  // a copy: the segment belongs to the unit's document
      removal.segments.emplace_back(object, segment);
    }
  }
}

// Splits a "sourceCode" element that CanSplit accepted into parent.
void SplitSourceCode(const CXMLElement& sourceCode, CXMLElement& parent, LayoutRemoval& removal) {
  CXMLElement layout = parent.appendChild(L"sourceCode");
  layout.setAttribute(L"type", sourceCode.getAttribute(L"type"));
  const CXMLElement root = FirstElementChild(sourceCode);
  CXMLElement layoutRoot = layout.appendChild(root.GetNodeName().GetString());
  for (const CXMLElement& child : ElementChildren(root)) {
    const CString name = child.GetNodeName();
    CXMLElement mirror = layoutRoot.appendChild(name.GetString());
    if (name == L"network") {
      SplitNetwork(child, mirror, removal);
    } else if (IsBodyList(name)) {
      for (const CXMLElement& item : ElementChildren(child)) {
        CXMLElement entry = mirror.appendChild(item.GetNodeName().GetString());
        CopyAttribute(item, entry, L"name");
        const CXMLElement first = FirstElementChild(item);
        if (!first.empty() && IsLayoutBodyType(first.getAttribute(L"type"))) SplitSourceCode(first, entry, removal);
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Merge

// One element of the layout onto its body element: equal names, "id" and
// "order" (absent counts as empty), then every attribute of the layout set
// on the body element.
bool MergeElementPair(const CXMLElement& layout, CXMLElement& body) {
  if (layout.GetNodeName() != body.GetNodeName() || layout.getAttribute(L"id") != body.getAttribute(L"id") ||
      layout.getAttribute(L"order") != body.getAttribute(L"order")) {
    CString what;
    what.Format(L"%s \"%s\"", layout.GetNodeName().GetString(), layout.getAttribute(L"id").GetString());
    Report(__LINE__, L"the layout of %s does not match the body", what);
    return false;
  }
  for (const auto& [name, value] : layout.GetAllAttributes()) body.setAttribute(name.GetString(), value);
  return true;
}

bool MergeNetwork(const CXMLElement& layout, CXMLElement& network) {
  if (layout.GetNodeName() != L"network") {
    ProgramError(kSource, __LINE__, L"the layout holds no network here");
    return false;
  }
  if (!MergeElementPair(layout, network)) return false;
  const std::vector<CXMLElement> layoutObjects = ElementChildren(layout);
  std::vector<CXMLElement> objects = ElementChildren(network);
  if (layoutObjects.size() != objects.size()) {
    Report(__LINE__, L"the layout of network \"%s\" holds another number of objects", network.getAttribute(L"order"));
    return false;
  }
  for (std::size_t i = 0; i < objects.size(); ++i) {
    if (!MergeElementPair(layoutObjects[i], objects[i])) {
      Report(__LINE__, L"the objects of network \"%s\" do not match its layout", network.getAttribute(L"order"));
      return false;
    }
    if (layoutObjects[i].GetNodeName() != L"conn") continue;
    // The segments go before the connection's other children, in their order.
    const CXMLNode before = objects[i].getFirstChild();
    for (const CXMLElement& segment : ElementChildren(layoutObjects[i])) {
      if (segment.GetNodeName() != L"segment") continue;
      if (before.empty())
        objects[i].appendChild(segment);
      else
        objects[i].insertBefore(segment, before);
    }
  }
  return true;
}

// Merges the layout "sourceCode" into the body's. A network or nested body
// that does not match is reported and the others are merged all the same;
// the result is then false.
bool MergeSourceCode(const CXMLElement& layout, CXMLElement& body) {
  if (layout.GetNodeName() != L"sourceCode" || body.GetNodeName() != L"sourceCode" ||
      layout.getAttribute(L"type") != body.getAttribute(L"type")) {
    ProgramError(kSource, __LINE__, L"the layout and the body are not bodies of one type");
    return false;
  }
  const CXMLElement layoutRoot = FirstElementChild(layout);
  if (layoutRoot.empty()) return false;
  const CXMLElement root = FirstElementChild(body);
  if (root.empty()) {
    ProgramError(kSource, __LINE__, L"the body to merge into has no root element");
    return false;
  }
  const std::vector<CXMLElement> layoutChildren = ElementChildren(layoutRoot);
  std::vector<CXMLElement> children = ElementChildren(root);
  if (layoutChildren.size() != children.size()) {
    ProgramError(kSource, __LINE__, L"the layout and the body hold another number of parts");
    return false;
  }
  bool merged = true;
  for (std::size_t i = 0; i < children.size(); ++i) {
    const CXMLElement& part = layoutChildren[i];
    const CString name = part.GetNodeName();
    if (name == L"network") {
      if (!MergeNetwork(part, children[i])) merged = false;
      continue;
    }
    if (!IsBodyList(name)) {
      // The split keeps nothing of the other parts: they need only match.
      if (children[i].GetNodeName() != name) {
        Report(__LINE__, L"the layout part \"%s\" does not match the body", name);
        return false;
      }
      continue;
    }
    const std::vector<CXMLElement> layoutItems = ElementChildren(part);
    std::vector<CXMLElement> items = ElementChildren(children[i]);
    if (children[i].GetNodeName() != name || layoutItems.size() != items.size()) {
      Report(__LINE__, L"the layout of the \"%s\" does not match the body", name);
      return false;
    }
    for (std::size_t k = 0; k < items.size(); ++k) {
      if (layoutItems[k].GetNodeName() != items[k].GetNodeName() ||
          layoutItems[k].getAttribute(L"name") != items[k].getAttribute(L"name")) {
        Report(__LINE__, L"the layout of body \"%s\" does not match the chart", layoutItems[k].getAttribute(L"name"));
        return false;
      }
      const CXMLElement nested = FirstElementChild(layoutItems[k]);
      if (nested.empty()) continue;
      CXMLElement target = FirstElementChild(items[k]);
      if (!MergeSourceCode(nested, target)) merged = false;
    }
  }
  return merged;
}

}  // namespace

bool CPlcSource::XMLSplitGraphicalInfo(CXMLDocument& unitDoc, CXMLDocument& layoutDoc) {
  const CXMLElement unitRoot = unitDoc.getDocumentElement();
  if (unitRoot.empty()) {
    ProgramError(kSource, __LINE__, L"the unit document to split is empty");
    return false;
  }
  if (!layoutDoc.getDocumentElement().empty()) {
    ProgramError(kSource, __LINE__, L"the layout document is not empty");
    return false;
  }
  const CXMLElement sourceCode = unitRoot.selectSingleNode(L"sourceCode");
  if (!CanSplit(sourceCode)) return false;
  LayoutRemoval removal;
  CXMLElement layoutRoot = layoutDoc.appendChild(unitRoot.GetNodeName().GetString());
  CopyAttribute(unitRoot, layoutRoot, L"name");
  SplitSourceCode(sourceCode, layoutRoot, removal);
  removal.Apply();
  return true;
}

bool CPlcSource::XMLMergeGraphicalInfo(CXMLElement& unitElement, const wchar_t* layoutFile) {
  CXMLDocument layoutDoc;
  if (layoutFile == nullptr || !layoutDoc.load(layoutFile)) {
    Report(__LINE__, L"the layout file \"%s\" does not load", CString(layoutFile != nullptr ? layoutFile : L""));
    return false;
  }
  const CXMLElement layoutRoot = layoutDoc.getDocumentElement();
  if (unitElement.getAttribute(L"name") != layoutRoot.getAttribute(L"name")) {
    Report(__LINE__, L"the layout belongs to \"%s\", not to this unit", layoutRoot.getAttribute(L"name"));
    return false;
  }
  const CXMLElement layout = layoutRoot.selectSingleNode(L"sourceCode");
  CXMLElement body = unitElement.selectSingleNode(L"sourceCode");
  if (layout.empty() || body.empty()) {
    ProgramError(kSource, __LINE__, L"the layout or the unit has no \"sourceCode\"");
    return false;
  }
  return MergeSourceCode(layout, body);
}

// ---------------------------------------------------------------------------
// Conversion

void CPlcSource::ReSerializeGraphicalSourceCode(CPlcProgram* unit, bool toXML) {
  if (unit == nullptr) {
    ProgramError(kSource, __LINE__, L"no unit to convert");
    return;
  }
  if (unit->IsEncoded()) {
    Report(__LINE__, L"the body of %s is encoded and is not converted", unit->GetName().Get());
    return;
  }
  const TYSOURCE type = unit->GetSrcType();
  const CString& source = unit->GetSourceCode();
  CString message;
  CString text;
  switch (type) {
    case TYSOURCE_FBD:
    case TYSOURCE_LD: {
      const bool ld = type == TYSOURCE_LD;
      std::unique_ptr<CPlcFBDCode> body(
          CPlcFBDCode::Deserialize(source.GetString(), &message, nullptr, ld ? NET_LD : NET_FBD));
      if (!body) break;
      text = toXML ? body->InternalXMLSerialize(ld ? L"LD" : L"FBD") : body->InternalOldSerialize();
      unit->SetSourceCode(text);
      return;
    }
    case TYSOURCE_SFC: {
      std::unique_ptr<CPlcSFCParsingResult> chart(
          CPlcSFCCode::Deserialize(source.GetString(), unit, nullptr, nullptr, &message));
      if (!chart) break;
      text = CPlcSFCCode::SerializeSFC(chart.get(), toXML);
      // The XML form is never empty: an empty text is a writer that failed
      // (and reported), and the body is kept.
      if (toXML && text.IsEmpty()) return;
      unit->SetSourceCode(text);
      return;
    }
    default:
      return;
  }
  CString detail = unit->GetName().Get();
  if (!message.IsEmpty()) detail += L": " + message;
  Report(__LINE__, L"the graphical body of %s does not read and is not converted", detail);
}

void CPlcSource::XMLToLegacyGraphicalProgram(CPlcProgram* unit) { ReSerializeGraphicalSourceCode(unit, false); }

void CPlcSource::LegacyToXMLGraphicalProgram(CPlcProgram* unit) { ReSerializeGraphicalSourceCode(unit, true); }
