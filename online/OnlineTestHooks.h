#pragma once

class CloudPresetManager;

namespace bb
{
/** In builds with test hooks (CMake option TESSORIX_TEST_HOOKS), lets an end-to-end test drive
    the online services of a plug-in loaded in a host: TESSORIX_TEST_UPDATE_CHECK=1 starts the
    update check, and TESSORIX_TEST_SEND=user:uuid sends that preset to that user once per process
    (from the first instance still alive a second after its construction) and logs the answer as
    the send dialog does. Does nothing in other builds. Called by the processor's constructor. */
void runOnlineTestHooks (CloudPresetManager& manager);
} // namespace bb
