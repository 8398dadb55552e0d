#include "resources/files/FileHandlerBase.h"

namespace runa
{

FileHandlerBase::FileHandlerBase(MainController* mc) : ControlledObject(mc) {}

FileHandlerBase::~FileHandlerBase() = default;

juce::File FileHandlerBase::getSubDirectory(SubDirectory) const
{
    return {};
}

} // namespace runa
