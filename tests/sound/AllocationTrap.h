#pragma once

namespace tv::test
{
/** Counts operator new calls made by the current thread while alive. The test
    executable that links AllocationTrap.cpp replaces the global operator new
    (all forms) with counting versions that allocate through malloc, so it
    combines with MallocTrap, which also sees JUCE's direct malloc calls.
    Not nestable. */
class AllocationTrap
{
public:
    AllocationTrap() noexcept;
    ~AllocationTrap();

    AllocationTrap (const AllocationTrap&) = delete;
    AllocationTrap& operator= (const AllocationTrap&) = delete;

    /** operator new calls counted since construction. */
    long count() const noexcept;
};
} // namespace tv::test
