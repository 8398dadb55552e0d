#pragma once

namespace runa
{

/** The built-in script namespaces. Each lives in its own header of this
    folder; one instance of each exists per compiled script processor. */
class ScriptingApi
{
public:
    class Colours;
    class Console;
    class Content;
    class Date;
    class Engine;
    class FileSystem;
    class Message;
    class ModulatorApi;
    class ModuleIds;
    class Sampler;
    class Server;
    class Settings;
    class Synth;
    class Threads;
    class TransportHandler;
};

} // namespace runa
