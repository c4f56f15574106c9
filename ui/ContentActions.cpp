// What the content's buttons do, the scale menu, the two timed notices and
// the daily update check.

#include "ui/Content.h"

#include "processor/TalverenProcessor.h"

namespace tvui
{
void Content::installButtonHandlers() {}

void Content::installAboutHandler() {}

void Content::runDailyUpdateCheck() {}

void Content::paintOverChildren (juce::Graphics&) {}
} // namespace tvui
