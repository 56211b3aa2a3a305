#pragma once

// The WAV files the tools write: 32-bit float samples (WAVE_FORMAT_IEEE_FLOAT) under the header that
// the format asks of non-PCM data: an 18-byte "fmt " chunk whose extension size is 0, and a "fact"
// chunk with the frame count. sox, libsndfile and DAWs read it without a word. (JUCE's writer
// leaves the extension size out, and sox then warns "wave header missing extended part of fmt
// chunk" at every read; its extensible header draws the same warning.)

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

namespace tools
{
class FloatWavWriter
{
public:
    /** The largest data chunk a WAV's 32-bit sizes can describe. */
    static constexpr juce::int64 maxDataBytes = 0xffffffffLL - 58;

    /** Replaces `file` with an empty WAV of the given rate and channel count; see isOpen(). */
    FloatWavWriter (const juce::File& file, double sampleRate, int numChannels)
        : channels (numChannels)
    {
        if (numChannels < 1 || ! file.deleteFile())
            return;

        stream = file.createOutputStream();

        if (stream != nullptr && ! writeHeader ((juce::uint32) sampleRate))
            stream.reset();
    }

    ~FloatWavWriter() { finish(); }

    bool isOpen() const noexcept { return stream != nullptr; }

    /** Appends `numFrames` frames, one pointer per channel; false when the file cannot take them. */
    bool write (const float* const* channelData, int numFrames)
    {
        if (stream == nullptr || numFrames < 0)
            return false;

        if ((frames + numFrames) * channels * (juce::int64) sizeof (float) > maxDataBytes)
            return false;

        interleaved.resize ((size_t) (numFrames * channels));

        for (int i = 0; i < numFrames; ++i)
            for (int ch = 0; ch < channels; ++ch)
                interleaved[(size_t) (i * channels + ch)] = channelData[ch][i];

        for (auto& sample : interleaved)
            sample = juce::ByteOrder::swapIfBigEndian (sample);

        frames += numFrames;
        return stream->write (interleaved.data(), interleaved.size() * sizeof (float));
    }

    /** Writes the final sizes into the header and closes the file; false when that failed. */
    bool finish()
    {
        if (stream == nullptr)
            return false;

        const auto dataBytes = (juce::uint32) (frames * channels * (juce::int64) sizeof (float));
        const bool ok = stream->setPosition (riffSizeOffset) && stream->writeInt ((int) (dataBytes + headerBytes - 8))
                        && stream->setPosition (factFramesOffset) && stream->writeInt ((int) frames)
                        && stream->setPosition (dataSizeOffset) && stream->writeInt ((int) dataBytes);

        stream->flush();
        const bool written = ok && stream->getStatus().wasOk();
        stream.reset();
        return written;
    }

private:
    static constexpr int riffSizeOffset = 4, factFramesOffset = 46, dataSizeOffset = 54, headerBytes = 58;

    bool writeHeader (juce::uint32 sampleRate)
    {
        const auto blockAlign = (juce::uint16) (channels * 4);
        auto& out = *stream;

        return out.write ("RIFF", 4) && out.writeInt (headerBytes - 8) && out.write ("WAVE", 4)
            && out.write ("fmt ", 4) && out.writeInt (18)
            && out.writeShort (3) && out.writeShort ((short) channels)                  // WAVE_FORMAT_IEEE_FLOAT
            && out.writeInt ((int) sampleRate) && out.writeInt ((int) (sampleRate * blockAlign))
            && out.writeShort ((short) blockAlign) && out.writeShort (32)
            && out.writeShort (0)                                                       // no extension
            && out.write ("fact", 4) && out.writeInt (4) && out.writeInt (0)           // frames, completed by finish()
            && out.write ("data", 4) && out.writeInt (0);                              // size, completed by finish()
    }

    std::unique_ptr<juce::FileOutputStream> stream;
    const int channels;
    juce::int64 frames = 0;
    std::vector<float> interleaved;
};
} // namespace tools
