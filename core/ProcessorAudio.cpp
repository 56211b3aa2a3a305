#include "TessorixProcessor.h"

void TessorixProcessor::prepareToPlay (double, int)
{
}

void TessorixProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    buffer.clear();
    midi.clear();
}
