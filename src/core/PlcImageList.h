#pragma once
// The ordered list of the pictures of a unit or a variable group. It owns its
// pictures (removing one destroys it); a unit shares it with its copies
// through a shared pointer, so that a unit and its copies see the same
// pictures.

#include <vector>

#include "core/PlcImage.h"
#include "platform/CString.h"

class CPlcImageList {
 public:
  CPlcImageList() = default;
  // A list is shared, never copied.
  CPlcImageList(const CPlcImageList&) = delete;
  CPlcImageList& operator=(const CPlcImageList&) = delete;
  ~CPlcImageList();

  // Appends and takes ownership; null is refused (reported).
  bool AddTail(CPlcImage* image);
  // The first picture whose name equals name without regard to case is taken
  // out and destroyed; false when there is none.
  bool RemoveByName(const wchar_t* name);
  // Destroys every picture.
  void RemoveAll();

  int GetCount() const { return static_cast<int>(m_images.size()); }
  bool IsEmpty() const { return m_images.empty(); }
  // Null outside the list.
  const CPlcImage* GetAt(int index) const;

  using const_iterator = std::vector<CPlcImage*>::const_iterator;
  const_iterator begin() const { return m_images.begin(); }
  const_iterator end() const { return m_images.end(); }

 private:
  std::vector<CPlcImage*> m_images;
};
