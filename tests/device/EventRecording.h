#pragma once
// A handler of the service's events, as the programs implement them, that records what the
// sinks hand on and on which thread.

#include "device/EventHandlers.h"
#include "platform/ui/ThreadQueue.h"

#include <ostream>
#include <vector>

namespace eventtest {

// What a program's handler would be told, with the thread it was told on.
struct Event {
    char kind; // 'd' dpi, 'm' manager, 'p' profile, 'a' active profile changed
    int a;
    int b;
    friend bool operator==(const Event& x, const Event& y) {
        return x.kind == y.kind && x.a == y.a && x.b == y.b;
    }
    friend std::ostream& operator<<(std::ostream& os, const Event& e) {
        return os << e.kind << '(' << e.a << ',' << e.b << ')';
    }
};

class RecordingHandler final : public IDpiEventHandler, public IProfileEventHandler {
public:
    virtual ~RecordingHandler() = default;
    void OnDpiChanged(int x, int y) override { Record({'d', x, y}); }
    void OnActiveProfileChanged() override { Record({'a', 0, 0}); }
    void OnProfileManagerEvent(int flags, int a, int, int, int) override {
        Record({'m', flags, a});
    }
    void OnProfileEvent(int flags, int value, int, int, int) override {
        Record({'p', flags, value});
    }
    std::vector<Event> events;
    std::vector<DWORD> threads;

private:
    void Record(const Event& e) {
        events.push_back(e);
        threads.push_back(GetCurrentThreadId());
    }
};

} // namespace eventtest
