#pragma once

namespace runa
{

class BackendRootWindow;
class FloatingTile;

/** A window that holds a root floating tile and, in the authoring
    environment, belongs to its root window. */
class ComponentWithBackendConnection
{
public:
    virtual ~ComponentWithBackendConnection() = default;

    /** The authoring environment's root window; null in the plug-in. */
    virtual BackendRootWindow* getBackendRootWindow() = 0;
    virtual const BackendRootWindow* getBackendRootWindow() const = 0;

    virtual FloatingTile* getRootTile() = 0;
};

} // namespace runa
