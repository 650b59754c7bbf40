/*
 * Keeps two process-wide stores, each behind its own mutex: a table of global objects looked up by
 * name, and a record of message boxes with a replaceable callback that answers them. The
 * dictionary is simply the object registered under one fixed name, found through the same table.
 * Message boxes are recorded first and then passed to the callback, if one is set.
 */
#include "platform/Dictionary.h"

#include <map>
#include <mutex>
#include <string>

namespace {

// Function-local statics: usable from static initialisers of other units.
struct Registry {
  std::mutex lock;
  // Holds raw pointers that are never deleted here, so a registered object must outlive its entry.
  std::map<std::wstring, CGlobalObject*> objects;
};

Registry& GetRegistry() {
  static Registry registry;
  return registry;
}

struct MessageBoxState {
  std::mutex lock;
  MessageBoxCallback callback;
  CString lastText;
  CString lastCaption;
  int count = 0;
};

MessageBoxState& GetMessageBoxState() {
  static MessageBoxState state;
  return state;
}

}  // namespace

CString CDictionaryMng::Translate(const wchar_t* text) { return CString(text); }

CGlobalObject* CGlobalObjectsCollection::GetObject(const wchar_t* name) {
  if (!name) return nullptr;
  Registry& r = GetRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  auto it = r.objects.find(name);
  return it == r.objects.end() ? nullptr : it->second;
}

// Returns the pointer held before the call, or null if there was none. A null object removes the
// entry: registering A, then B, then null under one name returns null, A, B.
CGlobalObject* CGlobalObjectsCollection::RegisterObject(const wchar_t* name, CGlobalObject* object) {
  if (!name) return nullptr;
  Registry& r = GetRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  CGlobalObject* previous = nullptr;
  auto it = r.objects.find(name);
  if (it != r.objects.end()) {
    previous = it->second;
    if (object) it->second = object;
    else r.objects.erase(it);
  } else if (object) {
    r.objects.emplace(name, object);
  }
  return previous;
}

CDictionaryMng* GetGlobalDictionary() {
  // The cast yields null both when nothing is registered and when the object is of another type.
  return dynamic_cast<CDictionaryMng*>(CGlobalObjectsCollection::GetObject(L"DICTIONARY"));
}

MessageBoxCallback SetMessageBoxCallback(MessageBoxCallback callback) {
  MessageBoxState& s = GetMessageBoxState();
  std::lock_guard<std::mutex> guard(s.lock);
  MessageBoxCallback previous = std::move(s.callback);
  s.callback = std::move(callback);
  return previous;
}

int ShowMessageBox(const wchar_t* text, const wchar_t* caption, UINT type) {
  MessageBoxState& s = GetMessageBoxState();
  MessageBoxCallback callback;
  CString t(text), c(caption);
  {
    std::lock_guard<std::mutex> guard(s.lock);
    s.lastText = t;
    s.lastCaption = c;
    ++s.count;
    // Copied under the lock so that a concurrent SetMessageBoxCallback cannot replace it during
    // the call.
    callback = s.callback;
  }
  // The callback may block (a modal box): call it without holding the lock.
  if (callback) return callback(t, c, type);
  return IDOK;
}

CString GetLastMessageBoxText() {
  MessageBoxState& s = GetMessageBoxState();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.lastText;
}

CString GetLastMessageBoxCaption() {
  MessageBoxState& s = GetMessageBoxState();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.lastCaption;
}

int GetMessageBoxCount() {
  MessageBoxState& s = GetMessageBoxState();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.count;
}

// Leaves the callback installed; only the recorded texts and the count are cleared.
void ResetMessageBoxRecord() {
  MessageBoxState& s = GetMessageBoxState();
  std::lock_guard<std::mutex> guard(s.lock);
  s.lastText.Empty();
  s.lastCaption.Empty();
  s.count = 0;
}
