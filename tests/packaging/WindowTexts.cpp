// For the Windows check: the controls that a program's window shows, one "ID<TAB>text" line
// each in UTF-8, so that a script can read an installer's page as the user sees it.
//   window_texts TITLE [--click ID | --gone]
// waits (at most 20 s) for a visible window whose title holds TITLE; with --click, presses
// its button ID (1 Next, 2 Cancel in NSIS) instead of listing; with --gone, waits (as long)
// until no such window is left. The exit status is 1 when the wait ran out.
#include <windows.h>

#include <cwchar>
#include <string>

namespace {

struct Search {
    const wchar_t* title;
    HWND found = nullptr;
};

std::wstring TextOf(HWND window) {
    std::wstring text(size_t(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(size_t(GetWindowTextW(window, text.data(), int(text.size()))));
    return text;
}

BOOL CALLBACK FindByTitle(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<Search*>(data);
    if (IsWindowVisible(window) && TextOf(window).find(search->title) != std::wstring::npos) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

void Write(const std::wstring& line) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, line.c_str(), int(line.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string bytes(size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, line.c_str(), int(line.size()), bytes.data(), size, nullptr,
                        nullptr);
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), DWORD(bytes.size()), &written,
              nullptr);
}

// Every visible control inside the window, its own page dialogs included; a control inside a
// hidden page is not seen.
BOOL CALLBACK ListVisible(HWND control, LPARAM) {
    if (IsWindowVisible(control))
        Write(std::to_wstring(GetDlgCtrlID(control)) + L'\t' + TextOf(control) + L'\n');
    return TRUE;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    const bool click = argc == 4 && std::wcscmp(argv[2], L"--click") == 0;
    const bool gone = argc == 3 && std::wcscmp(argv[2], L"--gone") == 0;
    if (argc != 2 && !click && !gone) {
        Write(L"usage: window_texts TITLE [--click ID | --gone]\n");
        return 2;
    }
    if (gone) {
        for (int i = 0; i < 200; ++i) {
            Search search{argv[1]};
            EnumWindows(FindByTitle, reinterpret_cast<LPARAM>(&search));
            if (!search.found)
                return 0;
            Sleep(100);
        }
        return 1;
    }
    Search search{argv[1]};
    for (int i = 0; i < 200 && !search.found; ++i) {
        EnumWindows(FindByTitle, reinterpret_cast<LPARAM>(&search));
        if (!search.found)
            Sleep(100);
    }
    if (!search.found)
        return 1;
    if (click) {
        const int id = _wtoi(argv[3]);
        HWND button = GetDlgItem(search.found, id);
        if (!button)
            return 1;
        PostMessageW(search.found, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(button));
        return 0;
    }
    EnumChildWindows(search.found, ListVisible, 0);
    return 0;
}
