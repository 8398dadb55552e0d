#pragma once

namespace runa
{

/** A connection to the X display held for the life of the bench, as a host
    holds one for its own windows through a session. Without it the plug-in's
    connection is the server's only client: when the last instance closes it
    goes, and an X server started without -noreset (xvfb-run's default)
    regenerates itself, which the next instance would wait for. No connection
    is made when there is no display. */
class SessionDisplay
{
public:
    SessionDisplay();
    ~SessionDisplay();

    SessionDisplay(const SessionDisplay&) = delete;
    SessionDisplay& operator=(const SessionDisplay&) = delete;

    bool isOpen() const noexcept { return display != nullptr; }

private:
    void* display = nullptr;
};

} // namespace runa
