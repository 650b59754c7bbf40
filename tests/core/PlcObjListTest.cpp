/*
 * Drives object lists through adding, moving, copying, renaming, replacing, removing and
 * comparing, and checks the sequence, the name index and the objects' parent pointers after the
 * changes. Two kinds of list carry the cases: an owning list becomes the parent of its objects and
 * deletes them, while a reference list only points at objects that belong elsewhere. Objects
 * usually start as bare pointers from a small helper and pass to the owning list that accepts
 * them; objects on the stack stand in where no list may delete them. Two further helpers turn a
 * list into a line of names and compare its index with its sequence. Program errors are captured
 * where a refusal should report one, or where a whole run should report none.
 */
#include <gtest/gtest.h>

#include <vector>

#include "PlcObjectTestSupport.h"
#include "core/PlcObjList.h"
#include "core/RKPlcCmpApp.h"
#include "platform/ProgramError.h"

using rktest::CaseSensitivityGuard;
using rktest::TestObject;

namespace {

// The names of a list's objects in sequence order, joined by blanks.
CString Names(const CPlcObjList& list) {
  // The blank goes in front of a name once there is text already, so A and B give "A B" with no
  // blank at either end.
  CString text;
  for (const CPlcObject* obj : list) {
    if (!text.IsEmpty()) text += L" ";
    text += obj->GetName().Get();
  }
  return text;
}

// Every object is indexed once under its own key and the index holds nothing else.
void ExpectIndexInStep(const CPlcObjList& list) {
  // Adds up the objects under all keys and compares the sum with the length of the sequence, since
  // the number of keys alone says too little: a list A D B C D has four keys but five nodes. An
  // object held twice must therefore also stand twice under its key.
  size_t indexed = 0;
  for (const auto& [key, objects] : list.GetNameIndex()) {
    EXPECT_FALSE(objects.empty()) << CStringToStdString(key);
    for (const CPlcObject* obj : objects) {
      EXPECT_EQ(obj->GetName().GetEncoding(), key);
      EXPECT_TRUE(list.FindByObject(obj));
    }
    indexed += objects.size();
  }
  EXPECT_EQ(indexed, list.size());
}

// Returns an object without an owner. An owning list that accepts it takes over its deletion;
// after a refusal, or in a reference list, that stays with the caller.
TestObject* Obj(const wchar_t* name) { return new TestObject(name); }

}  // namespace

// ---- names ----------------------------------------------------------------------------

TEST(PlcObjList, UniqueNamesRefuseAKeyTwice) {
  // The first flag chooses a reference list (true) or an owning one (false); the second, where
  // given, makes the names unique.
  CPlcObjList unique(false, true, L"u");
  ASSERT_TRUE(unique.AddTail(Obj(L"abc")));
  // On the stack because both adds are refused: ABC folds to the key that abc already holds, so
  // the owning list must not become its parent.
  TestObject second(L"ABC");
  EXPECT_FALSE(unique.AddTail(&second));
  EXPECT_FALSE(unique.AddHead(&second));
  EXPECT_EQ(unique.GetCount(), 1);
  EXPECT_EQ(second.GetParentList(), nullptr);

  CPlcObjList plain(false, L"p");
  auto* first = Obj(L"abc");
  auto* other = Obj(L"ABC");
  ASSERT_TRUE(plain.AddTail(first));
  ASSERT_TRUE(plain.AddTail(other));
  // With equal keys the single lookup gives the object filed first, here the one added first,
  // whichever spelling is asked for.
  EXPECT_EQ(plain.FindByName(L"abc"), first);
  const auto& both = plain.FindByNameMultiple(L"Abc");
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both.front(), first);
  EXPECT_EQ(both.back(), other);
  // An unknown key yields an empty group, so callers can walk the result without testing for a
  // miss.
  EXPECT_TRUE(plain.FindByNameMultiple(L"none").empty());
  EXPECT_EQ(plain.FindByName(CPlcIdent(L"none")), nullptr);
  ExpectIndexInStep(plain);
}

TEST(PlcObjList, CaseSensitiveKeysKeepBoth) {
  // With case-sensitive keys abc and ABC are two different keys, so even a unique list accepts
  // both, and a lookup must tell them apart.
  CaseSensitivityGuard sensitive(true);
  CPlcObjList unique(false, true, L"u");
  EXPECT_TRUE(unique.AddTail(Obj(L"abc")));
  EXPECT_TRUE(unique.AddTail(Obj(L"ABC")));
  EXPECT_EQ(unique.FindByName(L"ABC")->GetName().Get(), L"ABC");
}

// ---- copies -----------------------------------------------------------------------------

TEST(PlcObjList, CopyConstructionGivesAReferenceView) {
  // The counter is shared by all test objects, so it starts from zero here to count only the
  // copies made below.
  TestObject::copies_ = 0;
  // Held by pointer so that the list can be destroyed in mid-test, after its content has moved on,
  // while the objects are still in use.
  auto owning = std::make_unique<CPlcObjList>(false, true, L"own");
  auto* a = Obj(L"A");
  auto* b = Obj(L"B");
  owning->AddTail(a);
  owning->AddTail(b);
  {
    // The view holds the same object pointers and takes over the unique-name rule, but the parent
    // stays the source list. That is why its destructor may delete nothing.
    CPlcObjList view(*owning, L"view");
    EXPECT_TRUE(view.IsTmpList());
    EXPECT_TRUE(view.IsUniqueNameList());
    EXPECT_EQ(view.GetListName(), L"view");
    EXPECT_EQ(view[0], a);
    EXPECT_EQ(view.FindByName(L"b"), b);
    EXPECT_EQ(a->GetParentList(), owning.get());
  }  // destroying the view deletes nothing
  EXPECT_EQ(TestObject::copies_, 0);
  EXPECT_EQ(owning->GetCount(), 2);
  EXPECT_EQ(a->GetName().Get(), L"A");

  // Assigning onto an owning list first deletes what it owned; the name stays.
  CPlcObjList target(false, L"target");
  target.AddTail(Obj(L"Old"));
  target = *owning;
  // The target was made as an owner and turns into a reference list, because the source still owns
  // A and B. If both owned them, they would be deleted twice.
  EXPECT_TRUE(target.IsTmpList());
  EXPECT_EQ(target.GetListName(), L"target");
  EXPECT_EQ(Names(target), L"A B");

  // Moving takes the sequence, the index and the ownership.
  CPlcObjList moved(std::move(*owning));
  EXPECT_FALSE(moved.IsTmpList());
  EXPECT_EQ(moved.GetListName(), L"own");
  // The parent pointers must be turned to the new list as part of the move; otherwise they would
  // point at the emptied source, which is destroyed a few lines below.
  EXPECT_EQ(a->GetParentList(), &moved);
  EXPECT_TRUE(owning->IsEmpty());
  EXPECT_EQ(owning->GetListName(), L"");
  EXPECT_EQ(moved.FindByName(L"A"), a);
  owning.reset();
  EXPECT_EQ(moved.GetCount(), 2);

  // Made as a reference list on purpose: the move assignment must also bring ownership along, so
  // the objects name it as their parent afterwards.
  CPlcObjList assigned(true, L"x");
  assigned = std::move(moved);
  EXPECT_EQ(a->GetParentList(), &assigned);
  EXPECT_EQ(Names(assigned), L"A B");
  EXPECT_TRUE(moved.IsEmpty());
}

// ---- indexed access ---------------------------------------------------------------------

TEST(PlcObjList, CursorIndexingForwardBackwardAndAfterChanges) {
  CPlcObjList list(false, L"l");
  std::vector<CPlcObject*> objs;
  for (int i = 0; i < 10; ++i) {
    auto* o = new TestObject();
    o->FormatName(L"O%d", i);
    objs.push_back(o);
    list.AddTail(o);
  }
  EXPECT_EQ(list[10], nullptr);  // at the count
  // The order of these reads matters. Index 7 lies ahead of the place remembered from 5, index 3
  // lies behind it, and the second 3 asks for the very same place.
  EXPECT_EQ(list[5], objs[5]);
  EXPECT_EQ(list[7], objs[7]);
  EXPECT_EQ(list[3], objs[3]);  // backwards restarts at the head
  EXPECT_EQ(list[3], objs[3]);
  EXPECT_EQ(*list.FindIndex(9), objs[9]);
  EXPECT_EQ(list.FindIndex(10), list.end());
  // A negative index is treated like one past the end, giving the end position.
  EXPECT_EQ(list.FindIndex(-1), list.end());

  list.Reverse();
  // After the reversal index i holds objs[9 - i]. A position remembered from the reads before must
  // not be used for the new order.
  EXPECT_EQ(list[0], objs[9]);
  EXPECT_EQ(list[9], objs[0]);
  ExpectIndexInStep(list);

  // The sequence is O9 to O0 by now, so this deletes O9 and moves O8 to index 0. The pointer
  // objs[9] is dangling from here on.
  ASSERT_TRUE(list.Remove(0, true));  // the cursor follows the changed sequence
  EXPECT_EQ(list[0], objs[8]);
  EXPECT_EQ(list.GetHead(), objs[8]);
  EXPECT_EQ(list.GetTail(), objs[0]);
  // An index beyond the end removes nothing and returns false.
  EXPECT_FALSE(list.Remove(20, true));
}

TEST(PlcObjList, IterationHelpers) {
  CPlcObjList list(false, L"l");
  auto* a = Obj(L"A");
  auto* b = Obj(L"B");
  list.AddTail(a);
  list.AddTail(b);
  auto it = list.GetHeadPosition();
  EXPECT_EQ(list.GetAt(it), a);
  // GetNext returns the object at the position and then moves the position on. So the first call
  // gives A again after GetAt, and the second gives B and leaves the position at the end.
  EXPECT_EQ(list.GetNext(it), a);
  EXPECT_EQ(list.GetNext(it), b);
  EXPECT_EQ(it, list.end());
  EXPECT_EQ(list.GetNext(it), nullptr);  // stays at the end
  EXPECT_EQ(it, list.end());
  EXPECT_TRUE(list.FindByObject(b));
  EXPECT_EQ(*list.FindItem(b), b);

  CPlcObjList empty(true, L"e");
  // Both GetHead and GetTail on an empty list return nullptr and report a program error, which
  // makes the two records counted below.
  ProgramErrorCapture capture;
  EXPECT_EQ(empty.GetHead(), nullptr);
  EXPECT_EQ(empty.GetTail(), nullptr);
  EXPECT_EQ(capture.Count(), 2u);
  EXPECT_EQ(empty.ExtractHead(), nullptr);
}

// ---- adding and moving -------------------------------------------------------------------

TEST(PlcObjList, AddHeadKeepsOrderMoveToHeadReverses) {
  CPlcObjList source(false, L"src");
  auto* a = Obj(L"A");
  auto* b = Obj(L"B");
  source.AddTail(a);
  source.AddTail(b);

  CPlcObjList refs(true, L"refs");
  refs.AddTail(Obj(L"C"));  // owned by nobody; deleted below
  CPlcObject* c = refs.GetHead();
  // Adding a whole list at the head keeps its order, A B before C. The source keeps its objects,
  // since a reference list takes no ownership.
  EXPECT_TRUE(refs.AddHead(&source));
  EXPECT_EQ(Names(refs), L"A B C");
  delete c;  // leaves no list: a reference list sets no parent

  CPlcObjList target(false, L"target");
  target.AddTail(Obj(L"C"));
  // The objects go to the front one after the other: A gives A C, then B gives B A C. This is the
  // opposite of AddHead with a list.
  EXPECT_TRUE(target.MoveToHead(&source));
  EXPECT_EQ(Names(target), L"B A C");
  EXPECT_TRUE(source.IsEmpty());
  EXPECT_TRUE(source.GetNameIndex().empty());
  EXPECT_EQ(a->GetParentList(), &target);
  ExpectIndexInStep(target);

  CPlcObjList tail(false, L"tail");
  EXPECT_TRUE(tail.MoveToTail(&target));
  EXPECT_EQ(Names(tail), L"B A C");
  EXPECT_EQ(b->GetParentList(), &tail);
  EXPECT_TRUE(tail.MoveToTail(&tail));  // onto itself: nothing moves
  EXPECT_EQ(Names(tail), L"B A C");
}

TEST(PlcObjList, MoveKeepsRefusedObjectsWithTheirOwner) {
  CPlcObjList source(false, L"src");
  auto* dup = Obj(L"X");
  auto* fresh = Obj(L"Y");
  source.AddTail(dup);
  source.AddTail(fresh);
  CPlcObjList target(false, true, L"target");
  target.AddTail(Obj(L"x"));
  // The key of X is taken by x, so X is refused, yet the move goes on and takes Y. The false
  // result means that something stayed behind, not that nothing was moved.
  EXPECT_FALSE(target.MoveToTail(&source));
  EXPECT_EQ(Names(target), L"x Y");
  EXPECT_EQ(Names(source), L"X");  // nothing is left without an owner
  EXPECT_EQ(dup->GetParentList(), &source);
  ExpectIndexInStep(source);
}

TEST(PlcObjList, InsertAndAddListToItself) {
  // A reference list, so the objects can live on the stack and D can stand in it at more than one
  // place.
  CPlcObjList list(true, L"refs");
  TestObject a(L"A"), b(L"B"), c(L"C"), d(L"D");
  list.AddTail(&a);
  list.AddTail(&c);
  EXPECT_TRUE(list.InsertBefore(&c, &b));
  EXPECT_FALSE(list.InsertBefore(&d, &b));  // "before" is not in the list
  // From A B C the two inserts give first A B C D and then A D B C D; the second one adds another
  // node for D and leaves the first in place.
  EXPECT_TRUE(list.InsertAfter(list.FindItem(&c), &d));
  EXPECT_TRUE(list.InsertAfter(list.FindItem(&a), &d));
  EXPECT_EQ(Names(list), L"A D B C D");
  // The add must stop at the five nodes present at the start. If it followed its own growing tail
  // it would not end.
  EXPECT_TRUE(list.AddTail(&list));
  EXPECT_EQ(list.GetCount(), 10);
  ExpectIndexInStep(list);
  // Removing one node of an object held twice keeps the other findable.
  EXPECT_TRUE(list.Remove(&d, false));
  // Doubling the list had left D at four nodes. One is gone, so the index must drop just one entry
  // for D and keep three.
  EXPECT_EQ(list.FindByName(L"D"), &d);
  ExpectIndexInStep(list);
  list.RemoveAllElements();
  EXPECT_TRUE(list.IsEmpty());
}

// ---- removing -------------------------------------------------------------------------------

TEST(PlcObjList, RemoveWithAndWithoutDelete) {
  CPlcObjList list(false, L"own");
  auto* keep = Obj(L"Keep");
  auto* drop = Obj(L"Drop");
  list.AddTail(keep);
  list.AddTail(drop);
  // Without deletion the object goes back to the caller, who must delete it or give it to a list
  // again, as happens further down.
  EXPECT_TRUE(list.Remove(keep, false));
  EXPECT_EQ(keep->GetParentList(), nullptr);  // alive, without a list
  EXPECT_FALSE(list.FindByName(L"Keep"));
  EXPECT_TRUE(list.Remove(drop, true));  // deleted (ASan would report a leak otherwise)
  EXPECT_FALSE(list.Remove(drop, true));
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_TRUE(list.AddTail(keep));

  auto* head = list.ExtractHead();
  EXPECT_EQ(head, keep);
  EXPECT_EQ(keep->GetParentList(), nullptr);
  // ExtractHead hands over ownership along with the object, so the caller deletes it.
  delete keep;

  auto* a = Obj(L"A");
  list.AddTail(a);
  // Removal by position returns the position that follows, which lets a loop go on after a
  // deletion. Behind the only node that is the end.
  auto next = list.Remove(list.begin(), true);
  EXPECT_EQ(next, list.end());
}

TEST(PlcObjList, ListOperationsNeverDeleteWhatAnotherListOwns) {
  CPlcObjList owner(false, L"owner");
  auto* obj = Obj(L"X");
  owner.AddTail(obj);
  // A derived list or a careless caller may still get a node onto it; the
  // list takes the safe branch every time.
  CPlcObjList other(false, L"other");
  {
    ProgramErrorCapture capture;
    // An owning list refuses an object that already has another list as its parent and reports one
    // program error. A reference list takes the same object without complaint, as the next block
    // shows.
    ASSERT_FALSE(other.AddTail(obj));
    EXPECT_EQ(capture.Count(), 1u);
  }

  CPlcObjList refs(true, L"refs");
  refs.AddTail(obj);
  refs.Reset();  // a reference list never deletes
  EXPECT_EQ(obj->GetParentList(), &owner);

  CPlcObjList target(false, L"target");
  auto* old = Obj(L"Old");
  target.AddTail(old);
  {
    ProgramErrorCapture capture;
    // The refusal must come before the old object is touched: Old is still alive, in place and
    // owned by the target afterwards.
    EXPECT_FALSE(target.Replace(old, obj));  // the new object is owned already
    EXPECT_EQ(capture.Count(), 1u);
  }
  EXPECT_EQ(target[0], old);
  EXPECT_EQ(obj->GetParentList(), &owner);
  // Deleting the old object here would destroy the new one as well, so this case has to leave the
  // list as it is.
  EXPECT_TRUE(target.Replace(old, old));  // replacing by itself changes nothing
  EXPECT_EQ(old->GetParentList(), &target);
}

TEST(PlcObjList, ResetDeletesOwnedObjectsOnly) {
  auto* owned = Obj(L"Owned");
  TestObject outside(L"Outside");
  {
    CPlcObjList list(false, L"own");
    list.AddTail(owned);
    // Declared after the owning list and so destroyed before it. It mixes an owned object with one
    // on the stack, and its Reset may delete neither.
    CPlcObjList refs(true, L"refs");
    refs.AddTail(&outside);
    refs.AddTail(owned);
    refs.Reset();
    EXPECT_EQ(owned->GetParentList(), &list);
  }  // the owning list deletes "owned" (a leak or double free would show under ASan)
  EXPECT_EQ(outside.GetParentList(), nullptr);
}

// ---- rename and replace -----------------------------------------------------------------------

TEST(PlcObjList, RenameToADuplicateKey) {
  CPlcObjList list(false, true, L"own");
  auto* a = Obj(L"A");
  auto* b = Obj(L"B");
  list.AddTail(a);
  list.AddTail(b);
  // The unique-name rule guards adding only. After this the unique list holds two objects under
  // the key A, so code that renames cannot rely on the list to refuse a clash.
  EXPECT_TRUE(list.Rename(b, L"a"));  // no unique-name check on rename
  EXPECT_EQ(b->GetName().Get(), L"a");
  EXPECT_EQ(list.FindByNameMultiple(L"A").size(), 2u);
  EXPECT_EQ(list.FindByName(L"B"), nullptr);
  EXPECT_EQ(b->GetParentList(), &list);
  ExpectIndexInStep(list);

  TestObject absent(L"Z");
  // Membership decides before the name is changed: an object from outside keeps its name.
  EXPECT_FALSE(list.Rename(&absent, L"Q"));
  EXPECT_EQ(absent.GetName().Get(), L"Z");
}

TEST(PlcObjList, RenameInAReferenceListGoesThroughTheOwner) {
  CPlcObjList owner(false, true, L"owner");
  CPlcObjList refs(true, L"refs");
  auto* obj = Obj(L"Old");
  owner.AddTail(obj);
  refs.AddTail(obj);
  // The call goes to a list that does not own the object, yet the owner's index must move to the
  // new key too, or the owner would still find it as Old.
  EXPECT_TRUE(refs.Rename(obj, L"New"));
  EXPECT_EQ(refs.FindByName(L"New"), obj);
  EXPECT_EQ(owner.FindByName(L"New"), obj);
  EXPECT_EQ(owner.FindByName(L"Old"), nullptr);
  ExpectIndexInStep(owner);
  ExpectIndexInStep(refs);
}

// Every way of renaming an object re-keys the reference lists that hold it, so
// that they find it by its new name only and a unique one refuses the new name.
TEST(PlcObjList, RenameReKeysEveryReferenceListThatHoldsTheObject) {
  // One way of renaming, with a label for the failure trace. The same checks run for each way on
  // fresh lists; the lambdas capture nothing, so they convert to plain function pointers.
  struct Way {
    const char* what;
    void (*rename)(CPlcObjList& owner, CPlcObjList& refs, CPlcObject* obj);
  };
  const Way ways[] = {
      {"SetName through the owner", [](CPlcObjList&, CPlcObjList&, CPlcObject* obj) { obj->SetName(L"New"); }},
      {"Rename of the owner", [](CPlcObjList& owner, CPlcObjList&, CPlcObject* obj) { owner.Rename(obj, L"New"); }},
      {"Rename of a reference list", [](CPlcObjList&, CPlcObjList& refs, CPlcObject* obj) { refs.Rename(obj, L"New"); }},
      {"assignment", [](CPlcObjList&, CPlcObjList&, CPlcObject* obj) {
         // The temporary belongs to no list. Only its name may reach the object, which has to keep
         // its places in all three lists.
         static_cast<TestObject&>(*obj) = TestObject(L"New");
       }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.what);
    ProgramErrorCapture capture;
    CPlcObjList owner(false, true, L"owner");
    CPlcObjList refs(true, true, L"refs");
    CPlcObjList twice(true, false, L"twice");
    auto* obj = Obj(L"Old");
    auto* other = Obj(L"Other");
    owner.AddTail(obj);
    owner.AddTail(other);
    refs.AddTail(obj);
    refs.AddTail(other);
    // Two nodes for one object: a rename must move both to the new key, not just the first one it
    // meets.
    twice.AddTail(obj);
    twice.AddTail(obj);

    way.rename(owner, refs, obj);

    EXPECT_EQ(obj->GetName().Get(), L"New");
    for (const CPlcObjList* list : {&owner, &refs, &twice}) {
      EXPECT_EQ(list->FindByName(L"New"), obj) << CStringToStdString(list->GetListName());
      EXPECT_EQ(list->FindByName(L"Old"), nullptr) << CStringToStdString(list->GetListName());
      ExpectIndexInStep(*list);
    }
    EXPECT_EQ(twice.FindByNameMultiple(L"New").size(), 2u);
    // Folds to the same key as New, so the refusal proves that the unique list now guards the new
    // name. Accepting "old" next proves that the former key is free again.
    TestObject clash(L"new");
    EXPECT_FALSE(refs.AddTail(&clash));
    // Declared after the list that will hold it and so destroyed first. It has to leave that list
    // by itself when it goes.
    TestObject free(L"old");
    EXPECT_TRUE(refs.AddTail(&free));
    EXPECT_EQ(Names(refs), L"New Other old");
    EXPECT_EQ(capture.Count(), 0u);
  }
}

TEST(PlcObjList, ReferenceListsFollowRenamesOfObjectsWithoutOwner) {
  // No owning list is involved, so the reference list can learn of the rename only from the object
  // itself.
  TestObject loose(L"Old");
  CPlcObjList refs(true, L"refs");
  refs.AddTail(&loose);
  loose.SetName(L"New");
  EXPECT_EQ(refs.FindByName(L"New"), &loose);
  EXPECT_EQ(refs.FindByName(L"Old"), nullptr);
  ExpectIndexInStep(refs);
}

// A reference list stops following an object once the object left it, and a
// destroyed object leaves every reference list that still held it.
TEST(PlcObjList, LeavingAndDestroyedObjectsLeaveNoRegistrations) {
  ProgramErrorCapture capture;
  CPlcObjList owner(false, L"owner");
  auto* a = Obj(L"A");
  auto* b = Obj(L"B");
  auto* c = Obj(L"C");
  owner.AddTail(a);
  owner.AddTail(b);
  owner.AddTail(c);

  {
    // Removed, reset, replaced: the list no longer hears of the renames.
    CPlcObjList removed(true, L"removed");
    removed.AddTail(a);
    removed.Remove(a, false);
    CPlcObjList reset(true, L"reset");
    reset.AddTail(a);
    reset.Reset();
    CPlcObjList replaced(true, L"replaced");
    replaced.AddTail(a);
    // From here the list must follow B and no longer A, so the two renames below test both halves
    // of the exchange.
    EXPECT_TRUE(replaced.Replace(a, b));
    a->SetName(L"A2");
    b->SetName(L"B2");
    EXPECT_TRUE(removed.IsEmpty());
    EXPECT_TRUE(reset.IsEmpty());
    EXPECT_EQ(replaced.FindByName(L"B2"), b);
    ExpectIndexInStep(replaced);
  }
  // The lists above are gone: renaming must not reach them.
  a->SetName(L"A3");
  b->SetName(L"B3");

  {
    // Moved lists: the target follows the renames, the emptied source does not.
    CPlcObjList source(true, L"source");
    source.AddTail(a);
    source.AddTail(c);
    // The objects travel by move construction, move assignment and MoveToTail in turn. At each
    // step the new holder must begin to hear of renames and the emptied one must stop.
    CPlcObjList moved(std::move(source));
    CPlcObjList assigned(true, L"assigned");
    assigned = std::move(moved);
    CPlcObjList target(true, L"target");
    target.MoveToTail(&assigned);
    EXPECT_TRUE(assigned.IsEmpty());
    a->SetName(L"A4");
    EXPECT_EQ(target.FindByName(L"A4"), a);
    EXPECT_EQ(target.FindByName(L"A3"), nullptr);
    ExpectIndexInStep(target);

    // Deleted by its owner while the reference lists still hold it.
    CPlcObjList view(owner, L"view");
    // C leaves both lists that still refer to it: the view goes from A4 B3 C to A4 B3, the target
    // from A4 C to A4.
    EXPECT_TRUE(owner.Remove(c, true));
    EXPECT_EQ(Names(view), L"A4 B3");
    EXPECT_EQ(target.FindByName(L"C"), nullptr);
    EXPECT_EQ(Names(target), L"A4");
    ExpectIndexInStep(view);
    ExpectIndexInStep(target);
    EXPECT_EQ(view[1], b);

    // The owner deletes everything before the reference lists are destroyed.
    owner.Reset();
    // Both lists emptied themselves as their objects were destroyed. The pointers a, b and c must
    // not be used any more.
    EXPECT_TRUE(view.IsEmpty());
    EXPECT_TRUE(target.IsEmpty());
    EXPECT_TRUE(view.GetNameIndex().empty());
  }
  EXPECT_EQ(capture.Count(), 0u);
}

TEST(PlcObjList, ReplaceDeletesTheOldObject) {
  CPlcObjList list(false, L"own");
  auto* oldObj = Obj(L"Old");
  // Stays outside the list to serve as the missing object later, and is deleted by hand because no
  // list owns it.
  auto* next = Obj(L"Next");
  list.AddTail(Obj(L"First"));
  list.AddTail(oldObj);
  auto* fresh = Obj(L"Fresh");
  EXPECT_TRUE(list.Replace(oldObj, fresh));  // oldObj is deleted
  // The new object takes the very place of the old one, index 1, rather than going to the tail.
  EXPECT_EQ(list[1], fresh);
  EXPECT_EQ(fresh->GetParentList(), &list);
  EXPECT_EQ(list.FindByName(L"Old"), nullptr);
  EXPECT_EQ(list.FindByName(L"Fresh"), fresh);
  EXPECT_FALSE(list.Replace(next, fresh));  // not in the list
  delete next;
  ExpectIndexInStep(list);
}

// ---- copying in ----------------------------------------------------------------------------------

TEST(PlcObjList, CopyInIntoOwningListMakesOwnedCopies) {
  CPlcObjList src(false, L"src");
  auto* a = Obj(L"A");
  auto* b = Obj(L"B");
  src.AddTail(a);
  src.AddTail(b);
  TestObject owner(L"Unit", PLCOBJ_PROGRAM);

  CPlcObjList dst(false, true, L"dst");
  dst.AddTail(Obj(L"b"));
  // The last argument puts the copies at the head. A skipped duplicate does not count as a failure
  // here, so the result is still true, unlike a move that leaves an object behind.
  EXPECT_TRUE(dst.CopyIn(src, &owner, true));
  EXPECT_EQ(Names(dst), L"A b");  // B skipped: its key is taken
  CPlcObject* copy = dst[0];
  EXPECT_NE(copy, a);
  EXPECT_EQ(copy->GetParentList(), &dst);
  EXPECT_EQ(copy->GetOwner(), &owner);
  EXPECT_EQ(a->GetParentList(), &src);

  CPlcObjList tailDst(false, L"tail");
  tailDst.AddTail(Obj(L"Z"));
  // Without an owner object the copies are still made and still belong to the list; only the owner
  // entry differs from the case above.
  EXPECT_TRUE(tailDst.CopyIn(src, nullptr, true));
  EXPECT_EQ(Names(tailDst), L"A B Z");  // at the head in source order
  EXPECT_TRUE(tailDst.CopyIn(src, nullptr, false));
  EXPECT_EQ(Names(tailDst), L"A B Z A B");
  // The form for a single object has no choice of end and puts its copy at the tail.
  EXPECT_TRUE(tailDst.CopyIn(a, &owner));
  EXPECT_EQ(tailDst.GetTail()->GetOwner(), &owner);
}

TEST(PlcObjList, CopyInIntoReferenceList) {
  CPlcObjList src(false, L"src");
  auto* a = Obj(L"A");
  auto* b = Obj(L"B");
  src.AddTail(a);
  src.AddTail(b);

  CPlcObjList refs(true, L"refs");
  EXPECT_TRUE(refs.CopyIn(src, nullptr, false));
  EXPECT_EQ(refs[0], a);  // the objects themselves
  EXPECT_EQ(a->GetParentList(), &src);

  TestObject owner(L"Unit");
  CPlcObjList stopped(true, L"stopped");
  ProgramErrorCapture capture;
  // A reference list holds the objects themselves, not copies, so it cannot give them a new owner.
  // Passing one is refused with a program error, while nullptr was accepted above.
  EXPECT_FALSE(stopped.CopyIn(src, &owner, false));
  EXPECT_TRUE(stopped.IsEmpty());  // stops at the first object
  ASSERT_EQ(capture.Count(), 1u);
  // The line value in the record tells the three refusals apart: 417 for a list at the tail, 388
  // for a list at the head, 447 for a single object. A change to these values breaks the test.
  EXPECT_EQ(capture.Records()[0].line, 417);
  EXPECT_FALSE(stopped.CopyIn(src, &owner, true));
  EXPECT_EQ(capture.Records()[1].line, 388);
  EXPECT_FALSE(stopped.CopyIn(a, &owner));
  EXPECT_EQ(capture.Records()[2].line, 447);
}

// ---- flags -------------------------------------------------------------------------------------

TEST(PlcObjList, SetAllFlags) {
  CPlcObjList list(false, L"l");
  list.AddTail(Obj(L"A"));
  list.AddTail(Obj(L"B"));
  // The flags are set one after the other, so the loop also shows that hiding the objects leaves
  // them read-only.
  list.SetAllReadOnly(true);
  list.SetAllHidden(true);
  for (const CPlcObject* o : list) {
    EXPECT_TRUE(o->IsReadOnly());
    EXPECT_TRUE(o->IsHidden());
  }
}

// ---- compare -----------------------------------------------------------------------------------

TEST(PlcObjList, CompareListByPosition) {
  CPlcObjList three(false, L"3"), five(false, L"5");
  for (const wchar_t* n : {L"A", L"B", L"C"}) three.AddTail(Obj(n));
  for (const wchar_t* n : {L"A", L"B", L"C", L"D", L"E"}) five.AddTail(Obj(n));
  std::list<CCompareDiffItem> items;
  // The true argument pairs the objects by position. A, B and C find equal partners, D and E have
  // none, and the result is the number of differences, 2.
  EXPECT_EQ(three.CompareList(five, COMPARE_FLAT, true, DIFF_OBJECT, items), 2);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items.front().GetDiffStatus(), COMPARE_ONLY_SECOND);
  EXPECT_EQ(items.front().GetPlcObject2(), five[3]);
  EXPECT_EQ(items.back().GetPlcObject2(), five[4]);

  items.clear();
  EXPECT_EQ(five.CompareList(three, COMPARE_FLAT, true, DIFF_OBJECT, items), 2);
  EXPECT_EQ(items.front().GetDiffStatus(), COMPARE_ONLY_FIRST);

  // A differing pair gives one item with its fields.
  five[1]->SetDescription(L"changed");
  items.clear();
  // The changed B pair counts once and D and E once each, which makes 3. The pair comes first
  // because its position lies before the surplus ones.
  EXPECT_EQ(three.CompareList(five, COMPARE_FLAT, true, DIFF_OBJECT, items), 3);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items.front().GetPlcObject1(), three[1]);
  EXPECT_EQ(items.front().GetFields().size(), 1u);
  EXPECT_EQ(items.front().GetFields().front().GetKey(), L"descr");
}

TEST(PlcObjList, CompareListByName) {
  CPlcObjList first(false, L"1"), second(false, L"2");
  for (const wchar_t* n : {L"A", L"B", L"C"}) first.AddTail(Obj(n));
  for (const wchar_t* n : {L"c", L"a", L"b"}) second.AddTail(Obj(n));
  std::list<CCompareDiffItem> items;
  // Pairing by name ignores both the order and the case, so A B C against c a b gives no
  // difference.
  EXPECT_EQ(first.CompareList(second, COMPARE_FLAT, false, DIFF_OBJECT, items), 0);
  EXPECT_TRUE(items.empty());

  // The second list is c a b, so index 1 is a. After the removal and the add it reads c b D, which
  // leaves A without a partner on one side and D on the other.
  second.Remove(1, true);  // a
  second.AddTail(Obj(L"D"));
  EXPECT_EQ(first.CompareList(second, COMPARE_FLAT, false, DIFF_OBJECT, items), 2);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items.front().GetPlcObject1()->GetName().Get(), L"A");
  EXPECT_EQ(items.front().GetDiffStatus(), COMPARE_ONLY_FIRST);
  EXPECT_EQ(items.back().GetPlcObject2()->GetName().Get(), L"D");
  EXPECT_EQ(items.back().GetDiffStatus(), COMPARE_ONLY_SECOND);
}

TEST(PlcObjList, CompareListByNameWithRepeatedKeysReportsTheUnmatched) {
  CPlcObjList repeated(false, L"AA"), other(false, L"AB");
  repeated.AddTail(Obj(L"A"));
  repeated.AddTail(Obj(L"A"));
  other.AddTail(Obj(L"A"));
  other.AddTail(Obj(L"B"));
  std::list<CCompareDiffItem> items;
  // Both A objects are matched by the single A of the other list, so the surplus one is not
  // reported. Only B has no partner, and the result is 1.
  EXPECT_EQ(repeated.CompareList(other, COMPARE_FLAT, false, DIFF_OBJECT, items), 1);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items.front().GetPlcObject2()->GetName().Get(), L"B");
}
