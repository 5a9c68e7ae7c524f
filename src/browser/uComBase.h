// The small object layer the browser integration talks through: interface IDs, result codes, the
// argument values of an event call, and the interfaces of event connections (a source object offers a
// connection point per outgoing interface; a sink advises itself there and gets every event as a call
// by DISPID). Objects are shared: asking an object for an interface is a dynamic_pointer_cast, and two
// references name the same object when they point to the same object.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// ---- Interface IDs ----

struct Guid {
    std::uint32_t Data1 = 0;
    std::uint16_t Data2 = 0;
    std::uint16_t Data3 = 0;
    std::uint8_t Data4[8] = {};

    friend constexpr bool operator==(const Guid& a, const Guid& b) {
        if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3)
            return false;
        for (int i = 0; i < 8; ++i)
            if (a.Data4[i] != b.Data4[i])
                return false;
        return true;
    }
};

namespace guid_detail {
constexpr std::uint32_t HexDigit(char c) {
    return c >= '0' && c <= '9'   ? std::uint32_t(c - '0')
           : c >= 'a' && c <= 'f' ? std::uint32_t(c - 'a' + 10)
           : c >= 'A' && c <= 'F' ? std::uint32_t(c - 'A' + 10)
                                  : throw "not a hexadecimal digit"; // only ever evaluated at compile time
}
constexpr std::uint32_t Hex(std::string_view text, std::size_t at, std::size_t digits) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < digits; ++i)
        value = value * 16 + HexDigit(text[at + i]);
    return value;
}
} // namespace guid_detail

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" as a Guid; meant for constants.
consteval Guid MakeGuid(std::string_view text) {
    if (text.size() != 38 || text[0] != '{' || text[9] != '-' || text[14] != '-' || text[19] != '-' ||
        text[24] != '-' || text[37] != '}')
        throw "malformed GUID text";
    Guid g;
    g.Data1 = guid_detail::Hex(text, 1, 8);
    g.Data2 = static_cast<std::uint16_t>(guid_detail::Hex(text, 10, 4));
    g.Data3 = static_cast<std::uint16_t>(guid_detail::Hex(text, 15, 4));
    g.Data4[0] = static_cast<std::uint8_t>(guid_detail::Hex(text, 20, 2));
    g.Data4[1] = static_cast<std::uint8_t>(guid_detail::Hex(text, 22, 2));
    for (int i = 0; i < 6; ++i)
        g.Data4[2 + i] = static_cast<std::uint8_t>(guid_detail::Hex(text, 25 + 2 * i, 2));
    return g;
}

// The braced, upper-case text form.
std::string GuidToString(const Guid& guid);

inline constexpr Guid IID_IUnknown = MakeGuid("{00000000-0000-0000-C000-000000000046}");
inline constexpr Guid IID_IDispatch = MakeGuid("{00020400-0000-0000-C000-000000000046}");
inline constexpr Guid IID_IConnectionPointContainer = MakeGuid("{B196B284-BAB4-101A-B69C-00AA00341D07}");

// ---- Result codes ----

using HRESULT = std::int32_t;

constexpr HRESULT MakeHResult(std::uint32_t bits) {
    return static_cast<HRESULT>(bits);
}
constexpr bool Succeeded(HRESULT hr) {
    return hr >= 0;
}
constexpr bool Failed(HRESULT hr) {
    return hr < 0;
}

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_NOTIMPL = MakeHResult(0x80004001u);
inline constexpr HRESULT E_NOINTERFACE = MakeHResult(0x80004002u);
inline constexpr HRESULT E_POINTER = MakeHResult(0x80004003u);
inline constexpr HRESULT E_FAIL = MakeHResult(0x80004005u);
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = MakeHResult(0x80020003u);
inline constexpr HRESULT DISP_E_PARAMNOTFOUND = MakeHResult(0x80020004u);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = MakeHResult(0x80020005u);
inline constexpr HRESULT DISP_E_EXCEPTION = MakeHResult(0x80020009u);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = MakeHResult(0x8002000Eu);
inline constexpr HRESULT CONNECT_E_NOCONNECTION = MakeHResult(0x80040200u);
inline constexpr HRESULT CONNECT_E_CANNOTCONNECT = MakeHResult(0x80040202u);

// A short English description of a result code, used in error texts.
std::string HResultMessage(HRESULT hr);

// ---- Objects ----

// The root of every object handed across the layer. Asking for an interface is a dynamic_pointer_cast;
// an object that is not of the asked kind answers none.
class IUnknown {
public:
    virtual ~IUnknown() = default;
};
using UnknownPtr = std::shared_ptr<IUnknown>;

// The argument values of an event call. A `bool*` is a Boolean passed by reference (the receiver may
// write it, as with the Cancel argument of a navigation).
using Variant = std::variant<std::monostate, bool, std::int32_t, std::string, UnknownPtr, bool*>;

using DISPID = std::int32_t;

// The kind of a dispatch call (bits).
inline constexpr std::uint16_t DISPATCH_METHOD = 1;
inline constexpr std::uint16_t DISPATCH_PROPERTYGET = 2;
inline constexpr std::uint16_t DISPATCH_PROPERTYPUT = 4;
inline constexpr std::uint16_t DISPATCH_PROPERTYPUTREF = 8;

// The arguments of one dispatch call. The first rgdispidNamedArgs.size() entries of rgvarg are named
// arguments, each for the parameter position given at the same index of rgdispidNamedArgs; the rest
// are positional, last parameter first.
struct DISPPARAMS {
    std::vector<Variant> rgvarg;
    std::vector<DISPID> rgdispidNamedArgs;
};

// What a failed call reports besides its result code.
struct EXCEPINFO {
    std::string bstrSource;
    std::string bstrDescription;
};

// An object that takes calls by DISPID. Event sinks are the only such objects of this layer.
class IDispatch : public virtual IUnknown {
public:
    // Answers this object as the given interface, or E_NOINTERFACE.
    virtual HRESULT QueryInterface(const Guid& iid, IDispatch*& object) = 0;
    virtual HRESULT GetTypeInfoCount(std::uint32_t& count) = 0;
    virtual HRESULT GetIDsOfNames(const std::vector<std::string>& names, std::vector<DISPID>& dispIds) = 0;
    virtual HRESULT Invoke(DISPID dispIdMember, std::uint16_t flags, DISPPARAMS& params, Variant* result,
                           EXCEPINFO* excepInfo, std::uint32_t* argErr) = 0;
};

// One outgoing interface of a source object. Advise keeps a sink (not owned) until Unadvise; the sink
// must unadvise before it goes away.
class IConnectionPoint : public virtual IUnknown {
public:
    virtual HRESULT GetConnectionInterface(Guid& iid) = 0;
    virtual HRESULT Advise(IDispatch* sink, std::uint32_t& cookie) = 0;
    virtual HRESULT Unadvise(std::uint32_t cookie) = 0;
};

class IConnectionPointContainer : public virtual IUnknown {
public:
    virtual HRESULT FindConnectionPoint(const Guid& iid, std::shared_ptr<IConnectionPoint>& point) = 0;
};

// Hands out objects one at a time; false when the enumeration has run dry or failed.
class IEnumUnknown : public virtual IUnknown {
public:
    virtual bool Next(UnknownPtr& object) = 0;
};

// Asks an object for an interface: none when there is no object or it is not of that kind.
template <class I, class From> std::shared_ptr<I> QueryAs(const std::shared_ptr<From>& object) {
    return std::dynamic_pointer_cast<I>(object);
}
