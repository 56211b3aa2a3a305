#pragma once

// Small helpers shared by tests of different parts: the closed-loop invariant of a curve's points
// and JUCE's binary wrapper around state text.

#include "core/dsp/LfoCurve.h"

#include <gtest/gtest.h>

#include <vector>

namespace testsupport
{
    /** The ends of a curve close its loop: at least two points, the first at x 0 and the last at
        x 1 with the first point's value and a straight (untensioned) segment. Wrap the call in
        ASSERT_NO_FATAL_FAILURE to stop at too few points. */
    inline void expectClosedLoop (const std::vector<bb::CurvePoint>& points)
    {
        ASSERT_GE (points.size(), 2u);
        EXPECT_EQ (points.front().x, 0.0f);
        EXPECT_EQ (points.back().x, 1.0f);
        EXPECT_EQ (points.back().y, points.front().y);
        EXPECT_EQ (points.back().curve, 0.0f);
    }

    /** State text inside JUCE's binary XML wrapper, as AudioProcessor::copyXmlToBinary writes it
        but from any text, well-formed or not. */
    inline juce::MemoryBlock wrapStateText (const juce::String& xmlText)
    {
        juce::MemoryBlock block;
        {
            juce::MemoryOutputStream out (block, false);
            out.writeInt (0x21324356);
            out.writeInt ((int) xmlText.getNumBytesAsUTF8());
            out.write (xmlText.toRawUTF8(), xmlText.getNumBytesAsUTF8());
            out.writeByte (0);
        }
        return block;
    }
}
