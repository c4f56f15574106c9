// The lane sine against the library's own std::sin, bit for bit: the build
// it picks, a sweep over every range the library tells apart, the values on
// which the library's two builds disagree, range edges in mixed blocks, and
// short tails and in-place use.

#include "ui/look/LaneSine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#if TV_LANE_SINE
#include <gnu/libc-version.h>
#endif

namespace
{
using tvui::laneSine::Variant;

uint32_t bitsOf (float f)
{
    uint32_t bits;
    std::memcpy (&bits, &f, sizeof bits);
    return bits;
}

float fromBits (uint32_t bits)
{
    float f;
    std::memcpy (&f, &bits, sizeof f);
    return f;
}

/** The build the library runs here: the fused one where FMA and AVX2 are
    usable and not masked by its tunables; none of ours off glibc 2.36. */
Variant librarysBuild()
{
#if TV_LANE_SINE
    if (std::strcmp (gnu_get_libc_version(), "2.36") != 0)
        return Variant::library;
    const char* tunables = std::getenv ("GLIBC_TUNABLES");
    const bool masked = tunables != nullptr && (std::strstr (tunables, "-FMA") != nullptr || std::strstr (tunables, "-AVX2") != nullptr);
    return tvui::laneSine::runs (Variant::fused) && ! masked ? Variant::fused : Variant::plain;
#else
    return Variant::library;
#endif
}

/** Whether the variant gives std::sin's bits for every value (and, when
    not, how many differ and which). */
::testing::AssertionResult matchesLibrary (Variant variant, const std::vector<float>& values)
{
    std::vector<float> ours (values.size());
    tvui::laneSine::sinesWith (variant, values.data(), ours.data(), values.size());
    size_t wrong = 0;
    std::string examples;
    for (size_t i = 0; i < values.size(); ++i)
    {
        const float expected = std::sin (values[i]);
        if (bitsOf (expected) == bitsOf (ours[i]))
            continue;
        if (++wrong <= 5)
        {
            char text[80];
            std::snprintf (text, sizeof text, " sin(%a) is %a, not %a;", (double) values[i], (double) expected, (double) ours[i]);
            examples += text;
        }
    }
    if (wrong == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << wrong << " of " << values.size() << " differ:" << examples;
}

/** Every float whose sine the library's two builds round to different
    floats (found by trying all 2^32 bit patterns with each build): the only
    inputs that tell the builds apart. */
const std::vector<uint32_t> buildsDisagree { 0x4255b0a9u, 0x42a35c07u, 0x42a35d44u, 0x42a97360u, 0x42cf5854u, 0x42e87a55u,
                                             0xc255b0a9u, 0xc2a35c07u, 0xc2a35d44u, 0xc2a97360u, 0xc2cf5854u, 0xc2e87a55u };

std::vector<float> disagreeingValues()
{
    std::vector<float> values;
    for (auto bits : buildsDisagree)
        values.push_back (fromBits (bits));
    return values;
}

/** Range edges: zeros, subnormals, the library's thresholds 2^-12, 0.75 and
    120 and their neighbours, quadrant boundaries k·π/2 and their
    neighbours, huge values, infinities and NaNs. */
std::vector<float> edgeValues()
{
    std::vector<float> values { 0.0f, -0.0f, FLT_MIN, -FLT_MIN, FLT_TRUE_MIN, -FLT_TRUE_MIN, FLT_MAX, -FLT_MAX, 1e30f, -7e37f,
                                std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                                std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(),
                                fromBits (0x7fa00000u) };
    for (uint32_t threshold : { 0x39800000u, 0x3f400000u, 0x3f490fdbu, 0x42f00000u })
        for (uint32_t bits = threshold - 2; bits <= threshold + 2; ++bits)
            for (uint32_t sign : { 0u, 0x80000000u })
                values.push_back (fromBits (bits | sign));
    for (int k = -100; k <= 100; ++k)
    {
        const auto bits = bitsOf ((float) (k * 1.57079632679489661923));
        for (uint32_t b = bits - 1; b <= bits + 1; ++b)
            values.push_back (fromBits (b));
    }
    return values;
}
} // namespace

TEST (LaneSine, UsesTheBuildTheLibraryRuns)
{
    EXPECT_EQ (tvui::laneSine::active(), librarysBuild());
}

TEST (LaneSine, GivesTheLibrarysBitsOverAWideSweep)
{
    // A prime stride through all 2^32 bit patterns reaches every range and
    // both signs; the values between 2^-12 and 120, which the short
    // reduction takes, and those from 120 to 2^16, which the long one
    // takes, are swept more densely: they are what the texture asks for,
    // the long ones once its clock has run for some minutes.
    std::vector<float> values;
    for (uint64_t bits = 0; bits < (1ull << 32); bits += 4099)
        values.push_back (fromBits ((uint32_t) bits));
    for (uint32_t bits = 0x39800000u; bits < 0x47800000u; bits += 61)
    {
        values.push_back (fromBits (bits));
        values.push_back (-fromBits (bits));
    }
    EXPECT_TRUE (matchesLibrary (librarysBuild(), values));
}

TEST (LaneSine, TellsTheLibrarysTwoBuildsApart)
{
    const auto values = disagreeingValues();
    const auto build = librarysBuild();
    EXPECT_TRUE (matchesLibrary (build, values));
    if (build == Variant::library)
        return;
    // The build the library does not run differs from it on each of them.
    const auto other = build == Variant::fused ? Variant::plain : Variant::fused;
    if (! tvui::laneSine::runs (other))
        return;
    std::vector<float> ours (values.size());
    tvui::laneSine::sinesWith (other, values.data(), ours.data(), values.size());
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_NE (bitsOf (ours[i]), bitsOf (std::sin (values[i]))) << values[i];
}

TEST (LaneSine, EdgesInEveryLaneAndTailLength)
{
    const auto edges = edgeValues();
    const auto variant = librarysBuild();
    ASSERT_TRUE (matchesLibrary (variant, edges));

    // Each value in each lane among other kinds of value, and every short
    // count, so that mixed blocks and the tail are covered too.
    for (size_t shift = 0; shift < 4; ++shift)
    {
        std::vector<float> shifted (edges.begin() + (std::ptrdiff_t) shift, edges.end());
        for (size_t count = 1; count <= 9; ++count)
            EXPECT_TRUE (matchesLibrary (variant, std::vector<float> (shifted.begin(), shifted.begin() + (std::ptrdiff_t) count)))
                << shift << " " << count;
        EXPECT_TRUE (matchesLibrary (variant, shifted)) << shift;
    }

    // In place.
    auto values = edges;
    tvui::laneSine::sines (values.data(), values.data(), values.size());
    for (size_t i = 0; i < edges.size(); ++i)
        EXPECT_EQ (bitsOf (values[i]), bitsOf (std::sin (edges[i]))) << edges[i];
}

// Every one of the 2^32 floats, for the build the library runs here (two
// minutes or so): run with --gtest_also_run_disabled_tests after a change to the
// lanes or to the C library.
TEST (LaneSine, DISABLED_GivesTheLibrarysBitsForEveryFloat)
{
    const auto build = librarysBuild();
    std::vector<float> values (1u << 20);
    for (uint64_t start = 0; start < (1ull << 32); start += values.size())
    {
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = fromBits ((uint32_t) (start + i));
        ASSERT_TRUE (matchesLibrary (build, values)) << "from bits " << start;
    }
}

TEST (LaneSine, NearSinesStayWithinTheirDistanceOfTheLibrarys)
{
    if (! tvui::laneSine::nearRuns())
        GTEST_SKIP() << "no near sines on this CPU or library";

    // Every 29th float from 0 to the limit, both signs, with the tails of
    // every short count and in place.
    std::vector<float> values;
    for (uint32_t bits = 0; bits <= bitsOf (tvui::laneSine::nearLimit); bits += 29)
    {
        values.push_back (fromBits (bits));
        values.push_back (-fromBits (bits));
    }
    for (int k = -100; k <= 100; ++k)
        values.push_back ((float) (k * 1.57079632679489661923));
    values.push_back (tvui::laneSine::nearLimit);

    float worst = 0.0f;
    for (size_t count : { values.size(), (size_t) 1, (size_t) 2, (size_t) 3, (size_t) 5, (size_t) 7 })
    {
        auto near = std::vector<float> (values.begin(), values.begin() + (std::ptrdiff_t) count);
        tvui::laneSine::near (near.data(), near.data(), count);
        std::vector<float> library (count);
        tvui::laneSine::sines (values.data(), library.data(), count);
        for (size_t i = 0; i < count; ++i)
        {
            const float distance = std::abs (near[i] - library[i]);
            ASSERT_TRUE (distance <= tvui::laneSine::nearError) << values[i] << ": " << near[i] << " against " << library[i];
            worst = std::max (worst, distance);
        }
    }
    // Well inside the distance promised: the margins built on it hold.
    EXPECT_LT (worst, 0.5f * tvui::laneSine::nearError);

    // Past the limit, infinities and NaNs: NaN, in every lane.
    const float beyond[] = { std::nextafter (tvui::laneSine::nearLimit, 1e6f), -2e5f, 1e30f,
                             std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::quiet_NaN() };
    for (size_t lane = 0; lane < 4; ++lane)
        for (const float value : beyond)
        {
            float block[5] = { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f }, out[5];
            block[lane] = value;
            tvui::laneSine::near (block, out, 5);
            EXPECT_TRUE (std::isnan (out[lane])) << value << " in lane " << lane;
            EXPECT_FALSE (std::isnan (out[(lane + 1) % 4])) << value << " in lane " << lane;
        }
}

// Every float up to the near sines' limit, both signs (a minute or so): run
// with --gtest_also_run_disabled_tests after a change to the near sines.
TEST (LaneSine, DISABLED_NearSinesStayWithinTheirDistanceForEveryFloat)
{
    if (! tvui::laneSine::nearRuns())
        GTEST_SKIP() << "no near sines on this CPU or library";
    std::vector<float> values (1u << 20), near (values.size()), library (values.size());
    float worst = 0.0f, worstAt = 0.0f;
    const uint32_t end = bitsOf (tvui::laneSine::nearLimit) + 1;
    for (const uint32_t sign : { 0u, 0x80000000u })
        for (uint32_t start = 0; start < end; start += (uint32_t) values.size())
        {
            const auto count = (size_t) std::min<uint32_t> ((uint32_t) values.size(), end - start);
            for (size_t i = 0; i < count; ++i)
                values[i] = fromBits ((start + (uint32_t) i) | sign);
            tvui::laneSine::near (values.data(), near.data(), count);
            tvui::laneSine::sines (values.data(), library.data(), count);
            for (size_t i = 0; i < count; ++i)
                if (const float distance = std::abs (near[i] - library[i]); ! (distance <= worst))
                {
                    worst = distance;
                    worstAt = values[i];
                }
        }
    std::printf ("worst distance %g at %.9g\n", (double) worst, (double) worstAt);
    EXPECT_LT (worst, 0.5f * tvui::laneSine::nearError);
}
