#pragma once

namespace velmora {

// Keeps the memory of large results for the next one. By default the C
// library gives every allocation of a few hundred kilobytes pages of their own
// from the kernel and hands freed memory back at once, so each page of a large
// result (a stock list of 10,000 lines holds about 2 MB) is faulted in anew at
// every load, which cost more than reading the result from the server. With
// these settings allocations up to 32 MB come from the heap, and up to 64 MB
// freed at its top stay there for reuse. Call once, first thing in main.
void keepFreedMemoryForReuse();

} // namespace velmora
