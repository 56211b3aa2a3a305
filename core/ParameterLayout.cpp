#include "ParameterLayout.h"

// Stand-in until the full layout lands.
juce::AudioProcessorValueTreeState::ParameterLayout buildParameterLayout()
{
    return {};
}
