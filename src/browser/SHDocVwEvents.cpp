/*
 * Event sinks that a connection-point source calls through a dispatch-style Invoke. The base sink
 * finds the source's connection point for its event IID, registers itself with Advise and keeps
 * the cookie for Unadvise. Invoke puts the caller's positional and named arguments into parameter
 * order and passes them to DoInvoke. Afterwards it writes bool results back through by-reference
 * arguments. Each subclass has a fixed table of members (DISPID, name, parameter count) and typed
 * handlers for some of them. Every other member goes to a handler set with SetMemberEvent. A
 * handler that answers false becomes DISP_E_EXCEPTION.
 */
#include "SHDocVwEvents.h"

#include "uBrowserApi.h"

#include <algorithm>

namespace {

// Argument conversions as a dispatch caller's values arrive: an omitted argument is empty.
bool ToInt(const Variant& v, std::int32_t& out) {
    // An empty argument reads as 0, and a bool as -1 for true or 0 for false. Any other
    // alternative is refused, and the caller then answers DISP_E_TYPEMISMATCH.
    if (std::holds_alternative<std::monostate>(v))
        out = 0;
    else if (const auto* i = std::get_if<std::int32_t>(&v))
        out = *i;
    else if (const auto* b = std::get_if<bool>(&v))
        out = *b ? -1 : 0;
    else
        return false;
    return true;
}

bool ToBool(const Variant& v, bool& out) {
    // Any non-zero integer is true, so the -1 that ToInt gives for true reads back as true.
    if (std::holds_alternative<std::monostate>(v))
        out = false;
    else if (const auto* b = std::get_if<bool>(&v))
        out = *b;
    else if (const auto* i = std::get_if<std::int32_t>(&v))
        out = *i != 0;
    else
        return false;
    return true;
}

bool ToUnknown(const Variant& v, UnknownPtr& out) {
    // An omitted argument gives a null pointer rather than a mismatch.
    if (std::holds_alternative<std::monostate>(v))
        out = nullptr;
    else if (const auto* u = std::get_if<UnknownPtr>(&v))
        out = *u;
    else
        return false;
    return true;
}

HRESULT HandlerResult(bool ok) {
    return ok ? S_OK : DISP_E_EXCEPTION;
}

} // namespace

// ---- TSHDocVwEventsBaseSink ----

TSHDocVwEventsBaseSink::TSHDocVwEventsBaseSink(const Guid& sinkIID, const std::vector<TSinkMember>& members,
                                               QObject* owner)
    : QObject(owner), FSinkIID(sinkIID), FMembers(members) {}

TSHDocVwEventsBaseSink::~TSHDocVwEventsBaseSink() {
    // Unadvises the source before the sink is destroyed.
    Disconnect();
}

bool TSHDocVwEventsBaseSink::Connect(const UnknownPtr& source, std::string* error) {
    // Any earlier connection is dropped first, so a failed Connect leaves the sink disconnected.
    Disconnect();
    HRESULT hr = E_NOINTERFACE;
    std::shared_ptr<IConnectionPoint> point;
    std::uint32_t cookie = 0;
    if (auto container = QueryAs<IConnectionPointContainer>(source)) {
        hr = container->FindConnectionPoint(FSinkIID, point);
        // A success with no connection point counts as E_POINTER, so Advise is never called
        // through a null pointer.
        if (Succeeded(hr) && point == nullptr)
            hr = E_POINTER;
        if (Succeeded(hr))
            hr = point->Advise(this, cookie);
    }
    if (Failed(hr)) {
        if (error != nullptr)
            *error = "Unable to connect " + objectName().toStdString() + ".\r" + HResultMessage(hr);
        return false;
    }
    // The connection state is stored only after Advise succeeded, which is what lets Disconnect
    // decide by FSource alone.
    FCP = std::move(point);
    FCookie = cookie;
    FSource = source;
    return true;
}

void TSHDocVwEventsBaseSink::Disconnect() {
    // Calling this when not connected does nothing, so calling it twice is harmless.
    if (FSource == nullptr)
        return;
    if (FCP != nullptr)
        FCP->Unadvise(FCookie); // a source that is gone cannot be told; the connection is dropped anyway
    FCP = nullptr;
    FSource = nullptr;
    FCookie = 0;
}

bool TSHDocVwEventsBaseSink::SetMemberEvent(DISPID dispId, TSinkEventHandler handler) {
    // Only DISPIDs in the member table take a handler, and a second call replaces the first
    // handler.
    if (FindMember(dispId) == nullptr)
        return false;
    FMemberEvents[dispId] = std::move(handler);
    return true;
}

const TSinkMember* TSHDocVwEventsBaseSink::FindMember(DISPID dispId) const {
    auto it =
        std::find_if(FMembers.begin(), FMembers.end(), [dispId](const TSinkMember& m) { return m.DispId == dispId; });
    return it == FMembers.end() ? nullptr : &*it;
}

HRESULT TSHDocVwEventsBaseSink::QueryInterface(const Guid& iid, IDispatch*& object) {
    // The sink answers as itself for IUnknown, IDispatch and its own event interface, and for
    // nothing else.
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == FSinkIID) {
        object = this;
        return S_OK;
    }
    object = nullptr;
    return E_NOINTERFACE;
}

HRESULT TSHDocVwEventsBaseSink::GetTypeInfoCount(std::uint32_t& count) {
    count = 0;
    return E_NOTIMPL;
}

HRESULT TSHDocVwEventsBaseSink::GetIDsOfNames(const std::vector<std::string>& names, std::vector<DISPID>& dispIds) {
    // There is no name lookup: callers must invoke by DISPID.
    dispIds.assign(names.size(), 0);
    return E_NOTIMPL;
}

HRESULT TSHDocVwEventsBaseSink::Invoke(DISPID dispIdMember, std::uint16_t flags, DISPPARAMS& params, Variant* result,
                                       EXCEPINFO* excepInfo, std::uint32_t* argErr) {
    if (result != nullptr)
        *result = std::monostate{};
    // Only method calls are sunk; a property get or put is refused with an explanation.
    if ((flags & DISPATCH_METHOD) == 0) {
        if (excepInfo != nullptr) {
            excepInfo->bstrSource = metaObject()->className();
            excepInfo->bstrDescription =
                std::string(metaObject()->className()) + " only supports sinking of method calls!";
        }
        return DISP_E_EXCEPTION;
    }

    // Parameter positions: named arguments by their DISPID, the positional ones arrive last first.
    const std::size_t argCount = params.rgvarg.size();
    const std::size_t namedCount = params.rgdispidNamedArgs.size();
    if (namedCount > argCount)
        return DISP_E_BADPARAMCOUNT;
    const TSinkMember* member = FindMember(dispIdMember);
    // There are as many slots as the member has parameters when more arguments are missing. For
    // example, BeforeNavigate2 (7 parameters) called with 3 positional arguments gets 7 slots, and
    // slots 3 to 6 stay empty. Handlers can therefore index up to ParamCount - 1.
    std::size_t paramSlots = argCount;
    if (member != nullptr)
        paramSlots = std::max(paramSlots, static_cast<std::size_t>(member->ParamCount));
    std::vector<Variant> ordered(paramSlots);
    std::vector<bool> taken(paramSlots, false);
    // Positional arguments come after the named ones in rgvarg and in reverse order. With 3
    // arguments and none named, rgvarg[2] goes to slot 0 and rgvarg[0] to slot 2.
    const std::size_t positional = argCount - namedCount;
    for (std::size_t i = namedCount; i < argCount; ++i) {
        ordered[argCount - 1 - i] = params.rgvarg[i];
        taken[argCount - 1 - i] = true;
    }
    for (std::size_t i = 0; i < namedCount; ++i) {
        DISPID position = params.rgdispidNamedArgs[i];
        // A named position must lie inside the slots and after the positional ones, and it must
        // not be filled twice. argErr gets the index of the first offending named argument.
        if (position < 0 || static_cast<std::size_t>(position) >= paramSlots || taken[position] ||
            static_cast<std::size_t>(position) < positional) {
            if (argErr != nullptr)
                *argErr = static_cast<std::uint32_t>(i);
            return DISP_E_PARAMNOTFOUND;
        }
        ordered[position] = params.rgvarg[i];
        taken[position] = true;
    }

    // The member is checked only after the arguments, so a bad named argument of an unknown member
    // reports DISP_E_PARAMNOTFOUND.
    if (member == nullptr)
        return DISP_E_MEMBERNOTFOUND;
    HRESULT hr = DoInvoke(*member, ordered);
    if (Failed(hr) && excepInfo != nullptr) {
        excepInfo->bstrSource = metaObject()->className();
        // Any failure other than DISP_E_EXCEPTION is described as a bad argument, for example the
        // DISP_E_TYPEMISMATCH that the conversions return.
        excepInfo->bstrDescription = hr == DISP_E_EXCEPTION ? std::string("The handler of ") + member->Name + " failed"
                                                            : std::string("Bad argument for ") + member->Name;
    }
    // A by-reference argument given positionally or by name gets the handler's value back.
    for (std::size_t i = 0; i < argCount; ++i) {
        // The slot is worked out the same way it was filled above. Only a non-null bool pointer
        // whose slot now holds a bool receives the value.
        std::size_t position =
            i < namedCount ? static_cast<std::size_t>(params.rgdispidNamedArgs[i]) : argCount - 1 - i;
        bool* const* target = std::get_if<bool*>(&params.rgvarg[i]);
        const bool* value = std::get_if<bool>(&ordered[position]);
        if (target != nullptr && *target != nullptr && value != nullptr)
            **target = *value;
    }
    return hr;
}

HRESULT TSHDocVwEventsBaseSink::DoInvoke(const TSinkMember& member, std::vector<Variant>& params) {
    auto it = FMemberEvents.find(member.DispId);
    // A member with no handler set is accepted and ignored with S_OK.
    if (it == FMemberEvents.end() || !it->second)
        return S_OK;
    return HandlerResult(it->second(this, params));
}

// ---- TDWebBrowserEvents2 ----

TDWebBrowserEvents2::TDWebBrowserEvents2(QObject* owner)
    : TSHDocVwEventsBaseSink(DIID_DWebBrowserEvents2, Members(), owner) {}

const std::vector<TSinkMember>& TDWebBrowserEvents2::Members() {
    // Built once; each entry's parameter count sets how many slots Invoke gives that member.
    static const std::vector<TSinkMember> members = {
        {102, "StatusTextChange", 1},
        {104, "DownloadComplete", 0},
        {105, "CommandStateChange", 2},
        {106, "DownloadBegin", 0},
        {108, "ProgressChange", 2},
        {112, "PropertyChange", 1},
        {113, "TitleChange", 1},
        {225, "PrintTemplateInstantiation", 1},
        {226, "PrintTemplateTeardown", 1},
        {227, "UpdatePageStatus", 3},
        {250, "BeforeNavigate2", 7},
        {251, "NewWindow2", 2},
        {252, "NavigateComplete2", 2},
        {253, "OnQuit", 0},
        {254, "OnVisible", 1},
        {255, "OnToolBar", 1},
        {256, "OnMenuBar", 1},
        {257, "OnStatusBar", 1},
        {258, "OnFullScreen", 1},
        {259, "DocumentComplete", 2},
        {260, "OnTheaterMode", 1},
        {262, "WindowSetResizable", 1},
        {263, "WindowClosing", 2},
        {264, "WindowSetLeft", 1},
        {265, "WindowSetTop", 1},
        {266, "WindowSetWidth", 1},
        {267, "WindowSetHeight", 1},
        {268, "ClientToHostWindow", 2},
        {269, "SetSecureLockIcon", 1},
        {270, "FileDownload", 2},
        {271, "NavigateError", 5},
        {272, "PrivacyImpactedStateChange", 1},
    };
    return members;
}

HRESULT TDWebBrowserEvents2::DoInvoke(const TSinkMember& member, std::vector<Variant>& params) {
    // Three members have typed handlers. When one of these is unset, or for any other member, the
    // event goes to the handler set with SetMemberEvent.
    switch (member.DispId) {
    case DISPID_COMMANDSTATECHANGE:
        if (CommandStateChange) {
            std::int32_t command = 0;
            bool enable = false;
            if (!ToInt(params[0], command) || !ToBool(params[1], enable))
                return DISP_E_TYPEMISMATCH;
            return HandlerResult(CommandStateChange(this, command, enable));
        }
        break;
    case DISPID_BEFORENAVIGATE2:
        if (BeforeNavigate2) {
            UnknownPtr pDisp;
            if (!ToUnknown(params[0], pDisp))
                return DISP_E_TYPEMISMATCH;
            bool cancel = false;
            // Cancel may arrive as a pointer to the caller's bool or as a plain value. The
            // handler's choice is stored back in slot 6, and Invoke then writes it through the
            // caller's pointer.
            if (bool* const* byRef = std::get_if<bool*>(&params[6]); byRef != nullptr && *byRef != nullptr)
                cancel = **byRef;
            else if (!ToBool(params[6], cancel))
                return DISP_E_TYPEMISMATCH;
            bool ok = BeforeNavigate2(this, pDisp, params[1], params[2], params[3], params[4], params[5], cancel);
            params[6] = cancel;
            return HandlerResult(ok);
        }
        break;
    case DISPID_DOCUMENTCOMPLETE:
        if (DocumentComplete) {
            UnknownPtr pDisp;
            if (!ToUnknown(params[0], pDisp))
                return DISP_E_TYPEMISMATCH;
            return HandlerResult(DocumentComplete(this, pDisp, params[1]));
        }
        break;
    default:
        break;
    }
    return TSHDocVwEventsBaseSink::DoInvoke(member, params);
}

// ---- TDShellWindowsEvents ----

TDShellWindowsEvents::TDShellWindowsEvents(QObject* owner)
    : TSHDocVwEventsBaseSink(DIID_DShellWindowsEvents, Members(), owner) {}

const std::vector<TSinkMember>& TDShellWindowsEvents::Members() {
    static const std::vector<TSinkMember> members = {
        {DISPID_WINDOWREGISTERED, "WindowRegistered", 1},
        {DISPID_WINDOWREVOKED, "WindowRevoked", 1},
    };
    return members;
}

HRESULT TDShellWindowsEvents::DoInvoke(const TSinkMember& member, std::vector<Variant>& params) {
    // Only the two table members reach DoInvoke, so any member other than WindowRegistered is
    // WindowRevoked.
    const auto& handler = member.DispId == DISPID_WINDOWREGISTERED ? WindowRegistered : WindowRevoked;
    if (!handler)
        return TSHDocVwEventsBaseSink::DoInvoke(member, params);
    std::int32_t cookie = 0;
    // The window's cookie is the one argument and must convert to an integer.
    if (!ToInt(params[0], cookie))
        return DISP_E_TYPEMISMATCH;
    return HandlerResult(handler(this, cookie));
}
