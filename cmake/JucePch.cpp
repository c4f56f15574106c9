// The translation unit that builds the shared JUCE precompiled header
// (tv_juce_pch in cmake/TalverenTargets.cmake); it holds no code.
