#pragma once
// The object lists of the FBD and LD network model: the cursor list of the
// ST statement tree, with what the network model needs on top of it.
//
// - Moving a list hands its elements over together with its ownership: the
//   target owns exactly what the source owned, and the source is left empty
//   (keeping its own flag). Copying still yields a reference list over the
//   same elements, so each element is deleted once, by the list it was
//   built in; assigning into a list first empties it (an owning list deletes
//   its elements).
// - FindById looks an element up by its identifier text: exact comparison,
//   first match in list order.
//
// T must be a network-model class with a CString field `id`.

#include "build/PlcSTObjList.h"
#include "platform/CString.h"

template <typename T>
class CPlcFBDObjList final : public CPlcSTObjListT<T> {
  using Base = CPlcSTObjListT<T>;

 public:
  explicit CPlcFBDObjList(bool bKeepElements = false) : Base(bKeepElements) {}
  CPlcFBDObjList(const CPlcFBDObjList& other) = default;
  CPlcFBDObjList& operator=(const CPlcFBDObjList& other) = default;
  CPlcFBDObjList(CPlcFBDObjList&& other) noexcept = default;
  CPlcFBDObjList& operator=(CPlcFBDObjList&& other) noexcept = default;
  ~CPlcFBDObjList() = default;

  // The first element whose identifier equals text exactly, or null.
  T* FindById(const CString& text) const {
    for (T* element : *this)
      if (element != nullptr && element->id == text) return element;
    return nullptr;
  }
};
