/*
 * Keeps the sinks advised on one outgoing interface as cookie and pointer pairs in advising order,
 * and raises events on them. Advise stores the pointer the sink answers for this point's interface
 * ID, not the sink itself. Unadvise drops the pair. Fire calls Invoke on each sink that is still
 * advised and reports the first failure.
 */
#include "uConnectionPoint.h"

#include <algorithm>

HRESULT TConnectionPoint::GetConnectionInterface(Guid& iid) {
    iid = iid_;
    return S_OK;
}

HRESULT TConnectionPoint::Advise(IDispatch* sink, std::uint32_t& cookie) {
    // The cookie is zeroed first so that a failed call never leaves an earlier value for the
    // caller.
    cookie = 0;
    if (sink == nullptr)
        return E_POINTER;
    if (failAdvise)
        return E_FAIL;
    IDispatch* events = nullptr;
    // What gets stored and later invoked is the pointer that QueryInterface returns; a success
    // that hands back null is refused as well.
    if (Failed(sink->QueryInterface(iid_, events)) || events == nullptr)
        return CONNECT_E_CANNOTCONNECT;
    cookie = nextCookie_++;
    sinks_.emplace_back(cookie, events);
    return S_OK;
}

HRESULT TConnectionPoint::Unadvise(std::uint32_t cookie) {
    auto it = std::find_if(sinks_.begin(), sinks_.end(), [cookie](const auto& s) { return s.first == cookie; });
    if (it == sinks_.end())
        return CONNECT_E_NOCONNECTION;
    sinks_.erase(it);
    return S_OK;
}

bool TConnectionPoint::IsAdvised(std::uint32_t cookie) const {
    return std::any_of(sinks_.begin(), sinks_.end(), [cookie](const auto& s) { return s.first == cookie; });
}

HRESULT TConnectionPoint::Fire(DISPID dispId, const std::vector<Variant>& arguments) {
    HRESULT first = S_OK;
    lastFailure_.clear();
    // A handler may connect or disconnect sinks; walk a copy of the cookies and look each one up anew.
    std::vector<std::uint32_t> cookies;
    for (const auto& s : sinks_)
        cookies.push_back(s.first);
    for (std::uint32_t cookie : cookies) {
        auto it = std::find_if(sinks_.begin(), sinks_.end(), [cookie](const auto& s) { return s.first == cookie; });
        if (it == sinks_.end())
            continue;
        DISPPARAMS params;
        // The arguments arrive in parameter order, and reversing them puts the last parameter
        // first, as positional DISPPARAMS arguments need. Each sink gets a fresh DISPPARAMS, so a
        // sink that writes into rgvarg cannot change what the next sink sees.
        params.rgvarg.assign(arguments.rbegin(), arguments.rend());
        EXCEPINFO info;
        HRESULT hr = it->second->Invoke(dispId, DISPATCH_METHOD, params, nullptr, &info, nullptr);
        // Only the first failure is kept, and the remaining sinks are still called after it. An
        // empty description falls back to the code's standard text.
        if (Failed(hr) && Succeeded(first)) {
            first = hr;
            lastFailure_ = info.bstrDescription.empty() ? HResultMessage(hr) : info.bstrDescription;
        }
    }
    return first;
}
