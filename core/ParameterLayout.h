#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The processor's complete parameter layout. */
juce::AudioProcessorValueTreeState::ParameterLayout buildParameterLayout();
