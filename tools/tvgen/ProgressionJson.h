#pragma once

#include "tools/tvgen/TvgenOptions.h"

#include <string>

namespace tvgen
{

/** The JSON document tvgen prints: the inputs ("params"), the progression
    with every field of every chord ("progression") and the note list
    ("notes"). Numbers are written in their shortest exact form, so the text
    is the same on every platform whenever the values are; one chord and one
    note per line keeps golden-file diffs readable. */
std::string toolOutputJson (const TvgenOptions& options, const TvgenResult& result);

/** A JSON string literal (quotes included) of UTF-8 text. */
std::string jsonString (const std::string& utf8);

} // namespace tvgen
