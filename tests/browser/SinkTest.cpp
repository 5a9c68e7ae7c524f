// The event sinks over our connection points: connecting, the dispatch rules of Invoke, and failures.
#include "SHDocVwEvents.h"
#include "uBrowserApi.h"
#include "uMemoryBrowser.h"

#include <gtest/gtest.h>

namespace {

// One sink is connected, connected again to the same browser, then disconnected twice; after each
// step the cookie, the stored source and the browser's connection point must agree.
TEST(SinkConnection, CookiesConnectAndDisconnect) {
    auto browser = std::make_shared<TMemoryBrowser>();
    TDWebBrowserEvents2 sink(nullptr);

    ASSERT_TRUE(sink.Connect(browser));
    const std::uint32_t first = sink.Cookie();
    // Zero is the cookie of an unconnected sink, as the check after Disconnect shows, so a live
    // connection must carry another value.
    EXPECT_NE(first, 0u);
    EXPECT_EQ(sink.Source(), UnknownPtr(browser));
    EXPECT_TRUE(browser->events->IsAdvised(first));

    // Connecting again disconnects first: still one connection, under a new cookie.
    ASSERT_TRUE(sink.Connect(browser));
    // Had Connect advised again without first unadvising the old cookie, the count here would be
    // 2.
    EXPECT_EQ(browser->events->ConnectionCount(), 1);
    EXPECT_NE(sink.Cookie(), first);
    EXPECT_FALSE(browser->events->IsAdvised(first));

    sink.Disconnect();
    EXPECT_EQ(browser->events->ConnectionCount(), 0);
    EXPECT_EQ(sink.Source(), nullptr);
    EXPECT_EQ(sink.Cookie(), 0u);
    sink.Disconnect(); // disconnected already: nothing happens
}

// The sink's destructor must unadvise: leaving the inner scope drops the shell's count from 1 to 0
// without any Disconnect call.
TEST(SinkConnection, DestroyingASinkDisconnectsIt) {
    auto shell = std::make_shared<TMemoryShellWindows>();
    {
        TDShellWindowsEvents sink(nullptr);
        ASSERT_TRUE(sink.Connect(shell));
        EXPECT_EQ(shell->events->ConnectionCount(), 1);
    }
    EXPECT_EQ(shell->events->ConnectionCount(), 0);
}

// The sink is never deleted here; deleting its QObject owner must destroy it, and that must drop
// the browser's connection.
TEST(SinkConnection, AnOwnerFreesItsSinks) {
    auto browser = std::make_shared<TMemoryBrowser>();
    auto* owner = new QObject;
    auto* sink = new TDWebBrowserEvents2(owner);
    ASSERT_TRUE(sink->Connect(browser));
    delete owner;
    EXPECT_EQ(browser->events->ConnectionCount(), 0);
}

// One expected Connect failure: label tags the assertion output, source builds the object to
// connect to, and reason is the text expected after the fixed prefix of the error.
struct ConnectFailure {
    const char* label;
    std::function<UnknownPtr()> source;
    const char* reason;
};

TEST(SinkConnection, FailuresNameTheSinkAndTheReason) {
    auto failingEvents = std::make_shared<TMemoryBrowser>();
    // Failing "Events" makes this browser's connection-point lookup fail, which the case table
    // expects as "Unspecified error".
    failingEvents->failing = {"Events"};
    auto refusingAdvise = std::make_shared<TMemoryShellWindows>();
    refusingAdvise->events->failAdvise = true;

    // A null source and a plain object both lack connection points; a browser has points, but none
    // for shell-window events, hence the different reason.
    const ConnectFailure cases[] = {
        {"no source", [] { return UnknownPtr(); }, "No such interface supported"},
        {"no connection points", [] { return UnknownPtr(std::make_shared<TMemoryObject>()); },
         "No such interface supported"},
        {"a browser has no shell-window events", [] { return UnknownPtr(std::make_shared<TMemoryBrowser>()); },
         "No such connection"},
        {"connection point lookup fails", [&] { return UnknownPtr(failingEvents); }, "Unspecified error"},
        {"advise fails", [&] { return UnknownPtr(refusingAdvise); }, "Unspecified error"},
    };
    for (const ConnectFailure& c : cases) {
        TDShellWindowsEvents sink(nullptr);
        // The object name is part of the error text, as the prefix in the check below shows.
        sink.setObjectName("dShellWindowsEvents");
        std::string error;
        EXPECT_FALSE(sink.Connect(c.source(), &error)) << c.label;
        // For "advise fails" the whole expected text is "Unable to connect
        // dShellWindowsEvents.\rUnspecified error": prefix, object name, a carriage return, then
        // the reason.
        EXPECT_EQ(error, std::string("Unable to connect dShellWindowsEvents.\r") + c.reason) << c.label;
        EXPECT_EQ(sink.Source(), nullptr) << c.label;
        EXPECT_EQ(sink.Cookie(), 0u) << c.label;
    }
}

// A point checks the sink's interface before advising it, and Unadvise of an unknown cookie is
// refused rather than ignored.
TEST(SinkConnection, APointTakesOnlySinksOfItsInterface) {
    TConnectionPoint webEvents(DIID_DWebBrowserEvents2);
    TDShellWindowsEvents shellSink(nullptr);
    // Preset to 99 so the check below proves the refused Advise writes 0 into it.
    std::uint32_t cookie = 99;
    EXPECT_EQ(webEvents.Advise(&shellSink, cookie), CONNECT_E_CANNOTCONNECT);
    EXPECT_EQ(cookie, 0u);
    EXPECT_EQ(webEvents.Unadvise(12345), CONNECT_E_NOCONNECTION);
}

// QueryInterface returns the sink itself for its three interfaces and nulls the out pointer for
// others; the type-information calls are not implemented but still reset their outputs, which are
// preset to show it.
TEST(SinkInterfaces, QueryAndTypeInformation) {
    TDWebBrowserEvents2 sink(nullptr);
    for (const Guid& iid : {IID_IUnknown, IID_IDispatch, DIID_DWebBrowserEvents2}) {
        IDispatch* object = nullptr;
        EXPECT_EQ(sink.QueryInterface(iid, object), S_OK) << GuidToString(iid);
        EXPECT_EQ(object, &sink);
    }
    IDispatch* object = &sink;
    EXPECT_EQ(sink.QueryInterface(DIID_DShellWindowsEvents, object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);

    std::uint32_t count = 7;
    EXPECT_EQ(sink.GetTypeInfoCount(count), E_NOTIMPL);
    EXPECT_EQ(count, 0u);
    std::vector<DISPID> ids;
    EXPECT_EQ(sink.GetIDsOfNames({"DocumentComplete"}, ids), E_NOTIMPL);
    // One name in gives one id out, set to 0, although the call fails.
    EXPECT_EQ(ids, std::vector<DISPID>{0});
    EXPECT_EQ(GuidToString(DIID_DWebBrowserEvents2), "{34A715A0-6587-11D0-924A-0020AFC7AC4D}");
}

// Any flags that include DISPATCH_METHOD are dispatched, even combined with DISPATCH_PROPERTYGET;
// pure property gets and puts fail with DISP_E_EXCEPTION and an EXCEPINFO text naming the sink's
// class.
TEST(SinkInvoke, OnlyMethodCallsAreTaken) {
    TDWebBrowserEvents2 sink(nullptr);
    int calls = 0;
    // The comma operator counts the call and then returns true, the handler's success.
    sink.CommandStateChange = [&](TSHDocVwEventsBaseSink*, std::int32_t, bool) { return ++calls, true; };
    struct Kind {
        std::uint16_t flags;
        bool taken;
    };
    for (Kind k :
         {Kind{DISPATCH_METHOD, true}, Kind{DISPATCH_METHOD | DISPATCH_PROPERTYGET, true},
          Kind{DISPATCH_PROPERTYGET, false}, Kind{DISPATCH_PROPERTYPUT, false}, Kind{DISPATCH_PROPERTYPUTREF, false}}) {
        // Arguments arrive last parameter first, so Enable is true and Command is 1.
        DISPPARAMS params{{true, std::int32_t(1)}, {}};
        EXCEPINFO info;
        calls = 0;
        HRESULT hr = sink.Invoke(DISPID_COMMANDSTATECHANGE, k.flags, params, nullptr, &info, nullptr);
        if (k.taken) {
            EXPECT_EQ(hr, S_OK) << k.flags;
            EXPECT_EQ(calls, 1);
        } else {
            EXPECT_EQ(hr, DISP_E_EXCEPTION) << k.flags;
            EXPECT_EQ(info.bstrDescription, "TDWebBrowserEvents2 only supports sinking of method calls!");
            EXPECT_EQ(calls, 0);
        }
    }
    TDShellWindowsEvents shellSink(nullptr);
    DISPPARAMS params;
    EXCEPINFO info;
    EXPECT_EQ(shellSink.Invoke(DISPID_WINDOWREVOKED, DISPATCH_PROPERTYGET, params, nullptr, &info, nullptr),
              DISP_E_EXCEPTION);
    // The description carries the class name of the refusing sink, so each sink class produces its
    // own text.
    EXPECT_EQ(info.bstrDescription, "TDShellWindowsEvents only supports sinking of method calls!");
}

// Positional arguments come in reverse parameter order, and a Boolean passed by pointer is an
// in-out argument the handler can write back through.
TEST(SinkInvoke, PositionalArgumentsArriveLastFirst) {
    TDWebBrowserEvents2 sink(nullptr);
    auto frame = std::make_shared<TMemoryBrowser>();
    std::vector<Variant> seen;
    // Preset to true so the check below proves the handler read the caller's false.
    bool cancelSeen = true;
    sink.BeforeNavigate2 = [&](TSHDocVwEventsBaseSink* sender, const UnknownPtr& pDisp, const Variant& url,
                               const Variant& flags, const Variant& target, const Variant& postData,
                               const Variant& headers, bool& cancel) {
        EXPECT_EQ(sender, &sink);
        seen = {pDisp, url, flags, target, postData, headers};
        cancelSeen = cancel;
        cancel = true; // stop the navigation: the caller's Boolean gets it
        return true;
    };
    bool cancel = false;
    // Parameters pDisp, URL, Flags, TargetFrameName, PostData, Headers, Cancel, handed over in reverse.
    DISPPARAMS params{{&cancel, std::string("H"), Variant(), std::string("frame"), std::int32_t(64),
                       std::string("http://next.example/"), UnknownPtr(frame)},
                      {}};
    ASSERT_EQ(sink.Invoke(DISPID_BEFORENAVIGATE2, DISPATCH_METHOD, params, nullptr, nullptr, nullptr), S_OK);
    ASSERT_EQ(seen.size(), 6u);
    EXPECT_EQ(std::get<UnknownPtr>(seen[0]), UnknownPtr(frame));
    EXPECT_EQ(std::get<std::string>(seen[1]), "http://next.example/");
    EXPECT_EQ(std::get<std::int32_t>(seen[2]), 64);
    EXPECT_EQ(std::get<std::string>(seen[3]), "frame");
    EXPECT_TRUE(std::holds_alternative<std::monostate>(seen[4]));
    EXPECT_EQ(std::get<std::string>(seen[5]), "H");
    EXPECT_FALSE(cancelSeen);
    // The handler's cancel = true reached the caller's variable through the pointer in the
    // arguments.
    EXPECT_TRUE(cancel);
}

// The second list in DISPPARAMS holds the dispids of the named arguments, which are the first
// entries of the argument list; the rest are positional and fill parameters from the first,
// Command being 0 and Enable 1.
TEST(SinkInvoke, NamedArgumentsGoByTheirDispid) {
    TDWebBrowserEvents2 sink(nullptr);
    std::int32_t command = 0;
    bool enable = false;
    sink.CommandStateChange = [&](TSHDocVwEventsBaseSink*, std::int32_t c, bool e) {
        command = c;
        enable = e;
        return true;
    };
    // Both named, in the opposite order of the parameters.
    DISPPARAMS named{{true, std::int32_t(2)}, {1, 0}};
    // true is named 1 (Enable) and 2 is named 0 (Command), so the handler gets Command 2 and
    // Enable true.
    ASSERT_EQ(sink.Invoke(DISPID_COMMANDSTATECHANGE, DISPATCH_METHOD, named, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(command, 2);
    EXPECT_TRUE(enable);

    // Command positional, Enable named.
    DISPPARAMS mixed{{false, std::int32_t(-1)}, {1}};
    // false is named Enable; the one unnamed argument, -1, goes to the first parameter, Command.
    ASSERT_EQ(sink.Invoke(DISPID_COMMANDSTATECHANGE, DISPATCH_METHOD, mixed, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(command, -1);
    EXPECT_FALSE(enable);

    // A name for no parameter, or for one already given positionally.
    DISPPARAMS outside{{true, std::int32_t(2)}, {5}};
    // Preset to 9; the failure writes the index of the offending argument, here 0, the one named
    // 5.
    std::uint32_t argErr = 9;
    EXPECT_EQ(sink.Invoke(DISPID_COMMANDSTATECHANGE, DISPATCH_METHOD, outside, nullptr, nullptr, &argErr),
              DISP_E_PARAMNOTFOUND);
    EXPECT_EQ(argErr, 0u);
    // true is named Command (0), and the unnamed 2 also falls to Command as the first parameter,
    // so Command is given twice.
    DISPPARAMS twice{{true, std::int32_t(2)}, {0}};
    EXPECT_EQ(sink.Invoke(DISPID_COMMANDSTATECHANGE, DISPATCH_METHOD, twice, nullptr, nullptr, nullptr),
              DISP_E_PARAMNOTFOUND);
}

// Every DWebBrowserEvents2 member without a handler is answered S_OK; any other id, gaps in the
// range and -1 included, is DISP_E_MEMBERNOTFOUND, and each sink class knows only its own members.
TEST(SinkInvoke, MembersWithoutHandlerSucceedOthersAreNotFound) {
    TDWebBrowserEvents2 web(nullptr);
    TDShellWindowsEvents shell(nullptr);
    const std::vector<DISPID> webMembers = {102, 104, 105, 106, 108, 112, 113, 225, 226, 227, 250,
                                            251, 252, 253, 254, 255, 256, 257, 258, 259, 260, 262,
                                            263, 264, 265, 266, 267, 268, 269, 270, 271, 272};
    // The list holds 32 ids; matching Members().size() makes sure no member is left out.
    ASSERT_EQ(TDWebBrowserEvents2::Members().size(), webMembers.size());
    for (DISPID id : webMembers) {
        DISPPARAMS params;
        EXPECT_EQ(web.Invoke(id, DISPATCH_METHOD, params, nullptr, nullptr, nullptr), S_OK) << id;
    }
    for (DISPID id : {0, 1, 101, 103, 107, 200, 201, 224, 228, 249, 261, 273, 282, -1}) {
        DISPPARAMS params;
        EXPECT_EQ(web.Invoke(id, DISPATCH_METHOD, params, nullptr, nullptr, nullptr), DISP_E_MEMBERNOTFOUND) << id;
    }
    for (DISPID id : {200, 201}) {
        DISPPARAMS params{{std::int32_t(5)}, {}};
        EXPECT_EQ(shell.Invoke(id, DISPATCH_METHOD, params, nullptr, nullptr, nullptr), S_OK) << id;
    }
    for (DISPID id : {105, 199, 202, 250, 259}) {
        DISPPARAMS params;
        EXPECT_EQ(shell.Invoke(id, DISPATCH_METHOD, params, nullptr, nullptr, nullptr), DISP_E_MEMBERNOTFOUND) << id;
    }
    // A handler can be set for members only.
    EXPECT_FALSE(web.SetMemberEvent(261, [](TSHDocVwEventsBaseSink*, std::vector<Variant>&) { return true; }));
}

// SetMemberEvent takes one generic handler for a member, which gets the arguments put back in
// parameter order, with trailing ones not given left empty.
TEST(SinkInvoke, AnyMemberReachesItsHandlerInParameterOrder) {
    TDWebBrowserEvents2 sink(nullptr);
    std::vector<Variant> got;
    // NavigateError(pDisp, URL, Frame, StatusCode, Cancel).
    ASSERT_TRUE(sink.SetMemberEvent(271, [&](TSHDocVwEventsBaseSink*, std::vector<Variant>& params) {
        got = params;
        return true;
    }));
    // Reversed, the four arguments are the URL string, "top", 404 and false, which become got[0]
    // to got[3].
    DISPPARAMS params{{false, std::int32_t(404), std::string("top"), std::string("http://x.example/")}, {}};
    ASSERT_EQ(sink.Invoke(271, DISPATCH_METHOD, params, nullptr, nullptr, nullptr), S_OK);
    // Four arguments for five parameters: the last one was not given and stays empty.
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(std::get<std::string>(got[0]), "http://x.example/");
    EXPECT_EQ(std::get<std::string>(got[1]), "top");
    EXPECT_EQ(std::get<std::int32_t>(got[2]), 404);
    EXPECT_EQ(std::get<bool>(got[3]), false);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(got[4]));
}

// A handler returning false becomes DISP_E_EXCEPTION with a description naming the member, whether
// the sink is invoked directly or the source fires to all its sinks.
TEST(SinkInvoke, AHandlerFailureIsAFailedCall) {
    auto shell = std::make_shared<TMemoryShellWindows>();
    TDShellWindowsEvents failing(nullptr), fine(nullptr);
    int fineCalls = 0;
    failing.WindowRevoked = [](TSHDocVwEventsBaseSink*, std::int32_t) { return false; };
    fine.WindowRevoked = [&](TSHDocVwEventsBaseSink*, std::int32_t) { return ++fineCalls, true; };
    ASSERT_TRUE(failing.Connect(shell));
    ASSERT_TRUE(fine.Connect(shell));

    DISPPARAMS params{{std::int32_t(3)}, {}};
    EXCEPINFO info;
    EXPECT_EQ(failing.Invoke(DISPID_WINDOWREVOKED, DISPATCH_METHOD, params, nullptr, &info, nullptr), DISP_E_EXCEPTION);
    EXPECT_EQ(info.bstrDescription, "The handler of WindowRevoked failed");

    // Raised at the source: every sink is called, the first failure is the answer.
    EXPECT_EQ(shell->events->Fire(DISPID_WINDOWREVOKED, {std::int32_t(3)}), DISP_E_EXCEPTION);
    EXPECT_EQ(shell->events->LastFailure(), "The handler of WindowRevoked failed");
    // One call, from the Fire above: failing was connected first and failed, yet Fire still went
    // on to fine.
    EXPECT_EQ(fineCalls, 1);

    // An argument of the wrong kind fails the call without reaching the handler.
    DISPPARAMS wrongKind{{std::string("three")}, {}};
    EXPECT_EQ(fine.Invoke(DISPID_WINDOWREVOKED, DISPATCH_METHOD, wrongKind, nullptr, nullptr, nullptr),
              DISP_E_TYPEMISMATCH);
    // Still 1 from the Fire above, so the mismatched call never reached the handler.
    EXPECT_EQ(fineCalls, 1);
}

// Fire must check connections between sinks: first, connected and so called first, disconnects
// second in mid-event, and second's handler must then not run.
TEST(SinkInvoke, ASinkDisconnectedDuringAnEventIsNotCalled) {
    auto browser = std::make_shared<TMemoryBrowser>();
    TDWebBrowserEvents2 first(nullptr), second(nullptr);
    int secondCalls = 0;
    first.DocumentComplete = [&](TSHDocVwEventsBaseSink*, const UnknownPtr&, const Variant&) {
        second.Disconnect();
        return true;
    };
    second.DocumentComplete = [&](TSHDocVwEventsBaseSink*, const UnknownPtr&, const Variant&) {
        return ++secondCalls, true;
    };
    ASSERT_TRUE(first.Connect(browser));
    ASSERT_TRUE(second.Connect(browser));
    EXPECT_EQ(browser->events->Fire(DISPID_DOCUMENTCOMPLETE, {UnknownPtr(browser), std::string()}), S_OK);
    EXPECT_EQ(secondCalls, 0);
}

} // namespace
