// The XML elements of the chart objects.
#include "platform/ProgramError.h"
#include "platform/XMLDocument.h"
#include "sfc/PlcSFCObject.h"

namespace {

// Appends text after the element's children (a pin's reference follows its "condition").
void AppendText(CXMLElement& element, const CString& text) {
  // An empty text adds no node at all, so a pin without a connection ends up as an element with no
  // text.
  if (text.IsEmpty()) return;
  element.appendChild(element.ownerDocument().createTextNode(text.GetString()));
}

// The "C:" prefix is fixed, whatever the pin's connected type says: reference "5" becomes "C:5",
// the same form that a wire named "5" writes as its id. An empty reference gives an empty text,
// never a bare "C:".
CString ConnectionText(const CPlcSFCPin& pin) {
  return pin.GetConnection().IsEmpty() ? CString() : L"C:" + pin.GetConnection();
}

CString ObjectId(const wchar_t* typeId, const CString& name) { return CString(typeId) + L":" + name; }

}  // namespace

// Casts each list entry to a pin without a check, so both lists must hold nothing but pins.
// Conditions and x positions are left out here; transitions, which need them, use their own
// writer.
void CPlcSFCBlock::XMLSerializeStepPins(CXMLElement& element) const {
  auto write = [&element](const CPlcSFCObjList& pins, const wchar_t* type) {
    for (CPlcSFCObject* object : pins) {
      const auto* pin = static_cast<const CPlcSFCPin*>(object);
      CXMLElement item = element.appendChild(L"pin");
      item.setAttribute(L"name", pin->GetObjectName());
      item.setAttribute(L"type", type);
      AppendText(item, ConnectionText(*pin));
    }
  };
  write(GetInputPins(), L"Input");
  write(GetOutputPins(), L"Output");
}

void CPlcSFCAction::XMLSerialize(CXMLElement& parent) {
  CXMLElement element = parent.appendChild(L"step");
  element.setAttribute(L"id", ObjectId(L"ACT", GetObjectName()));
  element.setAttribute(L"error", IsValid() ? L"false" : L"true");
  element.setAttribute(L"type", IsInitType() ? L"Init" : L"Normal");
  element.setAttribute(L"x", GetX());
  element.setAttribute(L"y", GetY());
  // The child order is fixed by these calls: input pins, output pins, the N action, the P action,
  // then the comment.
  XMLSerializeStepPins(element);
  // The two actions are tested separately, so a step can carry both, one or neither.
  if (!m_strNAction.IsEmpty()) {
    CXMLElement action = element.appendChild(L"action");
    action.setAttribute(L"name", m_strNAction);
    action.setAttribute(L"type", L"N");
  }
  if (!m_strPAction.IsEmpty()) {
    CXMLElement action = element.appendChild(L"action");
    action.setAttribute(L"name", m_strPAction);
    action.setAttribute(L"type", L"P");
  }
  if (!m_strComment.IsEmpty()) element.appendChild(L"comment").SetText(m_strComment.GetString());
}

void CPlcSFCTransition::XMLSerialize(CXMLElement& parent) {
  CXMLElement element = parent.appendChild(L"transition");
  element.setAttribute(L"id", ObjectId(L"TR", GetObjectName()));
  element.setAttribute(L"error", IsValid() ? L"false" : L"true");
  element.setAttribute(L"type", TransTypeText(m_transType));
  element.setAttribute(L"x", GetX());
  element.setAttribute(L"y", GetY());
  auto write = [&element](const CPlcSFCObjList& pins, const wchar_t* type) {
    for (CPlcSFCObject* object : pins) {
      const auto* pin = static_cast<const CPlcSFCPin*>(object);
      CXMLElement item = element.appendChild(L"pin");
      item.setAttribute(L"name", pin->GetObjectName());
      item.setAttribute(L"type", type);
      item.setAttribute(L"xPos", pin->GetXPos());
      // The four flags travel inside the "condition" element, so a pin with an empty condition
      // loses them in the XML even if they are set.
      if (!pin->GetCondition().IsEmpty()) {
        CXMLElement condition = item.appendChild(L"condition");
        condition.setAttribute(L"name", pin->GetCondition());
        condition.setAttribute(L"code", pin->IsCode());
        condition.setAttribute(L"expr", pin->IsExpression());
        condition.setAttribute(L"var", pin->IsVariable());
        condition.setAttribute(L"hidden", pin->IsHidden());
      }
      AppendText(item, ConnectionText(*pin));
    }
  };
  write(GetInputPins(), L"Input");
  write(GetOutputPins(), L"Output");
}

void CPlcSFCJump::XMLSerialize(CXMLElement& parent) {
  CXMLElement element = parent.appendChild(L"jump");
  element.setAttribute(L"id", ObjectId(L"J", GetObjectName()));
  // The name attribute holds the referenced object, while the jump's own name appears only in the
  // id.
  element.setAttribute(L"name", GetReferencedObject());
  element.setAttribute(L"error", !IsValid());
  element.setAttribute(L"x", GetX());
  element.setAttribute(L"y", GetY());
  // Only input pins are written, with neither name nor type; output pins of a jump don't reach the
  // XML.
  for (CPlcSFCObject* object : GetInputPins()) {
    CXMLElement item = element.appendChild(L"pin");
    AppendText(item, ConnectionText(*static_cast<const CPlcSFCPin*>(object)));
  }
}

void CPlcSFCConnection::XMLSerialize(CXMLElement& parent) {
  CXMLElement element = parent.appendChild(L"conn");
  element.setAttribute(L"id", ObjectId(L"C", GetObjectName()));
  element.setAttribute(L"error", !IsValid());
  if (m_points.size() >= 2) {
    for (std::size_t i = 1; i < m_points.size(); ++i) {
      CXMLElement segment = element.appendChild(L"segment");
      // Only the first segment states its start; each later one begins where the previous ended.
      // Points (10,20), (10,60), (40,60) give a segment from 10,20 to 10,60, then one holding only
      // xEnd 40 and yEnd 60.
      if (i == 1) {
        segment.setAttribute(L"xStart", static_cast<int>(m_points[0].first));
        segment.setAttribute(L"yStart", static_cast<int>(m_points[0].second));
      }
      segment.setAttribute(L"xEnd", static_cast<int>(m_points[i].first));
      segment.setAttribute(L"yEnd", static_cast<int>(m_points[i].second));
    }
  }
  // The element is written even for an unconnected end, then without text. Unlike a block pin's
  // reference, the prefix follows the connected type: a step with reference "S1.O1" gives
  // "ACT:S1.O1".
  auto pinElement = [&element](const wchar_t* name, const CPlcSFCPin& pin) {
    CXMLElement item = element.appendChild(name);
    if (!pin.GetConnection().IsEmpty())
      item.SetText((GetObjectTypeID(pin.GetConnectedType()) + L":" + pin.GetConnection()).GetString());
  };
  pinElement(L"startPin", m_startPin);
  pinElement(L"endPin", m_endPin);
}

void CPlcSFCNetwork::XMLSerialize(CXMLElement& parent) {
  CXMLElement element = parent.appendChild(L"network");
  element.setAttribute(L"order", L"N:" + GetObjectName());
  element.setAttribute(L"error", !IsValid());
  if (!m_strLabel.IsEmpty()) element.setAttribute(L"label", m_strLabel);
  element.setAttribute(L"width", m_width);
  element.setAttribute(L"height", m_height);
  // Walks the four lists by kind, wires first, and not m_objects, so an object held only there is
  // not written.
  for (CPlcSFCObjList* list : {&m_connections, &m_steps, &m_transitions, &m_jumps})
    for (CPlcSFCObject* object : *list) object->XMLSerialize(element);
}

// XMLSerialize can only append under a parent, hence the temporary document and root. On an XML
// exception the error is reported and the result is empty, with no partial text; other exceptions
// pass to the caller.
CString CPlcSFCNetwork::XMLSerializeToString() {
  try {
    CXMLDocument document;
    CXMLElement root = document.appendChild(L"tmpRoot");
    XMLSerialize(root);
    return root.GetXML(false);
  } catch (const CXMLException& error) {
    // A text that XML cannot hold (a control character in a comment, say).
    ProgramError("PlcSFCObject", __LINE__, error.Description().GetString());
    return CString();
  }
}
