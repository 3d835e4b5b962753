#pragma once
#include <QString>
#include <functional>

namespace jet {

// CopyInto (database.h), telling `pages` the pages written so far of all
// as the copy goes on, from the thread it runs on.
void CopyInto(const QString& source, const QString& destination,
              const std::function<void(long long done, long long total)>& pages);

}  // namespace jet
