// What the dialog tests share: a message recorder that acts while a box is up, the messages shown as
// "section/key/flags", and sites as the tests give and read them.
#pragma once

#include "uGlobal.h"
#include "uMessageService.h"

#include <functional>
#include <ostream>
#include <string>
#include <vector>

// A message recorder that runs `whileUp` (once) while the next box is up, before it answers.
class ActingRecorder : public MessageRecorder {
public:
    std::function<void()> whileUp;
    int Show(const MessageRequest& request) override {
        if (whileUp) {
            auto act = std::move(whileUp);
            whileUp = nullptr;
            act();
        }
        return MessageRecorder::Show(request);
    }
};

// The messages the recorder has shown since the last call, as "section/key/flags"; it forgets them.
inline std::vector<std::string> TakeShownMessages(MessageRecorder& recorder) {
    std::vector<std::string> seen;
    for (const MessageRequest& m : recorder.shown)
        seen.push_back(m.section + "/" + m.key + "/" + std::to_string(m.flags));
    recorder.shown.clear();
    return seen;
}

// One site as the tests give and read it.
struct Site {
    std::string url, id, pwd, description;
    bool noPopup = false;
    bool operator==(const Site&) const = default;
};

inline void PrintTo(const Site& s, std::ostream* os) {
    *os << "{" << s.url << ", " << s.id << ", " << s.pwd << ", " << s.description << ", " << s.noPopup << "}";
}

inline Site SiteOf(const RecSite& r) {
    return {r.url(), r.id(), r.pwd(), r.description(), r.NoPopup != 0};
}
