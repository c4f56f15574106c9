#pragma once

#include "sound/SynthVoice.h"

namespace tv::test::referencevoice
{
/** Renders `voice` exactly as the voice did before it was vectorised: the
    frozen scalar reference the product's SynthVoice::render is compared with.
    Works on the voice's own public state, so a copy of a voice can be run
    through either path from the same point. Allocation-free. */
void render (SynthVoice& voice, const SynthPreset& preset, const VoiceControls& controls, float* left, float* right,
             int numSamples) noexcept;
} // namespace tv::test::referencevoice
