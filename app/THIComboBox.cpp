/*
 * Keeps entries_ in step with the native list, so that an index in one is the same entry in the
 * other; adding, removing and refreshing go through the form's update queue, and a user's pick is
 * turned back into the entry's text.
 */
#include "THIComboBox.h"

#include <algorithm>

#include "app/THISimpleForm.h"

namespace {
// Entries added by the program carry the integer data 0.
constexpr int kEntryData = 0;
}  // namespace

THIComboBox::THIComboBox(THISimpleForm& form, ComboBoxSettings settings)
    : THIControl(form, toolkit::createComboBox(form.native(), settings,
                                               [this](int index) { raiseSelection(index); },
                                               [this] { onDropDown.fire(TData()); })) {}

void THIComboBox::doAdd(const TData& value) {
  update(kAddEntry, UiUpdateQueue::Policy::KeepAll, value, [this](const TData& v) {
    std::string text = v.toStr();
    list().addEntry(text);
    entries_.push_back(std::move(text));
  });
}

void THIComboBox::doRemove(const TData& value) {
  update(kRemoveEntry, UiUpdateQueue::Policy::KeepAll, value, [this](const TData& v) {
    // Matches the first entry with the same text; a duplicate further down stays.
    const auto found = std::find(entries_.begin(), entries_.end(), v.toStr());
    if (found == entries_.end()) return;
    list().removeEntry(int(found - entries_.begin()));
    entries_.erase(found);
  });
}

void THIComboBox::doRefresh(const TData& value) {
  update(kRefresh, UiUpdateQueue::Policy::KeepLatest, value, [this](const TData&) { onRefresh.fire(TData()); });
}

void THIComboBox::raiseSelection(int index) {
  // An index outside entries_, such as -1 for no selection, fires nothing.
  if (index < 0 || index >= int(entries_.size())) return;
  TData value(entries_[static_cast<std::size_t>(index)]);
  value.chain(TData(kEntryData));
  onSelect.fire(value);
}
