// WDL_PtrList.h — an ordered list of pointers that can own and delete its items.
#pragma once

#include <vector>

template <class T>
class WDL_PtrList {
public:
  WDL_PtrList() = default;
  WDL_PtrList(const WDL_PtrList&) = delete;
  WDL_PtrList& operator=(const WDL_PtrList&) = delete;
  ~WDL_PtrList() = default;  // does not delete the items: call Empty(true) to do that

  T* Add(T* item) { mItems.push_back(item); return item; }
  T* Get(int index) const {
    return index >= 0 && index < GetSize() ? mItems[static_cast<size_t>(index)] : nullptr;
  }
  int GetSize() const { return static_cast<int>(mItems.size()); }
  // Removes every item; deletes them first when wantDelete is set.
  void Empty(bool wantDelete = false) {
    if (wantDelete) for (T* item : mItems) delete item;
    mItems.clear();
  }

private:
  std::vector<T*> mItems;
};
