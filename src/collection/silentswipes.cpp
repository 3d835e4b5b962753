/*
 * Keeps the controllers that left a read unanswered and lets them be asked only in turn, one per
 * round.
 */
#include "silentswipes.h"

#include <algorithm>

bool SilentSwipes::mayAsk(int address) const {
    if (std::find(silent.begin(), silent.end(), address) == silent.end())
        return true;
    // With three silent controllers, each is asked every third round while none joins or leaves
    // the list.
    return silent[turn % silent.size()] == address;
}

void SilentSwipes::answered(int address, bool replied) {
    const auto known = std::find(silent.begin(), silent.end(), address);
    if (replied && known != silent.end())
        silent.erase(known);
    else if (!replied && known == silent.end())
        silent.push_back(address);
}
