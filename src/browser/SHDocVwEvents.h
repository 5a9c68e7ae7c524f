// Event sinks for the browser's outgoing interfaces: DWebBrowserEvents2 of a browser and
// DShellWindowsEvents of the shell window collection. A sink is a component: its owner (the QObject
// parent) frees it, and it disconnects itself when it goes. Event handlers answer false for a failure,
// which the sink answers to the source as a failed call.
#pragma once

#include "uComBase.h"

#include <QObject>

#include <functional>
#include <map>
#include <string>
#include <vector>

class TSHDocVwEventsBaseSink;

// A handler for any member of a sink's interface, given the call's arguments in parameter order.
using TSinkEventHandler = std::function<bool(TSHDocVwEventsBaseSink* Sender, std::vector<Variant>& Params)>;

// One member of an outgoing dispatch interface.
struct TSinkMember {
    DISPID DispId;
    const char* Name;
    int ParamCount;
};

class TSHDocVwEventsBaseSink : public QObject, public IDispatch {
    Q_OBJECT
public:
    ~TSHDocVwEventsBaseSink() override;

    // Disconnects first, then advises this sink at the source's connection point for the sink
    // interface. On failure the sink stays disconnected and `error` (when given) gets
    // "Unable to connect <name>.\r<reason>".
    bool Connect(const UnknownPtr& source, std::string* error = nullptr);
    // Unadvises when connected; the connection is dropped even when that fails.
    void Disconnect();

    // The connected source object, none while disconnected.
    const UnknownPtr& Source() const { return FSource; }
    std::uint32_t Cookie() const { return FCookie; }
    const Guid& SinkIID() const { return FSinkIID; }

    // Sets the handler of any member by DISPID; false (and nothing set) for a DISPID outside the
    // interface.
    bool SetMemberEvent(DISPID dispId, TSinkEventHandler handler);

    HRESULT QueryInterface(const Guid& iid, IDispatch*& object) override;
    HRESULT GetTypeInfoCount(std::uint32_t& count) override;
    HRESULT GetIDsOfNames(const std::vector<std::string>& names, std::vector<DISPID>& dispIds) override;
    // Takes method calls only. Maps the arguments to parameter positions, then dispatches by DISPID:
    // a member with a handler calls it, a member without one answers S_OK, a DISPID outside the
    // interface answers DISP_E_MEMBERNOTFOUND.
    HRESULT Invoke(DISPID dispIdMember, std::uint16_t flags, DISPPARAMS& params, Variant* result, EXCEPINFO* excepInfo,
                   std::uint32_t* argErr) override;

protected:
    TSHDocVwEventsBaseSink(const Guid& sinkIID, const std::vector<TSinkMember>& members, QObject* owner);
    // Calls the handler for a member; `params` holds at least the member's parameter count. Answers
    // S_OK, DISP_E_TYPEMISMATCH for an argument of the wrong kind, or DISP_E_EXCEPTION when the
    // handler failed.
    virtual HRESULT DoInvoke(const TSinkMember& member, std::vector<Variant>& params);
    const TSinkMember* FindMember(DISPID dispId) const;

private:
    std::uint32_t FCookie = 0;
    std::shared_ptr<IConnectionPoint> FCP;
    Guid FSinkIID;
    UnknownPtr FSource;
    const std::vector<TSinkMember>& FMembers;
    std::map<DISPID, TSinkEventHandler> FMemberEvents;
};

// Sink for DWebBrowserEvents2 of one browser.
class TDWebBrowserEvents2 : public TSHDocVwEventsBaseSink {
    Q_OBJECT
public:
    explicit TDWebBrowserEvents2(QObject* owner);

    // DISPID 105.
    std::function<bool(TSHDocVwEventsBaseSink* Sender, std::int32_t Command, bool Enable)> CommandStateChange;
    // DISPID 250. Cancel set to true stops the navigation.
    std::function<bool(TSHDocVwEventsBaseSink* Sender, const UnknownPtr& pDisp, const Variant& URL,
                       const Variant& Flags, const Variant& TargetFrameName, const Variant& PostData,
                       const Variant& Headers, bool& Cancel)>
        BeforeNavigate2;
    // DISPID 259. pDisp is the browser of the page or frame that completed.
    std::function<bool(TSHDocVwEventsBaseSink* Sender, const UnknownPtr& pDisp, const Variant& URL)> DocumentComplete;

    // The members of DWebBrowserEvents2, with their parameter counts.
    static const std::vector<TSinkMember>& Members();

protected:
    HRESULT DoInvoke(const TSinkMember& member, std::vector<Variant>& params) override;
};

// Sink for DShellWindowsEvents of the shell window collection.
class TDShellWindowsEvents : public TSHDocVwEventsBaseSink {
    Q_OBJECT
public:
    explicit TDShellWindowsEvents(QObject* owner);

    // DISPID 200.
    std::function<bool(TSHDocVwEventsBaseSink* Sender, std::int32_t lCookie)> WindowRegistered;
    // DISPID 201.
    std::function<bool(TSHDocVwEventsBaseSink* Sender, std::int32_t lCookie)> WindowRevoked;

    static const std::vector<TSinkMember>& Members();

protected:
    HRESULT DoInvoke(const TSinkMember& member, std::vector<Variant>& params) override;
};
