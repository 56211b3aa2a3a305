#include "TessorixProcessor.h"

void TessorixProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (auto xml = parameters.copyState().createXml())
        copyXmlToBinary (*xml, destData);
}

void TessorixProcessor::setStateInformation (const void*, int)
{
}
