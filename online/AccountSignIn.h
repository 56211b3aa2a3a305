#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

/**
    Where the account's bearer token for the preset service comes from.

    Implementations are thread-safe: the cloud preset manager asks for the current token on the
    message thread when it is built, and background operations renew from their own threads,
    sometimes two at once. A token is never logged or shown.
*/
class AccountSignIn
{
public:
    virtual ~AccountSignIn() = default;

    /** The token the sign-in already holds, without any network traffic; empty when none. */
    virtual juce::String currentToken() = 0;

    /** Obtains a fresh token; empty when none could be obtained. May talk to the service, and
        returns early (empty) once `cancelled` is raised. Background threads only. */
    virtual juce::String renew (const std::atomic<bool>& cancelled) = 0;

    /** The account's user name, written as the author of saved presets; empty when unknown. */
    virtual juce::String userName() = 0;
};

/** The plug-in's sign-in until a real one is chosen: it provides no token, so the preset service
    stays unused. */
class NoAccountSignIn final : public AccountSignIn
{
public:
    juce::String currentToken() override                      { return {}; }
    juce::String renew (const std::atomic<bool>&) override      { return {}; }
    juce::String userName() override                          { return {}; }
};

/**
    Signs in by user name alone to the reference preset service (tools/presetservice), which
    answers POST "/dev/signin" {"username": name} with {"token": ...}. It exists for trying the
    plug-in end to end on one machine: OnlineConfig::defaults() picks it only when the service URL
    came from the environment and is on the loopback interface.
*/
class LoopbackAccountSignIn final : public AccountSignIn
{
public:
    LoopbackAccountSignIn (juce::String serviceUrl, juce::String userName);

    juce::String currentToken() override;
    juce::String renew (const std::atomic<bool>& cancelled) override;
    juce::String userName() override    { return user; }

private:
    const juce::String serviceUrl, user;
    juce::CriticalSection lock;
    juce::String token;
};
