#pragma once
// An owner window that records what a cell list tells it, and a stand-in for the user's choice
// in a modal list menu: shared by the cell list's tests and those of the pages that use it.

#include "gui/WidgetMessages.h"
#include "platform/ui/Hooks.h"
#include "tests/gui/WidgetTestSupport.h"

#include <optional>
#include <string>
#include <vector>

namespace widgettest {

// What one notification carried, copied while the record was valid.
struct Heard {
    UINT message;
    int row;
    int column;
    std::u16string text;
    std::optional<bool> checked;
};

// Records the cell list's notifications (edit done, text and check changed, row double click,
// row command) in the order they came.
class ListOwner : public RecordingOwner {
public:
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
        if (message == WM_XLIST_EDITDONE || message == WM_XLIST_TEXTCHANGED ||
            message == WM_XLIST_CHECKCHANGED || message == WM_XLIST_ROWDBLCLK ||
            message == WM_XLIST_COMMAND) {
            const auto* n = reinterpret_cast<const ListCtrlNotify*>(lParam);
            Heard h{message, n->row, n->column, n->text ? n->text : u"", std::nullopt};
            if (n->checked != nullptr) {
                h.checked = *n->checked;
            }
            heard.push_back(h);
        }
        return RecordingOwner::OnWndMsg(message, wParam, lParam, result);
    }
    std::vector<Heard> heard;
};

// Answers the next modal list with the given entry (-1: closed without a choice).
class MenuAnswer {
public:
    explicit MenuAnswer(int entry) {
        platform::SetModalIdleHook([entry](HWND dialog) { EndDialog(dialog, entry); });
    }
    ~MenuAnswer() { platform::SetModalIdleHook(nullptr); }
    MenuAnswer(const MenuAnswer&) = delete;
    MenuAnswer& operator=(const MenuAnswer&) = delete;
};

} // namespace widgettest
