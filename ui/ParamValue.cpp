/*
 * Reads parameters for the interface; moodIndex goes through paramValue so that a NaN is replaced
 * before the cast to int.
 */
#include "ui/ParamValue.h"

#include "processor/TalverenProcessor.h"

#include <cmath>

namespace tvui
{
float paramValue (const TalverenProcessor& processor, const char* id)
{
    const auto raw = processor.rawParam (id);
    if (std::isfinite (raw))
        return raw;

    if (auto* ranged = processor.parameters.getParameter (id))
        return ranged->convertFrom0to1 (ranged->getDefaultValue());

    return 0.0f;
}

int moodIndex (const TalverenProcessor& processor)
{
    // 7.9 gives 7, -3 gives 0.
    return juce::jlimit (0, 7, (int) paramValue (processor, tv::ParamIds::mood));
}
} // namespace tvui
