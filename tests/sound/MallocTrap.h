#pragma once

namespace tv::test
{
/** Counts heap allocations made by the current thread while alive. The
    executable that links MallocTrap.cpp replaces the global operator new and
    interposes malloc, calloc and realloc, so this sees C++ allocations and
    also what operator new alone cannot: JUCE's HeapBlock (juce::Array growth
    and copies) allocates through malloc and realloc directly. Not nestable. */
class MallocTrap
{
public:
    MallocTrap() noexcept;
    ~MallocTrap();

    MallocTrap (const MallocTrap&) = delete;
    MallocTrap& operator= (const MallocTrap&) = delete;

    /** Calls counted since construction. */
    long count() const noexcept;
};
} // namespace tv::test
