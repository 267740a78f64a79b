// SPDX-License-Identifier: MIT
// Reads a window through UI Automation, as a screen reader on Windows does, for tst_uia: built
// with MinGW, run under Wine beside the program. Commands come one a line on standard input,
// answers and focus changes go out as JSON objects, one a line, on standard output:
//   open TITLE  the top-level window of that title, as {"event":"window", ...element}, and from
//               then on each focus change as {"event":"focus", ...element}
//   children    the window's children in the tree's order: {"event":"children","elements":[...]}
//   quit        (or the end of input)
// An element is {"type":"Button","name":...,"help":...}: its control type, Name and HelpText.
// Errors are {"event":"error","what":...}. When the system has no UI Automation client at all
// (Wine 8), it says so on standard error and exits with status 3.

#include <uiautomationclient.h>
#include <windows.h>
#include <wrl/client.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

using Microsoft::WRL::ComPtr;

namespace {

std::mutex outputLock; // focus events come on a thread of UI Automation's own

std::string utf8(const wchar_t *text, int length)
{
    if (length <= 0)
        return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string out(size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), size, nullptr, nullptr);
    return out;
}

std::string json(const std::string &text)
{
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", unsigned(c));
            out += escape;
        } else {
            out += c;
        }
    }
    return out + '"';
}

void emit(const std::string &line)
{
    const std::lock_guard<std::mutex> lock(outputLock);
    std::cout << line << '\n' << std::flush;
}

void error(const std::string &what, HRESULT hr)
{
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lx", static_cast<unsigned long>(hr));
    emit(R"({"event":"error","what":)" + json(what + ": " + code) + "}");
}

// A string property through the generic getter, as Wine 10 has no get_CurrentHelpText, and
// without defaults, which it lacks too. Empty when the element has none (the reserved "not
// supported" value); a failure is reported, so that it never reads as empty.
std::string text(IUIAutomationElement *element, PROPERTYID property, const char *what)
{
    VARIANT value;
    VariantInit(&value);
    std::string out;
    if (const HRESULT hr = element->GetCurrentPropertyValueEx(property, TRUE, &value); FAILED(hr))
        error(what, hr);
    else if (value.vt == VT_BSTR && value.bstrVal)
        out = utf8(value.bstrVal, int(SysStringLen(value.bstrVal)));
    VariantClear(&value);
    return out;
}

std::string controlType(IUIAutomationElement *element)
{
    CONTROLTYPEID id = 0;
    if (FAILED(element->get_CurrentControlType(&id)))
        return "?";
    switch (id) {
    case UIA_ButtonControlTypeId:
        return "Button";
    case UIA_ImageControlTypeId:
        return "Image";
    case UIA_TextControlTypeId:
        return "Text";
    case UIA_WindowControlTypeId:
        return "Window";
    case UIA_PaneControlTypeId:
        return "Pane";
    default:
        return std::to_string(id);
    }
}

// The element's fields, without the braces.
std::string fields(IUIAutomationElement *element)
{
    return R"("type":)" + json(controlType(element)) + R"(,"name":)" +
           json(text(element, UIA_NamePropertyId, "Name")) + R"(,"help":)" +
           json(text(element, UIA_HelpTextPropertyId, "HelpText"));
}

class FocusHandler : public IUIAutomationFocusChangedEventHandler
{
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **object) override
    {
        if (iid == __uuidof(IUnknown) || iid == __uuidof(IUIAutomationFocusChangedEventHandler)) {
            *object = static_cast<IUIAutomationFocusChangedEventHandler *>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // Lives as long as the process: UI Automation may still hold it after removal.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE HandleFocusChangedEvent(IUIAutomationElement *sender) override
    {
        emit(R"({"event":"focus",)" + fields(sender) + "}");
        return S_OK;
    }
};

// The program maps its window some time after it starts; a few seconds are plenty.
HWND findWindow(const std::wstring &title)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (HWND window = FindWindowW(nullptr, title.c_str()))
            return window;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return nullptr;
}

std::wstring wide(const std::string &text)
{
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring out(size_t(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), out.data(), size);
    return out;
}

} // namespace

int main()
{
    // Multithreaded, as UI Automation wants of a client that handles events: they then arrive
    // while the main thread waits for the next command.
    if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)))
        return 1;
    ComPtr<IUIAutomation> automation;
    if (const HRESULT hr = CoCreateInstance(__uuidof(CUIAutomation), nullptr, CLSCTX_INPROC_SERVER,
                                            IID_PPV_ARGS(&automation));
        FAILED(hr)) {
        std::fprintf(stderr, "no UI Automation client (CUIAutomation): 0x%08lx\n",
                     static_cast<unsigned long>(hr));
        return 3;
    }
    ComPtr<IUIAutomationCondition> all;
    automation->CreateTrueCondition(&all);
    FocusHandler focusHandler;
    ComPtr<IUIAutomationElement> window;

    // Titles are UTF-8 on the line, whatever the code page Wine chose from the locale.
    for (std::string line; std::getline(std::cin, line) && line != "quit";) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.rfind("open ", 0) == 0) {
            const std::string title = line.substr(5);
            HWND hwnd = findWindow(wide(title));
            if (!hwnd) {
                error("no window titled " + title, E_FAIL);
                continue;
            }
            window.Reset();
            if (const HRESULT hr = automation->ElementFromHandle(hwnd, &window); FAILED(hr)) {
                error("ElementFromHandle", hr);
                continue;
            }
            if (const HRESULT hr = automation->AddFocusChangedEventHandler(nullptr, &focusHandler);
                FAILED(hr))
                error("AddFocusChangedEventHandler", hr);
            emit(R"({"event":"window",)" + fields(window.Get()) + "}");
        } else if (line == "children" && window) {
            ComPtr<IUIAutomationElementArray> children;
            if (const HRESULT hr = window->FindAll(TreeScope_Children, all.Get(), &children);
                FAILED(hr)) {
                error("FindAll", hr);
                continue;
            }
            int count = 0;
            children->get_Length(&count);
            std::string list;
            for (int i = 0; i < count; ++i) {
                ComPtr<IUIAutomationElement> child;
                if (SUCCEEDED(children->GetElement(i, &child)))
                    list += (list.empty() ? "{" : ",{") + fields(child.Get()) + "}";
            }
            emit(R"({"event":"children","elements":[)" + list + "]}");
        } else {
            error("unknown command, or no window open: " + line, E_INVALIDARG);
        }
    }
    automation->RemoveAllEventHandlers();
    window.Reset();
    all.Reset();
    automation.Reset();
    CoUninitialize();
    return 0;
}
