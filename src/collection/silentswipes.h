#pragma once
#include <vector>

// Which controllers the lock monitor asks for their swipe. A controller
// that leaves a swipe read unanswered holds the line for the whole wait
// and the quiet after it, round after round while its lock stays open. So
// once it has done that, it is asked again only in its turn: the silent
// controllers take one turn a round between them, and the round costs at
// most one such wait for all of them. One that answers again is asked
// every round again.
class SilentSwipes {
public:
    bool mayAsk(int address) const;
    void answered(int address, bool replied);
    void roundEnded() { ++turn; }

private:
    std::vector<int> silent;  // in the order they fell silent
    std::size_t turn = 0;
};
