#pragma once

/**
    Crash reports.

    installCrashHandler() installs, once per process, handlers for the crash signals
    (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS). On a crash the handler writes
    "crash-YYYYmmdd-HHMMSS.log" into the log folder (Tessorix/logs under the user's
    application-data folder) with the version, build, system information and a stack
    backtrace, then hands the signal on to whatever handled it before (the host's own
    handler, or the default action).

    JUCE's SystemStats::setApplicationCrashHandler is not used: on Linux it kills the
    process from inside the handler, which would take the host down with it. The
    handler here only uses async-signal-safe calls; everything it can prepare is
    prepared at install time.

    uninstallCrashHandler() puts the previous handlers back; it runs automatically
    when the module is unloaded.
*/
void installCrashHandler();

/** Restores the handlers that were in place before installCrashHandler(). A handler
    that someone else installed on top of ours is left alone. After this call,
    installCrashHandler() installs again.
*/
void uninstallCrashHandler();

/** True while our handlers are installed. */
bool isCrashHandlerInstalled() noexcept;
