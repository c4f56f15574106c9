#include "engine/MoodTable.h"

namespace tv
{

const std::vector<Mood>& moodTable()
{
    // Draws pick list entries by index, so every list keeps exactly this order;
    // repeated qualities weight the spice choice.
    static const std::vector<Mood> table {
        // 0
        { "MELANCHOLIC", "rainy sad future bass", 0xff3d7bff, 0xff0d1b5c, 0xff8fd8ff,
          { "IVmaj7 V vi7 iii7", "IV V vi I", "IV I/3 V vi", "IVmaj7 V iii vi", "ii7 IV vi V", "IV V vi vi", "IVadd9 V vi7 I/3 IVmaj7 Vsus4 vi7 vi7", "vi IV I V" },  // major progressions
          { "i bVI bIII bVII", "i bVII bVI bVII", "bVI bVII i v", "i v bVI bIII bVI bIII iv bVII", "i bIII bVII iv", "bVImaj7 bVII i i" },  // minor progressions
          { "Vsus4", "iii7", "ii7", "IVmaj7", "I/3", "vi7" },  // major substitutions
          { "bVII", "iv7", "bIIImaj7", "v7", "bVIsus2" },  // minor substitutions
          { 10, 6, 4, 12, 10 }, { 7, 11, 13, 18, 11 },  // major-triad / minor-triad qualities
          { 5, 7, 8, 10, 0, 2, 3 }, { 2, 4, 6, 7, 9, 11, 1 },  // major / minor keys
          58, 84, 69, 4, 36, 0.4f, true },  // low, high, centre, max voices, bass floor, root-top weight, low doubling
        // 1
        { "EUPHORIC", "festival drop, hands up", 0xffffc94a, 0xff7a2a00, 0xffff8fd0,
          { "I V vi IV", "IV I V vi", "I iii IV V", "IVadd9 Vsus4 V I", "I V vi iii IV I IV V", "I IV vi V", "I bVII IV I", "IV V I vi" },  // major progressions
          {},  // minor progressions
          { "Vsus4", "ii7", "IVmaj7", "bVII", "I/3", "IVadd9" },  // major substitutions
          {},  // minor substitutions
          { 10, 4, 10, 6, 10 }, { 7, 11 },  // major-triad / minor-triad qualities
          { 0, 2, 5, 7, 9, 10, 3 }, {},  // major / minor keys
          60, 86, 71, 4, 36, 0.8f, true },  // low, high, centre, max voices, bass floor, root-top weight, low doubling
        // 2
        { "DREAMY", "lush clouds, maj7 haze", 0xffb49cff, 0xff2a1a6e, 0xffffb6f0,
          { "Imaj7 iii7 IVmaj7 iv6", "Imaj9 II Imaj9 II", "IVmaj7 Imaj7 iii7 vi7", "IVmaj9 iv6 iii7 vi9", "Imaj7 bIIImaj7 IVmaj7 iv", "Imaj7 vi9 IVmaj9 Vsus4" },  // major progressions
          { "i9 bVImaj7 bIIImaj7 IV", "i9 IV i9 IV" },  // minor progressions
          { "vi9", "iii7", "IVmaj9", "II", "Vsus4" },  // major substitutions
          { "IV", "bVImaj9", "bIIImaj7", "v9" },  // minor substitutions
          { 6, 12, 17, 10, 14 }, { 13, 7, 18 },  // major-triad / minor-triad qualities
          { 0, 2, 4, 5, 7, 9 }, { 1, 4, 6, 9, 11 },  // major / minor keys
          60, 88, 72, 5, 36, 0.2f, true },  // low, high, centre, max voices, bass floor, root-top weight, low doubling
        // 3
        { "AGGRESSIVE", "riddim, heavy, menacing", 0xffff2a3a, 0xff4a0008, 0xffff7a1a,
          {},  // major progressions
          { "i bII i bII", "i bVI bVII V", "i iv bVI V", "i bII bVI V", "i i bVI V", "i v bVI bII", "i bVI i bII" },  // minor progressions
          {},  // major substitutions
          { "bII", "V", "iio", "bVI", "iv", "Vb9" },  // minor substitutions
          { 23, 5, 0 }, { 1, 23, 1 },  // major-triad / minor-triad qualities
          {}, { 4, 5, 6, 7, 9, 2 },  // major / minor keys
          47, 69, 57, 3, 28, 0.0f, false },  // low, high, centre, max voices, bass floor, root-top weight, low doubling
        // 4
        { "DARK", "eerie, cinematic, midnight", 0xff9b30ff, 0xff12002e, 0xff3affc8,
          {},  // major progressions
          { "i bVI iv V", "i imM7 i7 iv6", "i bIII bVI V", "i iv bVI V7", "i v bVI iv", "iv i bVI V", "i bVI bIII iv i bVI iv V" },  // minor progressions
          {},  // major substitutions
          { "iio", "bVI", "iv6", "V7", "bII", "viio7" },  // minor substitutions
          { 6, 0 }, { 13, 22, 18, 7 },  // major-triad / minor-triad qualities
          {}, { 0, 2, 3, 5, 7, 8, 10 },  // major / minor keys
          50, 76, 60, 4, 31, 0.1f, false },  // low, high, centre, max voices, bass floor, root-top weight, low doubling
        // 5
        { "HOPEFUL", "sunrise, fresh start", 0xff3dffa0, 0xff003d2a, 0xff6fd6ff,
          { "I V vi IV", "I IV vi V", "I V/3 vi IV", "IV I V V", "I vi IV V", "Isus2 I V IV", "I iii vi IV" },  // major progressions
          {},  // minor progressions
          { "ii7", "Vsus4", "I/3", "IVadd9", "iii" },  // major substitutions
          {},  // minor substitutions
          { 10, 4, 14, 6 }, { 7, 11 },  // major-triad / minor-triad qualities
          { 0, 2, 4, 7, 9, 5 }, {},  // major / minor keys
          58, 84, 68, 4, 36, 0.6f, true },  // low, high, centre, max voices, bass floor, root-top weight, low doubling
        // 6
        { "ROMANTIC", "R&B, late night, 7ths", 0xffff4fa3, 0xff4a0628, 0xffffc0d8,
          { "ii7 V7 Imaj7 vi7", "Imaj7 vi7 ii7 V7", "IVmaj7 iii7 ii7 Imaj7", "IVmaj7 III7 vi7 I7", "ii9 V9 Imaj9 VI7", "Imaj9 iii7 vi9 V7sus4" },  // major progressions
          { "iih7 Vb9 i9 i9", "i9 iv7 bVIImaj7 bIIImaj7" },  // minor progressions
          { "iii7", "VI7", "ii9", "IVmaj9", "V9" },  // major substitutions
          { "iv9", "bVImaj7", "bVII9", "Vb9" },  // minor substitutions
          { 6, 12, 14, 12 }, { 7, 13, 18 },  // major-triad / minor-triad qualities
          { 0, 3, 5, 8, 10, 2 }, { 0, 2, 5, 7, 9 },  // major / minor keys
          52, 78, 63, 5, 33, 0.3f, false },  // low, high, centre, max voices, bass floor, root-top weight, low doubling
        // 7
        { "NOSTALGIC", "bittersweet lofi memories", 0xffff9a3c, 0xff3e1300, 0xff5fd0c4,
          { "I IV iv I", "Imaj7 vi7 IVmaj7 iv6", "I vi IV iv", "IVmaj7 iv6 iii7 vi7", "IVmaj7 III7 vi7 v7", "Imaj7 v7 I7 IVmaj7" },  // major progressions
          { "i9 IV9 i9 IV9", "i7 iv7 v7 i7" },  // minor progressions
          { "iv6", "vi7", "ii9", "III7", "Imaj7" },  // major substitutions
          { "iv9", "bVIImaj7", "bIIImaj7" },  // minor substitutions
          { 6, 12, 14, 10 }, { 7, 13 },  // major-triad / minor-triad qualities
          { 0, 2, 5, 7, 10, 3 }, { 2, 4, 7, 9 },  // major / minor keys
          52, 78, 63, 4, 33, 0.3f, false },  // low, high, centre, max voices, bass floor, root-top weight, low doubling
    };

    return table;
}

} // namespace tv
