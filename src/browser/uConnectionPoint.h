// A connection point that source objects (the in-memory browser, an adapter to a real browser) use to
// keep their advised sinks and to raise events on them.
#pragma once

#include "uComBase.h"

#include <utility>
#include <vector>

class TConnectionPoint : public IConnectionPoint {
public:
    explicit TConnectionPoint(const Guid& iid) : iid_(iid) {}

    HRESULT GetConnectionInterface(Guid& iid) override;
    // Asks the sink for this point's interface first; a sink that does not answer it cannot connect.
    // Cookies start at 1 and are never reused.
    HRESULT Advise(IDispatch* sink, std::uint32_t& cookie) override;
    HRESULT Unadvise(std::uint32_t cookie) override;

    // Raises an event: a method call with the arguments given in parameter order, passed on as
    // positional arguments (last first) to every sink in the order of advising. A sink that is
    // unadvised while another one handles the event is not called. Answers S_OK or the first failure;
    // the failure's description is kept in LastFailure().
    HRESULT Fire(DISPID dispId, const std::vector<Variant>& arguments);

    int ConnectionCount() const { return static_cast<int>(sinks_.size()); }
    bool IsAdvised(std::uint32_t cookie) const;
    const std::string& LastFailure() const { return lastFailure_; }

    // For tests: make the next Advise calls fail.
    bool failAdvise = false;

private:
    Guid iid_;
    std::uint32_t nextCookie_ = 1;
    std::vector<std::pair<std::uint32_t, IDispatch*>> sinks_;
    std::string lastFailure_;
};
