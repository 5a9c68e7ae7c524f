// The operations through which the browser integration reaches a web browser: the collection of open
// browser windows with its events, each browser with its window and document, a document's address,
// title, forms and frames, form elements, and top-level windows in z-order with their class names.
//
// Rules every provider keeps and every caller relies on:
// - Every operation may fail (answers false, or 0 for a window handle); the caller takes a failure as
//   the absence of what it asked for.
// - An object is asked for another interface with QueryAs (uComBase.h); a browser is identified by its
//   window handle, and the provider hands out the same object for the same browser, so two references
//   to one browser compare equal.
// - Collections keep their order for the length of one scan.
// - A scan of a document is bracketed by BeginScan and EndScan on that document. A provider may answer
//   everything read in between from one snapshot taken at BeginScan, and may hold back the values
//   written in between and apply them together at EndScan. Brackets may nest; the outermost pair
//   counts. A document whose BeginScan fails is not scanned.
// - While a browser raises BeforeNavigate2, its document is the page being left. A provider that
//   cannot read the page at that moment answers a frozen copy of it, taken as the user left it; such a
//   copy can be read but not written.
#pragma once

#include "uComBase.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// A top-level or child window; 0 is no window.
using WindowHandle = std::uint64_t;

class IHTMLDocument2;
class IHTMLElementCollection;
class IHTMLFramesCollection2;

// The shell's collection of open browser windows. Sources DShellWindowsEvents through its connection
// points (IConnectionPointContainer).
class IShellWindows : public virtual IUnknown {
public:
    virtual bool get_Count(std::int32_t& count) = 0;
    // The item at an index: a browser (asked for as IWebBrowser2), another object, or none (an empty slot).
    virtual bool Item(std::int32_t index, UnknownPtr& item) = 0;
};

// A browser: the top-level browser of a window, or the browser of a frame inside a page. Top-level
// browsers source DWebBrowserEvents2 through their connection points.
class IWebBrowser2 : public virtual IUnknown {
public:
    // The browser's top-level window. A top-level browser keeps answering it after its window closed:
    // the closed-window handling recognises the browsers that are gone by this handle.
    virtual bool get_HWND(WindowHandle& window) = 0;
    // The document the browser shows (asked for as IHTMLDocument2 when it is an HTML page), or none.
    virtual bool get_Document(UnknownPtr& document) = 0;
};

// An HTML document. Its embedded objects (frames and plug-ins) are reached by asking it for
// IOleContainer.
class IHTMLDocument2 : public virtual IUnknown {
public:
    virtual bool get_URL(std::string& url) = 0;
    virtual bool get_title(std::string& title) = 0;
    virtual bool get_forms(std::shared_ptr<IHTMLElementCollection>& forms) = 0;
    virtual bool get_frames(std::shared_ptr<IHTMLFramesCollection2>& frames) = 0;
    // Brackets one scan of this document (see above).
    virtual bool BeginScan() = 0;
    virtual void EndScan() = 0;
};

// The forms of a document, or the elements of a form: items in document order.
class IHTMLElementCollection : public virtual IUnknown {
public:
    virtual bool get_length(std::int32_t& length) = 0;
    // The item at a position (a form as IHTMLFormElement, an element as IHTMLInputElement), or none.
    virtual bool item(std::int32_t index, UnknownPtr& object) = 0;
};

class IHTMLFramesCollection2 : public virtual IUnknown {
public:
    virtual bool get_length(std::int32_t& length) = 0;
};

// The objects embedded in a document, in container order: each frame is a browser (IWebBrowser2)
// holding a document of its own; plug-ins and other objects are not browsers.
class IOleContainer : public virtual IUnknown {
public:
    virtual bool EnumObjects(std::shared_ptr<IEnumUnknown>& objects) = 0;
};

// A form, read as the page's scripts see it: "Elements", "Length" and "Item".
class IHTMLFormElement : public virtual IUnknown {
public:
    // The form's element collection, or none.
    virtual bool Elements(std::shared_ptr<IHTMLElementCollection>& elements) = 0;
    virtual bool Length(std::int32_t& length) = 0;
    virtual bool Item(std::int32_t index, UnknownPtr& element) = 0;
};

// A form element: "Type", "Name" and "Value" read as text, "Value" written.
class IHTMLInputElement : public virtual IUnknown {
public:
    virtual bool Type(std::string& type) = 0;
    virtual bool Name(std::string& name) = 0;
    virtual bool Value(std::string& value) = 0;
    virtual bool SetValue(const std::string& value) = 0;
};

// Top-level windows in z-order and their child windows, by class name.
class IWindowSystem {
public:
    virtual ~IWindowSystem() = default;
    // The top-most top-level window of the class, or 0.
    virtual WindowHandle FindWindow(std::string_view className) = 0;
    // The next top-level window below the given one in z-order, of any class, or 0.
    virtual WindowHandle GetNextWindow(WindowHandle window) = 0;
    // The first child window of the class, or 0.
    virtual WindowHandle FindChildWindow(WindowHandle parent, std::string_view className) = 0;
};

// A browser provider: creates the shell window collection and answers the window questions.
class IBrowserPlatform : public IWindowSystem {
public:
    virtual bool CreateShellWindows(std::shared_ptr<IShellWindows>& shellWindows) = 0;
};

// The classes of a browser's windows: the frame window, and the two nested child windows that show an
// HTML page (a folder or another kind of document is shown in other child windows).
inline constexpr std::string_view BrowserFrameClass = "IEFrame";
inline constexpr std::string_view DocObjectViewClass = "Shell DocObject View";
inline constexpr std::string_view HtmlViewClass = "Internet Explorer_Server";

inline constexpr Guid CLSID_ShellWindows = MakeGuid("{9BA05972-F6A8-11CF-A442-00A0C90A8F39}");
inline constexpr Guid IID_IShellWindows = MakeGuid("{85CB6900-4D95-11CF-960C-0080C7F4EE85}");
inline constexpr Guid IID_IWebBrowser2 = MakeGuid("{D30C1661-CDAF-11D0-8A3E-00C04FC9E26E}");
inline constexpr Guid IID_IHTMLDocument2 = MakeGuid("{332C4425-26CB-11D0-B483-00C04FD90119}");
inline constexpr Guid DIID_DWebBrowserEvents2 = MakeGuid("{34A715A0-6587-11D0-924A-0020AFC7AC4D}");
inline constexpr Guid DIID_DShellWindowsEvents = MakeGuid("{FE4106E0-399A-11D0-A48C-00A0C90A8F39}");

// Events of DShellWindowsEvents.
inline constexpr DISPID DISPID_WINDOWREGISTERED = 200;
inline constexpr DISPID DISPID_WINDOWREVOKED = 201;

// Events of DWebBrowserEvents2 that the tracker handles.
inline constexpr DISPID DISPID_COMMANDSTATECHANGE = 105;
inline constexpr DISPID DISPID_BEFORENAVIGATE2 = 250;
inline constexpr DISPID DISPID_DOCUMENTCOMPLETE = 259;
