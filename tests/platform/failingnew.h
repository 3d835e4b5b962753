#pragma once

// The program's allocations (operator new) counted, and one of them made to
// fail with std::bad_alloc as when the machine runs out of memory, for
// finding what each step does when an allocation fails. Idle until asked.
namespace failingnew {

// Counts the allocations from now on.
void startCounting();
long counted();

// The nth allocation from now fails (1 is the next one), and every one
// after it until stop(): memory that stays short while the failed work is
// undone.
void failFrom(long nth);
// Whether the allocation asked for has failed; stops counting.
bool stop();

}  // namespace failingnew
