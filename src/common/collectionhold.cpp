/*
 * Keeps one process-wide list of active holds, each numbered from a counter that only grows. A
 * hold adds itself when made and removes itself by that number when destroyed. The callback set
 * through setCollectionReleased runs when the list becomes empty.
 */
#include "collectionhold.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace app {

namespace {

struct Holds {
    std::vector<std::pair<unsigned long long, QString>> active;  // oldest first
    unsigned long long next = 0;
    std::function<void(const QString&)> released;
};

Holds& holds()
{
    static Holds h;
    return h;
}

}  // namespace

CollectionHold::CollectionHold(const QString& what) : id(++holds().next) { holds().active.emplace_back(id, what); }

CollectionHold::~CollectionHold()
{
    auto& active = holds().active;
    const auto mine = std::find_if(active.begin(), active.end(), [this](const auto& h) { return h.first == id; });
    // The name is read before erasing, so the callback is told which hold ended last.
    const QString what = mine == active.end() ? QString() : mine->second;
    if (mine != active.end())
        active.erase(mine);
    if (active.empty() && holds().released)
        holds().released(what);
}

QString CollectionHold::controllerExchange() { return QStringLiteral("門禁控制器通信"); }

bool collectionHeld() { return !holds().active.empty(); }

QString collectionHolder() { return holds().active.empty() ? QString() : holds().active.front().second; }

void setCollectionReleased(std::function<void(const QString& holder)> released) { holds().released = std::move(released); }

}  // namespace app
