// The message box: a dialog template made for the text and buttons, run modally.

#include "platform/ui/MessageBox.h"

#include "platform/gdi/Gdi.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/Display.h"
#include "platform/ui/StandardText.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Control ID given to the owner-drawn icon static in MessageBoxW's template; MessageBoxProc's
// WM_DRAWITEM compares each item's CtlID with it to send that item to DrawIcon rather than
// DrawText or DrawButton.
constexpr int kIconId = 0xFFFE;
// Dialog background colour: MessageBoxW makes the one brush (BoxState::face) from it, which fills
// the client area on WM_ERASEBKGND and the backs of the icon and text statics before they draw.
constexpr COLORREF kFace = RGB(0xF0, 0xF0, 0xF0);
constexpr COLORREF kButtonFace = RGB(0xE1, 0xE1, 0xE1);
// Frame of a button that is not marked as default; DrawButton also uses it as the face of a
// pressed button, so a press darkens the whole button.
constexpr COLORREF kButtonFrame = RGB(0xAD, 0xAD, 0xAD);
// Frame of the button DrawButton marks as default, drawn two pixels wide instead of one.
constexpr COLORREF kDefaultFrame = RGB(0x00, 0x78, 0xD7);

// One button of the box: the command ID it ends the dialog with and its label.
struct Button {
    int id;
    std::u16string text;
};

// The buttons in the program's language (platform/ui/StandardText.h).
std::vector<Button> ButtonsOf(UINT type) {
    using platform::StandardText;
    auto button = [](int id, StandardText text) {
        return Button{id, platform::GetStandardText(text)};
    };
    // The vector's order is the left-to-right order of the buttons and the index MB_DEFBUTTONn
    // picks from in MessageBoxW; every path returns at least one button, which MessageBoxW relies
    // on when it uses size() - 1.
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {button(IDOK, StandardText::Ok), button(IDCANCEL, StandardText::Cancel)};
    case MB_ABORTRETRYIGNORE:
        return {button(IDABORT, StandardText::Abort), button(IDRETRY, StandardText::Retry),
                button(IDIGNORE, StandardText::Ignore)};
    case MB_YESNOCANCEL:
        return {button(IDYES, StandardText::Yes), button(IDNO, StandardText::No),
                button(IDCANCEL, StandardText::Cancel)};
    case MB_YESNO:
        return {button(IDYES, StandardText::Yes), button(IDNO, StandardText::No)};
    case MB_RETRYCANCEL:
        return {button(IDRETRY, StandardText::Retry), button(IDCANCEL, StandardText::Cancel)};
    // MB_OK and any type not listed above get a lone OK button.
    default:
        return {button(IDOK, StandardText::Ok)};
    }
}

// Per-box state living on MessageBoxW's stack for the whole modal loop; MessageBoxProc finds it
// through DWLP_USER once WM_INITDIALOG has stored it there.
struct BoxState {
    std::u16string text;
    UINT type = 0;
    std::vector<Button> buttons;
    // Control ID of the button that gets the focus first and that Return falls back to in a box
    // without OK.
    int defaultId = IDOK;
    // Background brush, made before the dialog runs and deleted after it returns.
    HBRUSH face = nullptr;
};

// The answer to Escape and the close box: Cancel where there is one, OK for a lone OK
// button, else none (0).
int CancelAnswer(const BoxState& s) {
    for (const Button& b : s.buttons) {
        if (b.id == IDCANCEL) {
            return IDCANCEL;
        }
    }
    // For example, a Yes/No box gets 0 here, so Escape and the close box leave it open, while a
    // lone OK box closes with IDOK.
    return s.buttons.size() == 1 && s.buttons[0].id == IDOK ? IDOK : 0;
}

// icon is type & MB_ICONMASK; any value other than error or warning keeps the blue fill, and the
// letter drawn below follows the same choice.
void DrawIcon(HDC dc, RECT r, UINT icon) {
    COLORREF fill = RGB(0x1E, 0x6F, 0xD9); // information, question
    if (icon == MB_ICONERROR) {
        fill = RGB(0xD8, 0x2C, 0x20);
    } else if (icon == MB_ICONWARNING) {
        fill = RGB(0xF2, 0xB1, 0x00);
    }
    // A filled disc, row by row.
    HBRUSH brush = CreateSolidBrush(fill);
    // The radius comes from the width alone while the rows span the height, so the disc is round
    // for a square rect such as the 32 x 32 pixel icon item.
    const double radius = static_cast<double>(r.right - r.left) / 2.0;
    const double cx = static_cast<double>(r.left) + radius;
    for (LONG y = r.top; y < r.bottom; ++y) {
        const double dy = static_cast<double>(y - r.top) + 0.5 - radius;
        // Half the chord width at the row's centre line: for radius 16 the top row has dy = -15.5
        // and half = sqrt(256 - 240.25), about 4, so a row about 8 pixels wide. The max with 0
        // keeps sqrt off negative values for rows beyond the radius.
        const double half = std::sqrt(std::max(0.0, radius * radius - dy * dy));
        RECT row{static_cast<LONG>(std::lround(cx - half)), y,
                 static_cast<LONG>(std::lround(cx + half)), y + 1};
        FillRect(dc, &row, brush);
    }
    DeleteObject(brush);
    const char16_t* mark = icon == MB_ICONERROR      ? u"X"
                           : icon == MB_ICONWARNING  ? u"!"
                           : icon == MB_ICONQUESTION ? u"?"
                                                     : u"i";
    // A negative height asks for a character height of 20 pixels; the font is deleted only after
    // the old one is selected back.
    HFONT font = CreateFontW(-20, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, u"Arial");
    HGDIOBJ oldFont = SelectObject(dc, ToGdiObj(font));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0xFF, 0xFF, 0xFF));
    DrawTextW(dc, mark, 1, &r, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
    SelectObject(dc, oldFont);
    DeleteObject(font);
}

void DrawButton(const DRAWITEMSTRUCT& dis, const BoxState& s) {
    HDC dc = dis.hDC;
    RECT r = dis.rcItem;
    // The mark follows the focus among the buttons; when the focus is on no control sharing this
    // button's parent, the button with the default ID keeps the mark instead.
    const bool isDefault =
        GetFocus() == dis.hwndItem || (static_cast<int>(dis.CtlID) == s.defaultId &&
                                       GetParent(GetFocus()) != GetParent(dis.hwndItem));
    HBRUSH frame = CreateSolidBrush(isDefault ? kDefaultFrame : kButtonFrame);
    HBRUSH face = CreateSolidBrush((dis.itemState & ODS_SELECTED) ? kButtonFrame : kButtonFace);
    FillRect(dc, &r, frame);
    // The default frame is two pixels wide because the face is shrunk one pixel more on each side.
    const LONG inset = isDefault ? 2 : 1;
    RECT inner{r.left + inset, r.top + inset, r.right - inset, r.bottom - inset};
    FillRect(dc, &inner, face);
    DeleteObject(frame);
    DeleteObject(face);
    const int length = GetWindowTextLengthW(dis.hwndItem);
    // The buffer has room for the terminator GetWindowTextW writes, then is cut back to the text's
    // length.
    std::u16string text(static_cast<size_t>(length) + 1, u'\0');
    GetWindowTextW(dis.hwndItem, text.data(), length + 1);
    text.resize(static_cast<size_t>(length));
    // DT_NOPREFIX would draw ampersands literally, so every '&' is removed from the label before
    // drawing.
    std::erase(text, u'&');
    auto font = reinterpret_cast<HFONT>(SendMessageW(dis.hwndItem, WM_GETFONT, 0, 0));
    // Without a font set on the button the DC's current font is used and nothing needs restoring.
    HGDIOBJ oldFont = font ? SelectObject(dc, ToGdiObj(font)) : nullptr;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r,
              DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
    if (oldFont) {
        SelectObject(dc, oldFont);
    }
}

// The text wraps at blanks, and a word wider than the box (a long file path) wraps between
// its characters, so that no text makes the box wider than its measure.
// What a box needs around its text: margins, the buttons and the caption bar and frame.
constexpr int kScreenRoom = 12 + 16 + 23 + 12 + 40;

// Shared by the DT_CALCRECT measurement in MessageBoxW and by DrawText, so the drawn text wraps at
// the same points it was measured with.
constexpr UINT kTextFormat = DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX;

void DrawText(const DRAWITEMSTRUCT& dis, const BoxState& s) {
    // The static is owner-drawn, so its background is filled here before the text is drawn over it
    // transparently.
    FillRect(dis.hDC, &dis.rcItem, s.face);
    auto font = reinterpret_cast<HFONT>(SendMessageW(dis.hwndItem, WM_GETFONT, 0, 0));
    HGDIOBJ oldFont = font ? SelectObject(dis.hDC, ToGdiObj(font)) : nullptr;
    SetBkMode(dis.hDC, TRANSPARENT);
    SetTextColor(dis.hDC, RGB(0, 0, 0));
    RECT r = dis.rcItem;
    // Draws the box's stored text, not the control's window text, wrapped within the item's
    // rectangle.
    DrawTextW(dis.hDC, s.text.c_str(), static_cast<int>(s.text.size()), &r, kTextFormat | DT_LEFT);
    if (oldFont) {
        SelectObject(dis.hDC, oldFont);
    }
}

INT_PTR MessageBoxProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Read before the switch: messages arriving before WM_INITDIALOG see a null pointer, which the
    // handlers below check.
    auto* s = reinterpret_cast<BoxState*>(GetWindowLongPtrW(dialog, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG:
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        s = reinterpret_cast<BoxState*>(lParam);
        if (HWND button = GetDlgItem(dialog, s->defaultId)) {
            SetFocus(button);
        }
        if (s->type & (MB_TOPMOST | MB_SYSTEMMODAL | MB_SETFOREGROUND)) {
            SetWindowPos(dialog, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        }
        // Returning FALSE keeps the dialog manager from moving the focus to the first tab stop,
        // away from the default button focused above.
        return FALSE; // the focus is set
    case WM_ERASEBKGND: {
        RECT client{};
        GetClientRect(dialog, &client);
        FillRect(reinterpret_cast<HDC>(wParam), &client, s ? s->face : nullptr);
        // DWLP_MSGRESULT carries the nonzero answer that says the background has been erased.
        SetWindowLongPtrW(dialog, DWLP_MSGRESULT, 1);
        return TRUE;
    }
    case WM_DRAWITEM: {
        if (!s) {
            return FALSE;
        }
        const auto& dis = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        // Any control that is neither the icon nor the text is taken as one of the buttons.
        if (dis.CtlID == static_cast<UINT>(kIconId)) {
            FillRect(dis.hDC, &dis.rcItem, s->face);
            DrawIcon(dis.hDC, dis.rcItem, s->type & MB_ICONMASK);
        } else if (dis.CtlID == static_cast<UINT>(platform::kMessageBoxTextId)) {
            DrawText(dis, *s);
        } else {
            DrawButton(dis, *s);
        }
        return TRUE;
    }
    case WM_COMMAND: {
        if (!s) {
            return FALSE;
        }
        // IDCANCEL comes from Escape, the close box or a Cancel button; IDOK from Return or an OK
        // button.
        int id = LOWORD(wParam);
        if (id == IDCANCEL) {
            // Escape, the close box or a Cancel button.
            id = CancelAnswer(*s);
        }
        auto isButton = [s](int candidate) {
            return std::any_of(s->buttons.begin(), s->buttons.end(),
                               [candidate](const Button& b) { return b.id == candidate; });
        };
        // Example: in a Yes/No box with the focus on No, Return sends IDOK, which is no button
        // here, so id becomes IDNO.
        if (id == IDOK && !isButton(IDOK)) {
            // Return in a box without OK: the focused button, else the default one.
            const int focused = GetDlgCtrlID(GetFocus());
            id = isButton(focused) ? focused : s->defaultId;
        }
        // Only the ID of a button this box shows ends the dialog; 0 from CancelAnswer and unknown
        // commands leave it open.
        const bool known = isButton(id);
        if (id != 0 && known) {
            EndDialog(dialog, id);
        }
        return TRUE;
    }
    default:
        return FALSE;
    }
}

} // namespace

// Builds a dialog template sized in pixels and converted to dialog units, runs it modally with
// BoxState as the dialog's user data and returns the ID of the button that ended it, or 0 when the
// dialog could not run.
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    BoxState s;
    s.text = text ? text : u"";
    s.type = type;
    s.buttons = ButtonsOf(type);
    // MB_DEFMASK >> 8 turns MB_DEFBUTTON2 (0x100) into index 1; the min keeps it on a shown
    // button, so MB_DEFBUTTON3 on an OK/Cancel box picks Cancel.
    const size_t defaultIndex = std::min<size_t>((type & MB_DEFMASK) >> 8, s.buttons.size() - 1);
    s.defaultId = s.buttons[defaultIndex].id;
    const bool icon = (type & MB_ICONMASK) != 0;
    // A handle that is no longer a window is dropped and the box runs without an owner.
    if (owner && !IsWindow(owner)) {
        owner = nullptr;
    }

    DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
    t.title = caption ? std::u16string(caption)
                      : platform::GetStandardText(platform::StandardText::ErrorCaption);
    const SIZE units = platform::DialogBaseUnitsFor(t.fontName, t.pointSize);
    auto toDluX = [&](int px) {
        // Converts pixels to horizontal dialog units, rounding up: with units.cx = 8, 75 pixels
        // become (300 + 7) / 8 = 38 units.
        return static_cast<short>((px * 4 + static_cast<int>(units.cx) - 1) / units.cx);
    };
    auto toDluY = [&](int px) {
        // The same conversion vertically, where one base unit is eight dialog units: with units.cy
        // = 16, 23 pixels become (184 + 15) / 16 = 12 units.
        return static_cast<short>((px * 8 + static_cast<int>(units.cy) - 1) / units.cy);
    };

    // The text's size, wrapped at a third of the screen (at least 240 pixels).
    const SIZE screen = platform::ScreenSize();
    // For example, a 1920-pixel screen allows 640 pixels; a screen narrower than 720 pixels gets
    // the 240-pixel floor.
    const int maxWidth = std::max(240, static_cast<int>(screen.cx) / 3);
    RECT textRect{0, 0, maxWidth, 0};
    {
        HDC dc = CreateCompatibleDC(nullptr);
        // Measured in a memory DC with a font of character height units.cy - 2 pixels in the
        // template's face name; font and DC are freed in reverse order of creation.
        HFONT font = CreateFontW(-static_cast<int>(units.cy) + 2, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0,
                                 0, 0, 0, t.fontName.c_str());
        HGDIOBJ old = SelectObject(dc, ToGdiObj(font));
        // An empty text is measured as one blank, so the box still gets one line's height.
        DrawTextW(dc, s.text.empty() ? u" " : s.text.c_str(),
                  s.text.empty() ? 1 : static_cast<int>(s.text.size()), &textRect,
                  DT_CALCRECT | kTextFormat);
        SelectObject(dc, old);
        DeleteObject(font);
        DeleteDC(dc);
    }
    // Pixels: margins 12, icon 32, buttons 75 x 23 six apart; a button whose text needs more
    // room (another language's) is as wide as its text and a margin of 8 each side.
    int buttonWidth = 75;
    for (const Button& b : s.buttons) {
        // The label width is scaled from dialog units to pixels by units.cx / 4: 40 units at
        // units.cx = 8 give 80 pixels, and 80 + 16 = 96 exceeds 75, so every button becomes 96
        // wide.
        const int textWidth = platform::DialogTextWidth(t, b.text) * static_cast<int>(units.cx) / 4;
        buttonWidth = std::max(buttonWidth, textWidth + 16);
    }
    const int margin = 12;
    const int iconSize = icon ? 32 : 0;
    const int textLeft = margin + (icon ? iconSize + 12 : 0);
    // The measured width plus 8 pixels of slack.
    const int textWidth = static_cast<int>(textRect.right - textRect.left) + 8;
    // A text taller than the screen is cut so that the whole box, its caption and buttons
    // included, stays on the screen.
    const int tallest = std::max(iconSize, static_cast<int>(screen.cy) - kScreenRoom);
    // At least the icon's height, then capped at tallest. kScreenRoom is 103 pixels, its first
    // four terms matching the non-text height computed below (margin, the 16-pixel gap, the
    // 23-pixel buttons, margin), so a 1080-pixel screen caps the text at 977 pixels; tallest never
    // falls below the icon size.
    const int textHeight =
        std::min(std::max(static_cast<int>(textRect.bottom - textRect.top) + 4, iconSize), tallest);
    // Buttons sit 6 pixels apart: three 75-pixel buttons take 3 * 81 - 6 = 237 pixels.
    const int buttonsWidth = static_cast<int>(s.buttons.size()) * (buttonWidth + 6) - 6;
    // The box is as wide as the wider of the icon-and-text row and the button row.
    const int width = std::max(textLeft + textWidth + margin, buttonsWidth + 2 * margin);
    const int buttonsTop = margin + textHeight + 16;
    const int height = buttonsTop + 23 + margin;

    t.cx = toDluX(width);
    t.cy = toDluY(height);
    if (icon) {
        t.items.push_back(DialogItemTemplate{u"Static", u"", WS_CHILD | WS_VISIBLE | SS_OWNERDRAW,
                                             0, toDluX(margin), toDluY(margin), toDluX(iconSize),
                                             toDluY(iconSize), static_cast<WORD>(kIconId)});
    }
    t.items.push_back(DialogItemTemplate{u"Static", s.text, WS_CHILD | WS_VISIBLE | SS_OWNERDRAW, 0,
                                         toDluX(textLeft), toDluY(margin), toDluX(textWidth),
                                         toDluY(textHeight),
                                         static_cast<WORD>(platform::kMessageBoxTextId)});
    // Buttons are right-aligned: the first starts so that the last ends one margin from the right
    // edge.
    int x = width - margin - buttonsWidth;
    for (const Button& b : s.buttons) {
        DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW;
        t.items.push_back(DialogItemTemplate{u"Button", b.text, style, 0, toDluX(x),
                                             toDluY(buttonsTop), toDluX(buttonWidth), toDluY(23),
                                             static_cast<WORD>(b.id)});
        x += buttonWidth + 6;
    }
    // The brush must exist before the dialog runs, since its erase and draw handlers fill with it,
    // and is deleted only after the modal loop returns.
    s.face = CreateSolidBrush(kFace);
    const INT_PTR result =
        DialogBoxIndirectParamW(nullptr, &t, owner, MessageBoxProc, reinterpret_cast<LPARAM>(&s));
    DeleteObject(s.face);
    // DialogBoxIndirectParamW gives -1 when it fails; that becomes 0, the same as no answer.
    return result < 0 ? 0 : static_cast<int>(result);
}
