/*
 * Keeps a process-wide list of the live LanguageRegistration objects, each with its order, a
 * creation serial and its callback. A registration appends its entry when constructed and removes
 * it by owner address when destroyed; Change_Language calls the callbacks sorted by order and then
 * by serial.
 */
#include "common/LanguageRegistry.hpp"

#include <algorithm>
#include <vector>

namespace tessivor::ui {

namespace {
struct Entry {
    const LanguageRegistration* owner;
    LanguageOrder order;
    long serial;
    std::function<void()> setLang;
};

std::vector<Entry>& entries() {
    static std::vector<Entry> list;
    return list;
}
// Serials are never reused, so a registration created at the address of a destroyed one is still
// told apart from it.
long nextSerial = 0;
} // namespace

LanguageRegistration::LanguageRegistration(LanguageOrder order, std::function<void()> setLang) {
    entries().push_back({this, order, nextSerial++, std::move(setLang)});
}

LanguageRegistration::~LanguageRegistration() {
    auto& list = entries();
    list.erase(std::remove_if(list.begin(), list.end(), [this](const Entry& e) { return e.owner == this; }),
               list.end());
}

void Change_Language() {
    // A copy in the right order: a Set_Lang may create or destroy windows.
    std::vector<Entry> ordered = entries();
    std::stable_sort(ordered.begin(), ordered.end(), [](const Entry& a, const Entry& b) {
        return a.order != b.order ? a.order < b.order : a.serial < b.serial;
    });
    for (const Entry& e : ordered) {
        // The live list is read again at each step and matched by serial rather than by owner
        // pointer, since a new window may reuse a freed address.
        const auto& live = entries();
        // Skip a window destroyed by an earlier Set_Lang.
        if (std::any_of(live.begin(), live.end(), [&](const Entry& l) { return l.serial == e.serial; })) e.setLang();
    }
}

int registeredLanguageWindows() { return static_cast<int>(entries().size()); }

} // namespace tessivor::ui
