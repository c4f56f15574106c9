#pragma once

class TalverenProcessor;

namespace tvui
{
/** The plain value of parameter id for painting and polling: the raw value,
    or the parameter's default when the raw value is not finite (a host can
    push NaN through the VST3 wrapper into a float parameter). id is one of
    tv::ParamIds. Message thread. */
float paramValue (const TalverenProcessor& processor, const char* id);

/** The current mood index: the "mood" value truncated, kept within 0..7. */
int moodIndex (const TalverenProcessor& processor);
} // namespace tvui
