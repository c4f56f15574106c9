#include "update/Updater.h"

namespace tv
{
Updater::Updater (juce::String manifestUrlIn, juce::String currentVersionIn, juce::String publicKeyIn)
    : juce::Thread ("TALVEREN updater"),
      manifestUrl (std::move (manifestUrlIn)),
      currentVersion (std::move (currentVersionIn)),
      publicKey (std::move (publicKeyIn))
{
}

Updater::~Updater()
{
    stopThread (8000);
}

void Updater::run()
{
}
} // namespace tv
