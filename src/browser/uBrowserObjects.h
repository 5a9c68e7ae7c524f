// Two small objects every provider of the browser interface hands out: a document's frame count, and
// the list of a document's embedded objects, given out one at a time.
#pragma once

#include "uBrowserApi.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

class TFrameCount : public IHTMLFramesCollection2 {
public:
    explicit TFrameCount(std::int32_t length) : length_(length) {}
    bool get_length(std::int32_t& length) override {
        length = length_;
        return true;
    }

private:
    std::int32_t length_;
};

class TObjectList : public IEnumUnknown {
public:
    explicit TObjectList(std::vector<UnknownPtr> objects) : objects_(std::move(objects)) {}
    bool Next(UnknownPtr& object) override {
        if (next_ >= objects_.size())
            return false;
        object = objects_[next_++];
        return true;
    }

private:
    std::vector<UnknownPtr> objects_;
    std::size_t next_ = 0;
};
