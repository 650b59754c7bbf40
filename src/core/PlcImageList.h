#pragma once
// The ordered list of the pictures of a unit or a variable group. It owns its
// pictures (removing one destroys it); a unit shares it with its copies
// through a shared pointer, so that a unit and its copies see the same
// pictures.

#include <vector>

#include "core/PlcImage.h"
#include "core/StdList.h"
#include "platform/CString.h"

class CXMLElement;
class CPlcErrors;
class CPlcObject;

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

  // The picture operations of units and variable groups.

  // Appends the pictures of the "images/image" children of ownerElement, in
  // document order ("name", "width", "height", "icon" and the base64 bytes
  // of the CDATA section). A picture without readable bytes is left out and,
  // when errors is given, reported with owner's name. The list is not
  // emptied first and names are not checked for duplicates.
  void LoadFromXML(const CXMLElement& ownerElement, CPlcErrors* errors = nullptr, const CPlcObject* owner = nullptr);
  // Appends one "image" per picture to the child "images" of ownerElement,
  // made on first need (no pictures, no element). Always true.
  bool SaveToXML(CXMLElement& ownerElement) const;
  // Names of the pictures that are no icons, in list order.
  CStdVector<CString> GetNamesList() const;
  // The first icon; null when none.
  const CPlcImage* GetIcon() const;
  // The first picture named exactly name (case-sensitive); null when none.
  const CPlcImage* GetImage(const wchar_t* name) const;
  // Loads the file as a new picture; on success a picture of the same name
  // (without regard to case) and, for an icon, the list's current icon are
  // removed, and the new one is appended. The list is unchanged on failure.
  CPlcImageLoadCode AddFromFile(const CString& path, bool icon);
  // Writes each picture's bytes, in list order, to folder directly followed
  // by the picture's name (the caller ends folder with a separator). A name
  // that is no plain file name ends the walk with false, as does the first
  // file that cannot be written; true otherwise (also for no pictures).
  bool WriteFiles(const wchar_t* folder) const;
  // A name that stays inside the folder it is written to: not empty, no
  // '/', '\\' or "..".
  static bool IsPlainFileName(const CString& name);

 private:
  std::vector<CPlcImage*> m_images;
};
